/*
 * Sends mouse, touch and removal events through a frame manager to buttons and boxes, calls
 * sliders directly, and compares what they report with expected text. The recorders of a test
 * share a journal; Take returns the notes since the last Take, in the order they happened, so
 * tests empty it after the setup and after steps they do not check. Frames and widgets on the
 * stack have to be detached before they go out of scope.
 */
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Widget/Slider.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace widget::test
{
namespace
{

// One button b at (100, 100, 50, 20) in frame F, whose layer sits at (10, 20); F in a frame manager,
// inactive. Points of the steps are in scene coordinates.
struct ButtonFrame : TestFrame
{
    explicit ButtonFrame(Journal* journal) : TestFrame(journal, "F"), b(journal, "b", 100, 100, 50, 20)
    {
        // In scene coordinates the button thus starts at (110, 120) and is 50 x 20 in size, so
        // (110, 120) and (159, 139) are opposite corners that still hit.
        GetLayer()->SetPosition(10, 20);
        AddWidget(&b.button);
    }
    TestButton b;
};

struct Board
{
    // The order of the members matters: the frame takes the journal's address while it is built,
    // and the journal is destroyed after the manager.
    Journal journal;
    FrameManager manager;
    ButtonFrame* frame = new ButtonFrame(&journal);
    // Set when a step has the manager delete the frame. From then on the pointer must not be used,
    // and the destructor must not remove the frame a second time.
    bool deleted = false;
    Board()
    {
        manager.AddFrame(frame, false, false, false);
        journal.Take();
    }
    ~Board()
    {
        if (!deleted)
            manager.RemoveFrame(frame, true, false);
    }
};

enum class Ev
{
    Move,
    Down,
    Drag,
    Up,
    Disable,
    Enable,
    RemoveButton,
    RemoveFrame,
    RemoveAllFrames,
    Touch,
    TouchMove,
    TouchEnd,
};

// The coordinates stay unused in steps that are not pointer events. The journal text must match
// exactly, so "" demands that the step causes no note.
struct Step
{
    Ev ev;
    float x = 0, y = 0;
    const char* journal = "";
};

// Pointer steps enter through the manager and not the button, so that hit testing, capture and
// activation all take part.
CVResultEnum Apply(Board& board, const Step& s)
{
    FrameManager& m = board.manager;
    const input::Point p{s.x, s.y};
    switch (s.ev)
    {
    case Ev::Move:
        return m.OnMouseMove(p);
    case Ev::Down:
        return m.OnMouseDown(p, input::MOUSE_LEFT);
    case Ev::Drag:
        return m.OnMouseDrag(p);
    case Ev::Up:
        return m.OnMouseUp(p, input::MOUSE_LEFT);
    case Ev::Disable:
        return board.frame->SetDisabled(true);
    case Ev::Enable:
        return board.frame->SetDisabled(false);
    case Ev::RemoveButton:
        return board.frame->RemoveWidget(&board.frame->b.button, true);
    case Ev::RemoveFrame:
        board.deleted = true;
        return m.RemoveFrame(board.frame, true, false);
    case Ev::RemoveAllFrames:
        board.deleted = true;
        return m.RemoveAllFrames(true, false);
    case Ev::Touch:
        return m.OnTouchesBegan({{1, p}});
    case Ev::TouchMove:
        return m.OnTouchesMoved({{1, p}});
    case Ev::TouchEnd:
        return m.OnTouchesEnded({{1, p}});
    }
    return CV_OK;
}

// A stateAfter of -1 stands for a button that is gone with its frame, whose state can no longer be
// read.
struct ClickCase
{
    const char* what;
    std::vector<Step> steps;
    int stateAfter;
};

// States are 0 for not over, 1 for over and 2 for pressed. In "off and back on" the press comes
// without a hover, so the first drag off has no over state to end and notes nothing, and the drag
// back notes childover(1) with the button still in state 2. After that, leaving gives state 0 and
// coming back state 2, until the release gives state 1 and the click.
TEST(ButtonCycle, PressHoverAndRelease)
{
    // F's own recorder notes its childOver; the button's listener is its mediator, which notes only
    // the states.
    const ClickCase cases[] = {
        {"press and release on the button: one click",
         {{Ev::Move, 115, 125, "b:state(1) | F:childover(1)"},
          {Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::Up, 115, 125, "b:state(1) | b:click"}},
         1},
        {"dragged off and released: no click",
         {{Ev::Move, 115, 125, "b:state(1) | F:childover(1)"},
          {Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::Drag, 300, 300, "b:state(0) | F:childover(0)"},
          {Ev::Up, 300, 300, ""}},
         0},
        {"off and back on: one click",
         {{Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::Drag, 300, 300, ""},
          {Ev::Drag, 112, 122, "F:childover(1)"},
          {Ev::Drag, 5, 5, "b:state(0) | F:childover(0)"},
          {Ev::Drag, 159, 139, "b:state(2) | F:childover(1)"},
          {Ev::Up, 159, 139, "b:state(1) | b:click"}},
         1},
        {"a press on an inactive frame activates it and presses in the same event",
         {{Ev::Down, 110, 120, "F:active | b:state(2)"}, {Ev::Up, 110, 120, "b:state(1) | F:childover(1) | b:click"}},
         1},
        {"released outside after a press without hover",
         {{Ev::Down, 110, 120, "F:active | b:state(2)"}, {Ev::Up, 10, 10, "b:state(0)"}}, 0},
        {"disabled while pressed: state 0, and a release over it still clicks",
         {{Ev::Move, 115, 125, "b:state(1) | F:childover(1)"},
          {Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::Disable, 0, 0, "b:state(0)"},
          {Ev::Up, 115, 125, "b:state(1) | b:click"},
          {Ev::Down, 115, 125, ""},
          {Ev::Enable, 0, 0, ""}},
         1},
        {"enabled again while over: state 1",
         {{Ev::Move, 115, 125, "b:state(1) | F:childover(1)"},
          {Ev::Disable, 0, 0, "b:state(0)"},
          {Ev::Move, 116, 125, ""},
          {Ev::Enable, 0, 0, "b:state(1)"}},
         1},
        {"the pressed button's frame is removed and deleted: the capture goes with it",
         {{Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::RemoveFrame, 0, 0, "F:fm-"},
          {Ev::Drag, 116, 125, ""},
          {Ev::Up, 116, 125, ""}},
         -1},
        {"the pressed button is taken out of its frame: it lets the mouse go",
         {{Ev::Move, 115, 125, "b:state(1) | F:childover(1)"},
          {Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::RemoveButton, 0, 0, "b:state(0) | F:childover(0)"},
          {Ev::Up, 115, 125, ""}},
         0},
        {"the same when all frames are removed",
         {{Ev::Down, 115, 125, "F:active | b:state(2)"},
          {Ev::RemoveAllFrames, 0, 0, "F:fm-"},
          {Ev::Drag, 116, 125, ""},
          {Ev::Up, 116, 125, ""}},
         -1},
        {"touches: began presses, moves drag, ended releases",
         {{Ev::Touch, 115, 125, "F:active | b:state(2)"},
          {Ev::TouchMove, 300, 300, ""},
          {Ev::TouchMove, 115, 125, "F:childover(1)"},
          {Ev::TouchMove, 300, 300, "b:state(0) | F:childover(0)"},
          {Ev::TouchMove, 115, 125, "b:state(2) | F:childover(1)"},
          {Ev::TouchEnd, 115, 125, "b:state(1) | b:click"}},
         1},
    };
    for (const ClickCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        Board board;
        for (const Step& s : c.steps)
        {
            EXPECT_EQ(Apply(board, s), CV_OK);
            EXPECT_EQ(board.journal.Take(), s.journal) << int(s.ev) << " at " << s.x << "," << s.y;
        }
        if (c.stateAfter >= 0)
        {
            EXPECT_EQ(board.frame->b.button.GetState(), c.stateAfter);
            EXPECT_FALSE(board.frame->b.button.IsCaptured());
        }
        // Checked after a deletion too: the manager outlives the frame and must not keep a pointer
        // to a widget that is gone.
        EXPECT_EQ(board.manager.GetMouseCapture().widget, nullptr);
    }
}

TEST(ButtonCycle, TheCaptureHoldsEveryEventUntilTheRelease)
{
    Board board;
    // With the frame layer at (10, 20) this box covers x 10 to 60 and y 20 to 70 of the scene, so
    // (20, 30) hits it at (10, 10).
    Box other(&board.journal, "o", 0, 0, 50, 50);
    board.frame->AddWidget(&other.widget);
    board.journal.Take();
    TestButton& b = board.frame->b;
    // No move comes before the press, so the frame has not noted the button as over; that is why
    // the drag away below notes nothing.
    board.manager.OnMouseDown({115, 125}, input::MOUSE_LEFT);
    EXPECT_TRUE(b.button.IsCaptured());
    const CaptureData& capture = board.manager.GetMouseCapture();
    EXPECT_EQ(capture.widget, &b.button);
    EXPECT_EQ(capture.layer, b.button.GetLayer());
    // (115, 125) less the frame layer's (10, 20) and the button layer's (100, 100) is (5, 5).
    EXPECT_EQ(At(capture.point), "(5,5)") << "in the button layer's own space, where the press hit it";
    board.journal.Take();
    // Over the other widget: it hears nothing while the capture lasts.
    board.manager.OnMouseDrag({20, 30});
    board.manager.OnMouseWheel({20, 30}, 2);
    board.manager.OnMouseDown({20, 30}, input::MOUSE_RIGHT);
    EXPECT_EQ(board.journal.Take(), "");
    board.manager.OnMouseUp({20, 30}, input::MOUSE_LEFT);
    // The release refreshes the over states at its position: now the other widget lights up.
    EXPECT_EQ(board.journal.Take(), "o:over(1) | F:childover(1) | o:move(10,10) | b:state(0)");
    // The box is declared after the board and dies first, so it must leave the frame before that.
    board.frame->RemoveWidget(&other.widget, true);
}

TEST(ButtonCycle, RefusedStatesAndClickResults)
{
    {
        SCOPED_TRACE("a refused state keeps the old one");
        Board board;
        TestButton& b = board.frame->b;
        // The attempt is noted even though it is refused, so state(2) appears in the journal while
        // the button stays in state 1. The frame is active by then, since activation comes before
        // the press.
        b.mediator.refuse = Button::STATE_PRESSED;
        board.manager.OnMouseMove({115, 125});
        EXPECT_EQ(board.manager.OnMouseDown({115, 125}, input::MOUSE_LEFT), CV_FAIL);
        EXPECT_EQ(board.journal.Take(), "b:state(1) | F:childover(1) | F:active | b:state(2)");
        EXPECT_EQ(b.button.GetState(), Button::STATE_OVER);
        // The button is in state 1 already, so the release notes no state change, yet the click
        // still follows.
        board.manager.OnMouseUp({115, 125}, input::MOUSE_LEFT);
        EXPECT_EQ(board.journal.Take(), "b:click");
    }
    {
        SCOPED_TRACE("the callback first, then the listener; a failing callback ends the click");
        Board board;
        TestButton& b = board.frame->b;
        CVResultEnum callbackResult = CV_OK;
        struct Callback : base::Delegate1<CVResultEnum, Button*>
        {
            Callback(Journal* j, CVResultEnum* r) : journal(j), result(r) {}
            const void* GetArg1() const override { return this; }
            std::size_t GetArg2() const override { return 0; }
            CVResultEnum Call(Button*) override
            {
                journal->Add("callback");
                return *result;
            }
            Journal* journal;
            CVResultEnum* result;
        };
        b.button.SetClickCallback(Button::ClickCallback(new Callback(&board.journal, &callbackResult)));
        EXPECT_EQ(b.button.Click(), CV_OK);
        EXPECT_EQ(board.journal.Take(), "callback | b:click");
        // Distinct values show whose answer Click returns: 5 comes from the listener after a
        // callback that succeeds, 4 from the callback, which ends the click before the listener
        // hears it. Hence the last "callback" stands alone.
        b.clickResult = CVResultEnum(5);
        EXPECT_EQ(b.button.Click(), CVResultEnum(5));
        callbackResult = CVResultEnum(4);
        EXPECT_EQ(b.button.Click(), CVResultEnum(4));
        EXPECT_EQ(board.journal.Take(), "callback | b:click | callback");
        // A click error comes back from the release.
        board.manager.OnMouseDown({115, 125}, input::MOUSE_LEFT);
        EXPECT_EQ(board.manager.OnMouseUp({115, 125}, input::MOUSE_LEFT), CVResultEnum(4));
        // A failing click still ends the capture; otherwise later events would keep going to this
        // button.
        EXPECT_EQ(board.manager.GetMouseCapture().widget, nullptr);
    }
}

TEST(ButtonCycle, DisablingTheButtonItselfDoesNotReachItsMediator)
{
    Board board;
    TestButton& b = board.frame->b;
    board.manager.OnMouseMove({115, 125});
    board.journal.Take();
    // In the cycle test disabling the frame does note state 0, because there the button is a
    // descendant. Here it is the one being disabled and stays in state 1.
    b.button.SetDisabled(true);
    EXPECT_EQ(board.journal.Take(), "") << "only descendants hear SetDisabled";
    EXPECT_EQ(b.button.GetState(), Button::STATE_OVER);
    // But it takes no press and no capture; the press is still handled and activates the frame.
    board.manager.OnMouseDown({115, 125}, input::MOUSE_LEFT);
    EXPECT_EQ(board.journal.Take(), "F:active");
    EXPECT_FALSE(b.button.IsCaptured());
    // The next over change sees the disabled flag.
    board.manager.OnMouseMove({300, 300});
    board.manager.OnMouseMove({115, 125});
    EXPECT_EQ(board.journal.Take(), "b:state(0) | F:childover(0) | F:childover(1)");
}

// [SECTION] Captured points

TEST(Capture, PointsAreConvertedIntoTheCaptureSpace)
{
    Journal journal;
    FrameManager manager;
    TestFrame frame(&journal, "F");
    frame.GetLayer()->SetPosition(10, 20);
    Box w(&journal, "w", 100, 100, 50, 20);
    w.widget.SetCaptureOnPress(1);
    frame.AddWidget(&w.widget);
    manager.AddFrame(&frame, false, false, false);
    journal.Take();

    struct Case
    {
        // True leaves the capture as the press made it, with points in the parent's space: (200,
        // 200) - (10, 20) = (190, 180). False also takes off the widget layer's (100, 100), which
        // gives (90, 80).
        bool parentSpace;
        const char* journal;
    };
    const Case cases[] = {
        // Frame layer at (10, 20), widget layer at (100, 100) inside it; (200, 200) is off the widget.
        {true, "w:cdrag(190,180) | w:over(0) | F:childover(0) | w:cwheel(190,180)(3) | w:cdown(190,180)(3) | "
               "w:cup(190,180)(1)"},
        {false, "w:cdrag(90,80) | w:over(0) | F:childover(0) | w:cwheel(90,80)(3) | w:cdown(90,80)(3) | "
                "w:cup(90,80)(1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.parentSpace);
        manager.OnMouseMove({115, 125});
        manager.OnMouseDown({115, 125}, input::MOUSE_LEFT);
        // The press itself is noted in the widget's own space, (5, 5), before any change to the
        // capture. The number after a point is the mouse button, or the amount for a wheel.
        EXPECT_EQ(journal.Take(), "w:over(1) | F:childover(1) | w:move(5,5) | F:active | w:down(5,5)(1)");
        ASSERT_EQ(manager.GetMouseCapture().widget, &w.widget);
        if (!c.parentSpace)
        {
            CaptureData own = manager.GetMouseCapture();
            own.parentSpace = false;
            manager.SetMouseCapture(own);
        }
        // The drag leaves the widget, so both over states drop while the capture goes on; the
        // wheel and the right press still reach the widget, and the left release ends the capture.
        manager.OnMouseDrag({200, 200});
        manager.OnMouseWheel({200, 200}, 3);
        manager.OnMouseDown({200, 200}, input::MOUSE_RIGHT);
        manager.OnMouseUp({200, 200}, input::MOUSE_LEFT);
        EXPECT_EQ(journal.Take(), c.journal);
        EXPECT_FALSE(w.widget.IsCaptured());
        // Without this the frame would still be active in the next round, and its press would not
        // note the F:active that the loop expects both times.
        manager.SetActiveFrame(nullptr);
        journal.Take();
    }
    // A captured move re-runs the hit test at the converted point: back on the widget.
    manager.OnMouseDown({115, 125}, input::MOUSE_LEFT);
    manager.OnMouseMove({300, 300});
    manager.OnMouseMove({112, 121});
    journal.Take();
    EXPECT_TRUE(w.widget.IsOver());
    manager.ReleaseMouseCapture(false);
    EXPECT_EQ(journal.Take(), "") << "no refresh";
    // Frame and box are locals, so false keeps them from being deleted as they are detached.
    manager.RemoveAllFrames(false, false);
    frame.RemoveAllWidgets(false, false);
}

TEST(Capture, AWidgetWithoutListenerSwallowsCapturedEvents)
{
    Journal journal;
    FrameManager manager;
    Widget silent;
    CaptureData capture;
    capture.widget = &silent;
    manager.SetMouseCapture(capture);
    EXPECT_TRUE(silent.IsCaptured());
    // The manager does not end a capture on a release by itself; that is left to whoever handles
    // the event, and this widget has no listener to do it.
    EXPECT_EQ(manager.OnMouseUp({1, 1}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(manager.GetMouseCapture().widget, &silent) << "nobody released it";
    Widget other;
    capture.widget = &other;
    // A new capture takes the flag off the widget that held the old one, so the two are not
    // captured at once.
    manager.SetMouseCapture(capture);
    EXPECT_FALSE(silent.IsCaptured());
    manager.ReleaseMouseCapture(true);
    EXPECT_FALSE(other.IsCaptured());
}

TEST(Capture, TrapLayersSwallowHits)
{
    Journal journal;
    FrameManager manager;
    TestFrame below(&journal, "B"), top(&journal, "T");
    // The rectangle fills the scene and B lies below T, so a hit that T let through would show up
    // as a note from B.
    below.CatchInRect(0, 0, 1024, 768);
    Box w(&journal, "w", 0, 0, 50, 50);
    top.AddWidget(&w.widget);
    auto* decoration = new layer::RectHitLayer;
    decoration->SetRect(0, 0, 100, 100);
    decoration->SetPosition(200, 200);
    // The decoration covers x and y from 200 to 300, away from the box at 0 to 50. The trap takes
    // hits there without giving a widget the hover, so (250, 250) ends the box's over state.
    TrapHitTestListener trap(&w.widget);
    decoration->SetHitTestListener(&trap);
    top.GetLayer()->AddChild(decoration);
    manager.AddFrame(&below, false, false, false);
    manager.AddFrame(&top, false, false, false);
    journal.Take();

    manager.OnMouseMove({10, 10});
    EXPECT_EQ(journal.Take(), "w:over(1) | T:childover(1) | w:move(10,10)");
    manager.OnMouseMove({250, 250});
    EXPECT_EQ(journal.Take(), "w:over(0) | T:childover(0)") << "nothing counts as hovered";
    manager.OnMouseDown({250, 250}, input::MOUSE_LEFT);
    EXPECT_EQ(journal.Take(), "T:active") << "the frame below hears nothing";
    manager.OnMouseUp({250, 250}, input::MOUSE_LEFT);
    EXPECT_EQ(journal.Take(), "");
    manager.RemoveAllFrames(false, false);
    top.RemoveAllWidgets(false, false);
    // It was added as a layer and not as a widget, so removing the widgets does not cover it.
    delete decoration;
}

// [SECTION] Sliders

// A slider heard by a listener that notes what it is told and what the slider held meanwhile.
struct NotingSlider : Slider
{
    CVResultEnum OnSliderUpdateState() override
    {
        // The value is read when the hook runs, so the note shows that the new value is stored
        // before the update. std::to_string prints six decimals, hence 0.500000.
        journal->Add("update(" + std::to_string(GetValue()) + ")");
        return CV_OK;
    }
    CVResultEnum OnChangeSliderState(ESliderState s) override
    {
        journal->Add("state(" + std::to_string(int(s)) + ")");
        return s == refuse ? CV_FAIL : CV_OK;
    }
    Journal* journal = nullptr;
    int refuse = -1;
};

struct SliderNotes : SliderListener
{
    CVResultEnum OnSliderValueChanged(Slider* s, float v) override { return Note("changed", s, v); }
    CVResultEnum OnSliderValueChanging(Slider* s, float v) override { return Note("changing", s, v); }
    // Both notifications end here. The first number is what the slider holds during the call and
    // the second the value on offer; as listeners are asked before the store, 0->0.25 reads old to
    // new. A failing result makes the slider keep the old value.
    CVResultEnum Note(const char* what, Slider* s, float v)
    {
        char line[80];
        std::snprintf(line, sizeof line, "%s(%g->%g)", what, s->GetValue(), v);
        journal->Add(line);
        return result;
    }
    Journal* journal = nullptr;
    CVResultEnum result = CV_OK;
};

TEST(SliderValues, ListenersSeeTheOldValueAndMayRefuse)
{
    struct Case
    {
        const char* what;
        std::function<CVResultEnum(NotingSlider&, SliderNotes&)> run;
        CVResultEnum result;
        const char* journal;
        float value;
    };
    const Case cases[] = {
        {"commit: the listener, then the store", [](NotingSlider& s, SliderNotes&) { return s.CommitValue(0.25f, false); },
         CV_OK, "changed(0->0.25)", 0.25f},
        {"track with an update", [](NotingSlider& s, SliderNotes&) { return s.TrackValue(0.5f, true); }, CV_OK,
         "changing(0->0.5) | update(0.500000)", 0.5f},
        {"a failing listener keeps the value",
         [](NotingSlider& s, SliderNotes& n)
         {
             s.SetValue(0.75f, false);
             n.result = CVResultEnum(3);
             // An update is asked for, yet none is noted: the refusal ends the call before that
             // step.
             return s.CommitValue(0.1f, true);
         },
         CVResultEnum(3), "changed(0.75->0.1)", 0.75f},
        {"set tells nobody", [](NotingSlider& s, SliderNotes&) { return s.SetValue(0.3f, true); }, CV_OK,
         "update(0.300000)", 0.3f},
        {"no clamping", [](NotingSlider& s, SliderNotes&) { return s.CommitValue(7.0f, false); }, CV_OK,
         "changed(0->7)", 7.0f},
        {"equal bounds keep any value",
         [](NotingSlider& s, SliderNotes&)
         {
             // The first bound is set without an update and the second with one, hence a single
             // update note. The value stays at 0, outside the bounds, and -2 is then stored as
             // well.
             s.SetMinValue(0.5f, false);
             s.SetMaxValue(0.5f, true);
             return s.TrackValue(-2.0f, false);
         },
         CV_OK, "update(0.000000) | changing(0->-2)", -2.0f},
        {"without a listener the value is stored",
         [](NotingSlider& s, SliderNotes&)
         {
             s.SetSliderListener(nullptr);
             return s.CommitValue(0.9f, false);
         },
         CV_OK, "", 0.9f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal journal;
        NotingSlider slider;
        slider.journal = &journal;
        SliderNotes notes;
        notes.journal = &journal;
        slider.SetSliderListener(&notes);
        EXPECT_EQ(c.run(slider, notes), c.result);
        EXPECT_EQ(journal.Take(), c.journal);
        EXPECT_EQ(slider.GetValue(), c.value);
    }
}

TEST(SliderValues, TheSliderIsItsOwnListenerThroughItsCallbacks)
{
    struct Noted : base::Delegate2<CVResultEnum, Slider*, float>
    {
        Noted(std::vector<float>* seen, CVResultEnum result) : seen(seen), result(result) {}
        const void* GetArg1() const override { return this; }
        std::size_t GetArg2() const override { return 0; }
        CVResultEnum Call(Slider*, float v) override
        {
            seen->push_back(v);
            return result;
        }
        std::vector<float>* seen;
        CVResultEnum result;
    };
    Slider slider;
    // The slider answers its own notifications by passing them to its callbacks; a missing
    // callback counts as consent.
    EXPECT_EQ(slider.GetSliderListener(), &slider);
    EXPECT_EQ(slider.GetCaptureOnPress(), 1);
    EXPECT_EQ(slider.GetMaxValue(), 1.0f);
    EXPECT_EQ(slider.CommitValue(0.4f, false), CV_OK) << "no callbacks set";
    std::vector<float> changed, changing;
    slider.SetValueChangedCallback(Slider::ValueCallback(new Noted(&changed, CV_OK)));
    // This callback fails with 6, so TrackValue returns 6 and 0.7 is not stored; the value stays
    // at the committed 0.6.
    slider.SetValueChangingCallback(Slider::ValueCallback(new Noted(&changing, CVResultEnum(6))));
    EXPECT_EQ(slider.CommitValue(0.6f, false), CV_OK);
    EXPECT_EQ(slider.TrackValue(0.7f, false), CVResultEnum(6));
    EXPECT_EQ(changed, std::vector<float>{0.6f});
    EXPECT_EQ(changing, std::vector<float>{0.7f});
    EXPECT_EQ(slider.GetValue(), 0.6f);
}

TEST(SliderValues, StateChangesGoThroughTheHook)
{
    Journal journal;
    NotingSlider slider;
    slider.journal = &journal;
    // A new slider is in SLIDER_NORMAL already, so this call does not reach the hook and the
    // journal starts with state(2). The refused state(1) is noted too, but the slider keeps
    // SLIDER_DRAGGING.
    EXPECT_EQ(slider.SetState(SLIDER_NORMAL), CV_OK);
    EXPECT_EQ(slider.SetState(SLIDER_DRAGGING), CV_OK);
    slider.refuse = SLIDER_OVER;
    EXPECT_EQ(slider.SetState(SLIDER_OVER), CV_FAIL);
    EXPECT_EQ(journal.Take(), "state(2) | state(1)");
    EXPECT_EQ(slider.GetState(), SLIDER_DRAGGING);
}

} // namespace
} // namespace widget::test
