#pragma once

#include "Corvane/Core/Base/Delegate.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Src/Game/app/BaseBoard.h"

#include <memory>
#include <string>

class GameServices;

namespace file
{
class ImageContainer;
}

namespace gui
{
class GButton;
}

namespace Sexy
{

// A yes/no question in the middle of the screen, from the picture set
// "data.dat/gui/tutorial/question_dialog". Each click of a button calls its callback; the dialog
// never closes itself: its owner adds it to the frame manager and takes it off again.
//
// Without its buttons (the picture set or a button picture missing) a release in the left half of
// the screen answers yes and one in the right half no, so that the player is never stuck.
class QuestionDialog : public widget::Frame, public widget::WidgetListener, public widget::ButtonListener
{
public:
    using Callback = std::shared_ptr<base::Delegate0<void>>;
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/tutorial/question_dialog";

    // The services (not owned) give the game's screen; null takes those the game handed the game state.
    QuestionDialog(const std::wstring& question, Callback yes, Callback no, GameServices* services = nullptr);
    // Off the frame manager when still on it.
    ~QuestionDialog() override;
    QuestionDialog(const QuestionDialog&) = delete;
    QuestionDialog& operator=(const QuestionDialog&) = delete;

    CVResultEnum OnButtonClick(widget::Button* button) override;
    void Answer(bool yes);
    // Lets both callbacks go: their owner is going, while the dialog may still wait for its removal.
    void Forget();

    const std::wstring& GetQuestion() const { return m_question; }
    layer::ImageLayer* GetBack() const { return m_back.layer; }
    layer::TextLayer* GetText() const { return m_text.layer; }
    gui::GButton* GetYesButton() const { return m_yes; }
    gui::GButton* GetNoButton() const { return m_no; }
    bool IsSkinned() const { return m_yes && m_no; }

private:
    // The answer by the half of the screen a release falls in, for a dialog without its buttons.
    class FallbackHits : public widget::WidgetHitTestListener
    {
    public:
        explicit FallbackHits(QuestionDialog* dialog) : WidgetHitTestListener(dialog), m_dialog(dialog) {}
        CVResultEnum OnWidgetMouseUp(const math::Point3& point, input::MouseButton button) override;

    private:
        QuestionDialog* m_dialog;
    };

    void Build();
    gui::GButton* MakeButton(const std::wstring& prefix, const std::wstring& captionId);

    GameServices* m_services;
    // The game state's shared set's container (not owned).
    file::ImageContainer* m_pictureSet = nullptr;
    std::wstring m_question;
    CreatedLayer<layer::ImageLayer> m_back;
    CreatedLayer<layer::TextLayer> m_text;
    gui::GButton* m_yes = nullptr;
    gui::GButton* m_no = nullptr;
    Callback m_onYes;
    Callback m_onNo;
    FallbackHits m_fallback{this};
};

} // namespace Sexy
