/*
 * Runs a swap puzzle: picture chips are shuffled among each other's places and the player drags
 * them back. Parce collects the images and trades random pairs; later a press lifts a chip,
 * dragging centres it on the pointer, and the release goes to Exchange, which sets targets that
 * Update glides toward. The chip state steers all of this: only a resting chip can be lifted or
 * swapped, and one that lands on its image's own position becomes home and stays there. The win is
 * reported once all chips are home.
 */
#include "Src/Game/quest/minigames/QstMG_35.h"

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
constexpr float kAwayScale = 0.95f;

bool Near(float ax, float ay, float bx, float by)
{
    return std::fabs(ax - bx) <= kNear && std::fabs(ay - by) <= kNear;
}

} // namespace

bool TQstMG_35Item::IsHome() const
{
    // The image keeps its layer position throughout, so it serves as the solved place to compare
    // with.
    return Near(x, y, image->x, image->y);
}

bool TQstMG_35Item::HasArrived() const
{
    return Near(x, y, targetX, targetY);
}

bool TQstMG_35Item::IsHit(int px, int py) const
{
    // Board coordinates become image pixels by taking off the chip's corner: a chip at x 100 hit
    // at 130 tests column 30.
    return image->texture && image->texture->IsPointVisible(int(float(px) - x), int(float(py) - y));
}

void TQstMG_35Item::Exchange(TQstMG_35Item* other, bool immediate)
{
    if (immediate)
    {
        // The immediate path needs a partner; a null one is handled only by the gliding path
        // below.
        std::swap(x, other->x);
        std::swap(y, other->y);
        for (TQstMG_35Item* chip : {this, other})
        {
            chip->restX = chip->x;
            chip->restY = chip->y;
            chip->state = chip->IsHome() ? kHome : kResting;
        }
        return;
    }
    if (other)
    {
        // Targets come from the rest places, not from x and y, because a held chip's x and y
        // follow the pointer.
        targetX = other->restX;
        targetY = other->restY;
        other->targetX = restX;
        other->targetY = restY;
        // Moving also takes the partner out of RestingChipAt, so it cannot be grabbed or swapped
        // again before it lands.
        other->state = kMoving;
    }
    else
    {
        targetX = restX;
        targetY = restY;
    }
    state = kMoving;
}

void TQstMG_35Item::Draw(render::Graphics* graphics)
{
    scale = state == kHome ? 1.0f : kAwayScale;
    if (!image->texture)
        return;
    const float w = image->width, h = image->height;
    // The centre is moved to the origin before scaling, so the chip shrinks about its middle: 100
    // wide at x 40 and scale 0.95, it spans 42.5 to 137.5.
    graphics->DrawImage(image->texture.get()).Translate2D(-w / 2, -h / 2).Scale2D(scale).Translate2D(x + w / 2, y + h / 2);
}

void TQstMG_35Item::Update(float dt)
{
    if (state != kMoving)
        return;
    GlideToward(x, targetX, dt);
    GlideToward(y, targetY, dt);
    if (!HasArrived())
        return;
    // The landing place becomes the new rest, which is where a later drop without a partner sends
    // the chip back.
    restX = x;
    restY = y;
    state = IsHome() ? kHome : kResting;
}

QstMG_35::QstMG_35(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_35::~QstMG_35() = default;

bool QstMG_35::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<std::wstring> names;
    for (int n = 1; n <= kChipCount; ++n)
    {
        wchar_t name[16];
        std::swprintf(name, 16, L"chips/%02d", n);
        names.push_back(name);
    }
    std::vector<SMGImg*> images;
    if (!AddRequiredImages(layers, names, images))
        return false;
    for (SMGImg* image : images)
    {
        auto chip = std::make_unique<TQstMG_35Item>();
        chip->image = image;
        chip->x = chip->restX = image->x;
        chip->y = chip->restY = image->y;
        m_items.push_back(std::move(chip));
    }
    SeedScramble();
    const int count = int(m_items.size());
    // Trading places keeps the set of places intact, so the picture stays solvable. A chip may
    // land at home by chance and is then locked from the start.
    for (int draw = 0; draw < kShuffleDraws; ++draw)
    {
        const int i = std::rand() % count;
        const int j = std::rand() % count;
        if (i != j)
            m_items[size_t(i)]->Exchange(m_items[size_t(j)].get(), true);
    }
    // A chip that no draw touched still has its initial resting state although it lies at home.
    // Without this pass it would not count as home and the board could not be won as it stands.
    for (auto& chip : m_items)
    {
        chip->restX = chip->x;
        chip->restY = chip->y;
        chip->state = chip->IsHome() ? TQstMG_35Item::kHome : TQstMG_35Item::kResting;
    }
    return true;
}

void QstMG_35::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    const auto onTop = [](const TQstMG_35Item& chip) {
        return chip.state == TQstMG_35Item::kMoving || chip.state == TQstMG_35Item::kHeld;
    };
    // Two passes put moving and held chips above the still ones, whatever their order in the list.
    for (bool top : {false, true})
        for (auto& chip : m_items)
            if (onTop(*chip) == top)
                chip->Draw(graphics);
}

void QstMG_35::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    for (auto& chip : m_items)
        chip->Update(dt);
    // An empty board (a failed build) is never solved.
    if (!m_items.empty() && std::all_of(m_items.begin(), m_items.end(),
                                        [](const auto& chip) { return chip->state == TQstMG_35Item::kHome; }))
        OnWinMinigame();
}

void QstMG_35::MouseDrag(int x, int y)
{
    if (!m_held)
        return;
    m_held->x = float(x) - m_held->image->width / 2;
    m_held->y = float(y) - m_held->image->height / 2;
}

bool QstMG_35::MouseDown(int x, int y, int button, int clickCount)
{
    if (TQstMG_35Item* chip = RestingChipAt(x, y))
    {
        m_held = chip;
        chip->restX = chip->x;
        chip->restY = chip->y;
        chip->state = TQstMG_35Item::kHeld;
    }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_35::MouseUp(int x, int y, int, int)
{
    if (!m_held)
        return;
    // The held chip is in state kHeld, so the search cannot return the chip itself. With no
    // resting chip under the pointer it gets null and the chip glides back.
    m_held->Exchange(RestingChipAt(x, y), false);
    m_held = nullptr;
}

TQstMG_35Item* QstMG_35::RestingChipAt(int x, int y) const
{
    for (const auto& chip : m_items)
        if (chip->state == TQstMG_35Item::kResting && chip->IsHit(x, y))
            return chip.get();
    return nullptr;
}

} // namespace Sexy
