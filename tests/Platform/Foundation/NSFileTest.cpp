/*
 * Checks file handles and the file manager on real files in a TempTree, whose root is the current
 * directory, so the relative names in the tests resolve inside it. The handle tests follow the
 * file offset through reads, writes, seeks, truncation and duplication. The manager tests cover
 * copying, removing, creating, changing directory and listing. Failures are expected as null
 * handles, false or -1, and the steps within a test build on each other, so their order matters.
 */
#include "Corvane/Core/File/TempTree.h"
#include "Platform/Foundation/NSFileHandle.h"
#include "Platform/Foundation/NSFileManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(NSFileHandle, OpeningNeverCreates)
{
    TempTree tree;
    TempTree::Folder("dir");
    EXPECT_EQ(NSFileHandle::fileHandleForReadingAtPath("missing"), nullptr);
    EXPECT_EQ(NSFileHandle::fileHandleForWritingAtPath("missing"), nullptr);
    EXPECT_EQ(NSFileHandle::fileHandleForUpdatingAtPath("missing"), nullptr);
    EXPECT_FALSE(std::filesystem::exists("missing"));
    auto folder = NSFileHandle::fileHandleForReadingAtPath("dir");
    char byte;
    // Both outcomes of opening a folder are accepted, but if a handle comes back, reading from it
    // has to fail with -1 and not look like an empty file.
    if (folder) // a folder opens, but it is no file to read
    {
        EXPECT_EQ(folder->readDataOfLength(&byte, 1), -1);
    }
}

TEST(NSFileHandle, ReadsWritesSeeksAndTruncates)
{
    TempTree tree;
    TempTree::Write("f", "0123456789");
    auto handle = NSFileHandle::fileHandleForUpdatingAtPath("f");
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->fileSize(), 10u);

    char buffer[16] = {};
    EXPECT_EQ(handle->readDataOfLength(buffer, 4), 4);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(handle->offsetInFile(), 4u);
    // Sixteen bytes are asked for but only 6 remain after offset 4; at the end a read returns 0,
    // not an error.
    EXPECT_EQ(handle->readDataOfLength(buffer, 16), 6); // short only at the end
    EXPECT_EQ(handle->readDataOfLength(buffer, 16), 0);

    // Writing 4 bytes at offset 8 of a 10-byte file replaces "89" and extends it to 12 bytes,
    // "01234567ABCD". Reads and writes share one offset, hence the seek before the next read.
    EXPECT_TRUE(handle->seekToFileOffset(8));
    EXPECT_TRUE(handle->writeData("ABCD", 4));
    EXPECT_EQ(handle->offsetInFile(), 12u);
    EXPECT_TRUE(handle->seekToFileOffset(2));
    EXPECT_EQ(handle->readDataOfLength(buffer, 3), 3);
    EXPECT_EQ(std::string(buffer, 3), "234");
    EXPECT_EQ(handle->seekToEndOfFile(), 12u);
    // Truncating also moves the offset, from 12 to the new end at 3.
    EXPECT_TRUE(handle->truncateFileAtOffset(3));
    EXPECT_EQ(handle->offsetInFile(), 3u);
    // The handle is released before the file is read back through its path.
    handle.reset();
    EXPECT_EQ(TempTree::Read("f"), "012");
}

TEST(NSFileHandle, DuplicatesReadTheSameFileAtTheirOwnOffsets)
{
    TempTree tree;
    TempTree::Write("f", "abcdef");
    auto first = NSFileHandle::fileHandleForReadingAtPath("f");
    ASSERT_NE(first, nullptr);
    first->seekToFileOffset(4);
    // The duplicate starts at 0 although the first handle stands at 4. A POSIX dup() would not do,
    // since its descriptors share one offset.
    auto second = first->duplicate();
    ASSERT_NE(second, nullptr);
    // Removing the name does not end the open file on POSIX, so both handles must keep reading
    // without the path.
    std::filesystem::remove("f");
    char buffer[8];
    EXPECT_EQ(second->readDataOfLength(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
    // The first handle still stands at 4, unmoved by the other's read, and gets the last two
    // bytes.
    EXPECT_EQ(first->readDataOfLength(buffer, 8), 2);
    EXPECT_EQ(std::string(buffer, 2), "ef");

    // The file stays open for a duplicate that outlives the handle it came from.
    first.reset();
    EXPECT_EQ(second->readDataOfLength(buffer, 8), 4);
    EXPECT_EQ(std::string(buffer, 4), "cdef");
}

TEST(NSFileHandle, FailedWritesAreReported)
{
    TempTree tree;
    TempTree::Write("f", "x");
    auto readOnly = NSFileHandle::fileHandleForReadingAtPath("f");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_FALSE(readOnly->writeData("y", 1));

    // On Linux /dev/full opens normally but refuses each write with "no space left". The failure
    // has to show in writeData itself, so data held back in a buffer until closing would not pass.
    auto full = NSFileHandle::fileHandleForWritingAtPath("/dev/full");
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->writeData("y", 1));
}

TEST(NSFileManager, CopyRemoveAndCreate)
{
    TempTree tree;
    NSFileManager& fm = NSFileManager::defaultManager();
    TempTree::Write("src/a.txt", "a");
    TempTree::Write("src/sub/b.txt", "b");
    TempTree::Write("target.txt", "old");

    // An existing target is never overwritten: the copy fails and "old" stays. Copying a folder
    // takes its subfolders along.
    EXPECT_FALSE(fm.copyItemAtPath("src/a.txt", "target.txt"));
    EXPECT_EQ(TempTree::Read("target.txt"), "old");
    EXPECT_FALSE(fm.copyItemAtPath("missing", "new.txt"));
    EXPECT_TRUE(fm.copyItemAtPath("src", "copy"));
    EXPECT_EQ(TempTree::Read("copy/sub/b.txt"), "b");

    EXPECT_TRUE(fm.removeItemAtPath("copy"));
    EXPECT_FALSE(std::filesystem::exists("copy"));
    EXPECT_FALSE(fm.removeItemAtPath("copy"));

    EXPECT_TRUE(fm.createDirectoryAtPath("x/y/z", true));
    EXPECT_TRUE(fm.createDirectoryAtPath("x/y/z", true)); // already there
    // Without the flag a missing parent "p" is an error. Even with it, creation fails below a
    // plain file or in a folder that cannot be written.
    EXPECT_FALSE(fm.createDirectoryAtPath("p/q", false));
    EXPECT_FALSE(fm.createDirectoryAtPath("target.txt/sub", true));
    EXPECT_FALSE(fm.createDirectoryAtPath(tree.ReadOnlyFolder() + "/new", true));

    bool isDirectory = false;
    EXPECT_TRUE(fm.fileExistsAtPath("x/y", &isDirectory));
    EXPECT_TRUE(isDirectory);
    // isDirectory is still true from the call before, so this also proves that it is reset for a
    // plain file.
    EXPECT_TRUE(fm.fileExistsAtPath("target.txt", &isDirectory));
    EXPECT_FALSE(isDirectory);
    EXPECT_FALSE(fm.fileExistsAtPath("nothing", &isDirectory));
}

TEST(NSFileManager, ChangesTheCurrentDirectory)
{
    TempTree tree;
    NSFileManager& fm = NSFileManager::defaultManager();
    TempTree::Folder("inner");
    EXPECT_TRUE(fm.changeCurrentDirectoryPath("inner"));
    // The system reports the current directory with symbolic links resolved, so the expected path
    // is made canonical too, in case the temporary root lies behind a link.
    EXPECT_EQ(fm.currentDirectoryPath(), std::filesystem::canonical(tree.Root() + "/inner").string());
    EXPECT_FALSE(fm.changeCurrentDirectoryPath("not-there"));
}

TEST(NSFileManager, ListingsAreSortedWhateverTheCreationOrder)
{
    TempTree tree;
    // Created out of order on purpose, because the file system lists entries in no promised order.
    for (const char* path : {"z.txt", "b/2.txt", "a.txt", "b/1.txt", "b/c/3.txt", "m/4.txt"})
        TempTree::Write(path, "x");
    TempTree::Folder("e");
    NSFileManager& fm = NSFileManager::defaultManager();

    // Results are appended to the caller's list and only the new names are sorted; sorting the
    // whole list would move "kept" behind "e".
    std::vector<std::string> names{"kept"};
    ASSERT_TRUE(fm.contentsOfDirectoryAtPath(".", names));
    EXPECT_EQ(names, (std::vector<std::string>{"kept", "a.txt", "b", "e", "m", "z.txt"}));
    EXPECT_FALSE(fm.contentsOfDirectoryAtPath("none", names));

    auto walk = [&](bool skipFolders)
    {
        std::vector<std::string> seen;
        auto items = fm.enumeratorAtPath(tree.Root());
        // A null enumerator ends the loop at once and gives an empty list. isDirectory() and
        // skipDescendants() refer to the item just returned, so both are called before the next
        // nextObject().
        for (std::string item; items && items->nextObject(item);)
        {
            seen.push_back(item + (items->isDirectory() ? "/" : ""));
            if (skipFolders && items->isDirectory())
                items->skipDescendants();
        }
        return seen;
    };
    // A folder comes directly before its contents, with paths relative to the root: "b/", then
    // "b/1.txt", down to "b/c/3.txt" before "e/".
    EXPECT_EQ(walk(false), (std::vector<std::string>{"a.txt", "b/", "b/1.txt", "b/2.txt", "b/c/", "b/c/3.txt",
                                                     "e/", "m/", "m/4.txt", "z.txt"}));
    // Skipping leaves out what lies below a folder, but not the folder itself or its later
    // siblings.
    EXPECT_EQ(walk(true), (std::vector<std::string>{"a.txt", "b/", "e/", "m/", "z.txt"}));
    EXPECT_EQ(fm.enumeratorAtPath("none"), nullptr);
    EXPECT_EQ(fm.enumeratorAtPath("a.txt"), nullptr);
}

} // namespace
