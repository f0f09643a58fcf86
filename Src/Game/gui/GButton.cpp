/*
 * Builds picture buttons with captions and plays their interface sounds. CreateGButton runs the
 * steps in order: pictures, caption, listener and last the owner, so a button whose pictures fail
 * is neither heard nor added. The captions come from MakeCaptionLayer, which can also be used
 * without a button. The sounds go through the skin helpers after the base class has handled the
 * pointer event.
 */
#include "Src/Game/gui/GButton.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Src/Game/gui/SkinSupport.h"

namespace gui
{

CVResultEnum GButton::OnSetOver(bool over)
{
    // The state change first; the sound follows whatever it answered.
    widget::ButtonMediator::OnSetOver(over);
    // Leaving the button is silent; only the entry has a sound.
    if (over)
        skin::PlayUiSound(L"buttonEnter");
    return CV_OK;
}

CVResultEnum GButton::OnCapturedMouseUp(const widget::CaptureData& capture, const math::Point3& point,
                                        input::MouseButton button)
{
    // The base class's result is dropped here, and the caller gets CV_OK whatever it was.
    widget::ButtonMediator::OnCapturedMouseUp(capture, point, button);
    skin::PlayUiSound(L"buttonPress");
    return CV_OK;
}

} // namespace gui

layer::TextLayer* AttachButtonCaption(gui::GButton* button, const GameServices* services, int fontSlot,
                                      const std::wstring& text)
{
    layer::TextLayer* caption = MakeCaptionLayer(services, text, fontSlot);
    if (button->AttachLayer(caption, gui::HIT_MODE_NONE, button) != CV_OK)
    {
        // The button did not take the layer, so it is still this function's to delete.
        delete caption;
        return nullptr;
    }
    caption->SnapToPixelGrid();
    return caption;
}

CVResultEnum CreateGButton(widget::Widget* owner, const GameServices* services, file::ImageContainer* folder,
                           widget::ButtonListener* listener, gui::GButton** out, const std::wstring& prefix,
                           const std::wstring& captionId, int fontSlot, const wchar_t* normal,
                           const wchar_t* pressed)
{
    auto* button = new gui::GButton;
    *out = button;
    // With the default suffixes a prefix "a/b_" asks for "a/b_in", "a/b_ac" and "a/b_pr", passed
    // as normal, over and pressed.
    if (const CVResultEnum r = button->Init(folder, prefix + normal, prefix + L"ac", prefix + pressed);
        r != CV_OK)
    {
        // The pictures are made pressed, normal, over: the first one missing is the one that failed.
        const wchar_t* suffix = !button->GetStateLayer(gui::GameButton::LAYER_PRESSED)  ? pressed
                                : !button->GetStateLayer(gui::GameButton::LAYER_NORMAL) ? normal
                                                                                        : L"ac";
        return skin::ReportMissingPicture(L"button", prefix + suffix, r);
    }
    button->SetAlpha(1.0f);
    // A caption that cannot be attached does not fail the button, which then simply has none.
    if (!captionId.empty())
        AttachButtonCaption(button, services, fontSlot, lang::Lang::Get(L"Interface", captionId));
    button->SetButtonListener(listener);
    // Without an owner the finished button stays in out and the result is CV_FAIL, so the caller
    // must still dispose of it.
    return owner ? owner->AddWidget(button, nullptr) : CV_FAIL;
}

layer::TextLayer* MakeCaptionLayer(const GameServices* services, const std::wstring& text, int fontSlot)
{
    auto* caption = new layer::TextLayer(skin::GameFont(services, fontSlot), text);
    // The format is a copy, so it has to be set back for the new mode to count; its other fields
    // stay as they were.
    render::TextFormat format = caption->GetFormat();
    format.mode = 2;
    caption->SetFormat(format);
    caption->SetAlignment(2, 2);
    return caption;
}
