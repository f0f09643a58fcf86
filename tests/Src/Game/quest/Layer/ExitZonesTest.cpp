/*
 * Drives the exit zones of a scene: which zones exist, which one the pointer is over, how their
 * arrows fade, and what a press does. The fixture writes a scene with two items, a door whose
 * state has an exit layer and a gate that has just a picture, and loads their layers so that the
 * boxes have sizes. Synchronize takes the states reported as exits, HitTest and MouseLeave set the
 * hover, HintExitZone starts a timer, and Update turns these into arrow alpha and drops zones that
 * have faded out. Draw and Press then act on the zones that are left.
 */
#include "QuestTest.h"

#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/Layer/ExitZones.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Support/FakeRender.h"

#include <cmath>
#include <memory>

namespace
{

using namespace Sexy;
using quest_test::Frame;
using quest_test::TheRender;

using ClickScene = quest_test::RunRecordingScene;

class ExitZonesTest : public quest_test::QuestTest
{
protected:
    ExitZonesTest()
    {
        quest_test::TheGame();
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0},
                              {"main/door_over", 90, 190, 70, 100, 1},
                              {"main/gate", 600, 300, 40, 20, 2}});
        WriteScene("hall", "<Scene ambient_sounds=\"x\">"
                           "<Item name=\"door\"><State name=\"normal\" exit=\"main/door_over\">"
                           "<OnClick><Fake hit=\"1\"/></OnClick></State></Item>"
                           "<Item name=\"gate\"><State name=\"normal\" image=\"main/gate\"/></Item>"
                           "<Field name=\"main\" mask=\"main/\"/></Scene>");
        scene = std::make_unique<ClickScene>(L"hall");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        door = scene->GetItem(L"door")->GetState(L"normal");
        gate = scene->GetItem(L"gate")->GetState(L"normal");
        // The boxes take their sizes from the pictures.
        for (QstItemState* state : {door, gate})
            for (QstFieldItemLayer* layer : state->m_layers)
                layer->LoadResources();
    }

    // Declared before the scene, so it already exists when the constructor body reads the Fake
    // elements and is destroyed after the scene.
    quest_test::FakeActionKind fake;
    std::unique_ptr<ClickScene> scene;
    QstItemState* door = nullptr;
    QstItemState* gate = nullptr;
};

TEST_F(ExitZonesTest, ZonesFollowTheReportedStates)
{
    ExitZones zones;
    // Zones keep the order of the reported list, so front() is the door's zone here. An empty
    // target is accepted and still makes a live zone.
    zones.Synchronize({{door, L"beach"}, {gate, L""}});
    ASSERT_EQ(zones.m_zones.size(), 2u);
    for (const auto& zone : zones.m_zones)
        EXPECT_TRUE(zone.isAlive);

    // A zone reported again keeps its old target and its fade.
    zones.m_zones.front().alpha = 0.5f;
    const QstStateListener* first = zones.m_zones.front().state;
    zones.Synchronize({{door, L"elsewhere"}, {gate, L"elsewhere"}});
    ASSERT_EQ(zones.m_zones.size(), 2u);
    EXPECT_EQ(zones.m_zones.front().state, first);
    EXPECT_EQ(zones.m_zones.front().alpha, 0.5f);
    EXPECT_NE(zones.m_zones.front().target, L"elsewhere");

    // A zone no longer reported fades out before it goes; a dead zone that never showed goes at once.
    zones.Synchronize({});
    // Alpha moves at 3 per second: 0.5 less 0.3 leaves 0.2 for the door, and the same step again
    // takes it below 0 and removes it. The gate's zone was still at 0 and goes in the first
    // update.
    zones.Update(0.1f);
    ASSERT_EQ(zones.m_zones.size(), 1u);
    EXPECT_NEAR(zones.m_zones.front().alpha, 0.2f, 1e-5f);
    zones.Update(0.1f);
    EXPECT_TRUE(zones.m_zones.empty());
}

TEST_F(ExitZonesTest, TheCircleOfHalfTheDiagonalIsTheHitArea)
{
    ExitZones zones;
    zones.Synchronize({{door, L"beach"}});
    // The exit layer's box (90, 190, 70 x 100): centre (125, 240), half diagonal about 61.03.
    const float r = std::sqrt(70.0f * 70 + 100.0f * 100) * 0.5f;
    // r is about 61.03, so x = 186 lies 61 from the centre and hits, while 187 lies 62 away and
    // misses. Both are outside the layer's box, which ends at x = 160, so this tells the circle
    // from the box.
    EXPECT_TRUE(zones.HitTest(125 + int(r), 240));
    EXPECT_TRUE(zones.m_zones.front().isHovered);
    EXPECT_TRUE(zones.m_anyHovered);
    EXPECT_FALSE(zones.HitTest(125 + int(r) + 1, 240));
    EXPECT_FALSE(zones.m_zones.front().isHovered);

    // Away from the circle the zone is still hovered through its state's layer under the pointer.
    zones.m_hoverLayer = door->m_layers.front();
    // The result speaks for the circle alone, while isHovered also takes in the layer under the
    // pointer. Code that needs to know whether the arrow is lit has to read the flag and not the
    // result.
    EXPECT_FALSE(zones.HitTest(900, 700));
    EXPECT_TRUE(zones.m_zones.front().isHovered);

    // Leaving ends the hover and also marks the zones as no longer alive, so they fade out unless
    // they are reported again.
    zones.MouseLeave();
    EXPECT_FALSE(zones.m_anyHovered);
    EXPECT_FALSE(zones.m_zones.front().isHovered);
    EXPECT_FALSE(zones.m_zones.front().isAlive);
}

TEST_F(ExitZonesTest, ArrowsFadeWithHoverAndHint)
{
    ExitZones zones;
    zones.Synchronize({{door, L"beach"}, {gate, L"cabin"}});
    zones.HintExitZone(L"cabin");
    zones.HintExitZone(L"nowhere"); // no such zone: nothing
    // A hint lasts 2 s and the arrow gains 3 per second, so after 0.25 s the alpha is 0.75 and
    // 1.75 s are left. The door's zone is reported but has alpha 0 with neither hover nor hint,
    // which is enough to remove it.
    zones.Update(0.25f);
    EXPECT_EQ(zones.m_zones.size(), 1u) << "the unhinted, unhovered zone faded at once";
    EXPECT_EQ(zones.m_zones.front().target, L"cabin");
    EXPECT_NEAR(zones.m_zones.front().alpha, 0.75f, 1e-5f);
    EXPECT_NEAR(zones.m_zones.front().hintTimer, 1.75f, 1e-5f);
    for (int i = 0; i < 7; ++i)
        zones.Update(0.25f);
    EXPECT_EQ(zones.m_zones.front().hintTimer, 0.0f);
    // A full arrow needs a third of a second to fade, so two updates of 0.2 s are enough to remove
    // the zone.
    zones.Update(0.2f);
    zones.Update(0.2f);
    EXPECT_TRUE(zones.m_zones.empty());
}

TEST_F(ExitZonesTest, PointsOfZonesByTarget)
{
    ExitZones zones;
    zones.Synchronize({{door, L"beach"}, {gate, L"cabin"}});
    const struct
    {
        const wchar_t* target;
        float x, y;
    } cases[] = {{L"beach", 125, 240}, {L"cabin", 620, 310}, {L"nowhere", 0, 0}};
    for (const auto& c : cases)
    {
        // The point is the centre of the layer's box: 90 + 35 and 190 + 50 for the door, 600 + 20
        // and 300 + 10 for the gate. An unknown target gives (0, 0), not an error.
        const math::Point2<float> p = zones.GetExitZonePoint(c.target);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST_F(ExitZonesTest, APressClicksTheHoveredLiveZoneUnlessAMoviePlays)
{
    ExitZones zones;
    zones.Synchronize({{door, L""}});
    EXPECT_FALSE(zones.Press(false)) << "nothing hovered";
    // Press takes no position of its own: it acts on the hover left by the last HitTest, so this
    // call has to come first.
    zones.HitTest(125, 240);
    EXPECT_TRUE(zones.Press(true)) << "the press is the zone's, but a playing movie keeps it from clicking";
    EXPECT_TRUE(scene->runs.empty());
    // An empty target still clicks its state.
    EXPECT_TRUE(zones.Press(false));
    EXPECT_EQ(scene->runs, (std::vector<std::wstring>{L"door.normal_OnClick"}));
}

TEST_F(ExitZonesTest, ZonesWithoutALayerDrawTheGamesArrowAtTheirCentre)
{
    WritePicture("arrow", {{"arrow", 0, 0, 21, 11, 0, 0xFFFFFFFFu}});
    PsdItemSet arrowSet(L"data.dat/scenes/arrow");
    std::unique_ptr<render::Image> arrow(arrowSet.TakeTexture(L"arrow"));
    ASSERT_NE(arrow, nullptr);

    ExitZones zones; // no "arrow_over" effect is loaded here: zones draw no particles
    EXPECT_EQ(zones.m_arrowEmitter, nullptr);
    zones.Synchronize({{gate, L"cabin"}});
    zones.HintExitZone(L"cabin");
    // One second uses half of the 2 s hint and brings the arrow up; the 2 s update further down
    // uses the rest and the fade as well.
    zones.Update(1.0f);
    Frame([&](render::Graphics& g) { zones.Draw(&g, arrow.get()); });
    ASSERT_EQ(TheRender().draws.size(), 1u);
    float left = 1e9f, top = 1e9f;
    for (const auto& v : TheRender().draws[0].vertices)
    {
        left = std::min(left, v.x);
        top = std::min(top, v.y);
    }
    // Centre (620, 310) less the whole-number halves (10, 5).
    EXPECT_NEAR(left, 610.0f, 1.0f);
    EXPECT_NEAR(top, 305.0f, 1.0f);

    // Not hovered and the hint over: nothing.
    zones.Update(2.0f);
    Frame([&](render::Graphics& g) { zones.Draw(&g, arrow.get()); });
    EXPECT_TRUE(TheRender().draws.empty());
}

} // namespace
