#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

// One contact point of the board; red points take charge, green ones give it.
struct TPoint
{
    TPoint(int value, SMGImg* image, SMGImg* light);

    bool on = false;
    float brightness = 0.0f;
    float target = 0.0f;
    float blink = 0.0f;
    SMGImg* image = nullptr;
    SMGImg* light = nullptr;
    int value = 0;

    // The 40 x 40 square centred on the point, without its right and bottom edges.
    bool IsHit(int x, int y) const;
    void Draw(render::Graphics* graphics, float level) const;
    // In the font of the services handed to the minigame.
    void DrawValue(render::Graphics* graphics, const GameServices* services) const;
};

// One wire segment between two points.
struct TLine
{
    TLine(int a, int b, SMGImg* image);

    bool on = false;
    float brightness = 0.0f;
    float target = 0.0f;
    float blink = 0.0f;
    SMGImg* image = nullptr;
    int a = 0;
    int b = 0;

    void Draw(render::Graphics* graphics, float level) const;
};

// The intercom board: one path laid point by point from the entry to a point wired to the exit,
// its charge never below zero.
class QstMG_intercom : public QstFieldMinigame
{
public:
    QstMG_intercom(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_intercom() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    bool IsWin() const;
    void UpdateChoices();
    int GetCharge() const;

    static constexpr int kRedCount = 34;
    static constexpr int kGreenCount = 15;
    static constexpr int kPointCount = 1 + kRedCount + kGreenCount + 1;
    static constexpr int kLineCount = 59;
    static constexpr float kBlinkTime = 2.0f;

    std::vector<std::unique_ptr<TPoint>> m_points;
    std::vector<std::unique_ptr<TLine>> m_lines;
    std::vector<TPoint*> m_path;
    std::vector<TPoint*> m_choicePoints;
    std::vector<TLine*> m_choiceLines;
    int m_charge = 0;
    float m_blink = 0.0f;

private:
    int IndexOf(const TPoint* point) const;
};

} // namespace Sexy
