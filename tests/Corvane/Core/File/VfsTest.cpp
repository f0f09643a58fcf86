/*
 * Checks which source answers a path when a registered pack stands for a folder prefix. The
 * fixture puts different bytes at data.dat/res/a.xml in the pack, in a real folder named data.dat
 * and at the plain path res/a.xml, so the text read back tells which one was used. Registrations
 * are shared through the FileManager singleton and looked up at each call, while a pack once read
 * stays with its container, which is why some tests go on with a fresh TestDisk. The last tests
 * run the pack tool by itself.
 */
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Archiver.h"
#include "Corvane/Core/File/FileTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// Packs the folder with the pack tool.
void RunPackTool(const std::string& folder, const std::string& pack)
{
    const std::string command = std::string(CVPACK_TOOL) + " '" + folder + "' '" + pack + "' > /dev/null";
    // The assertion leaves only this helper: the test is marked as failed, but its caller carries
    // on without the pack.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Gives a marker for a path that is not found, so a missing file can be told from an empty one.
std::string ReadThrough(file::FileContainer& files, const std::wstring& path)
{
    std::unique_ptr<file::FileInfo> info(files.CreateFileInfo(path));
    return info ? ReadAll(info->Open()) : "<missing>";
}

class Vfs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* path : {"src/res/a.xml", "src/gui/x.png", "src/gui/sub/y.png", "src/gui/sub/z.png",
                                 "src/pic/layers.xml", "src/inpack.psd", "src/caf\xC3\xA9.txt"})
            TempTree::Write(path, std::string("pack:") + path);
        RunPackTool("src", "data.dat.dat");
        TempTree::Write("data.dat/res/a.xml", "disk a");
        TempTree::Write("data.dat/res/only-on-disk.xml", "disk only");
        TempTree::Write("res/a.xml", "plain");
    }

    // The tree comes first so that the temp folder is the current directory before the other
    // members are built. SetUp makes the pack only after them, so registering it must not need the
    // file to exist.
    TempTree tree;
    PackRegistration registration{L"data.dat/", L"data.dat.dat"};
    TestDisk disk;
};

TEST_F(Vfs, ThePackAnswersAloneWhileItsFileExists)
{
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/a.xml"), "pack:src/res/a.xml");
    EXPECT_EQ(ReadThrough(disk, L"res/a.xml"), "plain");
    EXPECT_EQ(ReadThrough(disk, L"data.dat/caf\u00E9.txt"), "pack:src/caf\xC3\xA9.txt");
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/only-on-disk.xml"), "<missing>");
    EXPECT_FALSE(disk.IsFileExist(L"data.dat/res/only-on-disk.xml"));

    // Inside a pack the path is relative to it; the container's prefix "data.dat/" and "res/a.xml"
    // together give the path asked for.
    std::unique_ptr<file::FileInfo> info(disk.CreateFileInfo(L"data.dat/res/a.xml"));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->IsContainerFile());
    EXPECT_EQ(info->GetName(), L"a.xml");
    EXPECT_EQ(info->GetPath(), L"res/a.xml");
    EXPECT_EQ(info->GetContainer()->GetAbsolutPath(), L"data.dat/");

    // Without the pack file the same paths name files below the folder 'data.dat'.
    std::filesystem::remove("data.dat.dat");
    // The same container is used as before, so having opened the pack does not keep it in charge
    // once its file is gone.
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/a.xml"), "disk a");
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/only-on-disk.xml"), "disk only");
}

TEST_F(Vfs, ListingsGivePathsUnderThePrefixFromPackOrFolder)
{
    std::filesystem::remove_all("data.dat");
    std::filesystem::copy("src", "data.dat", std::filesystem::copy_options::recursive);
    auto listings = [](file::FileContainer& files)
    {
        // Five calls append to one list: 1 file directly in gui, 3 with subfolders, the same 3
        // relative to gui, then 3 folders and 1 relative folder, 11 entries in all. The second
        // call uses backslashes and a trailing one, which must make no difference. Comparing the
        // whole list also fixes the order.
        std::vector<std::wstring> all;
        files.GetFileList(L"data.dat/gui", false, all, false);
        files.GetFileList(L"data.dat\\gui\\", true, all, false);
        files.GetFileList(L"data.dat/gui", true, all, true);
        files.GetFolderList(L"data.dat", all, false);
        files.GetFolderList(L"data.dat/gui", all, true);
        return all;
    };
    const std::vector<std::wstring> fromPack = listings(disk);
    EXPECT_EQ(fromPack, (std::vector<std::wstring>{L"data.dat/gui/x.png", L"data.dat/gui/sub/y.png",
                                                   L"data.dat/gui/sub/z.png", L"data.dat/gui/x.png",
                                                   L"sub/y.png", L"sub/z.png", L"x.png", L"data.dat/gui",
                                                   L"data.dat/pic", L"data.dat/res", L"sub"}));
    EXPECT_TRUE(disk.IsFolderExist(L"data.dat/gui/sub"));
    EXPECT_FALSE(disk.IsFolderExist(L"data.dat/gui/")); // inside a pack a folder has no trailing '/'

    std::filesystem::remove("data.dat.dat");
    EXPECT_EQ(listings(disk), fromPack);
    EXPECT_TRUE(disk.IsFolderExist(L"data.dat/gui/sub"));
}

TEST_F(Vfs, ExtensionListsWorkThroughThePack)
{
    const wchar_t* const images[] = {L".jpg", L".png"};
    // An index outside the list, so the 1 expected below, for ".png", must have been written by
    // the call.
    unsigned found = 99;
    std::unique_ptr<file::FileInfo> info(disk.CreateFileInfo(L"data.dat/gui/x", images, 2, &found));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(found, 1u);
    EXPECT_EQ(info->GetName(), L"x");
    EXPECT_EQ(info->GetPath(), L"gui/x.png");
}

TEST_F(Vfs, RegistrationsAreReadAtEveryCall)
{
    TempTree::Write("other/res/a.xml", "other");
    RunPackTool("other", "other.dat");
    EXPECT_EQ(ReadThrough(disk, L"more/res/a.xml"), "<missing>");
    file::FileManager::Instance()->archives[L"more/"] = L"other.dat";
    EXPECT_EQ(ReadThrough(disk, L"more/res/a.xml"), "other");
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/a.xml"), "pack:src/res/a.xml");
}

TEST_F(Vfs, TheShorterOfNestedPrefixesWins)
{
    TempTree::Write("outer/b/f", "outer");
    TempTree::Write("inner/f", "inner");
    RunPackTool("outer", "outer.dat");
    RunPackTool("inner", "inner.dat");
    auto& archives = file::FileManager::Instance()->archives;
    archives[L"a/b/"] = L"inner.dat";
    archives[L"a/"] = L"outer.dat";
    // Both prefixes match; "a/" wins although it was registered last, and the rest, "b/f", is
    // looked up in outer.dat. With that file removed, "a/b/" answers and "f" comes from inner.dat.
    EXPECT_EQ(ReadThrough(disk, L"a/b/f"), "outer");
    std::filesystem::remove("outer.dat");
    TestDisk fresh;
    EXPECT_EQ(ReadThrough(fresh, L"a/b/f"), "inner");
}

TEST_F(Vfs, APackIsReadOncePerContainer)
{
    // This first lookup makes the container read the pack's table. It keeps using that table
    // below, though the file at that path now holds only new.txt.
    EXPECT_TRUE(disk.IsFileExist(L"data.dat/res/a.xml"));
    TempTree::Write("again/new.txt", "new");
    RunPackTool("again", "data.dat.dat");
    EXPECT_TRUE(disk.IsFileExist(L"data.dat/res/a.xml"));
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/a.xml"), "pack:src/res/a.xml"); // the old file's bytes
    EXPECT_FALSE(disk.IsFileExist(L"data.dat/new.txt"));
    TestDisk fresh;
    EXPECT_EQ(ReadThrough(fresh, L"data.dat/new.txt"), "new");
}

TEST_F(Vfs, ADamagedPackServesNothingAndHidesTheFolder)
{
    TempTree::Write("data.dat.dat", PackBytes().U32(7).Raw("cvpack!").U32(0).Bytes());
    LogCapture log;
    EXPECT_EQ(ReadThrough(disk, L"data.dat/res/a.xml"), "<missing>");
    EXPECT_EQ(log.entries.size(), 1u);
    // SetUp made this folder on disk, but a damaged pack still stands for its prefix. Paths
    // outside the prefix are not affected.
    EXPECT_FALSE(disk.IsFolderExist(L"data.dat/res"));
    EXPECT_EQ(ReadThrough(disk, L"res/a.xml"), "plain");
}

struct MakerCall
{
    std::string kind;
    std::wstring path;
    file::FileContainer* owner;
};
// The makers are free functions with no state of their own, so their calls are collected here; the
// list is cleared before each case.
std::vector<MakerCall> g_calls;

// Returns null, so opening gives null in every case and the recorded call is the only sign of what
// was chosen.
file::ImageContainer* MakeFolder(const std::wstring& path, file::FileContainer* owner)
{
    g_calls.push_back({"folder", path, owner});
    return nullptr;
}

file::ImageContainer* MakeFile(const std::wstring& path, file::FileContainer* owner)
{
    g_calls.push_back({"file", path, owner});
    return nullptr;
}

TEST_F(Vfs, ImageContainersPreferFoldersThenPsdFiles)
{
    TempTree::Folder("both");
    TempTree::Write("both.psd", "");
    TempTree::Write("two.psd", "");
    TempTree::Write("two", "");
    TempTree::Write("bare", "");
    // Beside the pack: layered files at the paths it stands for, one shadowed by a pack folder.
    TempTree::Write("data.dat/x/set.psd", "");
    TempTree::Write("data.dat/x/set", "");
    TempTree::Write("data.dat/x/bare", "");
    TempTree::Write("data.dat/pic.psd", "");
    TempTree::Folder("data.dat/x/folder");
    struct Case
    {
        const wchar_t* path;
        const char* kind; // null: no container made
        const wchar_t* made;
        bool byPack;
    };
    // For each path a folder is preferred, then the name with ".psd", then the bare name. The
    // pack's folder "pic" thus beats data.dat/pic.psd on disk, while "x/set" is not in the pack
    // and falls back to the disk file. A find in the pack is passed on with its path inside the
    // pack, a find on disk with the full path.
    const Case cases[] = {
        {L"both", "folder", L"both", false},
        {L"two", "file", L"two.psd", false},
        {L"bare", "file", L"bare", false},
        {L"none", nullptr, nullptr, false},
        {L"data.dat/pic", "folder", L"pic", true},
        {L"data.dat/x/set", "file", L"data.dat/x/set.psd", false},
        {L"data.dat/x/bare", "file", L"data.dat/x/bare", false},
        {L"data.dat/inpack", "file", L"inpack.psd", true},
        // The pack alone answers for folders: a disk folder beside it is not seen.
        {L"data.dat/x/folder", nullptr, nullptr, false},
        {L"data.dat/x/none", nullptr, nullptr, false},
    };
    file::SetImageContainerMakers(MakeFolder, MakeFile);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(base::WStringToString(c.path, 1));
        g_calls.clear();
        EXPECT_EQ(disk.OpenImageContainer(c.path), nullptr);
        if (!c.kind)
        {
            EXPECT_TRUE(g_calls.empty());
            continue;
        }
        ASSERT_EQ(g_calls.size(), 1u);
        EXPECT_EQ(g_calls[0].kind, c.kind);
        EXPECT_EQ(g_calls[0].path, c.made);
        // The pack's container is made inside the disk's, so the test knows it by its prefix and
        // not by its address.
        if (c.byPack)
            EXPECT_EQ(g_calls[0].owner->GetAbsolutPath(), L"data.dat/");
        else
            EXPECT_EQ(g_calls[0].owner, &disk);
    }
    // With no makers set, even paths that were found above open nothing.
    file::SetImageContainerMakers(nullptr, nullptr);
    g_calls.clear();
    EXPECT_EQ(disk.OpenImageContainer(L"both"), nullptr);
    EXPECT_EQ(disk.OpenImageContainer(L"data.dat/x/set"), nullptr);
    EXPECT_TRUE(g_calls.empty());

    // Other lookups still see only the pack.
    EXPECT_FALSE(disk.IsFileExist(L"data.dat/x/set.psd"));
    EXPECT_FALSE(disk.IsFolderExist(L"data.dat/x"));
}

TEST(PackTool, LeavesItsOwnOutputOut)
{
    TempTree tree;
    TempTree::Write("data/a.txt", "a");
    RunPackTool("data", "data/pack.dat");
    // The second run is the one that matters: by then the pack from the first lies in the folder
    // being packed.
    RunPackTool("data", "data/pack.dat");
    TestDisk disk;
    file::Archiver pack(L"p/", L"data/pack.dat", &disk);
    ASSERT_EQ(pack.GetTable().size(), 1u);
    EXPECT_EQ(pack.GetTable().begin()->first, L"a.txt");
}

TEST(PackTool, RefusesAFolderItCannotList)
{
    TempTree tree;
    // Error output is discarded because the tool is expected to fail here. Neither the pack nor
    // its temporary file may be left behind.
    const std::string command = std::string(CVPACK_TOOL) + " missing out.dat 2> /dev/null";
    EXPECT_NE(std::system(command.c_str()), 0);
    EXPECT_FALSE(std::filesystem::exists("out.dat"));
    EXPECT_FALSE(std::filesystem::exists("out.dat.tmp"));
}

} // namespace
