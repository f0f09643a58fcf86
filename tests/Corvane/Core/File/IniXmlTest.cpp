/*
 * Loads a configuration file into IniXml and checks its answers to queries, its handling of
 * changes and the XML document behind it. Queries name a section and a key, and the scalar ones
 * take a default for what is absent. SetValue changes the stored values, and UpdateDocument then
 * carries them into the document, which the tests print and never save. SetUp writes a new
 * res/game.xml before each test, and a log capture shows which unusable files are reported.
 */
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/File/XmlFile.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace
{

class Configuration : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Pack registrations live in a process-wide singleton, so those left by another test are
        // dropped before a file is looked up.
        file::FileManager::Instance()->archives.clear();
        TempTree::Write("res/game.xml", Fixture("Corvane/Core/File/fixtures/game.xml"));
    }

    UserDataTree data; // the current directory is its temp tree
    IniXml ini;
    LogCapture log;
};

TEST_F(Configuration, QueriesReadTheSectionTheyNameFirst)
{
    ini.Load(L"res/game.xml");
    struct Case
    {
        const char* first;
        const char* second;
        std::string text; // GetString with the default "none"
        int number;       // GetInt with the default -1
        float real;       // GetFloat with the default -1
    };
    // Conversions take the leading number and ignore the rest, so "12px" gives 12, and "2.5" gives
    // 2 as an int. Duplicates are settled in opposite ways: the later of two equal keys wins, but
    // a second section of the same name is not consulted.
    const Case cases[] = {
        {"Main", "StartScene", "cabin_2048", 0, 0.0f},
        {"Main", "HintTime", "45", 45, 45.0f}, // the later of two keys
        {"Main", "Width", "12px", 12, 12.0f},
        {"Main", "Junk", "abc", 0, 0.0f}, // present: converted, not the default
        {"Main", "Speed", "2.5", 2, 2.5f},
        {"Main", "Hex", "0x10", 0, 16.0f}, // as atoi and atof read it
        {"Main", "NoValue", "none", -1, -1.0f},
        {"Game", "ProgressParts", "18", 18, 18.0f},
        {"Game", "MedalonScene", "none", -1, -1.0f}, // only in the second Game section
        {"StartScene", "Game", "deck", 0, 0.0f},     // not the key StartScene of the section Game
        {"Game", "StartScene", "hold", 0, 0.0f},
        {"", "Orphan", "none", -1, -1.0f}, // a Section without a name
        {"Missing", "Key", "none", -1, -1.0f},
    };
    for (const Case& c : cases)
    {
        const std::string what = std::string(c.first) + "/" + c.second;
        EXPECT_EQ(ini.GetString(c.first, c.second, "none"), c.text) << what;
        EXPECT_EQ(ini.GetInt(c.first, c.second, -1), c.number) << what;
        EXPECT_FLOAT_EQ(ini.GetFloat(c.first, c.second, -1.0f), c.real) << what;
        // The text "none" doubles as the mark of an absent key, so a case for a present key must
        // not expect that value.
        EXPECT_EQ(ini.HasValue(c.first, c.second), c.text != "none") << what;
    }
}

TEST_F(Configuration, ListsAndPairs)
{
    ini.Load(L"res/game.xml");
    struct ListCase
    {
        const char* first;
        const char* second;
        std::vector<std::string> items;
    };
    // An empty value still yields one empty item, whereas a missing key adds nothing.
    const ListCase lists[] = {
        {"Scenes", "Clusters", {"a", "b", "c"}},
        {"Lists", "Empty", {""}},
        {"Lists", "Gaps", {"a", "", "b"}},
        {"Lists", "Missing", {}},
    };
    for (const ListCase& c : lists)
    {
        // The entry already in the list shows that GetList appends and does not clear.
        std::vector<std::string> out{"kept"};
        ini.GetList(out, c.first, c.second);
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(out, expected) << c.first << "/" << c.second;
    }

    // GetIntPair takes no default, so an answer of (0, 0) does not show whether the key exists;
    // HasValue does.
    EXPECT_EQ(ini.GetIntPair("cabinToholdPoint", "SceneExit"), std::make_pair(12, 34));
    EXPECT_EQ(ini.GetIntPair("cabinTodeckPoint", "SceneExit"), std::make_pair(7, 0));
    EXPECT_EQ(ini.GetIntPair("cabinTonowherePoint", "SceneExit"), std::make_pair(0, 0));

    base::basic_val_chain<char> chain = ini.GetValueChain("Scenes", "Clusters");
    std::string item;
    ASSERT_TRUE(chain.get(&item));
    EXPECT_EQ(item, "a");
}

TEST_F(Configuration, UnusableFilesAnswerEveryDefault)
{
    struct Case
    {
        const char* what;
        const char* bytes; // null: no file
        bool logged;
    };
    // A missing file is normal and stays silent, but one that is there and cannot be used, even an
    // empty one, must be logged. The second text breaks off before its closing tags and the third
    // has the wrong root; in both, the StartScene value must not get through to the query.
    const Case cases[] = {
        {"missing", nullptr, false},
        {"unparsable", "<Ini><Section name=\"Main\"><IniData key=\"StartScene\" value=\"x\">", true},
        {"another root",
         "<Config><Section name=\"Main\"><IniData key=\"StartScene\" value=\"x\"/></Section></Config>", true},
        {"empty", "", true},
    };
    for (const Case& c : cases)
    {
        // Without this the "missing" case would find the file that SetUp wrote.
        std::remove("res/game.xml");
        if (c.bytes)
            TempTree::Write("res/game.xml", c.bytes);
        // The capture lives for the whole test, so entries of an earlier case would otherwise
        // count for this one.
        log.entries.clear();
        IniXml store;
        store.Load(L"res/game.xml");
        EXPECT_EQ(store.GetString("Main", "StartScene", "cabin_2048"), "cabin_2048") << c.what;
        EXPECT_FALSE(store.HasValue("Main", "StartScene")) << c.what;
        EXPECT_EQ(!log.entries.empty(), c.logged) << c.what;
        store.SetValue("Main", "StartScene", "set"); // and going away is harmless
        EXPECT_EQ(store.GetString("Main", "StartScene", ""), "set") << c.what;
    }
}

TEST_F(Configuration, QueriesBeforeLoadAnswerTheirDefaults)
{
    EXPECT_FLOAT_EQ(ini.GetFloat("Main", "HintTime", 10.0f), 10.0f);
    EXPECT_EQ(ini.GetDocument(), nullptr);
    // Before Load there is no document to write into, and the call must simply return.
    ini.UpdateDocument();
}

TEST_F(Configuration, UpdateDocumentWritesValuesIntoTheDocumentOnly)
{
    ini.Load(L"res/game.xml");
    ini.SetValue("Main", "StartScene", "deck");
    ini.SetValue("New", "Key", "1");
    ini.UpdateDocument();
    const std::string printed = file::PrintXmlDocument(*ini.GetDocument());
    EXPECT_NE(printed.find("<IniData key=\"StartScene\" value=\"deck\"/>"), std::string::npos);
    // The section New is not in the file, so it becomes the last child of the root, indented by
    // four spaces per level.
    const std::string appended =
        "    <Section name=\"New\">\n        <IniData key=\"Key\" value=\"1\"/>\n    </Section>\n</Ini>\n";
    // Guards the subtraction below, which would wrap around for a shorter text and make substr
    // throw.
    ASSERT_GT(printed.size(), appended.size());
    EXPECT_EQ(printed.substr(printed.size() - appended.size()), appended);
    // The file keeps its old bytes, so changes are lost unless the caller also writes the document
    // out.
    EXPECT_EQ(TempTree::Read("res/game.xml"), Fixture("Corvane/Core/File/fixtures/game.xml"));
}

TEST_F(Configuration, MissingFileGetsAnEmptyIniDocument)
{
    std::remove("res/game.xml");
    ini.Load(L"res/game.xml");
    ini.SetValue("Main", "StartScene", "deck");
    // After Load, even of a missing file, there is an Ini root to fill; without any Load,
    // GetDocument returns null.
    ini.UpdateDocument();
    EXPECT_EQ(file::PrintXmlDocument(*ini.GetDocument()),
              "<Ini>\n    <Section name=\"Main\">\n        <IniData key=\"StartScene\" value=\"deck\"/>\n"
              "    </Section>\n</Ini>\n");
    EXPECT_FALSE(std::filesystem::exists("res/game.xml"));
}

} // namespace
