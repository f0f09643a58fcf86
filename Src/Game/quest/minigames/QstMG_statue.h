#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

class QstMG_statue;

// One part of a statue: feet, torso or head; its position is its picture's centre.
struct TStatuePart
{
    enum Type : int
    {
        kFeet = 0,
        kTorso = 1,
        kHead = 2,
    };

    int type = kFeet;
    SMGImg* picture = nullptr;
    bool inPlace = true;
    bool held = false;
    bool moving = false;
    float x = 0.0f;
    float y = 0.0f;
    float homeX = 0.0f;
    float homeY = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    // The puzzle the part belongs to: told when the part arrives (not owning; it owns the part).
    QstMG_statue* owner = nullptr;

    bool IsUnder(int px, int py) const;
    void Draw(render::Graphics* graphics);
    void Update(float dt);
};

// One statue: the parts standing on it now and the parts that belong to it, by type.
struct QstMG_statueStatue
{
    std::vector<TStatuePart*> parts;
    std::vector<TStatuePart*> ownParts; // fixed after building
    SMGImg* wholePicture = nullptr;
    bool whole = false;
};

// The statues: torsos and heads mixed among ten statues go back by swapping two of a kind.
class QstMG_statue : public QstFieldMinigame
{
public:
    QstMG_statue(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_statue() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    void MouseDrag(int x, int y) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;
    void MouseUp(int x, int y, int button, int clickCount) override;

    // Marks the parts at home and the whole statues; all whole wins.
    void Check();
    // A part came to rest: the board is checked and the part's sound plays.
    void OnPartArrived(TStatuePart* part);

    static constexpr int kStatues = 10;
    static constexpr int kMixPasses = 100;

    std::vector<std::unique_ptr<QstMG_statueStatue>> m_statues;
    TStatuePart* m_held = nullptr;
    // The arriving part's: 2 when it came home, 1 otherwise.
    int m_soundLevel = 0;

private:
    std::vector<std::unique_ptr<TStatuePart>> m_parts;

    // The first resting, loose part under the point, or null.
    TStatuePart* FreePartAt(int x, int y) const;
    // Where part stands in the statues' parts.
    TStatuePart** SlotOf(const TStatuePart* part);
};

} // namespace Sexy
