/*
 * Drives the totem window through its ceremony: an artefact dragged onto it is used up, the totem
 * opens, the artefact rises, a comic page shows, and taking the artefact gives back the item it
 * refers to. The fixture writes the pictures and one scene whose items refer to each other, then
 * puts an item into the pool and drags it with Drag before a Press. State is spread over the
 * window, the pool, the player's totem data and the journal, and the tests check that these agree.
 * The player's data and the pool outlast a window, so the fixture clears them for each test. Times
 * are counted in updates of a sixtieth of a second.
 */
#include "QuestTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Render.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Src/Game/quest/ui/QstTotem.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{

using quest_test::LayerRow;
using Sexy::QstTotem;

constexpr float kFrame = 1.0f / 60.0f;
// The position in this list is the artefact number, one less than the number in the name: "4_sea"
// is artefact 3. The order must therefore stay.
const char* const kSmall[10] = {"1_sun", "2_wind", "3_rain", "4_sea", "5_mount",
                                "6_flower", "7_moon", "8_tree", "9_man", "10_totem"};

// Leaving out the three close pictures is what makes Build fail in the test of a window that has
// no close button.
std::vector<LayerRow> TotemLayers(bool withClose = true)
{
    std::vector<LayerRow> rows = {{"back", 100, 20, 800, 700}, {"artifact/artifact", 300, 100, 400, 500}};
    if (withClose)
        for (const char* s : {"in", "ac", "pr"})
            rows.push_back({std::string("close/") + s, 850, 30, 30, 30});
    // Each small artefact at its own place: 40 px wide, 40 px apart.
    for (int i = 0; i < 10; ++i)
        rows.push_back({std::string("artifact/small/") + kSmall[i], 200 + 60 * i, 300, 40, 40});
    rows.push_back({"artifact/zaplatka_items", 450, 280, 100, 20});
    // One tablet for each artefact, counted from 1, so artefact 3 lights tablet 4.
    for (int i = 1; i <= 10; ++i)
        rows.push_back({"artifact/tablet_" + std::to_string(i), 320, 100 + 40 * i, 30, 30});
    // Seven opening frames against six closing ones: the open frame runs from 0 to 6, the close
    // frame from 0 to 5.
    for (int i = 1; i <= 7; ++i)
        rows.push_back({"artifact/anim_open/frame_" + std::to_string(i), 400, 150, 200, 400});
    rows.push_back({"artifact/zaplatka_glow", 400, 150, 200, 50});
    for (int i = 1; i <= 6; ++i)
        rows.push_back({"artifact/anim_close/frame_" + std::to_string(i), 400, 150, 200, 400});
    for (int i = 0; i < 10; ++i)
        rows.push_back({std::string("big/") + kSmall[i] + "_big", 350, 150, 300, 300});
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ind = int(i);
    return rows;
}

class RecordingBoard : public Sexy::QstTotemListener
{
public:
    void OnTotemClosed() override { ++closed; }
    void OnTotemMouseMove(const math::Point3& point) override { moves.push_back(point); }
    int closed = 0;
    std::vector<math::Point3> moves;
};

class QstTotemTest : public quest_test::QuestTest
{
protected:
    // The totem data and the player info belong to the game and not to this fixture, so they are
    // reset by assignment. Without that, artefacts and notes from an earlier test would still
    // count.
    QstTotemTest()
    {
        game = quest_test::TheGame();
        *game->Player().mTotemData = QstTotemData();
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/progress_final", TotemLayers()));
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}});
        // "sea" and "sun" are proper artefacts that give back the amulet and the ring. "far" and
        // "below" carry numbers outside 0 to 9, "lost" refers to an item the scene does not have,
        // and "stone" is no artefact at all.
        WriteScene("hall", "<Scene ambient_sounds=\"\">"
                           "<Item name=\"amulet\"><State name=\"normal\"/><State name=\"pool\"/></Item>"
                           "<Item name=\"ring\"><State name=\"normal\"/><State name=\"pool\"/></Item>"
                           "<Item name=\"sea\" artefact=\"hall:amulet\" artefact_num=\"3\"><State name=\"pool\"/></Item>"
                           "<Item name=\"sun\" artefact=\"hall:ring\" artefact_num=\"0\"><State name=\"pool\"/></Item>"
                           "<Item name=\"far\" artefact=\"hall:amulet\" artefact_num=\"12\"><State name=\"pool\"/></Item>"
                           "<Item name=\"below\" artefact=\"hall:amulet\" artefact_num=\"-1\"><State name=\"pool\"/></Item>"
                           "<Item name=\"lost\" artefact=\"hall:nothing\" artefact_num=\"1\"><State name=\"pool\"/></Item>"
                           "<Item name=\"stone\"><State name=\"pool\"/></Item>"
                           "<Field name=\"main\" mask=\"main/\"/></Scene>");
        controller = Sexy::QstGameControllerScene::Instance();
        controller->SetCurrentScene(L"hall", L"");
        scene = controller->GetLevel();
        EXPECT_NE(scene, nullptr);
        pool = controller->GetPool(scene->GetPoolName());
        // The board's view of the pool, on which the dragged item shows.
        poolWidget = std::make_unique<Sexy::QstPoolWidget>(pool);
    }
    // The totem goes first, because it puts an item it still owes into the pool when destroyed, so
    // the pool must still exist. The pool's widget likewise goes before the controller releases
    // the pools.
    ~QstTotemTest() override
    {
        totem.reset();
        poolWidget.reset();
        // The pools and the scenes go, so that the next case starts with an empty inventory.
        controller->ReleaseController();
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
    }

    Sexy::QstItem* Item(const std::string& name) { return controller->FindItem(L"hall:" + base::StringToWString(name, 1)); }
    // The item carried and being dragged.
    Sexy::QstItem* Drag(const std::string& name)
    {
        Sexy::QstItem* item = Item(name);
        // The item has to be in the pool as well as on the pointer, since the tests check that the
        // totem takes it out of both.
        pool->AddItem(item, L"pool", L"", L"", nullptr, true, nullptr, nullptr, true);
        pool->StartDrag(item, L"");
        return item;
    }
    // Without the close button the pictures are written anew and the loaded sets dropped, so that
    // the next window reads the changed folder. The one update at the end uses up the window's
    // first, which does not move anything.
    void Open(bool withClose = true)
    {
        if (!withClose)
        {
            EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/progress_final", TotemLayers(false)));
            Sexy::GameControllerCommon::Instance()->DeletePictureSets();
        }
        // The new window is constructed before the old one is destroyed, and the old one hands
        // back its pending item at that moment.
        totem = std::make_unique<QstTotem>(&board);
        EXPECT_EQ(totem->Build() == 0, withClose);
        totem->Update(kFrame);
    }
    void Press(float x, float y) { totem->OnWidgetMouseDown(math::Point3(x, y, 0.0f), input::MOUSE_LEFT); }
    // Aims just inside the top left corner of the small picture. The window must have been built,
    // since without its pictures the pointer is null.
    void PressSmall(int artefact)
    {
        const PsdItemImage* small = totem->GetSmallPicture(artefact);
        Press(float(small->m_x) + 1.5f, float(small->m_y) + 1.5f);
    }
    void Run(float seconds)
    {
        // Rounded and not cut off, because a quotient such as 0.1 / kFrame may land just below 6
        // and would lose an update.
        for (int i = 0, n = int(std::lround(seconds / kFrame)); i < n; ++i)
            totem->Update(kFrame);
    }
    // On until the comic page opened, which is closed at once.
    void RunToComic()
    {
        // A limit of nearly 17 seconds, far beyond the 6.3 the comic needs, so a ceremony that has
        // stalled fails the assertion below and does not hang.
        for (int i = 0; i < 1000 && totem->GetComicState() == 0; ++i)
            totem->Update(kFrame);
        ASSERT_EQ(totem->GetComicState(), 1);
        totem->OnComixDialogClosed();
    }
    bool InPool(const std::string& name) { return pool->HasItem(Item(name)); }
    // Counts everything in the pool, which reveals an item given back twice or one that should
    // have been used up.
    size_t Carried() const
    {
        std::vector<Sexy::SInPoolItem> items;
        pool->CollectItems(items);
        return items.size();
    }
    // The journal is stored under the pool's name, so the records are looked up with that and not
    // with the scene's name.
    const Sexy::SInterfaceDataCluster& Journal()
    {
        return Sexy::GameControllerCommon::GetPlayerInfo()->GetInterfaceDataCluster(scene->GetPoolName());
    }
    bool Logged(const std::wstring& part) const
    {
        for (const std::wstring& line : m_log.entries)
            if (line.find(part) != std::wstring::npos)
                return true;
        return false;
    }
    // Pictures drawn in a frame: quads, since pictures sharing a texture reach the device together.
    size_t Draws()
    {
        quest_test::Frame([&](render::Graphics& g) { totem->PreDraw(&g, nullptr); });
        size_t quads = 0;
        // Four vertices make one quad, and one quad is one picture. Counting draw calls would make
        // the result depend on how textures are batched.
        for (const auto& draw : quest_test::TheRender().draws)
            quads += draw.vertices.size() / 4;
        return quads;
    }

    Game* game = nullptr;
    Sexy::QstGameControllerScene* controller = nullptr;
    Sexy::QstScene* scene = nullptr;
    Sexy::QstPoolData* pool = nullptr;
    std::unique_ptr<Sexy::QstPoolWidget> poolWidget;
    RecordingBoard board;
    // Declared after the board it reports to, so it would be destroyed first even without the
    // reset in the destructor.
    std::unique_ptr<QstTotem> totem;
};

// The pictures survive the first window because the game's common controller still holds the set.
// The second window must find the same set and the same textures, not load them again.
TEST_F(QstTotemTest, TotemsShareTheirPicturesUntilTheGameReleasesThem)
{
    Open();
    PsdItemSet* set = Sexy::GameControllerCommon::Instance()->GetProgress();
    // A picture the totem takes, and its close button's.
    const std::vector<std::wstring> keys = {
        render::Render::ImageKey(L"artifact/small/1_sun", set->m_container),
        render::Render::ImageKey(L"close/in", set->m_container)};
    const std::vector<const void*> first = quest_test::LoadedTextures(keys);
    EXPECT_EQ(std::count(first.begin(), first.end(), nullptr), 0);
    totem.reset();
    Open();
    EXPECT_EQ(Sexy::GameControllerCommon::Instance()->GetProgress(), set);
    EXPECT_EQ(quest_test::LoadedTextures(keys), first);

    // Released while the window shows: it keeps its own pictures until it goes.
    Sexy::GameControllerCommon::Instance()->DeletePictureSets();
    EXPECT_NE(quest_test::LoadedTexture(keys[0]), nullptr);
    totem->Update(kFrame);
    totem.reset();
    EXPECT_EQ(quest_test::LoadedTextures(keys), std::vector<const void*>(keys.size(), nullptr));

    Open();
    ASSERT_NE(totem->GetSmallPicture(0), nullptr);
    EXPECT_NE(totem->GetSmallPicture(0)->m_texture, nullptr);
}

TEST_F(QstTotemTest, FirstUpdateIsStillThenTheWindowFadesInAtThreePerSecond)
{
    // Built by hand, since Open would already spend the first update that is tested here.
    totem = std::make_unique<QstTotem>(&board);
    ASSERT_EQ(totem->Build(), 0);
    totem->Update(0.1f);
    EXPECT_EQ(totem->GetOpacity(), 0.0f);
    totem->Update(0.1f);
    // The first step of 0.1 s is ignored, the second adds 0.1 * 3 = 0.3. The close button has its
    // own layer, so its alpha is checked separately.
    EXPECT_NEAR(totem->GetOpacity(), 0.3f, 1e-6);
    EXPECT_NEAR(totem->GetCloseButton()->GetLayer()->GetAlpha(), 0.3f, 1e-6);
    totem->OnWidgetMouseMove(math::Point3(5.0f, 6.0f, 0.0f));
    ASSERT_EQ(board.moves.size(), 1u);
    EXPECT_EQ(board.moves[0].x, 5.0f);
}

// Follows one artefact from the press to the closed totem. Frame 1 comes after 2.5 s and each
// further frame 0.3 s later, so frame 6 is due at 4.0 s. The opening ends at 4.3 s, and a rise of
// 2 s brings the comic at 6.3 s.
TEST_F(QstTotemTest, CeremonyTimeline)
{
    Open();
    Drag("sea");
    Press(500, 400);
    ASSERT_EQ(totem->GetMode(), QstTotem::MODE_OPEN);
    EXPECT_FALSE(totem->GetCloseButton()->GetLayer()->IsVisible());

    // When each state first held, in updates after the press.
    std::vector<int> openFrameAt(7, -1);
    int openingEnded = -1, comicAt = -1, comics = 0;
    // Eight seconds, so the artefact has been bobbing for well over a second when the loop ends.
    for (int i = 1; i <= 60 * 8; ++i)
    {
        totem->Update(kFrame);
        const int f = totem->GetOpenFrame();
        if (openFrameAt[size_t(f)] < 0)
            openFrameAt[size_t(f)] = i;
        if (openingEnded < 0 && !totem->IsOpening())
            openingEnded = i;
        if (totem->GetComicDialog() || (comicAt < 0 && totem->GetComicState() == 1))
        {
            if (comicAt < 0)
                comicAt = i, ++comics;
            // Closed in the same update in which it opened, so the page does not hold up the rest
            // of the timeline.
            totem->OnComixDialogClosed();
        }
    }
    struct Row
    {
        const char* what;
        int at;
        float seconds;
    };
    const std::vector<Row> rows = {
        {"frame 1", openFrameAt[1], 2.5f}, {"frame 2", openFrameAt[2], 2.8f}, {"frame 3", openFrameAt[3], 3.1f},
        {"frame 4", openFrameAt[4], 3.4f}, {"frame 5", openFrameAt[5], 3.7f}, {"frame 6", openFrameAt[6], 4.0f},
        {"opening ends", openingEnded, 4.3f}, {"the rise ends, the comic opens", comicAt, 6.3f},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // Two and a half updates are about 0.04 s. That leaves room for rounding but stays far
        // below the 0.3 s between frames.
        EXPECT_NEAR(row.at * kFrame, row.seconds, 2.5f * kFrame);
    }
    EXPECT_EQ(comics, 1);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_OPEN);
    EXPECT_EQ(totem->GetShownArtefact(), 3);
    EXPECT_TRUE(totem->GetCloseButton()->GetLayer()->IsVisible());
    // Bobbing between 0 and 10 px.
    EXPECT_GE(totem->GetRiseOffset(), 0.0f);
    EXPECT_LE(totem->GetRiseOffset(), 10.0f);

    // Taking the artefact waits 1 s at stage 0, then shrinks it for 1 s at stage 1. The checks at
    // 0.5 s, 1.05 s and 2.05 s lie just to either side of those limits.
    PressSmall(3);
    ASSERT_TRUE(totem->IsTaking());
    Run(0.5f);
    EXPECT_EQ(totem->GetTakeStage(), 0);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_OPEN);
    Run(0.55f);
    EXPECT_EQ(totem->GetTakeStage(), 1);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_CLOSING);
    EXPECT_TRUE(totem->IsClosing());
    // The item comes back when the shrinking ends and not when it begins.
    EXPECT_FALSE(InPool("amulet"));
    Run(1.0f);
    EXPECT_FALSE(totem->IsTaking());
    EXPECT_FALSE(totem->IsRising());
    EXPECT_EQ(totem->GetTakeStage(), 2);
    EXPECT_TRUE(InPool("amulet"));
    EXPECT_EQ(totem->GetPendingItem(), nullptr);
    // Six close frames of 0.3 s from the start of the shrinking.
    EXPECT_TRUE(totem->IsClosing());
    // Closing takes 6 * 0.3 = 1.8 s from the start of the shrinking, so it is over 2.8 s after the
    // press. This step reaches 2.85 s.
    Run(0.8f);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_CLOSED);
    EXPECT_EQ(totem->GetCloseFrame(), 5);
    totem.reset();
    // The artefact was used up and the amulet returned once; destroying the window must not add it
    // again.
    EXPECT_EQ(Carried(), 1u);
}

TEST_F(QstTotemTest, PressesOnTheTotem)
{
    Open();
    // No drag, then a drag without an artefact: nothing starts.
    Press(500, 400);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_CLOSED);
    Drag("stone");
    Press(500, 400);
    EXPECT_EQ(totem->GetMode(), QstTotem::MODE_CLOSED);
    EXPECT_TRUE(InPool("stone"));
    // The refused item is still being dragged and has to be let go before the next drag.
    pool->EndDrag(true);

    // Taken while no artefact is placed, as the base for counting the extra tablet below.
    const size_t drawsBefore = Draws();
    Drag("sea");
    Press(500, 400);
    // One press changes everything at once: the artefact is marked as placed, leaves the pool and
    // the pointer, its item becomes pending and the journal gets its record. Nothing waits for the
    // ceremony to finish.
    EXPECT_TRUE(game->Player().mTotemData->m_placed[3]);
    EXPECT_FALSE(InPool("sea"));
    EXPECT_EQ(pool->GetDragItem(), nullptr);
    EXPECT_EQ(totem->GetPendingItem(), Item("amulet"));
    ASSERT_EQ(Journal().mNotes.size(), 1u);
    EXPECT_EQ(Journal().mNotes[0].mId, "31");
    EXPECT_TRUE(Journal().mNotebookNew);
    EXPECT_TRUE(game->mNewBookRecord);
    // Tablet 4 from then on, also in a later window.
    totem = std::make_unique<QstTotem>(&board);
    ASSERT_EQ(totem->Build(), 0);
    totem->Update(kFrame);
    EXPECT_EQ(Draws(), drawsBefore + 1);
    EXPECT_TRUE(InPool("amulet"));

    // The same artefact again: the whole ceremony, one record.
    Drag("sea");
    Press(500, 400);
    EXPECT_TRUE(totem->IsOpening());
    // The artefact is already marked as placed, so the ceremony repeats but no second note is
    // added.
    EXPECT_EQ(Journal().mNotes.size(), 1u);
}

// The artefact's record goes in as the journal action adds one: its pages counted from the
// language file, the journal opened at the spread it starts on.
TEST_F(QstTotemTest, TheArtefactsRecordCountsItsPagesAndOpensTheJournalAtIt)
{
    // In the saved text the first number is the spread, and the end holds pairs of record and page
    // count: "5,3,31,1" is record 5 with three pages, then record 31 with one. After three earlier
    // pages the new record begins at page index 3, which lies on the spread starting at 2.
    const struct
    {
        int pages;
        bool earlier;  // a record of three pages before it
        uint32_t spread;
        const char* saved;
    } cases[] = {
        {1, false, 0, "0,1,0,31,1"},
        {3, false, 0, "0,1,0,31,3"},
        {1, true, 2, "2,1,0,5,3,31,1"},
        {3, true, 2, "2,1,0,5,3,31,3"},
    };
    const std::string part = base::WStringToString(scene->GetPoolName(), 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pages << " pages, earlier " << c.earlier);
        // A record counts one page more than its texts: the first key without a text.
        std::string texts;
        // Writes one text fewer than the pages wanted. For three pages these are rec31_1 and
        // rec31_2, and the missing rec31_3 ends the count; for one page there is no text at all.
        for (int page = 1; page < c.pages; ++page)
            texts += "<T id=\"rec31_" + std::to_string(page) + "\">artefact</T>";
        for (int page = 1; page < 3; ++page)
            texts += "<T id=\"rec05_" + std::to_string(page) + "\">earlier</T>";
        TempTree::Write("res/en_lang.xml", "<Lang><book_new>" + texts + "</book_new></Lang>");
        // The texts must be loaded before the press, since that is when the pages are counted.
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
        *game->Player().mTotemData = QstTotemData();
        // Added through the scene's actor before the totem adds its own record, so that the latter
        // starts further back in the journal.
        if (c.earlier)
            scene->m_actor->MsgBook("5");
        Open();
        Drag("sea");
        Press(500, 400);
        EXPECT_EQ(Journal().mNotebookPage, c.spread);
        EXPECT_TRUE(Journal().mNotebookNew);
        Sexy::GameControllerCommon::GetPlayerInfo()->Save();
        // Read back after saving, to show that the stored form agrees with the cluster in memory.
        EXPECT_EQ(Prof::Instance()->GetString("Notebook", part), c.saved);
    }
    // The language object is shared by the process, so these texts are dropped again for the tests
    // that follow.
    lang::Lang::Instance()->Close();
}

// The number is used as an index into ten places, so 12 and -1 must be turned away before anything
// changes: the item stays in the pool and on the pointer, and neither a note nor a placed mark
// appears.
TEST_F(QstTotemTest, ArtefactNumbersOutsideTheTenAreRefused)
{
    Open();
    for (const char* name : {"far", "below"})
    {
        SCOPED_TRACE(name);
        // Cleared for each name, or the line logged for the first would also satisfy the check for
        // the second.
        m_log.entries.clear();
        Sexy::QstItem* item = Drag(name);
        Press(500, 400);
        EXPECT_EQ(totem->GetMode(), QstTotem::MODE_CLOSED);
        EXPECT_TRUE(InPool(name));
        EXPECT_EQ(pool->GetDragItem(), item);
        EXPECT_TRUE(Journal().mNotes.empty());
        EXPECT_TRUE(Logged(L"not 0 to 9"));
        pool->EndDrag(true);
    }
    for (bool placed : game->Player().mTotemData->m_placed)
        EXPECT_FALSE(placed);
}

TEST_F(QstTotemTest, SecondArtefactMidCeremonyKeepsBothItems)
{
    Open();
    Drag("sea");
    Press(500, 400);
    // Three seconds in, the totem shows frame 2 and the first artefact has not risen yet.
    Run(3.0f);
    Drag("sun");
    Press(500, 400);
    // The first item is back at once; the second waits for its ceremony.
    EXPECT_TRUE(InPool("amulet"));
    EXPECT_FALSE(InPool("ring"));
    // The window holds a single pending item. The amulet therefore has to be returned before the
    // ring takes its place, or it would be lost.
    EXPECT_EQ(totem->GetPendingItem(), Item("ring"));
    EXPECT_EQ(totem->GetInsertedArtefact(), 0);
    // The opening begins again from its first frame for the new artefact.
    EXPECT_EQ(totem->GetOpenFrame(), 0);
    RunToComic();
    EXPECT_EQ(totem->GetShownArtefact(), 0);
    PressSmall(0);
    // One second of waiting and one of shrinking, with a little to spare.
    Run(2.1f);
    EXPECT_TRUE(InPool("amulet"));
    EXPECT_TRUE(InPool("ring"));
    EXPECT_TRUE(game->Player().mTotemData->m_placed[0]);
    EXPECT_TRUE(game->Player().mTotemData->m_placed[3]);
    ASSERT_EQ(Journal().mNotes.size(), 2u);
    // The note depends on the artefact: number 3 adds "31" and number 0 adds "8".
    EXPECT_EQ(Journal().mNotes[1].mId, "8");
}

// The artefact is accepted and marked as placed even though its item cannot be found. The failure
// is logged, and destroying the window with nothing pending must leave the pool empty.
TEST_F(QstTotemTest, ReferenceToNoItemGivesNothingBack)
{
    Open();
    Drag("lost");
    Press(500, 400);
    EXPECT_TRUE(totem->IsOpening());
    EXPECT_EQ(totem->GetPendingItem(), nullptr);
    EXPECT_TRUE(Logged(L"names no item"));
    EXPECT_TRUE(game->Player().mTotemData->m_placed[1]);
    totem.reset();
    EXPECT_EQ(Carried(), 0u);
}

TEST_F(QstTotemTest, TheArtefactAnswersOnlyAfterTheComicAndInsideItsPicture)
{
    Open();
    Drag("sea");
    Press(500, 400);
    // Five seconds lie between the end of the opening at 4.3 s and the comic at 6.3 s, so the
    // artefact is still rising and must ignore the press.
    Run(5.0f);
    ASSERT_TRUE(totem->IsRising());
    PressSmall(3);
    EXPECT_FALSE(totem->IsTaking());
    RunToComic();
    // Outside: just past the right and the bottom edge.
    const PsdItemImage* small = totem->GetSmallPicture(3);
    // The right and bottom edges do not belong to the picture: a press at x + width misses, while
    // one half a pixel before it hits.
    Press(float(small->m_x + small->m_width), float(small->m_y));
    Press(float(small->m_x), float(small->m_y + small->m_height));
    EXPECT_FALSE(totem->IsTaking());
    Press(float(small->m_x + small->m_width) - 0.5f, float(small->m_y + small->m_height) - 0.5f);
    EXPECT_TRUE(totem->IsTaking());

    // A press while shrinking starts the take over: full size again, stage kept.
    Run(1.5f);
    // After 1.5 s the 1 s wait is over and the shrinking is about half done.
    ASSERT_EQ(totem->GetTakeStage(), 1);
    ASSERT_GT(totem->GetTakeProgress(), 0.3f);
    PressSmall(3);
    EXPECT_EQ(totem->GetTakeProgress(), 0.0f);
    EXPECT_EQ(totem->GetTakeDelay(), 1.0f);
    EXPECT_EQ(totem->GetTakeStage(), 1);
    // The item is back 1.1 s after the second press, sooner than the 2 s of a take that starts at
    // stage 0, because the stage was kept.
    Run(1.1f);
    EXPECT_TRUE(InPool("amulet"));
}

TEST_F(QstTotemTest, ClosingWhileTheArtefactBobsReturnsTheItem)
{
    Open();
    Drag("sea");
    Press(500, 400);
    RunToComic();
    Run(0.5f);
    totem->OnButtonClick(totem->GetCloseButton());
    Run(1.0f);
    EXPECT_EQ(board.closed, 1);
    // The window has told its board that it closed but still holds the item, which is returned
    // only when the window is destroyed.
    EXPECT_FALSE(InPool("amulet"));
    totem.reset();
    EXPECT_TRUE(InPool("amulet"));
}

// Build fails, and from then on the window must not accept anything: the artefact would be used up
// by a totem that cannot finish its ceremony. The item therefore stays on the pointer and no place
// is marked.
TEST_F(QstTotemTest, WithoutItsCloseButtonTheTotemTakesNothingAndFadesOut)
{
    Open(false);
    EXPECT_TRUE(Logged(L"close button"));
    Sexy::QstItem* item = Drag("sea");
    Press(500, 400);
    EXPECT_EQ(pool->GetDragItem(), item);
    EXPECT_FALSE(game->Player().mTotemData->m_placed[3]);
    // Drawing, a click without a button and the end of a comic that never opened must all be
    // tolerated by a window that was not built.
    Draws();
    totem->OnButtonClick(nullptr);
    totem->OnComixDialogClosed();
    EXPECT_EQ(totem->GetSmallPicture(3), nullptr);
    Run(0.1f);
    // Six updates are enough, as the window had never faded in. The further six check that the
    // board is not told a second time.
    EXPECT_EQ(board.closed, 1);
    Run(0.1f);
    EXPECT_EQ(board.closed, 1);
}

} // namespace
