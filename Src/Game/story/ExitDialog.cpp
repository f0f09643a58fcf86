/*
 * Asks the quit question with the question dialog's pictures and acts on the answer. Init has to
 * succeed before the dialog is shown: it loads the picture set, centres the dialog by its "back"
 * picture, lays the caption over "text" and makes the buttons. Their clicks come back to
 * OnButtonClick, where either answer closes the dialog and yes then requests the shutdown.
 */
#include "Src/Game/story/ExitDialog.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Src/Game/app/DialogYesNoListener.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"

ExitDialog::ExitDialog(GameServices* services) : m_services(services)
{
    SetName("ExitDialog");
}

ExitDialog::~ExitDialog()
{
    RemoveAllWidgets(true, true);
}

CVResultEnum ExitDialog::Init()
{
    if (const CVResultEnum r =
            InitFromPsd(kQuestionPictureSet, this, static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
        r != CV_OK)
        return r;
    if (const CVResultEnum r = AddLayer(L"back", gui::HIT_MODE_NONE); r != CV_OK)
        return r;
    const gui::PictureRect back = PictureRectOf(L"back");
    const int width = back.width, height = back.height;
    // Integer division keeps the corner on whole pixels: a "back" 401 wide gives x = 623 / 2 =
    // 311.
    const int x = (1024 - width) / 2, y = (768 - height) / 2;
    // The hit rectangle is in the root layer's space, which starts at the dialog's corner.
    SetHitRect(0.0f, 0.0f, float(width), float(height));
    if (layer::Layer* root = GetLayer())
    {
        const math::Point3 corner(float(x), float(y), 0.0f);
        if (root->GetPosition() != corner)
            root->SetPosition(corner);
    }

    m_caption = MakeCaptionLayer(m_services, lang::Lang::Get(L"Interface", L"ExitCaption"));
    if (const CVResultEnum r = AttachLayer(m_caption, gui::HIT_MODE_NONE); r != CV_OK)
    {
        // The caption was not attached, so it is deleted here, and the cleared pointer keeps
        // GetCaption from handing out a dead layer.
        delete m_caption;
        m_caption = nullptr;
        return r;
    }
    m_caption->SnapToPixelGrid();
    const gui::PictureRect text = PictureRectOf(L"text");
    m_caption->SetPosition(math::Point3(float(text.x + text.width / 2), float(text.y + text.height / 2), 0.0f));
    // This is a copy, so the new width takes effect only through SetFormat.
    render::TextFormat format = m_caption->GetFormat();
    format.width = float(text.width);
    m_caption->SetFormat(format);
    m_caption->SetAlignment(2, 2);
    m_caption->SnapToPixelGrid();

    m_yes = MakeDialogButton(this, m_services, L"yes/changemode_", L"yes");
    m_no = MakeDialogButton(this, m_services, L"no/changemode_", L"no");
    // Without a button there is no way out; the opener logs it and shows nothing.
    if (!m_yes && !m_no)
        return CV_FAIL;
    return CV_OK;
}

CVResultEnum ExitDialog::OnButtonClick(widget::Button* button)
{
    // Init accepts a dialog with one button, so m_yes or m_no may be null; a null argument would
    // match the missing one and count as its answer.
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_yes))
    {
        CV_LOG(L"exit dialog: yes, the game ends");
        // The close may already take the dialog away.
        GameServices* services = m_services;
        Close(true);
        if (services)
            services->RequestShutdown();
    }
    else if (button == static_cast<widget::Button*>(m_no))
    {
        CV_LOG(L"exit dialog: no");
        Close(true);
    }
    return CV_OK;
}
