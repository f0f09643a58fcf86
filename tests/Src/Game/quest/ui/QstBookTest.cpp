/*
 * Tests the journal: how the player's records become pages, how the pages turn in spreads of two,
 * what is kept between openings, and how it fades and closes. The fixture writes the layers and
 * texts, SetRecords fills the notes of one data cluster, and Open builds a journal from all of
 * these, so they must be in place before it is called. The journal and the tests share that
 * cluster, which also holds the stored page and the new-record flag. The listener counts how often
 * the journal reports that it has closed.
 */
#include "QuestTest.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/ui/QstBook.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

using quest_test::LayerRow;
using Rect = Sexy::QstBook::Rect;

// Names the cluster the journal works on; Cluster and the constructor calls must use the same one,
// or the records set up here would not reach the book.
const std::wstring kPart = L"boat";

// The back at (100, 50); the text areas 50 px inside it, the right one 400 px across.
std::vector<LayerRow> JournalLayers(bool withArrowRight = true)
{
    // Record 05 has a picture and a text layer of its own, record 10 just a picture, and the other
    // records used have neither, which gives the three ways a page gets its text area.
    std::vector<LayerRow> rows = {
        {"_back", 100, 50, 800, 600, 0},
        {"text_left", 150, 100, 300, 400, 1},
        {"text_right", 550, 100, 300, 400, 2},
        {"number_left", 200, 600, 50, 20, 3},
        {"number_right", 700, 600, 50, 20, 4},
        {"records/05", 160, 110, 100, 80, 5},
        {"records/05t", 160, 200, 280, 250, 6},
        {"records/10", 160, 120, 120, 60, 7},
    };
    int ind = 8;
    for (const char* prefix : {"buttons/close/", "buttons/arrow_left/", "buttons/arrow_right/"})
    {
        // Leaves out all three states of the right arrow, which makes the build fail at that
        // button.
        if (!withArrowRight && std::string(prefix) == "buttons/arrow_right/")
            continue;
        for (const char* suffix : {"in", "ac", "pr"})
            rows.push_back({std::string(prefix) + suffix, 800, 60, 30, 30, ind++});
    }
    return rows;
}

class RecordingListener : public Sexy::QstBookListener
{
public:
    void OnBookClosed() override { ++closed; }
    int closed = 0;
};

// The player info does not belong to the fixture, so it is reset both before and after a test.
// Otherwise notes or a stored page would carry over into the next one.
class QstBookTest : public quest_test::QuestTest
{
protected:
    QstBookTest()
    {
        *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
        WriteLang("<T id=\"head05\">Five</T><T id=\"rec05\">five</T><T id=\"rec05_1\">five more</T>"
                  "<T id=\"rec10\">ten</T><T id=\"rec13\">thirteen</T>");
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/journal_final", JournalLayers()));
    }
    ~QstBookTest() override { *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo(); }

    // Writes and loads a new set of texts. A test with other texts calls it again before opening
    // the book.
    static void WriteLang(const std::string& bookTexts)
    {
        TempTree::Write("lang.xml", "<Lang><book_new>" + bookTexts + "</book_new></Lang>");
        lang::Lang::Instance()->Load(L"lang.xml");
    }
    static Sexy::SInterfaceDataCluster& Cluster()
    {
        return Sexy::GameControllerCommon::GetPlayerInfo()->GetInterfaceDataCluster(kPart);
    }
    // Replaces the notes, so a later case in the same test does not inherit the earlier records.
    static void SetRecords(const std::vector<std::string>& ids)
    {
        Cluster().mNotes.clear();
        for (const std::string& id : ids)
            Cluster().mNotes.push_back({id, 1});
    }
    // For builds that should succeed. A test of a failing build makes the book itself, since this
    // one expects the result 0.
    std::unique_ptr<Sexy::QstBook> Open()
    {
        auto book = std::make_unique<Sexy::QstBook>(&listener, kPart, nullptr);
        EXPECT_EQ(book->Build(), 0);
        return book;
    }

    // A member of the fixture, so it outlives the books, which are locals of the tests and keep
    // reporting to it.
    RecordingListener listener;
};

// One set of record ids and the pages it should give, in order. Even places are left pages and odd
// ones right pages; pictureX and pictureY count just when picture is true.
struct PageCase
{
    const char* what;
    std::vector<std::string> ids;
    struct Page
    {
        std::wstring text;
        Rect textRect;
        bool picture;
        int pictureX, pictureY;
    };
    std::vector<Page> pages;
};

TEST_F(QstBookTest, PagesFollowTheRecordsAndTheirLayers)
{
    // Text areas relative to the back: left (50, 50, 300, 400), right (450, 50, 300, 400).
    const std::vector<PageCase> cases = {
        {"two-page record, a picture without text layer, a record without picture",
         {"4", "9", "12"},
         {{L"five", {160, 200, 280, 250}, true, 160, 110},
          {L"five more", {560, 200, 280, 250}, false, 0, 0},
          // 10 px below the picture: y 120 + 60 + 10.
          {L"ten", {50, 190, 300, 260}, true, 160, 120},
          {L"thirteen", {400, 0, 0, 0}, false, 0, 0}}},
        {"a right page's picture and text layer move across",
         {"9", "4"},
         {{L"ten", {50, 190, 300, 260}, true, 160, 120},
          {L"five", {560, 200, 280, 250}, true, 560, 110},
          {L"five more", {160, 200, 280, 250}, false, 0, 0}}},
        {"an id that is no number counts as 0, with spaces and sign as atoi reads them",
         {"x", " +12abc"},
         {{L"???", {0, 0, 0, 0}, false, 0, 0}, {L"thirteen", {400, 0, 0, 0}, false, 0, 0}}},
    };
    for (const PageCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetRecords(c.ids);
        auto book = Open();
        const auto& pages = book->GetPages();
        // Fatal, because the loop below indexes the expected pages by the actual count.
        ASSERT_EQ(pages.size(), c.pages.size());
        for (size_t i = 0; i < pages.size(); ++i)
        {
            SCOPED_TRACE(i);
            const auto& want = c.pages[i];
            EXPECT_EQ(pages[i].text, want.text);
            EXPECT_EQ(pages[i].textRect.x, want.textRect.x);
            EXPECT_EQ(pages[i].textRect.y, want.textRect.y);
            EXPECT_EQ(pages[i].textRect.width, want.textRect.width);
            EXPECT_EQ(pages[i].textRect.height, want.textRect.height);
            EXPECT_EQ(pages[i].picture != nullptr, want.picture);
            if (want.picture)
            {
                EXPECT_EQ(pages[i].pictureX, want.pictureX);
                EXPECT_EQ(pages[i].pictureY, want.pictureY);
            }
        }
    }
}

// Record "4" fills two pages, and the second must not repeat the heading.
TEST_F(QstBookTest, HeadingOnlyOnTheRecordsFirstPage)
{
    SetRecords({"4"});
    auto book = Open();
    ASSERT_EQ(book->GetPages().size(), 2u);
    EXPECT_EQ(book->GetPages()[0].heading, L"Five");
    EXPECT_EQ(book->GetPages()[1].heading, L"");
}

TEST_F(QstBookTest, ForwardTurnsStopAtTheLastLeftPage)
{
    // TurnPage(2) goes forward and TurnPage(1) back, each by a spread of two pages. With 5 pages
    // the spreads start at 0, 2 and 4; with 6 the last one is still 4, since 4 + 2 is not below 6.
    // Up to 2 pages fit on the first spread, so there is no right arrow.
    struct Case
    {
        int pages;
        bool rightAtStart;
        std::vector<uint32_t> afterEachTurn;
    };
    const std::vector<Case> cases = {
        {0, false, {0, 0}}, {2, false, {0, 0}}, {3, true, {2, 2}}, {5, true, {2, 4, 4}}, {6, true, {2, 4, 4}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pages);
        std::string texts;
        std::vector<std::string> ids;
        for (int i = 0; i < c.pages; ++i)
        {
            // Ids from 20 up stay clear of the records that have pictures, and each has one text,
            // so the number of records is the number of pages.
            ids.push_back(std::to_string(20 + i));
            texts += "<T id=\"rec" + std::to_string(21 + i) + "\">p</T>";
        }
        WriteLang(texts);
        SetRecords(ids);
        auto book = Open();
        ASSERT_EQ(book->GetPages().size(), size_t(c.pages));
        EXPECT_FALSE(book->IsLeftArrowShown());
        EXPECT_EQ(book->IsRightArrowShown(), c.rightAtStart);
        for (uint32_t want : c.afterEachTurn)
        {
            book->TurnPage(2);
            EXPECT_EQ(book->GetCurrentPage(), want);
            EXPECT_EQ(book->IsLeftArrowShown(), want != 0);
            EXPECT_EQ(book->IsRightArrowShown(), want + 2 < uint32_t(c.pages));
        }
        // Back to the start through the arrow's own click, never below 0.
        while (book->GetCurrentPage() != 0)
            book->OnButtonClick(book->GetLeftArrow());
        book->TurnPage(1);
        EXPECT_EQ(book->GetCurrentPage(), 0u);
        EXPECT_FALSE(book->IsLeftArrowShown());
    }
}

TEST_F(QstBookTest, ReopensAtTheSpreadItWasLeftAt)
{
    WriteLang("<T id=\"rec01\">a</T><T id=\"rec02\">b</T><T id=\"rec03\">c</T><T id=\"rec04\">d</T>"
              "<T id=\"rec05\">e</T>");
    SetRecords({"0", "1", "2", "3", "4"});
    Cluster().mNotebookNew = true;
    {
        auto book = Open();
        EXPECT_FALSE(Cluster().mNotebookNew);
        book->TurnPage(2);
        book->TurnPage(2);
        EXPECT_EQ(book->GetCurrentPage(), 4u);
        // A turn with 0 must leave the spread as it is: the stored page checked below is still 4.
        book->TurnPage(0);
    }
    // Read after the inner scope has destroyed the first book, so whatever it does on the way out
    // is included.
    EXPECT_EQ(Cluster().mNotebookPage, 4u);
    auto again = Open();
    EXPECT_EQ(again->GetCurrentPage(), 4u);
    EXPECT_TRUE(again->IsLeftArrowShown());
    EXPECT_FALSE(again->IsRightArrowShown());
}

TEST_F(QstBookTest, BuildClearsTheNewRecordFlagWithoutRecords)
{
    // Opening the journal counts as having seen it, even when there is nothing to show.
    Cluster().mNotebookNew = true;
    auto book = Open();
    EXPECT_FALSE(Cluster().mNotebookNew);
    EXPECT_TRUE(book->GetPages().empty());
    EXPECT_FALSE(book->IsLeftArrowShown());
    EXPECT_FALSE(book->IsRightArrowShown());
}

TEST_F(QstBookTest, StoredPageBeyondTheEndStillLeadsBack)
{
    SetRecords({"4"});
    // The one record gives two pages, so a stored page of 10 lies far past them. It is kept rather
    // than cut back, and the left arrow must offer the way out.
    Cluster().mNotebookPage = 10;
    auto book = Open();
    EXPECT_EQ(book->GetCurrentPage(), 10u);
    EXPECT_TRUE(book->IsLeftArrowShown());
    EXPECT_FALSE(book->IsRightArrowShown());
    book->PreDraw(nullptr, nullptr);
    // Five turns of two pages lead from 10 over 8, 6, 4 and 2 to 0.
    for (int i = 0; i < 5; ++i)
        book->TurnPage(1);
    EXPECT_EQ(book->GetCurrentPage(), 0u);
}

TEST_F(QstBookTest, FadesInAtAFixedStepAndTellsTheBoardOnceWhenClosed)
{
    auto book = Open();
    EXPECT_EQ(book->GetCloseButton()->GetLayer()->GetAlpha(), 0.0f);
    int updates = 0;
    while (book->GetOpacity() < 1.0f && updates < 100)
    {
        // A whole second of frame time, which would finish a time-based fade at once. After 33
        // steps of 0.03 the opacity is 0.99, so the 34th completes it.
        book->Update(1.0f);
        ++updates;
    }
    // 0.03 per update whatever the frame time: 34 updates to 1.
    EXPECT_EQ(updates, 34);
    EXPECT_EQ(book->GetCloseButton()->GetLayer()->GetAlpha(), 1.0f);
    EXPECT_EQ(book->GetRightArrow()->GetLayer()->GetAlpha(), 1.0f);

    book->OnButtonClick(book->GetCloseButton());
    EXPECT_EQ(book->GetOpacityTarget(), 0.0f);
    // Frame time 0 must not stop the fade out either. About 34 updates are needed; the rest check
    // that the listener is not told a second time.
    for (int i = 0; i < 60; ++i)
        book->Update(0.0f);
    EXPECT_EQ(book->GetOpacity(), 0.0f);
    EXPECT_EQ(listener.closed, 1);
    EXPECT_EQ(book->GetLeftArrow()->GetLayer()->GetAlpha(), 0.0f);
}

TEST_F(QstBookTest, MissingButtonEndsTheBuildAndTheJournalFadesOutByItself)
{
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/gui/journal_final", JournalLayers(false)));
    SetRecords({"4", "9"});
    Cluster().mNotebookPage = 2;
    auto book = std::make_unique<Sexy::QstBook>(&listener, kPart, nullptr);
    // The failed build must not leave pages behind, although there are records for them, so that
    // turning and drawing find an empty journal.
    EXPECT_NE(book->Build(), 0);
    EXPECT_EQ(book->GetRightArrow(), nullptr);
    EXPECT_TRUE(book->GetPages().empty());
    bool logged = false;
    for (const std::wstring& line : m_log.entries)
        logged = logged || line.find(L"buttons/arrow_right/") != std::wstring::npos;
    EXPECT_TRUE(logged);
    // Everything the player could do touches only what exists.
    book->TurnPage(2);
    book->TurnPage(1);
    book->OnButtonClick(book->GetLeftArrow());
    book->OnButtonClick(nullptr);
    book->PreDraw(nullptr, nullptr);
    quest_test::Frame([&](render::Graphics& g) { book->PreDraw(&g, nullptr); });
    // Five updates are enough here, where a full fade takes 34: a journal that could not be built
    // closes without the player, who may have no button to do it with.
    for (int i = 0; i < 5; ++i)
        book->Update(1.0f / 60.0f);
    EXPECT_EQ(listener.closed, 1);
    book.reset();
    // The page stored before the failed build must survive it, or the player would lose their
    // place.
    EXPECT_EQ(Cluster().mNotebookPage, 2u);
}

} // namespace
