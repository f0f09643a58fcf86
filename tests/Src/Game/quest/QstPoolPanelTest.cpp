/*
 * Checks the carried-items panel and its flights against numbers worked out from a small made-up
 * picture set: layout, hit tests, scales, sliding and draw calls. The fixture writes scenes, names
 * and panel layers to disk, and MakePool builds a pool over them. Point and Run feed it pointer
 * moves and time, and drawn boxes are read back from a fake render. Game, language table, level
 * and stores are shared singletons, so the destructor clears up after each test. Flights are
 * tested alone and through the pool, where a registered widget's callback takes ownership of them.
 */
#include "QuestTest.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Support/FakeRender.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using namespace Sexy;
using quest_test::LayerRow;

// One update's time; tests turn seconds into frames with it, so half a second is 30 updates.
constexpr float kFrame = 1.0f / 60.0f;

// The interface's panel layers. The panel lands at x = 400 - 164 = 236, y = 660 - 5 = 655; the
// cells, 60 x 60, at panel-relative (214, 25), which the row draws from x = 50.
std::vector<LayerRow> PanelLayers(bool back = true, bool cell = true)
{
    // A row is name, left, top, width, height. The cell's panel-relative corner comes from these:
    // 450 - 236 = 214 and 680 - 655 = 25.
    std::vector<LayerRow> rows = {{"int/items/frame", 400, 650, 600, 118}, {"int/items/left/in", 410, 690, 20, 40},
                                  {"int/items/right/in", 970, 690, 20, 40}, {"int/items/paper_back", 400, 660, 600, 108}};
    if (back)
        rows.push_back({"int/items/back", 400, 660, 600, 108});
    if (cell)
        rows.push_back({"int/items/cell", 450, 680, 60, 60});
    // Numbered last, so the indices run without a gap when the back or the cell is left out: all
    // six rows give 0 to 5, four rows give 0 to 3.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ind = int(i);
    return rows;
}

class QstPoolPanelTest : public quest_test::QuestTest
{
protected:
    QstPoolPanelTest()
    {
        game = quest_test::TheGame();
        // The key measures 10 x 6 and the wing 20 x 8; the flight tests tell by these sizes which
        // drawing was used.
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/key", 300, 400, 10, 6, 1},
                              {"main/wing", 500, 100, 20, 8, 2}});
        std::string items;
        // Fourteen items, i0 to i13, are enough for the longest row built here, MakePool(12).
        for (int i = 0; i < 14; ++i)
            items += "<Item name=\"i" + std::to_string(i) +
                     "\"><State name=\"normal\" image=\"main/key\"/><State name=\"fly\" image=\"main/wing\"/></Item>";
        WriteScene("hall", "<Scene ambient_sounds=\"\">" + items + "<Field name=\"main\" mask=\"main/\"/></Scene>");
        // is_frog makes the cellar the hidden-object scene that the paper test enters.
        WriteScene("cellar", "<Scene ambient_sounds=\"\" is_frog=\"1\" exit_scene=\"hall\"><Field name=\"main\" mask=\"main/\"/></Scene>");
        WritePicture("cellar", {{"main/bg", 0, 0, 1024, 768, 0}});
        // The id is the item's full name, an underscore and the state. i2 alone gets a name, which
        // leaves i1 for the unnamed tooltip.
        TempTree::Write("res/en_lang.xml", "<Lang><PoolItems><T id=\"hall:i2_normal\">Two</T></PoolItems></Lang>");
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        Enter(L"hall");
        WritePanel(PanelLayers());
        // (0, 0) lies outside the panel, so a new pool starts with nothing hovered.
        game->mPointerPos[0] = game->mPointerPos[1] = 0;
    }
    ~QstPoolPanelTest() override
    {
        // The pool goes first, while the items and pictures it was given by pointer still exist.
        pool.reset();
        lang::Lang::Instance()->Close();
        GameControllerCommon::Instance()->ReleaseLevel();
        StoreAll::Instance()->ReleaseAll();
        Enter(L"");
        game->mPointerPos[0] = game->mPointerPos[1] = 0;
    }

    void WritePanel(const std::vector<LayerRow>& rows)
    {
        // A failed assertion leaves just this function: the caller runs on, and pictures keeps
        // whatever it held before.
        ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/iface", rows));
        // This destroys the former set, whose bare pointer an existing pool was given, so call
        // WritePanel before MakePool.
        pictures = std::make_unique<PsdItemSet>(L"data.dat/gui/iface");
    }
    // A pool over the panel pictures, laid out, with the items carried (no flight).
    void MakePool(int carried, bool withTooltip = false)
    {
        // Tests call this again in loops. The new pool is built before the assignment destroys the
        // old one, so the two overlap briefly.
        pool = std::make_unique<QstPoolData>();
        // Both handlers capture the fixture: allowPick is read at the moment of a press, so a test
        // can flip it between two presses. The picture set has to be handed over before
        // LoadImages.
        pool->SetCallbacks(pictures.get(), 100, nullptr,
                           withTooltip ? QstPoolData::TooltipHandler(
                                             [this](const std::wstring& name, const std::wstring&, const std::wstring& key,
                                                    float time) { tips.push_back(name + L"|" + key + L"|" + std::to_wstring(time)); })
                                       : nullptr,
                           [this](QstItem*, QstItemState*) { return allowPick; });
        pool->LoadImages();
        // The sixth argument, true, is what skips the flight; the widget test passes false there
        // and gets one.
        for (int i = 0; i < carried; ++i)
            pool->AddItem(Item(i), L"normal", L"", L"", nullptr, true, nullptr, nullptr, true);
    }
    static void Enter(const std::wstring& scene) { QstGameControllerScene::Instance()->SetLevelName(scene); }
    static QstItem* Item(int i) { return QstGameControllerScene::Instance()->FindItem(L"hall:i" + std::to_wstring(i)); }
    void Point(int x, int y)
    {
        // The point is stored in the game as well as sent as a move, so polling and events agree
        // on where the pointer is.
        game->mPointerPos[0] = x;
        game->mPointerPos[1] = y;
        pool->OnMouseMove(x, y);
    }
    void Run(float seconds)
    {
        // Adding a half rounds to the nearest frame, so a product a hair below a whole number does
        // not lose an update: 0.1 s gives 6 frames, 3 s gives 180.
        for (int frame = 0; frame < int(seconds * 60.0f + 0.5f); ++frame)
            pool->Update(kFrame);
    }
    const QstPoolPlace& Place(size_t index) const
    {
        // The index must be below the number of places; at or past it the end iterator would be
        // dereferenced.
        auto it = pool->GetPlaces().begin();
        std::advance(it, index);
        return **it;
    }
    size_t IndexOf(const QstPoolPlace* place) const
    {
        size_t i = 0;
        for (const auto& p : pool->GetPlaces())
        {
            // Places are compared by address. One that is not in the row yields the row's length,
            // which is no valid index.
            if (p.get() == place)
                return i;
            ++i;
        }
        return i;
    }

    Game* game = nullptr;
    // Declared before the pool, so that it is destroyed after it.
    std::unique_ptr<PsdItemSet> pictures;
    std::unique_ptr<QstPoolData> pool;
    // One "name|key|time" string per tooltip call, in call order; filled only when MakePool was
    // asked for tooltips.
    std::vector<std::wstring> tips;
    bool allowPick = true;
};

// ---- layout

TEST_F(QstPoolPanelTest, LayoutPlacesTheRowFromThePictures)
{
    MakePool(0);
    EXPECT_EQ(std::vector<int>(pool->m_panelRect, pool->m_panelRect + 4), (std::vector<int>{236, 655, 600, 108}));
    EXPECT_EQ(std::vector<int>(pool->m_cellRect, pool->m_cellRect + 4), (std::vector<int>{214, 25, 60, 60}));
    // The strip is six cells with their 4 px gaps wide, 6 * 64 = 384, and starts 4 px left of the
    // first cell at 50.
    EXPECT_EQ(std::vector<int>(pool->m_stripRect, pool->m_stripRect + 4), (std::vector<int>{46, 16, 384, 64}));
    ASSERT_EQ(pool->GetPlaces().size(), 6u);
    // A slide of 1 is fully hidden, 100 px down, and 0 is fully shown.
    EXPECT_EQ(pool->m_slide, 1.0f);
    EXPECT_FLOAT_EQ(pool->GetSlideOffset(), 100.0f);
    for (size_t i = 0; i < 6; ++i)
    {
        const QstPoolPlace& place = Place(i);
        // Base rectangles step by the 4 px gap alone; the full 64 px step appears in drawnRect
        // once an update has run.
        EXPECT_EQ(std::vector<int>(place.baseRect, place.baseRect + 4),
                  (std::vector<int>{214 + 4 * int(i), 25, 60, 60}))
            << i;
        EXPECT_EQ(place.scale, 1.0f) << i;
    }

    // Hidden, the row sits 100 px lower: cell i at (50 + 64 i, 120) in the panel.
    pool->Update(kFrame);
    for (size_t i = 0; i < 6; ++i)
    {
        // Taking away the 100 px slide puts a shown cell at y = 20, so its centre on the screen is
        // 655 + 20 + 30 = 705, the height the pointer tests use.
        const float* r = Place(i).drawnRect;
        EXPECT_EQ(std::vector<float>(r, r + 4), (std::vector<float>{50.0f + 64.0f * float(i), 120.0f, 60.0f, 60.0f})) << i;
    }
    quest_test::Frame([this](render::Graphics& g) { pool->Draw(&g); });
    const auto boxes = quest_test::DrawnBoxes();
    for (int i = 0; i < 6; ++i)
    {
        // Boxes are left, top, right, bottom on the screen: 236 + 50 = 286 and 655 + 120 = 775 for
        // the first cell.
        const std::vector<int> cell = {286 + 64 * i, 775, 346 + 64 * i, 835};
        EXPECT_NE(std::find(boxes.begin(), boxes.end(), cell), boxes.end()) << i;
    }
    // Back, frame, two arrows and six cells; no paper outside a hidden-object scene.
    EXPECT_EQ(boxes.size(), 10u);
}

TEST_F(QstPoolPanelTest, AHiddenObjectSceneShowsOnlyThePaperAndTheFrameUnslid)
{
    MakePool(2);
    // The scene changes after the pool was filled, so the drawing has to follow the current scene.
    // The two carried entries must vanish as well.
    Enter(L"cellar");
    Run(0.1f);
    quest_test::Frame([this](render::Graphics& g) { pool->Draw(&g); });
    // The whole list is compared, order included: the paper, 108 high, comes before the frame, 118
    // high. Both start at 655 although the pointer is away.
    EXPECT_EQ(quest_test::DrawnBoxes(),
              (std::vector<std::vector<int>>{{236, 655, 836, 763}, {236, 655, 836, 773}}));
}

TEST_F(QstPoolPanelTest, ScalesAndGapsAnswerThePointer)
{
    // Eight places keep every scale at 1; nine let the hovered one stand out.
    for (const int carried : {8, 9})
    {
        MakePool(carried);
        // In an unscaled row this is the centre of place 2: 236 + 50 + 2 * 64 + 30 = 444. Scaling
        // may shift places, so the hovered index is asked from the pool below.
        Point(444, 705);
        // Two seconds leave time for the slide and the scales to settle.
        Run(2.0f);
        const QstPoolPlace* hovered = pool->GetHoveredPlace();
        ASSERT_NE(hovered, nullptr) << carried;
        const size_t h = IndexOf(hovered);
        // With nine places this is 356 / 420, about 0.848, and the hovered place's neighbours lie
        // halfway between that and 1, about 0.924. With eight both come out as 1.
        const float other = carried > 8 ? (6.0f * 60.0f - 4.0f) / (7.0f * 60.0f) : 1.0f;
        const float neighbour = 1.0f - 0.5f * (1.0f - other);
        for (size_t i = 0; i < pool->GetPlaces().size(); ++i)
        {
            // Written as i + 1 == h because h - 1 would wrap round for an unsigned h of 0.
            const float want = i == h ? 1.0f : (i + 1 == h || i == h + 1) ? neighbour : other;
            EXPECT_NEAR(Place(i).scale, want, 1e-5f) << carried << " place " << i;
        }
    }

    // The gap between two places goes half to each; outside the strip nothing answers.
    MakePool(0);
    // Set before the update so the places are laid out for the shown row, and again after it so
    // that a slide moved by the update does not shift the hit tests.
    pool->m_slide = 0.0f;
    pool->Update(kFrame);
    pool->m_slide = 0.0f;
    const struct
    {
        // Panel-relative. Place 0 ends at 110 and place 1 starts at 114, so the gap splits at 112,
        // which already belongs to place 1. The strip covers x from 46 and y from 16 to 80, so 45,
        // 15 and 81 miss.
        float rx, ry;
        int place; // -1 none
    } points[] = {
        {80.0f, 50.0f, 0}, {110.5f, 50.0f, 0}, {111.9f, 50.0f, 0}, {112.0f, 50.0f, 1},
        {113.5f, 50.0f, 1}, {45.0f, 50.0f, -1}, {80.0f, 15.0f, -1}, {80.0f, 81.0f, -1},
    };
    for (const auto& p : points)
    {
        QstPoolPlace* found = pool->FindPlaceAt(p.rx, p.ry);
        EXPECT_EQ(found ? int(IndexOf(found)) : -1, p.place) << p.rx << "," << p.ry;
    }
}

TEST_F(QstPoolPanelTest, ThePanelSlidesOutThreeSecondsAfterThePointerLeaves)
{
    MakePool(2);
    Point(444, 705);
    Run(1.0f);
    EXPECT_EQ(pool->m_slide, 0.0f);
    Point(500, 300);
    EXPECT_FALSE(pool->m_pointerInside);
    // The panel must still be fully out at the end of the three seconds; the frame count below
    // starts from there.
    Run(3.0f);
    EXPECT_EQ(pool->m_slide, 0.0f);
    // Then it speeds up to full velocity and needs half a second at that speed.
    int frames = 0;
    // The cap makes a panel that never hides fail the checks below instead of hanging the test.
    while (pool->m_slide < 1.0f && frames < 600)
    {
        pool->Update(kFrame);
        ++frames;
    }
    // Half a second at full speed is 30 frames; up to four more allow for the speeding up.
    EXPECT_GE(frames, 30);
    EXPECT_LE(frames, 34);
    EXPECT_FLOAT_EQ(pool->GetSlideOffset(), 100.0f);
    // A hover brings it back.
    Point(444, 705);
    Run(1.0f);
    EXPECT_EQ(pool->m_slide, 0.0f);
}

TEST_F(QstPoolPanelTest, AHighlightPansItsEntryWithinTheRow)
{
    const struct
    {
        int item;
        // Whether the item is the row's last, which decides the expected pan.
        bool last;
    } cases[] = {{0, false}, {11, true}};
    for (const auto& c : cases)
    {
        MakePool(12);
        pool->HighlightItem(Item(c.item));
        Run(2.0f);
        float whole = 0.0f;
        size_t i = 0;
        // The row's length is its drawn widths plus 4 px between neighbours; i++ > 0 leaves out a
        // gap before the first. Two places 60 wide would give 124.
        for (const auto& place : pool->GetPlaces())
            whole += place->drawnRect[2] + (i++ > 0 ? 4.0f : 0.0f);
        // The panel is shown for the highlight even with the pointer away.
        EXPECT_EQ(pool->m_slide, 0.0f) << c.item;
        // The strip is 384 wide, so a pan of whole - 384 brings the row's right end to the strip's
        // right edge; the first item needs no pan.
        EXPECT_NEAR(pool->m_scrollOffset, c.last ? whole - 384.0f : 0.0f, 0.5f) << c.item;
    }
}

TEST_F(QstPoolPanelTest, PressesPickUpReturnOrOnlyMarkThePointer)
{
    MakePool(3);
    std::vector<std::unique_ptr<QstPoolItemExtBase>> board;
    int key = 0;
    // The address of a local int serves as the widget's identity, and the same address unregisters
    // it. The callback refers to the local board, while the pool lives until the fixture's
    // destructor, hence the UnregisterWidget at the end.
    pool->RegisterWidget(reinterpret_cast<QstPoolWidget*>(&key),
                         [&board](std::unique_ptr<QstPoolItemExtBase> item) { board.push_back(std::move(item)); });
    Point(444, 705);
    Run(1.0f);
    // The centres below hold just for a fully shown row, so the test stops here if it is not.
    ASSERT_EQ(pool->m_slide, 0.0f);
    // Place i's centre on the screen: (316 + 64 i, 705).
    const auto centre = [](int i) { return 316 + 64 * i; };

    // The pointer was not seen inside: a press on the back only marks it.
    pool->OnMouseLeave();
    EXPECT_FALSE(pool->OnMouseDown(centre(0), 705, 1, 1));
    EXPECT_TRUE(pool->m_pointerInside);
    pool->OnMouseLeave();
    // A press outside the panel is not taken and must not set the mark either.
    EXPECT_FALSE(pool->OnMouseDown(100, 100, 1, 1));
    EXPECT_FALSE(pool->m_pointerInside);

    // Three items fill places 0 to 2, so place 4 is free. The press is taken all the same, so true
    // does not mean that something was picked up.
    Point(centre(4), 705);
    EXPECT_TRUE(pool->OnMouseDown(centre(4), 705, 1, 1)) << "a free place";
    EXPECT_EQ(pool->GetDragItem(), nullptr);
    allowPick = false;
    EXPECT_TRUE(pool->OnMouseDown(centre(1), 705, 1, 1)) << "a refused entry";
    EXPECT_EQ(pool->GetDragItem(), nullptr);
    allowPick = true;
    EXPECT_TRUE(pool->OnMouseDown(centre(1), 705, 1, 1)) << "an entry";
    EXPECT_EQ(pool->GetDragItem(), Item(1));
    // The picked-up item travels as an object owned by the board, not by the pool.
    EXPECT_EQ(board.size(), 1u);
    // While dragging, a press anywhere over the panel gives the item back.
    EXPECT_TRUE(pool->OnMouseDown(centre(4), 705, 1, 1));
    EXPECT_EQ(pool->GetDragItem(), nullptr);
    pool->UnregisterWidget(reinterpret_cast<QstPoolWidget*>(&key));
}

TEST_F(QstPoolPanelTest, TheTooltipNamesTheHoveredEntryUnlessAMinigameMessageShows)
{
    MakePool(3, true);
    // Place 2 holds i2, named in the language file; place 1's i1 is not, so it shows "???".
    for (const int place : {2, 1})
    {
        tips.clear();
        Point(316 + 64 * place, 705);
        Run(0.5f);
        // Asserted first because back() on an empty vector is undefined.
        ASSERT_FALSE(tips.empty()) << place;
        // to_wstring prints six decimals, so a time of 0.1 reads 0.100000.
        EXPECT_EQ(tips.back(), place == 2 ? L"Two|hall:i2_normal|0.100000" : L"???|hall:i1_normal|0.100000");
    }

    tips.clear();
    pool->m_suppressed = true;
    // One second is enough here: the three-second wait after a leaving pointer does not apply.
    Run(1.0f);
    EXPECT_TRUE(tips.empty());
    EXPECT_EQ(pool->m_slide, 1.0f) << "the panel slides out under the pointer";
}

TEST_F(QstPoolPanelTest, MissingPicturesAreNeitherDrawnNorHitTested)
{
    WritePanel(PanelLayers(false, false));
    // Cleared after the layers are written, so just the lines logged from MakePool on are counted.
    m_log.entries.clear();
    MakePool(2);
    // One line per missing layer.
    EXPECT_EQ(m_log.entries.size(), 2u);
    EXPECT_EQ(pool->m_otherScale, 1.0f);
    EXPECT_EQ(pool->m_neighbourScale, 1.0f);
    Point(444, 705);
    EXPECT_FALSE(pool->IsPointInside(444, 705));
    EXPECT_FALSE(pool->OnMouseDown(444, 705, 1, 1));
    // Up to twenty-odd places at the pan's most: scales stay finite.
    for (int i = 2; i < 10; ++i)
        pool->AddItem(Item(i), L"normal", L"", L"", nullptr, true, nullptr, nullptr, true);
    Run(0.5f);
    // The other places' scale is a quotient over cell widths, 7 * 60 in the scale test. With no
    // cell picture it must not turn into infinity or NaN.
    for (const auto& place : pool->GetPlaces())
        EXPECT_TRUE(std::isfinite(place->scale) && std::isfinite(place->drawnRect[0]));
    quest_test::Frame([this](render::Graphics& g) { pool->Draw(&g); });
    // The frame, the arrows and the ten entries; no back and no cells.
    EXPECT_EQ(quest_test::DrawnBoxes().size(), 13u);
}

TEST_F(QstPoolPanelTest, ScrollStaysInsideTheThousandPlaceWindow)
{
    MakePool(10);
    pool->Scroll(1);
    EXPECT_EQ(pool->m_firstVisible, 0);
    pool->Scroll(0);
    EXPECT_EQ(pool->m_firstVisible, 0);
    pool->Scroll(7);
    EXPECT_EQ(pool->m_firstVisible, 0);
}

// ---- flights

class RecordingListener : public FlyToPoolListener
{
public:
    // Counters rather than flags, so a second report of the same end shows as 2.
    void FlyStart() override { ++starts; }
    void FlyEnd() override { ++ends; }
    int starts = 0;
    int ends = 0;
};

TEST(FlyToPool, FlightsLingerThenCurveToTheEnd)
{
    const float from[2] = {0.0f, 0.0f}, to[2] = {300.0f, 400.0f};
    RecordingListener listener;
    FlyToPool flight(&listener, false);
    // The third argument asks for the linger before the flight, the fourth starts it paused.
    flight.Start(from, to, true, false);
    EXPECT_EQ(listener.starts, 1);
    EXPECT_FLOAT_EQ(flight.m_duration, 1.0f);
    // The short linger lasts 0.3 s, which is 18 updates.
    for (int i = 0; i < 18; ++i)
        flight.Update(kFrame);
    EXPECT_EQ(flight.m_phase, FlyToPool::PHASE_FLYING);
    EXPECT_EQ(flight.m_position[0], 0.0f);
    EXPECT_EQ(flight.m_progress, 0.0f) << "no progress while lingering";
    for (int i = 0; i < 30; ++i)
        flight.Update(kFrame);
    // Halfway, y is half of 400 while x is 300 * sin(45 degrees) = 212.1: x runs ahead on a sine
    // and y moves evenly, which bends the path.
    EXPECT_NEAR(flight.m_position[0], 212.1f, 0.5f);
    EXPECT_NEAR(flight.m_position[1], 200.0f, 0.5f);
    const float alpha = flight.m_alpha;
    int frames = 30;
    while (flight.m_phase != FlyToPool::PHASE_ARRIVED && frames < 200)
    {
        flight.Update(kFrame);
        ++frames;
    }
    EXPECT_GE(frames, 59);
    EXPECT_LE(frames, 61);
    EXPECT_EQ(flight.m_alpha, alpha) << "alpha moves only while lingering";
    // Compared exactly: arriving must set the end point itself, not a rounded value near it.
    EXPECT_EQ(flight.m_position[0], 300.0f);
    EXPECT_EQ(flight.m_position[1], 400.0f);
    EXPECT_TRUE(flight.m_arrived);
    EXPECT_EQ(listener.ends, 1);
    // An update after the arrival must not report the end again.
    flight.Update(kFrame);
    EXPECT_EQ(listener.ends, 1);
}

TEST(FlyToPool, TheLingerFadeRisesHoldsAndFalls)
{
    const struct
    {
        bool longFade;
        int frames; // updates made
        // The rise takes 12 frames, 6 / 12 = 0.5. The fall is the time left before that update
        // over 12 frames: update 13 of 18 has 6 left, giving 0.5, update 16 has 3, giving 0.25,
        // and update 55 of 60 has 6. The short fade thus drops from 1 straight to 0.5.
        float alpha;
    } rows[] = {
        {false, 6, 0.5f}, {false, 12, 1.0f}, {false, 13, 0.5f}, {false, 16, 0.25f},
        {true, 6, 0.5f},  {true, 13, 1.0f},  {true, 48, 1.0f},  {true, 55, 0.5f},
    };
    const float here[2] = {10.0f, 10.0f};
    for (const auto& row : rows)
    {
        // No listener is given; a flight has to work without one.
        FlyToPool flight(nullptr, row.longFade);
        flight.Start(here, here, true, false);
        for (int i = 0; i < row.frames; ++i)
            flight.Update(kFrame);
        EXPECT_NEAR(flight.m_alpha, row.alpha, 0.02f) << row.longFade << " after " << row.frames;
        EXPECT_EQ(flight.m_phase, FlyToPool::PHASE_LINGER);
    }
}

TEST(FlyToPool, AZeroLengthFlightArrivesAtItsFirstFlyingUpdate)
{
    const float here[2] = {50.0f, 60.0f};
    for (const bool longFade : {false, true})
    {
        RecordingListener listener;
        FlyToPool flight(&listener, longFade);
        flight.Start(here, here, true, false);
        // The fade time in frames, give or take the float sum's last bit.
        const int linger = longFade ? 60 : 18;
        int frames = 0;
        while (flight.m_phase == FlyToPool::PHASE_LINGER && frames < 100)
        {
            flight.Update(kFrame);
            ++frames;
        }
        EXPECT_GE(frames, linger);
        EXPECT_LE(frames, linger + 1);
        // The end of the linger is not an arrival, even with no way to go; that takes one flying
        // update more.
        EXPECT_EQ(listener.ends, 0);
        flight.Update(kFrame);
        EXPECT_EQ(listener.ends, 1) << longFade;
    }
    // Paused, nothing moves; deleted before arriving, it still reports the end.
    RecordingListener listener;
    {
        FlyToPool flight(&listener, false);
        // Without a linger the flight is in its flying phase at once, and paused it stays there
        // through a whole second. Leaving the block destroys it, which reports the end.
        flight.Start(here, here, false, true);
        flight.Update(1.0f);
        EXPECT_EQ(flight.m_phase, FlyToPool::PHASE_FLYING);
    }
    EXPECT_EQ(listener.ends, 1);
}

TEST_F(QstPoolPanelTest, AFlyingItemEndsOnceAndShowsItsFlyDrawing)
{
    QstItem* item = Item(0);
    ASSERT_NE(item, nullptr);
    const float from[2] = {100.0f, 100.0f}, to[2] = {400.0f, 500.0f};
    int arrivals = 0;
    for (const bool early : {false, true})
    {
        // Deleting an unfinished flight must count as its arrival, and deleting a finished one
        // must not count again, so both rounds add exactly one.
        auto fly = std::make_unique<QstPoolItemFly>(nullptr, item, L"normal", from, to, L"", true, L"", false, L"");
        fly->m_onArrived = [&arrivals](QstItem*) { ++arrivals; };
        const int before = arrivals;
        if (!early)
        {
            for (int i = 0; i < 120 && !fly->m_done; ++i)
                fly->Update(kFrame);
            EXPECT_TRUE(fly->m_done);
            EXPECT_EQ(arrivals, before + 1);
        }
        fly.reset();
        EXPECT_EQ(arrivals, before + 1) << (early ? "deleted early" : "arrived");
    }

    // The main drawing (10 x 6) or, given a fly state, the fly drawing (20 x 8) at the same corner:
    // the flight's point less half the main drawing's size.
    for (const wchar_t* flyState : {L"", L"fly"})
    {
        QstPoolItemFly fly(nullptr, item, L"normal", from, to, L"", true, flyState, false, L"");
        for (int i = 0; i < 30; ++i)
            fly.Update(kFrame);
        const float x = fly.GetFlight().m_position[0] - 5.0f, y = fly.GetFlight().m_position[1] - 3.0f;
        quest_test::Frame([&fly](render::Graphics& g) { fly.Draw(&g); });
        const auto boxes = quest_test::DrawnBoxes();
        ASSERT_EQ(boxes.size(), 1u) << std::wstring(flyState);
        const float w = *flyState ? 20.0f : 10.0f, h = *flyState ? 8.0f : 6.0f;
        const float want[4] = {x, y, x + w, y + h};
        // Drawn boxes are whole pixels while the flight's point is a fraction, hence the tolerance
        // of one.
        for (int k = 0; k < 4; ++k)
            EXPECT_NEAR(float(boxes[0][size_t(k)]), want[k], 1.0f) << std::wstring(flyState) << " " << k;
        fly.Abandon();
    }
}

TEST_F(QstPoolPanelTest, AFindLingersASecondWithItsListNameThenFliesWithoutIt)
{
    // The block font: lower-case glyphs 6 x 12 in cells advancing 10.
    auto font = resource::ResourceManager::Instance()->Get<render::BMFont>(
        std::wstring(L"" CORVANE_FONT_FIXTURES_DIR) + L"/blocks");
    ASSERT_TRUE(font);
    // The font gets its render before it is loaded.
    font->SetRender(&quest_test::TheRender());
    ASSERT_EQ(font->Load(), CV_OK);
    game->mFonts[QstPoolItemFly::kLabelFont] = font;
    TempTree::Write("res/en_lang.xml", "<Lang><Hog><T id=\"hall_list_coin\">coin</T></Hog></Lang>");
    lang::Lang::Instance()->Load(L"res/en_lang.xml");

    const float from[2] = {200.0f, 200.0f}, to[2] = {600.0f, 500.0f};
    // The ninth argument makes this a find, which lingers a second, and the last is the language
    // id of its label.
    QstPoolItemFly fly(nullptr, Item(0), L"normal", from, to, L"", true, L"", true, L"hall_list_coin");
    const auto frame = [&fly]
    {
        quest_test::Frame([&fly](render::Graphics& g) { fly.Draw(&g); });
        return quest_test::DrawnBoxes();
    };
    for (int i = 0; i < 30; ++i)
        fly.Update(kFrame);
    const auto lingering = frame();
    // The item and the four letters, centred on (x - w / 2, y + 8): the drawing is 10 x 6.
    ASSERT_EQ(lingering.size(), 5u);
    int left = 10000, right = -10000;
    for (const auto& box : lingering)
        if (box[2] - box[0] == 6)
        {
            left = std::min(left, box[0]);
            right = std::max(right, box[2]);
        }
    EXPECT_NEAR((left + right) / 2.0f, 200.0f - 5.0f, 3.0f);
    // 30 + 24 = 54 updates stay inside the 60 of the linger; 8 more make 62, past it even if
    // rounding costs a frame.
    for (int i = 0; i < 24; ++i)
        fly.Update(kFrame);
    EXPECT_EQ(fly.GetFlight().m_phase, FlyToPool::PHASE_LINGER) << "a find lingers a whole second";
    for (int i = 0; i < 8; ++i)
        fly.Update(kFrame);
    EXPECT_EQ(fly.GetFlight().m_phase, FlyToPool::PHASE_FLYING);
    EXPECT_EQ(frame().size(), 1u) << "no label in flight";
    // The font table belongs to the shared game, so the slot is emptied for later tests.
    game->mFonts[QstPoolItemFly::kLabelFont] = {};
    fly.Abandon();
}

TEST_F(QstPoolPanelTest, TheNewestWidgetOwnsAFlightAndWithNoneItArrivesAtOnce)
{
    MakePool(0);
    std::vector<std::unique_ptr<QstPoolItemExtBase>> first, second;
    int a = 0, b = 0;
    // Two distinct addresses are all that is needed to tell the widgets apart.
    auto* wa = reinterpret_cast<QstPoolWidget*>(&a);
    auto* wb = reinterpret_cast<QstPoolWidget*>(&b);
    pool->AddItem(Item(0), L"normal", L"", L"", nullptr, false, nullptr, nullptr, true);
    EXPECT_TRUE(pool->GetEntry(Item(0))->IsVisible()) << "no board: arrived at once";

    pool->RegisterWidget(wa, [&first](std::unique_ptr<QstPoolItemExtBase> item) { first.push_back(std::move(item)); });
    pool->RegisterWidget(wb, [&second](std::unique_ptr<QstPoolItemExtBase> item) { second.push_back(std::move(item)); });
    pool->AddItem(Item(1), L"normal", L"", L"", nullptr, false, nullptr, nullptr, true);
    EXPECT_TRUE(first.empty());
    ASSERT_EQ(second.size(), 1u);
    // The entry is already in the pool but stays hidden until its flight arrives.
    EXPECT_FALSE(pool->GetEntry(Item(1))->IsVisible());
    // The board goes before the flight arrives: the arrival still happens, once.
    second.clear();
    EXPECT_TRUE(pool->GetEntry(Item(1))->IsVisible());
    pool->UnregisterWidget(wb);
    pool->UnregisterWidget(wa);

    // A flight that outlives its pool arrives without it.
    pool->RegisterWidget(wa, [&first](std::unique_ptr<QstPoolItemExtBase> item) { first.push_back(std::move(item)); });
    pool->AddItem(Item(2), L"normal", L"", L"", nullptr, false, nullptr, nullptr, true);
    ASSERT_EQ(first.size(), 1u);
    // The flight still sits in first, so its end, reported by the clear below, has to cope with
    // the pool being gone.
    pool.reset();
    first.clear();
}

} // namespace
