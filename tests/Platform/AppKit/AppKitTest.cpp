/*
 * Checks an AppKit-style layer that runs on SDL, from pure coordinate sums up to whole application
 * runs. Input tests build SDL events by hand, pass them to the shared application's sendEvent and
 * compare what a recording window, a menu or a delegate wrote down. Run-loop tests install a
 * delegate whose launch callback schedules timers, then block in run() until something calls
 * terminate. Script tests cover parsing timed steps, recording events as steps and replaying steps
 * from an environment variable. The application object, the alert presenter and the environment
 * outlive a single test, so tests that change them put them back before they end.
 */
#include "Support/OffscreenVideo.h"

#include "Platform/AppKit/CocoaCoordinates.h"
#include "Platform/AppKit/NSAlert.h"
#include "Platform/AppKit/NSApplication.h"
#include "Platform/AppKit/NSMenu.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/AppKit/TestScript.h"
#include "Platform/Dispatch/Dispatch.h"
#include "Platform/Foundation/NSRunLoop.h"
#include "Platform/OpenGL/CGL.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{

using appkit::Borders;

// Cocoa measures y upwards to a rectangle's bottom edge, SDL downwards to its top edge, so the
// flip has to subtract the height as well: cocoa.y = flipY - sdl.y - h.
TEST(CocoaCoordinates, RectanglesFlipAroundTheMainScreenBottom)
{
    struct Case
    {
        SDL_Rect sdl;
        int flipY;
        NSRect cocoa;
    };
    // Second row: 768 - 50 - 480 = 238. The third is a display to the right of the main one and
    // still flips around the main height: 768 - 0 - 600 = 168. The last hangs below the screen, so
    // its Cocoa y goes negative: 768 - 700 - 100 = -32.
    const Case cases[] = {
        {{0, 0, 1024, 768}, 768, NSMakeRect(0, 0, 1024, 768)},
        {{100, 50, 640, 480}, 768, NSMakeRect(100, 238, 640, 480)},
        {{1024, 0, 800, 600}, 768, NSMakeRect(1024, 168, 800, 600)},
        {{-10, 700, 20, 100}, 768, NSMakeRect(-10, -32, 20, 100)},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(appkit::RectFromSDL(c.sdl, c.flipY), c.cocoa);
        // The same flip undoes itself, so converting back must give the SDL rectangle exactly,
        // negative positions included.
        const SDL_Rect back = appkit::RectToSDL(c.cocoa, c.flipY);
        EXPECT_EQ(back.x, c.sdl.x);
        EXPECT_EQ(back.y, c.sdl.y);
        EXPECT_EQ(back.w, c.sdl.w);
        EXPECT_EQ(back.h, c.sdl.h);
    }
}

TEST(CocoaCoordinates, FramesAddTheBordersAndContentRemovesThem)
{
    // The expected frame shows the field order: top 30, left 2, bottom 4, right 6.
    const Borders b{30, 2, 4, 6};
    const NSRect content = NSMakeRect(100, 200, 1024, 768);
    const NSRect frame = appkit::FrameForContent(content, b);
    // The origin moves out by left and bottom only (100 - 2, 200 - 4), while the size grows by
    // both sides: 1024 + 2 + 6 = 1032 and 768 + 30 + 4 = 802.
    EXPECT_EQ(frame, NSMakeRect(98, 196, 1032, 802));
    EXPECT_EQ(appkit::ContentForFrame(frame, b), content);
    EXPECT_EQ(appkit::FrameForContent(content, Borders{}), content);
}

TEST(CocoaCoordinates, ContentPointsFromTheTopBecomeWindowPointsFromTheBottom)
{
    // The third argument is the content height: 768 - 10 = 758. A point on the bottom edge, y =
    // 768, lands on 0.
    EXPECT_EQ(appkit::LocationInWindow(5, 10, 768), NSMakePoint(5, 758));
    EXPECT_EQ(appkit::LocationInWindow(0, 768, 768), NSMakePoint(0, 0));
}

TEST(NSMenu, KeyEquivalentsFindItemsInSubmenus)
{
    std::vector<std::string> performed;
    // The returned action keeps the name pointer and a reference to performed, so the names must
    // be literals and the vector must outlive the menu.
    auto record = [&](const char* name)
    { return [&performed, name](NSMenuItem*) { performed.push_back(name); }; };
    NSMenu menu("main");
    auto top = std::make_unique<NSMenuItem>("App", NSMenuItem::Action(), "");
    auto sub = std::make_unique<NSMenu>("App");
    sub->addItem(std::make_unique<NSMenuItem>("About", record("about"), ""));
    sub->addItem(NSMenuItem::separatorItem());
    sub->addItem(std::make_unique<NSMenuItem>("Full", record("full"), "f"));
    // Has a key but no action, so pressing "x" must count as not handled instead of calling an
    // empty function.
    sub->addItem(std::make_unique<NSMenuItem>("NoAction", NSMenuItem::Action(), "x"));
    top->setSubmenu(std::move(sub));
    menu.addItem(std::move(top));
    menu.addItem(std::make_unique<NSMenuItem>("Quit", record("quit"), "q"));

    EXPECT_TRUE(menu.performKeyEquivalent("f"));
    EXPECT_TRUE(menu.performKeyEquivalent("q"));
    // "About" has an empty key equivalent; an empty key must not match it, or any key without a
    // character could trigger such items.
    EXPECT_FALSE(menu.performKeyEquivalent(""));
    EXPECT_FALSE(menu.performKeyEquivalent("x"));
    EXPECT_FALSE(menu.performKeyEquivalent("z"));
    // Only the two handled keys ran an action, and "f" was found one level down, inside the
    // submenu of "App".
    EXPECT_EQ(performed, (std::vector<std::string>{"full", "quit"}));
}

// A window that writes down what reaches it.
class RecordingWindow : public NSWindow
{
public:
    // Key and mouse events share one log, so a test can check their order relative to each other.
    // Text and wheel values go to lists of their own.
    void keyDown(const NSEvent& e) override { log.push_back("down " + std::to_string(e.keyCode)); }
    void keyUp(const NSEvent& e) override { log.push_back("up " + std::to_string(e.keyCode)); }
    void insertText(const std::u16string& text) override { texts.push_back(text); }
    void mouseDown(const NSEvent& e) override { Mouse("mouseDown", e); }
    void mouseUp(const NSEvent& e) override { Mouse("mouseUp", e); }
    void rightMouseDown(const NSEvent& e) override { Mouse("rightMouseDown", e); }
    void mouseMoved(const NSEvent& e) override { Mouse("mouseMoved", e); }
    void mouseDragged(const NSEvent& e) override { Mouse("mouseDragged", e); }
    void scrollWheel(const NSEvent& e) override { wheel.push_back(e.deltaY); }

    // Positions are cut to whole numbers, giving entries such as "mouseDown 10,460". The y is the
    // window location, counted from the content bottom.
    void Mouse(const char* name, const NSEvent& e)
    {
        log.push_back(std::string(name) + " " + std::to_string(static_cast<int>(e.locationInWindow.x)) + "," +
                      std::to_string(static_cast<int>(e.locationInWindow.y)));
    }

    std::vector<std::string> log;
    std::vector<std::u16string> texts;
    std::vector<double> wheel;
};

// Logs activation changes and the question asked when the last window closes. Its answer is a
// plain field, false by default, so closing a window leaves the application running unless a test
// sets it.
class Delegate : public NSApplicationDelegate
{
public:
    void applicationDidBecomeActive(const NSNotification&) override { log.push_back("active"); }
    void applicationDidResignActive(const NSNotification&) override { log.push_back("inactive"); }
    bool applicationShouldTerminateAfterLastWindowClosed(NSApplication&) override
    {
        log.push_back("last window closed");
        return terminateAfterLastWindow;
    }
    std::vector<std::string> log;
    bool terminateAfterLastWindow = false;
};

// Gives each test a 640 by 480 window, a menu with "f" and "q" shortcuts and a logging delegate,
// all tied to the shared application. The helpers fill in an SDL event addressed to that window
// and send it directly, so no real input or event queue is involved.
class EventDelivery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(window.initWithContentRect(NSMakeRect(0, 0, 640, 480), NSWindowStyleMaskTitled,
                                               NSBackingStoreBuffered, true));
        window.makeKeyAndOrderFront(nullptr);
        auto menu = std::make_unique<NSMenu>("main");
        menu->addItem(std::make_unique<NSMenuItem>(
            "Full", [this](NSMenuItem*) { ++fullscreenToggles; }, "f"));
        menu->addItem(std::make_unique<NSMenuItem>(
            "Quit", [this](NSMenuItem*) { ++quits; }, "q"));
        app.setMainMenu(std::move(menu));
        // Set after the window is shown, so the delegate's log starts without anything the set-up
        // itself may report.
        app.setDelegate(&delegate);
    }

    void TearDown() override
    {
        // The application outlives the fixture, and both the delegate pointer and the menu actions
        // refer to the fixture's members. Left in place, they would dangle in the next test.
        app.setDelegate(nullptr);
        app.setMainMenu(nullptr);
    }

    // The window ID decides which window gets the event. The key symbol is derived from the
    // scancode, so both describe the same key under SDL's current layout.
    void Key(Uint32 type, SDL_Scancode code, Uint16 mods = 0, Uint8 repeat = 0)
    {
        SDL_Event e{};
        e.type = type;
        e.key.windowID = window.windowNumber();
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = mods;
        e.key.repeat = repeat;
        app.sendEvent(e);
    }

    // Coordinates are SDL's, counted from the content's top left corner; the window sees y
    // flipped.
    void Button(Uint32 type, Uint8 button, int x, int y)
    {
        SDL_Event e{};
        e.type = type;
        e.button.windowID = window.windowNumber();
        e.button.button = button;
        e.button.x = x;
        e.button.y = y;
        app.sendEvent(e);
    }

    // The state is the mask of held buttons: zero makes a plain move, a left button mask makes a
    // drag.
    void Motion(Uint32 state, int x, int y)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEMOTION;
        e.motion.windowID = window.windowNumber();
        e.motion.state = state;
        e.motion.x = x;
        e.motion.y = y;
        app.sendEvent(e);
    }

    NSApplication& app = NSApplication::sharedApplication();
    RecordingWindow window;
    Delegate delegate;
    int fullscreenToggles = 0;
    int quits = 0;
};

TEST_F(EventDelivery, MenuShortcutsTakeTheirKeysAwayFromTheWindow)
{
    const std::string f = std::to_string(SDL_SCANCODE_F);
    struct Case
    {
        Uint16 mods;
        SDL_Scancode code;
        int toggles;
        int quits;
        std::vector<std::string> reachesWindow;
    };
    // Control with F or Q runs the menu item whichever Control key is held, and Alt with either
    // Enter key toggles full screen like the "Full" item. Adding Shift or Alt to Control breaks
    // the match, and Control with G has no item, so those keys reach the window.
    const Case cases[] = {
        {KMOD_LCTRL, SDL_SCANCODE_F, 1, 0, {}},
        {KMOD_RCTRL, SDL_SCANCODE_Q, 0, 1, {}},
        {KMOD_LALT, SDL_SCANCODE_RETURN, 1, 0, {}},
        {KMOD_LALT, SDL_SCANCODE_KP_ENTER, 1, 0, {}},
        {KMOD_LCTRL | KMOD_LSHIFT, SDL_SCANCODE_F, 0, 0, {"down " + f, "up " + f}},
        {KMOD_LCTRL | KMOD_LALT, SDL_SCANCODE_F, 0, 0, {"down " + f, "up " + f}},
        {0, SDL_SCANCODE_F, 0, 0, {"down " + f, "up " + f}},
        {KMOD_LCTRL,
         SDL_SCANCODE_G,
         0,
         0,
         {"down " + std::to_string(SDL_SCANCODE_G), "up " + std::to_string(SDL_SCANCODE_G)}},
    };
    for (const Case& c : cases)
    {
        fullscreenToggles = quits = 0;
        window.log.clear();
        // Each case sends a press, an auto-repeat and a release. A shortcut must act once, not
        // again for the repeat, and must hide all three events from the window, so that it never
        // sees a release without its press.
        Key(SDL_KEYDOWN, c.code, c.mods);
        Key(SDL_KEYDOWN, c.code, c.mods, 1);
        Key(SDL_KEYUP, c.code, c.mods);
        EXPECT_EQ(fullscreenToggles, c.toggles) << c.code << " mods " << c.mods;
        EXPECT_EQ(quits, c.quits);
        // The table leaves out the repeat, so it is added here: {"down 9", "up 9"} for F becomes
        // {"down 9", "down 9", "up 9"}. An empty list stays empty, which also keeps front() off an
        // empty vector.
        std::vector<std::string> expected = c.reachesWindow;
        if (!expected.empty())
            expected.insert(expected.begin() + 1, expected.front());
        EXPECT_EQ(window.log, expected) << c.code << " mods " << c.mods;
    }
}

TEST_F(EventDelivery, TextArrivesInUtf16AndMousePositionsCountFromTheContentBottom)
{
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = window.windowNumber();
    SDL_strlcpy(text.text.text, "\xC3\xA9\xF0\x9D\x84\x9E", sizeof(text.text.text));
    app.sendEvent(text);
    // These bytes are not valid UTF-8, so the window must get no text at all; the count below
    // stays at 1.
    SDL_strlcpy(text.text.text, "\xFF\xFE", sizeof(text.text.text));
    app.sendEvent(text);
    ASSERT_EQ(window.texts.size(), 1u);
    EXPECT_EQ(window.texts[0], std::u16string(u"\u00E9\U0001D11E"));
    // The first character takes one UTF-16 unit, the second lies above U+FFFF and takes a
    // surrogate pair, so 1 + 2 = 3.
    EXPECT_EQ(window.texts[0].size(), 3u);

    // A move without a held button arrives only while the window accepts such events, so the move
    // to 1,1 must be missing from the log below.
    window.setAcceptsMouseMovedEvents(false);
    Motion(0, 1, 1);
    window.setAcceptsMouseMovedEvents(true);
    Motion(0, 5, 10);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 20);
    Motion(SDL_BUTTON_LMASK, 30, 40);
    Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 30, 40);
    Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 0, 480);
    // The content is 480 high, so y becomes 480 - y: 10 gives 470, 20 gives 460, and the bottom
    // edge at 480 gives 0.
    EXPECT_EQ(window.log,
              (std::vector<std::string>{"mouseMoved 5,470", "mouseDown 10,460", "mouseDragged 30,440",
                                        "mouseUp 30,440", "rightMouseDown 0,0"}));

    SDL_Event wheel{};
    wheel.type = SDL_MOUSEWHEEL;
    wheel.wheel.windowID = window.windowNumber();
    wheel.wheel.preciseY = 1.25f;
    app.sendEvent(wheel);
    // SDL marks reversed scrolling with a flag and leaves the value as it is, so the layer has to
    // change the sign. 1.25 is exact in float and double, which makes the plain comparison sound.
    wheel.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    app.sendEvent(wheel);
    EXPECT_EQ(window.wheel, (std::vector<double>{1.25, -1.25}));
}

TEST_F(EventDelivery, FocusChangesMakeTheApplicationActiveOnce)
{
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.windowID = window.windowNumber();
    // Doubled gains and losses must collapse: five events, but only three changes of state reach
    // the delegate.
    for (Uint8 kind : {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                       SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED})
    {
        focus.window.event = kind;
        app.sendEvent(focus);
    }
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"active", "inactive", "active"}));
    EXPECT_TRUE(app.isActive());
    EXPECT_EQ(app.keyWindow(), &window);
}

TEST_F(EventDelivery, TheDelegateDecidesWhetherTheLastClosedWindowEndsTheApplication)
{
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    close.window.windowID = window.windowNumber();
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    app.sendEvent(close);
    EXPECT_TRUE(window.isClosed());
    EXPECT_EQ(delegate.log, (std::vector<std::string>{"last window closed"}));
    // The delegate was asked once and answered false, so the application must go on without a
    // window.
    EXPECT_FALSE(app.isTerminating());
    // Events for a closed window go nowhere.
    Key(SDL_KEYDOWN, SDL_SCANCODE_A);
    EXPECT_TRUE(window.log.empty());
}

// A call posted to the main queue from another thread while the application's loop waits for a
// timer a minute away runs at once: the wait ends for it (a hidden game waits like this).
TEST(NSApplicationRun, ACallPostedFromAnotherThreadEndsTheLoopsWait)
{
    // Starts a far-off timer and a thread that posts terminate to the main queue, so run() can
    // only return early if the post wakes the loop.
    class Launch : public NSApplicationDelegate
    {
    public:
        void applicationDidFinishLaunching(const NSNotification&) override
        {
            timer = NSTimer::scheduledTimerWithTimeInterval(
                60, [this](NSTimer&) { timerFired = true; }, true);
            // Asked for here, on the main thread, where the queue joins the loop's turns.
            dispatch_queue_t main = dispatch_get_main_queue();
            poster = std::thread(
                [main]
                {
                    // The delay gives the loop time to settle into its wait; a call posted earlier
                    // might be picked up without having to end one.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                    // The function is a plain pointer with a context argument, so the lambda
                    // captures nothing and finds the application through sharedApplication().
                    dispatch_async_f(main, nullptr,
                                     [](void*) { NSApplication::sharedApplication().terminate(nullptr); });
                });
        }
        std::shared_ptr<NSTimer> timer;
        std::thread poster;
        bool timerFired = false;
    };
    Launch launch;
    NSApplication& app = NSApplication::sharedApplication();
    app.setDelegate(&launch);
    app.run();
    app.setDelegate(nullptr);
    // A std::thread destroyed while still joinable ends the process, so the join must come before
    // launch goes out of scope.
    launch.poster.join();
    EXPECT_TRUE(app.isTerminating());
    EXPECT_FALSE(launch.timerFired) << "the call waited for the timer";
    // The timer repeats and its block points into launch, so it has to be stopped before launch is
    // destroyed. Later tests run the same application again and would otherwise still carry it.
    launch.timer->invalidate();
}

TEST(NSWindow, FramesFollowTheWindowAndFullScreenCoversTheDisplay)
{
    NSScreen* screen = NSScreen::mainScreen();
    // Fatal, because the pointer is used on the next line.
    ASSERT_NE(screen, nullptr);
    const NSRect display = screen->frame();
    EXPECT_EQ(display.origin, NSMakePoint(0, 0));
    EXPECT_GT(display.size.width, 0);

    NSWindow window;
    ASSERT_TRUE(window.initWithContentRect(NSMakeRect(100, 150, 320, 240), NSWindowStyleMaskTitled,
                                           NSBackingStoreBuffered, true));
    window.makeKeyAndOrderFront(nullptr);
    // On the offscreen driver a titled window has no borders, so the frame equals the content
    // rectangle and the content height below is the full 300.
    EXPECT_EQ(window.frame(), NSMakeRect(100, 150, 320, 240));
    window.setFrame(NSMakeRect(40, 60, 400, 300), true);
    EXPECT_EQ(window.frame(), NSMakeRect(40, 60, 400, 300));
    EXPECT_EQ(window.contentHeight(), 300);

    // Dropping the title bar is what switches to full screen. While it lasts, setFrame must not
    // shrink the window: the frame stays that of the display.
    window.setStyleMask(NSWindowStyleMaskBorderless);
    EXPECT_TRUE(window.isFullScreen());
    window.setFrame(NSMakeRect(0, 0, 10, 10), false);
    EXPECT_EQ(window.frame(), display);

    window.setStyleMask(NSWindowStyleMaskTitled);
    window.setFrame(NSMakeRect(40, 60, 400, 300), true);
    EXPECT_EQ(window.frame(), NSMakeRect(40, 60, 400, 300));

    auto* view = new NSView;
    window.setContentView(view);
    EXPECT_EQ(view->window(), &window);
    // The view takes the content size but starts at 0,0, since its frame is relative to the window
    // and not to the screen.
    EXPECT_EQ(view->frame(), NSMakeRect(0, 0, 400, 300));
}

TEST(TestScript, StepsAreSortedAndMalformedOnesLeftOut)
{
    // Nine pieces hold text and five survive, ordered by time: 0.5, 1, 2, 3.5, 4. Dropped are a
    // time with trailing letters, a negative time and an unknown command; the empty piece between
    // two semicolons is skipped. The two literals join without a space, so the last step directly
    // follows "4 quit;".
    const auto steps = appkit::ParseTestScript(
        "2 key ctrl+f; 0.5 click 10 20;; 1x report; -1 report; 3 fly away; 1 type hello world ; 4 quit;"
        "3.5 shot /tmp/a.png");
    ASSERT_EQ(steps.size(), 5u);
    EXPECT_EQ(steps[0].time, 0.5);
    EXPECT_EQ(steps[0].command, "click");
    EXPECT_EQ(steps[0].arguments, (std::vector<std::string>{"10", "20"}));
    EXPECT_EQ(steps[1].command, "type");
    EXPECT_EQ(steps[1].arguments, (std::vector<std::string>{"hello", "world"}));
    EXPECT_EQ(steps[2].command, "key");
    EXPECT_EQ(steps[3].command, "shot");
    EXPECT_EQ(steps[3].arguments, (std::vector<std::string>{"/tmp/a.png"}));
    EXPECT_EQ(steps[4].command, "quit");
}

// A recording writes each event the window system delivers as the step that gives it again; the
// steps read back as known commands with their arguments.
TEST(TestScript, EventsAreRecordedAsTheStepsThatReplayThem)
{
    auto event = [](Uint32 type)
    {
        SDL_Event e{};
        e.type = type;
        return e;
    };
    SDL_Event motion = event(SDL_MOUSEMOTION);
    motion.motion.x = 200;
    motion.motion.y = -3;
    SDL_Event down = event(SDL_MOUSEBUTTONDOWN);
    down.button.button = SDL_BUTTON_LEFT;
    down.button.x = 5;
    down.button.y = 6;
    // Copied from the left press, so only the button differs; it must yield no step.
    SDL_Event right = down;
    right.button.button = SDL_BUTTON_RIGHT;
    SDL_Event up = event(SDL_MOUSEBUTTONUP);
    up.button.button = SDL_BUTTON_LEFT;
    SDL_Event wheel = event(SDL_MOUSEWHEEL);
    wheel.wheel.preciseY = -1.5f;
    SDL_Event flipped = wheel;
    flipped.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    SDL_Event press = event(SDL_KEYDOWN);
    press.key.keysym.scancode = SDL_SCANCODE_Q;
    // Num Lock is a lock state and not part of the shortcut, so it must not show up in the step.
    // Left and right modifiers are written alike, here as "ctrl".
    press.key.keysym.mod = KMOD_RCTRL | KMOD_NUM;
    SDL_Event repeat = press;
    repeat.key.repeat = 1;
    repeat.key.keysym.mod = KMOD_LSHIFT | KMOD_LALT;
    SDL_Event release = event(SDL_KEYUP);
    release.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_Event text = event(SDL_TEXTINPUT);
    SDL_strlcpy(text.text.text, "h\xc3\xa9", sizeof text.text.text);
    SDL_Event badText = event(SDL_TEXTINPUT);
    SDL_strlcpy(badText.text.text, "\xc3", sizeof badText.text.text);
    auto window = [&](Uint8 which)
    {
        SDL_Event e = event(SDL_WINDOWEVENT);
        e.window.event = which;
        return e;
    };
    // An empty step means the event is not recorded. Keys are written by scancode, #20 for Q and
    // #40 for Return, and modifiers in a fixed order, alt before shift. Text is written as code
    // points, which keeps spaces and semicolons in it from being read as script syntax. A flipped
    // wheel of -1.5 is stored as 1.5, the value a window would see.
    const struct
    {
        SDL_Event event;
        std::string step;
    } cases[] = {
        {motion, "move 200 -3"},
        {down, "down 5 6"},
        {right, ""},
        {up, "up 0 0"},
        {wheel, "wheel -1.5"},
        {flipped, "wheel 1.5"},
        {press, "press ctrl+#20"},
        {repeat, "press alt+shift+#20 repeat"},
        {release, "release #40"},
        {text, "text U+0068 U+00E9"},
        {badText, ""},
        {window(SDL_WINDOWEVENT_FOCUS_GAINED), "focus"},
        {window(SDL_WINDOWEVENT_FOCUS_LOST), "unfocus"},
        {window(SDL_WINDOWEVENT_CLOSE), "close"},
        {window(SDL_WINDOWEVENT_MOVED), ""},
        {event(SDL_QUIT), "quit"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.step);
        EXPECT_EQ(appkit::ScriptCommandFor(c.event), c.step);
        if (c.step.empty())
            continue;
        // Puts a time in front and parses the step, then joins command and arguments with single
        // spaces. Getting the same string back proves that the parser knows the command and loses
        // no argument.
        const auto steps = appkit::ParseTestScript("0.25 " + c.step);
        ASSERT_EQ(steps.size(), 1u);
        std::string again = steps[0].command;
        for (const std::string& a : steps[0].arguments)
            again += " " + a;
        EXPECT_EQ(again, c.step);
    }
}

TEST(TestScript, AFrameCaptureThatIsReplacedOrCancelledFails)
{
    std::vector<std::string> done;
    // The inner lambda copies the name, because the parameter refers to a temporary string that is
    // gone once record returns. done is held by reference, so both captures must be finished
    // before the test ends.
    auto record = [&](const std::string& name)
    {
        return [&done, name](bool written, int width, int height)
        { done.push_back(name + (written ? " written " : " failed ") + std::to_string(width * height)); };
    };
    CGLCaptureNextFrame("/tmp/first.png", record("first"));
    CGLCaptureNextFrame("/tmp/second.png", record("second"));
    // Ends the second capture. The repeated cancel finds nothing waiting and must not report
    // again, so each callback runs exactly once, with a size of 0.
    CGLCancelFrameCapture();
    CGLCancelFrameCapture();
    EXPECT_EQ(done, (std::vector<std::string>{"first failed 0", "second failed 0"}));
}

} // namespace

namespace
{

// Covers the two ways an alert is answered without a person: a presenter function set by the test,
// and the fallback used when SDL has no real video driver.
TEST(NSAlert, PresenterAnswersAndHeadlessRunsTakeTheFirstButton)
{
    std::vector<std::string> seen;
    NSAlert::setPresenterForTesting([&seen](const std::string& message, const std::string& informative,
                                            const std::vector<std::string>& buttons) -> long {
        seen = {message, informative};
        seen.insert(seen.end(), buttons.begin(), buttons.end());
        // The presenter answers with a button index counted from zero, which runModal adds to
        // NSAlertFirstButtonReturn; 1 stands for "No".
        return 1;
    });
    NSAlert alert;
    alert.setMessageText("Title");
    alert.setInformativeText("Text");
    alert.addButtonWithTitle("Yes");
    alert.addButtonWithTitle("No");
    EXPECT_EQ(alert.runModal(), NSAlertFirstButtonReturn + 1);
    EXPECT_EQ(seen, (std::vector<std::string>{"Title", "Text", "Yes", "No"}));
    // The presenter is static and refers to the local vector, so it must be removed before the
    // test ends. It would also keep the next runModal from reaching the fallback.
    NSAlert::setPresenterForTesting(nullptr);

    // No box may wait for an answer nobody gives: without a real video driver it is written out.
    const char* before = std::getenv("SDL_VIDEODRIVER");
    // Copied, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(alert.runModal(), NSAlertFirstButtonReturn);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("appkit: alert Title: Text\n"), std::string::npos);
    // A variable that was not set is removed again instead of being left empty, since the two can
    // mean different things to SDL.
    if (before)
        setenv("SDL_VIDEODRIVER", saved.c_str(), 1);
    else
        unsetenv("SDL_VIDEODRIVER");
}

// A scripted run shows no box: each is written out and answers what the script's last "answer"
// step gave, once; a button the box lacks, or no answer waiting, takes the first.
TEST(NSAlert, ScriptedRunsAnswerTheScriptsButtons)
{
    // The step at 0.1 with "x" has no number, so it fails and must leave the valid answer 1 in
    // place.
    setenv("CORVANE_APPKIT_SCRIPT", "0.1 answer 1; 0.3 answer 5; 0.1 answer x", 1);
    // Opens the same two-button alert three times, between the script's steps, and keeps each
    // answer as an index from zero.
    class Launch : public NSApplicationDelegate
    {
    public:
        void applicationDidFinishLaunching(const NSNotification&) override
        {
            // At 0.2 the waiting answer 1 is taken. At 0.4 the answer 5 is out of range for two
            // buttons, so the first is used. At 0.6 nothing waits any more, since each answer
            // serves one box, so the first is used again.
            for (double at : {0.2, 0.4, 0.6})
                timers.push_back(NSTimer::scheduledTimerWithTimeInterval(
                    at,
                    [this](NSTimer&)
                    {
                        NSAlert alert;
                        alert.setMessageText("Title");
                        alert.setInformativeText("Text");
                        alert.addButtonWithTitle("Yes");
                        alert.addButtonWithTitle("No");
                        answers.push_back(alert.runModal() - NSAlertFirstButtonReturn);
                    },
                    false));
            // Ends the run after the last alert; without it run() would not return.
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(
                0.7, [](NSTimer&) { NSApplication::sharedApplication().terminate(nullptr); }, false));
        }
        std::vector<std::shared_ptr<NSTimer>> timers;
        std::vector<long> answers;
    };
    Launch launch;
    NSApplication& app = NSApplication::sharedApplication();
    app.setDelegate(&launch);
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    app.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    app.setDelegate(nullptr);
    // Cleared so that the script does not play again in a later test's run.
    unsetenv("CORVANE_APPKIT_SCRIPT");
    EXPECT_EQ(launch.answers, (std::vector<long>{1, 0, 0}));
    EXPECT_NE(out.find("appkit: alert Title: Text: button 1\n"), std::string::npos) << out;
    EXPECT_NE(err.find("answer 5: the box has 2 buttons"), std::string::npos) << err;
    EXPECT_NE(err.find("script step failed: answer"), std::string::npos) << "no number, no step";
}

// "copy" takes the file as it is at its point of the script's time, whatever the program writes
// afterwards; a file that is not there reports a failure instead of ending the run.
TEST(TestScript, CopyTakesTheFileAtItsPointOfTheScript)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "corvane_script_copy";
    // Removes what an interrupted run may have left, so an old copy cannot pass for a new one.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string file = (folder / "store.xml").string();
    // The "kept" folder is not created here, so the copy step has to create the target's folder
    // itself.
    const std::string copy = (folder / "kept" / "store.xml").string();
    // Steps split at semicolons and arguments at spaces, so the temporary folder's path must
    // contain neither.
    const std::string script = "0.2 copy " + file + " " + copy + "; 0.25 copy " + file + ".none " + copy + ".none";
    setenv("CORVANE_APPKIT_SCRIPT", script.c_str(), 1);
    // Writes the file before and after the script's copy step: "first" at 0.1, the copy at 0.2,
    // the failing copy at 0.25, "second" at 0.3, the end at 0.4.
    class Launch : public NSApplicationDelegate
    {
    public:
        explicit Launch(std::string path) : path(std::move(path)) {}
        void applicationDidFinishLaunching(const NSNotification&) override
        {
            // The stream is a temporary and closes at the end of the statement, so the whole text
            // is in the file before the next step runs. Opening it again truncates the file, so
            // "second" replaces "first".
            auto write = [this](const char* text) { return [this, text](NSTimer&) { std::ofstream(path) << text; }; };
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(0.1, write("first"), false));
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(0.3, write("second"), false));
            timers.push_back(NSTimer::scheduledTimerWithTimeInterval(
                0.4, [](NSTimer&) { NSApplication::sharedApplication().terminate(nullptr); }, false));
        }
        std::string path;
        std::vector<std::shared_ptr<NSTimer>> timers;
    };
    Launch launch(file);
    NSApplication& app = NSApplication::sharedApplication();
    app.setDelegate(&launch);
    ::testing::internal::CaptureStdout();
    app.run();
    const std::string out = ::testing::internal::GetCapturedStdout();
    app.setDelegate(nullptr);
    unsetenv("CORVANE_APPKIT_SCRIPT");
    std::ifstream kept(copy);
    // "second" here would mean the copy was made too late; an empty string means there is no copy
    // or it was made too early.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "first");
    EXPECT_NE(out.find("appkit: copy " + file + " done\n"), std::string::npos) << out;
    // The success line and this one are both in the output, so the run went on past its steps
    // until the timer ended it.
    EXPECT_NE(out.find("appkit: copy " + file + ".none failed\n"), std::string::npos) << out;
    std::filesystem::remove_all(folder);
}

} // namespace
