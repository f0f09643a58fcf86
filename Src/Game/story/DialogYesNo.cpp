/*
 * Asks the player a question with one or two buttons, optionally with a line of text to type, and
 * reports the answer to a listener. Init places the dialog and makes its buttons; if the pictures
 * or the yes button are missing, a plain rectangle takes the clicks instead. Button clicks and
 * clicks on that rectangle both end in Answer, which closes the dialog before it calls the
 * listener. Typed characters go into m_text, which PostDraw shows with a blinking caret and a yes
 * hands to the listener.
 */
#include "Src/Game/story/DialogYesNo.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/LayerDrawScope.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/util/GameUtil.h"

namespace
{

// Seconds between two changes of the caret, so one full blink takes 0.6.
constexpr float kCaretPeriod = 0.3f;
constexpr wchar_t kBackspace = 8;

} // namespace

// The text passed in is the starting content of m_text, so a yes without any typing returns it
// unchanged.
DialogYesNo::DialogYesNo(const std::wstring& caption, const std::wstring& text, bool withTextLine,
                         DialogYesNoListener* listener, bool singleButton, GameServices* services)
    : m_services(services ? services : Sexy::GameControllerCommon::Services()), m_caption(caption), m_withTextLine(withTextLine), m_text(text), m_listener(listener),
      m_singleButton(singleButton)
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
    // The show and hide effects data/game.xml assigns to this name, if any.
    SetName("DialogYesNo");
}

DialogYesNo::~DialogYesNo()
{
    delete m_fieldPicture;
    RemoveAllWidgets(true, true);
}

// Returns CV_OK on every path: missing pictures are logged and replaced by the plain rectangle, so
// the caller can show the dialog either way.
CVResultEnum DialogYesNo::Init()
{
    if (const CVResultEnum r =
            InitFromPsd(kPictureSet, this, static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
        r != CV_OK)
    {
        CV_LOG_ERROR(
            L"question dialog: picture set '%s' does not open (code %d); it answers through its plain "
            L"rectangle\n",
            std::wstring(kPictureSet), int(r));
        // Still a way out, so the question is asked: a damaged install can still create a player.
        SetHitRect(kX, kY, kWidth, kHeight);
        SetFocusWidget(this);
        return CV_OK;
    }
    if (const CVResultEnum r = AddLayer(L"back", gui::HIT_MODE_NONE); r != CV_OK)
        skin::ReportMissingPicture(L"question dialog", L"back", r);

    m_dialogRect = PictureRectOf(L"back");
    // Centres the dialog on a 1024 by 768 screen: a back picture of 400 by 300 gets its corner at
    // 312, 234.
    m_dialogRect.x = (1024 - m_dialogRect.width) / 2;
    m_dialogRect.y = (768 - m_dialogRect.height) / 2;
    // The hit rectangle is in the root layer's own space, which starts at the dialog's corner.
    SetHitRect(0.0f, 0.0f, float(m_dialogRect.width), float(m_dialogRect.height));
    if (layer::Layer* root = GetLayer())
    {
        const math::Point3 corner(float(m_dialogRect.x), float(m_dialogRect.y), 0.0f);
        if (root->GetPosition() != corner)
            root->SetPosition(corner);
    }

    m_fieldRect = PictureRectOf(L"profile");
    if (m_fieldRect.width > 0 && m_services)
        m_fieldPicture = m_services->LoadImage(L"profile", GetContainer());
    m_textRect = PictureRectOf(L"profile_text");

    if (m_singleButton)
    {
        m_yes = MakeDialogButton(this, m_services, L"yes/changemode_", L"ok");
        if (m_yes)
        {
            const int buttonWidth = m_yes->GetStateBounds().width;
            // Puts the button on the dialog's middle: with a dialog 400 wide and a button 100
            // wide, 150 + 50 = 200. Halves are rounded down.
            m_yes->SetPositionX(float((m_dialogRect.width - buttonWidth) / 2 + buttonWidth / 2));
        }
    }
    else
    {
        m_yes = MakeDialogButton(this, m_services, L"yes/changemode_", L"yes");
        m_no = MakeDialogButton(this, m_services, L"no/changemode_", L"no");
    }
    if (!m_yes)
    {
        // Without its button the player could never leave the dialog.
        CV_LOG_ERROR(L"question dialog: no yes button; it answers through its plain rectangle\n");
        // The rectangle's constants are screen positions, while the hit rectangle counts from the
        // dialog's corner, so the corner is subtracted here. OnWidgetMouseUp adds it back.
        SetHitRect(kX - float(m_dialogRect.x), kY - float(m_dialogRect.y), kWidth, kHeight);
    }
    m_captionRect = PictureRectOf(L"text");
    // Typing reaches the dialog.
    SetFocusWidget(this);
    CV_LOG(L"question dialog: asked");
    return CV_OK;
}

// Listener and text are copied first and no member is read after Close, so it does not matter
// whether closing destroys the dialog. Without a listener the dialog just closes.
void DialogYesNo::Answer(bool yes)
{
    // The listener may open the next dialog at once, so this one is out of the way first.
    DialogYesNoListener* listener = m_listener;
    const std::wstring text = m_text;
    CV_LOG(yes ? L"question dialog: answered yes" : L"question dialog: answered no");
    if (GetFrameManager())
        Close(true);
    if (!listener)
        return;
    if (yes)
        listener->OnDialogYes(text);
    else
        listener->OnDialogNo();
}

// The null check on the button matters: with a single button m_no is not made, and a null button
// would otherwise compare equal to it.
CVResultEnum DialogYesNo::OnButtonClick(widget::Button* button)
{
    if (button && button == static_cast<widget::Button*>(m_yes))
        Answer(true);
    else if (button && button == static_cast<widget::Button*>(m_no))
        Answer(false);
    return CV_OK;
}

// Only the caret needs time, so a dialog without a text line has nothing to do here.
CVResultEnum DialogYesNo::Update(float dt)
{
    if (!m_withTextLine)
        return CV_OK;
    if (Sexy::Approach(m_caretTimer, dt, 0.0f))
    {
        m_caretVisible = !m_caretVisible;
        m_caretTimer = kCaretPeriod;
    }
    return CV_OK;
}

CVResultEnum DialogYesNo::PostDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    // In the dialog's own space: every text stands where its placeholder's picture would, and
    // slides and fades with the dialog.
    const skin::LayerDrawScope scope(graphics, layer ? layer : GetLayer(),
                                     skin::GameFont(m_services, kButtonCaptionFont).Get());
    scope.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_withTextLine && m_fieldPicture)
        graphics->DrawImage(m_fieldPicture).Translate2D(float(m_fieldRect.x), float(m_fieldRect.y));
    // With a text line the drawing goes on even when the caption is empty, since the typed text
    // below still has to appear.
    const bool caption = m_withTextLine || !m_caption.empty();
    if (!caption)
        return CV_OK;
    if (!graphics->font)
        return CV_OK;
    {
        // The text is anchored at the middle of its placeholder: one at x 40 that is 200 wide puts
        // it at 140.
        auto draw = graphics->DrawText(m_caption, float(m_captionRect.width), 0.0f, 2, true)
                        .Translate2D(float(m_captionRect.x + m_captionRect.width / 2),
                                     float(m_captionRect.y + m_captionRect.height / 2));
        draw->alignX = 2;
        draw->alignY = 2;
    }
    if (m_withTextLine)
    {
        // The caret is added only to the drawn string and never enters m_text. The anchor is the
        // field's left edge at half its height.
        auto draw =
            graphics
                ->DrawText(m_caretVisible ? m_text + L"|" : m_text, float(m_textRect.width), 0.0f, 2, true)
                .Translate2D(float(m_textRect.x), float(m_textRect.y + m_textRect.height / 2));
        draw->alignX = 0;
        draw->alignY = 2;
    }
    return CV_OK;
}

// Does nothing on an empty text, where pop_back would be undefined.
void DialogYesNo::RemoveLastCharacter()
{
    if (!m_text.empty())
        m_text.pop_back();
}

CVResultEnum DialogYesNo::OnKeyDown(input::KeyboardButton key)
{
    if (int(key) == kBackspace)
        RemoveLastCharacter();
    return CV_OK;
}

CVResultEnum DialogYesNo::OnKeyChar(wchar_t unit)
{
    if (unit == kBackspace)
    {
        RemoveLastCharacter();
        return CV_OK;
    }
    // Checks against the font PostDraw draws with, so a character it lacks is never taken. Spaces
    // are dropped, and so is everything once kMaxTextLength is reached; without a font nothing is
    // typed.
    render::Font* font = skin::GameFont(m_services, kButtonCaptionFont).Get();
    if (font && font->HasCharacter(int32_t(unit)) && unit != L' ' && m_text.size() < kMaxTextLength)
        m_text += unit;
    return CV_OK;
}

CVResultEnum DialogYesNo::OnWidgetMouseUp(const math::Point3& point, input::MouseButton button)
{
    if (IsSkinned() || button != input::MOUSE_LEFT)
        return CV_OK;
    // The point is in the root layer's space; the fallback rectangle is on the screen.
    const float x = point.x + float(m_dialogRect.x) - kX;
    // With the dialog's corner at 312, 234, a point at 50, 20 is 362, 254 on the screen; taking
    // off kX and kY makes it relative to the plain rectangle.
    const float y = point.y + float(m_dialogRect.y) - kY;
    // Only the bottom strip of the rectangle, kButtonsHeight high, answers. Its left half means
    // yes and its right half no; with a single button the whole strip means yes.
    if (x < 0 || x >= kWidth || y < kHeight - kButtonsHeight || y >= kHeight)
        return CV_OK;
    Answer(m_singleButton || x < kWidth / 2);
    return CV_OK;
}
