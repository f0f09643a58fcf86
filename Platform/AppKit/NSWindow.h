#pragma once

#include "Platform/AppKit/CocoaCoordinates.h"
#include "Platform/AppKit/NSEvent.h"
#include "Platform/AppKit/NSView.h"

#include <cstdint>
#include <memory>
#include <string>

struct SDL_Window;

enum NSWindowStyleMask : unsigned
{
    NSWindowStyleMaskBorderless = 0,
    NSWindowStyleMaskTitled = 1u << 0,
    NSWindowStyleMaskClosable = 1u << 1,
    NSWindowStyleMaskMiniaturizable = 1u << 2,
    NSWindowStyleMaskResizable = 1u << 3,
};

enum NSBackingStoreType
{
    NSBackingStoreBuffered = 2,
};

// An SDL window with an OpenGL flag. A titled style is a decorated window; the borderless style
// is full screen on the display (SDL's desktop full screen). Frames are Cocoa screen rectangles
// of the whole window, title bar and borders included.
class NSWindow
{
public:
    NSWindow();
    virtual ~NSWindow();

    NSWindow(const NSWindow&) = delete;
    NSWindow& operator=(const NSWindow&) = delete;

    // Makes the (hidden) window; false when the system gives none.
    bool initWithContentRect(const NSRect& contentRect, unsigned styleMask, NSBackingStoreType backing,
                             bool defer);

    void setLevel(int level) { m_level = level; }
    int level() const { return m_level; }
    void setHidesOnDeactivate(bool hides) { m_hidesOnDeactivate = hides; }
    bool hidesOnDeactivate() const { return m_hidesOnDeactivate; }
    void setHasShadow(bool shadow) { m_hasShadow = shadow; }
    bool hasShadow() const { return m_hasShadow; }
    void setOpaque(bool opaque) { m_opaque = opaque; }
    bool isOpaque() const { return m_opaque; }
    void setAcceptsMouseMovedEvents(bool accepts) { m_acceptsMouseMoved = accepts; }
    bool acceptsMouseMovedEvents() const { return m_acceptsMouseMoved; }

    void setTitle(const std::string& utf8Title);
    const std::string& title() const { return m_title; }

    void setStyleMask(unsigned styleMask);
    unsigned styleMask() const { return m_styleMask; }
    bool isFullScreen() const { return m_styleMask == NSWindowStyleMaskBorderless; }

    NSRect frame() const;
    void setFrame(const NSRect& frame, bool display);
    NSRect contentRectForFrameRect(const NSRect& frame) const;
    NSRect frameRectForContentRect(const NSRect& content) const;
    // The frame of a window of that style around the content: the borders of the decorated
    // windows seen so far, none before the first one is known.
    static NSRect frameRectForContentRect(const NSRect& content, unsigned styleMask);

    // Takes ownership of the view.
    void setContentView(NSView* view);
    NSView* contentView() const { return m_contentView.get(); }

    void makeKeyAndOrderFront(void* sender);
    void orderOut(void* sender);
    void miniaturize(void* sender);
    bool isMiniaturized() const;
    bool isVisible() const;
    bool isKeyWindow() const;

    // Hides and destroys the system window; the object stays until its owner deletes it.
    void close();
    void performClose(void* sender);
    bool isClosed() const { return m_closed; }

    // The pointer in window coordinates, whether or not an event is being handled.
    NSPoint mouseLocationOutsideOfEventStream() const;

    SDL_Window* sdlWindow() const { return m_window; }
    uint32_t windowNumber() const { return m_windowId; }
    // Height of the content area in points.
    double contentHeight() const;

    virtual bool canBecomeKeyWindow() { return m_styleMask & NSWindowStyleMaskTitled; }
    virtual bool canBecomeMainWindow() { return m_styleMask & NSWindowStyleMaskTitled; }
    virtual double animationResizeTime(const NSRect& /*newFrame*/) { return 0.2; }
    virtual bool windowShouldClose() { return true; }

    virtual void keyDown(const NSEvent& /*event*/) {}
    virtual void keyUp(const NSEvent& /*event*/) {}
    virtual void mouseDown(const NSEvent& /*event*/) {}
    virtual void mouseUp(const NSEvent& /*event*/) {}
    virtual void rightMouseDown(const NSEvent& /*event*/) {}
    virtual void rightMouseUp(const NSEvent& /*event*/) {}
    virtual void otherMouseDown(const NSEvent& /*event*/) {}
    virtual void otherMouseUp(const NSEvent& /*event*/) {}
    virtual void mouseMoved(const NSEvent& /*event*/) {}
    virtual void mouseDragged(const NSEvent& /*event*/) {}
    virtual void rightMouseDragged(const NSEvent& /*event*/) {}
    virtual void scrollWheel(const NSEvent& /*event*/) {}
    // Typed text, one call per text-input event, in UTF-16.
    virtual void insertText(const std::u16string& /*text*/) {}
    // Typed text comes from its own events (insertText), so there is nothing to interpret here.
    void interpretKeyEvents(const NSEvent& /*event*/) {}

private:
    appkit::Borders currentBorders() const;

    SDL_Window* m_window = nullptr;
    uint32_t m_windowId = 0;
    std::unique_ptr<NSView> m_contentView;
    std::string m_title;
    unsigned m_styleMask = NSWindowStyleMaskBorderless;
    int m_level = 0;
    bool m_hidesOnDeactivate = false;
    bool m_hasShadow = true;
    bool m_opaque = true;
    bool m_acceptsMouseMoved = false;
    bool m_closed = false;
    mutable appkit::Borders m_borders;
};
