/*
 * Plays a disk puzzle in which clicked chips fly to one of three sectors, shrink away and fill it.
 * Parce loads the chips and the sector pictures, and MouseDown gives a chip its target and starts
 * the flight. TChip::Update then walks it through flying, shrinking and placed, while the board's
 * Update recounts the placed chips per sector on each frame. Draw reads those counts to decide
 * which sector parts to show, and nine placed chips win.
 */
#include "Src/Game/quest/minigames/QstMG_37.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Sexy
{

namespace
{

constexpr float kNear = 0.0002f;

// Rows 1 to 3 of the chip names belong to the sectors 3, 1 and 2; the rest are decoys.
int SectorOfRow(int row)
{
    // The range check guards the index. Zero is no sector number: MouseDown refuses such chips, so
    // they never fly.
    static constexpr int kSectors[] = {3, 1, 2};
    return row >= 1 && row <= 3 ? kSectors[row - 1] : 0;
}

} // namespace

void TChip::Draw(render::Graphics* graphics)
{
    if (!picture->texture)
        return;
    // x and y get values only when a click starts the flight, so a resting chip is drawn from its
    // picture's position.
    const bool own = state == kFlying || state == kShrinking;
    const float px = own ? x : picture->x, py = own ? y : picture->y;
    const float w = picture->width, h = picture->height;
    graphics->DrawImage(picture->texture)
        .Translate2D(-w / 2, -h / 2)
        .Rotate2D(angle)
        .Scale2D(scale)
        .Translate2D(px + w / 2, py + h / 2);
}

void TChip::Update(float dt)
{
    if (state == kFlying)
    {
        GlideToward(x, targetX, dt);
        GlideToward(y, targetY, dt);
        if (std::fabs(x - targetX) <= kNear && std::fabs(y - targetY) <= kNear)
            state = kShrinking;
    }
    else if (state == kShrinking)
    {
        // At a rate of dt a full-size chip vanishes in one second. The equality test below counts
        // on Approach stopping exactly at its limit.
        math::Approach(scale, dt, 0.0f);
        if (scale == 0.0f)
            state = kPlaced;
    }
}

QstMG_37::QstMG_37(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(scene, pictureSet, messageKey)
{
}

QstMG_37::~QstMG_37() = default;

bool QstMG_37::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    wchar_t name[64];
    for (int row = 1; row <= kRows; ++row)
        for (int n = 1; n <= kPerRow; ++n)
        {
            std::swprintf(name, 64, L"chips/%02d_%d", row, n);
            // A name without a picture is skipped, so a row may hold fewer than five chips.
            SMGImg* picture = AddImage(layers, name, true);
            if (!picture)
                continue;
            auto chip = std::make_unique<TChip>();
            chip->picture = picture;
            chip->sector = SectorOfRow(row);
            // A random turn in thousandths of a circle: a draw of 250 gives a quarter turn, about
            // 1.571 radians.
            chip->angle = float(std::rand() % 1000) / 1000.0f * 3.1415927f * 2.0f;
            m_chips.push_back(std::move(chip));
        }
    std::vector<std::wstring> names;
    // Each sector contributes its full picture and then its three parts; the indexing by fours
    // below depends on this order.
    for (int i = 1; i <= 3; ++i)
        for (const wchar_t* format :
             {L"disk/sector_%d/%d_full", L"disk/sector_%d/%d_1_2", L"disk/sector_%d/%d_2_2", L"disk/sector_%d/%d_3_2"})
        {
            std::swprintf(name, 64, format, i, i);
            names.push_back(name);
        }
    // A chip needs its sector's place to fly to and the parts to show: without them the board
    // stays empty.
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
    {
        // The chips were added before this check, so they are dropped again to keep clicks from
        // reaching sectors without pictures.
        m_chips.clear();
        return false;
    }
    for (int i = 0; i < 3; ++i)
    {
        TDiskSector& sector = m_sectors[i];
        // For i = 1 the full picture is entry 4 and the parts are entries 5 to 7.
        sector.full = pictures[size_t(i * 4)];
        for (int part = 0; part < 3; ++part)
            sector.parts[part] = pictures[size_t(i * 4 + 1 + part)];
        sector.count = 0;
        sector.number = i + 1;
    }
    return true;
}

void QstMG_37::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    for (const TDiskSector& sector : m_sectors)
    {
        if (sector.count == 3)
            DrawPicture(graphics, sector.full);
        // Parts appear by count, not by which chip arrived: a count of 2 shows parts 0 and 1. At 3
        // they are drawn over the full picture.
        for (int part = 0; part < 3; ++part)
            if (sector.count > part)
                DrawPicture(graphics, sector.parts[part]);
    }
    for (bool flying : {false, true})
        for (const auto& chip : m_chips)
            if ((chip->state == TChip::kFlying) == flying)
                chip->Draw(graphics);
}

void QstMG_37::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    // Counts are rebuilt from the chip states on each frame, so a placed chip is never added
    // twice.
    for (TDiskSector& sector : m_sectors)
        sector.count = 0;
    for (const auto& chip : m_chips)
    {
        chip->Update(dt);
        if (chip->state != TChip::kPlaced)
            continue;
        for (TDiskSector& sector : m_sectors)
            if (sector.number == chip->sector)
                ++sector.count;
    }
    // The total decides, not three in each sector.
    if (m_sectors[0].count + m_sectors[1].count + m_sectors[2].count == kChipsToWin)
        OnWinMinigame();
}

bool QstMG_37::MouseDown(int x, int y, int button, int clickCount)
{
    for (const auto& chip : m_chips)
    {
        const SMGImg* picture = chip->picture;
        if (chip->sector == 0 || chip->state != TChip::kResting || !picture->texture ||
            !picture->texture->IsPointVisible(int(float(x) - picture->x), int(float(y) - picture->y)))
            continue;
        // Sector 0 was skipped above, so the index stays within 0 to 2.
        const TDiskSector& sector = m_sectors[chip->sector - 1];
        chip->x = picture->x;
        chip->y = picture->y;
        chip->targetX = sector.full->x;
        chip->targetY = sector.full->y;
        chip->state = TChip::kFlying;
        // One click sends one chip: the first hit in list order.
        break;
    }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

} // namespace Sexy
