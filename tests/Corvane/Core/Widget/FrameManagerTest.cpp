/*
 * Puts a frame manager through insertion, activation, presses, removal and queued requests, and
 * compares the outcome with expected text. A small harness ties together one journal, one manager
 * and frames named by letter, which log their callbacks in the order they happen. The usual
 * pattern is to build a list, empty the journal with Take, act, and Take again, so that a
 * comparison holds just what the last step caused. The last flag of the manager's AddFrame,
 * AddModalFrame and RemoveFrame decides whether they act at once or wait for the next Update.
 */
#include "Corvane/Core/Widget/CursorWidget.h"

#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace widget::test
{
namespace
{

// Frames named by one letter, made on first use and all heard in one journal.
struct Stack
{
    Journal journal;
    FrameManager manager;
    std::map<char, std::unique_ptr<TestFrame>> frames;

    TestFrame& operator[](char name)
    {
        // Looking up a new letter inserts a null pointer, which is filled at once. Merely naming a
        // frame therefore creates it without listing it, which is how s['Z'] serves as an unlisted
        // frame.
        auto& f = frames[name];
        if (!f)
            f = std::make_unique<TestFrame>(&journal, std::string(1, name));
        return *f;
    }
    // The list bottom first, as letters, a type digit after topmost (1) and modal (2) ones.
    std::string Order() const
    {
        std::string s;
        for (const auto& [frame, type] : manager.GetFrames())
        {
            s += static_cast<TestFrame*>(frame)->recorder.name;
            if (type != FRAME_NORMAL)
                s += char('0' + type);
        }
        return s;
    }
    // "A" normal, "T..." topmost, "M..." modal by the first letter's kind: N, B, A normal; T, U
    // topmost; M, N2... modal ones are added with AddModalFrame.
    CVResultEnum Add(char name, EFrameType type, bool activate = false)
    {
        // activate is dropped here, since AddModalFrame takes no such flag; a modal frame becomes
        // active by being added.
        if (type == FRAME_MODAL)
            return manager.AddModalFrame(&(*this)[name], false);
        return manager.AddFrame(&(*this)[name], type == FRAME_TOPMOST, activate, false);
    }
    // Empties the manager's list before the members are destroyed, because the frames go before
    // the manager. Nothing is deleted here: the map owns the frames and would delete them a second
    // time.
    ~Stack() { manager.RemoveAllFrames(false, false); }
};

// A new frame goes on top of its own kind and below the higher kinds. With A, T1 and M2 listed, B
// lands right above A, giving "ABT1M2", and U then lands between T1 and M2. The last row shows
// that a frame already listed is accepted again and gets a second entry.
TEST(FrameStack, InsertionKeepsTheTypesInOrder)
{
    struct Op
    {
        char name;
        EFrameType type;
    };
    struct Case
    {
        const char* what;
        std::vector<Op> ops;
        const char* order;
    };
    const Case cases[] = {
        {"normal onto normal, topmost and modal",
         {{'A', FRAME_NORMAL}, {'T', FRAME_TOPMOST}, {'M', FRAME_MODAL}, {'B', FRAME_NORMAL}},
         "ABT1M2"},
        {"then a topmost one", {{'A', FRAME_NORMAL}, {'T', FRAME_TOPMOST}, {'M', FRAME_MODAL}, {'B', FRAME_NORMAL},
                                {'U', FRAME_TOPMOST}},
         "ABT1U1M2"},
        {"then a modal one", {{'A', FRAME_NORMAL}, {'T', FRAME_TOPMOST}, {'M', FRAME_MODAL}, {'B', FRAME_NORMAL},
                              {'U', FRAME_TOPMOST}, {'N', FRAME_MODAL}},
         "ABT1U1M2N2"},
        {"normal below a lone topmost", {{'T', FRAME_TOPMOST}, {'A', FRAME_NORMAL}}, "AT1"},
        {"normal below a lone modal", {{'M', FRAME_MODAL}, {'A', FRAME_NORMAL}}, "AM2"},
        {"topmost below a modal", {{'A', FRAME_NORMAL}, {'M', FRAME_MODAL}, {'T', FRAME_TOPMOST}}, "AT1M2"},
        {"topmost on a topmost", {{'T', FRAME_TOPMOST}, {'U', FRAME_TOPMOST}}, "T1U1"},
        {"modal on anything", {{'M', FRAME_MODAL}, {'T', FRAME_TOPMOST}, {'N', FRAME_MODAL}}, "T1M2N2"},
        {"the same frame twice", {{'A', FRAME_NORMAL}, {'A', FRAME_NORMAL}}, "AA"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stack s;
        for (const Op& op : c.ops)
            ASSERT_EQ(s.Add(op.name, op.type), CV_OK);
        EXPECT_EQ(s.Order(), c.order);
    }
}

// The manager attaches a frame first, then tells the previously active one that it is inactive,
// and only then tells the new one that it is active.
TEST(FrameStack, AttachAndActivation)
{
    Stack s;
    ASSERT_EQ(s.Add('A', FRAME_NORMAL, true), CV_OK);
    EXPECT_EQ(s.journal.Take(), "A:fm+ | A:active");
    EXPECT_EQ(s['A'].GetFrameManager(), &s.manager);
    ASSERT_EQ(s.Add('B', FRAME_NORMAL, false), CV_OK);
    EXPECT_EQ(s.journal.Take(), "B:fm+");
    ASSERT_EQ(s.Add('M', FRAME_MODAL), CV_OK);
    EXPECT_EQ(s.journal.Take(), "M:fm+ | A:inactive | M:active");
    EXPECT_TRUE(s.manager.IsModalFrame(&s['M']));
    EXPECT_FALSE(s.manager.IsTopmostFrame(&s['M']));
    EXPECT_FALSE(s.manager.IsModalFrame(&s['Z'])) << "not listed";

    // A failing attach returns before the activation, with the frame listed.
    s['C'].recorder.failOn = "fm+";
    // The recorder makes the attach return 7, and AddFrame hands that value on unchanged. C is
    // never told that it is active, so M keeps the activation.
    EXPECT_EQ(s.Add('C', FRAME_TOPMOST, true), CVResultEnum(7));
    EXPECT_EQ(s.journal.Take(), "C:fm+");
    EXPECT_TRUE(s.manager.IsTopmostFrame(&s['C']));
    EXPECT_EQ(s.manager.GetActiveFrame(), &s['M']);
}

// A normal frame A catching the whole screen under a frame X of the case's type that catches only
// (100, 100, 50, 50); the case presses at a point.
TEST(FrameStack, PressesFromTheTopDown)
{
    // The rectangle of X spans 100 to 150 on both axes, so (110, 110) hits it and (10, 10) misses.
    // A miss on a normal or topmost X goes on to A, which is activated before it hears the press;
    // a miss on a modal X ends the search.
    struct Case
    {
        const char* what;
        EFrameType type;
        bool catchInRect;
        float x, y;
        const char* journal;
        char activeAfter; // 0 for none
    };
    const Case cases[] = {
        {"inside the top frame", FRAME_NORMAL, true, 110, 110, "X:down(110,110)(1)", 'X'},
        {"outside it, to the frame below", FRAME_NORMAL, true, 10, 10, "X:inactive | A:active | A:down(10,10)(1)",
         'A'},
        {"outside a modal frame: nothing below", FRAME_MODAL, true, 10, 10, "", 'X'},
        {"inside a modal frame", FRAME_MODAL, true, 110, 110, "X:down(110,110)(1)", 'X'},
        {"outside a topmost frame", FRAME_TOPMOST, true, 10, 10, "X:inactive | A:active | A:down(10,10)(1)", 'A'},
        {"a hit rectangle never set is never hit", FRAME_MODAL, false, 0, 0, "", 'X'},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stack s;
        s['A'].CatchInRect(0, 0, 1024, 768);
        if (c.catchInRect)
            s['X'].CatchInRect(100, 100, 50, 50);
        else
            s['X'].GetLayer()->SetHitTestListener(&s['X'].recorder);
        // X starts out active in each row, since AddFrame obeys the true and the modal path
        // activates anyway. That is why a hit on X logs no activation.
        s.Add('A', FRAME_NORMAL);
        s.Add('X', c.type, true);
        s.journal.Take();
        EXPECT_EQ(s.manager.OnMouseDown({c.x, c.y}, input::MOUSE_LEFT), CV_OK);
        EXPECT_EQ(s.journal.Take(), c.journal);
        EXPECT_EQ(s.manager.GetActiveFrame(), c.activeAfter ? &s[c.activeAfter] : nullptr);
    }
}

// X has no hit area here, so the press at (5, 5) finds no taker in any row.
TEST(FrameStack, AnUnhandledPressDeactivatesNormalAndTopmostFramesOnly)
{
    struct Case
    {
        EFrameType type;
        const char* journal;
        bool staysActive;
    };
    const Case cases[] = {
        {FRAME_NORMAL, "X:inactive", false},
        {FRAME_TOPMOST, "X:inactive", false},
        {FRAME_MODAL, "", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        Stack s;
        s.Add('X', c.type, true);
        s.journal.Take();
        EXPECT_EQ(s.manager.OnMouseDown({5, 5}, input::MOUSE_LEFT), CV_OK);
        EXPECT_EQ(s.journal.Take(), c.journal);
        EXPECT_EQ(s.manager.GetActiveFrame() != nullptr, c.staysActive);
        // Other unhandled events leave the activation alone.
        s.manager.OnMouseUp({5, 5}, input::MOUSE_LEFT);
        s.manager.OnMouseWheel({5, 5}, 3);
        EXPECT_EQ(s.journal.Take(), "");
    }

    // An active frame that left the list is deactivated too.
    Stack s;
    // RemoveAllFrames without deletion keeps the pointer to the active frame, so a press on the
    // empty list still reaches X. That pointer is good only while X lives, which the stack ensures
    // here.
    s.Add('X', FRAME_NORMAL, true);
    s.manager.RemoveAllFrames(false, false);
    s.journal.Take();
    EXPECT_EQ(s.manager.OnMouseDown({5, 5}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(s.journal.Take(), "X:inactive");
}

TEST(FrameStack, Removal)
{
    Stack s;
    Box w(&s.journal, "w", 10, 10, 20, 20);
    s['A'].AddWidget(&w.widget);
    s.Add('A', FRAME_NORMAL, true);
    s.Add('B', FRAME_NORMAL);
    s.manager.OnMouseMove({15, 15});
    ASSERT_EQ(s.manager.GetOverFrame(), &s['A']);
    s.journal.Take();

    // Active and over: both forgotten, without OnSetInactive.
    EXPECT_EQ(s.manager.RemoveFrame(&s['A'], false, false), CV_OK);
    EXPECT_EQ(s.journal.Take(), "A:fm- | w:fm-");
    EXPECT_EQ(s.manager.GetActiveFrame(), nullptr);
    EXPECT_EQ(s.manager.GetOverFrame(), nullptr);
    EXPECT_EQ(s['A'].GetFrameManager(), nullptr);
    EXPECT_EQ(s.Order(), "B");
    EXPECT_TRUE(s['A'].IsActive()) << "the frame was not told";

    // An unlisted frame: a refresh at the last point, then 1.
    s['B'].AddWidget(&w.widget);
    // The manager still remembers (15, 15) from the earlier move, and the box at (10, 10) now sits
    // in B, so the refresh finds it at (5, 5). The box hears of it before its parent does.
    s.journal.Take();
    EXPECT_EQ(s.manager.RemoveFrame(&s['A'], false, false), CV_FAIL);
    EXPECT_EQ(s.journal.Take(), "w:over(1) | B:childover(1) | w:move(5,5)");

    // A failing detach keeps the frame listed.
    s['B'].recorder.failOn = "fm-";
    EXPECT_EQ(s.manager.RemoveFrame(&s['B'], false, false), CVResultEnum(7));
    EXPECT_EQ(s.Order(), "B");
    s['B'].recorder.failOn.clear();

    // Deleted only when asked.
    int deleted = 0;
    auto* d = new TestFrame(&s.journal, "D");
    d->deleted = &deleted;
    s.manager.AddFrame(d, false, false, false);
    EXPECT_EQ(s.manager.RemoveFrame(d, true, false), CV_OK);
    EXPECT_EQ(deleted, 1);
    s['B'].RemoveAllWidgets(false, false);
}

// A second addition leaves the first entry where it is, so one frame can be normal and topmost at
// once. A removal without deletion takes the first entry, which turns "ABA1" into "BA1".
TEST(FrameStack, AFrameAddedTwice)
{
    Stack s;
    s.Add('A', FRAME_NORMAL);
    s.Add('B', FRAME_NORMAL);
    s.Add('A', FRAME_TOPMOST);
    EXPECT_EQ(s.Order(), "ABA1");
    EXPECT_TRUE(s.manager.IsTopmostFrame(&s['A'])) << "searched from the end";
    s.journal.Take();
    // The first entry goes; the frame no longer points at the manager, though it is still listed.
    EXPECT_EQ(s.manager.RemoveFrame(&s['A'], false, false), CV_OK);
    EXPECT_EQ(s.Order(), "BA1");
    EXPECT_EQ(s['A'].GetFrameManager(), nullptr);

    // Removing all with deletion deletes it once.
    int deleted = 0;
    auto* d = new TestFrame(&s.journal, "D");
    d->deleted = &deleted;
    s.manager.AddFrame(d, false, false, false);
    s.manager.AddFrame(d, false, false, false);
    // A and B belong to the stack, so they must leave the list before the deleting sweep. That
    // leaves two entries for D, which must be detached and deleted once.
    s.manager.RemoveFrame(&s['A'], false, false);
    s.manager.RemoveFrame(&s['B'], false, false);
    s.journal.Take();
    EXPECT_EQ(s.manager.RemoveAllFrames(true, false), CV_OK);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(s.journal.Take(), "D:fm-");
}

// With both flags off the list is just dropped: no frame is told and the child stays. Either flag
// makes the manager detach the frames in list order. Deletion alone frees X and Y but spares the
// child, and both flags free all three, hence the counts 2 and 3.
TEST(FrameStack, RemoveAllFrames)
{
    struct Case
    {
        bool deleteFrames, recursive;
        const char* journal;
        int deleted;
        size_t childrenLeft;
    };
    const Case cases[] = {
        {false, false, "", 0, 1},
        {false, true, "X:fm- | x:fm- | Y:fm-", 0, 0},
        {true, false, "X:fm- | x:fm- | Y:fm-", 2, 0},
        {true, true, "X:fm- | x:fm- | Y:fm-", 3, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.deleteFrames << c.recursive);
        Journal journal;
        int deleted = 0;
        auto* x = new TestFrame(&journal, "X");
        auto* y = new TestFrame(&journal, "Y");
        auto* child = new TestFrame(&journal, "x"); // a frame as a plain child, to count its deletion
        x->deleted = y->deleted = child->deleted = &deleted;
        x->AddWidget(child);
        {
            // The block ends the manager's life before X and Y are deleted below, as it can still
            // hold X as its active frame.
            FrameManager manager;
            manager.AddFrame(x, false, true, false);
            manager.AddFrame(y, false, false, false);
            journal.Take();
            EXPECT_EQ(manager.RemoveAllFrames(c.deleteFrames, c.recursive), CV_OK);
            EXPECT_EQ(journal.Take(), c.journal);
            EXPECT_TRUE(manager.GetFrames().empty());
            EXPECT_EQ(deleted, c.deleted);
            if (!c.deleteFrames)
            {
                EXPECT_EQ(x->GetWidgets().size(), c.childrenLeft);
                EXPECT_EQ(manager.GetActiveFrame(), x) << "kept for a frame that lives on";
            }
            else
            {
                EXPECT_EQ(manager.GetActiveFrame(), nullptr) << "not kept for a deleted frame";
            }
        }
        if (!c.deleteFrames)
        {
            x->RemoveAllWidgets(false, false);
            delete x;
            delete y;
        }
        // Both flags together are the one case in which the manager has already deleted the child;
        // in the other three the test still owns it.
        if (!(c.deleteFrames && c.recursive))
            delete child;
    }
}

// The manager's destructor must not delete a listed frame, here a local object, and must clear the
// frame's pointer back to it. A stale pointer would lead DeleteLater to a destroyed manager
// instead of a plain failure.
TEST(FrameStack, FramesStillListedOutliveTheManager)
{
    Journal journal;
    TestFrame frame(&journal, "F");
    int deleted = 0;
    frame.deleted = &deleted;
    {
        FrameManager manager;
        manager.AddFrame(&frame, false, false, false);
        manager.SetCursorWidget(new CursorWidget, true);
    }
    EXPECT_EQ(deleted, 0);
    EXPECT_EQ(frame.GetFrameManager(), nullptr);
    Widget w;
    frame.AddWidget(&w);
    EXPECT_EQ(w.DeleteLater(), CV_FAIL) << "nothing to defer to";
    frame.RemoveAllWidgets(false, false);
}

// [SECTION] The request queues and the update

TEST(FrameQueue, Requests)
{
    // A request only fills one of two queues, so the list is compared before Update and again
    // after. Update applies additions first and removals second, whatever order they were asked
    // in. An entry that fails is used up and those behind it stay queued: in the row with A, B and
    // C, B fails after being listed, which leaves C to add and A to remove.
    struct Case
    {
        const char* what;
        std::function<void(Stack&)> request;
        const char* beforeUpdate; // the list before the update
        CVResultEnum result;
        const char* journal;
        const char* order;
        size_t addsLeft, removesLeft;
    };
    const Case cases[] = {
        {"add and remove of one frame in one dispatch: added first, then removed",
         [](Stack& s)
         {
             s.manager.AddFrame(&s['A'], false, true, true);
             s.manager.RemoveFrame(&s['A'], false, true);
         },
         "", CV_OK, "A:fm+ | A:active | A:fm-", "", 0, 0},
        {"a removal queued before the addition still comes after it",
         [](Stack& s)
         {
             s.manager.RemoveFrame(&s['A'], false, true);
             s.manager.AddModalFrame(&s['A'], true);
         },
         "", CV_OK, "A:fm+ | A:active | A:fm-", "", 0, 0},
        {"requests made by a listener while requests are applied join the same update",
         [](Stack& s)
         {
             // Only A carries this hook, so attaching B asks for nothing more and the queues run
             // dry. B's addition is picked up before the removals start.
             s['A'].recorder.onNote = [&s](const std::string& slot)
             {
                 if (slot == "fm+")
                     s.manager.AddFrame(&s['B'], true, false, true);
                 if (slot == "fm-")
                     s.manager.RemoveFrame(&s['B'], false, true);
             };
             s.manager.AddFrame(&s['A'], false, false, true);
             s.manager.RemoveFrame(&s['A'], false, true);
         },
         "", CV_OK, "A:fm+ | B:fm+ | A:fm- | B:fm-", "", 0, 0},
        {"an error mid-vector: the rest waits for the next update, nothing twice",
         [](Stack& s)
         {
             s['B'].recorder.failOn = "fm+";
             s.manager.AddFrame(&s['A'], false, false, true);
             s.manager.AddFrame(&s['B'], false, true, true);
             s.manager.AddFrame(&s['C'], false, false, true);
             s.manager.RemoveFrame(&s['A'], false, true);
         },
         "", CVResultEnum(7), "A:fm+ | B:fm+", "AB", 1, 1},
        {"a failing removal keeps the rest too",
         [](Stack& s)
         {
             s.Add('A', FRAME_NORMAL);
             s.manager.RemoveFrame(&s['Z'], false, true);
             s.manager.RemoveFrame(&s['A'], false, true);
         },
         "A", CV_FAIL, "", "A", 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Stack s;
        c.request(s);
        EXPECT_EQ(s.Order(), c.beforeUpdate);
        s.journal.Take();
        // Listed frames are updated before the queues are applied, so the last row would log
        // A:update, while a frame added in this call has to wait for the next one.
        EXPECT_EQ(s.manager.Update(1.0f / 60), c.result);
        // Updates of the listed frames are not what these cases look at.
        std::erase_if(s.journal.lines, [](const std::string& l) { return l.ends_with(":update"); });
        EXPECT_EQ(s.journal.Take(), c.journal);
        EXPECT_EQ(s.Order(), c.order);
        EXPECT_EQ(s.manager.GetPendingAdds().size(), c.addsLeft);
        EXPECT_EQ(s.manager.GetPendingRemoves().size(), c.removesLeft);
    }
}

// The first update stops at B with C still queued, and D joins behind it. The second update does
// not attach B again: it is listed already and its request is spent.
TEST(FrameQueue, TheRestIsAppliedNextUpdateAheadOfNewRequests)
{
    Stack s;
    s['B'].recorder.failOn = "fm+";
    s.manager.AddFrame(&s['A'], false, false, true);
    s.manager.AddFrame(&s['B'], false, false, true);
    s.manager.AddFrame(&s['C'], false, false, true);
    ASSERT_EQ(s.manager.Update(0), CVResultEnum(7));
    s.manager.AddFrame(&s['D'], false, false, true);
    ASSERT_EQ(s.manager.GetPendingAdds().size(), 2u);
    EXPECT_EQ(s.manager.GetPendingAdds()[0].frame, &s['C']);
    s['B'].recorder.failOn.clear();
    s.journal.Take();
    EXPECT_EQ(s.manager.Update(0), CV_OK);
    EXPECT_EQ(s.journal.Take(), "A:update | B:update | C:fm+ | D:fm+");
    EXPECT_EQ(s.Order(), "ABCD");
}

// Counts its deletion.
struct Doomed : Widget
{
    explicit Doomed(int* deleted) : deleted(deleted) {}
    ~Doomed() override { ++*deleted; }
    int* deleted;
};

// An update goes through the frames from the bottom up, a frame before its widgets, then the
// cursor's widgets, then the queued requests. B is added first but is topmost, so A goes below it
// and is updated first.
TEST(FrameQueue, UpdateOrderAndDeferredDeletion)
{
    Stack s;
    Box a(&s.journal, "a");
    Box cursorChild(&s.journal, "cc");
    s['A'].AddWidget(&a.widget);
    s.Add('B', FRAME_TOPMOST);
    s.Add('A', FRAME_NORMAL);
    CursorWidget cursor;
    cursor.AddWidget(&cursorChild.widget);
    s.manager.SetCursorWidget(&cursor, false);

    int deleted = 0;
    auto* doomed = new Doomed(&deleted);
    s['A'].AddWidget(doomed);
    // Despite the true this does not delete the widget, as the counter is still 0 further down.
    // Outside a frame the widget has no way to the manager, so DeleteLater fails.
    s['A'].RemoveWidget(doomed, true);
    EXPECT_EQ(doomed->DeleteLater(), CV_FAIL) << "removed from the frame";
    s['A'].AddWidget(doomed);
    // Once accepted, the request no longer depends on the frame: taking the widget out again does
    // not save it from the next update.
    EXPECT_EQ(doomed->DeleteLater(), CV_OK);
    s['A'].RemoveWidget(doomed, true); // still queued
    s.manager.AddFrame(&s['C'], false, false, true);
    s.journal.Take();
    EXPECT_EQ(deleted, 0);
    ASSERT_EQ(s.manager.Update(0.5f), CV_OK);
    EXPECT_EQ(s.journal.Take(), "A:update | a:update | B:update | cc:update | C:fm+");
    EXPECT_EQ(deleted, 1);

    // A failing update stops the walk; the queued requests wait.
    a.recorder.failOn = "update";
    s.manager.RemoveFrame(&s['C'], false, true);
    EXPECT_EQ(s.manager.Update(0.5f), CVResultEnum(7));
    EXPECT_EQ(s.journal.Take(), "A:update | a:update");
    EXPECT_EQ(s.manager.GetPendingRemoves().size(), 1u);
    s['A'].RemoveAllWidgets(false, false);
    cursor.RemoveAllWidgets(false, false);
}

// A frame that, when deleted, asks the game's manager for the deferred removal of a partner (a
// board taking its top board with it).
struct Owner : Frame
{
    // The manager must outlive the owner, whose destructor calls back into it while the manager is
    // still busy deleting the owner.
    Owner(FrameManager* manager, Frame* partner) : manager(manager), partner(partner) {}
    ~Owner() override { manager->RemoveFrame(partner, true, true); }
    FrameManager* manager;
    Frame* partner;
};

// Deleting the owner queues a removal of the partner, which is then deleted before the queue is
// applied, either by the same sweep or by a separate RemoveFrame call. A leftover entry would name
// a frame no longer listed, and such a removal fails the update.
TEST(FrameQueue, ARequestForAFrameTheManagerDeletesMeanwhileIsForgotten)
{
    for (const bool all : {true, false})
    {
        SCOPED_TRACE(all ? "swept by RemoveAllFrames" : "removed one by one");
        FrameManager manager;
        auto* partner = new Frame;
        auto* owner = new Owner(&manager, partner);
        manager.AddFrame(owner, false, false, false);
        manager.AddFrame(partner, false, false, false);
        if (all)
            ASSERT_EQ(manager.RemoveAllFrames(true, false), CV_OK);
        else
        {
            ASSERT_EQ(manager.RemoveFrame(owner, true, false), CV_OK);
            ASSERT_EQ(manager.RemoveFrame(partner, true, false), CV_OK);
        }
        // The owner's request named the partner, deleted since: it must neither fail the update nor
        // reach whatever frame comes to live at that address.
        EXPECT_EQ(manager.Update(0.1f), CV_OK);
        EXPECT_TRUE(manager.GetPendingRemoves().empty());
    }
}

// Only the first touch, (10, 20), is heard; (50, 50) leaves no trace. A began touch acts as a
// press and so activates A, a move as a drag, and both ended and cancelled as a release, which is
// why the up appears twice.
TEST(FrameQueue, TouchesAreTheLeftButtonAtTheFirstTouch)
{
    Stack s;
    s['A'].CatchInRect(0, 0, 100, 100);
    s.Add('A', FRAME_NORMAL);
    s.journal.Take();
    const input::TouchList touches = {{4, {10, 20}}, {5, {50, 50}}};
    s.manager.OnTouchesBegan(touches);
    s.manager.OnTouchesMoved(touches);
    s.manager.OnTouchesEnded(touches);
    s.manager.OnTouchesCancelled(touches);
    EXPECT_EQ(s.journal.Take(), "A:active | A:down(10,20)(1) | A:over(1) | A:drag(10,20) | A:up(10,20)(1) | "
                                "A:up(10,20)(1)");
    // Without a touch there is no point to act on, so the empty list succeeds and logs nothing.
    EXPECT_EQ(s.manager.OnTouchesBegan({}), CV_OK);
    EXPECT_EQ(s.journal.Take(), "");
}

// A move, a wheel turn and a direct MoveCursor each place the cursor's layer at their point, and
// MoveCursor also updates the last point.
TEST(FrameQueue, TheCursorMovesWithEveryPointerEvent)
{
    Stack s;
    CursorWidget cursor;
    cursor.CreateLayer();
    s.manager.SetCursorWidget(&cursor, false);
    s.manager.OnMouseMove({12, 34});
    EXPECT_EQ(cursor.GetLayer()->GetPosition().x, 12);
    EXPECT_EQ(cursor.GetLayer()->GetPosition().y, 34);
    s.manager.OnMouseWheel({7, 8}, 1);
    EXPECT_EQ(cursor.GetLayer()->GetPosition().x, 7);
    s.manager.MoveCursor({100, 200});
    EXPECT_EQ(cursor.GetLayer()->GetPosition().y, 200);
    EXPECT_EQ(s.manager.GetLastPoint().x, 100);
}

} // namespace
} // namespace widget::test
