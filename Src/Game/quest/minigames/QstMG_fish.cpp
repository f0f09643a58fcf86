/*
 * Runs a memory game in which clicked cards fade in and are compared two at a time. MouseDown
 * marks a card as wanted open and records it in m_open; Update moves its openness toward the goal
 * and, for unsolved cards at rest, calls OnItemOpened or OnItemClosed. Those callbacks judge the
 * two recorded cards and empty m_open, which lets MouseDown accept new cards. The game is won once
 * every card is fully open.
 */
#include "Src/Game/quest/minigames/QstMG_fish.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <algorithm>
#include <string>

namespace Sexy
{

QstMG_fish::QstMG_fish(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
}

QstMG_fish::~QstMG_fish() = default;

bool QstMG_fish::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    std::vector<std::wstring> names;
    for (int k = 1; k <= kPairCount; ++k)
    {
        names.push_back(L"pairs/" + std::to_wstring(k));
        names.push_back(L"pairs/" + std::to_wstring(k) + L"-" + std::to_wstring(k));
    }
    std::vector<SMGImg*> faces;
    if (!AddRequiredImages(layers, names, faces))
        return false;
    // Both names of a pair were pushed one after the other, so faces 0 and 1 are "pairs/1" and
    // "pairs/1-1". The raw partner pointers stay valid because moving a unique_ptr leaves the card
    // itself in place.
    for (size_t i = 0; i < faces.size(); i += 2)
    {
        auto first = std::make_unique<QstMG_fishItem>();
        auto second = std::make_unique<QstMG_fishItem>();
        first->picture = faces[i];
        second->picture = faces[i + 1];
        first->partner = second.get();
        second->partner = first.get();
        first->listener = second->listener = this;
        m_cards.push_back(std::move(first));
        m_cards.push_back(std::move(second));
    }
    return true;
}

void QstMG_fish::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    // Read before the loop, because SetColor replaces the colour it comes from.
    const float alpha = graphics->GetColor().a;
    for (const auto& card : m_cards)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, card->openness * alpha);
        if (card->picture->texture)
            graphics->DrawImage(card->picture->texture.get()).Translate2D(card->picture->x, card->picture->y);
    }
}

void QstMG_fish::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    for (const auto& card : m_cards)
    {
        const float target = card->wantOpen ? 1.0f : 0.0f;
        math::Approach(card->openness, kTurnSpeed * dt, target);
        // An unsolved card at rest reports on each update, not just once, so the callbacks must
        // tolerate repeats. The exact comparison needs Approach to end on the target itself.
        if (card->openness != target || card->solved)
            continue;
        if (card->openness == 1.0f)
            card->listener->OnItemOpened(card.get());
        else
            card->listener->OnItemClosed(card.get());
    }
    // A board without cards (a failed build) is not solved.
    if (m_cards.empty() ||
        !std::all_of(m_cards.begin(), m_cards.end(), [](const auto& card) { return card->openness == 1.0f; }))
        return;
    if (!m_isWon)
        PlaySound(L"pobeda");
    OnWinMinigame();
}

bool QstMG_fish::MouseDown(int x, int y, int button, int clickCount)
{
    if (m_open.size() < 2)
        for (const auto& card : m_cards)
        {
            const SMGImg* face = card->picture;
            if (card->solved || card->openness != 0.0f || !face->texture ||
                !face->texture->IsPointVisible(int(float(x) - face->x), int(float(y) - face->y)))
                continue;
            card->wantOpen = true;
            m_open.push_back(card.get());
            break;
        }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_fish::OnItemOpened(QstMG_fishItem*)
{
    if (m_open.size() != 2 || m_open[0]->openness != 1.0f || m_open[1]->openness != 1.0f)
        return;
    if (m_open[1] == m_open[0]->partner)
    {
        m_open[0]->solved = m_open[1]->solved = true;
        m_open.clear();
        PlaySound(L"odinakoviy_zvuk");
        return;
    }
    m_open[0]->wantOpen = m_open[1]->wantOpen = false;
    PlaySound(L"razniy_zvuk");
}

// After a mismatch the first of the two cards to reach 0 clears the list; until then its size of 2
// blocks a third card. Closed cards that were not picked report here too, hence the search.
void QstMG_fish::OnItemClosed(QstMG_fishItem* item)
{
    if (std::find(m_open.begin(), m_open.end(), item) != m_open.end())
        m_open.clear();
}

} // namespace Sexy
