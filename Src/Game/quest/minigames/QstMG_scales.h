#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Corvane/Core/Math/Transform.h"

#include <memory>
#include <vector>

namespace render
{
class ParticleEmitter;
}

namespace Sexy
{

struct TQstMG_scalesCircle;

// How a disc of the scales reaches the board.
class TQstMG_scales_CircleListener
{
public:
    // The four free gems around the disc become its carried gems; false when there are not four.
    virtual bool CollectLenses(TQstMG_scalesCircle* disc) = 0;
    virtual void OnCircleTurned() = 0;

protected:
    ~TQstMG_scales_CircleListener() = default;
};

// One gem on an edge between discs.
struct TQstMG_scalesLens
{
    enum Colour : int
    {
        kWhite = 1,
        kGreen = 2,
        kRed = 3,
        kBlue = 4,
    };

    SMGImg* picture = nullptr; // shared by the gems of its colour
    int colour = kWhite;
    math::Transform2D placement; // picture to board
    math::Transform2D turn;      // identity unless a disc carries the gem
    bool carried = false;

    math::Point2<float> Centre() const;
    void Draw(render::Graphics* graphics) const;
};

// One turning disc; it carries the four gems around it a quarter turn.
struct TQstMG_scalesCircle
{
    TQstMG_scalesCircle();
    ~TQstMG_scalesCircle();

    SMGImg* picture = nullptr;
    float angle = 0.0f;
    float targetAngle = 0.0f;
    float startAngle = 0.0f;
    TQstMG_scales_CircleListener* listener = nullptr;
    // Where a drag over the disc began; (0, 0) is none.
    float pressX = 0.0f;
    float pressY = 0.0f;
    std::vector<TQstMG_scalesLens*> carriedGems; // not owned
    bool turning = false;
    std::unique_ptr<render::ParticleEmitter> light; // null when the effect is missing
    float lightAlpha = 0.0f;
    float lightTarget = 0.0f;

    float CentreX() const { return picture->x + picture->width / 2; }
    float CentreY() const { return picture->y + picture->height / 2; }
    bool IsUnder(int x, int y) const;
    // A clockwise quarter turn, when the disc is still and its four gems are free.
    void ForceRotate();
    // A drag of more than 30 px across the disc turns it the way of the drag.
    void DragTo(int x, int y);
    void Update(float dt);
    void Draw(render::Graphics* graphics);
};

// The laser scales: twelve discs in three rows carry gems between them; each row's laser passes
// only gems of its colour, and all three through win.
class QstMG_scales : public QstFieldMinigame, public TQstMG_scales_CircleListener
{
public:
    QstMG_scales(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_scales() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    bool CollectLenses(TQstMG_scalesCircle* disc) override;
    void OnCircleTurned() override {}

    static constexpr int kRows = 3;
    static constexpr int kPerRow = 4;
    // Seven rows of nine: discs by their hexadecimal index on the odd rows and columns, gems
    // (g, w, b, r) on the edges beside them.
    static constexpr const char* kLayout = " g w b r r0w1w2w3b w r w w g4w5w6w7r w w w w b8r9gAbBg g w w b ";
    // The gem colour each row's laser lets through.
    static constexpr int kRowColours[kRows] = {TQstMG_scalesLens::kGreen, TQstMG_scalesLens::kBlue,
                                               TQstMG_scalesLens::kRed};

    TQstMG_scalesCircle* m_pressed = nullptr;
    std::vector<std::unique_ptr<TQstMG_scalesCircle>> m_discs;
    std::vector<std::unique_ptr<TQstMG_scalesLens>> m_gems;
    std::unique_ptr<render::ParticleEmitter> m_leftEmitters[kRows];
    std::unique_ptr<render::ParticleEmitter> m_rightEmitters[kRows];
    float m_leftAlphas[kRows] = {};
    float m_leftTargets[kRows] = {};
    float m_rightAlphas[kRows] = {};
    float m_rightTargets[kRows] = {};

private:
    void TraceLasers();
};

} // namespace Sexy
