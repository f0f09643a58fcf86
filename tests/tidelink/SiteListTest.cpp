/*
 * Checks how a site list is read from text, refused, saved and read back, along with the checksum
 * and folder helpers. A list line holds a name, a revision and a hexadecimal checksum; loading
 * turns the lines into entries keyed by name and takes the highest revision as the list's own. The
 * fixture writes a text into the temporary cache folder and loads it through the relative path, so
 * both must lead to the same file. One bad line discards everything, which is why the refusal
 * cases surround it with good ones.
 */
#include "TidelinkFolders.h"

#include "tidelink/SiteList.h"

namespace
{

using namespace tidelink;

class SiteListTest : public TidelinkFolders
{
protected:
    // The list written under "cache/site/" and loaded from there.
    bool Load(CSiteList& list, const std::string& text, KDsize maxName = 200)
    {
        WriteFile(cachePath() + "/site/site-game.txt", text);
        return list.Load("site", "site-game.txt", maxName);
    }
};

TEST_F(SiteListTest, ListsAndTheirEntries)
{
    CSiteList list("cache/site/", true);
    ASSERT_TRUE(Load(list, "a.png 5 1A2B\r\nsub/b.txt 7 ff\nz 3 1 extra pieces\na.png 9 9\n"));
    // The highest of 5, 7 and 3. The 9 on the repeated a.png line is ignored together with that
    // line.
    EXPECT_EQ(list.Revision(), 7u);
    ASSERT_EQ(list.Entries().size(), 3u);
    const SSiteEntry& a = list.Entries().at("a.png");
    EXPECT_EQ(a.revision, 5u) << "the first line of a name counts";
    EXPECT_EQ(a.crc, 0x1A2Bu);
    // Entries point back at their list, so the list has to outlive any use of that pointer.
    EXPECT_EQ(a.source, &list);
    EXPECT_EQ(list.Entries().at("sub/b.txt").crc, 0xFFu);
    EXPECT_FALSE(list.IsWipe());

    ASSERT_TRUE(Load(list, "x -1 1\na 1 1\n"));
    EXPECT_TRUE(list.IsWipe());
    EXPECT_EQ(list.Entries().size(), 1u) << "the wipe mark adds no file";
    // The wipe mark is still set after this failed load, so the return value alone does not tell
    // whether a wipe was asked for.
    EXPECT_FALSE(Load(list, "x -1 1\n")) << "a list of no file is not loaded";
    EXPECT_TRUE(list.IsWipe());

    CSiteList missing("cache/nowhere/", true);
    EXPECT_FALSE(missing.Load("site", "site-game.txt", 200));
    EXPECT_EQ(missing.Revision(), 0u);
    EXPECT_TRUE(CSiteList("https://service.example/v1/", false).IsRemote());
    EXPECT_FALSE(missing.IsRemote());
}

TEST_F(SiteListTest, OneBadLineEmptiesTheWholeList)
{
    // Covers zero or missing numbers, absolute and climbing paths, odd separators, a control
    // character, and words in place of numbers. A wipe line needs a checksum other than zero too.
    const char* const bad[] = {
        "",           "b 0 1",      "b 1 0",       "b 1",        "/abs 1 1",  "a:b 1 1",
        "../x 1 1",   "a/../x 1 1", "a\\b 1 1",    "a//b 1 1",   "a/ 1 1",    "./a 1 1",
        "a\x01z 1 1", "x -1 0",     "b seven 1",   "b 1 xyz",
    };
    for (const char* line : bad)
    {
        CSiteList list("cache/site/", true);
        ::testing::internal::CaptureStderr();
        // The good lines before and after show that nothing read earlier is kept and nothing later
        // is added.
        EXPECT_FALSE(Load(list, std::string("a.png 5 1A2B\n") + line + "\nc 2 2\n")) << "'" << line << "'";
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[site] error: invalid site list cache/site/site-game.txt\n");
        EXPECT_TRUE(list.Entries().empty()) << line;
        EXPECT_EQ(list.Revision(), 0u) << line;
    }
    CSiteList list("cache/site/", true);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Load(list, "a 1 1\n\n")) << "a list ending with a blank line";
    EXPECT_FALSE(Load(list, std::string(300, 'n') + " 1 1\n")) << "a line over 255 bytes";
    EXPECT_FALSE(Load(list, std::string(41, 'n') + " 1 1\n", 40)) << "a name the pending path cannot hold";
    EXPECT_TRUE(Load(list, std::string(40, 'n') + " 1 1\n", 40));
    ::testing::internal::GetCapturedStderr();
}

TEST_F(SiteListTest, ASavedListReadsBack)
{
    CSiteList list("cache/site/", false);
    // Added in reverse order, since the saved file must come out sorted by name.
    list.Entries()["b/c.png"] = {4, 0xDEADBEEF, &list};
    list.Entries()["a.txt"] = {2, 0x1, &list};
    MakeDirectories("cache/site/");
    ASSERT_TRUE(list.Save("site-game.txt"));
    EXPECT_EQ(Slurp(cachePath() + "/site/site-game.txt"), "a.txt 2 1\nb/c.png 4 DEADBEEF\n");
    CSiteList back("cache/site/", false);
    ASSERT_TRUE(back.Load("site", "site-game.txt", 200));
    EXPECT_EQ(back.Entries().at("b/c.png").crc, 0xDEADBEEFu);
    EXPECT_EQ(back.Revision(), 4u);
}

TEST_F(SiteListTest, Crc32IsTheStandardOne)
{
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    // Feeding the first result back in as the start value must equal one pass over all nine
    // digits.
    EXPECT_EQ(Crc32(Crc32(0, "1234", 4), "56789", 5), 0xCBF43926u) << "continued in pieces";
    EXPECT_EQ(Crc32(0, "", 0), 0u);
}

TEST_F(SiteListTest, FolderTools)
{
    EXPECT_TRUE(MakeDirectories("cache/site.new/a/b/file.png"));
    EXPECT_TRUE(std::filesystem::is_directory(cachePath() + "/site.new/a/b"));
    EXPECT_FALSE(Exists(cachePath() + "/site.new/a/b/file.png")) << "the last component is no folder";
    EXPECT_TRUE(PathExists("cache/site.new/a/"));
    EXPECT_FALSE(PathExists("cache/site.new/z"));

    // A link inside the tree goes as a link; what it points at stays.
    WriteFile(root() + "/outside/keep.txt", "keep");
    WriteFile(cachePath() + "/site.new/a/b/file.png", "x");
    std::filesystem::create_directory_symlink(root() + "/outside", cachePath() + "/site.new/a/link");
    // Removal must not follow the link, or the file outside the tree would be lost.
    EXPECT_TRUE(RemoveTree("cache/site.new/"));
    EXPECT_FALSE(Exists(cachePath() + "/site.new"));
    EXPECT_EQ(Slurp(root() + "/outside/keep.txt"), "keep");
    EXPECT_TRUE(RemoveTree("cache/site.new/")) << "a missing folder is no failure";

    // The folder itself a link: the link goes, not what is behind it.
    std::filesystem::create_directory_symlink(root() + "/outside", cachePath() + "/site.new");
    EXPECT_TRUE(RemoveTree("cache/site.new/"));
    // Asks about the link itself, so one left dangling would be noticed as well.
    EXPECT_FALSE(std::filesystem::is_symlink(cachePath() + "/site.new"));
    EXPECT_EQ(Slurp(root() + "/outside/keep.txt"), "keep");
}

} // namespace
