/*
 * Builds a board with two buttons and a modal dialog from one picture set. Each Init opens the set
 * first and then makes the layers and buttons from its container, whose presence also marks an
 * Init already done. Presses arrive in OnButtonClick, where the board tells its buttons apart by
 * pointer: one press is only logged, the other hands the dialog to the frame manager.
 */
#include "Src/Game/StartBoard.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"

namespace
{

// Where the second button sits below the first.
constexpr float kDialogButtonOffset = 120.0f;

// Makes a button of the set's group "prefix" + in, ac, pr; logs and drops it when it fails.
std::unique_ptr<gui::GameButton> MakeGameButton(file::ImageContainer* container, const std::wstring& prefix,
                                                widget::ButtonListener* listener)
{
    // A prefix of "button/" asks for "button/in", "button/ac" and "button/pr". A failed button is
    // freed on return, so callers must expect null.
    auto button = std::make_unique<gui::GameButton>();
    if (const CVResultEnum r = button->Init(container, prefix + L"in", prefix + L"ac", prefix + L"pr"); r != CV_OK)
    {
        LogMissingPicture(prefix + L"in, ac or pr", r);
        return nullptr;
    }
    button->SetButtonListener(listener);
    return button;
}

// Detaches a button that a unique_ptr still owns. It must run before that pointer dies, or the
// parent would keep a dead child. Null is a button that was never made.
void Discard(widget::Widget* parent, gui::GameButton* button)
{
    if (button)
        parent->RemoveWidget(button, true);
}

} // namespace

void LogMissingPicture(const std::wstring& picture, CVResultEnum code)
{
    CV_LOG_ERROR(L"start board: picture set '%s', picture '%s' cannot be shown (code %d)\n",
                 std::wstring(StartBoard::kPictureSet), picture, int(code));
}

// ---- The dialog ----

StartDialog::StartDialog()
{
    SetName("StartDialog");
}

StartDialog::~StartDialog()
{
    Discard(this, m_close.get());
}

CVResultEnum StartDialog::Init()
{
    // A second run must stop here: assigning m_close again would destroy a button that is still a
    // child of this dialog.
    if (m_pictures.GetContainer())
        return CV_OK;
    if (const CVResultEnum r = m_pictures.InitFromPsd(StartBoard::kPictureSet, this, this, nullptr, true); r != CV_OK)
    {
        LogMissingPicture(L"", r);
        return CV_OK;
    }
    // The back swallows the presses on it, so a press on the dialog never reaches what lies below.
    if (const CVResultEnum r = m_pictures.AddLayer(L"dialog/back", gui::HIT_MODE_TRAP); r != CV_OK)
        LogMissingPicture(L"dialog/back", r);
    m_close = MakeGameButton(m_pictures.GetContainer(), L"dialog/close/", this);
    if (m_close)
        AddWidget(m_close.get());
    return CV_OK;
}

CVResultEnum StartDialog::OnButtonClick(widget::Button* /*button*/)
{
    CV_LOG(L"start board: dialog closed\n");
    return Close(false);
}

// ---- The board ----

StartBoard::StartBoard() = default;

StartBoard::~StartBoard()
{
    // A dialog still open at this point is listed in the frame manager, so it is taken out before
    // m_dialog frees it.
    if (m_dialog && m_dialog->GetFrameManager())
        m_dialog->GetFrameManager()->RemoveFrame(m_dialog.get(), false, false);
    Discard(this, m_click.get());
    Discard(this, m_openDialog.get());
}

std::unique_ptr<gui::GameButton> StartBoard::MakeButton(float offsetY)
{
    // Both buttons use the same pictures and would coincide without the offset: with the pictures
    // at y 300, the second lands at 420.
    auto button = MakeGameButton(m_pictures.GetContainer(), L"button/", this);
    if (!button)
        return nullptr;
    const math::Point3& at = button->GetPosition();
    button->SetPosition(at.x, at.y + offsetY, at.z);
    AddWidget(button.get());
    return button;
}

CVResultEnum StartBoard::Init()
{
    if (m_pictures.GetContainer())
        return CV_OK;
    // A board without its pictures still runs: the log says what is missing.
    if (const CVResultEnum r = m_pictures.InitFromPsd(kPictureSet, this, this, nullptr, true); r != CV_OK)
    {
        LogMissingPicture(L"", r);
        return CV_OK;
    }
    if (const CVResultEnum r = m_pictures.AddLayer(L"board/back", gui::HIT_MODE_NONE); r != CV_OK)
        LogMissingPicture(L"board/back", r);
    m_click = MakeButton(0.0f);
    m_openDialog = MakeButton(kDialogButtonOffset);
    m_dialog = std::make_unique<StartDialog>();
    // StartDialog::Init returns CV_OK on each of its paths, so missing dialog pictures do not fail
    // the board.
    return m_dialog->Init();
}

CVResultEnum StartBoard::OnButtonClick(widget::Button* button)
{
    if (button == static_cast<widget::Button*>(m_click.get()))
    {
        CV_LOG(L"start board: click\n");
        return CV_OK;
    }
    // A dialog that has a frame manager is already showing; the check keeps it from being added
    // twice.
    if (button == static_cast<widget::Button*>(m_openDialog.get()) && m_dialog && !m_dialog->GetFrameManager())
    {
        CV_LOG(L"start board: dialog opened\n");
        return GetFrameManager()->AddModalFrame(m_dialog.get(), true);
    }
    return CV_OK;
}
