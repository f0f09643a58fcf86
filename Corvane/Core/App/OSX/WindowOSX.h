#pragma once

#include "Corvane/Core/Base/Task.h"
#include "Corvane/Core/Input/InputOSX.h"
#include "Platform/AppKit/NSWindow.h"

#include <string>

// The game's system window: turns its keyboard, text and mouse events into engine input.
class MacWindow : public NSWindow
{
public:
    // Titled for a window, borderless for full screen; false when no window could be made.
    bool initWithFrame(const NSRect& contentRect, bool fullscreen, input::InputOSX* input);

    bool canBecomeKeyWindow() override { return true; }
    bool canBecomeMainWindow() override { return true; }
    double animationResizeTime(const NSRect& /*newFrame*/) override { return 1.0; }

    void keyDown(const NSEvent& event) override;
    void keyUp(const NSEvent& event) override;
    void insertText(const std::u16string& text) override;
    void mouseDown(const NSEvent& event) override;
    void mouseUp(const NSEvent& event) override;
    void mouseMoved(const NSEvent& event) override;
    void mouseDragged(const NSEvent& event) override;
    void scrollWheel(const NSEvent& event) override;

    // The event's position from the top-left corner of the content area.
    input::Point getMousePos(const NSEvent& event) const;

private:
    input::InputOSX* mInput = nullptr;
};

namespace app
{

// Window styles: titled, closable, miniaturisable for a window; borderless for full screen.
inline constexpr unsigned kWindowedStyleMask = 7;
inline constexpr unsigned kFullscreenStyleMask = 0;

// The window task: makes the system window, switches it between window and full screen and
// releases it when shut down, which ends the application.
class WindowOSX : public base::Task
{
public:
    WindowOSX(input::InputOSX* input, bool autoDelete, bool autoShutdown, bool keepParentAlive);
    ~WindowOSX() override;

    // The rectangle is the content area in screen coordinates (from the bottom-left).
    virtual CVResultEnum Create(int x, int y, int width, int height, bool fullscreen,
                                const std::wstring& title);
    virtual bool OnClose() { return true; }
    virtual void GotFocus() {}
    virtual void LostFocus() {}
    virtual void PostInit() {}

    // Outer size of a titled window around that content size.
    void GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight) const;
    void SetContentView(NSView* view);
    CVResultEnum SetSize(int width, int height);
    CVResultEnum SetFullscreen(int width, int height, bool windowed);
    // The system cursor over the window: handed to a content view that switches it itself, else
    // (before such a view is set) hidden and shown here. Repeated calls change nothing.
    void ShowCursor(bool show);
    bool IsCursorShown() const { return m_cursorShown; }
    // The content size the window system really gave the window; false without a window.
    bool GetContentSize(int& width, int& height) const;
    // The pointer from the top-left of the content area.
    input::Point GetMousePosition() const;
    void RequestClose() { m_closeRequested = true; }

    bool IsWindowed() const { return m_windowed; }
    bool IsReleased() const { return m_released; }
    bool IsCloseRequested() const { return m_closeRequested; }
    MacWindow* GetMacWindow() const { return m_window; }
    NSView* GetContentView() const { return m_contentView; }
    const std::wstring& GetTitle() const { return m_title; }
    NSPoint GetSavedOrigin() const { return m_savedOrigin; }

protected:
    CVResultEnum DoInitTask() override;
    CVResultEnum DoUpdate(float dt) override;
    void DoShutdown() override { m_closeRequested = true; }

    // Client size: kept up to date by Create, SetSize and SetFullscreen.
    int m_width = 1024;
    int m_height = 768;

private:
    void UpdateClientSize(int frameWidth, int frameHeight);
    void SetCursorHiddenHere(bool hidden);

    std::wstring m_title;
    bool m_initialised = false;
    bool m_closeRequested = false;
    bool m_released = false;
    bool m_windowed = false;
    bool m_cursorShown = true;
    bool m_cursorHiddenHere = false; // one hide of the system cursor made without a view
    NSPoint m_savedOrigin;
    MacWindow* m_window = nullptr;
    NSView* m_contentView = nullptr;
    input::InputOSX* m_input;
};

} // namespace app
