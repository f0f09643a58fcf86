#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Corvane/Core/Math/Point.h"

#include <map>
#include <memory>
#include <vector>

namespace Sexy
{

// One gear of the mechanism, or the copy that follows the pointer while one is dragged.
struct TGear
{
    bool drawable = false;
    TGear* source = nullptr;
    SMGImg* gearPicture = nullptr;
    SMGImg* boardPicture = nullptr;
    SMGImg* rectPicture = nullptr;
    SMGImg* current = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f; // degrees
    float colour[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float target[4] = {1.0f, 1.0f, 1.0f, 1.0f};

    // The rect picture's image size; 0 while its texture is not loaded.
    int Width() const;
    int Height() const;
    int Radius() const { return (Width() + Height()) / 4; }
    void Draw(render::Graphics* graphics, float atX, float atY) const;
};

// Hook points in x, then y order, compared exactly.
struct Less
{
    bool operator()(const math::Point2<float>& a, const math::Point2<float>& b) const
    {
        return a.x < b.x || (a.x == b.x && a.y < b.y);
    }
};

// Gears dragged onto the mechanism's hooks; the lever turns the chain of meshing gears, and the
// puzzle is won when the output gear turns.
class QstMG_cogwheel : public QstFieldMinigame
{
public:
    enum State : int
    {
        kIdle = 0,
        kHolding = 1,
        kLeverDown = 2,
        kLeverBack = 3,
    };

    QstMG_cogwheel(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_cogwheel() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;
    void MouseDrag(int x, int y) override;

    void BuildHooks();
    void BuildChain();
    void FindFreeHooks();

    static constexpr int kGearCount = 14;
    static constexpr float kLeverBottom = 120.0f;
    static constexpr float kLeverSpeed = 60.0f;
    static constexpr float kDropReach = 50.0f;

    int m_state = kIdle;
    float m_leverAngle = 0.0f;
    SMGImg* m_lever = nullptr;
    std::vector<std::unique_ptr<TGear>> m_gears;
    std::vector<TGear*> m_chain;
    std::unique_ptr<TGear> m_held;
    std::map<math::Point2<float>, TGear*, Less> m_hooks;
    std::vector<math::Point2<float>> m_freeHooks;
    SMGImg* m_hooksPicture = nullptr;
    SMGImg* m_outputGear = nullptr;
    SMGImg* m_item = nullptr;
    SMGImg* m_leverGear = nullptr;
};

} // namespace Sexy
