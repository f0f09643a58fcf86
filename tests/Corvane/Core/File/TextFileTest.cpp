/*
 * Checks how whole text files are read as UTF-8 or as 16-bit units, and how chains of folders are
 * made. Each test runs in a fresh temp tree as the current directory, so relative names mean loose
 * files there until a test packs a folder and registers the pack under a prefix. The tables pair
 * raw bytes with the text and the byte-order-mark flag expected from them.
 */
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/FileUtils.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

class TextFile : public ::testing::Test
{
protected:
    // The registrations live in a singleton and could outlast an earlier test, so they are emptied
    // before each one.
    void SetUp() override { file::FileManager::Instance()->archives.clear(); }
    TempTree tree;
};

TEST_F(TextFile, Utf8)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::string text;
        bool mark;
    };
    // The zero-byte case passes its length, 5, because a string built from the bare literal would
    // itself stop after "ab".
    const Case cases[] = {
        {"plain", "abc\ndef", "abc\ndef", false},
        {"mark", "\xEF\xBB\xBFtext", "text", true},
        {"mark only", "\xEF\xBB\xBF", "", true},
        {"two bytes", "ab", "ab", false},
        {"empty", "", "", false},
        {"zero byte ends the text", std::string("ab\0cd", 5), "ab", false},
        {"mark not at the start", "x\xEF\xBB\xBF", "x\xEF\xBB\xBF", false},
    };
    for (const Case& c : cases)
    {
        TempTree::Write("t.txt", c.bytes);
        // Starts as the opposite of the expected value, so the reader has to set the flag in both
        // directions.
        bool mark = !c.mark;
        EXPECT_EQ(file::ReadTextFile(L"t.txt", &mark), c.text) << c.what;
        EXPECT_EQ(mark, c.mark) << c.what;
    }
    bool mark = true;
    EXPECT_EQ(file::ReadTextFile(L"missing.txt", &mark), "");
    EXPECT_FALSE(mark);
    // The file still holds the bytes of the table's last case, so a new last case changes this
    // expectation.
    EXPECT_EQ(file::ReadTextFile(L"t.txt"), "x\xEF\xBB\xBF"); // the flag is optional
}

TEST_F(TextFile, Wide)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        std::wstring text;
        bool mark;
    };
    // Without a mark the low byte comes first: 3D D8 00 DE gives the units D83D and DE00, left as
    // two characters. After FE FF the high byte comes first, so 20 AC gives 20AC. The first
    // literal is split because the escape \xFE would otherwise take in the following "a" as a hex
    // digit.
    const Case cases[] = {
        {"FF FE",
         std::string("\xFF\xFE"
                     "a\0\xE9\0",
                     6),
         L"a\u00E9", true},
        {"FE FF is big-endian", std::string("\xFE\xFF\0a\0\xE9\x20\xAC", 8), L"a\u00E9\u20AC", true},
        {"no mark", std::string("h\0i\0", 4), L"hi", false},
        {"odd last byte dropped", std::string("h\0i", 3), L"h", false},
        {"one byte", "h", L"", false},
        {"mark only", "\xFF\xFE", L"", true},
        {"zero unit ends the text", std::string("a\0\0\0b\0", 6), L"a", false},
        {"surrogates stay units", std::string("\x3D\xD8\x00\xDE", 4), L"\xD83D\xDE00", false},
    };
    for (const Case& c : cases)
    {
        TempTree::Write("w.txt", c.bytes);
        bool mark = !c.mark;
        EXPECT_EQ(file::ReadTextFileWide(L"w.txt", &mark), c.text) << c.what;
        EXPECT_EQ(mark, c.mark) << c.what;
    }
    EXPECT_EQ(file::ReadTextFileWide(L"missing.txt"), L"");
}

TEST_F(TextFile, ReadsThroughThePack)
{
    TempTree::Write("src/res/t.txt", "\xEF\xBB\xBFin pack");
    const std::string command = std::string(CVPACK_TOOL) + " src text.dat > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PackRegistration registration(L"text/", L"text.dat");
    bool mark = false;
    EXPECT_EQ(file::ReadTextFile(L"text/res/t.txt", &mark), "in pack");
    EXPECT_TRUE(mark);
}

TEST_F(TextFile, AShortReadGivesNothing)
{
    TempTree::Write("src/t.txt", std::string(64, 'x'));
    TempTree::Write("src/w.txt", std::string(64, 'x'));
    const std::string command = std::string(CVPACK_TOOL) + " src short.dat > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    PackRegistration registration(L"short/", L"short.dat");
    // Reading one file first shows that the pack is good and gets it opened, so the empty results
    // below come from the cut.
    ASSERT_EQ(file::ReadTextFile(L"short/t.txt"), std::string(64, 'x'));
    // The pack keeps reading the file it opened; cut it short under its table.
    std::filesystem::resize_file("short.dat", std::filesystem::file_size("short.dat") - 10);
    EXPECT_EQ(file::ReadTextFile(L"short/w.txt"), "");
    EXPECT_EQ(file::ReadTextFileWide(L"short/w.txt"), L"");
}

TEST_F(TextFile, CreateFolderRecursive)
{
    EXPECT_EQ(file::CreateFolderRecursive(L"a\\b/c//"), CV_OK);
    EXPECT_TRUE(std::filesystem::is_directory("a/b/c"));
    EXPECT_EQ(file::CreateFolderRecursive(L"a/b"), CV_OK);
    TempTree::Write("plain.txt", "x");
    // A plain file stands where a folder is needed, so the chain cannot be made.
    EXPECT_EQ(file::CreateFolderRecursive(L"plain.txt/sub"), CV_FAIL);
    EXPECT_EQ(file::CreateFolderRecursive(W(tree.ReadOnlyFolder()) + L"/x/y"), CV_FAIL);
    EXPECT_EQ(file::CreateFolderRecursive(W(tree.Root()) + L"/abs/olute"), CV_OK);
    EXPECT_TRUE(std::filesystem::is_directory("abs/olute"));
}

} // namespace
