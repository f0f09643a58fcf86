/*
 * Covers the frame animations of a scene, from reading their XML to stepping, drawing, hit
 * testing, hints and saved progress. A description takes the picture records whose names begin
 * with a mask and holds their frames, and a runtime layer points into those frames and moves by
 * time. The AnimLayers tests make single layers with a stand-alone owner, AnimScenes runs them
 * inside a whole scene, and MultiAnimLayers covers layers that idle in one item and switch to
 * others at random. A layer stays stopped until it is shown or a saved play is loaded, so most
 * tests call DoShow before DoUpdate.
 */
#include "QuestLayerTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstHintSteps.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/SceneTransform.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Support/FakeRender.h"

#include <tinyxml.h>

#include <memory>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::Frame;
using quest_test::LayerRow;
using quest_test::QuestTest;
using quest_test::TheRender;

// The picture "clock": five door frames of different sizes, a bird's idle and flight frames, and
// a frame row the picture set lacks. Records are listed in this order, z = ind x 100.
const std::vector<LayerRow> kClock = {
    {"door/back", 0, 0, 300, 300, 0, 0xFF202020u},   {"door/anim/1", 100, 200, 10, 10, 1, 0xFFFF0000u},
    {"door/anim/2", 105, 195, 20, 10, 2, 0xFF00FF00u}, {"door/anim/3", 100, 200, 10, 30, 3, 0xFF0000FFu},
    {"door/anim/4", 100, 200, 10, 10, 4, 0xFFFFFF00u}, {"door/anim/5", 100, 200, 10, 10, 5, 0xFF00FFFFu},
    {"lamp_fx/1", 10, 10, 4, 4, 6},                    {"lamp_fx/2", 10, 10, 4, 4, 7},
    {"bird/idle/1", 400, 100, 8, 8, 8, 0xFFFF0000u},   {"bird/idle/2", 400, 100, 8, 8, 9, 0xFF00FF00u},
    {"bird/fly/1", 410, 90, 16, 16, 10, 0xFF0000FFu},  {"bird/fly/2", 412, 92, 16, 16, 11, 0xFFFFFFFFu},
    {"bird/fly/3", 414, 94, 16, 16, 12, 0xFFFF00FFu},  {"bird/hop/1", 400, 100, 4, 4, 13},
    {"door/bell/1", 0, 0, 2, 2, 14},                   {"door/bell/2", 0, 0, 2, 2, 15},
    {"door/bell/3", 0, 0, 2, 2, 16},
};

// The owner of the descriptions (the picture set's pictures, the registry of the end groups) and of
// the runtime layers (the end groups they run).
class Owner : public QstLayerDataListener, public QstLayerListener
{
public:
    Owner() : set(L"data.dat/scenes/clock") {}
    std::wstring DoGetLayerOwnerDesc() override { return L"door.open"; }
    bool DoLayerRegActionData(QstActionData* data) override
    {
        // The raw pointer is owned from here on, and the list keeps the order of registration, in
        // which a group comes before the actions inside it.
        registered.emplace_back(data);
        return true;
    }
    render::Image* DoLayerTakeTexture(const std::wstring& name) override { return set.TakeTexture(name); }
    void DoLayerRunAction(const std::wstring& group) override { runs.push_back(group); }

    PsdItemSet set;
    std::vector<std::unique_ptr<QstActionData>> registered;
    std::vector<std::wstring> runs;
};

class AnimLayers : public quest_test::LayerKindTest
{
protected:
    void SetUp() override
    {
        UsePicture("clock", kClock);
        owner = std::make_unique<Owner>();
        // A frame whose picture the set does not have.
        SLoadLayerData missing;
        // Appended after the picture's own records, so it becomes the sixth and last frame of
        // door/anim and has a record but no picture.
        missing.name = L"door/anim/6";
        missing.z = 1400;
        missing.x = 100, missing.y = 200;
        layers.records.push_back(missing);
    }
    void TearDown() override
    {
        owner.reset();
        // The zoom is not part of the fixture, so a test that changed it would otherwise pass it
        // on to the next one.
        SetSceneZoom(1.0f);
    }

    template <class Data> std::unique_ptr<Data> Read(const std::string& xml, QstFieldLayer* field = nullptr)
    {
        auto data = LayerKindTest::Read<Data>(owner.get(), xml, field);
        ok = data != nullptr;
        return data;
    }
    // A runtime layer owning a read and loaded description, placed where the reader said.
    template <class Layer, class Data> std::unique_ptr<Layer> Make(const std::string& xml)
    {
        // Reading also leaves the layer's place in position, which is used below. A refused
        // element gives null here, so callers check the layer before they use it.
        std::unique_ptr<Data> data = Read<Data>(xml);
        if (!data)
            return nullptr;
        data->m_isLoaded = true;
        data->DoLoadResources();
        // The layer takes the description over as a raw pointer. A copy made by Duplicate points
        // at the same description, so changing m_animData in a test reaches both.
        auto layer = std::make_unique<Layer>(owner.get(), data.release());
        layer->m_x = position.x;
        layer->m_y = position.y;
        return layer;
    }
    static int Index(const QstAnimLayer& layer)
    {
        // The current frame is a pointer into the description's frame vector, so its distance from
        // the start is the index; -1 stands for no frame.
        return layer.m_curFrame ? int(layer.m_curFrame - layer.m_animData->m_frames.data()) : -1;
    }
    static int Index(const QstMultiAnimLayer& layer)
    {
        if (!layer.m_curFrame)
            return -1;
        // Each item has its own frame vector, so the subtraction is valid only with the item the
        // layer is in now.
        const auto& frames = layer.m_animData->m_items[size_t(layer.m_itemIndex)].frames;
        return int(layer.m_curFrame - frames.data());
    }
    // The corner and the centre of a drawn quad, with the half-pixel device offset taken back.
    static math::Point2<float> Corner(const render::test::DrawRecord& d)
    {
        return {d.vertices[0].x + render::kPixelCentreOffset, d.vertices[0].y + render::kPixelCentreOffset};
    }
    static math::Point2<float> Middle(const render::test::DrawRecord& d)
    {
        // The centre is the average of the four corners, which holds for a scaled quad as well as
        // for a plain one.
        float x = 0, y = 0;
        for (size_t i = 0; i < 4; ++i)
            x += d.vertices[i].x, y += d.vertices[i].y;
        return {x / 4 + render::kPixelCentreOffset, y / 4 + render::kPixelCentreOffset};
    }

    std::unique_ptr<Owner> owner;
    bool ok = false;
};

// ---- reading

TEST_F(AnimLayers, TheMaskTakesItsFramesInSetOrderRelativeToTheirUnion)
{
    // The field is passed to the reader so that the description can be attached to a record; reads
    // without a field leave that out.
    QstFieldLayer field(nullptr);
    auto data = Read<QstAnimLayerData>("<Anim anim_mask=\"door/anim/\" over=\"1\"/>", &field);
    ASSERT_TRUE(data);
    // Frames 1 to 6 (the last without picture); door/back does not begin with the mask.
    ASSERT_EQ(data->m_frames.size(), 6u);
    EXPECT_EQ(data->m_frames[1].name, L"door/anim/2");
    EXPECT_EQ(position.x, 100.0f);
    EXPECT_EQ(position.y, 195.0f);
    // An offset is the record's corner less the corner of the union, (100, 195): frame 1 gives
    // (100 - 100, 200 - 195) = (0, 5) and frame 2 gives (105 - 100, 195 - 195) = (5, 0).
    const float offsets[][2] = {{0, 5}, {5, 0}, {0, 5}, {0, 5}, {0, 5}, {0, 5}};
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(data->m_frames[i].x, offsets[i][0]) << i;
        EXPECT_EQ(data->m_frames[i].y, offsets[i][1]) << i;
    }
    // Records under the mask are marked as used, including the one without a picture; the other
    // records must stay unmarked.
    for (const SLoadLayerData& record : layers.records)
        EXPECT_EQ(record.used, record.name.starts_with(L"door/anim/")) << base::WStringToString(record.name, 1);
    // Drawn at the first frame's record, attached there only.
    EXPECT_EQ(data->m_zOrder, 100);
    // Record 0 is door/back, so the first frame of the animation is record 1.
    EXPECT_EQ(layers.records[1].fieldLayers.size(), 1u);
    EXPECT_TRUE(layers.records[2].fieldLayers.empty());
    EXPECT_TRUE(data->m_isDrawOnTop) << "over";
    EXPECT_TRUE(data->m_isIgnoreBRect) << "door/anim is not a back layer";
    EXPECT_EQ(data->m_frameTime, 0.05f);
    EXPECT_EQ(data->DoGetStringDesc(), L"door/anim/");
    EXPECT_TRUE(data->m_endGroupName.empty()) << "no actions inside";

    // A second layer on the same record draws above the first.
    auto again = Read<QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>", &field);
    ASSERT_TRUE(again);
    // The order is the record's z, 100, plus the one layer already attached to it.
    EXPECT_EQ(again->m_zOrder, 101);

    // The union of the frames' boxes: (100, 195) to (125, 230); the frame without picture is
    // logged and counts 0 x 0.
    data->m_isLoaded = true;
    // The box size is checked after loading because it comes from the pictures. Frame 2 sets the
    // right edge at 105 + 20 and frame 3 the bottom at 200 + 30, which gives 25 x 35 from the
    // corner (100, 195).
    data->DoLoadResources();
    EXPECT_EQ(data->m_width, 25.0f);
    EXPECT_EQ(data->m_height, 35.0f);
    EXPECT_EQ(LogLines(L"Image not found: \"data.dat/scenes/clockdoor/anim/6\""), 1);
    EXPECT_EQ(data->m_frames[5].image, nullptr);
    data->DoReleaseResources();
    EXPECT_EQ(data->m_frames[0].image, nullptr);

    // The trailing '/' is dropped for the name flags: lamp_fx is not mouse-visible.
    auto lamp = Read<QstAnimLayerData>("<Anim anim_mask=\"lamp_fx/\"/>");
    ASSERT_TRUE(lamp);
    EXPECT_FALSE(lamp->m_isMouseVisible);
}

TEST_F(AnimLayers, ElementsThatAreRefused)
{
    // Refusals take two ways out: a missing or empty attribute is reported as an error of the
    // element, while a mask that matches no record goes to the log. In the last case the first
    // item is good, but one bad item refuses the whole element.
    const struct
    {
        const char* xml;
        const char* report;
        const wchar_t* log;
    } cases[] = {
        {"<Anim/>", "anim_mask", nullptr},
        {"<Anim anim_mask=\"\"/>", "Mask can't by empty", nullptr},
        {"<Anim anim_mask=\"cellar/\"/>", nullptr, L"No one layer match mask: \"cellar/\""},
        {"<MultiAnim time2=\"1\"/>", "time1", nullptr},
        {"<MultiAnim time1=\"1\"/>", "time2", nullptr},
        {"<MultiAnim time1=\"1\" time2=\"1\"><AnimItem/></MultiAnim>", "anim_mask", nullptr},
        {"<MultiAnim time1=\"1\" time2=\"1\"><AnimItem anim_mask=\"\"/></MultiAnim>", "Mask can't by empty",
         nullptr},
        {"<MultiAnim time1=\"1\" time2=\"1\"><AnimItem anim_mask=\"bird/idle/\"/><AnimItem anim_mask=\"cat/\"/>"
         "</MultiAnim>",
         nullptr, L"No one layer match mask: \"cat/\""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        m_log.entries.clear();
        QstFieldLayer field(nullptr);
        // Elements of the other kind begin with <Multi, so this prefix is enough to choose the
        // reader.
        if (std::string(c.xml).starts_with("<Anim"))
            EXPECT_FALSE(Read<QstAnimLayerData>(c.xml, &field));
        else
            EXPECT_FALSE(Read<QstMultiAnimLayerData>(c.xml, &field));
        if (c.report)
        {
            ASSERT_FALSE(reports.empty());
            EXPECT_NE(reports.back().find(c.report), std::string::npos) << reports.back();
        }
        else
        {
            EXPECT_TRUE(reports.empty());
        }
        if (c.log)
        {
            EXPECT_EQ(LogLines(c.log), 1);
        }
    }
}

TEST_F(AnimLayers, AFrameTimeOfZeroOrLessIsOneFramePerUpdate)
{
    for (const char* time : {"0", "-1", "none"})
    {
        SCOPED_TRACE(time);
        m_log.entries.clear();
        auto layer = Make<QstAnimLayer, QstAnimLayerData>(std::string("<Anim anim_mask=\"door/anim/\" "
                                                                      "anim_frame_time=\"") +
                                                          time + "\"/>");
        ASSERT_TRUE(layer);
        // Zero, negative and unreadable times all become 1/60 s, with one log entry made while
        // reading. Updates of the same length then move on by one frame each.
        EXPECT_FLOAT_EQ(layer->m_animData->m_frameTime, 1 / 60.0f);
        EXPECT_EQ(LogLines(L"Animation \"door/anim/\""), 1);
        layer->DoShow();
        for (int i = 1; i <= 3; ++i)
        {
            layer->DoUpdate(1 / 60.0f);
            EXPECT_EQ(Index(*layer), i);
        }
    }
}

// ---- stepping

TEST_F(AnimLayers, PassesOnceLoopedAndPingPongWithTheEndGroupAtEveryPassEnd)
{
    // Three frames of 1/16 s, updates of 1/32 s (both exact in binary).
    const struct
    {
        // A frame lasts two updates. Three frames end their pass at the sixth update; a ping-pong
        // pass shows 0, 1, 2, 1, 0 and ends at the tenth. With loop the pass end puts the time
        // back to 0, so frame 0 is shown at that update and at the next.
        const char* attributes;
        float dt;
        std::vector<int> frames;
        int ends;
        bool stopped;
    } cases[] = {
        {"", 1 / 32.0f, {0, 1, 1, 2, 2, 2, 2, 2}, 1, true},
        {"ping_pong=\"1\"", 1 / 32.0f, {0, 1, 1, 2, 2, 1, 1, 0, 0, 0, 0, 0}, 1, true},
        {"loop=\"1\"", 1 / 32.0f, {0, 1, 1, 2, 2, 0, 0, 1, 1, 2, 2, 0}, 2, false},
        {"loop=\"1\" ping_pong=\"1\"", 1 / 32.0f, {0, 1, 1, 2, 2, 1, 1, 0, 0, 0, 0, 1}, 1, false},
        // An overrun restarts the pass at 0: the excess is not carried into the next one.
        {"loop=\"1\"", 0.4f, {0, 0, 0}, 3, false},
        {"loop=\"1\"", 0.17f, {2, 0, 2, 0}, 2, false},
    };
    quest_test::FakeActionKind fake;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attributes << " dt " << c.dt);
        // The Fake element inside is what makes the description create an end group; without an
        // action there would be no runs to count.
        auto layer = Make<QstAnimLayer, QstAnimLayerData>(
            std::string("<Anim anim_mask=\"door/bell/\" anim_frame_time=\"0.0625\" ") + c.attributes +
            "><Fake name=\"ring\"/></Anim>");
        ASSERT_TRUE(layer);
        ASSERT_EQ(layer->m_animData->m_frames.size(), 3u);
        // The owner is shared by the cases, so its runs are cleared before each of them.
        owner->runs.clear();
        layer->DoShow();
        std::vector<int> seen;
        for (size_t i = 0; i < c.frames.size(); ++i)
        {
            layer->DoUpdate(c.dt);
            seen.push_back(Index(*layer));
        }
        EXPECT_EQ(seen, c.frames);
        // An update ends at most one pass, however long it is: 0.4 s covers more than two passes
        // of 0.1875 s, yet three such updates run the group three times.
        EXPECT_EQ(int(owner->runs.size()), c.ends);
        for (const std::wstring& run : owner->runs)
            EXPECT_EQ(run, L"door.open_OnAnimEnd");
        EXPECT_EQ(layer->m_isStopped, c.stopped);
    }
}

TEST_F(AnimLayers, TheEndGroupIsMadeFromTheActionsInsideAndRegistered)
{
    quest_test::FakeActionKind fake;
    auto data = Read<QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"><Fake/><Fake/></Anim>");
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_endGroupName, L"door.open_OnAnimEnd");
    // The group is registered first and its actions after it, so index 0 is the group. Its name is
    // the owner's description followed by _OnAnimEnd.
    ASSERT_EQ(owner->registered.size(), 3u) << "the group and its two actions";
    EXPECT_EQ(owner->registered[0]->GetName(), L"door.open_OnAnimEnd");

    // Without an owner there is nobody to register with.
    Element e("<Anim anim_mask=\"door/anim/\"><Fake/></Anim>");
    QstAnimLayerData alone(nullptr, 0);
    // Reading still succeeds without an owner; the layer just gets no end group, so the end of a
    // pass has nothing to run.
    ASSERT_TRUE(alone.DoParce(e.View(), layers, L"", &position, nullptr));
    EXPECT_TRUE(alone.m_endGroupName.empty());
}

TEST_F(AnimLayers, MadeStoppedAndEveryShowRestartsLeavingTheFadeToRun)
{
    auto layer = Make<QstAnimLayer, QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>");
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->m_isStopped);
    EXPECT_EQ(Index(*layer), -1);
    layer->DoUpdate(1.0f);
    EXPECT_EQ(Index(*layer), -1) << "a layer never shown does not run";
    EXPECT_TRUE(Draw(*layer, Centre(*layer)).empty());
    // A copy shares the description but has its own play state, and it starts stopped like any new
    // layer.
    std::unique_ptr<QstLayer> copy(layer->Duplicate());
    auto* anim = dynamic_cast<QstAnimLayer*>(copy.get());
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(anim->m_animData, layer->m_animData);
    EXPECT_TRUE(anim->m_isStopped);

    // The first call hides the layer at once, which puts the alpha at 0. The second shows it with
    // a fade: the animation restarts straight away, while the alpha still has to climb.
    layer->SetVisible(false, true);
    layer->SetVisible(true, false);
    EXPECT_FALSE(layer->m_isStopped);
    EXPECT_EQ(Index(*layer), 0);
    EXPECT_EQ(layer->m_alpha, 0.0f) << "the show leaves the alpha alone";
    // The fade gains 2 per second, so 0.26 s gives 0.52. The same time divided by 0.05 s per frame
    // is 5.2, which is frame index 5, the one without a picture.
    layer->DoUpdate(0.26f);
    EXPECT_FLOAT_EQ(layer->m_alpha, 0.52f);
    EXPECT_EQ(Index(*layer), 5);
    // Drawn at full colour while it fades in.
    layer->m_animData->m_color = {1, 1, 1, 0.5f};
    const auto draws = Draw(*layer, Centre(*layer));
    ASSERT_TRUE(draws.empty()) << "frame 6 has no picture";
    // The time is now 1.26 s, well past the pass of 6 x 0.05 = 0.3 s, so the layer stops.
    layer->DoUpdate(1.0f);
    EXPECT_TRUE(layer->m_isStopped);
    EXPECT_EQ(Index(*layer), 5) << "a forward pass rests on its last frame";

    layer->SetVisible(false, false);
    layer->SetVisible(true, false);
    EXPECT_FALSE(layer->m_isStopped);
    EXPECT_EQ(Index(*layer), 0);
    EXPECT_EQ(layer->m_time, 0.0f);
    const auto first = Draw(*layer, Centre(*layer));
    ASSERT_EQ(first.size(), 1u);
    // The colour comes from the description alone. The layer's own fade alpha must not be
    // multiplied in, or an animation would fade in where it is meant to appear at full colour.
    EXPECT_EQ(first[0].vertices[0].diffuse, render::PackColor({1, 1, 1, 0.5f})) << "colour, no fade alpha";
}

TEST_F(AnimLayers, FramesAtTheirPlaceScaledOffsetsUnderAZoomAndUndistorted)
{
    auto layer = Make<QstAnimLayer, QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>");
    ASSERT_TRUE(layer);
    layer->DoShow();
    // The time falls exactly on a frame boundary, where the later frame is shown: 0.05 / 0.05
    // gives index 1.
    layer->DoUpdate(0.05f);
    ASSERT_EQ(Index(*layer), 1);
    // A plain translation: the frame's top-left corner at its place in the picture set.
    auto draws = Draw(*layer, Centre(*layer));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_FLOAT_EQ(Corner(draws[0]).x, 105.0f);
    EXPECT_FLOAT_EQ(Corner(draws[0]).y, 195.0f);
    EXPECT_EQ(draws[0].texture, layer->m_curFrame->image->GetTexture());
    // The mesh has the size of the whole scene. The check is that the frame is still drawn once
    // with it, not where its corners end up.
    TModGraph mesh(1024, 768);
    EXPECT_EQ(Draw(*layer, Centre(*layer), &mesh).size(), 1u) << "a distorted scene still shows the frame";

    // Scaled about the box centre (112.5, 212.5): the frame's centre offset (2.5, -12.5) times the
    // zoom.
    for (float zoom : {1.0f, 2.0f})
    {
        SCOPED_TRACE(zoom);
        SetSceneZoom(zoom);
        // The box is 25 x 35 at (100, 195), so its centre is (112.5, 212.5). Frame 2's centre in
        // the box is (15, 5), which is (2.5, -12.5) from the middle.
        math::Transform2D t;
        t.Scale(2, 2);
        t.Translate(112.5f, 212.5f);
        draws = Draw(*layer, t);
        ASSERT_EQ(draws.size(), 1u);
        // The offset follows the scene zoom and not the transform's own scale: at zoom 1 the
        // frame's centre is at (115, 200), at zoom 2 at (117.5, 187.5). The frame's own size does
        // follow the transform, 20 x 2 = 40 in both cases.
        EXPECT_NEAR(Middle(draws[0]).x, 112.5f + 2.5f * zoom, 1e-3);
        EXPECT_NEAR(Middle(draws[0]).y, 212.5f - 12.5f * zoom, 1e-3);
        EXPECT_NEAR(draws[0].vertices[1].x - draws[0].vertices[0].x, 40.0f, 1e-3) << "the frame scaled by 2";
    }
    layer->m_animData->m_isNoDraw = true;
    EXPECT_TRUE(Draw(*layer, Centre(*layer)).empty());
}

TEST_F(AnimLayers, HitsFollowTheCurrentFrameInsideTheBox)
{
    auto layer = Make<QstAnimLayer, QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>");
    ASSERT_TRUE(layer);
    EXPECT_FALSE(layer->DoIsPointVisible(1, 6)) << "no current frame";
    layer->DoShow();
    // Frame 1 lies at (0, 5) in the box, 10 x 10; frame 2 at (5, 0), 20 x 10.
    const struct
    {
        int frame, x, y;
        bool hit;
    } cases[] = {{0, 0, 5, true},  {0, 9, 14, true}, {0, 10, 5, false}, {0, 0, 4, false},
                 {1, 24, 0, true}, {1, 4, 0, false}, {1, 25, 0, false}, {5, 0, 5, false}};
    for (const auto& c : cases)
    {
        // The frame is set directly, so the cases do not depend on stepping. Points are relative
        // to the box, and the far edges are outside: frame 2 runs from x = 5 to 24, so 25 misses.
        // Frame index 5 has no picture and is not hit even at its corner.
        layer->m_curFrame = &layer->m_animData->m_frames[size_t(c.frame)];
        EXPECT_EQ(layer->DoIsPointVisible(c.x, c.y), c.hit) << c.frame << " at " << c.x << "," << c.y;
    }
}

TEST_F(AnimLayers, PlayAndTimeAreSavedAndRestored)
{
    auto layer = Make<QstAnimLayer, QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>");
    ASSERT_TRUE(layer);
    const auto save = [&]
    {
        QstXmlElement writer("Layer", QstXmlErrorCallback());
        EXPECT_TRUE(layer->DoSaveToProfile(writer));
        // The element is null when nothing was written, as for a layer stopped at 0, and whoever
        // takes it from the writer deletes it.
        TiXmlElement* e = writer.GetElement();
        std::string out;
        for (const char* name : {"play", "time"})
            if (const char* value = e ? e->Attribute(name) : nullptr)
                out += std::string(out.empty() ? "" : " ") + name + "=" + value;
        delete e;
        return out;
    };
    EXPECT_EQ(save(), "") << "stopped at 0";
    layer->DoShow();
    layer->DoUpdate(0.07f);
    // The play attribute is written while the layer runs, and the time when it is not 0.
    EXPECT_EQ(save(), "play=1 time=0.07");
    layer->DoUpdate(1.0f);
    // The saved time is the plain sum 0.07 + 1.0 and is not cut to the pass length of 0.3 s; the
    // clamp to the last frame happens on loading.
    EXPECT_EQ(save(), "time=1.07") << "stopped at its end";

    // The cases run in order on one layer. The second has no time and so keeps frame 1 from the
    // first, which means that changing the order would change what it expects. The mere presence
    // of play starts the layer, and a negative or unreadable time counts as 0.
    const struct
    {
        const char* attributes;
        bool ok, stopped;
        int frame;
    } loads[] = {
        {"play=\"1\" time=\"0.07\"", true, false, 1},
        {"play=\"0\"", true, false, 1}, // the value is not read; no time keeps the frame
        {"time=\"0.07\"", true, true, 1},
        {"time=\"9\"", true, true, 5}, // clamped to the last frame
        {"play=\"1\" time=\"-3\"", true, false, 0},
        {"play=\"1\" time=\"nan\"", true, false, 0},
    };
    for (const auto& c : loads)
    {
        SCOPED_TRACE(c.attributes);
        Element e(std::string("<Layer ") + c.attributes + "/>");
        QstXmlElement reader = e.View();
        EXPECT_EQ(layer->DoLoadFromProfile(reader), c.ok);
        EXPECT_EQ(layer->m_isStopped, c.stopped);
        EXPECT_EQ(Index(*layer), c.frame);
    }
    // A restored running one goes on from its time.
    Element e("<Layer play=\"1\" time=\"0.07\"/>");
    QstXmlElement reader = e.View();
    layer->DoLoadFromProfile(reader);
    // 0.07 + 0.05 gives 0.12 s, which is index 2. A load that set the frame without the time would
    // show index 1 here.
    layer->DoUpdate(0.05f);
    EXPECT_EQ(Index(*layer), 2);
}

// The mask is compared with the beginning of each frame name: door/an takes all six, hall/ takes
// none, and the empty mask fits everything. A mask that takes just some of the frames, 1 of 6
// here, counts as no match but is logged, since the animation cannot be split.
TEST_F(AnimLayers, AVisibleGroupTakesAllFramesOrNone)
{
    auto data = Read<QstAnimLayerData>("<Anim anim_mask=\"door/anim/\"/>");
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"g", L"door/an"));
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"g", L""));
    EXPECT_FALSE(data->DoIsInVisibleGroup(L"g", L"hall/"));
    EXPECT_EQ(LogLines(L"DoIsInVisibleGroup"), 0);
    EXPECT_FALSE(data->DoIsInVisibleGroup(L"g", L"door/anim/1"));
    EXPECT_EQ(LogLines(L"DoIsInVisibleGroup(theGroupName=\"g\", theMask=\"door/anim/1\") match 1/6 layers for "
                       L"Anim layer (\"door/anim/1\")"),
              1);
}

// ---- hint steps, through a scene

class AnimScenes : public QuestTest
{
protected:
    void SetUp() override { WritePicture("clock", kClock); }
    // The state text goes into a scene with one item, door, which starts in the state open. A
    // failed Init is recorded as a test failure, but the scene is still returned.
    std::unique_ptr<QstScene> Load(const std::string& state)
    {
        WriteScene("clock", "<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"open\">" + state +
                                "</Item><Field name=\"main\" mask=\"door/\"/></Scene>");
        auto scene = std::make_unique<QstScene>(L"clock");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        return scene;
    }
    // Gives the first layer of the start state, or null if the state has none, so callers check it
    // before asking for the animation inside.
    static QstFieldItemLayer* FieldLayer(QstScene& scene)
    {
        QstItemState* state = scene.GetItem(L"door")->GetState(L"open");
        return state->m_layers.empty() ? nullptr : state->m_layers.front();
    }
    quest_test::FakeActionKind fake;
};

TEST_F(AnimScenes, ARunningOnceAnimationOffersItsStatesClickAtTheFront)
{
    // A step is offered while the layer runs a single pass; a stopped or looping one adds nothing,
    // and no_hint on the state holds it back unless the layer has force_hint. The first two rows
    // both carry a text and a scene, but hit 5 passes on the text as the popup field and hit 1
    // passes on the scene as the target.
    const struct
    {
        const char* state;
        bool running;
        size_t steps;
        const wchar_t* popup;
        const wchar_t* target;
    } cases[] = {
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/><OnClick><Fake hit=\"5\" text=\"desk\" "
         "scene=\"x\"/></OnClick></State>",
         true, 2, L"desk", L""},
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/><OnClick><Fake hit=\"1\" scene=\"yard\" "
         "text=\"t\"/></OnClick></State>",
         true, 2, L"", L"yard"},
        // Whatever the hit code.
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/></State>", true, 2, L"", L""},
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/></State>", false, 1, L"", L""},
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\" loop=\"1\"/></State>", true, 1, L"", L""},
        {"<State name=\"open\" no_hint=\"1\"><Anim anim_mask=\"door/anim/\"/></State>", true, 1, L"", L""},
        {"<State name=\"open\" no_hint=\"1\"><Anim anim_mask=\"door/anim/\" force_hint=\"1\"/></State>", true,
         2, L"", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto scene = Load(c.state);
        QstFieldItemLayer* fieldLayer = FieldLayer(*scene);
        ASSERT_NE(fieldLayer, nullptr);
        auto* anim = dynamic_cast<QstAnimLayer*>(fieldLayer->GetLayer());
        ASSERT_NE(anim, nullptr);
        EXPECT_TRUE(anim->m_isStopped) << "the start state's animation waits for a show";
        if (c.running)
            anim->DoShow();
        // One blank entry is in the list beforehand, so a size of 2 means that a step was added,
        // and reading it with front() shows that it went before the existing entry.
        std::list<SAvailClick> clicks(1);
        anim->DoGetAvailSteps(clicks, false, 4, fieldLayer);
        ASSERT_EQ(clicks.size(), c.steps);
        if (c.steps < 2)
            continue;
        const SAvailClick& step = clicks.front();
        EXPECT_EQ(step.layer, fieldLayer);
        EXPECT_EQ(step.field, scene->GetField(L"main"));
        EXPECT_EQ(step.item, scene->GetItem(L"door"));
        EXPECT_EQ(step.state, scene->GetItem(L"door")->GetState(L"open"));
        EXPECT_EQ(step.popupField, c.popup);
        EXPECT_EQ(step.targetScene, c.target);
        EXPECT_EQ(step.depth, 4);
        EXPECT_TRUE(step.layerClick);
        EXPECT_FALSE(step.blocksHint);
    }
}

// There is exactly one click in both rows, so the animation's click stands in for a missing click
// of the state and is not added beside it. The layerClick flag tells which of the two it was.
TEST_F(AnimScenes, TheFieldAsksTheAnimationWhenTheStateOffersNoClick)
{
    const struct
    {
        const char* state;
        bool layerClick;
    } cases[] = {
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/></State>", true},
        {"<State name=\"open\"><Anim anim_mask=\"door/anim/\"/><OnClick><Fake hit=\"3\"/></OnClick></State>", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        auto scene = Load(c.state);
        QstFieldItemLayer* fieldLayer = FieldLayer(*scene);
        ASSERT_NE(fieldLayer, nullptr);
        // The animation has to be running, since a stopped one offers no click and the first row
        // would come back empty.
        fieldLayer->GetLayer()->DoShow();
        SAvailClicks clicks;
        SAvailUses uses;
        fieldLayer->DoGetAvailSteps({}, clicks, uses, false, 2);
        ASSERT_EQ(clicks.size(), 1u) << "the state's own click, or the animation's";
        EXPECT_EQ(clicks.front().layerClick, c.layerClick);
    }
}

TEST_F(AnimScenes, TheEndGroupRunsDelayedThroughTheScene)
{
    auto scene = Load("<State name=\"open\"><Anim anim_mask=\"door/anim/\" anim_frame_time=\"0.0625\">"
                      "<Fake updates=\"3\"/></Anim></State>");
    ASSERT_NE(scene->GetActionData(L"door.open_OnAnimEnd"), nullptr);
    auto* anim = dynamic_cast<QstAnimLayer*>(FieldLayer(*scene)->GetLayer());
    ASSERT_NE(anim, nullptr);
    anim->DoShow();
    // The pass takes at most a few sixteenths of a second, so one second ends it. The group must
    // be waiting in the scene's queue afterwards and not have run inside the layer's update.
    anim->DoUpdate(1.0f);
    ASSERT_EQ(scene->m_delayedActions.size(), 1u) << "layer end events start at the next action update";
    EXPECT_EQ(scene->m_delayedActions.front()->GetData()->GetName(), L"door.open_OnAnimEnd");
}

// Saves a state with running layers, loads the text into a freshly built scene and checks that the
// animation goes on from where it was. The saved entries carry the layer's position in the state:
// the plain image is 0 and writes nothing, so the entries are 1 and 2.
TEST_F(AnimScenes, ARunningAnimationOfTheStartStateComesBackFromItsSavedState)
{
    const std::string state = "<State name=\"open\"><Image image=\"door/back\"/><Anim anim_mask=\"door/anim/\" "
                              "loop=\"1\"/><MultiAnim time1=\"5\" time2=\"1\"><AnimItem anim_mask=\"bird/idle/\" "
                              "loop=\"1\"/></MultiAnim></State>";
    auto scene = Load(state);
    QstItemState* open = scene->GetItem(L"door")->GetState(L"open");
    std::vector<QstLayer*> layers;
    for (QstFieldItemLayer* layer : open->m_layers)
        layers.push_back(layer->GetLayer());
    ASSERT_EQ(layers.size(), 3u);
    auto* anim = dynamic_cast<QstAnimLayer*>(layers[1]);
    auto* multi = dynamic_cast<QstMultiAnimLayer*>(layers[2]);
    ASSERT_TRUE(anim && multi);
    anim->DoShow();
    // 0.125 s at 0.05 s per frame is 2.5, so frame index 2 is showing when the state is saved. The
    // times are exact in binary, which keeps the saved text short.
    anim->DoUpdate(0.125f);
    multi->DoShow();
    multi->DoUpdate(0.0625f);

    QstXmlElement writer("State", QstXmlErrorCallback());
    ASSERT_TRUE(open->SaveToProfile(writer));
    TiXmlPrinter printer;
    // Stream printing leaves out line breaks and indents, so the whole text can be compared as one
    // string.
    printer.SetStreamPrinting();
    ASSERT_NE(writer.GetElement(), nullptr);
    writer.GetElement()->Accept(&printer);
    EXPECT_EQ(std::string(printer.CStr()),
              "<State><Layer play=\"1\" time=\"0.125\" idx=\"1\" /><Layer play=\"1\" time=\"0.0625\" idx=\"2\" "
              "/></State>");

    // A fresh scene: its start state's layers wait stopped until the saved play starts them.
    auto again = Load(state);
    QstItemState* restored = again->GetItem(L"door")->GetState(L"open");
    auto* anim2 = dynamic_cast<QstAnimLayer*>((*std::next(restored->m_layers.begin()))->GetLayer());
    ASSERT_NE(anim2, nullptr);
    EXPECT_TRUE(anim2->m_isStopped);
    Element e(printer.CStr());
    ASSERT_TRUE(restored->LoadFromProfile(e.View()));
    // The writer's element is deleted by the test. The printer holds its own text, so this does
    // not touch what was parsed from it.
    delete writer.GetElement();
    EXPECT_FALSE(anim2->m_isStopped);
    EXPECT_EQ(anim2->m_curFrame, &anim2->m_animData->m_frames[2]);
    // The time becomes 0.125 + 0.05 = 0.175 s, which is index 3.
    anim2->DoUpdate(0.05f);
    EXPECT_EQ(anim2->m_curFrame, &anim2->m_animData->m_frames[3]) << "it goes on from its time";
}

TEST_F(AnimScenes, TheStartStatesAnimationsStayStoppedUntilASavedPlayRunsThem)
{
    const std::string state = "<State name=\"open\"><Anim anim_mask=\"door/anim/\"/><MultiAnim time1=\"5\" "
                              "time2=\"1\"><AnimItem anim_mask=\"bird/idle/\" loop=\"1\"/></MultiAnim></State>";
    // The time in a running row already includes the first of the two updates: 0.125 + 0.03 =
    // 0.155. Here the frames come from the picture alone, without the sixth one that AnimLayers
    // adds, so a pass is 0.25 s and a saved time of 0.3 rests on the last index, 4.
    const struct
    {
        const char* what;
        const char* saved; // the state's saved layers, or none
        bool running;
        int frame; // -1: none, nothing is drawn
        float time;
    } cases[] = {
        {"a fresh scene", nullptr, false, -1, 0.0f},
        {"saved before it ever ran", "<State/>", false, -1, 0.0f},
        {"saved running", "<State><Layer play=\"1\" time=\"0.125\" idx=\"0\"/></State>", true, 3, 0.155f},
        {"saved after its one pass", "<State><Layer time=\"0.3\" idx=\"0\"/></State>", false, 4, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The bird's frames stand in a field of their own.
        WriteScene("clock", "<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"open\">" + state +
                                "</Item><Field name=\"main\" mask=\"door/\"/><Field name=\"perch\" "
                                "mask=\"bird/\"/></Scene>");
        auto scene = std::make_unique<QstScene>(L"clock");
        ASSERT_TRUE(scene->Init()) << scene->GetLoadError();
        QstItemState* open = scene->GetItem(L"door")->GetState(L"open");
        ASSERT_EQ(open->m_layers.size(), 2u);
        auto* anim = dynamic_cast<QstAnimLayer*>(open->m_layers.front()->GetLayer());
        auto* multi = dynamic_cast<QstMultiAnimLayer*>(open->m_layers.back()->GetLayer());
        ASSERT_TRUE(anim && multi);
        // Being visible and being started are separate things: the layer is shown but has no frame
        // until something starts it.
        ASSERT_TRUE(anim->IsVisible()) << "the start state is shown from the start";
        if (c.saved)
        {
            Element e(c.saved);
            ASSERT_TRUE(open->LoadFromProfile(e.View()));
        }
        for (int i = 0; i < 2; ++i)
        {
            scene->GetField(L"main")->Update(0.03f);
            scene->GetField(L"perch")->Update(0.03f);
        }
        EXPECT_EQ(!anim->m_isStopped, c.running);
        EXPECT_EQ(anim->m_curFrame ? int(anim->m_curFrame - anim->m_animData->m_frames.data()) : -1, c.frame);
        // The second update adds the last 0.03 s for a running layer, 0.185 in total, which is
        // frame index 3. A stopped layer keeps the saved time through both updates.
        EXPECT_FLOAT_EQ(anim->m_time, c.time + (c.running ? 0.03f : 0.0f));
        EXPECT_TRUE(multi->m_isStopped) << "nothing saved for it";
        EXPECT_EQ(multi->m_curFrame, nullptr);
    }
}

// Animations start when an item changes into their state, not when a state is merely set. The test
// sets the state the item already has, then changes to the other and back, and watches which of
// the two animations runs.
TEST_F(AnimScenes, EnteringAStateStartsItsAnimationsAndTheStateAnItemIsInCannotBeEnteredAgain)
{
    WriteScene("clock", "<Scene ambient_sounds=\"x\"><Item name=\"door\" start_state=\"open\">"
                        "<State name=\"open\"><Anim anim_mask=\"door/anim/\"/></State>"
                        "<State name=\"shut\"><Anim anim_mask=\"door/bell/\" loop=\"1\"/></State>"
                        "</Item><Field name=\"main\" mask=\"door/\"/></Scene>");
    QstScene scene(L"clock");
    ASSERT_TRUE(scene.Init()) << scene.GetLoadError();
    QstItem* door = scene.GetItem(L"door");
    auto anim = [&](const wchar_t* name)
    { return dynamic_cast<QstAnimLayer*>(door->GetState(name)->m_layers.front()->GetLayer()); };
    QstAnimLayer* open = anim(L"open");
    QstAnimLayer* shut = anim(L"shut");
    ASSERT_TRUE(open && shut);
    QstField* field = scene.GetField(L"main");

    // Setting the state the item is in is no entering: nothing starts.
    EXPECT_TRUE(door->SetState(L"open", false));
    field->Update(0.03f);
    EXPECT_TRUE(open->m_isStopped);
    EXPECT_TRUE(shut->m_isStopped);

    ASSERT_TRUE(door->SetState(L"shut", false));
    // The start happens within SetState itself, with the first frame in place before any update of
    // the field.
    EXPECT_FALSE(shut->m_isStopped);
    EXPECT_EQ(shut->m_curFrame, &shut->m_animData->m_frames[0]);
    field->Update(0.03f);
    EXPECT_FLOAT_EQ(shut->m_time, 0.03f);
    EXPECT_TRUE(open->m_isStopped) << "left before it ever ran";

    // Entered again, the start state's animation starts from its first frame.
    ASSERT_TRUE(door->SetState(L"open", false));
    EXPECT_FALSE(open->m_isStopped);
    EXPECT_EQ(open->m_curFrame, &open->m_animData->m_frames[0]);
    // 0.125 s from the start is 2.5 frames of 0.05 s, so index 2 is showing. Time left over from
    // before would give another frame.
    field->Update(0.125f);
    EXPECT_EQ(open->m_curFrame, &open->m_animData->m_frames[2]);
}

// ---- multi-animations

class MultiAnimLayers : public AnimLayers
{
protected:
    std::unique_ptr<QstMultiAnimLayer> Bird(const std::string& items, const char* times = "time1=\"2\" time2=\"3\"")
    {
        // Both times are required attributes, so they are always written. Tests that need exact
        // switch times pass a time2 of 0, which leaves no room for a random wait.
        return Make<QstMultiAnimLayer, QstMultiAnimLayerData>(std::string("<MultiAnim ") + times + ">" + items +
                                                              "</MultiAnim>");
    }
};

TEST_F(MultiAnimLayers, ItemsTheirCornerAndTheLastItemsSize)
{
    QstFieldLayer field(nullptr);
    // The element Other is skipped and does not count as an item, so the flight becomes item 1.
    auto data = Read<QstMultiAnimLayerData>(
        "<MultiAnim time1=\"2\" time2=\"3\"><AnimItem anim_mask=\"bird/idle/\" loop=\"1\"/><Other/>"
        "<AnimItem anim_mask=\"bird/fly/\" ping_pong=\"1\" anim_frame_time=\"0.1\"/></MultiAnim>",
        &field);
    ASSERT_TRUE(data);
    ASSERT_EQ(data->m_items.size(), 2u);
    EXPECT_EQ(data->m_items[0].frames.size(), 2u);
    EXPECT_EQ(data->m_items[1].frames.size(), 3u);
    EXPECT_TRUE(data->m_items[0].loop);
    EXPECT_TRUE(data->m_items[1].pingPong);
    EXPECT_FLOAT_EQ(data->m_items[1].frameTime, 0.1f);
    // The layer is drawn at the first frame of its first item, bird/idle/1, which is record 8 with
    // z 800.
    EXPECT_EQ(data->m_zOrder, 800);
    EXPECT_EQ(layers.records[8].fieldLayers.size(), 1u);
    // The corner over every item's frames: (400, 90).
    EXPECT_EQ(position.x, 400.0f);
    EXPECT_EQ(position.y, 90.0f);
    // Offsets of all items are taken from one shared corner: the idle frame is at 100 - 90 = 10
    // down, and the third flight frame at 414 - 400 = 14 across. That keeps the bird in place when
    // the item changes.
    EXPECT_EQ(data->m_items[0].frames[0].y, 10.0f);
    EXPECT_EQ(data->m_items[1].frames[2].x, 14.0f);
    EXPECT_EQ(data->DoGetStringDesc(), L"bird/idle/");
    data->m_isLoaded = true;
    data->DoLoadResources();
    // The flight's union, (410, 90) to (430, 110), decides.
    EXPECT_EQ(data->m_width, 20.0f);
    EXPECT_EQ(data->m_height, 20.0f);

    // One item taken as a whole is enough: bird/fly/ fits the three flight frames and none of the
    // idle ones. The mask bird/fly/1 fits one of three flight frames and completes no item.
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"", L"bird/fly/"));
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"", L"bird/"));
    EXPECT_FALSE(data->DoIsInVisibleGroup(L"", L"bird/fly/1"));

    // No items: read, never animates, never hit.
    auto empty = Bird("");
    // A description without items is accepted by the reader, so the layer has to cope with having
    // no frame. Unlike a plain animation it belongs to no group, not even for the empty mask.
    ASSERT_TRUE(empty);
    empty->DoShow();
    empty->DoUpdate(5.0f);
    EXPECT_TRUE(empty->m_isStopped);
    EXPECT_FALSE(empty->DoIsPointVisible(0, 0));
    EXPECT_EQ(empty->m_animData->DoGetStringDesc(), L"");
    EXPECT_FALSE(empty->m_animData->DoIsInVisibleGroup(L"", L""));
}

TEST_F(MultiAnimLayers, SwitchesComeAfterTimeOnePlusTheExtraWaitDrawnBefore)
{
    Game* game = quest_test::TheGame();
    // The flight comes last: its frames' union is the box every frame lies in.
    auto bird = Bird("<AnimItem anim_mask=\"bird/idle/\" loop=\"1\" anim_frame_time=\"0.125\"/>"
                     "<AnimItem anim_mask=\"bird/hop/\" anim_frame_time=\"0.125\"/>"
                     "<AnimItem anim_mask=\"bird/fly/\" loop=\"1\" anim_frame_time=\"0.125\"/>");
    ASSERT_TRUE(bird);
    // What the layer will draw: the extra wait, then the item of each switch.
    game->SeedRandom(7);
    std::vector<float> waits;
    std::vector<int> items;
    for (int i = 0; i < 6; ++i)
    {
        waits.push_back(game->RandomUpTo(3.0f));
        // Item 0 is the idle one, so the draw is shifted by one to name an item after it.
        items.push_back(game->RandomInt(2) + 1);
    }
    game->SeedRandom(7);
    bird->DoShow();
    const float dt = 1 / 64.0f;
    float clock = 0, idleSince = 0, wait = 0;
    std::vector<int> seen;
    // The limit is 40 s of play in steps of 1/64 s, so a bird that never switches ends the loop
    // and does not hang the test.
    for (int i = 0; i < 64 * 40 && seen.size() < 6; ++i)
    {
        const int before = bird->m_itemIndex;
        bird->DoUpdate(dt);
        clock += dt;
        if (before == 0 && bird->m_itemIndex != 0)
        {
            // Just past time1 + the wait drawn at the switch before.
            const float idle = clock - idleSince;
            EXPECT_GT(idle, 2.0f + wait - 1e-4f) << seen.size();
            EXPECT_LE(idle, 2.0f + wait + dt + 1e-4f) << seen.size();
            EXPECT_EQ(Index(*bird), 0) << "the new item from its first frame";
            // The wait drawn at this switch applies to the next idle time, so it is stored after
            // the checks above have used the old one.
            wait = waits[seen.size()];
            EXPECT_FLOAT_EQ(bird->m_animData->m_extraWait, wait);
            seen.push_back(bird->m_itemIndex);
        }
        // The idle time is counted from the bird's return and not from its last departure, so the
        // length of a flight does not matter.
        if (before != 0 && bird->m_itemIndex == 0)
            idleSince = clock;
        // The drawn frame is the hit-tested one.
        if (bird->m_curFrame && i % 16 == 0)
        {
            const auto draws = Draw(*bird, Centre(*bird));
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_EQ(draws[0].texture, bird->m_curFrame->image->GetTexture());
            // Asks at the current frame's own top-left corner, which must be inside the layer's
            // box for the hit to count.
            EXPECT_TRUE(bird->DoIsPointVisible(int(bird->m_curFrame->x), int(bird->m_curFrame->y)));
        }
        if (bird->m_isStopped)
            break;
    }
    // The hop does not loop: after its pass the bird idles no more.
    const auto hop = std::find(items.begin(), items.end(), 1);
    // The sequence ends with the first hop, so the bird should have played the items up to and
    // including it. If the seed gave no hop among the six, played would be 7 and the check below
    // would stop the test.
    const size_t played = size_t(hop - items.begin()) + 1;
    ASSERT_LE(played, items.size());
    EXPECT_EQ(seen, std::vector<int>(items.begin(), items.begin() + long(played)));
    EXPECT_TRUE(bird->m_isStopped);
    // The stopped bird is back in its idle item at the first frame, so something is still there to
    // draw.
    EXPECT_EQ(bird->m_itemIndex, 0);
    EXPECT_EQ(Index(*bird), 0);
}

// With a time2 of 0 the extra wait is nothing and the switch comes at time1, 1 s. The first bird
// has just its idle item to go to, and the second goes to a ping-pong item that does not loop,
// which ends there and does not return to idling.
TEST_F(MultiAnimLayers, OneItemRestartsAndAPingPongItemNeverHandsBack)
{
    quest_test::TheGame()->SeedRandom(1);
    auto one = Bird("<AnimItem anim_mask=\"bird/fly/\" loop=\"1\" anim_frame_time=\"0.5\"/>", "time1=\"1\" time2=\"0\"");
    ASSERT_TRUE(one);
    one->DoShow();
    one->DoUpdate(0.75f);
    EXPECT_EQ(Index(*one), 1);
    // The total is 1.25 s, past the switch at 1 s. The single item starts over at time 0, and the
    // extra 0.25 s is dropped.
    one->DoUpdate(0.5f);
    EXPECT_EQ(one->m_itemIndex, 0);
    EXPECT_EQ(Index(*one), 0) << "restarted at the switch time";
    EXPECT_EQ(one->m_time, 0.0f);

    auto swing = Bird("<AnimItem anim_mask=\"bird/idle/\" loop=\"1\" anim_frame_time=\"0.5\"/>"
                      "<AnimItem anim_mask=\"bird/fly/\" ping_pong=\"1\" anim_frame_time=\"0.5\"/>",
                      "time1=\"1\" time2=\"0\"");
    ASSERT_TRUE(swing);
    swing->DoShow();
    swing->DoUpdate(0.75f);
    // This passes the switch time too, and with two items the draw can only give item 1, whatever
    // the seed.
    swing->DoUpdate(0.5f);
    ASSERT_EQ(swing->m_itemIndex, 1);
    std::vector<int> frames;
    for (int i = 0; i < 6; ++i)
    {
        swing->DoUpdate(0.5f);
        frames.push_back(Index(*swing));
    }
    // From time 0 in the flight, steps of 0.5 s show 1, 2, 1, 0 on the way out and back. The fifth
    // ends the pass of five frames, and the sixth changes nothing.
    EXPECT_EQ(frames, (std::vector<int>{1, 2, 1, 0, 0, 0}));
    EXPECT_TRUE(swing->m_isStopped);
    EXPECT_EQ(swing->m_itemIndex, 1) << "rests on its first frame";

    // A save keeps play and time; a load takes the frame in the item it has then.
    Element e("<Layer play=\"1\" time=\"0.6\"/>");
    QstXmlElement reader = e.View();
    // The item is not part of the saved data: 0.6 s is read in the item the layer happens to be
    // in, here the flight, and gives index 1 at 0.5 s per frame.
    ASSERT_TRUE(swing->DoLoadFromProfile(reader));
    EXPECT_FALSE(swing->m_isStopped);
    EXPECT_EQ(swing->m_itemIndex, 1);
    EXPECT_EQ(Index(*swing), 1);
    QstXmlElement writer("Layer", QstXmlErrorCallback());
    swing->DoSaveToProfile(writer);
    ASSERT_NE(writer.GetElement(), nullptr);
    EXPECT_STREQ(writer.GetElement()->Attribute("play"), "1");
    EXPECT_STREQ(writer.GetElement()->Attribute("time"), "0.6");
    delete writer.GetElement();
    swing->DoShow();
    EXPECT_EQ(swing->m_itemIndex, 0) << "a show restarts the idle item";
}

} // namespace
