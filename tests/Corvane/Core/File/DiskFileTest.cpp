/*
 * Exercises disk access on real files in a temporary tree, in two layers. The first group of tests
 * opens FileHandleOSX directly and also through FileStream and FileStreamCreator, checking seeks,
 * sizes, open modes and failed writes. The second goes through TestDisk, a file container, for
 * existence checks, listings, copies, moves and directory changes. Results are compared with what
 * TempTree and std::filesystem see on disk, not only with what the handle reports.
 */
#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/File/FileTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using base::ESeekOffset;
using file::FileHandleOSX;

class DiskFile : public ::testing::Test
{
protected:
    // Its root is the current directory while a test runs, so a relative name such as "f" means
    // the same file to TempTree, std::filesystem and the handle.
    TempTree tree;
};

TEST_F(DiskFile, SeekFollowsTheHandleRules)
{
    TempTree::Write("f", std::string(100, 'x'));
    FileHandleOSX handle(L"f", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    ASSERT_TRUE(handle.IsOpen());
    struct Case
    {
        int32_t offset;
        ESeekOffset origin;
        uint64_t expected;
    };
    // The cases share one handle and run in order, each starting where the last one ended: from
    // 10, moving 5 gives 15. Going past the end is allowed (100 + 50 = 150). A target below zero,
    // such as 150 - 151, or an unknown origin leaves the position alone, and Seek returns it
    // unchanged.
    const Case cases[] = {
        {0, base::SEEK_FROM_END, 100},    {-1, base::SEEK_FROM_END, 99},
        {10, base::SEEK_FROM_BEGIN, 10},  {0, base::SEEK_FROM_CURRENT, 10},
        {5, base::SEEK_FROM_CURRENT, 15}, {50, base::SEEK_FROM_END, 150},
        {-200, base::SEEK_FROM_END, 150}, // before the start: stays
        {-1, base::SEEK_FROM_BEGIN, 150}, {-151, base::SEEK_FROM_CURRENT, 150},
        {3, ESeekOffset(7), 150},
    };
    for (const Case& c : cases)
        EXPECT_EQ(handle.Seek(c.offset, c.origin), c.expected) << c.offset << " from " << int(c.origin);
}

TEST_F(DiskFile, SizeIsMeasuredOnce)
{
    TempTree::Write("f", "0123456789");
    FileHandleOSX handle(L"f", file::FILE_MODE_UPDATE, file::FILE_KEEP_CONTENT);
    EXPECT_EQ(handle.GetSize(), 10u);
    handle.Seek(0, base::SEEK_FROM_END);
    EXPECT_EQ(handle.Write("abcde", 5), CV_OK);
    // The handle still answers the 10 bytes it first measured although the file has grown to 15,
    // so a caller that appends must keep its own count.
    EXPECT_EQ(handle.GetSize(), 10u);
    // The handle is still open here, so Write must have reached the file without waiting for
    // Close.
    EXPECT_EQ(TempTree::Read("f"), "0123456789abcde");
}

TEST_F(DiskFile, ReadAtTheEndSucceedsWithNothing)
{
    TempTree::Write("f", "abc");
    FileHandleOSX handle(L"f", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    char buffer[8];
    uint32_t count = 99;
    EXPECT_EQ(handle.Read(buffer, 8, count), CV_OK);
    EXPECT_EQ(count, 3u);
    // The end of the file is not an error: a reading loop has to stop on the count of 0, because
    // the result stays CV_OK.
    EXPECT_EQ(handle.Read(buffer, 8, count), CV_OK);
    EXPECT_EQ(count, 0u);
}

TEST_F(DiskFile, OpenModesAndDispositions)
{
    TempTree::Write("f", "content");
    FileHandleOSX closed;
    uint32_t count = 0;
    char buffer[4];
    EXPECT_FALSE(closed.IsOpen());
    EXPECT_EQ(closed.GetSize(), 0u);
    EXPECT_EQ(closed.Read(buffer, 4, count), CV_FAIL);
    EXPECT_EQ(closed.Close(), CV_FAIL);

    // FILE_KEEP_CONTENT needs an existing file even in the writing modes; the check after the loop
    // shows that no empty file is left behind.
    for (int mode : {file::FILE_MODE_WRITE, file::FILE_MODE_UPDATE})
        EXPECT_EQ(FileHandleOSX().Open(L"missing", mode, file::FILE_KEEP_CONTENT), CV_FAIL) << mode;
    EXPECT_FALSE(std::filesystem::exists("missing"));
    // The file exists, so it is the mode number 3 itself that is refused.
    EXPECT_EQ(FileHandleOSX().Open(L"f", 3, file::FILE_KEEP_CONTENT), CV_FAIL);

    FileHandleOSX keep(L"f", file::FILE_MODE_UPDATE, file::FILE_KEEP_CONTENT);
    EXPECT_EQ(keep.GetSize(), 7u);
    EXPECT_EQ(keep.Close(), CV_OK);
    // Close forgets the path as well, so code that needs it afterwards has to copy it first.
    EXPECT_TRUE(keep.GetPath().empty());

    // Opening alone truncates: nothing is written here, yet the 7 bytes are gone.
    FileHandleOSX truncate(L"f", file::FILE_MODE_WRITE, file::FILE_TRUNCATE);
    EXPECT_EQ(truncate.GetSize(), 0u);
    EXPECT_EQ(TempTree::Read("f"), "");
}

TEST_F(DiskFile, BackslashesAreSeparatorsWhenOpening)
{
    TempTree::Write("a/b/f", "x");
    // On POSIX systems a backslash is an ordinary file name character; without a conversion this
    // would look for a single file with backslashes in its name.
    EXPECT_TRUE(FileHandleOSX(L"a\\b\\f", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT).IsOpen());
}

TEST_F(DiskFile, NonAsciiPathsAreUtf8OnDisk)
{
    // C3 A9 is U+00E9 in UTF-8, so the wide path below finds this file only if opening encodes it
    // that way.
    TempTree::Write("caf\xC3\xA9.txt", "ok");
    base::FileStream stream(L"caf\u00E9.txt", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    EXPECT_EQ(stream.GetSize(), 2u);
}

TEST_F(DiskFile, FailedWritesAreNotSuccess)
{
    TempTree::Write("f", "x");
    base::FileStream readOnly(L"f", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    // The same refusal looks different at the two levels: the handle returns CV_FAIL, the stream a
    // byte count of 0.
    EXPECT_EQ(readOnly.GetHandle().Write("y", 1), CV_FAIL);
    EXPECT_EQ(readOnly.Write("y", 1), 0u);

    // On Linux /dev/full opens for writing but fails the writes as a full disk would, so Write
    // must report 0 and not the 4 bytes it was given.
    base::FileStream full(L"/dev/full", file::FILE_MODE_WRITE, file::FILE_KEEP_CONTENT);
    ASSERT_TRUE(full.GetHandle().IsOpen());
    EXPECT_EQ(full.Write("yyyy", 4), 0u);

    base::FileStream closed;
    EXPECT_EQ(closed.Write("y", 1), 0u);
}

TEST_F(DiskFile, StreamOverTheHandle)
{
    TempTree::Write("f", "0123456789");
    base::FileStream stream(L"f", file::FILE_MODE_UPDATE, file::FILE_KEEP_CONTENT);
    EXPECT_EQ(stream.GetSize(), 10u);
    EXPECT_FALSE(stream.IsEndOfStream());
    char buffer[16];
    EXPECT_EQ(stream.Read(buffer, 16), 10u);
    EXPECT_FALSE(stream.IsEndOfStream()); // a file stream never reports its end
    // 10 - 2 = 8, and the write that follows replaces "89" instead of inserting before it.
    EXPECT_EQ(stream.Seek(-2, base::SEEK_FROM_END), 8u);
    EXPECT_EQ(stream.Write("AB", 2), 2u);
    EXPECT_EQ(TempTree::Read("f"), "01234567AB");

    base::FileStream missing(L"missing", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    // A stream whose file did not open acts like an empty one; GetSize and Read alone cannot tell
    // the two apart.
    EXPECT_EQ(missing.GetSize(), 0u);
    EXPECT_EQ(missing.Read(buffer, 4), 0u);
}

TEST_F(DiskFile, StreamCreator)
{
    TempTree::Write("f", "abc");
    // A marker address that is never dereferenced. It shows that a failed CreateStream leaves the
    // caller's pointer as it was, so callers must check the result and not the pointer.
    base::Stream* out = reinterpret_cast<base::Stream*>(0x1);
    EXPECT_NE(
        base::FileStreamCreator(L"missing", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT).CreateStream(&out),
        CV_OK);
    EXPECT_EQ(out, reinterpret_cast<base::Stream*>(0x1));

    base::FileStreamCreator creator(L"f", file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    base::Stream* first = nullptr;
    base::Stream* second = nullptr;
    ASSERT_EQ(creator.CreateStream(&first), CV_OK);
    // Both streams are open at once and each delivers the whole file, so they cannot share a read
    // position.
    ASSERT_EQ(creator.CreateStream(&second), CV_OK);
    EXPECT_EQ(ReadAll(first), "abc");
    EXPECT_EQ(ReadAll(second), "abc");
}

class DiskContainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each file holds its own path as content, so what is read back tells which file was
        // opened.
        for (const char* path : {"root.txt", "pics/a.png", "pics/a.jpg", "pics/only.jpg", "pics/sub/x.png",
                                 "pics/sub/deeper/y.png", "pics/other/z.png"})
            TempTree::Write(path, path);
    }
    TempTree tree;
    TestDisk disk;
};

TEST_F(DiskContainer, ExistenceTests)
{
    const wchar_t* const images[] = {L".png", L".jpg"};
    unsigned found = 99;
    EXPECT_TRUE(disk.IsFileExist(L"pics/a.png"));
    EXPECT_FALSE(disk.IsFileExist(L"pics"));
    EXPECT_TRUE(disk.IsFolderExist(L"pics"));
    EXPECT_FALSE(disk.IsFolderExist(L"pics/a.png"));
    EXPECT_TRUE(disk.IsFileExist(L"pics\\sub\\x.png"));
    EXPECT_TRUE(disk.IsFolderExist(L"pics\\sub"));
    // Extensions are tried in list order, and found receives the index of the first that exists.
    // Only "only.jpg" is there, giving 1; "pics/a" has both files and gives 0.
    EXPECT_TRUE(disk.IsFileExist(L"pics/only", images, 2, &found));
    EXPECT_EQ(found, 1u);
    EXPECT_TRUE(disk.IsFileExist(L"pics/a", images, 2, &found));
    EXPECT_EQ(found, 0u);
    EXPECT_FALSE(disk.IsFileExist(L"pics/none", images, 2, &found));
}

TEST_F(DiskContainer, CreateFileInfoFindsTheFirstExtension)
{
    const wchar_t* const images[] = {L".png", L".jpg"};
    unsigned found = 99;
    std::unique_ptr<file::FileInfo> info(disk.CreateFileInfo(L"pics/a", images, 2, &found));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(found, 0u);
    // The name leaves out folder and extension, while the path gains the extension that matched.
    EXPECT_EQ(info->GetName(), L"a");
    EXPECT_EQ(info->GetPath(), L"pics/a.png");
    EXPECT_EQ(info->GetContainer(), &disk);
    EXPECT_FALSE(info->IsContainerFile());
    EXPECT_EQ(ReadAll(info->Open()), "pics/a.png");

    base::StreamCreator* creator = nullptr;
    EXPECT_EQ(info->OpenCreator(creator), CV_OK);
    // The creator belongs to the caller, and so does the stream it makes, which ReadAll deletes.
    std::unique_ptr<base::StreamCreator> owned(creator);
    base::Stream* stream = nullptr;
    ASSERT_EQ(creator->CreateStream(&stream), CV_OK);
    EXPECT_EQ(ReadAll(stream), "pics/a.png");

    EXPECT_EQ(disk.CreateFileInfo(L"pics/missing"), nullptr);
    EXPECT_EQ(disk.Open(L"pics/missing"), nullptr);
}

TEST_F(DiskContainer, Listings)
{
    // Trailing separators of either kind are ignored, so "pics\" and "pics//" list the same folder
    // as "pics". With names only, entries are relative to that folder (sub/x.png); otherwise they
    // start with it. The lists are compared in order, so results must come out sorted.
    CheckFileListings(
        disk,
        {
            {"direct", L"pics", false, true, {L"a.jpg", L"a.png", L"only.jpg"}},
            {"direct, paths", L"pics\\", false, false, {L"pics/a.jpg", L"pics/a.png", L"pics/only.jpg"}},
            {"recursive",
             L"pics//",
             true,
             true,
             {L"a.jpg", L"a.png", L"only.jpg", L"other/z.png", L"sub/deeper/y.png", L"sub/x.png"}},
            {"recursive, paths", L"pics/sub", true, false, {L"pics/sub/deeper/y.png", L"pics/sub/x.png"}},
        });

    std::vector<std::wstring> folders;
    // Just the direct subfolders are listed: pics/sub/deeper appears in neither result.
    EXPECT_EQ(disk.GetFolderList(L"pics", folders, true), 0);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"other", L"sub"}));
    folders.clear();
    EXPECT_EQ(disk.GetFolderList(L"pics", folders, false), 0);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"pics/other", L"pics/sub"}));

    std::vector<std::wstring> untouched{L"kept"};
    // Listings return 0 for success and 1 for a missing folder, and a failure must leave the
    // caller's list alone.
    EXPECT_EQ(disk.GetFileList(L"none", false, untouched, true), 1);
    EXPECT_EQ(disk.GetFileList(L"none", true, untouched, true), 1);
    EXPECT_EQ(disk.GetFolderList(L"none", untouched, true), 1);
    EXPECT_EQ(untouched, std::vector<std::wstring>{L"kept"});
}

TEST_F(DiskContainer, CopyMoveRemove)
{
    TempTree::Write("target.txt", "old");
    // With true an existing target makes the copy fail; with false it is replaced.
    EXPECT_EQ(disk.CopyFile(L"root.txt", L"target.txt", true), CV_FAIL);
    EXPECT_EQ(TempTree::Read("target.txt"), "old");
    EXPECT_EQ(disk.CopyFile(L"root.txt", L"target.txt", false), CV_OK);
    EXPECT_EQ(TempTree::Read("target.txt"), "root.txt");
    // The missing source has to be noticed before the target is truncated, or the old content
    // would be lost.
    EXPECT_EQ(disk.CopyFile(L"missing", L"target.txt", false), CV_FAIL);
    EXPECT_EQ(TempTree::Read("target.txt"), "root.txt");

    EXPECT_EQ(disk.MoveFile(L"target.txt", L"moved.txt"), CV_OK);
    EXPECT_FALSE(std::filesystem::exists("target.txt"));
    EXPECT_EQ(TempTree::Read("moved.txt"), "root.txt");
    // A POSIX rename would silently replace root.txt; MoveFile has to refuse and leave its source
    // in place.
    EXPECT_EQ(disk.MoveFile(L"moved.txt", L"root.txt"), CV_FAIL); // the target exists
    EXPECT_TRUE(std::filesystem::exists("moved.txt"));

    // This is a folder with files on two levels, and one call removes the whole tree.
    EXPECT_EQ(disk.RemoveFile(L"pics/sub"), CV_OK);
    EXPECT_FALSE(std::filesystem::exists("pics/sub"));
    EXPECT_EQ(disk.RemoveFile(L"pics/sub"), CV_FAIL);

    const std::wstring readOnly = W(tree.ReadOnlyFolder());
    EXPECT_EQ(disk.CopyFile(L"root.txt", readOnly + L"/copy.txt", false), CV_FAIL);
    EXPECT_EQ(disk.CreateFolder(readOnly + L"/new"), CV_FAIL);
}

TEST_F(DiskContainer, CurrentDirectory)
{
    // One call creates both levels, x as well as y.
    EXPECT_EQ(disk.CreateFolder(L"x/y"), CV_OK);
    EXPECT_EQ(disk.ChangeDirectory(L"x/y"), CV_OK);
    // The temporary root may be reached through a symbolic link, while the system reports the
    // resolved path, so the expected value is made canonical first.
    EXPECT_EQ(disk.GetCurrentDirectory(), W(std::filesystem::canonical(tree.Root()).string()) + L"/x/y");
    EXPECT_EQ(disk.ChangeDirectory(L"not-there"), CV_FAIL);
}

} // namespace
