#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

// One chip of the picture: it rests, moves, is held, or sits locked at home.
struct TQstMG_35Item
{
    enum State : int
    {
        kResting = 0,
        kMoving = 1,
        kHome = 2,
        kHeld = 3,
    };

    SMGImg* image = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    float restX = 0.0f;
    float restY = 0.0f;
    int state = kResting;
    float scale = 1.0f;

    bool IsHome() const;
    bool HasArrived() const;
    // Opaque under the board point, against the chip's current place.
    bool IsHit(int px, int py) const;
    // Immediate: the two trade places at once (the shuffle). Otherwise both move to each other's
    // rest, or this one alone back to its own rest when there is no other.
    void Exchange(TQstMG_35Item* other, bool immediate);
    void Draw(render::Graphics* graphics);
    void Update(float dt);
};

// The chip swap: 25 chips of a picture with shuffled places; a chip dropped on a resting chip
// trades places with it, and a chip reaching its own place locks there.
class QstMG_35 : public QstFieldMinigame
{
public:
    QstMG_35(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_35() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    static constexpr int kChipCount = 25;
    static constexpr int kShuffleDraws = 100;

    std::vector<std::unique_ptr<TQstMG_35Item>> m_items;
    TQstMG_35Item* m_held = nullptr;

private:
    TQstMG_35Item* RestingChipAt(int x, int y) const;
};

} // namespace Sexy
