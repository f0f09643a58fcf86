/*
 * Checks how the inventory pool, its widgets and the items on their boards share ownership, and
 * how a dragged item is placed, faded and dropped. The pool hands an item to a widget, whose board
 * then owns, draws and updates it until it is done, while the pool keeps a plain pointer to the
 * dragged one. Probe items write their draws, updates and deletion into one log, so the order of
 * events can be compared as text. The later tests drag a real scene item, which the fixture
 * provides.
 */
#include "QuestTest.h"

#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemStateDraw.h"
#include "Src/Game/quest/QstPoolData.h"
#include "Src/Game/quest/QstPoolFlights.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/quest/ui/QstPoolWidget.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using Sexy::QstPoolData;
using Sexy::QstPoolExtBoard;
using Sexy::QstPoolItemDrag;
using Sexy::QstPoolItemExtBase;
using Sexy::QstPoolWidget;

constexpr float kFrame = 1.0f / 60.0f;

// Records its draws and updates into a shared log; done after the given number of updates.
class ProbeItem : public QstPoolItemExtBase
{
public:
    // The default count outlasts the tests here, so such an item goes only when its owner does.
    // The log is held by reference and must outlive the item, since the destructor writes to it
    // too.
    ProbeItem(std::string name, std::vector<std::string>& log, int updates = 1000)
        : m_name(std::move(name)), m_log(log), m_updates(updates)
    {
    }
    ~ProbeItem() override { m_log.push_back(m_name + " deleted"); }
    void Draw(render::Graphics*) override { m_log.push_back(m_name + " drawn"); }
    void Update(float) override
    {
        m_log.push_back(m_name + " updated");
        // With a count of 1 the very first update marks the item as done. Deleting it is left to
        // the board.
        m_done = --m_updates <= 0;
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
    int m_updates;
};

class QstPoolWidgetTest : public quest_test::QuestTest
{
protected:
    QstPoolWidgetTest()
    {
        // The key's size of 100 by 40 px is what the drawing test below calculates with.
        WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/key", 100, 100, 100, 40, 1}});
        WriteScene("hall", "<Scene ambient_sounds=\"hall\"><Item name=\"key\"><State name=\"normal\" image=\"main/key\"/></Item>"
                           "<Field name=\"main\" mask=\"main/\"/></Scene>");
        Sexy::QstGameControllerScene::Instance()->SetLevelName(L"hall");
    }
    ~QstPoolWidgetTest() override
    {
        Sexy::GameControllerCommon::Instance()->ReleaseLevel();
        Sexy::StoreAll::Instance()->ReleaseAll();
        Sexy::QstGameControllerScene::Instance()->SetLevelName(L"");
    }

    // The name is scene and item joined by a colon. The item belongs to the scene, so the pointer
    // is good only until the scenes are released.
    static Sexy::QstItem* Key()
    {
        std::wstring name = L"hall:key";
        return Sexy::QstGameControllerScene::Instance()->FindItem(name);
    }

    std::vector<std::string> log;
};

// Drawing runs from the newest item to the oldest, which leaves the oldest on top, while updating
// runs in the order of adding. The item with a count of 1 is deleted before the next one is
// updated, so the board's loop has to cope with removal on the way.
TEST_F(QstPoolWidgetTest, TheEarliestItemIsDrawnOnTopAndADoneItemGoesInItsUpdate)
{
    QstPoolExtBoard board;
    board.AddItem(std::make_unique<ProbeItem>("first", log, 1));
    board.AddItem(std::make_unique<ProbeItem>("second", log));
    quest_test::Frame([&board](render::Graphics& g) { board.Draw(&g); });
    EXPECT_EQ(log, (std::vector<std::string>{"second drawn", "first drawn"}));
    log.clear();
    board.Update(kFrame);
    EXPECT_EQ(log, (std::vector<std::string>{"first updated", "first deleted", "second updated"}));
    EXPECT_EQ(board.GetItems().size(), 1u);
}

TEST_F(QstPoolWidgetTest, AnExtensionItemHasOneOwnerWhateverTheWidgetCount)
{
    for (int widgets : {0, 1, 2})
    {
        SCOPED_TRACE(widgets);
        log.clear();
        // Declared before the widgets, so the pool is destroyed after them if the test leaves
        // early.
        QstPoolData pool;
        std::vector<std::unique_ptr<QstPoolWidget>> views;
        for (int i = 0; i < widgets; ++i)
            views.push_back(std::make_unique<QstPoolWidget>(&pool));
        // The raw pointer passes to the pool. With no widget to take the item, it must be deleted
        // inside this call.
        pool.NotifyWidgets(new ProbeItem("item", log));
        if (widgets == 0)
        {
            EXPECT_EQ(log, std::vector<std::string>{"item deleted"});
            // There is no last widget to ask in this case.
            continue;
        }
        // The newest widget's board owns it; the older one never sees it.
        EXPECT_EQ(views.back()->GetExtBoard()->GetItems().size(), 1u);
        EXPECT_TRUE(views.front() == views.back() || views.front()->GetExtBoard()->GetItems().empty());
        views.clear();
        // A single entry shows that the item was deleted exactly once, even when two widgets were
        // around.
        EXPECT_EQ(log, std::vector<std::string>{"item deleted"});
    }
}

TEST_F(QstPoolWidgetTest, APendingDragRestartsOnlyForTheSoleWidgetAndItsItemClearsThePool)
{
    QstPoolData pool;
    pool.StartDrag(Key(), L"drop");
    // No widget: the dragged item went at once, the drag stays pending.
    EXPECT_EQ(pool.m_dragItem, nullptr);
    EXPECT_EQ(pool.GetPendingDragItem(), Key());
    // The first widget picks up the pending drag, and a new dragged item appears on its board. The
    // second one finds the drag already shown and gets none.
    auto first = std::make_unique<QstPoolWidget>(&pool);
    ASSERT_NE(pool.m_dragItem, nullptr);
    EXPECT_EQ(first->GetExtBoard()->GetItems().size(), 1u);
    auto second = std::make_unique<QstPoolWidget>(&pool);
    EXPECT_TRUE(second->GetExtBoard()->GetItems().empty());
    // The board holding the dragged item goes: the pool forgets it.
    first.reset();
    EXPECT_EQ(pool.m_dragItem, nullptr);
    EXPECT_EQ(pool.GetDragItem(), nullptr);
    // Ending the drag has to work even though its item has already gone with the board.
    pool.EndDrag(true);
}

// The scale is 50 divided by the longer side, but never more than 1. The picture is then centred
// on the pointer moved by 54, 59. For 100 by 40 the scale is 0.5 and the size 50 by 20, so x = 300
// - 25 + 54 = 329 and y = 200 - 10 + 59 = 249.
TEST_F(QstPoolWidgetTest, TheDraggedItemFitsIntoFiftyPixelsBesideThePointer)
{
    const struct
    {
        const char* what;
        float width, height;
        float scale, x, y;
    } cases[] = {
        {"100 x 40 is halved", 100, 40, 0.5f, 300 - 25 + 54, 200 - 10 + 59},
        {"30 x 30 keeps its size", 30, 30, 1.0f, 300 - 15 + 54, 200 - 15 + 59},
        {"40 x 200 fits its height", 40, 200, 0.25f, 300 - 5 + 54, 200 - 25 + 59},
        {"a zero size keeps scale 1", 0, 40, 1.0f, 300 + 54, 200 - 20 + 59},
    };
    for (const auto& c : cases)
    {
        const QstPoolItemDrag::Placement p = QstPoolItemDrag::Place(300, 200, c.width, c.height);
        EXPECT_FLOAT_EQ(p.scale, c.scale) << c.what;
        EXPECT_FLOAT_EQ(p.x, c.x) << c.what;
        EXPECT_FLOAT_EQ(p.y, c.y) << c.what;
    }
}

TEST_F(QstPoolWidgetTest, TheDraggedItemIsDrawnAtThePointerAndFadesInAndOut)
{
    QstPoolData pool;
    QstPoolWidget widget(&pool);
    // The widget has to exist by now, or the dragged item would be gone at once and the pointer
    // below would be null.
    pool.StartDrag(Key(), L"");
    QstPoolItemDrag* drag = pool.m_dragItem;
    ASSERT_NE(drag, nullptr) << ::testing::PrintToString(m_log.entries);
    ASSERT_EQ(drag->m_drawing->m_width, 100.0f);
    int frames = 0;
    // The limit of 100 keeps a fade that never ends from hanging the test. Twenty updates are a
    // third of a second, a rate of 3 per second.
    while (drag->m_alpha < 1.0f && frames < 100)
    {
        widget.Update(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 20);

    // The key, 100 x 40, is drawn at half size centred at the input's pointer + (54, 59).
    Game* game = quest_test::TheGame();
    // The dragged item takes its position from the frame manager's pointer, so one is installed
    // for this drawing and removed straight after it.
    game->SetFrameManager(std::make_unique<widget::FrameManager>());
    game->GetFrameManager()->OnMouseMove({300, 200});
    quest_test::TheRender().draws.clear();
    quest_test::Frame([&widget](render::Graphics& g) { widget.Draw(&g); });
    game->SetFrameManager(nullptr);
    const auto boxes = quest_test::DrawnBoxes();
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), std::vector<int>{329, 249, 379, 269}), boxes.end())
        << ::testing::PrintToString(boxes);

    pool.EndDrag(true);
    // The pool lets go at once, while the board keeps the item until it has faded out over the
    // same twenty updates.
    EXPECT_EQ(pool.m_dragItem, nullptr);
    frames = 0;
    while (!widget.GetExtBoard()->GetItems().empty() && frames < 100)
    {
        widget.Update(kFrame);
        ++frames;
    }
    EXPECT_EQ(frames, 20);
}

} // namespace
