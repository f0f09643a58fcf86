#pragma once

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include <memory>
#include <vector>

namespace Sexy
{

// One chip on the close-up; a sector chip flies to its sector and shrinks away, a decoy stays.
struct TChip
{
    enum State : int
    {
        kResting = 0,
        kFlying = 1,
        kShrinking = 2,
        kPlaced = 3,
    };

    SMGImg* picture = nullptr;
    float x = 0.0f;
    float y = 0.0f;
    float targetX = 0.0f;
    float targetY = 0.0f;
    int sector = 0; // 1 to 3, or 0 for a decoy
    float angle = 0.0f;
    int state = kResting;
    float scale = 1.0f;

    void Draw(render::Graphics* graphics);
    void Update(float dt);
};

// One sector of the disk: the full picture and its three parts, filled as its chips arrive.
struct TDiskSector
{
    SMGImg* full = nullptr;
    SMGImg* parts[3] = {nullptr, nullptr, nullptr};
    int count = 0;
    int number = 0;
};

// The disk sectors: clicked sector chips fill their sectors; nine placed chips solve the disk.
class QstMG_37 : public QstFieldMinigame
{
public:
    QstMG_37(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey);
    ~QstMG_37() override;

    bool Parce(const QstXmlElement& element, SLoadLayers& layers) override;
    void Draw(render::Graphics* graphics) override;
    void Update(float dt) override;
    bool MouseDown(int x, int y, int button, int clickCount) override;

    static constexpr int kRows = 10;
    static constexpr int kPerRow = 5;
    static constexpr int kChipsToWin = 9;

    std::vector<std::unique_ptr<TChip>> m_chips;
    TDiskSector m_sectors[3];
};

} // namespace Sexy
