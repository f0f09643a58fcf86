/*
 * Checks the lookup of texts by section and id in an XML language file, and the mode in which
 * texts that are asked for but missing are added and written back. Lang is a singleton, so the
 * fixture resets its settings before a test and unloads its document afterwards, while the files
 * live in a temp tree made for that test. Most tests load a file, look texts up, close, and then
 * compare the bytes on disk. Close and the loading of another file are the points where changes
 * reach the disk without an explicit Save.
 */
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace
{

const char* const kEnglish = "Corvane/Core/Lang/fixtures/en_lang.xml";

// A text as create-missing mode adds it.
std::string Added(const std::string& id)
{
    return "<T id=\"" + id +
           "\">???"
           "</T>";
}

class Texts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        file::FileManager::Instance()->archives.clear();
        TempTree::Write("res/en_lang.xml", Fixture(kEnglish));
        lang.createMissing = false;
        lang.missingText = L"???";
    }
    void TearDown() override
    {
        // Nothing of one test is written back into the next one's folder.
        lang.createMissing = false;
        // There is no such file, and with createMissing off none is made. This has to happen here,
        // while the test's temp tree is still the current directory: the members are destroyed
        // after TearDown.
        lang.Load(L"res/none.xml");
        lang.Close();
    }

    UserDataTree data; // the current directory is its temp tree
    lang::Lang& lang = *lang::Lang::Instance();
    LogCapture log;
};

TEST_F(Texts, Lookups)
{
    lang.Load(L"res/en_lang.xml");
    struct Case
    {
        const wchar_t* section;
        const wchar_t* id;
        std::wstring text;
    };
    // When an id occurs twice the first element answers. An empty text counts as present and gives
    // an empty string, not the missing text.
    const Case cases[] = {
        {L"Interface", L"game_title", L"Corvane"},
        {L"Interface", L"two_lines", L"Line one\nLine two"},
        {L"Interface", L"path", L"C:\\dir"},
        {L"Interface", L"lone", L"\\"},
        {L"Interface", L"tail", L"end\\"},
        {L"Interface", L"dup", L"first"},
        {L"Interface", L"other", L"other element"}, // any element name answers
        {L"Interface", L"empty", L""},
        {L"Interface", L"child", L"b"}, // the first child node is an element: its name
        {L"Interface", L"entities", L"a & b < c"},
        {L"Interface", L"utf8", L"Gr\u00FC\u00DFe \u65E5\u672C"},
        {L"Interface", L"", L"???"}, // the element without an id is nobody's
        {L"Interface", L"missing", L"???"},
        {L"Dialogs", L"yes", L"Yes"},
        {L"Dialogs", L"game_title", L"???"},
        {L"Missing", L"yes", L"???"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(lang.GetText(c.section, c.id), c.text) << c.section << L"/" << c.id;
        EXPECT_EQ(lang::Lang::Get(c.section, c.id), c.text) << c.section << L"/" << c.id;
        EXPECT_EQ(lang.HasText(c.section, c.id), c.text != L"???") << c.section << L"/" << c.id;
        EXPECT_EQ(lang::Lang::Exists(c.section, c.id), c.text != L"???") << c.section << L"/" << c.id;
    }
    // With createMissing off, the failed lookups above neither change the document nor log
    // anything, and the file keeps its exact bytes.
    EXPECT_FALSE(lang.IsDirty());
    lang.Close();
    EXPECT_EQ(TempTree::Read("res/en_lang.xml"), Fixture(kEnglish));
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Texts, SectionNamesAndTextIds)
{
    lang.Load(L"res/en_lang.xml");
    EXPECT_EQ(lang.GetSectionNames(), (std::vector<std::wstring>{L"Interface", L"Dialogs"}));
    // Ids come in document order. A repeated id is listed as often as it occurs, and the element
    // without an id is left out.
    EXPECT_EQ(lang.GetTextIds(L"Interface"),
              (std::vector<std::wstring>{L"game_title", L"two_lines", L"path", L"lone", L"tail", L"dup",
                                         L"dup", L"other", L"empty", L"child", L"entities", L"utf8"}));
    EXPECT_TRUE(lang.GetTextIds(L"Missing").empty());
}

TEST_F(Texts, WithoutADocumentEveryTextIsMissing)
{
    lang.Close();
    // A value other than the usual one shows that the setting is read at lookup time.
    lang.missingText = L"<none>";
    EXPECT_EQ(lang.GetText(L"Interface", L"game_title"), L"<none>");
    EXPECT_FALSE(lang.HasText(L"Interface", L"game_title"));
    EXPECT_TRUE(lang.GetSectionNames().empty());
    EXPECT_TRUE(lang.GetTextIds(L"Interface").empty());
}

TEST_F(Texts, CreateMissingAddsOnceAndWritesBackAtClose)
{
    lang.createMissing = true;
    lang.Load(L"res/en_lang.xml");
    EXPECT_FALSE(lang.HasText(L"Interface", L"new_text"));
    EXPECT_FALSE(lang.IsDirty()); // asking adds nothing
    EXPECT_EQ(lang.GetText(L"Interface", L"new_text"), L"???");
    // The first call added the element, so this one finds it and must not add a second; the file
    // compared below holds it once.
    EXPECT_EQ(lang.GetText(L"Interface", L"new_text"), L"???");
    // Presence is decided by the element, so the id now exists although its text still equals the
    // missing text.
    EXPECT_TRUE(lang.HasText(L"Interface", L"new_text"));
    // Here the section is missing too and is created together with the text.
    EXPECT_EQ(lang.GetText(L"Credits", L"author"), L"???");
    // In this mode even listing the ids of an unknown section creates that section, which is where
    // <Empty/> in the file comes from.
    EXPECT_TRUE(lang.GetTextIds(L"Empty").empty());
    EXPECT_TRUE(lang.IsDirty());
    EXPECT_EQ(TempTree::Read("res/en_lang.xml"), Fixture(kEnglish)); // nothing written yet

    lang.Close();
    // The file comes back in the XML library's default print: an empty element closes itself and
    // an element holding an element starts a new line.
    std::string expected = Fixture(kEnglish);
    const std::string emptyText = "<T id=\"empty\"></T>";
    expected.replace(expected.find(emptyText), emptyText.size(), "<T id=\"empty\"/>");
    // Replacing zero characters inserts. Each position is searched for anew in the edited string,
    // so the earlier edits do not shift the later ones.
    expected.replace(expected.find("<b>bold"), 0, "\n            ");
    expected.replace(expected.find("    </Interface>"), 0, "        " + Added("new_text") + "\n");
    // New texts go to the end of their section, and new sections to the end of the root in the
    // order they were asked for: Credits, then Empty.
    expected.replace(expected.find("</Lang>"), 0,
                     "    <Credits>\n        " + Added("author") + "\n    </Credits>\n    <Empty/>\n");
    EXPECT_EQ(TempTree::Read("res/en_lang.xml"), expected);
    for (const auto& entry : std::filesystem::directory_iterator("res"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("en_lang.xml.tmp")) << "a temporary file is left";
}

TEST_F(Texts, MissingFileIsCreatedInCreateMissingModeOnly)
{
    struct Case
    {
        bool createMissing;
        bool written;
    };
    for (const Case c : {Case{false, false}, Case{true, true}})
    {
        // Both rounds must start without the file. The round that writes comes second, so its file
        // is the one read after the loop.
        std::filesystem::remove("res/de_lang.xml");
        lang.createMissing = c.createMissing;
        lang.Load(L"res/de_lang.xml");
        EXPECT_EQ(lang.GetText(L"Interface", L"game_title"), L"???");
        lang.Close();
        EXPECT_EQ(std::filesystem::exists("res/de_lang.xml"), c.written) << c.createMissing;
    }
    EXPECT_EQ(TempTree::Read("res/de_lang.xml"),
              "<Lang>\n    <Interface>\n        " + Added("game_title") + "\n    </Interface>\n</Lang>\n");

    // An untouched missing file is still made in create-missing mode.
    std::filesystem::remove("res/fr_lang.xml");
    // createMissing is still on from the last round. No text is asked for here, so the new
    // document is written merely because its file was missing.
    lang.Load(L"res/fr_lang.xml");
    lang.Close();
    EXPECT_EQ(TempTree::Read("res/fr_lang.xml"), "<Lang/>\n");
}

TEST_F(Texts, LoadingAnotherFileWritesBackTheChangedOne)
{
    lang.createMissing = true;
    lang.Load(L"res/en_lang.xml");
    lang.GetText(L"Interface", L"added");
    TempTree::Write("res/xx_lang.xml", "<Lang><Interface><T id=\"a\">A</T></Interface></Lang>");
    // Load first writes the changed document to its own path, then starts the new one as
    // unchanged.
    lang.Load(L"res/xx_lang.xml");
    EXPECT_NE(TempTree::Read("res/en_lang.xml").find(Added("added")), std::string::npos);
    EXPECT_EQ(lang.GetText(L"Interface", L"a"), L"A");
    EXPECT_FALSE(lang.IsDirty());
}

TEST_F(Texts, DamagedFilesAnswerTheMissingTextAndAreNeverWrittenOver)
{
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // These stand for XML cut off before its end, well-formed XML whose root is not Lang, and a
    // file of zero bytes.
    const Case cases[] = {
        {"unparsable", "<Lang><Interface><T id=\"game_title\">Corvane</T>"},
        {"another root", "<Texts><Interface><T id=\"game_title\">Corvane</T></Interface></Texts>"},
        {"empty", ""},
    };
    for (const Case& c : cases)
    {
        TempTree::Write("res/en_lang.xml", c.bytes);
        log.entries.clear();
        // The mode that writes is on, so the file survives because it was found damaged and not
        // because writing was disabled.
        lang.createMissing = true;
        lang.Load(L"res/en_lang.xml");
        EXPECT_EQ(lang.GetText(L"Interface", L"game_title"), L"???") << c.what;
        // GetText added nothing, unlike with a file that does not exist, where the same call
        // creates the text.
        EXPECT_FALSE(lang.HasText(L"Interface", L"game_title")) << c.what;
        EXPECT_TRUE(lang.GetSectionNames().empty()) << c.what;
        EXPECT_FALSE(log.entries.empty()) << c.what;
        lang.Close();
        EXPECT_EQ(TempTree::Read("res/en_lang.xml"), c.bytes) << c.what;
    }
}

TEST_F(Texts, FailedWriteBackIsLoggedAndChangesNothingElse)
{
    const std::string folder = data.tree.ReadOnlyFolder();
    lang.createMissing = true;
    lang.Load(W(folder + "/missing_lang.xml"));
    EXPECT_EQ(lang.GetText(L"Interface", L"game_title"), L"???");
    EXPECT_EQ(lang.GetText(L"Interface", L"game_title"), L"???");
    lang.Close();
    // Just the failed save is logged, so loading a file that does not exist leaves no entry.
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].find(L"Cannot save"), std::wstring::npos);
    // Close lets go of the document even though saving failed, so the added text is not kept for
    // another attempt.
    EXPECT_FALSE(lang.IsDirty());
}

TEST_F(Texts, SaveWritesWithoutClearingTheChange)
{
    lang.createMissing = true;
    lang.Load(L"res/en_lang.xml");
    lang.GetText(L"Interface", L"added");
    lang.Save();
    // Save puts the text on disk but leaves the document marked as changed, unlike Close, after
    // which nothing is marked.
    EXPECT_TRUE(lang.IsDirty());
    EXPECT_NE(TempTree::Read("res/en_lang.xml").find(Added("added")), std::string::npos);
}

} // namespace
