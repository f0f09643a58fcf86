/*
 * Shows a comic one page at a time over a backdrop, with a title, a text and buttons to leaf and
 * to close. Init takes the pictures, rectangles and buttons from one picture set and carries on
 * when that set cannot be shown. A click changes only the page or the fade target; the next Update
 * moves the fade, shows or hides the arrows and, once a close has faded to 0, tells the listener.
 * PreDraw paints the current page with the fade as its alpha.
 */
#include "Src/Game/quest/ui/ComixDialog.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <string>

namespace
{

ComixDialog::Rect RectOf(const PsdItemSet& set, const wchar_t* layer)
{
    const PsdRect r = set.GetLayerRect(layer);
    return {r.x, r.y, r.width, r.height};
}

void SetShown(gui::GButton* button, bool shown)
{
    // The buttons stay null when the picture set has no container, so null is accepted here.
    if (button && button->GetLayer())
        button->GetLayer()->SetVisible(shown);
}

} // namespace

// m_lastPage copies the clamped m_page, which must stay declared before it, as members are
// initialised in the order of their declaration. A page of 12 makes both 9.
ComixDialog::ComixDialog(ComixDialogListener* listener, int page, GameServices* services)
    : m_listener(listener), m_services(services ? services : Sexy::GameControllerCommon::Services()),
      m_page(std::clamp(page, 0, kPages - 1)), m_lastPage(m_page)
{
    // Ten pages exist; a page past them would be read from outside the list.
    if (page != m_page)
        CV_LOG_ERROR(L"comic: there is no page %d; page %d is shown", page, m_page);
    SetListener(static_cast<widget::WidgetListener*>(this), true);
}

ComixDialog::~ComixDialog()
{
    // The buttons' pictures come from the set's folder: they go first.
    RemoveAllWidgets(true, false);
    m_back.reset();
    m_pages = {};
    m_set.reset();
}

gui::GButton* ComixDialog::MakeButton(const wchar_t* group)
{
    gui::GButton* button = nullptr;
    if (CreateGButton(this, m_services, m_set->m_container, this, &button, group, L"", kFontSlot) != CV_OK)
    {
        // Not added: ours to delete.
        delete button;
        return nullptr;
    }
    return button;
}

CVResultEnum ComixDialog::Init()
{
    // A second call keeps the pictures and buttons already made.
    if (m_set)
        return CV_OK;
    m_set = std::make_unique<PsdItemSet>(kPictureSet, m_services);
    if (!m_set->m_container)
        CV_LOG_ERROR(L"comic: picture set '%s' cannot be shown", std::wstring(kPictureSet));
    m_back = std::make_unique<PsdItemImage>();
    m_back->Assign(*m_set, L"back");
    m_backRect = RectOf(*m_set, L"back");
    for (int i = 0; i < kPages; ++i)
    {
        // The layers count from one in two digits: i = 0 gives 01 and i = 9 gives 10.
        wchar_t name[4] = {wchar_t(L'0' + (i + 1) / 10), wchar_t(L'0' + (i + 1) % 10), 0, 0};
        m_pages[size_t(i)] = std::make_unique<PsdItemImage>();
        m_pages[size_t(i)]->Assign(*m_set, name);
    }
    if (m_set->m_container)
    {
        m_close = MakeButton(L"close/");
        m_left = MakeButton(L"arrow_left/");
        m_right = MakeButton(L"arrow_right/");
    }
    m_titleRect = RectOf(*m_set, L"title");
    m_textRect = RectOf(*m_set, L"text");
    // Without a backdrop size the fallback still gives the frame an area that can be hit.
    const float width = float(m_backRect.width ? m_backRect.width : skin::WideWidth(m_services));
    const float height = float(m_backRect.height ? m_backRect.height : 768);
    SetHitRect(float(m_backRect.x), float(m_backRect.y), width, height);
    // The arrows as the first update would set them, so that no frame shows them wrongly.
    SetShown(m_left, m_page != 0);
    SetShown(m_right, m_page != m_lastPage);
    return CV_OK;
}

CVResultEnum ComixDialog::Update(float dt)
{
    Sexy::Approach(m_fade, 3.0f * dt, m_fadeTarget);
    // The fade also starts at 0, so the target is tested too: only a requested close ends here.
    if (m_fade == m_fadeTarget && m_fadeTarget == 0.0f)
    {
        if (!m_told)
        {
            m_told = true;
            if (m_listener)
                m_listener->OnComixDialogClosed();
        }
        return CV_OK;
    }
    SetShown(m_left, m_page != 0);
    SetShown(m_right, m_page != m_lastPage);
    return CV_OK;
}

CVResultEnum ComixDialog::PreDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    // The frame's layer stays at the origin, so its space is the screen's.
    const Sexy::WindowDrawScope scope(graphics, layer);
    graphics->SetColor(1.0f, 1.0f, 1.0f, m_fade);
    if (m_back && m_back->m_texture)
        graphics->DrawImage(m_back->m_texture).Translate2D(float(m_backRect.x), float(m_backRect.y));
    if (const PsdItemImage* page = m_pages[size_t(m_page)].get(); page && page->m_texture)
        graphics->DrawImage(page->m_texture).Translate2D(float(page->m_x), float(page->m_y));

    graphics->SetColor(0.27f, 0.15f, 0.08f, m_fade);
    const skin::FontScope font(graphics, m_services, kFontSlot);
    if (graphics->font)
    {
        // The texts count from zero, the picture layers from one: page 0 pairs Title0 and Text0
        // with layer 01.
        const std::wstring index = std::to_wstring(m_page);
        // The title is placed by the middle of its rectangle, the text below by the middle of its
        // top edge: a rectangle at x = 100, 300 wide, gives 250.
        auto title = graphics->DrawText(lang::Lang::Get(L"Comix", L"Title" + index))
                         .Translate2D(float(m_titleRect.x + m_titleRect.width / 2),
                                      float(m_titleRect.y + m_titleRect.height / 2));
        title->alignX = 2;
        title->alignY = 2;
        auto text = graphics->DrawText(lang::Lang::Get(L"Comix", L"Text" + index), float(m_textRect.width), 0.0f, 0,
                                       false)
                        .Translate2D(float(m_textRect.x + m_textRect.width / 2), float(m_textRect.y));
        text->alignX = 2;
        text->alignY = 0;
    }
    // Back to opaque white, so that the text's brown and the fade do not tint what is drawn next.
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    return CV_OK;
}

CVResultEnum ComixDialog::OnButtonClick(widget::Button* button)
{
    // A button that was never made is null, so a null argument would match m_close and close the
    // comic.
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_close))
        m_fadeTarget = 0.0f;
    else if (button == static_cast<widget::Button*>(m_left))
    {
        // The arrow is hidden only by the next Update, so the limit is held here as well.
        if (m_page > 0)
            --m_page;
    }
    else if (button == static_cast<widget::Button*>(m_right))
    {
        if (m_page < m_lastPage)
            ++m_page;
    }
    return CV_OK;
}
