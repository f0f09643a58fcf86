/*
 * Shows the player's collected notes as a journal of two-page spreads. Build reads the notes of
 * one part of the game, makes the buttons and lays out one or more pages per note; if a button
 * fails it stops early, and the journal only fades out. The current page is the index of the left
 * page of the spread, so turning moves it by two, and the arrows are refreshed after each turn.
 * Update drives the opacity and tells the listener once when the journal has closed. The page
 * reached is stored with the player's data on destruction and read again by the next Build.
 */
#include "Src/Game/quest/ui/QstBook.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace Sexy
{
namespace
{

constexpr int kJournalFont = 11;
constexpr math::Color kTextColour = {83.0f / 255.0f, 44.0f / 255.0f, 51.0f / 255.0f, 1.0f};
constexpr int kTextGap = 10;

// A format with a single number ignores b, as surplus arguments are allowed. The result has to fit
// in 63 characters, which the short keys here do: rec%02d_%d with 5 and 1 gives rec05_1.
std::wstring Printf(const wchar_t* format, int a, int b = 0)
{
    wchar_t text[64];
    std::swprintf(text, 64, format, a, b);
    return text;
}

QstBook::Rect ToRect(const PsdRect& r)
{
    return {r.x, r.y, r.width, r.height};
}

SInterfaceDataCluster* Cluster(const std::wstring& part)
{
    // Null without a player, so each caller tests it: the journal then has no notes and stores no
    // page.
    PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    return player ? &player->GetInterfaceDataCluster(part) : nullptr;
}

void SetButtonShown(gui::GButton* button, bool shown)
{
    if (button && button->GetLayer())
        button->GetLayer()->SetVisible(shown);
}

} // namespace

QstBook::QstBook(QstBookListener* listener, const std::wstring& partName, QstScene* /*scene*/,
                 GameServices* services)
    : m_listener(listener), m_services(services ? services : GameControllerCommon::Services()),
      m_partName(partName)
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
}

QstBook::~QstBook()
{
    // Remembers the open spread, so that the next journal for this part starts there.
    if (SInterfaceDataCluster* cluster = Cluster(m_partName))
        cluster->mNotebookPage = m_currentPage;
    delete m_back;
    m_pages.clear();
    delete m_set;
    RemoveAllWidgets(true, false);
}

int QstBook::Build()
{
    std::vector<int> ids;
    if (SInterfaceDataCluster* cluster = Cluster(m_partName))
    {
        // Opening the journal is what clears the mark for new notes.
        cluster->mNotebookNew = false;
        m_currentPage = cluster->mNotebookPage;
        for (const SNotebookDataPart::SNoteRec& note : cluster->mNotes)
            ids.push_back(TextToInt(note.mId.c_str()));
    }

    m_set = new PsdItemSet(kPictureSet);
    // The journal's pictures share a few textures, so that a page is a handful of device draws.
    m_set->PackTextures(L"");
    // The texture taken out of the set belongs to the journal, which deletes it in its destructor.
    m_back = m_set->TakeTexture(L"_back");
    if (!m_back)
        CV_LOG_ERROR(L"journal: no layer \"_back\" in %s", std::wstring(kPictureSet));
    m_backRect = ToRect(m_set->GetLayerRect(L"_back"));
    SetHitRect(float(m_backRect.x), float(m_backRect.y), float(m_backRect.width), float(m_backRect.height));

    struct ButtonRow
    {
        gui::GButton** out;
        const wchar_t* prefix;
    };
    for (const ButtonRow& row : {ButtonRow{&m_close, L"buttons/close/"}, ButtonRow{&m_left, L"buttons/arrow_left/"},
                                 ButtonRow{&m_right, L"buttons/arrow_right/"}})
    {
        gui::GButton* button = nullptr;
        const CVResultEnum r = CreateGButton(this, m_services, m_set->m_container, this, &button, row.prefix, L"");
        if (r != CV_OK)
        {
            // Not added; a journal without its buttons could never be closed, so it leaves.
            delete button;
            CV_LOG_ERROR(L"journal: button \"%s\" could not be made (code %d); the journal closes\n",
                         std::wstring(row.prefix), int(r));
            // m_built stays false, so no pages are drawn or turned, and Update fades out and tells
            // the listener as after a normal close.
            m_opacityTarget = 0.0f;
            return int(r);
        }
        *row.out = button;
        // The close button starts transparent; Update then keeps it at the journal's opacity.
        if (row.out == &m_close && button->GetLayer())
            button->GetLayer()->SetAlpha(0.0f);
    }

    m_leftText = ToRect(m_set->GetLayerRect(L"text_left"));
    m_rightText = ToRect(m_set->GetLayerRect(L"text_right"));
    for (Rect* area : {&m_leftText, &m_rightText})
    {
        area->x -= m_backRect.x;
        area->y -= m_backRect.y;
    }
    m_leftNumber = ToRect(m_set->GetLayerRect(L"number_left"));
    m_rightNumber = ToRect(m_set->GetLayerRect(L"number_right"));

    for (int id : ids)
    {
        // Texts and pictures are numbered one above the note's id: id 4 uses head05, rec05 and the
        // layer records/05, and its further pages use rec05_1, rec05_2 and so on.
        const int key = id + 1;
        for (int k = 0;; ++k)
        {
            SPage page;
            // An even number of pages so far means the next one is a left page. A note starts on
            // whichever side comes next, not on a new spread.
            const bool right = m_pages.size() % 2 == 1;
            const Rect& side = right ? m_rightText : m_leftText;
            // The record layers are placed for the left page, and this offset carries them to the
            // right one: text areas at x = 100 and 500 give dx = 400. The backdrop's offset was
            // taken from both areas, so it cancels out.
            const int dx = side.x - m_leftText.x, dy = side.y - m_leftText.y;
            page.textRect = side;
            if (k == 0)
                page.heading = lang::Lang::Get(kSection, Printf(L"head%02d", key));
            page.text = lang::Lang::Get(kSection, k == 0 ? Printf(L"rec%02d", key) : Printf(L"rec%02d_%d", key, k));
            const std::wstring pictureName = Printf(L"records/%02d", key);
            const Rect picture = ToRect(m_set->GetLayerRect(pictureName));
            const Rect textLayer = ToRect(m_set->GetLayerRect(pictureName + L"t"));
            Rect movedText = textLayer;
            movedText.x += dx;
            movedText.y += dy;
            // The picture goes on the note's first page only. Further pages, and notes without a
            // picture, take their text area from the layer with the added t.
            if (!picture.IsZero() && k == 0)
            {
                page.picture.reset(m_set->TakeTexture(pictureName));
                page.pictureX = picture.x + dx;
                page.pictureY = picture.y + dy;
                if (!textLayer.IsZero())
                    page.textRect = movedText;
                else
                {
                    // With no text layer of its own, the text fills what is left under the
                    // picture. With side.y = 100 and a picture at 120 that is 200 high, shift is
                    // 120 + 200 + 10 - 100 = 230: the text starts at 330, and a height of 500
                    // shrinks to 270.
                    const int shift = page.pictureY + picture.height + kTextGap - side.y;
                    page.textRect.y += shift;
                    page.textRect.height -= shift;
                }
            }
            else
                page.textRect = movedText;
            m_pages.push_back(std::move(page));
            // The first missing number ends the note, so a gap in the numbering would cut off the
            // texts after it.
            if (!lang::Lang::Exists(kSection, Printf(L"rec%02d_%d", key, k + 1)))
                break;
        }
    }
    m_built = true;
    RefreshArrows();
    return 0;
}

bool QstBook::IsLeftArrowShown() const
{
    return m_left && m_left->GetLayer() && m_left->GetLayer()->IsVisible();
}

bool QstBook::IsRightArrowShown() const
{
    return m_right && m_right->GetLayer() && m_right->GetLayer()->IsVisible();
}

void QstBook::RefreshArrows()
{
    SetButtonShown(m_left, m_currentPage != 0);
    // Shown while another spread follows: with five pages it shows at 0 and 2 but not at 4, where
    // 4 + 2 is past the end.
    SetButtonShown(m_right, uint64_t(m_currentPage) + 2 < m_pages.size());
}

void QstBook::TurnBack()
{
    // A journal whose build stopped early only closes: its pages were never made.
    if (!m_built)
        return;
    // The hidden left arrow keeps this from going below 0; a direct call is held there too.
    if (m_currentPage >= 2)
        m_currentPage -= 2;
}

void QstBook::TurnForward()
{
    const size_t count = m_pages.size();
    if (!m_built || count < 3)
        return;
    // The left page of the last spread, always even: 4 for five pages and 4 for six. Taking the
    // smaller value keeps a direct call from leafing past it. Fewer than three pages make a single
    // spread, which has nowhere to go.
    const uint32_t lastLeft = uint32_t(count % 2 == 1 ? count - 1 : count - 2);
    m_currentPage = std::min<uint64_t>(uint64_t(m_currentPage) + 2, lastLeft);
}

CVResultEnum QstBook::OnButtonClick(widget::Button* button)
{
    // A button that was never made is null, and a null argument would match it.
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_close))
        m_opacityTarget = 0.0f;
    else if (button == static_cast<widget::Button*>(m_left))
        TurnBack();
    else if (button == static_cast<widget::Button*>(m_right))
        TurnForward();
    RefreshArrows();
    return CV_OK;
}

void QstBook::TurnPage(int what)
{
    // Does the buttons' work by number: 0 closes, 1 turns back and 2 turns forward; other values
    // only refresh the arrows.
    if (what == 0)
        m_opacityTarget = 0.0f;
    else if (what == 1 && m_currentPage != 0)
        TurnBack();
    else if (what == 2)
        TurnForward();
    RefreshArrows();
}

CVResultEnum QstBook::Update(float /*dt*/)
{
    // The time step is not used here; the pace is left to FadeStep. m_closedTold is needed because
    // the condition stays true in later updates.
    if (FadeStep(m_opacity, m_opacityTarget) && m_opacityTarget == 0.0f && !m_closedTold)
    {
        // Once: the board removes the frame at the end of its update.
        m_closedTold = true;
        if (m_listener)
            m_listener->OnBookClosed();
    }
    // The buttons have layers of their own that PreDraw's colour does not reach, so they are given
    // the opacity here.
    const float alpha = std::clamp(m_opacity, 0.0f, 1.0f);
    for (gui::GButton* button : {m_close, m_left, m_right})
        if (button && button->GetLayer())
            button->GetLayer()->SetAlpha(alpha);
    return CV_OK;
}

void QstBook::DrawPage(render::Graphics* graphics, uint64_t index, const math::Color& colour)
{
    render::Font* font = skin::GameFont(m_services, kJournalFont).Get();
    // An index past the last page skips the picture and text but still gets its number: with five
    // pages open at 4, the right side is blank and numbered 6.
    if (index < m_pages.size())
    {
        const SPage& page = m_pages[index];
        // Drawn before the text colour is set, so the picture has only the fade that PreDraw left.
        if (page.picture)
            graphics->DrawImage(page.picture.get()).Translate2D(float(page.pictureX), float(page.pictureY));
        if (font)
        {
            graphics->SetColor(colour);
            auto draw = graphics->DrawText(page.text, float(page.textRect.width), 0.0f, 0, true)
                            .Translate2D(float(page.textRect.x) + float(page.textRect.width) / 2.0f,
                                         float(page.textRect.y));
            draw->alignX = 2;
            draw->alignY = 0;
        }
    }
    if (!font)
        return;
    // Odd indexes are right pages, the same rule by which Build placed them.
    const Rect& area = index % 2 == 1 ? m_rightNumber : m_leftNumber;
    graphics->SetColor(colour);
    auto draw = graphics->DrawText(std::to_wstring(index + 1), float(area.width), 0.0f, 2, true)
                    .Translate2D(float(area.x + area.width / 2), float(area.y + area.height / 2));
    draw->alignX = 2;
    draw->alignY = 2;
}

CVResultEnum QstBook::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    const WindowDrawScope scope(graphics, layer);
    SetFadeColor(graphics, m_opacity);
    if (m_back)
        graphics->DrawImage(m_back).Translate2D(float(m_backRect.x), float(m_backRect.y));
    if (m_built)
    {
        const math::Color fade = graphics->GetColor();
        // The text colour is multiplied by the fade, so that the writing fades with the paper: a
        // fade alpha of 0.5 gives text of alpha 0.5.
        const math::Color colour = {std::clamp(fade.r * kTextColour.r, 0.0f, 1.0f),
                                    std::clamp(fade.g * kTextColour.g, 0.0f, 1.0f),
                                    std::clamp(fade.b * kTextColour.b, 0.0f, 1.0f),
                                    std::clamp(fade.a * kTextColour.a, 0.0f, 1.0f)};
        if (render::Font* font = skin::GameFont(m_services, kJournalFont).Get())
            graphics->font = font;
        for (uint32_t i = 0; i < 2; ++i)
        {
            DrawPage(graphics, uint64_t(m_currentPage) + i, colour);
            // DrawPage leaves the text colour set; without this the right page's picture would be
            // tinted by it.
            graphics->SetColor(fade);
        }
    }
    return CV_OK;
}

} // namespace Sexy
