/*
 * Puts the engine's window task on top of a system window. MacWindow turns system events into
 * calls on the input object, while WindowOSX creates the window, switches its look and size, and
 * releases it from its own update after a close request. The kept client size is a copy that each
 * update compares with the real one, and a difference is sent out as a message. The cursor is
 * hidden either here or by the content view, and the switch is handed over when such a view is
 * set.
 */
#include "Corvane/Core/App/OSX/WindowOSX.h"

#include "Corvane/Core/App/OSX/ApplicationOSX.h"
#include "Corvane/Core/App/OSX/CursorView.h"
#include "Corvane/Core/Base/Messages.h"
#include "Corvane/Core/Base/Messenger.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Platform/AppKit/CGWindowLevel.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSOpenGLView.h"

namespace
{

// Used at creation and at every mode switch, so both set the same properties and nothing of the
// other mode is left behind.
void ApplyWindowedLook(NSWindow& window, bool windowed)
{
    if (windowed)
    {
        window.setLevel(CGWindowLevelForKey(kCGNormalWindowLevelKey));
        window.setHidesOnDeactivate(false);
        window.setHasShadow(true);
        window.setOpaque(false);
    }
    else
    {
        // One level above the main menu, so the menu bar cannot cover a fullscreen window; hiding
        // on deactivation then lets other applications be seen.
        window.setLevel(CGWindowLevelForKey(kCGMainMenuWindowLevelKey) + 1);
        window.setHidesOnDeactivate(true);
        window.setHasShadow(false);
        window.setOpaque(true);
    }
}

} // namespace

bool MacWindow::initWithFrame(const NSRect& contentRect, bool fullscreen, input::InputOSX* input)
{
    if (!initWithContentRect(contentRect, fullscreen ? app::kFullscreenStyleMask : app::kWindowedStyleMask,
                             NSBackingStoreBuffered, true))
        return false;
    ApplyWindowedLook(*this, !fullscreen);
    setAcceptsMouseMovedEvents(false);
    setTitle("test");
    mInput = input;
    setAcceptsMouseMovedEvents(true);
    return true;
}

void MacWindow::keyDown(const NSEvent& event)
{
    if (mInput)
        mInput->OnKeyDown(event.keyCode);
    // Lets the system's text input turn the key into characters, which come back through
    // insertText; without it the input would get key codes but no text.
    interpretKeyEvents(event);
}

void MacWindow::keyUp(const NSEvent& event)
{
    if (mInput)
        mInput->OnKeyUp(event.keyCode);
}

void MacWindow::insertText(const std::u16string& text)
{
    if (!mInput)
        return;
    // Sent by UTF-16 unit, so a character outside the basic plane arrives as two calls, high
    // surrogate first.
    for (char16_t unit : text)
        mInput->OnChar(static_cast<uint16_t>(unit));
}

input::Point MacWindow::getMousePos(const NSEvent& event) const
{
    // The system counts y from the bottom, the input from the top of the content: with a content
    // height of 600, a y of 590 becomes 10.
    const double height = contentRectForFrameRect(frame()).size.height;
    return input::Point(static_cast<float>(event.locationInWindow.x),
                        static_cast<float>(height - event.locationInWindow.y));
}

void MacWindow::mouseDown(const NSEvent& event)
{
    if (mInput)
        mInput->OnMouseDown(getMousePos(event));
}

void MacWindow::mouseUp(const NSEvent& event)
{
    if (mInput)
        mInput->OnMouseUp(getMousePos(event));
}

void MacWindow::mouseMoved(const NSEvent& event)
{
    if (mInput)
        mInput->OnMouseMove(getMousePos(event));
}

void MacWindow::mouseDragged(const NSEvent& event)
{
    if (mInput)
        mInput->OnMouseDrag(getMousePos(event));
}

void MacWindow::scrollWheel(const NSEvent& event)
{
    // The vertical delta is passed on with the system's sign and scale.
    if (mInput)
        mInput->OnMouseWheel(static_cast<float>(event.deltaY));
}

namespace app
{

WindowOSX::WindowOSX(input::InputOSX* input, bool autoDelete, bool autoShutdown, bool keepParentAlive)
    : base::Task(autoDelete, autoShutdown, keepParentAlive, true), m_input(input)
{
}

WindowOSX::~WindowOSX()
{
    delete m_window; // its content view gives back a cursor it hid
    // The system's hide count outlasts this object, so a hide still open here has to be given
    // back.
    if (m_cursorHiddenHere)
        NSCursor::unhide();
}

CVResultEnum WindowOSX::Create(int x, int y, int width, int height, bool fullscreen,
                               const std::wstring& title)
{
    m_width = width;
    m_height = height;
    m_title = title;
    m_windowed = !fullscreen;
    auto* window = new MacWindow;
    if (window->initWithFrame(NSMakeRect(x, y, width, height), fullscreen, m_input))
    {
        // The earlier window goes only after the new one has been initialised.
        delete m_window;
        m_window = window;
        m_window->setTitle(base::WStringToString(title, 1));
    }
    else
    {
        delete window;
    }
    return CV_OK;
}

CVResultEnum WindowOSX::DoInitTask()
{
    m_initialised = true;
    PostInit();
    return CV_OK;
}

CVResultEnum WindowOSX::DoUpdate(float /*dt*/)
{
    if (!m_initialised)
        return CV_FAIL;
    // The window system has the last word on the size, also long after a request (a window
    // manager answers a resize in its own time): the kept size follows it.
    int width = 0;
    int height = 0;
    // A missing, closed or empty window gives no size, so the last good one is kept. The
    // comparison makes the message go out once per change and not on every update.
    if (!m_released && GetContentSize(width, height) && (width != m_width || height != m_height))
    {
        m_width = width;
        m_height = height;
        WindowResizedMessage resized;
        resized.width = width;
        resized.height = height;
        base::Messenger::Send(resized);
    }
    // The window is released here and not where the close was asked for, and m_released keeps it
    // from happening twice.
    if ((IsFinished() && IsTaskListEmpty()) || !m_closeRequested || m_released)
        return CV_OK;
    // Releasing the last window ends the application (its delegate says so).
    m_released = true;
    MacWindow* window = m_window;
    // Both pointers are cleared before the delete, so a call arriving while the window is torn
    // down finds no window instead of a dying one.
    m_window = nullptr;
    m_contentView = nullptr;
    delete window;
    return CV_OK;
}

void WindowOSX::GetFrameSizeForContentSize(int width, int height, int& frameWidth, int& frameHeight) const
{
    // Measured with the windowed style whatever the present mode, so the answer is right for a
    // window about to leave fullscreen.
    const NSRect frame =
        NSWindow::frameRectForContentRect(NSMakeRect(0, 0, width, height), kWindowedStyleMask);
    frameWidth = static_cast<int>(frame.size.width);
    frameHeight = static_cast<int>(frame.size.height);
}

void WindowOSX::ShowCursor(bool show)
{
    // Repeated calls with the same value stop here and do not reach the view or the system's
    // count.
    if (show == m_cursorShown)
        return;
    m_cursorShown = show;
    // A content view that switches the cursor is told even after the release check would apply;
    // the hide counted here is for other views, and only while the window has not been released.
    if (auto* view = dynamic_cast<app::CursorView*>(m_contentView))
        view->showCursors(show);
    else if (!m_released)
        SetCursorHiddenHere(!show);
}

void WindowOSX::SetCursorHiddenHere(bool hidden)
{
    // The system counts hides: each hide here is matched by one unhide.
    if (hidden == m_cursorHiddenHere)
        return;
    m_cursorHiddenHere = hidden;
    if (hidden)
        NSCursor::hide();
    else
        NSCursor::unhide();
}

void WindowOSX::SetContentView(NSView* view)
{
    m_contentView = view;
    // A view that switches the cursor takes the switch over, so only one hide is ever counted.
    if (auto* cursorView = dynamic_cast<app::CursorView*>(view))
    {
        // Our own hide is given back first; then the view is told the current state, so a cursor
        // hidden before the view came stays hidden by the view's rules.
        SetCursorHiddenHere(false);
        cursorView->showCursors(m_cursorShown);
    }
    // Without a window the view is only remembered, for the cursor switch.
    if (!m_window)
        return;
    m_window->setContentView(view);
    ApplicationOSX* application = ApplicationOSX::GetCurrent();
    m_window->makeKeyAndOrderFront(application ? application->GetDelegate() : nullptr);
}

void WindowOSX::UpdateClientSize(int frameWidth, int frameHeight)
{
    // With no window to ask for its borders, the frame size stands in for the content size.
    if (!m_window)
    {
        m_width = frameWidth;
        m_height = frameHeight;
        return;
    }
    const NSRect content = m_window->contentRectForFrameRect(NSMakeRect(0, 0, frameWidth, frameHeight));
    m_width = static_cast<int>(content.size.width);
    m_height = static_cast<int>(content.size.height);
}

CVResultEnum WindowOSX::SetSize(int width, int height)
{
    if (m_window)
        m_window->setFrame(NSMakeRect(0, 0, width, height), false);
    // The size passed in is that of the outer frame, so the content size is worked out again and
    // can be smaller.
    UpdateClientSize(width, height);
    return CV_OK;
}

CVResultEnum WindowOSX::SetFullscreen(int width, int height, bool windowed)
{
    // Saved only on the way from windowed to fullscreen. A second fullscreen call would otherwise
    // store the fullscreen origin, 0, 0, and the window would not return to its old place.
    if (m_windowed && !windowed)
        m_savedOrigin = m_window ? m_window->frame().origin : NSPoint{};
    m_windowed = windowed;
    if (m_window)
    {
        // The style changes before the frame, because the borders, and with them the content size
        // computed at the end, depend on it.
        m_window->setStyleMask(windowed ? kWindowedStyleMask : kFullscreenStyleMask);
        if (windowed)
            m_window->setFrame(NSMakeRect(m_savedOrigin.x, m_savedOrigin.y, width, height), true);
        else
            m_window->setFrame(NSMakeRect(0, 0, width, height), false);
        if (NSView* view = m_window->contentView())
            view->setBounds(NSMakeRect(0, 0, width, height));
        ApplyWindowedLook(*m_window, windowed);
    }
    UpdateClientSize(width, height);
    return CV_OK;
}

bool WindowOSX::GetContentSize(int& width, int& height) const
{
    // On false for a missing or closed window, width and height are left untouched.
    if (!m_window || m_window->isClosed())
        return false;
    const NSRect content = m_window->contentRectForFrameRect(m_window->frame());
    width = static_cast<int>(content.size.width);
    height = static_cast<int>(content.size.height);
    return width > 0 && height > 0;
}

input::Point WindowOSX::GetMousePosition() const
{
    if (!m_window)
        return {};
    const NSPoint p = m_window->mouseLocationOutsideOfEventStream();
    // The same flip as in getMousePos, but for the pointer's present place, so it can be asked for
    // between events and may lie outside the content.
    const double height = m_window->contentRectForFrameRect(m_window->frame()).size.height;
    return input::Point(static_cast<float>(p.x), static_cast<float>(height - p.y));
}

} // namespace app
