/*
 * Feeds key, character and mouse calls to InputOSX and compares what its listener receives, as
 * strings, with the expected sequence. One Recorder serves both ends: it converts coordinates
 * while an event is being queued and takes the callbacks when DispatchEvents empties the queue.
 * Nothing reaches the listener before that call, so a test queues first, may inspect the queue,
 * then dispatches and compares. Key translation and wheel scaling are also checked directly,
 * without the queue.
 */
#include "Corvane/Core/Input/InputOSX.h"

#include <SDL2/SDL_scancode.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using input::InputOSX;
using input::Point;

// The whole key table: physical key (SDL scancode) -> engine key code. Keys not listed give 0.
const std::pair<SDL_Scancode, int> kExpectedKeys[] = {
    {SDL_SCANCODE_A, 97},           {SDL_SCANCODE_B, 98},
    {SDL_SCANCODE_C, 99},           {SDL_SCANCODE_D, 100},
    {SDL_SCANCODE_E, 101},          {SDL_SCANCODE_F, 102},
    {SDL_SCANCODE_G, 103},          {SDL_SCANCODE_H, 104},
    {SDL_SCANCODE_I, 105},          {SDL_SCANCODE_J, 106},
    {SDL_SCANCODE_K, 107},          {SDL_SCANCODE_L, 108},
    {SDL_SCANCODE_M, 109},          {SDL_SCANCODE_N, 110},
    {SDL_SCANCODE_O, 111},          {SDL_SCANCODE_P, 112},
    {SDL_SCANCODE_Q, 113},          {SDL_SCANCODE_R, 114},
    {SDL_SCANCODE_S, 115},          {SDL_SCANCODE_T, 116},
    {SDL_SCANCODE_U, 117},          {SDL_SCANCODE_V, 118},
    {SDL_SCANCODE_W, 119},          {SDL_SCANCODE_X, 120},
    {SDL_SCANCODE_Y, 121},          {SDL_SCANCODE_Z, 122},
    {SDL_SCANCODE_1, 49},           {SDL_SCANCODE_2, 50},
    {SDL_SCANCODE_3, 51},           {SDL_SCANCODE_4, 52},
    {SDL_SCANCODE_5, 53},           {SDL_SCANCODE_6, 54},
    {SDL_SCANCODE_7, 55},           {SDL_SCANCODE_8, 56},
    {SDL_SCANCODE_9, 57},           {SDL_SCANCODE_0, 48},
    {SDL_SCANCODE_RETURN, 13},      {SDL_SCANCODE_ESCAPE, 27},
    {SDL_SCANCODE_BACKSPACE, 8},    {SDL_SCANCODE_TAB, 9},
    {SDL_SCANCODE_SPACE, 32},       {SDL_SCANCODE_DELETE, 127},
    {SDL_SCANCODE_MINUS, 45},       {SDL_SCANCODE_EQUALS, 61},
    {SDL_SCANCODE_LEFTBRACKET, 91}, {SDL_SCANCODE_RIGHTBRACKET, 93},
    {SDL_SCANCODE_BACKSLASH, 92},   {SDL_SCANCODE_NONUSHASH, 92},
    {SDL_SCANCODE_SEMICOLON, 59},   {SDL_SCANCODE_APOSTROPHE, 34},
    {SDL_SCANCODE_COMMA, 44},       {SDL_SCANCODE_PERIOD, 46},
    {SDL_SCANCODE_SLASH, 47},       {SDL_SCANCODE_F1, 282},
    {SDL_SCANCODE_F2, 283},         {SDL_SCANCODE_F3, 284},
    {SDL_SCANCODE_F4, 285},         {SDL_SCANCODE_F5, 286},
    {SDL_SCANCODE_F6, 287},         {SDL_SCANCODE_F7, 288},
    {SDL_SCANCODE_F8, 289},         {SDL_SCANCODE_PRINTSCREEN, 316},
    {SDL_SCANCODE_F13, 316},        {SDL_SCANCODE_HOME, 278},
    {SDL_SCANCODE_END, 279},        {SDL_SCANCODE_PAGEUP, 280},
    {SDL_SCANCODE_PAGEDOWN, 281},   {SDL_SCANCODE_UP, 273},
    {SDL_SCANCODE_DOWN, 274},       {SDL_SCANCODE_RIGHT, 275},
    {SDL_SCANCODE_LEFT, 276},       {SDL_SCANCODE_KP_0, 256},
    {SDL_SCANCODE_KP_1, 257},       {SDL_SCANCODE_KP_2, 258},
    {SDL_SCANCODE_KP_3, 259},       {SDL_SCANCODE_KP_4, 260},
    {SDL_SCANCODE_KP_5, 261},       {SDL_SCANCODE_KP_6, 262},
    {SDL_SCANCODE_KP_7, 263},       {SDL_SCANCODE_KP_8, 264},
    {SDL_SCANCODE_KP_9, 265},       {SDL_SCANCODE_KP_PERIOD, 266},
    {SDL_SCANCODE_KP_DIVIDE, 267},  {SDL_SCANCODE_KP_MULTIPLY, 268},
    {SDL_SCANCODE_KP_MINUS, 269},   {SDL_SCANCODE_KP_PLUS, 270},
    {SDL_SCANCODE_KP_ENTER, 271},
};

// Every callback adds one line to the events, so an unexpected call shows up as an extra entry and
// a wrong order as a mismatch.
class Recorder : public input::InputListener, public input::CoordConverter
{
public:
    CVResultEnum OnMouseDown(const Point& p, input::MouseButton b) override { return Add("down", p, b); }
    CVResultEnum OnMouseUp(const Point& p, input::MouseButton b) override { return Add("up", p, b); }
    CVResultEnum OnMouseDoubleClick(const Point& p, input::MouseButton b) override
    {
        return Add("double", p, b);
    }
    // Moves and drags carry no button, so the value is recorded as 0.
    CVResultEnum OnMouseMove(const Point& p) override { return Add("move", p, 0); }
    CVResultEnum OnMouseDrag(const Point& p) override { return Add("drag", p, 0); }
    CVResultEnum OnMouseWheel(const Point& p, int16_t units) override { return Add("wheel", p, units); }
    CVResultEnum OnMouseLeave() override { return Add("leave", {}, 0); }
    CVResultEnum OnKeyDown(input::KeyboardButton k) override { return Add("keydown", {}, k); }
    CVResultEnum OnKeyUp(input::KeyboardButton k) override { return Add("keyup", {}, k); }
    CVResultEnum OnKeyChar(uint16_t c) override
    {
        // Recorded before anything is queued, so x stands ahead of the y it causes. Just x queues
        // another character, which is why the dispatch comes to an end.
        Add("char", {}, c);
        // Events queued while dispatching are dispatched in the same call.
        if (c == 'x' && queue)
            queue->OnChar('y');
        return CV_OK;
    }
    // The four touch callbacks leave the same word, since no expected list contains a touch.
    CVResultEnum OnTouchesBegan(const input::TouchList&) override { return Add("touch", {}, 0); }
    CVResultEnum OnTouchesMoved(const input::TouchList&) override { return Add("touch", {}, 0); }
    CVResultEnum OnTouchesEnded(const input::TouchList&) override { return Add("touch", {}, 0); }
    CVResultEnum OnTouchesCancelled(const input::TouchList&) override { return Add("touch", {}, 0); }

    // Logical = window * 2 + (1, 3).
    Point ConvertToScene(const Point& p) override { return Point(p.x * 2 + 1, p.y * 2 + 3); }

    // Writes "name x,y value", for example "down 21,23 1". Coordinates are cut to whole numbers,
    // which loses nothing for the points used here; callbacks without a point pass an empty one
    // and show 0,0.
    CVResultEnum Add(const char* what, const Point& p, int value)
    {
        events.push_back(std::string(what) + " " + std::to_string(static_cast<int>(p.x)) + "," +
                         std::to_string(static_cast<int>(p.y)) + " " + std::to_string(value));
        return CV_OK;
    }

    std::vector<std::string> events;
    // Not owned, and null unless a test wants characters queued during dispatch.
    InputOSX* queue = nullptr;
};

// Several physical keys may share one code, such as Print Screen and F13 with 316, so a code does
// not lead back to a single key. Codes also go beyond 255 and do not fit a byte.
TEST(InputOSX, KeyTableGivesTheEngineCodeOfEachPhysicalKey)
{
    Recorder r;
    InputOSX input(&r, &r);
    // Starts with 0 for all 256 scancodes and fills in the listed ones, so a key that gains a code
    // without being listed fails as well.
    std::vector<int> expected(256, 0);
    for (const auto& [code, key] : kExpectedKeys)
        expected[code] = key;
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(input.GetKey(static_cast<uint16_t>(code)), expected[code]) << "scancode " << code;
    // The quirks, named: quote is the double quote; these give nothing.
    EXPECT_EQ(input.GetKey(SDL_SCANCODE_APOSTROPHE), 34);
    // F1 to F8 have codes while F9 to F12 have none, and the modifier keys give 0 too.
    for (SDL_Scancode none :
         {SDL_SCANCODE_GRAVE, SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12,
          SDL_SCANCODE_KP_EQUALS, SDL_SCANCODE_NUMLOCKCLEAR, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_RCTRL,
          SDL_SCANCODE_LALT, SDL_SCANCODE_LGUI, SDL_SCANCODE_CAPSLOCK, SDL_SCANCODE_INSERT})
        EXPECT_EQ(input.GetKey(none), 0) << "scancode " << none;
}

TEST(InputOSX, KeysWithoutAnEngineCodeStillQueueButCodesPastTheTableDoNot)
{
    Recorder r;
    InputOSX input(&r, &r);
    // A key without a code is still reported, as key 0, so a listener has to expect that value.
    input.OnKeyDown(SDL_SCANCODE_GRAVE);
    input.OnKeyDown(300);
    // 256 is the first scancode past the table, so this checks the exact limit, while 300 lies
    // well beyond it.
    input.OnKeyUp(256);
    input.OnKeyUp(SDL_SCANCODE_APOSTROPHE);
    input.DispatchEvents();
    EXPECT_EQ(r.events, (std::vector<std::string>{"keydown 0,0 0", "keyup 0,0 34"}));
}

TEST(InputOSX, WheelUnitsAreHundredthsTruncatedAndClamped)
{
    struct Case
    {
        float delta;
        int units;
    };
    // The delta is multiplied by 100 and cut towards zero: -0.019 becomes -1.9 and then -1, and
    // 0.009 becomes 0. The result has to fit the int16_t of OnMouseWheel, so 400 stops at 32767.
    // The limit must be applied before the conversion to an integer, because converting a float as
    // large as 1e30 is undefined in C++.
    const Case cases[] = {{1.25f, 125},     {-0.019f, -1},   {0.009f, 0},     {-3.0f, -300},
                          {327.67f, 32767}, {400.0f, 32767}, {-1e9f, -32768}, {1e30f, 32767}};
    for (const Case& c : cases)
        EXPECT_EQ(InputOSX::WheelUnits(c.delta), c.units) << c.delta;
}

TEST(InputOSX, EventsAreConvertedWhenQueuedAndDispatchedInOrder)
{
    Recorder r;
    InputOSX input(&r, &r);
    r.queue = &input;
    // Dispatching an empty queue is allowed and calls nothing.
    input.DispatchEvents();
    EXPECT_TRUE(r.events.empty());

    input.OnKeyDown(SDL_SCANCODE_H);
    input.OnChar('h');
    input.OnKeyUp(SDL_SCANCODE_H);
    input.OnMouseMove(Point(1, 2));
    // No button is given, and the event arrives with button value 1.
    input.OnMouseDown(Point(10, 10));
    input.OnMouseDrag(Point(11, 12));
    input.OnMouseUp(Point(12, 14));
    input.OnMouseWheel(1.25f);
    // The two halves of one UTF-16 surrogate pair. They are passed on as two separate characters,
    // 55348 and 56606, so joining them is left to the listener.
    input.OnChar(0xD834);
    input.OnChar(0xDD1E);
    input.OnChar('x');
    // The last pointer event was the release at (12, 14), which converts to 12 * 2 + 1 = 25 and 14
    // * 2 + 3 = 31. The wheel and the characters after it leave the position alone.
    EXPECT_EQ(input.GetLastPointerPosition().x, 25.0f);
    EXPECT_EQ(input.GetLastPointerPosition().y, 31.0f);
    // One entry for each of the eleven calls above; y is not among them, since it is queued during
    // the dispatch.
    ASSERT_EQ(input.GetQueue().size(), 11u);
    // Entry 3 is the move from x = 1, already stored as 1 * 2 + 1 = 3, so a later change of the
    // conversion would not affect queued events.
    EXPECT_EQ(input.GetQueue()[3].point.x, 3.0f);

    input.DispatchEvents();
    // The wheel event carries the point 0,0 and not the last pointer position. The final y arrives
    // in the same dispatch as the x that queued it.
    EXPECT_EQ(r.events,
              (std::vector<std::string>{"keydown 0,0 104", "char 0,0 104", "keyup 0,0 104", "move 3,7 0",
                                        "down 21,23 1", "drag 23,27 0", "up 25,31 1", "wheel 0,0 125",
                                        "char 0,0 55348", "char 0,0 56606", "char 0,0 120", "char 0,0 121"}));
    EXPECT_TRUE(input.GetQueue().empty());
}

} // namespace
