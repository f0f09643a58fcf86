/*
 * Runs a swapping puzzle in which the player drags a torso or head onto another of its kind and
 * the two change places. Parce builds the statues and mixes their parts. A press picks up a loose
 * part, and a release either swaps two slots at once or sends the part back. Update then glides
 * parts to their targets, and each arrival runs Check again, which refreshes the home flags and
 * decides the win. A statue's parts are indexed by type, so only parts of one type may trade
 * slots.
 */
#include "Src/Game/quest/minigames/QstMG_statue.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace Sexy
{

bool TStatuePart::IsUnder(int px, int py) const
{
    // The position is the part's centre, so half the size is added to reach a pixel of the
    // picture: one 100 px wide, centred at 400 and pressed at 380, gives 50 + 380 - 400 = 30.
    return picture->texture && picture->texture->IsPointVisible(int(picture->width / 2 + float(px) - x),
                                                                int(picture->height / 2 + float(py) - y));
}

void TStatuePart::Draw(render::Graphics* graphics)
{
    // A part at home is locked, and shown a little darker.
    const float shade = inPlace ? 0.8f : 1.0f;
    graphics->SetColor(shade, shade, shade, 1.0f);
    if (picture->texture)
        graphics->DrawImage(picture->texture).Translate2D(x - picture->width / 2, y - picture->height / 2);
}

void TStatuePart::Update(float dt)
{
    if (!moving)
        return;
    // Each update covers a tenth of the distance left, so a part 200 px away steps 20 and then 18.
    // The floor of 10 px a second ends a glide that tenths alone would draw out. The exact
    // comparison below relies on Approach stopping on the target.
    math::Approach(x, std::max(std::fabs(targetX - x) / 10.0f, 10.0f * dt), targetX);
    math::Approach(y, std::max(std::fabs(targetY - y) / 10.0f, 10.0f * dt), targetY);
    if (x != targetX || y != targetY)
        return;
    // Cleared before the owner is told: a moving part keeps its statue from being whole, so the
    // last arrival could not win otherwise.
    held = moving = false;
    owner->OnPartArrived(this);
}

QstMG_statue::QstMG_statue(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(scene, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_statue::~QstMG_statue() = default;

bool QstMG_statue::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    // Per statue: the whole picture, then feet, torso and head.
    std::vector<std::wstring> names;
    wchar_t name[48];
    for (int i = 1; i <= kStatues; ++i)
        for (const wchar_t* format : {L"QL_statues/%03d/total", L"QL_statues/%03d/feet", L"QL_statues/torso/0_%d",
                                      L"QL_statues/head/%d"})
        {
            std::swprintf(name, 48, format, i);
            names.push_back(name);
        }
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    // Four pictures per statue, in the order of the names above: for the third statue i is 8, and
    // its torso is picture 8 + 1 + 1 = 10.
    for (size_t i = 0; i < pictures.size(); i += 4)
    {
        auto statue = std::make_unique<QstMG_statueStatue>();
        statue->wholePicture = pictures[i];
        for (int type = TStatuePart::kFeet; type <= TStatuePart::kHead; ++type)
        {
            auto part = std::make_unique<TStatuePart>();
            part->type = type;
            part->picture = pictures[i + 1 + size_t(type)];
            part->x = part->picture->x + part->picture->width / 2;
            part->y = part->picture->y + part->picture->height / 2;
            part->owner = this;
            statue->parts.push_back(part.get());
            statue->ownParts.push_back(part.get());
            m_parts.push_back(std::move(part));
        }
        m_statues.push_back(std::move(statue));
    }
    SeedScramble();
    const int count = int(m_statues.size());
    for (int pass = 0; pass < kMixPasses; ++pass)
    {
        const int a = std::rand() % count;
        const int b = std::rand() % count;
        if (a == b)
            continue;
        // Torso or head; the feet are never mixed, so they stay locked in place.
        const int type = 1 + (std::rand() & 1);
        TStatuePart*& first = m_statues[size_t(a)]->parts[size_t(type)];
        TStatuePart*& second = m_statues[size_t(b)]->parts[size_t(type)];
        // Position and slot change together, so that a part stands where its new slot is; ownParts
        // keeps the solution.
        std::swap(first->x, second->x);
        std::swap(first->y, second->y);
        std::swap(first, second);
    }
    // Parts are created marked as in place; until this check the mixed ones could not be picked
    // up.
    Check();
    return true;
}

void QstMG_statue::Check()
{
    for (const auto& statue : m_statues)
    {
        statue->whole = true;
        for (size_t i = 0; i < statue->parts.size(); ++i)
        {
            TStatuePart* part = statue->parts[i];
            part->inPlace = part == statue->ownParts[i];
            // MouseUp swaps slots at once, so a part can be home by slot while still gliding; the
            // moving test holds the win back until it lands.
            if (!part->inPlace || part->moving)
                statue->whole = false;
        }
    }
    // all_of is true for an empty list, so a board without statues has to be ruled out first.
    if (m_statues.empty() ||
        !std::all_of(m_statues.begin(), m_statues.end(), [](const auto& statue) { return statue->whole; }))
        return;
    if (!m_isWon)
        PlaySound(L"win_statue");
    OnWinMinigame();
}

void QstMG_statue::OnPartArrived(TStatuePart* part)
{
    Check();
    // The arriving part alone says which sound: home or merely moved.
    m_soundLevel = part->inPlace ? 2 : 1;
    PlaySound(m_soundLevel == 2 ? L"true_element" : L"move_element");
}

void QstMG_statue::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    for (const auto& statue : m_statues)
        for (TStatuePart* part : statue->parts)
            part->Update(dt);
}

void QstMG_statue::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    for (const auto& statue : m_statues)
    {
        if (statue->whole)
        {
            // In the colour the last part drawn left.
            const SMGImg* whole = statue->wholePicture;
            if (whole->texture)
                graphics->DrawImage(whole->texture).Translate2D(whole->x, whole->y);
            continue;
        }
        for (TStatuePart* part : statue->parts)
            if (!part->held)
                part->Draw(graphics);
    }
    if (m_held)
        m_held->Draw(graphics);
}

TStatuePart* QstMG_statue::FreePartAt(int x, int y) const
{
    // Skipping the held part lets MouseUp find the one beneath it.
    for (const auto& statue : m_statues)
        for (TStatuePart* part : statue->parts)
            if (!part->moving && !part->inPlace && !part->held && part->IsUnder(x, y))
                return part;
    return nullptr;
}

TStatuePart** QstMG_statue::SlotOf(const TStatuePart* part)
{
    for (const auto& statue : m_statues)
        if (statue->parts[size_t(part->type)] == part)
            return &statue->parts[size_t(part->type)];
    return nullptr;
}

void QstMG_statue::MouseDrag(int x, int y)
{
    // After a release without a swap m_held stays set while the part glides back; the cleared held
    // flag keeps a drag from moving it.
    if (!m_held || !m_held->held)
        return;
    m_held->x = float(x);
    m_held->y = float(y);
}

bool QstMG_statue::MouseDown(int x, int y, int button, int clickCount)
{
    m_held = FreePartAt(x, y);
    if (m_held)
    {
        m_held->held = true;
        m_held->homeX = m_held->x;
        m_held->homeY = m_held->y;
    }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_statue::MouseUp(int x, int y, int button, int clickCount)
{
    if (m_held && m_held->held)
    {
        TStatuePart* other = FreePartAt(x, y);
        if (other && other->type == m_held->type)
        {
            // The spots are exchanged through homeX and homeY, since x and y have followed the
            // pointer: a torso lifted at x = 300 and dropped on one at 500 glides to 500, the
            // other to 300.
            m_held->targetX = other->x;
            m_held->targetY = other->y;
            other->targetX = m_held->homeX;
            other->targetY = m_held->homeY;
            m_held->held = other->held = false;
            m_held->moving = other->moving = true;
            std::swap(*SlotOf(m_held), *SlotOf(other));
            m_held = nullptr;
        }
        else
        {
            // Back where it was picked up; drawn on top until the next press.
            m_held->targetX = m_held->homeX;
            m_held->targetY = m_held->homeY;
            m_held->held = false;
            m_held->moving = true;
        }
    }
    QstFieldMinigame::MouseUp(x, y, button, clickCount);
}

} // namespace Sexy
