/*
 * Builds data packs byte by byte, stores them as p.dat and checks how Archiver reads, lists and
 * serves them. A pack starts with a header holding a magic text, an entry count and one name and
 * record per entry; the contents follow at the offsets the records give. PackBytes makes damaged
 * or unusual headers by hand, while WrittenPack has Archiver::WriteHeader produce a sound one for
 * the tests of lookups, streams and folders. The last tests check the header size and short reads
 * and writes without a pack file.
 */
#include "Corvane/Core/File/Archiver.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace
{

using file::Archiver;
using file::FileTable;

class Pack : public ::testing::Test
{
protected:
    // Writes the bytes as the pack file and opens it as the pack of "data.dat/".
    Archiver& Load(const std::string& bytes)
    {
        TempTree::Write("p.dat", bytes);
        // This destroys the pack of an earlier Load, so a reference returned by that call must not
        // be used any more.
        m_pack = std::make_unique<Archiver>(L"data.dat/", L"p.dat", &disk);
        return *m_pack;
    }
    static std::vector<std::wstring> Names(Archiver& pack)
    {
        std::vector<std::wstring> names;
        for (const auto& entry : pack.GetTable())
            names.push_back(entry.first);
        return names;
    }

    TempTree tree;
    TestDisk disk;
    // Declared after disk and so destroyed before it, because the pack was given the address of
    // disk.
    std::unique_ptr<Archiver> m_pack;
};

TEST_F(Pack, EmptyPackIsValid)
{
    Archiver& pack = Load(PackBytes().Magic().U32(0).Bytes());
    EXPECT_TRUE(pack.GetTable().empty());
    std::vector<std::wstring> list;
    EXPECT_EQ(pack.GetFileList(L"", true, list, true), 0);
    EXPECT_EQ(pack.GetFolderList(L"", list, true), 0);
    EXPECT_TRUE(list.empty());
    EXPECT_TRUE(pack.IsContainerFile());
    // The absolute path of a pack is the prefix it was opened with, not the place of p.dat on
    // disk.
    EXPECT_EQ(pack.GetAbsolutPath(), L"data.dat/");
}

TEST_F(Pack, DamagedHeadersKeepWhatCameBefore)
{
    const std::string body = "0123456789";
    // The count promises two entries but only "a" is whole; the second stops after its name
    // length, and a case may add bytes behind it.
    auto twoEntries = [&](uint32_t secondNameLength)
    {
        PackBytes b;
        b.Magic().U32(2).Entry(L"a", 4, 0).U32(secondNameLength);
        return b;
    };
    struct Case
    {
        const char* what;
        std::string bytes;
        std::vector<std::wstring> kept;
    };
    // Each of these headers must fail, yet entries read in full before the damage stay in the
    // table. Counts and lengths come from the file and may be absurd, so reading has to end where
    // the bytes do: a name of 5 characters needs 10 bytes, more than the cut name has left.
    const Case cases[] = {
        {"magic length 7", PackBytes().U32(7).Raw("cvpack").U32(0).Raw(body).Bytes(), {}},
        {"magic length 0x7FFFFFFF", PackBytes().U32(0x7FFFFFFF).Raw("cvpack").Bytes(), {}},
        {"wrong magic", PackBytes().U32(6).Raw("cvpacx").U32(1).Entry(L"a", 1, 0).Bytes(), {}},
        {"cut in the magic", PackBytes().U32(6).Raw("cvp").Bytes(), {}},
        {"no entry count", PackBytes().Magic().Bytes(), {}},
        {"absurd entry count", PackBytes().Magic().U32(0xFFFFFFFF).Entry(L"a", 1, 0).Bytes(), {L"a"}},
        {"absurd name length", twoEntries(0x7FFFFFFF).Raw(body).Bytes(), {L"a"}},
        {"cut in a name", twoEntries(5).Raw("b\0c").Bytes(), {L"a"}},
        {"cut in a record", PackBytes().Magic().U32(2).Entry(L"a", 1, 0).Name(L"b").U32(1).Bytes(), {L"a"}},
    };
    for (const Case& c : cases)
    {
        FileTable table;
        base::MemoryStream stream(c.bytes.data(), uint32_t(c.bytes.size()));
        EXPECT_EQ(Archiver::ReadHeader(table, stream), CV_FAIL) << c.what;
        std::vector<std::wstring> names;
        for (const auto& entry : table)
            names.push_back(entry.first);
        EXPECT_EQ(names, c.kept) << c.what;
    }
}

TEST_F(Pack, DamageIsLoggedOncePerPack)
{
    {
        LogCapture log;
        // The file is 14 + 3 * 19 = 71 bytes long, so only "a" lies inside it: "b" claims 1000
        // bytes and "c" starts at 2 GB. Two bad entries still make one log line, which counts the
        // entries that remain.
        Load(PackBytes()
                 .Magic()
                 .U32(3)
                 .Entry(L"a", 1, 0)
                 .Entry(L"b", 1000, 0)
                 .Entry(L"c", 1, 1u << 31)
                 .Bytes());
        ASSERT_EQ(log.entries.size(), 1u);
        EXPECT_EQ(log.entries[0], L"Data pack 'p.dat' is damaged: 1 entries are served");
    }
    // The first capture is gone by now, as it must be: captures share one static slot, which each
    // takes over when it is made and clears when it dies.
    LogCapture log;
    Load(PackBytes().Magic().U32(0).Bytes());
    EXPECT_TRUE(log.entries.empty());
}

TEST_F(Pack, EntriesReachingPastTheEndAreRefused)
{
    PackBytes b;
    b.Magic().U32(3);
    // An entry takes 4 bytes for the name length, 2 per character and 13 for its record, so the
    // contents start at 14 + 3 * 19 = 71. Of the four content bytes, "a" uses the first three and
    // "c" the last, ending exactly at the end of the file, which is allowed. "b" starts at the
    // third byte and wants four, two more than there are.
    const uint32_t header = uint32_t(b.Size()) + 3 * (4 + 2 + 13);
    b.Entry(L"a", 3, header).Entry(L"b", 4, header + 2).Entry(L"c", 1, header + 3).Raw("abcd");
    Archiver& pack = Load(b.Bytes());
    EXPECT_EQ(Names(pack), (std::vector<std::wstring>{L"a", L"c"}));
    EXPECT_EQ(ReadAll(pack.Open(L"a")), "abc");
    EXPECT_EQ(pack.Open(L"b"), nullptr);
    EXPECT_FALSE(pack.IsFileExist(L"b"));
}

TEST_F(Pack, TheFirstOfTwoEqualNamesWins)
{
    PackBytes b;
    b.Magic().U32(2);
    // 14 + 2 * 23 = 60, where "first" begins; "second" follows at 65.
    const uint32_t header = uint32_t(b.Size()) + 2 * (4 + 2 * 3 + 13);
    b.Entry(L"dup", 5, header).Entry(L"dup", 6, header + 5).Raw("firstsecond");
    Archiver& pack = Load(b.Bytes());
    // Filling the table must not replace a name that is already there, as a plain assignment
    // through operator[] would.
    EXPECT_EQ(ReadAll(pack.Open(L"dup")), "first");
}

// A table written by the writer, with the contents placed after the header.
class WrittenPack : public Pack
{
protected:
    void SetUp() override
    {
        // The names cover nested folders, a non-ASCII letter and a surrogate pair. A pack stores
        // 16 bits per character, so U+1F600 has to appear as the two units D83D and DE00.
        const std::vector<std::pair<std::wstring, std::string>> files = {
            {L"gui/a.png", "A"},
            {L"gui/sub/b.png", "BB"},
            {L"gui/sub/c.png", "CCC"},
            {L"res/caf\u00E9.xml", "\xC3\xA9"},
            {L"\xD83D\xDE00.txt", "smile"},
            {L"root.txt", "root"},
        };
        FileTable table;
        // The header size depends on the names and not on the records, so empty records are enough
        // to learn where the contents will begin.
        for (const auto& f : files)
            table[f.first] = {};
        uint32_t offset = Archiver::GetHeaderSize(table);
        std::string contents;
        // Contents are laid out in table order, which need not be the order of the list above.
        // Each one is therefore found by name, and the offset moves on by its size.
        for (auto& [name, record] : table)
        {
            for (const auto& f : files)
                if (f.first == name)
                {
                    // The last two values have no effect on where the entry lies; the lookup test
                    // checks that they come back unchanged.
                    record = {uint32_t(f.second.size()), offset, 7, 0xDEADBEEF};
                    contents += f.second;
                }
            offset += record.size;
        }
        base::MemoryStream header;
        ASSERT_EQ(Archiver::WriteHeader(table, header), CV_OK);
        ASSERT_EQ(header.GetSize(), Archiver::GetHeaderSize(table));
        Load(std::string(reinterpret_cast<const char*>(header.GetBuffer()), header.GetSize()) + contents);
        ASSERT_EQ(m_pack->GetTable().size(), files.size());
    }
};

TEST_F(WrittenPack, ServesEveryEntryByExactName)
{
    Archiver& pack = *m_pack;
    EXPECT_EQ(ReadAll(pack.Open(L"gui/sub/c.png")), "CCC");
    EXPECT_EQ(ReadAll(pack.Open(L"res/caf\u00E9.xml")), "\xC3\xA9");
    EXPECT_EQ(ReadAll(pack.Open(L"\xD83D\xDE00.txt")), "smile");
    EXPECT_EQ(pack.GetTable().at(L"root.txt").extraByte, 7);
    EXPECT_EQ(pack.GetTable().at(L"root.txt").extraWord, 0xDEADBEEFu);
    // Names must match exactly: case counts, and a backslash is not turned into a slash as it is
    // when a disk file is opened.
    EXPECT_EQ(pack.Open(L"GUI/a.png"), nullptr);
    EXPECT_EQ(pack.Open(L"gui\\a.png"), nullptr);
    EXPECT_EQ(pack.OpenCreator(L"nothing"), nullptr);

    std::unique_ptr<base::StreamCreator> creator(pack.OpenCreator(L"gui/sub/b.png"));
    base::Stream* stream = nullptr;
    ASSERT_EQ(creator->CreateStream(&stream), CV_OK);
    EXPECT_EQ(ReadAll(stream), "BB");
}

TEST_F(WrittenPack, StreamsAreWindowsWithTheirOwnHandles)
{
    std::unique_ptr<base::Stream> b(m_pack->Open(L"gui/sub/b.png"));
    std::unique_ptr<base::Stream> c(m_pack->Open(L"gui/sub/c.png"));
    char bytes[8];
    // Each stream keeps its own position: reading all of "c" leaves "b" after its first byte, with
    // one more to deliver. A request for 8 bytes stops at the end of the entry and does not run
    // into its neighbour.
    EXPECT_EQ(b->Read(bytes, 1), 1u);
    EXPECT_EQ(c->Read(bytes, 8), 3u);
    EXPECT_EQ(b->Read(bytes, 8), 1u);
    EXPECT_EQ(bytes[0], 'B');
    // A window into a pack does report its end, unlike a FileStream over a disk file.
    EXPECT_TRUE(b->IsEndOfStream());

    // Entries come from the file the table was read from, also after its name is gone; streams
    // outlive the pack.
    std::filesystem::remove("p.dat");
    EXPECT_EQ(c->Seek(0, base::SEEK_FROM_BEGIN), 0u);
    EXPECT_EQ(c->Read(bytes, 8), 3u);
    EXPECT_EQ(ReadAll(m_pack->Open(L"gui/a.png")), "A");
    m_pack.reset();
    EXPECT_EQ(c->Seek(1, base::SEEK_FROM_BEGIN), 1u);
    EXPECT_EQ(c->Read(bytes, 8), 2u);
}

TEST_F(WrittenPack, FoldersExistOnlyAsNamePrefixes)
{
    Archiver& pack = *m_pack;
    // A pack has no records for folders; one exists when some name begins with it and a slash.
    // "gui" qualifies and "gu" does not. The empty name and a trailing slash are refused here,
    // although the listings accept both.
    EXPECT_TRUE(pack.IsFolderExist(L"gui"));
    EXPECT_TRUE(pack.IsFolderExist(L"gui/sub"));
    EXPECT_FALSE(pack.IsFolderExist(L"gui/"));
    EXPECT_FALSE(pack.IsFolderExist(L""));
    EXPECT_FALSE(pack.IsFolderExist(L"gu"));
    EXPECT_FALSE(pack.IsFileExist(L"gui"));

    const wchar_t* const images[] = {L".jpg", L".png"};
    unsigned found = 99;
    EXPECT_TRUE(pack.IsFileExist(L"gui/a", images, 2, &found));
    EXPECT_EQ(found, 1u);
    std::unique_ptr<file::FileInfo> info(pack.CreateFileInfo(L"gui/a", images, 2, &found));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->GetPath(), L"gui/a.png");
    EXPECT_TRUE(info->IsContainerFile());
    EXPECT_EQ(ReadAll(info->Open()), "A");
}

TEST_F(WrittenPack, Listings)
{
    // In the root only names without a slash are direct entries. A missing folder gives success
    // and an empty list here, whereas the disk container returns 1 for it.
    CheckFileListings(
        *m_pack,
        {
            {"direct", L"gui", false, true, {L"a.png"}},
            {"recursive", L"gui/", true, true, {L"a.png", L"sub/b.png", L"sub/c.png"}},
            {"recursive paths", L"gui\\", true, false, {L"gui/a.png", L"gui/sub/b.png", L"gui/sub/c.png"}},
            {"root", L"", false, true, {L"root.txt", L"\xD83D\xDE00.txt"}},
            {"missing folder", L"nothing", true, true, {}},
        });
    std::vector<std::wstring> folders;
    EXPECT_EQ(m_pack->GetFolderList(L"", folders, true), 0);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"gui", L"res"}));
    folders.clear();
    EXPECT_EQ(m_pack->GetFolderList(L"gui", folders, false), 0);
    EXPECT_EQ(folders, (std::vector<std::wstring>{L"gui/sub"}));
}

// Seek offsets are signed 32-bit numbers, yet a pack reaches to 4 GB: entries past 2 GB are read
// where they lie (the pack file is sparse, so it costs no disk space).
TEST_F(Pack, EntriesPastTwoGigabytesAreReadWhereTheyLie)
{
    ScopedEnvVar home("HOME", tree.Root());
    ScopedEnvVar xdg("XDG_DATA_HOME", tree.Root());
    // The offsets lie around the signed limit: 0x7FFFFFFC + 8 crosses 2 GB inside the entry,
    // 0x80000010 starts beyond it, and 0xFFFFFFF0 + 8 = 0xFFFFFFF8 ends just below 4 GB, so the
    // end still fits in 32 bits.
    for (const uint32_t offset : {0x7FFFFFFCu, 0x80000010u, 0xFFFFFFF0u})
    {
        {
            // Closed at the end of the block, so that the bytes are in the file before the pack
            // opens it.
            std::ofstream out("p.dat", std::ios::binary | std::ios::trunc);
            const std::string header = PackBytes().Magic().U32(1).Entry(L"far", 8, offset).Bytes();
            out.write(header.data(), std::streamsize(header.size()));
            out.seekp(std::streamoff(offset));
            out.write("farbytes", 8);
        }
        Archiver pack(L"data.dat/", L"p.dat", &disk);
        EXPECT_EQ(ReadAll(pack.Open(L"far")), "farbytes") << std::hex << offset;

        std::unique_ptr<base::Stream> stream(pack.Open(L"far"));
        ASSERT_NE(stream, nullptr);
        char bytes[4] = {};
        // Position 3 counts from the start of the entry and not of the pack, so the next four
        // bytes of "farbytes" are "byte".
        EXPECT_EQ(stream->Seek(3, base::SEEK_FROM_BEGIN), 3u);
        EXPECT_EQ(stream->Read(bytes, 4), 4u);
        EXPECT_EQ(std::string(bytes, 4), "byte") << std::hex << offset;
    }
}

TEST_F(Pack, WithoutItsFileAPackServesNothing)
{
    // A constructor returns no result, so a missing file shows as an empty table and the object
    // stays usable.
    Archiver pack(L"data.dat/", L"missing.dat", &disk);
    EXPECT_TRUE(pack.GetTable().empty());
    EXPECT_EQ(pack.Open(L"a"), nullptr);
}

TEST(PackHeader, SizeMatchesTheBytesWritten)
{
    FileTable table{{L"ab", {}}};
    // The magic takes 4 + 6 bytes and the count 4; the entry adds 4 + 2 * 2 + 13 = 21, which makes
    // 35. An empty table leaves just the 14.
    EXPECT_EQ(Archiver::GetHeaderSize(table), 35u);
    base::MemoryStream stream;
    ASSERT_EQ(Archiver::WriteHeader(table, stream), CV_OK);
    EXPECT_EQ(stream.GetSize(), 35u);
    EXPECT_EQ(Archiver::GetHeaderSize({}), 14u);
}

TEST(PackHeader, WritingStopsAtTheFirstShortWrite)
{
    base::FrameStream nowhere; // takes no bytes
    EXPECT_NE(Archiver::WriteHeader({{L"a", {}}}, nowhere), CV_OK);
    EXPECT_NE(file::FileRecord::Write({}, nowhere), CV_OK);
    file::FileRecord record;
    // One byte short of the 13 in a record (size 4, offset 4, extra byte 1, extra word 4), so the
    // read must fail although the first fields are complete.
    base::MemoryStream shortRecord("123456789012", 12);
    EXPECT_NE(file::FileRecord::Read(record, shortRecord), CV_OK);
}

} // namespace
