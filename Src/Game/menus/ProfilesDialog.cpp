/*
 * Lets the user pick, create, rename and delete players in a fixed set of slots. The slots live in
 * the shared player state, while the saved values of one player at a time are loaded in Prof;
 * SwitchStore changes which one. A click on a slot changes just the selection, and Close then
 * loads that player's values and starts the game on the stored scene. Create, rename and delete
 * first ask a question, and its answer returns through OnDialogYes or OnDialogNo, where two
 * pending flags tell which question it was.
 */
#include "Src/Game/menus/ProfilesDialog.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/GamePlayHooks.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/gui/SkinSupport.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerState.h"
#include "Src/Game/quest/ui/WindowDrawScope.h"

namespace
{

ProfilesDialog::Rect RectOf(file::ImageContainer* container, const std::wstring& name)
{
    const base::ImageInfo* info = container ? container->GetImageInfo(name) : nullptr;
    // A missing picture gives a rectangle of zeros, so callers need no check of their own.
    if (!info)
        return {};
    return {info->x, info->y, info->width, info->height};
}

std::wstring SlotPrefix(int slot)
{
    // Slot 0 gives "profiles/profile1/profile_"; Init appends "pr" to the same prefix to find the
    // slot's marker picture.
    return L"profiles/profile" + std::to_wstring(slot + 1) + L"/profile_";
}

// A centred text line in the box.
void DrawCentred(render::Graphics* graphics, const std::wstring& text, float width, float x, float y)
{
    auto draw = graphics->DrawText(text, width, 0.0f, 2, false).Translate2D(x, y);
    draw->alignX = 2;
    draw->alignY = 2;
}

} // namespace

// The marker owns the image that Init loads into it.
ProfilesDialog::Marker::~Marker()
{
    delete image;
}

ProfilesDialog::ProfilesDialog(GameServices* services)
    : m_services(services), m_emptyLabel(lang::Lang::Get(L"Interface", L"EmptyPlayer"))
{
    SetListener(static_cast<widget::WidgetListener*>(this), true);
    SetName("ProfilesDialog");
}

ProfilesDialog::~ProfilesDialog()
{
    m_markers = {};
    RemoveAllWidgets(true, true);
}

gui::GButton* ProfilesDialog::MakeButton(const std::wstring& prefix, const std::wstring& captionId,
                                         const wchar_t* pressed)
{
    gui::GButton* button = nullptr;
    // A null result means the button is missing. Init accepts that for every button except close,
    // so later code checks the pointers.
    if (CreateGButton(this, m_services, GetContainer(), this, &button, prefix, captionId, kFont, L"in", pressed) ==
        CV_OK)
        return button;
    // Logged by the routine; left out.
    delete button;
    return nullptr;
}

CVResultEnum ProfilesDialog::Init()
{
    PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    if (!player)
    {
        CV_LOG_ERROR(L"players dialog: the game's player slots are not there");
        return CV_FAIL;
    }
    // Comes before the layers and buttons, because the container they are read from is opened
    // here.
    if (const CVResultEnum r =
            InitFromPsd(kPictureSet, this, static_cast<widget::WidgetHitTestListener*>(this), nullptr, true);
        r != CV_OK)
    {
        CV_LOG_ERROR(L"players dialog: picture set '%s' does not open (code %d)", std::wstring(kPictureSet), int(r));
        return r;
    }
    for (const wchar_t* name : {L"back", L"title"})
        if (const CVResultEnum r = AddLayer(name, gui::HIT_MODE_NONE); r != CV_OK)
            return skin::ReportMissingPicture(L"players dialog", name, r);

    // Centred on the logical screen from the size of "back"; the hit rectangle is in the root
    // layer's space, which starts at the dialog's corner.
    const Rect back = RectOf(GetContainer(), L"back");
    SetHitRect(0.0f, 0.0f, float(back.width), float(back.height));
    // A "back" of 600 by 400 is placed at (1024 - 600) / 2 = 212 and (768 - 400) / 2 = 184. The
    // divisions are in whole pixels, so an odd remainder is rounded down.
    if (layer::Layer* root = GetLayer())
        root->SetPosition(math::Point3(float((1024 - back.width) / 2), float((768 - back.height) / 2), 0.0f));
    m_captionRect = RectOf(GetContainer(), L"placeholders/profile");

    m_close = MakeButton(L"buttons/close/close_", L"close", L"pr");
    if (!m_close)
    {
        // The close button is the one way out: without it the player would be shut in.
        CV_LOG_ERROR(L"players dialog: no close button; the dialog is not shown");
        return CV_FAIL;
    }
    m_create = MakeButton(L"buttons/create/create_", L"create", L"pr");
    m_rename = MakeButton(L"buttons/rename/rename_", L"rename", L"pr");
    m_delete = MakeButton(L"buttons/delete/delete_", L"delete", L"pr");
    for (int slot = 0; slot < kSlots; ++slot)
    {
        gui::GButton* button = m_slots[size_t(slot)] = MakeButton(SlotPrefix(slot), L"", L"ac");
        // Buttons are made for slots beyond the player's count too and then hidden, so the index
        // in m_slots stays the slot number.
        if (button && button->GetLayer())
            button->GetLayer()->SetVisible(slot < player->mSlotCount);
    }
    // Free slots get the label as their name, so PostDraw can print the names without a special
    // case. Whether a slot is taken must therefore be read from mSlotUsed, not from an empty name.
    for (int slot = 0; slot < kSlots; ++slot)
        if (!player->mSlotUsed[slot])
            player->mPlayerNames[slot] = m_emptyLabel;
    for (int slot = 0; slot < kSlots; ++slot)
    {
        // A marker is made even when its picture is missing, because its rectangle also places the
        // slot's name. PostDraw relies on this and tests just the first marker for null.
        auto marker = std::make_unique<Marker>();
        const std::wstring name = SlotPrefix(slot) + L"pr";
        marker->rect = RectOf(GetContainer(), name);
        marker->image = m_services->LoadImage(name, GetContainer());
        m_markers[size_t(slot)] = std::move(marker);
    }
    CV_LOG(L"players dialog: shown");
    return CV_OK;
}

CVResultEnum ProfilesDialog::PostDraw(render::Graphics* graphics, layer::Layer* layer)
{
    const PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    if (!graphics || !player || !m_markers[0])
        return CV_OK;
    const Sexy::WindowDrawScope scope(graphics, layer);
    const int selected = player->mPlayerSlot;
    // With no selection the slot is -1 and no marker is drawn.
    if (selected >= 0 && selected < kSlots && m_markers[size_t(selected)]->image)
    {
        const Marker& marker = *m_markers[size_t(selected)];
        graphics->DrawImage(marker.image).Translate2D(float(marker.rect.x), float(marker.rect.y));
    }
    const skin::FontScope font(graphics, m_services, kFont);
    if (!graphics->font)
        return CV_OK;
    for (int slot = 0; slot < player->mSlotCount && slot < kSlots; ++slot)
    {
        const Rect& r = m_markers[size_t(slot)]->rect;
        // The text is placed by its centre: a box at x = 100 with width 200 puts it at 200.
        DrawCentred(graphics, player->mPlayerNames[slot], float(r.width), float(r.x) + float(r.width) * 0.5f,
                    float(r.y) + float(r.height) * 0.5f);
    }
    const Rect& c = m_captionRect;
    DrawCentred(graphics, lang::Lang::Get(L"Interface", L"Profiles"), float(c.width), float(c.x + c.width / 2),
                float(c.y + c.height / 2));
    return CV_OK;
}

std::wstring ProfilesDialog::SuggestedName() const
{
    const PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    // Ends after at most kSlots + 1 tries, since the slots can block no more than kSlots names.
    // With "Player1" and "Player3" present the result is "Player2".
    for (int n = 1;; ++n)
    {
        const std::wstring name = L"Player" + std::to_wstring(n);
        bool taken = false;
        for (int slot = 0; player && slot < kSlots && !taken; ++slot)
            taken = player->mPlayerNames[slot] == name;
        if (!taken)
            return name;
    }
}

bool ProfilesDialog::NameTaken(const std::wstring& name, int except) const
{
    const PlayerState* player = m_services->GetPlayerState();
    // Skips free slots, whose name is just the label. A rename passes its own slot as except so
    // that it does not clash with itself; a new player passes -1, which matches no slot.
    for (int slot = 0; slot < player->mSlotCount && slot < kSlots; ++slot)
        if (slot != except && player->mSlotUsed[slot] && player->mPlayerNames[slot] == name)
            return true;
    return false;
}

void ProfilesDialog::Ask(const wchar_t* captionId, const std::wstring& text, bool textLine)
{
    m_services->ShowQuestion(captionId, text, textLine, this, false);
}

std::wstring ProfilesDialog::StoredScene() const
{
    Prof* prof = Prof::Instance();
    std::wstring text = prof->HasValue("Main", "LastScene")
                            ? base::StringToWString(prof->GetString("Main", "LastScene"), base::STRING_MODE_UTF8)
                            : m_services->mStartScene;
    // Cuts at the first colon and keeps the rest: "a:b" gives "b", and a text without a colon
    // stays whole. The result can be empty, which Close handles.
    if (const size_t colon = text.find(L':'); colon != std::wstring::npos)
        text = text.substr(colon + 1);
    return text;
}

void ProfilesDialog::SwitchStore(const std::wstring& name)
{
    Prof* prof = Prof::Instance();
    m_services->ResetPlayerState();
    // The old values are cleared before the load, so none of them can remain under the new player.
    // The profile has to be selected first, because Load takes no name.
    prof->Clear();
    prof->SetCurrentProfile(name);
    prof->Load();
}

void ProfilesDialog::StartPlayer(const std::wstring& scene)
{
    Sexy::GameControllerCommon::Instance()->mIsLoaded = false;
    GamePlayHooks* hooks = m_services->PlayHooks();
    if (hooks)
    {
        hooks->ResetTutorial();
        hooks->SetCurrentScene(scene, L"");
        hooks->StartScenario(scene);
    }
    else
        CV_LOG_ERROR(L"players dialog: the game cannot start play for the player");
    // The settings are read after the caller has changed the store, so they are the new player's.
    // This happens even when play cannot be started.
    m_services->LoadSettings();
    m_services->ApplyUserSettings();
}

void ProfilesDialog::Close()
{
    TorvinDialog::Close(true);
    PlayerState* player = m_services->GetPlayerState();
    const int slot = player->mPlayerSlot;
    // Without a selected player the dialog just closes and the store stays as it is.
    if (slot < 0 || slot >= kSlots || player->mPlayerNames[slot].empty())
        return;
    player->mPlayerName = player->mPlayerNames[slot];
    SwitchStore(player->mPlayerName);
    std::wstring scene = StoredScene();
    if (scene.empty())
    {
        // The configured scene is remembered in the services, so later fallbacks, including the
        // one in StoredScene, find it there.
        if (m_services->mStartScene.empty())
            m_services->mStartScene = m_services->GetConfiguredStartScene();
        scene = m_services->mStartScene;
    }
    CV_LOG(L"players dialog: \"%s\" plays on \"%s\"", player->mPlayerName, scene);
    StartPlayer(scene);
}

CVResultEnum ProfilesDialog::OnButtonClick(widget::Button* button)
{
    PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr;
    if (!button || !player)
        return CV_OK;
    const auto is = [button](gui::GButton* ours) { return ours && button == static_cast<widget::Button*>(ours); };
    if (is(m_close))
    {
        Close();
        return CV_OK;
    }
    for (int slot = 0; slot < kSlots; ++slot)
        if (is(m_slots[size_t(slot)]))
        {
            // A click on a free slot is ignored. For a taken one just the selection moves; the
            // store is switched later, by Close or a rename.
            if (player->mSlotUsed[slot])
                player->mPlayerSlot = slot;
            return CV_OK;
        }
    const int selected = player->mPlayerSlot;
    if (is(m_create))
    {
        int used = 0;
        for (int slot = 0; slot < kSlots; ++slot)
            used += player->mSlotUsed[slot] ? 1 : 0;
        // With no slot left, the question is not even asked.
        if (used >= player->mSlotCount)
            return CV_OK;
        // The answer carries just a text, so the flag records what was asked. Rename sets no flag
        // and is what OnDialogYes assumes when neither is set.
        m_createPending = true;
        Ask(L"CreatePlayer", SuggestedName(), true);
    }
    else if (is(m_rename))
    {
        if (selected >= 0 && selected < kSlots)
            Ask(L"RenamePlayer", player->mPlayerNames[selected], true);
    }
    else if (is(m_delete))
    {
        if (selected >= 0 && selected < kSlots && player->mSlotUsed[selected])
        {
            m_deletePending = true;
            Ask(L"DeletePlayer", L"", false);
        }
    }
    return CV_OK;
}

void ProfilesDialog::OnDialogYes(const std::wstring& text)
{
    PlayerState* player = m_services->GetPlayerState();
    const int selected = player->mPlayerSlot;
    if (m_createPending)
    {
        // Cleared before the checks, so a rejected name does not turn the next rename into a
        // creation.
        m_createPending = false;
        int free = -1;
        for (int slot = 0; slot < player->mSlotCount && slot < kSlots && free < 0; ++slot)
            if (!player->mSlotUsed[slot])
                free = slot;
        if (text.empty() || NameTaken(text, -1) || free < 0)
            return;
        player->mSlotUsed[free] = true;
        player->mPlayerNames[free] = text;
        player->mPlayerSlot = free;
        // The store is the new player's at once; the game's current player changes at close.
        SwitchStore(text);
        CV_LOG(L"players dialog: new player \"%s\" in slot %d", text, free);
        return;
    }
    if (m_deletePending)
    {
        m_deletePending = false;
        if (selected < 0 || selected >= kSlots)
            return;
        CV_LOG(L"players dialog: player \"%s\" deleted", player->mPlayerNames[selected]);
        // The profile is deleted by its name, so this must come before the label overwrites that
        // name below.
        Prof::Instance()->DeleteProfile(player->mPlayerNames[selected]);
        file::Profiles::Instance()->Save();
        m_services->ResetPlayerState();
        Prof::Instance()->Clear();
        player->mPlayerNames[selected] = m_emptyLabel;
        player->mSlotUsed[selected] = false;
        // The selection is emptied first and then filled with the lowest used slot. If none is
        // left it stays at -1 with an empty player name, and the main menu greets the guest.
        player->mPlayerSlot = -1;
        player->mPlayerName.clear();
        for (int slot = 0; slot < player->mSlotCount && slot < kSlots; ++slot)
            if (player->mSlotUsed[slot])
            {
                player->mPlayerSlot = slot;
                player->mPlayerName = player->mPlayerNames[slot];
                Prof::Instance()->SetCurrentProfile(player->mPlayerName);
                Prof::Instance()->Load();
                // The player who takes over is started at once, without waiting for Close.
                StartPlayer(StoredScene());
                break;
            }
        return;
    }
    if (text.empty() || selected < 0 || selected >= kSlots || NameTaken(text, selected))
        return;
    // The selected slot may differ from the loaded profile, because a click does not switch the
    // store. Loading it under the old name first makes RenameProfile act on the right player.
    SwitchStore(player->mPlayerNames[selected]);
    player->mPlayerNames[selected] = text;
    player->mPlayerName = text;
    Prof::Instance()->RenameProfile(text);
    Prof::Instance()->Save();
    CV_LOG(L"players dialog: player renamed \"%s\"", text);
}

void ProfilesDialog::OnDialogNo()
{
    // Both flags are dropped on refusal; one left set would make a later rename create or delete a
    // player.
    m_createPending = false;
    m_deletePending = false;
}
