/*
 * Builds a yes/no question in the middle of the screen and turns a click into a call of the
 * matching callback. The constructor lays everything out at once from the game state's shared
 * picture set. Clicks then reach Answer through OnButtonClick or, when a button is missing,
 * through a hit listener that splits the screen into halves. The layers, their image infos and the
 * buttons are deleted with the dialog, while the picture set stays with the game state.
 */
#include "Src/Game/quest/QuestionDialog.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Corvane/Framework/GameApplication.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/PsdItemSet.h"

namespace Sexy
{

namespace
{

// The game's screen rectangle, the logical screen when the application sets none.
framework::ScreenRect ScreenRectangle(const GameServices* services)
{
    framework::ScreenRect rect{0.0f, 0.0f, 1024.0f, 768.0f};
    // A scene rectangle without width or height counts as unset, so the centring and the split
    // into halves have a real area to work on.
    if (services)
        if (const framework::ScreenRect scene = services->SceneRect();
            scene.width > 0.0f && scene.height > 0.0f)
            rect = scene;
    return rect;
}

} // namespace

QuestionDialog::QuestionDialog(const std::wstring& question, Callback yes, Callback no,
                               GameServices* services)
    : m_services(services ? services : GameControllerCommon::Services()), m_question(question),
      m_onYes(std::move(yes)), m_onNo(std::move(no))
{
    SetListener(static_cast<widget::WidgetListener*>(this), false);
    Build();
}

void QuestionDialog::Build()
{
    // Every board makes its question: the game state's set keeps the pictures decoded between them.
    PsdItemSet* set = GameControllerCommon::Instance()->GetQuestion();
    m_pictureSet = set->m_container;
    if (m_pictureSet)
    {
        m_back = CreateImageLayer(m_pictureSet, L"back", GetLayer());
        m_back.layer->SetHitTestable(false);
        const base::ImageInfo& back = *m_back.info;
        m_text = CreateTextLayer(m_pictureSet, L"text", m_question, m_back.layer);
        const base::ImageInfo& text = *m_text.info;
        // The text hangs under the back, so its place is taken relative to the back, and the
        // centred alignment needs the middle of its rectangle: a text at x 340, 200 wide, on a
        // back at x 300 goes to 340 - 300 + 100 = 140.
        m_text.layer->SetPosition(float(text.x - back.x + text.width / 2), float(text.y - back.y + text.height / 2));
        render::TextFormat format = m_text.layer->GetFormat();
        format.width = float(text.width);
        format.mode = 2;
        m_text.layer->SetFormat(format);
        m_text.layer->SetAlignment(2, 2);
        m_text.layer->SetHitTestable(false);
        m_yes = MakeButton(L"yes/changemode_", L"yes");
        m_no = MakeButton(L"no/changemode_", L"no");

        // The back's centre on the screen's centre.
        const framework::ScreenRect screen = ScreenRectangle(m_services);
        // The back keeps its picture offset inside the dialog's layer, so that offset comes off
        // too. On a 1024 wide screen a back at x 100, 600 wide, puts the layer at 512 - 100 - 300
        // = 112, and the back's left edge at 212.
        GetLayer()->SetPosition(float(int(screen.x + screen.width / 2.0f) - back.x - back.width / 2),
                                float(int(screen.y + screen.height / 2.0f) - back.y - back.height / 2));
        // Presses on the dialog stop there.
        SetHitRect(float(back.x), float(back.y), float(back.width), float(back.height));
        set->KeepLoadedTextures();
    }
    else
        CV_LOG_ERROR(L"yes/no question: picture set '%s' does not open", std::wstring(kPictureSet));
    if (!IsSkinned())
    {
        CV_LOG_ERROR(L"yes/no question: without its buttons it answers by the half of the screen clicked");
        const framework::ScreenRect screen = ScreenRectangle(m_services);
        const math::Point3 corner = GetLayer()->GetPosition();
        // The hit rectangle is relative to the dialog's layer, so the layer's position is
        // subtracted to cover the whole screen. One missing button is enough to get here, and this
        // rectangle then replaces the one around the back.
        SetHitRect(screen.x - corner.x, screen.y - corner.y, screen.width, screen.height);
        if (layer::RectHitLayer* hits = GetHitLayer())
            hits->SetHitTestListener(&m_fallback);
    }
}

gui::GButton* QuestionDialog::MakeButton(const std::wstring& prefix, const std::wstring& captionId)
{
    gui::GButton* button = nullptr;
    if (CreateGButton(this, m_services, m_pictureSet, this, &button, prefix, captionId) == CV_OK)
        return button;
    // Logged by the routine; a half-built button is not shown.
    delete button;
    // Null here makes IsSkinned false, which switches Build to the half-screen answer.
    return nullptr;
}

QuestionDialog::~QuestionDialog()
{
    if (widget::FrameManager* frames = GetFrameManager())
        frames->RemoveFrame(this, false, false);
    for (gui::GButton* button : {m_yes, m_no})
        if (button)
        {
            RemoveWidget(button, true);
            delete button;
        }
    delete m_text.layer;
    delete m_text.info;
    delete m_back.layer;
    delete m_back.info;
}

CVResultEnum QuestionDialog::OnButtonClick(widget::Button* button)
{
    // A missing button is a null member, so without the null test a null sender would match it and
    // answer.
    if (button && button == static_cast<widget::Button*>(m_yes))
        Answer(true);
    else if (button && button == static_cast<widget::Button*>(m_no))
        Answer(false);
    return CV_OK;
}

void QuestionDialog::Answer(bool yes)
{
    // Held here: the callback may take the dialog off the screen and delete it.
    const Callback callback = yes ? m_onYes : m_onNo;
    CV_LOG(yes ? L"yes/no question: answered yes" : L"yes/no question: answered no");
    // No member may be touched after the call. After Forget the callback is empty and the click is
    // only logged.
    if (callback)
        callback->Call();
}

void QuestionDialog::Forget()
{
    m_onYes.reset();
    m_onNo.reset();
}

CVResultEnum QuestionDialog::FallbackHits::OnWidgetMouseUp(const math::Point3& point, input::MouseButton)
{
    const framework::ScreenRect screen = ScreenRectangle(m_dialog->m_services);
    // Back from the layer's coordinates to the screen's: with the layer at 112, a release at 300
    // is at 412, left of 512, and answers yes. The exact middle answers no.
    const float x = point.x + m_dialog->GetLayer()->GetPosition().x;
    m_dialog->Answer(x < screen.x + screen.width / 2.0f);
    return CV_OK;
}

} // namespace Sexy
