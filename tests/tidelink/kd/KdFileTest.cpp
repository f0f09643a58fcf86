/*
 * Checks the layer's file calls against real folders that the fixture makes for each test and
 * removes afterwards. Tests put files in place through WriteFile or the kd calls, then compare
 * what the layer opens, lists or reports with the content, sizes and error codes expected. The
 * start in SetUp leaves two mounts, and tests that need another add it with kdMount and unmount it
 * before they end. Several tests give files of one name different contents, so that the text read
 * back tells which mount or folder was used.
 */
#include "KdFolders.h"

#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

namespace
{

using KdFileTest = KdFolders;

// Walks the linked list of mounts, so a mount that failed must not have been left in it.
int MountCount()
{
    int count = 0;
    for (KDMount* mount = kdFirstMount(); mount; mount = mount->next)
        ++count;
    return count;
}

TEST_F(KdFileTest, NativePaths)
{
    // The native mount has to come first in the list, since kdNativePath below is given this
    // mount.
    KDMount* native = kdFirstMount();
    ASSERT_NE(native, nullptr);
    ASSERT_STREQ(native->scheme, "file");
    struct Row
    {
        const char* path;
        std::string expected; // "(null)": refused
    };
    // The prefixes data/, cache/ and native/ choose the data folder, the cache folder and the file
    // system's root; other paths fall under the resources root. A ".." is refused only as a whole
    // path component: "data/.." fails, while "data/a..b" is an ordinary name.
    const Row rows[] = {
        {"data/profile.txt", dataPath() + "/profile.txt"},
        {"cache/site/a.xml", cachePath() + "/site/a.xml"},
        {"native/opt/x", "/opt/x"},
        {"res/a.png", appPath() + "/res/a.png"},
        {"data/../x", "(null)"},
        {"cache/a/../../b", "(null)"},
        {"data/..", "(null)"},
        {"data/a..b", dataPath() + "/a..b"},
    };
    for (const Row& row : rows)
    {
        char buffer[1024];
        const char* mapped = kdNativePath(native, row.path, buffer, sizeof buffer);
        // A refusal comes back as null, which std::string must not be built from, so it is turned
        // into the table's marker first.
        EXPECT_EQ(mapped ? std::string(mapped) : "(null)", row.expected) << row.path;
    }
    char small[8];
    EXPECT_EQ(kdNativePath(native, "data/profile.txt", small, sizeof small), nullptr) << "does not fit";
    // SetUp makes only the share and cache folders above these two, so the folders named after the
    // bundle identifier come from the start of the layer.
    EXPECT_TRUE(std::filesystem::is_directory(dataPath())) << "the mount made the data folder";
    EXPECT_TRUE(std::filesystem::is_directory(cachePath()));
}

TEST_F(KdFileTest, WritesGoToTheDataFolderAndReadBack)
{
    KDFile* file = kdFopen("data/profile.txt", "w");
    ASSERT_NE(file, nullptr);
    // Two lines of 9 bytes each, newline included, make the 18 checked here and in the size below.
    EXPECT_EQ(kdFwrite("line one\nline two\n", 1, 18, file), 18u);
    EXPECT_EQ(kdFclose(file), 0);
    EXPECT_EQ(ReadAll("data/profile.txt"), "line one\nline two\n");
    KDStat st{};
    ASSERT_EQ(kdStat("data/profile.txt", &st), 0);
    EXPECT_EQ(st.st_size, 18);
    // The top four bits of the mode hold the file type; the mask drops the permission bits.
    EXPECT_EQ(st.st_mode & 0xF000u, KD_ISREG_MODE);
    EXPECT_EQ(kdAccess("data/profile.txt", KD_R_OK | KD_W_OK), 0);
    EXPECT_EQ(kdRename("data/profile.txt", "data/renamed.txt"), 0);
    EXPECT_EQ(kdTruncate("data/renamed.txt", 4), 0);
    EXPECT_EQ(ReadAll("data/renamed.txt"), "line");
    EXPECT_EQ(kdDelete("data/renamed.txt"), 0);
    EXPECT_EQ(kdStat("data/renamed.txt", &st), -1);
    EXPECT_EQ(kdGetError(), KD_ENOENT);
    EXPECT_EQ(kdMkdir("data/sub"), 0);
    EXPECT_EQ(kdMkdir("data/sub"), -1);
    EXPECT_EQ(kdGetError(), KD_EEXIST);
    EXPECT_EQ(kdRmdir("data/sub"), 0);
}

TEST_F(KdFileTest, SyncPutsTheBytesInTheFileWhileItStaysOpen)
{
    KDFile* file = kdFopen("data/settings.tmp", "w");
    ASSERT_NE(file, nullptr);
    ASSERT_EQ(kdFwrite("uuid=1\n", 1, 7, file), 7u);
    EXPECT_EQ(kdFsync(file), 0);
    // ReadAll opens a second stream on the same file, which sees only what has left the first
    // one's buffer. Closing the writer before this would flush it and prove nothing about kdFsync.
    EXPECT_EQ(ReadAll("data/settings.tmp"), "uuid=1\n") << "nothing left in the stream's buffer";
    EXPECT_EQ(kdFclose(file), 0);
    // The earlier stream is already closed, so the variable can take the new one, which the next
    // line closes.
    EXPECT_EQ(kdFsync(file = kdFopen("data/settings.tmp", "r")), 0) << "a file opened for reading syncs too";
    kdFclose(file);
}

TEST_F(KdFileTest, PathsLeavingTheUserFoldersAreRefused)
{
    // The file exists one level above the data folder, so a path that got through would open it,
    // and a refusal cannot be mistaken for a missing file.
    WriteFile(root() + "/share/outside.txt", "secret");
    // The last path climbs from root/cache/com.example.kdtest two levels to root and comes down
    // into share, so leaving by way of the cache folder is covered too.
    for (const char* path : {"data/../outside.txt", "./data/../outside.txt", "/cache/../../share/outside.txt"})
    {
        SCOPED_TRACE(path);
        // Cleared in each turn, or the code left by the previous path would satisfy the check.
        kdSetError(0);
        EXPECT_EQ(kdFopen(path, "r"), nullptr);
        EXPECT_EQ(kdGetError(), KD_EACCES);
    }
    EXPECT_EQ(kdFopen("data/../made.txt", "w"), nullptr);
    EXPECT_FALSE(std::filesystem::exists(root() + "/share/made.txt"));
    EXPECT_EQ(kdMkdir("cache/../evil"), -1);
    EXPECT_EQ(kdDelete("data/../outside.txt"), -1);
    EXPECT_EQ(kdRename("data/a", "data/../b"), -1);
    EXPECT_TRUE(std::filesystem::exists(root() + "/share/outside.txt"));
}

TEST_F(KdFileTest, LeadingDotAndSlashNameTheSameFile)
{
    WriteFile(appPath() + "/res/a.txt", "plain");
    for (const char* path : {"res/a.txt", "./res/a.txt", "/res/a.txt"})
        EXPECT_EQ(ReadAll(path), "plain") << path;
}

TEST_F(KdFileTest, ResourcesTryTheLocaleThenTheLanguage)
{
    setenv("KD_LOCALE", "en_US", 1);
    // The layer was started before KD_LOCALE was set, so a remembered locale has to be dropped for
    // the new one to count.
    kd::ForgetLocale();
    WriteFile(appPath() + "/res/a.txt", "plain");
    WriteFile(appPath() + "/res_en/a.txt", "language");
    WriteFile(appPath() + "/res_en_US/a.txt", "locale");
    EXPECT_EQ(ReadAll("res/a.txt"), "locale");
    KDStat st{};
    EXPECT_EQ(kdStat("res/a.txt", &st), 0);
    // The size tells the files apart: "locale" has 6 bytes, "language" 8 and "plain" 5. So kdStat
    // must search in the same order as an open.
    EXPECT_EQ(st.st_size, 6);
    // Removing the most specific file each time uncovers the next choice: res_en_US, then res_en,
    // then res.
    std::filesystem::remove(appPath() + "/res_en_US/a.txt");
    EXPECT_EQ(ReadAll("res/a.txt"), "language");
    std::filesystem::remove(appPath() + "/res_en/a.txt");
    EXPECT_EQ(ReadAll("res/a.txt"), "plain");
    EXPECT_EQ(kdAccess("res/a.txt", KD_R_OK), 0);
    EXPECT_EQ(ReadAll("res/none.txt"), "(none)");
}

// A driver that writes down every path it is offered and opens nothing.
std::vector<std::string> g_offered;

class RecordingFileSystem final : public KDFileSystem
{
public:
    using KDFileSystem::KDFileSystem;
    // The path is copied, as the caller's pointer need not outlive the call. Null means not opened
    // here.
    KDFile* Open(const KDchar* path, const KDchar*) override
    {
        g_offered.emplace_back(path);
        return nullptr;
    }
};

// Fills in the mount that kdMount passes: the scheme that its paths begin with, and the driver
// that opens them. The test does not delete the driver, which belongs to the mount from here on.
KDint RecordingInit(KDMount* mount)
{
    mount->scheme = "rec";
    mount->fs = new RecordingFileSystem(mount);
    return 0;
}

TEST_F(KdFileTest, SchemePathsGoOnlyToThatSchemesMounts)
{
    KDMount* recorder = kdMount(RecordingInit, nullptr, nullptr);
    ASSERT_NE(recorder, nullptr);
    // This file lies where a native open of "rec:thing" would find it, so the null below shows
    // that the native mount was passed over.
    WriteFile(appPath() + "/rec:thing", "native file");
    g_offered.clear();
    EXPECT_EQ(kdFopen("rec:thing", "r"), nullptr) << "the native mount, which has the file, is not asked";
    EXPECT_EQ(g_offered, std::vector<std::string>{"rec:thing"});

    g_offered.clear();
    EXPECT_EQ(ReadAll("data/missing"), "(none)");
    EXPECT_EQ(g_offered, std::vector<std::string>{"data/missing"}) << "a plain path goes to every mount";

    // "http:" paths are the HTTP mount's alone: the native file of that name stays unread.
    WriteFile(appPath() + "/http:x", "native");
    g_offered.clear();
    KDFile* web = kdFopen("http:x", "r");
    EXPECT_TRUE(g_offered.empty());
    // Either outcome is accepted: no stream at all, or one whose first read gives nothing and sets
    // KD_EIO.
    if (web)
    {
        char c;
        EXPECT_EQ(kdFread(&c, 1, 1, web), 0u);
        EXPECT_EQ(kdFerror(web), KD_EIO);
        kdFclose(web);
    }
    kdUnmount(recorder);
}

TEST_F(KdFileTest, MergedListingNamesASharedEntryOnce)
{
    const std::string second = root() + "/second";
    WriteFile(appPath() + "/list/same.txt", "1");
    WriteFile(appPath() + "/list/b-first.txt", "1");
    WriteFile(second + "/list/same.txt", "2");
    WriteFile(second + "/list/a-second.txt", "2");
    WriteFile(second + "/list/c-second.txt", "2");
    // A second native mount over another root, so that "list" exists in both.
    KDMount* mount = kdMount(kdNativeFileSystemInit, nullptr, second.c_str());
    ASSERT_NE(mount, nullptr);
    KDDir* dir = kdOpenDir("list");
    ASSERT_NE(dir, nullptr);
    std::vector<std::string> names;
    while (KDDirent* entry = kdReadDir(dir))
        names.emplace_back(entry->d_name);
    // Reading on after the end must keep giving null.
    EXPECT_EQ(kdReadDir(dir), nullptr);
    EXPECT_EQ(kdCloseDir(dir), 0);
    // The order is by name across both mounts, not mount by mount: a-second.txt of the second
    // precedes b-first.txt of the first. The dot entries and same.txt, found in both folders,
    // appear once.
    EXPECT_EQ(names, (std::vector<std::string>{".", "..", "a-second.txt", "b-first.txt", "c-second.txt", "same.txt"}));
    EXPECT_EQ(ReadAll("list/same.txt"), "1") << "the first mount wins an open";
    EXPECT_EQ(kdOpenDir("no-such-folder"), nullptr);
    kdUnmount(mount);
}

TEST_F(KdFileTest, FreeSpaceSumsTheMounts)
{
    const KDint64 free = kdGetFree("cache/");
    EXPECT_GT(free, 0);
    KDMount* second = kdMount(kdHttpFileSystemInit, nullptr, nullptr);
    ASSERT_NE(second, nullptr);
    // The tolerance is a tenth of the first figure plus 1. Counting the same disk twice would go
    // far beyond it: 100 would become 200, where a difference below 11 is allowed.
    const KDint64 again = kdGetFree("cache/");
    // Free space moves as other programs write; an HTTP mount adds nothing.
    EXPECT_LT(std::llabs(again - free), free / 10 + 1);
    kdUnmount(second);
}

TEST_F(KdFileTest, DeleteTreeEmptiesTheFolderAndLeavesLinkTargets)
{
    const std::string tree = dataPath() + "/tree";
    WriteFile(tree + "/a.txt", "a");
    WriteFile(tree + "/sub/b.txt", "b");
    WriteFile(tree + "/sub/deeper/c.txt", "c");
    WriteFile(root() + "/precious/keep.txt", "keep");
    // One link to a folder and one to a file, both leading out of the tree: a deletion that
    // followed them would take keep.txt with it.
    std::filesystem::create_directory_symlink(root() + "/precious", tree + "/sub/link");
    std::filesystem::create_symlink(root() + "/precious/keep.txt", tree + "/filelink");

    EXPECT_EQ(kdDeleteTree("data/tree"), 0);
    EXPECT_TRUE(std::filesystem::is_directory(tree)) << "the folder itself stays";
    EXPECT_TRUE(std::filesystem::is_empty(tree));
    EXPECT_TRUE(std::filesystem::exists(root() + "/precious/keep.txt")) << "a link's target is untouched";
    EXPECT_EQ(kdDeleteTree("data/no-such-tree"), -1);
}

TEST_F(KdFileTest, OverlongRootFailsTheMountAndTheOthersWork)
{
    // With the slash the root is 300 characters long.
    const std::string longRoot = "/" + std::string(299, 'r');
    ::testing::internal::CaptureStderr();
    kdSetError(0);
    EXPECT_EQ(kdMount(kdNativeFileSystemInit, nullptr, longRoot.c_str()), nullptr);
    // Ends the capture, so it has to come before the checks, whose own output should not be
    // swallowed.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kdGetError(), KD_ENAMETOOLONG);
    EXPECT_NE(log.find("error: 23, can't mount (" + longRoot + ")"), std::string::npos) << log;
    // The failed mount must leave no entry behind, only the two from the start.
    EXPECT_EQ(MountCount(), 2);
    WriteFile(appPath() + "/still.txt", "works");
    EXPECT_EQ(ReadAll("still.txt"), "works");
}

TEST_F(KdFileTest, SecondStartMountsNothingAgain)
{
    EXPECT_EQ(MountCount(), 2) << "native and HTTP";
    // SetUp has already started the layer, so this is the second call.
    kdInitialize();
    EXPECT_EQ(MountCount(), 2);
}

TEST_F(KdFileTest, SeeksPastFourGigabytes)
{
    KDFile* file = kdFopen("data/sparse.bin", "w+");
    ASSERT_NE(file, nullptr);
    // 5 GiB + 3 is 5368709123, which does not fit in 32 bits: cut down to them it would be
    // 1073741827, and the checks of position and size would fail. Writing one byte there leaves a
    // hole before it, so the file needs little disk space where holes are supported.
    const KDoff far = (5ll << 30) + 3;
    ASSERT_EQ(kdFseek(file, far, KD_SEEK_SET), 0);
    EXPECT_EQ(kdFtell(file), far);
    EXPECT_EQ(kdPutc('x', file), 'x');
    // The byte may still be in the stream's buffer, and kdFstat is to report the file with it.
    EXPECT_EQ(kdFflush(file), 0);
    KDStat st{};
    ASSERT_EQ(kdFstat(file, &st), 0);
    EXPECT_EQ(st.st_size, far + 1);
    // One byte back from the end at far + 1 is far again, where the x was written.
    ASSERT_EQ(kdFseek(file, -1, KD_SEEK_END), 0);
    EXPECT_EQ(kdFtell(file), far);
    EXPECT_EQ(kdGetc(file), 'x');
    kdFclose(file);
}

TEST_F(KdFileTest, MapAtAnOffsetPointsAtThatByte)
{
    std::string bytes(10000, '\0');
    // The offset 5000 is no multiple of a 4096-byte page, so the mapping has to begin earlier and
    // the pointer be moved on by 904. The pattern shows a missed step: byte 5000 is 184, while
    // byte 4096 is 0.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7 % 256);
    WriteFile(dataPath() + "/mapped.bin", bytes);
    KDFile* file = kdFopen("data/mapped.bin", "r");
    ASSERT_NE(file, nullptr);
    auto* at = static_cast<const char*>(file->Map(5000, 100));
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::string(at, 100), bytes.substr(5000, 100));
    // Given the pointer and length of the Map call, not the start of a page.
    file->Unmap(const_cast<char*>(at), 100);
    KDsize size = 0;
    void* whole = kdFmap(file, &size);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(size, 10000u);
    EXPECT_EQ(std::memcmp(whole, bytes.data(), size), 0);
    kdFunmap(file, whole);
    // The clone is a stream of its own: it reads from the first byte and is closed separately from
    // the original.
    KDFile* clone = file->Clone();
    ASSERT_NE(clone, nullptr);
    char first[3];
    EXPECT_EQ(kdFread(first, 1, 3, clone), 3u);
    EXPECT_EQ(std::string(first, 3), bytes.substr(0, 3));
    kdFclose(clone);
    kdFclose(file);
}

// Needs no started layer, hence a plain TEST without the fixture.
TEST(KdPathUtilities, FindExtension)
{
    struct Row
    {
        const char* path;
        const char* extension;
    };
    // The extension runs from the last dot, but a slash or space after that dot means there is
    // none: "a.b/c" and "a.b c" both give "". No extension is an empty string, not null, which
    // EXPECT_STREQ would tell apart.
    const Row rows[] = {{"a.b/c", ""}, {"x.tar.gz", ".gz"}, {"pack.jar", ".jar"}, {"noext", ""},
                        {"a.b c", ""}, {".hidden", ".hidden"}, {"dir.d/file.bar", ".bar"}, {"", ""}};
    for (const Row& row : rows)
        EXPECT_STREQ(kdFindExtension(row.path), row.extension) << row.path;
}

} // namespace
