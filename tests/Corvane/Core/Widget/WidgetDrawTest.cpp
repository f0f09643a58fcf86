/*
 * Draws widgets through a back end that records the draw calls, and compares those calls and the
 * journal of hooks with what is expected. A fixture loads two images, one with a transparent hole,
 * and a helper puts an image on a widget and lets one recorder hear both its hooks and its hits.
 * Tests hang such widgets in frames or the cursor, then draw or press. As these objects are
 * locals, they are taken apart without deletion at the end.
 */
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Widget/CursorWidget.h"

#include "Corvane/Core/Layer/LayerTestSupport.h"
#include "WidgetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace widget::test
{
namespace
{

// Widgets over image layers, drawn through the recording back end.
class WidgetDraw : public layer::test::FakeFrame
{
protected:
    void SetUp() override
    {
        FakeFrame::SetUp();
        hole = Load("hole.png");
        opaque = Load("opaque.png");
    }
    void TearDown() override
    {
        hole.reset();
        opaque.reset();
    }
    std::unique_ptr<render::Image> Load(const char* name)
    {
        // Remains null if CreateImage fails without writing it. The failure is only reported and
        // the test goes on, because the ASSERT macros cannot be used in a function that returns a
        // value.
        render::Image* image = nullptr;
        const std::wstring path = (std::filesystem::path(CORVANE_WIDGET_FIXTURES_DIR) / name).wstring();
        EXPECT_EQ(render.CreateImage(path, nullptr, &image), CV_OK) << name;
        return std::unique_ptr<render::Image>(image);
    }
    // A widget showing an image at (x, y), heard by a recorder that also takes its hits.
    struct Picture
    {
        Picture(Journal* journal, std::string name, render::Image* image, float x, float y)
            : recorder(journal, std::move(name), &widget)
        {
            // The widget takes over the layer (true), while the layer merely borrows the image
            // (false), which the fixture frees in TearDown.
            auto* layer = new layer::ImageLayer;
            layer->SetImage(image, false);
            layer->SetPosition(x, y);
            layer->SetHitTestListener(&recorder);
            widget.SetLayer(layer, true, false);
            widget.SetListener(&recorder, true);
        }
        Widget widget;
        Recorder recorder;
    };

    std::unique_ptr<render::Image> hole, opaque;
};

TEST_F(WidgetDraw, FramesInListOrderThenTheCursorWithTheirHooks)
{
    Journal journal;
    FrameManager manager;
    TestFrame lower(&journal, "L"), upper(&journal, "U");
    lower.SetListener(&lower.recorder, true);
    upper.SetListener(&upper.recorder, true);
    Picture a(&journal, "a", hole.get(), 0, 0), b(&journal, "b", opaque.get(), 10, 10);
    lower.AddWidget(&a.widget);
    upper.AddWidget(&b.widget);
    // Added in the other order: the topmost one draws last.
    manager.AddFrame(&upper, true, false, false);
    manager.AddFrame(&lower, false, false, false);
    CursorWidget cursor;
    Picture pointer(&journal, "p", hole.get(), 0, 0);
    cursor.CreateLayer();
    cursor.AddWidget(&pointer.widget);
    manager.SetCursorWidget(&cursor, false);
    journal.Take();

    Frame([&](render::Graphics& g) { EXPECT_EQ(manager.Draw(&g), CV_OK); });
    EXPECT_EQ(journal.Take(), "L:predraw | a:predraw | a:postdraw | L:postdraw | U:predraw | b:predraw | "
                              "b:postdraw | U:postdraw | p:predraw | p:postdraw");
    // Three pictures make three draws: a in the lower frame, b in the topmost one, the cursor's
    // last. The frames and the cursor widget draw nothing of their own.
    ASSERT_EQ(render.draws.size(), 3u);
    EXPECT_EQ(render.draws[0].texture, hole->GetTexture());
    EXPECT_EQ(render.draws[1].texture, opaque->GetTexture());
    EXPECT_EQ(render.draws[2].texture, hole->GetTexture());

    // A failing hook stops the walk: nothing above it draws, not even the cursor.
    b.recorder.failOn = "predraw";
    // The hook of b returns 7 before its picture is drawn, so a is the only draw left. The record
    // covers a single frame, which is why the count falls from 3 to 1.
    Frame([&](render::Graphics& g) { EXPECT_EQ(manager.Draw(&g), CVResultEnum(7)); });
    EXPECT_EQ(render.draws.size(), 1u);
    manager.RemoveAllFrames(false, false);
    journal.Take();

    // Without frames the cursor still moves and draws.
    manager.OnMouseMove({100, 100});
    Frame([&](render::Graphics& g) { EXPECT_EQ(manager.Draw(&g), CV_OK); });
    ASSERT_EQ(render.draws.size(), 1u);
    // Copied, because the next frame replaces the recorded draws. Only differences are compared,
    // 150 - 100 = 50 and 120 - 100 = 20, so it does not matter where the image sits relative to
    // the pointer.
    const render::SVertex2D first = render.draws[0].vertices.at(0);
    manager.OnMouseMove({150, 120});
    Frame([&](render::Graphics& g) { EXPECT_EQ(manager.Draw(&g), CV_OK); });
    ASSERT_EQ(render.draws.size(), 1u);
    EXPECT_FLOAT_EQ(render.draws[0].vertices.at(0).x - first.x, 50);
    EXPECT_FLOAT_EQ(render.draws[0].vertices.at(0).y - first.y, 20);
    lower.RemoveAllWidgets(false, false);
    upper.RemoveAllWidgets(false, false);
    cursor.RemoveAllWidgets(false, false);
}

TEST_F(WidgetDraw, HooksFollowTheListenerAndTheLayer)
{
    Journal journal;
    Picture p(&journal, "p", opaque.get(), 0, 0);
    auto drawn = [&]
    {
        Frame([&](render::Graphics& g) { EXPECT_EQ(p.widget.GetLayer()->DrawTree(&g), CV_OK); });
        return journal.Take();
    };
    EXPECT_EQ(drawn(), "p:predraw | p:postdraw");
    // Hooks need both a listener and the flag; each is withdrawn in turn, and the layer still
    // draws.
    p.widget.SetListener(&p.recorder, false);
    EXPECT_EQ(drawn(), "");
    p.widget.SetListener(nullptr, true);
    EXPECT_EQ(drawn(), "");
    p.widget.SetListener(&p.recorder, true);

    // A layer that was not owned keeps its hooks when replaced; the new one gets them.
    layer::ImageLayer shared;
    shared.SetImage(opaque.get(), false);
    p.widget.SetLayer(&shared, false, true);
    layer::ImageLayer next;
    next.SetImage(opaque.get(), false);
    // The third argument decides whether the layer gets the hooks. shared was set with true and
    // still reports after being replaced; next is set with false and draws in silence.
    p.widget.SetLayer(&next, false, false);
    Frame([&](render::Graphics& g) { EXPECT_EQ(shared.DrawTree(&g), CV_OK); });
    EXPECT_EQ(journal.Take(), "p:predraw | p:postdraw");
    Frame([&](render::Graphics& g) { EXPECT_EQ(next.DrawTree(&g), CV_OK); });
    EXPECT_EQ(journal.Take(), "");
    // next is destroyed before p, so the widget must not be left pointing at it.
    p.widget.SetLayer(nullptr, false, false);
}

TEST_F(WidgetDraw, PressesPassThroughTransparentPixels)
{
    Journal journal;
    FrameManager manager;
    TestFrame below(&journal, "B"), top(&journal, "T");
    below.CatchInRect(0, 0, 1024, 768);
    // The picture is 100 x 50 with a transparent hole at (40..59, 20..29).
    Picture p(&journal, "p", hole.get(), 200, 100);
    top.AddWidget(&p.widget);
    manager.AddFrame(&below, false, false, false);
    manager.AddFrame(&top, false, false, false);
    journal.Take();
    struct Case
    {
        float x, y;
        const char* journal;
    };
    // The picture sits at (200, 100), so (245, 125) is (45, 25) inside it, in the hole. (259, 129)
    // is the last hole pixel and one step right is opaque again; (299, 149) is the picture's last
    // pixel. The rows share one manager and depend on their order: B is already active in the
    // third, so no activation is logged.
    const Case cases[] = {
        {205, 105, "T:active | p:down(5,5)(1)"},
        {245, 125, "T:inactive | B:active | B:down(245,125)(1)"},
        {259, 129, "B:down(259,129)(1)"},
        {260, 129, "B:inactive | T:active | p:down(60,29)(1)"},
        {299, 149, "p:down(99,49)(1)"},
        {300, 149, "T:inactive | B:active | B:down(300,149)(1)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        EXPECT_EQ(manager.OnMouseDown({c.x, c.y}, input::MOUSE_LEFT), CV_OK);
        EXPECT_EQ(journal.Take(), c.journal);
    }
    // The frames are destroyed before the manager, so its list is emptied first.
    manager.RemoveAllFrames(false, false);
    top.RemoveAllWidgets(false, false);
}

// A frame queued twice (the same dialog asked for twice in one frame) and then removed with
// deletion: no entry may be left to draw or update freed memory.
TEST_F(WidgetDraw, AFrameListedTwiceRemovedWithDeletion)
{
    struct Case
    {
        const char* what;
        void (*add)(FrameManager&, widget::Frame*);
        bool deferredRemoval;
    };
    const Case cases[] = {
        {"two deferred modal adds",
         [](FrameManager& m, widget::Frame* f)
         {
             // Deferred additions need an update before they show up in the list, so this row runs
             // one itself.
             m.AddModalFrame(f, true);
             m.AddModalFrame(f, true);
             m.Update(0);
         },
         false},
        {"normal and topmost",
         [](FrameManager& m, widget::Frame* f)
         {
             m.AddFrame(f, false, false, false);
             m.AddFrame(f, true, false, false);
         },
         false},
        {"normal twice, removal deferred",
         [](FrameManager& m, widget::Frame* f)
         {
             m.AddFrame(f, false, true, false);
             m.AddFrame(f, false, true, false);
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Journal journal;
        FrameManager manager;
        TestFrame keeper(&journal, "K");
        manager.AddFrame(&keeper, false, false, false);
        int deleted = 0;
        auto* twice = new TestFrame(&journal, "D");
        twice->deleted = &deleted;
        c.add(manager, twice);
        ASSERT_EQ(manager.GetFrames().size(), 3u);
        // Deletion takes out both entries at once, whereas a removal that spares the frame drops
        // only the first. When deferred, the call returns CV_OK before anything has happened, and
        // the Update below carries it out.
        EXPECT_EQ(manager.RemoveFrame(twice, true, c.deferredRemoval), CV_OK);
        EXPECT_EQ(manager.Update(1.0f / 60), CV_OK);
        EXPECT_EQ(deleted, 1);
        ASSERT_EQ(manager.GetFrames().size(), 1u);
        EXPECT_EQ(manager.GetFrames()[0].first, &keeper);
        Frame([&](render::Graphics& g) { EXPECT_EQ(manager.Draw(&g), CV_OK); });
        EXPECT_EQ(manager.Update(1.0f / 60), CV_OK);
        manager.RemoveAllFrames(false, false);
    }
}

} // namespace
} // namespace widget::test
