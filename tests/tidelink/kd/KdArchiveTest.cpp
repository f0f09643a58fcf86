/*
 * Builds a set of zip and 7z archives once per process and checks how the archive file systems
 * mount, find, read and refuse them. ArchiveFixtures describes the archives as JSON, runs a Python
 * script over it and keeps the resulting folder, which stays empty if a step failed. The fixture
 * class KdArchiveTest checks that folder before each test, mounts archives by name and unmounts
 * them afterwards; KdBarTest adds the need for 7zz. Tests read through a single mount to judge one
 * driver, or through the kd calls to judge the search across mounts. The last test skips mounting
 * and hands cut archives to the zip reader in memory.
 */
#include "KdFolders.h"
#include "Support/NeedsTool.h"

#include "tidelink/kd/Archive.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <vector>

// <sys/stat.h> (through <filesystem>) makes st_mtime a macro; here it is the layer's own field.
#undef st_mtime

namespace
{

// The lengths matter below: kA has 12 bytes, which the window test splits at 4 and 8, and kB has
// 303, which the false size claims of 100 and 400 lie on either side of. These texts are pasted
// into JSON unescaped, so they must hold no quotes, backslashes or control characters.
const std::string kA = "PNG stored a";
const std::string kB = "b: " + std::string(300, 'b');
const std::string kC = "c: " + std::string(200, 'c') + "end";
const std::string kText = "capital letters";
const std::string kSevenA = "seven " + std::string(500, '7') + "!";
// Letters a compressor cannot squeeze much: its data spans many reads of the archive.
std::string Letters(KDsize size)
{
    std::string text(size, 'a');
    // A fixed seed gives the same text on each run, so failures can be repeated. The unsigned
    // product wraps modulo 2^32 by definition, which the generator relies on.
    KDuint32 seed = 12345;
    for (char& c : text)
    {
        seed = seed * 1103515245u + 12345u;
        // The upper half of the seed picks the letter, because the low bits of such a generator
        // repeat after short cycles and would give a compressor a pattern to use.
        c = static_cast<char>('a' + (seed >> 16) % 26);
    }
    return text;
}
const std::string kBig = Letters(200000);

// 2013-05-30 15:44:13.1234567 as a Windows file time: (seconds + 11644473600) x 10^7 + 100 ns units.
constexpr KDint64 kFileTime = (1369928653LL + 11644473600LL) * 10000000LL + 1234567;

// The archives of every test, made once by the repository's fixture writer into a folder of the
// test program's own.
class ArchiveFixtures
{
public:
    // The local static runs the constructor on the first call and hands the same folder to later
    // ones. An empty string means the archives could not be made. Waiting for the first call also
    // means kBig and the other texts above are already built.
    static const std::string& Folder()
    {
        static ArchiveFixtures fixtures;
        return fixtures.m_folder;
    }
    // The mount calls take this form of path, and the drivers' messages repeat it, so tests also
    // use it to build the log lines they look for. A folder /tmp/x gives native/tmp/x/a.jar.
    static std::string Path(const char* name) { return "native" + Folder() + "/" + name; }
    // A missing program makes the shell return a nonzero status, so this answers false rather than
    // failing. Each call starts a process, as the result is not kept.
    static bool HaveSevenZip() { return std::system("7zz i >/dev/null 2>&1") == 0; }

private:
    ArchiveFixtures()
    {
        // In the test process's own temporary folder, which goes with the process.
        std::string pattern = ::testing::TempDir() + "kd-archives-XXXXXX";
        // mkdtemp writes the chosen letters over the XXXXXX inside pattern itself, so pattern
        // holds the real folder name afterwards. Returning early leaves m_folder empty, which
        // SetUp reports.
        if (!mkdtemp(pattern.data()))
            return;
        m_folder = pattern;
        std::ostringstream list;
        // Each row is a name, a content and optionally a method; a name ending in a slash is a
        // folder. Res/B.TXT sits beside res/ to tell exact lookup from listings that ignore case,
        // and kBig is present both deflated and stored so both ways of reading are tried over a
        // long entry.
        const std::string zipEntries = R"([["res/", ""], ["res/a.png", ")" + kA + R"(", "stored"],
            ["res/sub/b.png", ")" + kB + R"("], ["res/sub/c.png", ")" + kC + R"("], ["Res/B.TXT", ")" + kText + R"("],
            ["big.txt", ")" + kBig + R"("], ["big-stored.txt", ")" + kBig + R"(", "stored"]])";
        // The same rows go into a.apk and assets.jar, so a difference in how their paths are
        // served comes from the archive's name and not from its content.
        const std::string apkEntries = R"([["assets/", ""], ["assets/res/a.png", ")" + kA + R"(", "stored"],
            ["assets/res/sub/b.png", ")" + kB + R"("]])";
        const std::string sevenEntries = R"([["Res/", ""], ["Res/A.png", ")" + kSevenA + R"("], ["Res/b.txt", "bee"],
            ["empty.txt", ""], ["big.txt", ")" + kBig + R"("]])";
        // Each object appended from here on must end in a comma, because the last one is turned
        // into the closing bracket at the end.
        list << "[";
        list << R"({"kind": "zip", "name": "a.jar", "entries": )" << zipEntries << "},";
        list << R"({"kind": "zip", "name": "a.apk", "entries": )" << apkEntries << "},";
        list << R"({"kind": "zip", "name": "assets.jar", "entries": )" << apkEntries << "},";
        // This archive has rows of its own, both stored, so the test can show one entry failing on
        // its local header while its neighbour still opens.
        list << R"({"kind": "zip", "name": "badlocal.jar", "fault": "local_header", "method": "stored", "entries": )"
             << R"([["res/a.png", ")" << kA << R"("], ["res/sub/b.png", ")" << kB << R"("]]},)";
        list << R"({"kind": "zip", "name": "truncated.jar", "fault": "truncated", "entries": )" << zipEntries << "},";
        list << R"({"kind": "zip", "name": "crc.jar", "fault": "crc", "entries": )" << zipEntries << "},";
        // The claims replace the stated size of one entry while its data stays at 303 bytes: 1 GiB
        // here, then 100 (too few) and 400 (too many) in the next two archives.
        list << R"({"kind": "zip", "name": "huge.jar", "claims": {"res/sub/b.png": 1073741824}, "entries": )"
             << zipEntries << "},";
        list << R"({"kind": "zip", "name": "short.jar", "claims": {"res/sub/b.png": 100}, "entries": )" << zipEntries
             << "},";
        list << R"({"kind": "zip", "name": "long.jar", "claims": {"res/sub/b.png": 400}, "entries": )" << zipEntries
             << "},";
        if (HaveSevenZip())
        {
            // The second column is a fragment of JSON members pasted into the object. flipped.bar
            // uses Copy without solid blocks, so a damaged byte touches one file's data, and it
            // leaves the header uncompressed.
            const char* rows[][2] = {
                {"copy.bar", R"("method": "Copy", "solid": false)"},
                {"lzma.bar", R"("method": "LZMA", "solid": false)"},
                {"lzma2.bar", R"("method": "LZMA2", "solid": true)"},
                {"bcj.bar", R"("method": "LZMA2", "solid": true, "bcj": true)"},
                {"plainheader.bar", R"("method": "LZMA", "solid": true, "header_compression": false)"},
                {"half.bar", R"("method": "LZMA2", "cut_half": true)"},
                {"flipped.bar", R"("method": "Copy", "solid": false, "header_compression": false, "flip_at": 40)"},
            };
            for (const auto& row : rows)
                list << R"({"kind": "7z", "name": ")" << row[0] << R"(", )" << row[1]
                     << R"(, "entries": )" << sevenEntries << "},";
            // One entry, a pair, and enough entries that lookups have to tell many names apart;
            // HashChainsFindEveryEntry must use the same counts.
            for (int count : {1, 2, 101})
            {
                list << R"({"kind": "7z", "name": "many)" << count << R"(.bar", "entries": [)";
                // Each file contains its own name, so a lookup that lands on the wrong entry shows
                // up as wrong text.
                for (int i = 0; i < count; ++i)
                    list << (i ? "," : "") << R"([")" << Name(i) << R"(", ")" << Name(i) << R"("])";
                list << "]},";
            }
        }
        std::string text = list.str();
        // Turns the trailing comma into the end of the list: [{...},{...}, becomes [{...},{...}].
        text.back() = ']';
        std::ofstream(m_folder + "/list.json") << text;
        // CORVANE_SOURCE_DIR has to be a string literal, since it is joined to its neighbours at
        // compile time. The script gets the output folder first and then the list, which lies in
        // that same folder.
        const std::string command = "python3 " CORVANE_SOURCE_DIR "/tests/Support/archive_fixtures.py " + m_folder +
                                    " " + m_folder + "/list.json";
        // Clearing the name is how a failed script is reported: the constructor has no result, and
        // SetUp tests for the empty string.
        if (std::system(command.c_str()) != 0)
            m_folder.clear();
    }

public:
    // Spreads the files over three folders by remainder, so Name(5) is Dir2/File005.txt. It is
    // public because the hash test rebuilds the same names to know what to ask for and what to
    // expect.
    static std::string Name(int i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "Dir%d/File%03d.txt", i % 3, i);
        return name;
    }

private:
    std::string m_folder;
};

// Keeps the mounts a test makes so that they are gone before the next test, and offers short ways
// to read and list. Tests should mount through MountZip and MountBar, as a direct kdMount is not
// tracked here.
class KdArchiveTest : public KdFolders
{
protected:
    void SetUp() override
    {
        KdFolders::SetUp();
        // A fatal failure in SetUp makes the framework skip the test body, so tests need not check
        // the folder again.
        ASSERT_FALSE(ArchiveFixtures::Folder().empty()) << "the fixture writer failed";
    }

    void TearDown() override
    {
        // The mounts go before the base class clears up what it set up first. A test that calls
        // kdUnmountAll must not also use the mount helpers, or its mounts would be unmounted a
        // second time here.
        for (KDMount* mount : m_mounts)
            kdUnmount(mount);
        KdFolders::TearDown();
    }

    KDMount* MountZip(const char* name)
    {
        // A failed mount is returned as null and not recorded, which lets the tests of broken
        // archives use the same helper.
        KDMount* mount = kdMount(kdZipFileSystemInit, nullptr, ArchiveFixtures::Path(name).c_str());
        if (mount)
            m_mounts.push_back(mount);
        return mount;
    }

    KDMount* MountBar(const char* name)
    {
        KDMount* mount = kdMount(kdBarFileSystemInit, nullptr, ArchiveFixtures::Path(name).c_str());
        if (mount)
            m_mounts.push_back(mount);
        return mount;
    }

    static std::string ReadFrom(KDMount* mount, const char* path)
    {
        // Asks this mount's file system directly, so no other mount can answer in its place. A
        // failed open comes out as "(none)", which keeps it apart from an empty file's "".
        return ReadStream(mount->fs->Open(path, "r"));
    }

    static std::vector<std::string> List(const char* path)
    {
        std::vector<std::string> names;
        // Unlike ReadFrom this goes through the virtual file system, so other mounts may add
        // names. "(none)" marks a folder that could not be opened, while an empty list would mean
        // a folder without entries.
        KDDir* dir = kdOpenDir(path);
        if (!dir)
            return {"(none)"};
        while (const KDDirent* entry = kdReadDir(dir))
            names.emplace_back(entry->d_name);
        kdCloseDir(dir);
        return names;
    }

private:
    std::vector<KDMount*> m_mounts;
};

TEST_F(KdArchiveTest, ZipNamesAndContents)
{
    KDMount* jar = MountZip("a.jar");
    KDMount* apk = MountZip("a.apk");
    KDMount* assets = MountZip("assets.jar");
    ASSERT_TRUE(jar && apk && assets);
    EXPECT_STREQ(jar->scheme, "jar");
    struct Row
    {
        KDMount* mount;
        const char* path;
        std::string expected;
    };
    // The two last groups show the prefix rule: in a.apk the assets/ folder is the root and cannot
    // be named, whereas in assets.jar it is a plain folder that must be named.
    const Row rows[] = {
        {jar, "res/a.png", kA},
        {jar, "res/sub/b.png", kB},
        {jar, "res/sub/c.png", kC},
        {jar, "Res/B.TXT", kText},
        {jar, "big.txt", kBig},
        {jar, "big-stored.txt", kBig},
        {jar, "res/b.txt", "(none)"}, // exact names
        {jar, "res/", "(none)"},      // a folder
        {jar, "res/missing", "(none)"},
        {jar, "jar:res/a.png", kA},
        {apk, "res/a.png", kA},
        {apk, "res/sub/b.png", kB},
        {apk, "assets/res/a.png", "(none)"},
        {assets, "assets/res/a.png", kA},
        {assets, "res/a.png", "(none)"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ReadFrom(row.mount, row.path), row.expected) << row.mount->root << " " << row.path;
}

TEST_F(KdArchiveTest, ZipListingNamesEachChildOnce)
{
    ASSERT_NE(MountZip("a.jar"), nullptr);
    // In the archive's order, ASCII case ignored; sub/b.png and sub/c.png give one "sub".
    EXPECT_EQ(List("res"), (std::vector<std::string>{"a.png", "B.TXT", "sub"}));
    EXPECT_EQ(List("res/sub/"), (std::vector<std::string>{"b.png", "c.png"}));
    EXPECT_EQ(List("nothing"), std::vector<std::string>{"(none)"});
    // Only the presence of res is checked, because the top folder is shared with the native root.
    const std::vector<std::string> top = List(".");
    EXPECT_NE(std::find(top.begin(), top.end(), "res"), top.end());
}

TEST_F(KdArchiveTest, StoredEntriesAreIndependentWindowsOntoTheArchive)
{
    KDMount* jar = MountZip("a.jar");
    ASSERT_NE(jar, nullptr);
    // Two streams on one entry are read in turn. With a shared position the second read would
    // start at byte 4; instead the rests are "stored a" for the first stream and "ed a" for the
    // second.
    KDFile* first = jar->fs->Open("res/a.png", "r");
    KDFile* second = jar->fs->Open("res/a.png", "r");
    ASSERT_TRUE(first && second);
    EXPECT_NE(dynamic_cast<kd::KDRangeStream*>(first), nullptr) << "not copied into memory";
    KDStat st{};
    ASSERT_EQ(kdFstat(first, &st), 0);
    EXPECT_EQ(st.st_size, static_cast<KDoff>(kA.size()));
    char a[4] = {};
    char b[8] = {};
    ASSERT_EQ(kdFread(a, 1, 4, first), 4u);
    ASSERT_EQ(kdFread(b, 1, 8, second), 8u);
    EXPECT_EQ(std::string(a, 4), kA.substr(0, 4));
    EXPECT_EQ(std::string(b, 8), kA.substr(0, 8));
    EXPECT_EQ(ReadStream(first), kA.substr(4));
    EXPECT_EQ(ReadStream(second), kA.substr(8));
    // A deflated entry cannot be a plain range of the archive's bytes, so its stream must be of
    // another kind while its content still matches.
    KDFile* deflated = jar->fs->Open("res/sub/b.png", "r");
    EXPECT_EQ(dynamic_cast<kd::KDRangeStream*>(deflated), nullptr) << "inflated into memory";
    EXPECT_EQ(ReadStream(deflated), kB);
}

TEST_F(KdArchiveTest, ZipStatAndAccess)
{
    KDMount* jar = MountZip("a.jar");
    ASSERT_NE(jar, nullptr);
    KDStat st{};
    ASSERT_EQ(jar->fs->Stat("res/sub/b.png", &st), 0);
    EXPECT_EQ(st.st_mode, KD_ISREG_MODE);
    EXPECT_EQ(st.st_size, static_cast<KDoff>(kB.size()));
    // Zip times count seconds in steps of two, so 15:44:13 is held as 15:44:12. Months count from
    // 0, making 4 May, and tm_isdst = -1 lets mktime work out summer time, so the expected value
    // follows the machine's time zone.
    std::tm tm{};
    tm.tm_year = 2013 - 1900;
    tm.tm_mon = 4;
    tm.tm_mday = 30;
    tm.tm_hour = 15;
    tm.tm_min = 44;
    tm.tm_sec = 12;
    tm.tm_isdst = -1;
    EXPECT_EQ(st.st_mtime, static_cast<KDtime>(std::mktime(&tm))) << "the entry's local time";
    ASSERT_EQ(jar->fs->Stat("res/", &st), 0);
    EXPECT_EQ(st.st_mode, KD_ISDIR_MODE);
    EXPECT_EQ(jar->fs->Stat("res/none", &st), -1);
    EXPECT_EQ(jar->fs->Access("res/a.png", KD_R_OK), 0);
    // Asking for write access fails even when combined with a read the entry would allow, as does
    // making a folder below: the mount is read-only.
    EXPECT_EQ(jar->fs->Access("res/a.png", KD_R_OK | KD_W_OK), -1);
    EXPECT_EQ(jar->fs->Access("res/none", KD_R_OK), -1);
    EXPECT_EQ(jar->fs->Mkdir("res/new"), -1);
}

TEST_F(KdArchiveTest, BrokenZipArchivesAndEntries)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(MountZip("truncated.jar"), nullptr);
    EXPECT_EQ(MountZip("missing.jar"), nullptr);
    // The capture ends here because the framework permits one stderr capture at a time, and a
    // second one follows.
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("error: -1, can't mount jar(" + ArchiveFixtures::Path("truncated.jar") + ")\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("no end of central directory record"), std::string::npos) << log;

    KDMount* bad = MountZip("badlocal.jar");
    ASSERT_NE(bad, nullptr) << "its central directory is whole";
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(bad->fs->Open("res/a.png", "r"), nullptr);
    EXPECT_EQ(ReadFrom(bad, "res/sub/b.png"), kB) << "only the first local header is broken";

    // A size the data does not have: more or fewer bytes come out, and nothing is handed out.
    KDMount* huge = MountZip("huge.jar");
    // All three mount, since the wrong size is found on opening the entry and not on reading the
    // directory. That is why the other entries remain usable.
    KDMount* shorter = MountZip("short.jar");
    KDMount* longer = MountZip("long.jar");
    ASSERT_TRUE(huge && shorter && longer);
    EXPECT_EQ(huge->fs->Open("res/sub/b.png", "r"), nullptr);
    EXPECT_EQ(shorter->fs->Open("res/sub/b.png", "r"), nullptr);
    EXPECT_EQ(longer->fs->Open("res/sub/b.png", "r"), nullptr);
    EXPECT_EQ(ReadFrom(huge, "res/sub/c.png"), kC) << "the others still open";
    KDMount* crc = MountZip("crc.jar");
    ASSERT_NE(crc, nullptr);
    EXPECT_EQ(crc->fs->Open("res/sub/c.png", "r"), nullptr);
    const std::string entries = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(entries.find("res/sub/b.png claims 1073741824 bytes"), std::string::npos) << entries;
    // Reading stops at the stated size, so the bytes past it show as a CRC failure.
    EXPECT_NE(entries.find(ArchiveFixtures::Path("short.jar") + ": res/sub/b.png fails its CRC check"),
              std::string::npos)
        << entries;
    // This is long.jar: the data ends after 303 bytes where 400 were promised.
    EXPECT_NE(entries.find("res/sub/b.png holds fewer bytes than its size"), std::string::npos) << entries;
    EXPECT_NE(entries.find("res/sub/c.png fails its CRC check"), std::string::npos) << entries;
}

class KdBarTest : public KdArchiveTest
{
protected:
    void SetUp() override
    {
        KdArchiveTest::SetUp();
        // The .bar files are written only when 7zz runs, so the tests ask the same question as the
        // fixture constructor did.
        CORVANE_NEEDS_TOOL(ArchiveFixtures::HaveSevenZip(), "7zz (Debian 7zip)");
    }
};

TEST_F(KdBarTest, EveryMethodServesTheSameEntries)
{
    // The contents are identical in all five archives, so a failure in one points at its method,
    // its filter or its header form.
    for (const char* name : {"copy.bar", "lzma.bar", "lzma2.bar", "bcj.bar", "plainheader.bar"})
    {
        SCOPED_TRACE(name);
        KDMount* bar = MountBar(name);
        ASSERT_NE(bar, nullptr);
        EXPECT_STREQ(bar->scheme, "bar");
        // Stored as Res/A.png: names in a .bar are found whatever their case, unlike the exact
        // names of the zip driver.
        EXPECT_EQ(ReadFrom(bar, "res/a.png"), kSevenA);
        EXPECT_EQ(ReadFrom(bar, "RES/B.TXT"), "bee");
        EXPECT_EQ(ReadFrom(bar, "bar:res/b.txt"), "bee");
        // An empty file must open and read as "", not as "(none)".
        EXPECT_EQ(ReadFrom(bar, "empty.txt"), "");
        EXPECT_EQ(ReadFrom(bar, "big.txt"), kBig);
        EXPECT_EQ(ReadFrom(bar, "res"), "(none)") << "a folder";
        EXPECT_EQ(ReadFrom(bar, "res/c.txt"), "(none)");
        KDStat st{};
        ASSERT_EQ(bar->fs->Stat("Res", &st), 0);
        EXPECT_EQ(st.st_mode, KD_ISDIR_MODE);
        ASSERT_EQ(bar->fs->Stat("res/a.png", &st), 0);
        EXPECT_EQ(st.st_mode, KD_ISREG_MODE);
        EXPECT_EQ(st.st_size, static_cast<KDoff>(kSevenA.size()));
        // The .bar driver reports the raw Windows file time in 100 ns units, not the seconds that
        // the zip driver gives, so the two values cannot be compared.
        EXPECT_EQ(st.st_mtime, kFileTime);
        EXPECT_EQ(bar->fs->Access("res/a.png", KD_R_OK), 0);
        EXPECT_EQ(bar->fs->Access("res/a.png", KD_W_OK), -1);
        EXPECT_EQ(bar->fs->OpenDir("res"), nullptr) << "no listing";
    }
}

TEST_F(KdBarTest, HashChainsFindEveryEntry)
{
    for (int count : {1, 2, 101})
    {
        const std::string name = "many" + std::to_string(count) + ".bar";
        KDMount* bar = MountBar(name.c_str());
        ASSERT_NE(bar, nullptr) << name;
        for (int i = 0; i < count; ++i)
        {
            // The path is asked for in lower case but the content keeps the stored spelling, so
            // this proves both that case is ignored and that the right entry was found. The cast
            // to unsigned char is needed because tolower is undefined for negative values.
            std::string path = ArchiveFixtures::Name(i);
            for (char& c : path)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(ReadFrom(bar, path.c_str()), ArchiveFixtures::Name(i)) << name << " " << path;
        }
        // A name that is absent must end the search with no result instead of returning a
        // neighbour.
        EXPECT_EQ(ReadFrom(bar, "Dir0/File999.txt"), "(none)");
    }
}

TEST_F(KdBarTest, BrokenDataGivesNoStream)
{
    KDMount* bar = MountBar("flipped.bar");
    ASSERT_NE(bar, nullptr) << "its header is whole";
    ::testing::internal::CaptureStderr();
    // Counts failed opens instead of naming the damaged entry, since the order in which the packer
    // lays out the files decides which one holds the byte.
    int failed = 0;
    for (const char* name : {"Res/A.png", "Res/b.txt", "big.txt"})
    {
        KDFile* file = bar->fs->Open(name, "r");
        failed += file == nullptr;
        ReadStream(file);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(failed, 1) << "the entry holding byte 40";
    EXPECT_NE(log.find("fails its CRC check"), std::string::npos) << log;
}

TEST_F(KdBarTest, HalfAnArchiveDoesNotMount)
{
    ::testing::internal::CaptureStderr();
    // A 7z archive keeps its directory at the end and a pointer to it at the front, so cutting it
    // in half loses the directory and leaves nothing to mount.
    EXPECT_EQ(MountBar("half.bar"), nullptr);
    EXPECT_EQ(MountBar("a.jar"), nullptr) << "not a 7z archive";
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("error: -1, can't mount bar(" + ArchiveFixtures::Path("half.bar") + ")\n"), std::string::npos)
        << log;
    EXPECT_NE(log.find("broken or cut signature header"), std::string::npos) << log;
}

// ---- Through the virtual file system ----

TEST_F(KdArchiveTest, NativeRootComesFirstAndSchemesChooseTheirMount)
{
    // The same path exists in the folder and in the archive with different text, so the text read
    // tells which mount answered.
    WriteFile(appPath() + "/res/a.png", "native a");
    ASSERT_NE(MountZip("a.jar"), nullptr);
    EXPECT_EQ(ReadAll("res/a.png"), "native a") << "the native root wins";
    EXPECT_EQ(ReadAll("res/sub/b.png"), kB) << "only the archive has it";
    EXPECT_EQ(ReadAll("jar:res/a.png"), kA) << "only the zip mount is asked";
    EXPECT_EQ(ReadAll("file:res/sub/b.png"), "(none)");
    KDStat st{};
    EXPECT_EQ(kdStat("res/sub/c.png", &st), 0);
    EXPECT_EQ(kdAccess("res/sub/c.png", KD_W_OK), -1);
}

TEST_F(KdArchiveTest, DefaultMountsTakeTheArchivesOfTheApplicationFolder)
{
    std::filesystem::copy_file(ArchiveFixtures::Folder() + "/a.jar", appPath() + "/pack.jar");
    std::filesystem::copy_file(ArchiveFixtures::Folder() + "/a.apk", appPath() + "/other.tzar");
    std::filesystem::copy_file(ArchiveFixtures::Folder() + "/truncated.jar", appPath() + "/broken.jar");
    if (ArchiveFixtures::HaveSevenZip())
        std::filesystem::copy_file(ArchiveFixtures::Folder() + "/lzma2.bar", appPath() + "/data.bar");
    // The variable must be set before the default mounts are made, and is removed afterwards so
    // that later tests do not mount the apk too.
    setenv("KD_APK_PATH", ArchiveFixtures::Path("a.apk").c_str(), 1);
    // Drops the mounts made by SetUp, so the count at the end covers only what
    // kdMountDefaultFileSystems adds.
    kdUnmountAll();
    ::testing::internal::CaptureStderr();
    kdMountDefaultFileSystems();
    const std::string log = ::testing::internal::GetCapturedStderr();
    unsetenv("KD_APK_PATH");
    EXPECT_NE(log.find("mount: jar(pack.jar)"), std::string::npos) << log;
    EXPECT_NE(log.find("mount: jar(other.tzar)"), std::string::npos) << log;
    EXPECT_NE(log.find("mount: jar(" + ArchiveFixtures::Path("a.apk") + ")"), std::string::npos) << log;
    EXPECT_NE(log.find("can't mount jar(broken.jar)"), std::string::npos) << log;
    // Among the copied archives only pack.jar holds this entry, so reading it shows that the mount
    // works and is not merely logged.
    EXPECT_EQ(ReadAll("res/sub/c.png"), kC);
    if (ArchiveFixtures::HaveSevenZip())
    {
        EXPECT_NE(log.find("mount: bar(data.bar)"), std::string::npos) << log;
        EXPECT_EQ(ReadAll("empty.txt"), "");
    }
    int count = 0;
    for (KDMount* mount = kdFirstMount(); mount; mount = mount->next)
        ++count;
    // broken.jar is absent from the count because its mount failed.
    EXPECT_EQ(count, ArchiveFixtures::HaveSevenZip() ? 6 : 5) << "native, apk, two zips, the 7z, http";
}

// ---- The readers over memory, as the fuzz target drives them ----

TEST(KdArchiveReaders, CutArchivesFailAtEveryLength)
{
    // This test has no fixture class to check the folder, so the assertion on whole catches a
    // failed script as well as an unreadable file.
    std::ifstream in(ArchiveFixtures::Folder() + "/a.jar", std::ios::binary);
    const std::string whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(whole.empty());
    // Steps of 7 bytes keep the run short while cuts still fall inside records of all kinds. The
    // full length is left out, as it would open; any shorter one lacks part of the end record.
    for (KDsize length = 0; length < whole.size(); length += 7)
    {
        // The extra byte keeps the request above zero when length is 0. The stream is told only
        // length, so the spare byte is not part of the archive.
        auto* data = static_cast<KDuint8*>(kdMalloc(length + 1));
        std::memcpy(data, whole.data(), length);
        kd::KDMemoryStream stream(data, static_cast<KDuint32>(length));
        kd::ZipArchive zip;
        ::testing::internal::CaptureStderr();
        // Each attempt logs its error, so stderr is captured and dropped to keep the test's output
        // readable.
        const bool opened = zip.Open(&stream, "cut", false);
        ::testing::internal::GetCapturedStderr();
        EXPECT_FALSE(opened) << length;
        stream.Close();
    }
}

} // namespace
