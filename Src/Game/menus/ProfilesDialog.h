#pragma once

#include "Src/Game/app/DialogYesNoListener.h"
#include "Src/Game/gui/TorvinDialog.h"

#include "Corvane/Core/Widget/Button.h"

#include <array>
#include <memory>
#include <string>

class GameServices;

namespace gui
{
class GButton;
}

namespace render
{
class Image;
}

// The five player slots of the game: a click selects a player, create, rename and delete ask
// through the question dialog, and close makes the selected player current and gets play ready
// for them. Create and delete change the player store at once; the selection waits for close.
// Names are compared exactly. The close button is the only way out, so a dialog that cannot build
// it is not shown.
class ProfilesDialog : public TorvinDialog, public widget::ButtonListener, public DialogYesNoListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/profiles_final";
    static constexpr int kSlots = 5;
    // "data.dat/fonts/Garamond26B".
    static constexpr int kFont = 9;

    struct Rect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };
    struct Marker
    {
        ~Marker();
        render::Image* image = nullptr;
        Rect rect;
    };

    // The services (not owned) hold the slots and the way to play; required.
    explicit ProfilesDialog(GameServices* services);
    ~ProfilesDialog() override;

    // 0, or the code of the step that failed: the picture set, "back" or "title", or the close
    // button. The other buttons are left out when their pictures are missing.
    CVResultEnum Init() override;
    CVResultEnum PostDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    void OnDialogYes(const std::wstring& text) override;
    void OnDialogNo() override;

    // "Player" + the smallest n from 1 that no slot is named (empty-slot labels included).
    std::wstring SuggestedName() const;

    gui::GButton* GetCloseButton() const { return m_close; }
    gui::GButton* GetCreateButton() const { return m_create; }
    gui::GButton* GetRenameButton() const { return m_rename; }
    gui::GButton* GetDeleteButton() const { return m_delete; }
    gui::GButton* GetSlotButton(int slot) const { return m_slots[size_t(slot)]; }
    const Marker& GetMarker(int slot) const { return *m_markers[size_t(slot)]; }
    const std::wstring& GetEmptyLabel() const { return m_emptyLabel; }
    bool IsCreatePending() const { return m_createPending; }
    bool IsDeletePending() const { return m_deletePending; }

private:
    gui::GButton* MakeButton(const std::wstring& prefix, const std::wstring& captionId, const wchar_t* pressed);
    // The scene the player store remembers, after its ':'; else the game's remembered scene.
    std::wstring StoredScene() const;
    // The store read for the player, tutorial and in-play reset, play made ready on the scene.
    void StartPlayer(const std::wstring& scene);
    // The store switched to that player, emptied and read afresh.
    void SwitchStore(const std::wstring& name);
    bool NameTaken(const std::wstring& name, int except) const;
    void Ask(const wchar_t* captionId, const std::wstring& text, bool textLine);
    void Close();

    GameServices* m_services;
    bool m_createPending = false;
    bool m_deletePending = false;
    gui::GButton* m_close = nullptr;
    gui::GButton* m_create = nullptr;
    gui::GButton* m_rename = nullptr;
    gui::GButton* m_delete = nullptr;
    std::array<gui::GButton*, kSlots> m_slots = {};
    std::array<std::unique_ptr<Marker>, kSlots> m_markers;
    std::wstring m_emptyLabel;
    Rect m_captionRect;
};
