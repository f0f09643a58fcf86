/*
 * Checks that saving a store does not undo what another copy of the game wrote. The table test
 * drives two Writers on one path; each has its own document and its own record of the file as it
 * last read or wrote it, and Save is judged against that record. A Read therefore comes before the
 * saves that depend on it. The later tests take the same rule through the Profiles singleton in a
 * temporary user-data folder, and check the lock file beside the store.
 */
#include "Corvane/Core/File/StoreFile.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/UserDataTree.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <filesystem>
#include <functional>
#include <string>

namespace
{

using ESave = file::StoreFile::ESave;

// One writer: its own document and its own view of the file, as a copy of the game has.
struct Writer
{
    explicit Writer(const std::string& path) : file(path) {}

    // NoteRead comes last because it takes the document just loaded as the writer's starting
    // point. The result of LoadFile is not checked: with no file the document is empty, and that
    // is noted too.
    void Read()
    {
        doc.Clear();
        doc.LoadFile(file.GetPath().c_str());
        file.NoteRead(doc);
    }
    ESave Play(const char* progress)
    {
        doc.Clear();
        doc.InsertEndChild(doc.NewElement("Store"))->ToElement()->SetAttribute("progress", progress);
        return file.Save(doc);
    }
    ESave SaveAsIs() { return file.Save(doc); }

    tinyxml2::XMLDocument doc;
    file::StoreFile file;
};

// Two writers on one store: whatever order they read, play and save in, one never writes over what
// the other wrote after it read.
TEST(StoreFile, TwoWritersOnOneStore)
{
    struct Case
    {
        const char* what;
        std::function<void(Writer&, Writer&)> steps;
        std::string onDisk; // the progress attribute left in the file; empty: no file
    };
    const Case cases[] = {
        {"the other plays and saves, this one quits unchanged",
         [](Writer& a, Writer& b) {
             a.Read();
             b.Read();
             EXPECT_EQ(b.Play("0.6"), ESave::Written);
             // Judged against what this writer read, its 0.2 document has no change, so nothing is
             // written although the disk now says 0.6.
             EXPECT_EQ(a.SaveAsIs(), ESave::Unchanged);
         },
         "0.6"},
        {"the other saves, this one plays and saves",
         [](Writer& a, Writer& b) {
             a.Read();
             b.Read();
             EXPECT_EQ(b.Play("0.6"), ESave::Written);
             EXPECT_EQ(a.Play("0.3"), ESave::ChangedOnDisk);
             // A refused save must not adopt the disk's state as its own, or this second try would
             // go through and put 0.3 over 0.6.
             EXPECT_EQ(a.SaveAsIs(), ESave::ChangedOnDisk) << "and at exit again";
         },
         "0.6"},
        {"both start without a file, the other saves first",
         [](Writer& a, Writer& b) {
             std::filesystem::remove(a.file.GetPath());
             a.Read();
             b.Read();
             EXPECT_EQ(b.Play("0.6"), ESave::Written);
             EXPECT_EQ(a.Play("0.3"), ESave::ChangedOnDisk);
         },
         "0.6"},
        {"one writer saves twice: its own write is no other writer's",
         [](Writer& a, Writer&) {
             a.Read();
             EXPECT_EQ(a.Play("0.3"), ESave::Written);
             EXPECT_EQ(a.Play("0.4"), ESave::Written);
             // Each write becomes the new point of comparison, 0.2, then 0.3, then 0.4, so the
             // last document counts as unchanged.
             EXPECT_EQ(a.SaveAsIs(), ESave::Unchanged);
         },
         "0.4"},
        {"this one reads again after the other's save, then saves",
         [](Writer& a, Writer& b) {
             a.Read();
             b.Read();
             EXPECT_EQ(b.Play("0.6"), ESave::Written);
             a.Read();
             EXPECT_EQ(a.Play("0.7"), ESave::Written);
         },
         "0.7"},
        {"the file is removed under a writer that then saves: nothing is written over",
         [](Writer& a, Writer&) {
             a.Read();
             std::filesystem::remove(a.file.GetPath());
             EXPECT_EQ(a.Play("0.3"), ESave::Written);
         },
         "0.3"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempTree tree;
        const std::string path = tree.Root() + "/store.xml";
        TempTree::Write(path, "<Store progress=\"0.2\"/>\n");
        Writer a(path), b(path);
        c.steps(a, b);
        tinyxml2::XMLDocument disk;
        if (c.onDisk.empty())
            EXPECT_FALSE(std::filesystem::exists(path));
        else
        {
            // A failed load has to end the test here, as RootElement would be null in the next
            // line.
            ASSERT_EQ(disk.LoadFile(path.c_str()), tinyxml2::XML_SUCCESS);
            EXPECT_STREQ(disk.RootElement()->Attribute("progress"), c.onDisk.c_str());
        }
    }
}

TEST(StoreFile, AnUnchangedStoreIsNotRewritten)
{
    TempTree tree;
    const std::string path = tree.Root() + "/store.xml";
    // Written by hand with a layout the printer would change: a rewrite would show.
    TempTree::Write(path, "<Store progress='0.2'/>");
    Writer a(path);
    a.Read();
    EXPECT_EQ(a.SaveAsIs(), ESave::Unchanged);
    EXPECT_EQ(TempTree::Read(path), "<Store progress='0.2'/>");
}

// The data member is declared first so that the environment and the user-data root point into the
// temp tree before the singleton is fetched. The singleton outlives each test, so a test that
// depends on its content loads it first.
class StoreOfProfiles : public ::testing::Test
{
protected:
    UserDataTree data;
    file::Profiles& profiles = *file::Profiles::Instance();
    LogCapture log;
};

// The game's store at exit: saved only when it changed, never over another copy's save.
TEST_F(StoreOfProfiles, AnotherCopysSaveIsNotUndone)
{
    data.WriteProfiles("<Profiles currentProfile=\"Anna\">\n    <Profile name=\"Anna\"/>\n</Profiles>\n");
    profiles.Load();
    const std::string other = "<Profiles currentProfile=\"Anna\">\n    <Profile name=\"Anna\">\n"
                              "        <Section name=\"Main\"/>\n    </Profile>\n</Profiles>\n";
    data.WriteProfiles(other);
    EXPECT_EQ(profiles.Save(), CV_OK) << "nothing changed here: nothing to write";
    EXPECT_EQ(data.ReadProfiles(), other);
    EXPECT_TRUE(log.entries.empty());

    profiles.SelectProfile(L"Bruno");
    EXPECT_EQ(profiles.Save(), CV_FAIL);
    EXPECT_EQ(data.ReadProfiles(), other);
    ASSERT_EQ(log.entries.size(), 1u);
    EXPECT_NE(log.entries[0].find(L"changed on disk"), std::wstring::npos);

    // Loading takes the other copy's file as the new starting point; the profile is selected after
    // it so that there is a change to save.
    profiles.Load();
    profiles.SelectProfile(L"Bruno");
    EXPECT_EQ(profiles.Save(), CV_OK) << "read again, the store is this copy's to write";
    EXPECT_NE(data.ReadProfiles().find("Bruno"), std::string::npos);
}

TEST_F(StoreOfProfiles, TheFolderLockIsHeldOnce)
{
    EXPECT_TRUE(profiles.LockStore());
    EXPECT_TRUE(profiles.LockStore()) << "taking it again in the same copy is no second copy";
    const std::string lock = data.ProfilesPath() + ".lock";
    // This open comes from the same process and is still refused, so the lock has to belong to the
    // open file and not to the process. A result of -1 means held; -2 below is for a path whose
    // folder does not exist.
    EXPECT_EQ(LockFileExclusive(lock), -1) << "a second copy's open of the lock file";
    EXPECT_EQ(LockFileExclusive(data.Root() + "/no/such/folder/x.lock"), -2);
}

} // namespace
