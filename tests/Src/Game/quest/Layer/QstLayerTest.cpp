/*
 * Checks how quest layers take flags from names and attributes, fade, load and draw. Two objects
 * work together: a description, read from XML and able to serve several layers, and a runtime
 * layer that holds the alpha and position. Tests drive a layer through its visibility setters and
 * DoUpdate, then compare its alpha, the load counts or the draws replayed by the fake renderer.
 * Loading follows visibility, so the order of hide, request, show and release decides most of the
 * counts. The image tests add pictures written to disk and an owner that hands out their textures.
 */
#include "QuestElement.h"
#include "QuestLayerTest.h"
#include "QuestTest.h"

#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/SceneTransform.h"
#include "Support/FakeRender.h"

#include <tinyxml.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <numbers>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::Frame;
using quest_test::LayerRow;
using quest_test::QuestTest;
using quest_test::TheRender;

// A description that counts its loads and releases.
class CountingData : public QstLayerData
{
public:
    // No owner and a zero second argument: the fade and load tests need neither pictures nor
    // actions, so the counters and the base class fields are all they look at.
    CountingData() : QstLayerData(nullptr, 0) {}
    void DoLoadResources() override { ++loads; }
    void DoReleaseResources() override { ++releases; }
    bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
    const std::wstring& DoGetStringDesc() override { return name; }

    int loads = 0;
    int releases = 0;
    std::wstring name;
};

// A runtime layer that draws nothing and counts its shows.
class ProbeLayer : public QstLayer
{
public:
    // The tests pass a description made with new and never delete it, because the runtime layer
    // owns it. A copy made by Duplicate shares the pointer with m_isOwnData false.
    explicit ProbeLayer(QstLayerData* data) : QstLayer(nullptr, data) {}
    QstLayer* Duplicate() override { return new ProbeLayer(*this); }
    void DoDraw(render::Graphics*, const math::Transform2D&, TModGraph*) override {}
    // Counts first and then runs the base show, which must not be left out: the alpha of 1 that
    // the tests expect after a show comes from it.
    void DoShow() override
    {
        ++shows;
        QstLayer::DoShow();
    }
    int shows = 0;

private:
    // Private, so a copy can only be made through Duplicate. The counter is not in the initialiser
    // list and therefore starts at 0 in the copy, whatever the original had counted.
    ProbeLayer(const ProbeLayer& other) : QstLayer(other) {}
};

// ---- names and attributes

TEST(QstLayerNames, EachRuleSetsOnlyItsFlag)
{
    // The rows set similar names against each other. An underscore disables only straight after
    // the slash, so "room/_back" is disabled and "_lamp" is not. The on-top ending needs its
    // underscore and digits: "_over01" has it, "over01" and "door_over" do not. A name without a
    // slash, or with nothing after it, stays out of bounding rectangles.
    const struct
    {
        const wchar_t* name;
        bool mouseVisible, noDraw, disabled, onTop, ignoreBRect;
    } cases[] = {
        {L"room/_door_over01", true, false, true, true, true},
        {L"room/back", true, false, false, false, false},
        {L"room/_back", true, false, true, false, false},
        {L"lamp_fx", false, false, false, false, true},
        {L"_lamp", true, false, false, false, true},
        {L"main/marker_hide", true, true, false, false, true},
        {L"door_over", true, false, false, false, true},
        {L"_over01", true, false, false, true, true},
        {L"over01", true, false, false, false, true},
        {L"room/", true, false, false, false, true},
        {L"", true, false, false, false, true},
    };
    for (const auto& c : cases)
    {
        // Narrows the name character by character, which works because the names in the table are
        // plain ASCII.
        SCOPED_TRACE(testing::Message() << "name \"" << std::string(c.name, c.name + wcslen(c.name)) << "\"");
        // A fresh description for each row, since flags are only ever added: a reused one would
        // carry the flags of earlier rows into later ones.
        CountingData data;
        data.ApplyNameFlags(c.name);
        EXPECT_EQ(data.m_isMouseVisible, c.mouseVisible);
        EXPECT_EQ(data.m_isNoDraw, c.noDraw);
        EXPECT_EQ(data.m_isDisabled, c.disabled);
        EXPECT_EQ(data.m_isDrawOnTop, c.onTop);
        EXPECT_EQ(data.m_isIgnoreBRect, c.ignoreBRect);
    }
    // No rule clears a flag set before.
    CountingData data;
    // "room/back" is the row above that sets no flag, so flags still true after the call can only
    // come from this line.
    data.m_isIgnoreBRect = data.m_isNoDraw = true;
    data.ApplyNameFlags(L"room/back");
    EXPECT_TRUE(data.m_isIgnoreBRect);
    EXPECT_TRUE(data.m_isNoDraw);
}

TEST(QstLayerAttributes, CommonAttributesOfEveryLayerElement)
{
    // The fade speed expected for a fade time of zero, below zero or not a number: the whole
    // change happens in one update.
    const float kInstant = INFINITY;
    const struct
    {
        const char* attributes;
        // The attribute is written alpha first. "80FF0000" gives alpha 0x80 = 128, stored as
        // 128/255 or about 0.5, with red 1 and green and blue 0.
        math::Color color;
        bool mouseVisible, disabled, noDraw;
        // Alpha change per second, one divided by fade_time: 0.25 s gives 4, and without the
        // attribute the speed is 2, a fade of half a second.
        float fadeSpeed;
        bool forceLoad, onTop, ignoreBRect;
    } cases[] = {
        {"", {1, 1, 1, 1}, true, false, false, 2.0f, false, false, false},
        {"color=\"80FF0000\"", {1, 0, 0, 128 / 255.0f}, true, false, false, 2.0f, false, false, false},
        {"mouse_visible=\"0\" disabled=\"1\" no_draw=\"1\"",
         {1, 1, 1, 1},
         false,
         true,
         true,
         2.0f,
         false,
         false,
         false},
        // Booleans hold only for "1".
        {"disabled=\"yes\" no_draw=\"true\"", {1, 1, 1, 1}, true, false, false, 2.0f, false, false, false},
        {"fade_time=\"0.25\"", {1, 1, 1, 1}, true, false, false, 4.0f, false, false, false},
        {"fade_time=\"0\"", {1, 1, 1, 1}, true, false, false, kInstant, false, false, false},
        {"fade_time=\"-1\"", {1, 1, 1, 1}, true, false, false, kInstant, false, false, false},
        {"fade_time=\"soon\"", {1, 1, 1, 1}, true, false, false, kInstant, false, false, false},
        // The three presence flags count whatever their value.
        {"force_load=\"0\" draw_on_top=\"\" ignore_brect=\"no\"",
         {1, 1, 1, 1},
         true,
         false,
         false,
         2.0f,
         true,
         true,
         true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        Element e(std::string("<Image ") + c.attributes + "/>");
        CountingData data;
        SLoadLayers layers;
        // No picture layers, position or field are passed, so the common attributes have to be
        // readable without any of them. The fields below mean nothing if the read fails, hence the
        // assert.
        ASSERT_TRUE(data.DoParce(e.View(), layers, L"", nullptr, nullptr));
        EXPECT_FLOAT_EQ(data.m_color.r, c.color.r);
        EXPECT_FLOAT_EQ(data.m_color.g, c.color.g);
        EXPECT_FLOAT_EQ(data.m_color.b, c.color.b);
        EXPECT_FLOAT_EQ(data.m_color.a, c.color.a);
        EXPECT_EQ(data.m_isMouseVisible, c.mouseVisible);
        EXPECT_EQ(data.m_isDisabled, c.disabled);
        EXPECT_EQ(data.m_isNoDraw, c.noDraw);
        // Compared exactly, unlike the colours. EXPECT_FLOAT_EQ would also accept the largest
        // finite float in place of infinity, and the finite speeds 2 and 4 have exact values.
        EXPECT_EQ(data.m_fadeSpeed, c.fadeSpeed);
        EXPECT_EQ(data.m_isForceLoad, c.forceLoad);
        EXPECT_EQ(data.m_isDrawOnTop, c.onTop);
        EXPECT_EQ(data.m_isIgnoreBRect, c.ignoreBRect);
    }
}

TEST(QstLayerAttributes, PictureLayerLookupsByNameAndByMask)
{
    SLoadLayers layers;
    for (const wchar_t* name : {L"room/a", L"hall/b", L"room/c", L"room/a"})
        layers.records.push_back({name});
    // Only the full name matches, and of the two records called "room/a" the first is returned.
    // The pointers stay valid because nothing is added to the vector after this point.
    EXPECT_EQ(FindLoadLayerData(layers, L"room/a"), &layers.records[0]);
    EXPECT_EQ(FindLoadLayerData(layers, L"room"), nullptr);

    SLoadLayerData* begin = layers.records.data();
    SLoadLayerData* end = begin + layers.records.size();
    std::vector<size_t> found;
    // Each search starts one past the last hit, otherwise it would find the same record for ever.
    // Starting at 0 it finds 0, from 1 it finds 2, from 3 it finds 3, and from 4 it returns end,
    // which means no match.
    for (SLoadLayerData* r = FindLoadLayerDataByMask(begin, end, L"room/"); r != end;
         r = FindLoadLayerDataByMask(r + 1, end, L"room/"))
        found.push_back(size_t(r - begin));
    EXPECT_EQ(found, (std::vector<size_t>{0, 2, 3}));
    EXPECT_EQ(FindLoadLayerDataByMask(begin, end, L""), begin);
    EXPECT_EQ(FindLoadLayerDataByMask(begin, end, L"cellar/"), end);
}

// ---- fades and loading

TEST(QstLayerFade, HidingFadesOverHalfASecondAndShowingIsAtOnce)
{
    CountingData* data = new CountingData;
    ProbeLayer layer(data);
    EXPECT_EQ(layer.m_alpha, 1.0f) << "made shown";
    // The second argument asks for an immediate change. With false the layer keeps its alpha of 1
    // and only starts to fade; DoUpdate does the rest.
    layer.SetVisible(false, false);
    EXPECT_TRUE(layer.IsFading());
    // Speed 2 times 0.25 s takes 0.5 off the alpha, so the second equal step lands on 0 exactly
    // and the fade is over.
    layer.DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(layer.m_alpha, 0.5f);
    layer.DoUpdate(0.25f);
    EXPECT_EQ(layer.m_alpha, 0.0f);
    EXPECT_FALSE(layer.IsFading());

    layer.SetVisible(true, false);
    EXPECT_EQ(layer.m_alpha, 1.0f) << "the base show jumps to opaque";
    layer.SetVisible(false, true);
    EXPECT_EQ(layer.m_alpha, 0.0f) << "an immediate hide";
}

TEST(QstLayerFade, FadeTimesAndTheirSteps)
{
    // The expected alpha is 1 minus speed times dt: 2 * 0.125 leaves 0.75 by default, and 4 *
    // 0.125 leaves 0.5 for a fade time of 0.25 s.
    const struct
    {
        const char* attributes;
        float dt, alpha;
    } cases[] = {
        {"", 0.125f, 0.75f},
        {"fade_time=\"0.25\"", 0.125f, 0.5f},
        // At once, also for a frame of no time, which an infinite speed times 0 would turn to NaN.
        {"fade_time=\"0\"", 0.0f, 0.0f},
        {"fade_time=\"0\"", 1 / 60.0f, 0.0f},
        {"fade_time=\"-0.5\"", 0.0f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.attributes << " dt " << c.dt);
        Element e(std::string("<Image ") + c.attributes + "/>");
        auto* data = new CountingData;
        SLoadLayers layers;
        ASSERT_TRUE(data->DoParce(e.View(), layers, L"", nullptr, nullptr));
        ProbeLayer layer(data);
        layer.SetVisible(false, false);
        layer.DoUpdate(c.dt);
        // A NaN would fail the next comparison too, but this check names the cause.
        EXPECT_FALSE(std::isnan(layer.m_alpha));
        EXPECT_FLOAT_EQ(layer.m_alpha, c.alpha);
    }
}

TEST(QstLayerFade, AnImmediateChangeOfASharedDescriptionSnapsEverySharer)
{
    auto* data = new CountingData;
    ProbeLayer layer(data);
    // Declared after the layer and so destroyed before it, while the description that the layer
    // owns still exists.
    std::unique_ptr<QstLayer> copy(layer.Duplicate());
    EXPECT_EQ(copy->m_data, data);
    EXPECT_FALSE(copy->m_isOwnData);
    EXPECT_EQ(copy->m_alpha, 1.0f);

    // SetLayerVisible changes the shared description. The layer it is called on reacts at once,
    // while other layers of the same description compare and follow in their own DoUpdate.
    layer.SetLayerVisible(false, true);
    EXPECT_EQ(layer.m_alpha, 0.0f);
    EXPECT_EQ(copy->m_alpha, 1.0f) << "the copy learns at its update";
    // A step this short would fade the copy by only 0.002 at speed 2, so an alpha of 0 afterwards
    // proves that the immediate flag reached it through the description.
    copy->DoUpdate(0.001f);
    EXPECT_EQ(copy->m_alpha, 0.0f) << "snapped, not faded";

    // A change without the flag lets the copy fade in.
    layer.SetLayerVisible(true, false);
    EXPECT_EQ(layer.m_alpha, 1.0f);
    copy->DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(copy->m_alpha, 0.5f);
}

TEST(QstLayerFade, OnlyAChangeFromHiddenToShownCallsShow)
{
    auto* data = new CountingData;
    auto* layer = new ProbeLayer(data);
    // From here on the wrapper holds the layer; nothing in the test deletes the raw pointer, which
    // is kept only to look at the counter.
    QstFieldItemLayer wrapper(layer, nullptr);
    layer->SetVisible(true, false);
    EXPECT_EQ(layer->shows, 0) << "made shown, wrapped and shown again";
    // Three independent flags decide whether the layer is seen: its own, its group's and the
    // description's. Each hide and show pair below makes one change from hidden to shown, so the
    // count goes 1, 2, 3.
    layer->SetVisible(false, true);
    layer->SetVisible(true, false);
    EXPECT_EQ(layer->shows, 1);
    layer->SetGroupVisible(false, false);
    layer->SetGroupVisible(true, false);
    layer->SetLayerVisible(false, false);
    layer->SetLayerVisible(true, false);
    EXPECT_EQ(layer->shows, 3);
    wrapper.ClearAlpha();
    EXPECT_EQ(layer->m_alpha, 0.0f);
}

TEST(QstLayerFade, AHiddenLayerLoadsAtItsFirstShowAndAgainAfterARelease)
{
    auto* data = new CountingData;
    auto* layer = new ProbeLayer(data);
    QstFieldLayer field(layer);
    // The layer is made shown, so it is hidden first, and at once. Otherwise the request on the
    // next line would load straight away instead of only being noted.
    layer->SetVisible(false, true);
    field.LoadResources();
    EXPECT_EQ(data->loads, 0);
    EXPECT_TRUE(data->m_isLoadRequested);
    layer->SetVisible(true, false);
    EXPECT_EQ(data->loads, 1);
    EXPECT_TRUE(data->m_isLoaded);
    layer->SetVisible(true, false);
    EXPECT_EQ(data->loads, 1) << "loaded once";

    // Releasing clears m_isLoaded but keeps the request, so the next show loads again without
    // another LoadResources. The hide before that show is needed, because showing a shown layer
    // changes nothing.
    field.ReleaseResources();
    EXPECT_EQ(data->releases, 1);
    EXPECT_FALSE(data->m_isLoaded);
    EXPECT_TRUE(data->m_isLoadRequested) << "the request stays";
    layer->SetVisible(false, true);
    layer->SetVisible(true, false);
    EXPECT_EQ(data->loads, 2);

    // Through a group: hidden, requested, then the group shows with the layer's own flag set.
    field.ReleaseResources();
    layer->SetGroupVisible(false, true);
    field.LoadResources();
    EXPECT_EQ(data->loads, 2);
    layer->SetGroupVisible(true, false);
    EXPECT_EQ(data->loads, 3);

    // A layer still fading out counts as visible to the request.
    field.ReleaseResources();
    // The fade has only begun and the alpha is still 1, so the request finds a visible layer and
    // loads at once. An immediate hide here would leave the count at 3.
    layer->SetVisible(false, false);
    field.LoadResources();
    EXPECT_EQ(data->loads, 4);
}

// The attribute value "0" still switches the option on, since its presence alone counts. The load
// then comes from the request itself, with no show in between.
TEST(QstLayerFade, ForceLoadLoadsAHiddenLayerAtTheRequest)
{
    Element e("<Image force_load=\"0\"/>");
    auto* data = new CountingData;
    SLoadLayers layers;
    ASSERT_TRUE(data->DoParce(e.View(), layers, L"", nullptr, nullptr));
    auto* layer = new ProbeLayer(data);
    QstFieldLayer field(layer);
    layer->SetLayerVisible(false, true);
    field.LoadResources();
    EXPECT_EQ(data->loads, 1);
}

TEST(QstLayerFade, FixedStepsAndTheFadeColour)
{
    float value = 0.98f;
    EXPECT_TRUE(FadeStep(value, 1.0f));
    EXPECT_EQ(value, 1.0f);
    value = 0.5f;
    // Starts at 1 because the last call, the one that returns true, ends the loop without reaching
    // the body. The limit of 100 stops a step that never arrives. Going from 0.5 to 1 in 17 calls
    // fits a step between about 0.0294 and 0.0313.
    int calls = 1;
    while (!FadeStep(value, 1.0f) && calls < 100)
        ++calls;
    EXPECT_EQ(calls, 17);
    EXPECT_EQ(value, 1.0f);

    // Red, green and blue follow 0.4 + 0.6 * a and alpha follows a, so 0.5 gives 0.7. The limits
    // apply to the result and not to the input: -1 gives 0.4 - 0.6 = -0.2, cut to 0, where an
    // input cut to 0 first would give 0.4.
    const struct
    {
        float a;
        math::Color color;
    } colours[] = {
        {0.0f, {0.4f, 0.4f, 0.4f, 0.0f}},
        {1.0f, {1, 1, 1, 1}},
        {0.5f, {0.7f, 0.7f, 0.7f, 0.5f}},
        {2.0f, {1, 1, 1, 1}},
        {-1.0f, {0, 0, 0, 0}},
    };
    for (const auto& c : colours)
    {
        const math::Color got = FadeColor(c.a);
        EXPECT_FLOAT_EQ(got.r, c.color.r) << c.a;
        EXPECT_FLOAT_EQ(got.g, c.color.g) << c.a;
        EXPECT_FLOAT_EQ(got.b, c.color.b) << c.a;
        EXPECT_FLOAT_EQ(got.a, c.color.a) << c.a;
    }
}

// A width of -10 covers x from -10 to 0 and a height of 5 covers y from 0 to 5, with both ends
// inside. One step beyond any end is outside.
TEST(QstLayerFade, TheBoxTestTakesNegativeExtents)
{
    auto* data = new CountingData;
    ProbeLayer layer(data);
    data->m_width = -10;
    data->m_height = 5;
    const struct
    {
        int x, y;
        bool inside;
    } cases[] = {{-10, 0, true}, {0, 5, true},  {-5, 2, true}, {-11, 0, false},
                 {1, 0, false},  {0, 6, false}, {0, -1, false}};
    for (const auto& c : cases)
        EXPECT_EQ(layer.DoIsPointVisible(c.x, c.y), c.inside) << c.x << "," << c.y;
}

// ---- image layers

// The picture set "lamps" as the owner of image descriptions: it hands out the set's pictures and
// counts the requests.
class PictureOwner : public QstLayerDataListener
{
public:
    PictureOwner() : set(L"data.dat/scenes/lamps") {}
    std::wstring DoGetLayerOwnerDesc() override { return L"lamp.normal"; }
    bool DoLayerRegActionData(QstActionData*) override { return false; }
    // The picture and its highlight are asked for separately, so one load of a description raises
    // the count by two.
    render::Image* DoLayerTakeTexture(const std::wstring& name) override
    {
        ++takes;
        return set.TakeTexture(name);
    }
    PsdItemSet set;
    int takes = 0;
};

class QstImageLayers : public quest_test::LayerKindTest
{
protected:
    void SetUp() override
    {
        // The picture "main/lamp" gets its highlight from the entry with the same name and the
        // "_light" ending repeated three times. "main/glass" has no such partner and is wholly
        // transparent, which the hit test relies on.
        WritePicture("lamps", {{"main/lamp", 100, 50, 40, 20, 0, 0xFFFF0000u},
                               {"main/lamp_light_light_light", 100, 50, 40, 20, 1, 0xFFFFFFFFu},
                               {"main/glass", 200, 100, 10, 10, 2, 0x00000000u},
                               {"main/broken", 0, 0, 8, 8, 3}});
        // A picture cut short in its data.
        const std::filesystem::path broken = "data.dat/scenes/lamps/main/broken.png";
        // Has to follow WritePicture, which makes the file. Half of it is kept so that the file
        // exists but cannot be decoded, a different failure from a missing name.
        std::filesystem::resize_file(broken, std::filesystem::file_size(broken) / 2);
        owner = std::make_unique<PictureOwner>();
    }
    // The layers are locals of the test body and are gone by now. Their descriptions hold a plain
    // pointer to this owner, so it must outlive them.
    void TearDown() override { owner.reset(); }

    // A loaded description of the picture layer.
    QstImageLayerData* Data(const wchar_t* name, bool load = true)
    {
        // The owner pointer is what the description later asks for textures. The caller passes the
        // result to a layer, which owns it.
        auto* data = new QstImageLayerData(owner.get(), 0);
        data->m_psdName = L"data.dat/scenes/lamps";
        data->m_layerName = name;
        if (load)
        {
            // Set by hand because DoLoadResources is called directly here. With the flag left
            // false, the first draw would take the description as not yet loaded and ask for the
            // pictures again.
            data->m_isLoaded = true;
            data->DoLoadResources();
        }
        return data;
    }
    // Puts one expected screen point through the same vertex offset that drawing applies, so it
    // can be compared with the replayed vertices without repeating the offset in the tests.
    static math::Point2<float> OnDevice(float x, float y)
    {
        render::SVertex2D v{x, y, 0, 1, 0, 0, 0, 0};
        render::Graphics::OffsetVerts(&v, render::GetVertexTypeInfo<render::SVertex2D>(), 1);
        return {v.x, v.y};
    }

    std::unique_ptr<PictureOwner> owner;
};

TEST_F(QstImageLayers, LoadingTakesThePictureItsHighlightAndTheSize)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    ASSERT_NE(lamp.m_imageData->m_texture, nullptr);
    EXPECT_NE(lamp.m_imageData->m_lightTexture, nullptr);
    EXPECT_EQ(lamp.m_data->m_width, 40.0f);
    EXPECT_EQ(lamp.m_data->m_height, 20.0f);
    QstImageLayer glass(nullptr, Data(L"main/glass"));
    EXPECT_EQ(glass.m_imageData->m_lightTexture, nullptr);
    EXPECT_EQ(LogLines(L"Image not found"), 0) << "a missing highlight is not reported";

    // The picture's own alpha mask answers hits; the box is not used.
    const struct
    {
        QstImageLayer* layer;
        int x, y;
        bool hit;
    } hits[] = {{&lamp, 0, 0, true},
                {&lamp, 39, 19, true},
                {&lamp, 40, 0, false},
                {&lamp, -1, 0, false},
                {&glass, 5, 5, false}};
    for (const auto& h : hits)
        EXPECT_EQ(h.layer->DoIsPointVisible(h.x, h.y), h.hit) << h.x << "," << h.y;

    // Cleared by hand for the same reason as it is set in Data: the release below is called
    // directly. With the texture gone no mask is left, so a point that hit before now misses.
    lamp.m_data->m_isLoaded = false;
    lamp.m_data->DoReleaseResources();
    EXPECT_EQ(lamp.m_imageData->m_texture, nullptr);
    EXPECT_EQ(lamp.m_imageData->m_lightTexture, nullptr);
    EXPECT_FALSE(lamp.DoIsPointVisible(0, 0));
}

TEST_F(QstImageLayers, TheHighlightRisesAndFallsAtTwoPerSecondOnlyAtFullColourAlpha)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    lamp.SetUnderMouse(true);
    lamp.DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(lamp.m_lightAlpha, 0.5f);
    lamp.DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(lamp.m_lightAlpha, 1.0f);
    lamp.SetUnderMouse(false);
    lamp.DoUpdate(0.25f);
    EXPECT_FLOAT_EQ(lamp.m_lightAlpha, 0.5f);
    lamp.DoUpdate(0.25f);
    EXPECT_EQ(lamp.m_lightAlpha, 0.0f);

    QstImageLayer faint(nullptr, Data(L"main/lamp"));
    // The description's colour, not the fade, is below full alpha. A whole second under the mouse
    // then raises nothing, and a single draw with the picture's own alpha remains.
    faint.m_data->m_color.a = 0.5f;
    faint.SetUnderMouse(true);
    for (int i = 0; i < 60; ++i)
        faint.DoUpdate(1 / 60.0f);
    EXPECT_EQ(faint.m_lightAlpha, 0.0f);
    const auto draws = Draw(faint, Centre(faint));
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].vertices[0].diffuse, render::PackColor({1, 1, 1, 0.5f}));

    // Without a highlight picture nothing rises.
    QstImageLayer glass(nullptr, Data(L"main/glass"));
    glass.SetUnderMouse(true);
    glass.DoUpdate(1.0f);
    EXPECT_EQ(glass.m_lightAlpha, 0.0f);
}

TEST_F(QstImageLayers, TranslatedAtTheBoxRotatedAboutTheCentreAndTheHighlightInWhite)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    lamp.m_x = 100;
    lamp.m_y = 50;
    lamp.m_data->m_color = {0.5f, 1, 1, 1};
    lamp.SetUnderMouse(true);
    // Half of the highlight's rise. The second half happens during the update after SetVisible, so
    // in one quarter second the picture falls from 1 to 0.5 while the highlight climbs from 0.5 to
    // 1.
    lamp.DoUpdate(0.25f);
    // Fading out to half: the picture takes colour times fade, the highlight neither.
    lamp.SetVisible(false, false);
    lamp.DoUpdate(0.25f);
    ASSERT_FLOAT_EQ(lamp.m_alpha, 0.5f);
    ASSERT_FLOAT_EQ(lamp.m_lightAlpha, 1.0f);

    auto draws = Draw(lamp, Centre(lamp));
    ASSERT_EQ(draws.size(), 2u);
    const math::Point2<float> corner = OnDevice(100, 50);
    for (const auto& d : draws)
    {
        EXPECT_FLOAT_EQ(d.vertices[0].x, corner.x);
        EXPECT_FLOAT_EQ(d.vertices[0].y, corner.y);
    }
    EXPECT_EQ(draws[0].texture, lamp.m_imageData->m_texture->GetTexture());
    EXPECT_EQ(draws[1].texture, lamp.m_imageData->m_lightTexture->GetTexture());
    EXPECT_EQ(draws[0].vertices[0].diffuse, render::PackColor({0.5f, 1, 1, 0.5f}));
    EXPECT_EQ(draws[1].vertices[0].diffuse, render::PackColor({1, 1, 1, 1}));

    // A quarter turn about the box's centre (120, 60).
    math::Transform2D turned;
    // Rotation first, then the move, so the turn is about the box's centre. The corner lies at
    // (-20, -10) from the centre, turns to (-10, 20) and ends at (110, 80).
    turned.Rotate(std::numbers::pi_v<float> / 2);
    turned.Translate(120, 60);
    draws = Draw(lamp, turned);
    ASSERT_EQ(draws.size(), 2u);
    math::Transform2D expect = turned;
    const math::Point2<float> p = expect.TransformPoint({-20, -10});
    const math::Point2<float> want = OnDevice(p.x, p.y);
    EXPECT_NEAR(draws[0].vertices[0].x, want.x, 1e-3);
    EXPECT_NEAR(draws[0].vertices[0].y, want.y, 1e-3);
    EXPECT_NEAR(p.x, 110.0f, 1e-3) << "the picture's corner turned about the centre";
    EXPECT_NEAR(p.y, 80.0f, 1e-3);

    // Dragged or never drawn: nothing.
    lamp.SetIsDrag(true);
    EXPECT_TRUE(Draw(lamp, Centre(lamp)).empty());
    // Taken back before the next check, so that m_isNoDraw alone has to stop the drawing.
    lamp.SetIsDrag(false);
    lamp.m_data->m_isNoDraw = true;
    EXPECT_TRUE(Draw(lamp, Centre(lamp)).empty());
}

TEST_F(QstImageLayers, TheGraphicsColourIsKeptAndMultiplied)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    math::Color after;
    Frame(
        [&](render::Graphics& g)
        {
            // The layer's colour is white and fully shown, so the product must equal this colour.
            // It is read again inside the callback to see that DoDraw put it back after its own
            // changes.
            g.SetColor(0.5f, 0.5f, 1.0f, 0.5f);
            lamp.DoDraw(&g, Centre(lamp), nullptr);
            after = g.GetColor();
        });
    ASSERT_EQ(TheRender().draws.size(), 1u);
    EXPECT_EQ(TheRender().draws[0].vertices[0].diffuse, render::PackColor({0.5f, 0.5f, 1.0f, 0.5f}));
    EXPECT_EQ(render::PackColor(after), render::PackColor({0.5f, 0.5f, 1.0f, 0.5f}));
}

TEST_F(QstImageLayers, ADistortedSceneStillDrawsThePicture)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    TModGraph mesh(1024, 768);
    EXPECT_EQ(Draw(lamp, Centre(lamp), &mesh).size(), 1u);
}

TEST_F(QstImageLayers, TheSeaStandsLikeAnImageAtPhaseZeroAndSwaysLater)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    QstSeaLayer sea(nullptr, Data(L"main/lamp"));
    for (QstLayer* layer : {static_cast<QstLayer*>(&lamp), static_cast<QstLayer*>(&sea)})
        layer->m_x = 100, layer->m_y = 50;
    const auto still = Draw(lamp, Centre(lamp));
    const auto wave = Draw(sea, Centre(sea));
    ASSERT_EQ(still.size(), 1u);
    ASSERT_EQ(wave.size(), 1u);
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(wave[0].vertices[i].x, still[0].vertices[i].x, 1e-3) << i;
        EXPECT_NEAR(wave[0].vertices[i].y, still[0].vertices[i].y, 1e-3) << i;
    }

    // At phase 1 the tilt is about 0.07 degrees. It moves the corner, 412 left of and 334 above
    // the centre, some 0.5 down; with 7 sin(0.3 pi), about 5.7, it sinks by some 6.2, above the
    // limit of 5 checked below.
    sea.DoUpdate(1.0f);
    EXPECT_EQ(sea.m_phase, 1.0f);
    const auto moved = Draw(sea, Centre(sea));
    ASSERT_EQ(moved.size(), 1u);
    // Turned a little about the screen's centre and moved down by 7 sin(0.3 pi).
    const double pi = std::numbers::pi;
    const double angle = std::sin(0.15 * pi) * 0.15708 * pi / 180;
    const double qx = 100 - 512, qy = 50 - 384;
    const math::Point2<float> want =
        OnDevice(float(512 + qx * std::cos(angle) + qy * std::sin(angle)),
                 float(384 - qx * std::sin(angle) + qy * std::cos(angle) + 7 * std::sin(0.3 * pi)));
    EXPECT_NEAR(moved[0].vertices[0].x, want.x, 1e-2);
    EXPECT_NEAR(moved[0].vertices[0].y, want.y, 1e-2);
    EXPECT_GT(moved[0].vertices[0].y - still[0].vertices[0].y, 5.0f);

    // One whole period later it stands where it stood.
    for (int i = 0; i < 800; ++i)
        sea.DoUpdate(1 / 60.0f);
    EXPECT_LT(sea.m_phase, 40.0f / 3.0f);
    const auto again = Draw(sea, Centre(sea));
    EXPECT_NEAR(again[0].vertices[0].y, moved[0].vertices[0].y, 1e-2);
}

TEST_F(QstImageLayers, APictureThatCannotBeHadIsAskedForOncePerRequest)
{
    for (const wchar_t* name : {L"main/nothing", L"main/broken"})
    {
        // The character after "main/" tells the two names apart.
        SCOPED_TRACE(testing::Message() << (name[5] == L'n' ? "missing" : "truncated"));
        m_log.entries.clear();
        owner->takes = 0;
        auto* layer = new QstImageLayer(nullptr, Data(name, false));
        QstFieldLayer field(layer);
        field.LoadResources();
        EXPECT_EQ(owner->takes, 2) << "the picture and its highlight";
        // A hundred frames of updates and draws must not ask again: the failed load still counts
        // as loaded, or each frame would go to the disk and the log.
        for (int i = 0; i < 100; ++i)
        {
            layer->DoUpdate(1 / 60.0f);
            Draw(*layer, Centre(*layer));
        }
        EXPECT_EQ(owner->takes, 2);
        EXPECT_EQ(LogLines(L"Image not found: \"data.dat/scenes/lamps"), 1);
        EXPECT_FALSE(layer->DoIsPointVisible(0, 0));
        EXPECT_EQ(layer->m_data->m_width, 0.0f);

        field.ReleaseResources();
        field.LoadResources();
        Draw(*layer, Centre(*layer));
        EXPECT_EQ(owner->takes, 4) << "tried again after a release and a new request";
        EXPECT_EQ(LogLines(L"Image not found: \"data.dat/scenes/lamps"), 2);
    }

    // A description never requested loads at its first draw, once.
    m_log.entries.clear();
    QstImageLayer lamp(nullptr, Data(L"main/nothing", false));
    for (int i = 0; i < 100; ++i)
        Draw(lamp, Centre(lamp));
    EXPECT_TRUE(lamp.m_data->m_isLoaded);
    EXPECT_EQ(LogLines(L"Image not found: \"data.dat/scenes/lampsmain/nothing\"---main/nothing"), 1);

    // Without an owner there is nothing to load from.
    auto* orphan = new QstImageLayerData(nullptr, 0);
    orphan->m_psdName = L"data.dat/scenes/lamps";
    orphan->m_layerName = L"main/lamp";
    QstImageLayer alone(nullptr, orphan);
    Draw(alone, Centre(alone));
    Draw(alone, Centre(alone));
    EXPECT_EQ(LogLines(L"Image not found listener: \"data.dat/scenes/lampsmain/lamp\""), 1);
}

TEST_F(QstImageLayers, ACopySharesTheDescriptionAndStartsPlain)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp"));
    lamp.SetUnderMouse(true);
    lamp.DoUpdate(0.5f);
    lamp.SetIsDrag(true);
    lamp.m_x = 7;
    // The original has a full highlight, a drag, the mouse over it and a position. None of these
    // belongs to the description, so the copy starts with all of them at rest.
    std::unique_ptr<QstLayer> copy(lamp.Duplicate());
    auto* image = dynamic_cast<QstImageLayer*>(copy.get());
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->m_data, lamp.m_data);
    EXPECT_EQ(image->m_imageData, lamp.m_imageData);
    EXPECT_FALSE(image->m_isOwnData);
    EXPECT_EQ(image->m_lightAlpha, 0.0f);
    EXPECT_FALSE(image->GetIsDrag());
    EXPECT_FALSE(image->m_isUnderMouse);
    EXPECT_EQ(image->m_x, 0.0f);

    QstSeaLayer sea(nullptr, Data(L"main/lamp"));
    std::unique_ptr<QstLayer> seaCopy(sea.Duplicate());
    EXPECT_NE(dynamic_cast<QstSeaLayer*>(seaCopy.get()), nullptr);

    QstBRectLayer box(new CountingData);
    std::unique_ptr<QstLayer> boxCopy(box.Duplicate());
    EXPECT_NE(dynamic_cast<QstBRectLayer*>(boxCopy.get()), nullptr);
    EXPECT_EQ(boxCopy->m_data, box.m_data);
    EXPECT_TRUE(box.DoIsPointVisible(-1000, 1000)) << "every point";
    EXPECT_TRUE(Draw(box, math::Transform2D()).empty());
    EXPECT_EQ(box.m_listener, nullptr);
}

TEST_F(QstImageLayers, TheFirstFramePictureIsCopiedUnderLoc)
{
    QstImageLayer lamp(nullptr, Data(L"main/lamp", false));
    int width = 0, height = 0;
    EXPECT_EQ(lamp.m_data->DoGetFirstFramePngFileName(width, height), "loc/main/lamp.png");
    EXPECT_TRUE(lamp.m_data->m_isLoaded);
    EXPECT_EQ(width, 40);
    EXPECT_EQ(height, 20);
    EXPECT_TRUE(std::filesystem::is_regular_file("loc/main/lamp.png"));
    // Zeroed to show that the second call leaves the sizes untouched. A caller gets them only from
    // the call that makes the copy.
    width = height = 0;
    EXPECT_EQ(lamp.m_data->DoGetFirstFramePngFileName(width, height), "loc/main/lamp.png");
    EXPECT_EQ(width, 0) << "an existing copy is used as it is";

    // A name from the scene file that climbs out of loc/ is not written.
    TempTree::Write("data.dat/scenes/escape.png", "picture");
    QstImageLayer escape(nullptr, Data(L"../escape", false));
    EXPECT_EQ(escape.m_data->DoGetFirstFramePngFileName(width, height), "loc/../escape.png");
    EXPECT_FALSE(std::filesystem::exists("escape.png"));
}

} // namespace
