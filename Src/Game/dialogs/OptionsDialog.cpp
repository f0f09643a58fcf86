/*
 * Shows the options dialog and applies each choice at once, to the sound systems, the player's
 * state or the window. Init builds the buttons and creates the sliders from the current volumes;
 * slider changes then all pass through SetVolume. Volumes reach the profile only when the close
 * button is clicked, whereas a cursor choice is saved immediately. Update keeps the window mode
 * caption in step with the real mode, and PostDraw adds the localised texts and the logo.
 */
#include "Src/Game/dialogs/OptionsDialog.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/LayerDrawScope.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/gui/TorvinSlider.h"
#include "Src/Game/progress/PlayerState.h"
#include "Src/Game/story/DialogYesNo.h"

// Each entry pairs a text id of the Interface section with the picture whose rectangle positions
// it. Init adds no layer for these placeholders; PostDraw reads just their rectangles.
const OptionsDialog::Label OptionsDialog::kLabels[5] = {
    {L"option", L"placeholders/options"}, {L"customcursor", L"placeholders/cursor"},
    {L"music", L"placeholders/sound"},    {L"ambient", L"placeholders/ambient"},
    {L"sound", L"placeholders/music"},
};

namespace
{

// Six significant digits, the shortest form: 0.5 is "0.5".
std::string VolumeText(float value)
{
    // Very small values switch to exponent form: 0.00005 is stored as "5e-05", so whatever reads
    // the profile has to accept that.
    return base::StrFormat("%g", double(value));
}

// Returns null when the label cannot be attached, and deletes it in that case. Callers keep the
// pointer just to show or hide the label, so they must check it for null.
layer::TextLayer* AddLabel(gui::GButton* button, const GameServices* services, const wchar_t* textId)
{
    layer::TextLayer* label = MakeCaptionLayer(services, lang::Lang::Get(L"Interface", textId));
    if (button->AttachLayer(label, gui::HIT_MODE_NONE, button) != CV_OK)
    {
        delete label;
        return nullptr;
    }
    label->SnapToPixelGrid();
    return label;
}

} // namespace

OptionsDialog::OptionsDialog(GameServices* services) : m_services(services)
{
    // The show and hide effects data/game.xml assigns to this name.
    SetName("Options");
}

OptionsDialog::~OptionsDialog()
{
    // The logo is a plain picture, not a widget or layer of the dialog, so RemoveAllWidgets would
    // not free it.
    delete m_logo;
    RemoveAllWidgets(true, true);
}

// Builds one slider over the range 0 to 1 along the given line picture; all sliders share the same
// knob picture. On a picture failure the slider is deleted and the member stays as it was.
CVResultEnum OptionsDialog::MakeSlider(TorvinSlider*& slider, const std::wstring& line, float value)
{
    auto* made = new TorvinSlider(m_services);
    if (const CVResultEnum r = made->InitFromPsd(GetContainer(), line, L"scroll/dot_in", L""); r != CV_OK)
    {
        delete made;
        return r;
    }
    made->SetSliderListener(this);
    made->SetMinValue(0.0f, false);
    made->SetMaxValue(1.0f, false);
    // Set before the commit, which tells this dialog once.
    slider = made;
    // The commit comes back through OnSliderValueChanged to SetVolume, which recognises a slider
    // by comparing it with the members. A start value of 0.5 is thus also applied to the sound
    // system and the player's state while the dialog opens.
    made->CommitValue(value, true);
    return AddWidget(made, nullptr);
}

CVResultEnum OptionsDialog::Init()
{
    if (const CVResultEnum r =
            InitFromPsd(kPictureSet, this, static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
        r != CV_OK)
        return r;
    for (const wchar_t* picture : {L"back", L"title"})
        if (const CVResultEnum r = AddLayer(picture, gui::HIT_MODE_NONE); r != CV_OK)
            return skin::ReportMissingPicture(L"options dialog", picture, r);
    const Rect back = PictureRectOf(L"back");
    SetHitRect(float(back.x), float(back.y), float(back.width), float(back.height));

    // The logo is optional: if it cannot be made, the dialog opens without it.
    base::ImageInfo logo;
    if (skin::CreatePicture(m_services, L"astralax_logo", GetContainer(), &m_logo, &logo) == CV_OK)
        m_logoRect = {logo.x, logo.y, logo.width, logo.height};

    m_close = MakeDialogButton(this, m_services, L"buttons/close/close_", L"close");
    if (!m_close)
        return CV_FAIL;
    m_changeMode = MakeDialogButton(this, m_services, L"buttons/changemode/changemode_", L"");
    if (!m_changeMode)
        return CV_FAIL;
    // Both captions sit on the same button, one shown at a time. Either may be null without
    // stopping the dialog, which is why Update checks them.
    m_fullScreenLabel = AddLabel(m_changeMode, m_services, L"fullscreen");
    m_windowedLabel = AddLabel(m_changeMode, m_services, L"windowed");
    if (m_windowedLabel)
        m_windowedLabel->SetVisible(false);

    // Made as the sets have them; nothing uses them.
    m_wideOn = MakeDialogButton(this, m_services, L"buttons/wightscreen_on/wightscreen_", L"", L"ac");
    m_wideOff = MakeDialogButton(this, m_services, L"buttons/wightscreen_off/wightscreen_", L"", L"ac");
    if (!m_wideOn || !m_wideOff)
        return CV_FAIL;
    m_wideOn->SetVisible(false);
    m_wideOff->SetVisible(false);

    m_cursorOn = MakeDialogButton(this, m_services, L"buttons/cursor_on/cursor_", L"", L"ac");
    m_cursorOff = MakeDialogButton(this, m_services, L"buttons/cursor_off/cursor_", L"", L"ac");
    if (!m_cursorOn || !m_cursorOff)
        return CV_FAIL;
    // The visible cursor button shows the present setting, and clicking it selects the opposite
    // one. Without services the dialog starts with the custom cursor off.
    const bool custom = m_services && m_services->UsesCustomCursor();
    m_cursorOn->SetVisible(custom);
    m_cursorOff->SetVisible(!custom);

    // The player's own volumes take precedence; without a player state the sliders start from what
    // the sound systems are using now.
    const PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    const float sound = player ? player->mSoundVolume : SoundSystem::Instance()->GetSoundVolume();
    const float music = player ? player->mMusicVolume : SoundSystem::Instance()->GetMusicVolume();
    const float ambient = player ? player->mAmbientVolume : AmbientSoundSystem::Instance()->GetVolume();
    if (const CVResultEnum r = MakeSlider(m_sound, L"scroll/sound_line", sound); r != CV_OK)
        return r;
    if (const CVResultEnum r = MakeSlider(m_music, L"scroll/music_line", music); r != CV_OK)
        return r;
    if (const CVResultEnum r = MakeSlider(m_ambient, L"scroll/ambient_line", ambient); r != CV_OK)
        return r;
    CV_LOG(L"options dialog: shown");
    return CV_OK;
}

// The caption names the mode the button leads to, not the current one: in a window it reads full
// screen. Checking on each update also catches a mode change made outside this dialog.
CVResultEnum OptionsDialog::Update(float /*dt*/)
{
    const bool windowed = m_services && m_services->IsWindowed();
    if (m_fullScreenLabel)
        m_fullScreenLabel->SetVisible(windowed);
    if (m_windowedLabel)
        m_windowedLabel->SetVisible(!windowed);
    return CV_OK;
}

CVResultEnum OptionsDialog::PostDraw(render::Graphics* graphics, layer::Layer* layer)
{
    if (!graphics)
        return CV_OK;
    // In the dialog's own space: each text is centred where its placeholder's picture would stand,
    // and moves and fades with the dialog.
    const skin::LayerDrawScope scope(graphics, layer ? layer : GetLayer(),
                                     skin::GameFont(m_services, kButtonCaptionFont).Get());
    scope.SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // Without a font the texts are skipped, but the logo below is still drawn.
    if (graphics->font)
        for (const Label& label : kLabels)
        {
            const Rect place = PictureRectOf(label.placeholder);
            // The point is the middle of the placeholder: one at x = 100 with width 60 gives 130.
            auto draw = graphics->DrawText(lang::Lang::Get(L"Interface", label.textId))
                            .Translate2D(float(place.x + place.width / 2), float(place.y + place.height / 2));
            draw->alignX = 2;
            draw->alignY = 2;
        }
    if (m_logo)
        graphics->DrawImage(m_logo).Translate2D(float(m_logoRect.x), float(m_logoRect.y));
    return CV_OK;
}

// Swaps the two buttons, applies the cursor and writes the profile straight away, so this choice
// is kept even if the dialog is not closed through its button.
void OptionsDialog::StoreCursor(bool custom)
{
    m_cursorOn->SetVisible(custom);
    m_cursorOff->SetVisible(!custom);
    if (m_services)
        m_services->SetCustomCursor(custom);
    Prof* prof = Prof::Instance();
    prof->SetValue("Main", "CustomCursor", custom ? "1" : "0");
    prof->Save();
}

CVResultEnum OptionsDialog::OnButtonClick(widget::Button* button)
{
    if (!button)
        return CV_OK;
    if (button == static_cast<widget::Button*>(m_close))
    {
        Prof* prof = Prof::Instance();
        // The sliders are read without a null check because Init fails unless all three were made.
        prof->SetValue("Main", "SoundVolume", VolumeText(m_sound->GetValue()));
        prof->SetValue("Main", "MusicVolume", VolumeText(m_music->GetValue()));
        prof->SetValue("Main", "AmbientVolume", VolumeText(m_ambient->GetValue()));
        prof->Save();
        CV_LOG(L"options dialog: closed, the volumes stored");
        Close(true);
    }
    else if (button == static_cast<widget::Button*>(m_changeMode))
    {
        // Asked before every switch, whichever way.
        if (m_services && m_services->IsWindowLargerThanScreen())
            OpenDialog(GetFrameManager(),
                       new DialogYesNo(lang::Lang::Get(L"Interface", L"MacNoWindowed"), L"", false, nullptr, true,
                                       m_services),
                       DialogYesNo::kPictureSet);
        else if (m_services)
            m_services->SwitchWindowMode();
    }
    else if (button == static_cast<widget::Button*>(m_cursorOn))
        StoreCursor(false);
    else if (button == static_cast<widget::Button*>(m_cursorOff))
        StoreCursor(true);
    return CV_OK;
}

// Stores the value in the player's state, if there is one, and applies it to the matching sound
// system either way. The ambient volume has a system of its own, while sound and music share
// SoundSystem.
void OptionsDialog::SetVolume(widget::Slider* slider, float value)
{
    PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    if (slider == m_sound)
    {
        if (player)
            player->mSoundVolume = value;
        SoundSystem::Instance()->SetSoundVolume(value);
    }
    else if (slider == m_ambient)
    {
        if (player)
            player->mAmbientVolume = value;
        AmbientSoundSystem::Instance()->SetVolume(value);
    }
    else if (slider == m_music)
    {
        if (player)
            player->mMusicVolume = value;
        SoundSystem::Instance()->SetMusicVolume(value);
    }
}

CVResultEnum OptionsDialog::OnSliderValueChanged(widget::Slider* slider, float value)
{
    SetVolume(slider, value);
    return CV_OK;
}

// Handled just like a finished change, so the volume follows the slider while it is still moving.
// Nothing is written to the profile here, which avoids a save for every step.
CVResultEnum OptionsDialog::OnSliderValueChanging(widget::Slider* slider, float value)
{
    SetVolume(slider, value);
    return CV_OK;
}
