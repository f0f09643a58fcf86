#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

// How a dial of the safe reaches its lock.
class TQstMG_safe_CircleListener
{
public:
    virtual int GetStep() = 0;
    // A dial settled on a wrong position.
    virtual void ResetCircles() = 0;
    // A dial settled on its right position.
    virtual void OnCircleMatched() = 0;

protected:
    ~TQstMG_safe_CircleListener() = default;
};

// One dial of the lock; it turns about its picture's centre and settles on one of ten positions.
struct TQstMG_safeCircle
{
    static constexpr int kSteps = 4;

    SMGImg* picture = nullptr;
    float angle = 0.0f;
    float targetAngle = 0.0f;
    bool hovered = false;
    bool settling = false;
    // On its right position for the step; after a reset: the next arrival makes no check.
    bool matched = false;
    float glow = 0.0f;
    TQstMG_safe_CircleListener* listener = nullptr;
    std::vector<SMGImg*> litPictures;
    std::vector<int> rightPositions;
    std::vector<float> litAlphas;
    float lastX = 0.0f;
    float lastY = 0.0f;

    float CentreX() const { return picture->x + picture->width / 2; }
    float CentreY() const { return picture->y + picture->height / 2; }
    // Takes the dial when it is opaque under the point and free to turn.
    void HoverTest(float x, float y);
    void Drag(float x, float y);
    // Heads for the nearest position, halves going up.
    void Settle();
    void Update(float dt);
    void Draw(render::Graphics* graphics);
};

// The safe's lock: three concentric dials set to four combinations in turn; a wrong position
// throws the lock back to the first.
class QstMG_safe : public QstFieldMinigame, public TQstMG_safe_CircleListener
{
public:
    QstMG_safe(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_safe() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseMove(int x, int y) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    int GetStep() override { return m_step; }
    void ResetCircles() override;
    void OnCircleMatched() override {}

    static constexpr int kDials = 3;
    static constexpr int kPositions = 10;
    // The right position of each dial, step by step.
    static constexpr int kRightPositions[kDials][TQstMG_safeCircle::kSteps] = {{1, 3, 6, 2}, {2, 0, 5, 6}, {8, 5, 0, 1}};

    int m_released = 1;
    // 0 to 3 while playing, 4 when every step is done, 5 once the win has run.
    int m_step = 0;
    std::vector<std::unique_ptr<TQstMG_safeCircle>> m_circles;
    SMGImg* m_indicators[TQstMG_safeCircle::kSteps] = {};
    float m_indicatorAlphas[TQstMG_safeCircle::kSteps] = {};
    SMGImg* m_frame = nullptr;

private:
    void DrawIndicators(render::Graphics* graphics);
};

} // namespace Sexy
