#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/quest/PsdItemImage.h"

#include <array>
#include <memory>

class GameServices;
class PsdItemSet;

namespace gui
{
class GButton;
}

// Told once, when the comic has faded out; the listener removes the frame.
class ComixDialogListener
{
public:
    virtual void OnComixDialogClosed() = 0;

protected:
    ~ComixDialogListener() = default;
};

// The story comic: one page picture at a time with its title and text from the "Comix" texts,
// arrows back to the first page and forward up to the newest unlocked one, and a close button. A
// plain frame that fades itself in and out over a third of a second; its buttons do not fade.
// Every rectangle is in screen coordinates.
class ComixDialog : public widget::Frame, public widget::ButtonListener, public widget::WidgetListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/comix_final";
    static constexpr int kPages = 10;
    // "data.dat/fonts/Arial24".
    static constexpr int kFontSlot = 4;

    struct Rect
    {
        int x = 0, y = 0, width = 0, height = 0;
    };

    // The page is the newest unlocked one, 0 to 9; anything else is brought into that range (and
    // logged). Without services, those the game state holds.
    ComixDialog(ComixDialogListener* listener, int page, GameServices* services = nullptr);
    ~ComixDialog() override;

    // The pictures, the buttons and the text rectangles; what the set lacks stays empty. 0.
    CVResultEnum Init() override;
    CVResultEnum Update(float dt) override;
    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;

    // A listener going away first unhooks itself; the comic then only fades.
    void SetComixListener(ComixDialogListener* listener) { m_listener = listener; }
    int GetPage() const { return m_page; }
    int GetLastPage() const { return m_lastPage; }
    float GetFade() const { return m_fade; }
    float GetFadeTarget() const { return m_fadeTarget; }
    gui::GButton* GetCloseButton() const { return m_close; }
    gui::GButton* GetLeftArrow() const { return m_left; }
    gui::GButton* GetRightArrow() const { return m_right; }
    const PsdItemImage& GetPagePicture(int index) const { return *m_pages[size_t(index)]; }
    const Rect& GetTitleRect() const { return m_titleRect; }
    const Rect& GetTextRect() const { return m_textRect; }

private:
    gui::GButton* MakeButton(const wchar_t* group);

    ComixDialogListener* m_listener;
    GameServices* m_services;
    std::unique_ptr<PsdItemSet> m_set;
    std::unique_ptr<PsdItemImage> m_back;
    gui::GButton* m_close = nullptr;
    gui::GButton* m_left = nullptr;
    gui::GButton* m_right = nullptr;
    float m_fade = 0.0f;
    float m_fadeTarget = 1.0f;
    Rect m_backRect;
    std::array<std::unique_ptr<PsdItemImage>, kPages> m_pages;
    int m_page;
    int m_lastPage;
    Rect m_titleRect;
    Rect m_textRect;
    // The listener has heard of the end; the removal is deferred, so later updates still come.
    bool m_told = false;
};
