/*
 * Runs the player list through real files in a temporary user-data tree and compares what is on
 * disk byte for byte. The usual path is to write a profiles file, Load it into the process-wide
 * instance, change the document in memory and Save. Changes to players reach the disk at Save, and
 * a Load drops the unsaved ones. The later tests make a save fail, stall or die in a child process
 * and check that the file stays whole and that leftovers are handled.
 */
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Corvane/Core/File/XmlFile.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace
{

// The bytes of a save that holds just the default player, who is also the current one. First
// start, recovery from a damaged file and deleting the last player must all end here, indentation
// and final newline included.
const std::string kFresh = "<Profiles currentProfile=\"Player01234567890123456789\">\n"
                           "    <Profile name=\"Player01234567890123456789\"/>\n"
                           "</Profiles>\n";

// The profiles file with the given current player and players.
std::string ProfilesXml(const std::string& current, const std::vector<std::string>& names)
{
    // Names go in unescaped, so this suits names without markup characters, and others must
    // already be UTF-8.
    std::string xml = "<Profiles currentProfile=\"" + current + "\">\n";
    for (const std::string& name : names)
        xml += "    <Profile name=\"" + name + "\"/>\n";
    return xml + "</Profiles>\n";
}

// Looks through everything captured since the entries were last cleared. A test that checks
// several failures in turn clears them in between, or an older entry would satisfy the later
// check.
bool AnyEntryContains(const LogCapture& log, const std::wstring& text)
{
    for (const std::wstring& entry : log.entries)
    {
        if (entry.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

// GoogleTest builds a new fixture object for each test, but profiles refers to the one instance of
// the process, whose document outlives a test. Tests that use the document therefore begin by
// loading it.
class ProfilesFile : public ::testing::Test
{
protected:
    UserDataTree data;
    file::Profiles& profiles = *file::Profiles::Instance();
    LogCapture log;
};

TEST_F(ProfilesFile, RootIsTheGamesFolderBelowApplicationSupport)
{
    struct Case
    {
        const char* what;
        std::optional<std::string> xdg;
        std::string folder; // below the temp root
    };
    // The game's folder is appended to the variable's value without doubling a slash: "/other/"
    // gives "/other/Hollin/VM/". With the variable unset or relative, the path falls back to
    // ".local/share" below the home folder.
    const Case cases[] = {
        {"XDG_DATA_HOME", data.Root() + "/xdg", "/xdg/Hollin/VM/"},
        {"XDG_DATA_HOME ending in '/'", data.Root() + "/other/", "/other/Hollin/VM/"},
        {"no XDG_DATA_HOME", std::nullopt, "/home/.local/share/Hollin/VM/"},
        {"a relative XDG_DATA_HOME is ignored", std::string("relative"), "/home/.local/share/Hollin/VM/"},
    };
    for (const Case& c : cases)
    {
        // Must be in place before SetRoot, which works out the folder from the environment at the
        // time of the call; the same container instance gives another path in the next pass.
        ScopedEnvVar xdg("XDG_DATA_HOME", c.xdg);
        file::UserDataFileContainer& userData = *file::UserDataFileContainer::Instance();
        EXPECT_EQ(userData.SetRoot(L"Hollin/VM/"), CV_OK) << c.what;
        EXPECT_EQ(userData.GetAbsolutPath(), W(data.Root() + c.folder)) << c.what;
        // SetRoot has to leave the folder existing, not just work out its path.
        EXPECT_TRUE(std::filesystem::is_directory(data.Root() + c.folder)) << c.what;
    }
    // The container is shared by the whole process and still points at the last case's folder. By
    // now the override is out of scope, so this returns to the usual root.
    file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
}

TEST_F(ProfilesFile, ContainerServesFilesBelowItsRoot)
{
    TempTree::Write(data.Folder() + "notes/a.txt", "a");
    TempTree::Write(data.Folder() + "b.txt", "bb");
    file::UserDataFileContainer& userData = *file::UserDataFileContainer::Instance();

    EXPECT_TRUE(userData.IsFileExist(L"b.txt"));
    // A folder does not count as a file, although the path exists.
    EXPECT_FALSE(userData.IsFileExist(L"notes"));
    EXPECT_TRUE(userData.IsFolderExist(L"notes"));
    EXPECT_EQ(ReadAll(userData.Open(L"b.txt")), "bb");
    EXPECT_EQ(userData.Open(L"missing.txt"), nullptr);
    // The caller owns the returned info object, hence the unique_ptr.
    std::unique_ptr<file::FileInfo> info(userData.CreateFileInfo(L"notes/a.txt"));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(ReadAll(info->Open()), "a");

    // The creator comes back through the reference and is the caller's to delete, so it goes into
    // a unique_ptr before the next assertion can leave the test.
    base::StreamCreator* creator = nullptr;
    ASSERT_EQ(info->OpenCreator(creator), CV_OK);
    std::unique_ptr<base::StreamCreator> ownedCreator(creator);
    base::Stream* stream = nullptr;
    ASSERT_EQ(creator->CreateStream(&stream), CV_OK);
    EXPECT_EQ(ReadAll(stream), "a");

    std::vector<std::wstring> names;
    // Here 0 means success. The files of subfolders are included and named relative to the root,
    // while the folder list below, asked with false as its last argument, gives absolute paths.
    // Comparing whole vectors also fixes the order.
    EXPECT_EQ(userData.GetFileList(L"", true, names, true), 0);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"b.txt", L"notes/a.txt"}));
    std::vector<std::wstring> paths;
    EXPECT_EQ(userData.GetFolderList(L"", paths, false), 0);
    EXPECT_EQ(paths, std::vector<std::wstring>{W(data.Folder() + "notes")});
}

TEST_F(ProfilesFile, FirstStartHasTheDefaultPlayerAndWritesOnlyOnSave)
{
    profiles.Load();
    EXPECT_EQ(profiles.GetCurrentProfileName(), file::Profiles::kDefaultProfileName);
    EXPECT_EQ(profiles.GetProfileNames(), std::vector<std::wstring>{file::Profiles::kDefaultProfileName});
    // The default player exists in memory alone at this point; loading must not create the file.
    EXPECT_FALSE(UserDataTree::Exists(data.ProfilesPath()));

    EXPECT_EQ(profiles.Save(), CV_OK);
    EXPECT_EQ(data.ReadProfiles(), kFresh);
    EXPECT_FALSE(UserDataTree::Exists(data.ProfilesPath() + ".tmp"));
    // A missing file is the normal first start, so neither the load nor the save may log anything.
    EXPECT_TRUE(log.entries.empty());
}

// Each step acts on the document and the save after it writes exactly these bytes.
TEST_F(ProfilesFile, SelectRenameAndDeleteWriteExactly)
{
    // Steps build on one another: each one acts on the document as the step before left it, with
    // no load in between. Moving or removing a step changes what the later ones must expect.
    struct Step
    {
        const char* what;
        std::function<void(file::Profiles&)> act;
        std::string saved;
    };
    // A rename may produce a second "Ben", and both are kept. Deleting the current player makes
    // the first one left current: {Anna, Ben, Ben} loses a Ben and Anna takes over, then Anna goes
    // and Ben takes over. Once the last Ben is deleted, the default player is put in so that the
    // list is never empty.
    const Step steps[] = {
        {"load", [](file::Profiles&) {}, ProfilesXml("Anna", {"Anna", "Ben"})},
        {"select a new name", [](file::Profiles& p) { p.SelectProfile(L"Cleo"); },
         ProfilesXml("Cleo", {"Anna", "Ben", "Cleo"})},
        {"select a present name", [](file::Profiles& p) { p.SelectProfile(L"Anna"); },
         ProfilesXml("Anna", {"Anna", "Ben", "Cleo"})},
        {"letter case makes another player", [](file::Profiles& p) { p.SelectProfile(L"anna"); },
         ProfilesXml("anna", {"Anna", "Ben", "Cleo", "anna"})},
        {"rename the current player", [](file::Profiles& p) { p.RenameCurrentProfile(L"Dora"); },
         ProfilesXml("Dora", {"Anna", "Ben", "Cleo", "Dora"})},
        {"rename to another player's name", [](file::Profiles& p) { p.RenameCurrentProfile(L"Ben"); },
         ProfilesXml("Ben", {"Anna", "Ben", "Cleo", "Ben"})},
        {"delete a name that is not there", [](file::Profiles& p) { p.DeleteProfile(L"Zed"); },
         ProfilesXml("Ben", {"Anna", "Ben", "Cleo", "Ben"})},
        {"delete another player", [](file::Profiles& p) { p.DeleteProfile(L"Cleo"); },
         ProfilesXml("Ben", {"Anna", "Ben", "Ben"})},
        {"select finds the earlier of two", [](file::Profiles& p) { p.SelectProfile(L"Ben"); },
         ProfilesXml("Ben", {"Anna", "Ben", "Ben"})},
        {"delete the current player", [](file::Profiles& p) { p.DeleteProfile(L"Ben"); },
         ProfilesXml("Anna", {"Anna", "Ben"})},
        {"delete the current player again", [](file::Profiles& p) { p.DeleteProfile(L"Anna"); },
         ProfilesXml("Ben", {"Ben"})},
        {"delete the last player", [](file::Profiles& p) { p.DeleteProfile(L"Ben"); }, kFresh},
    };
    data.WriteProfiles(ProfilesXml("Anna", {"Anna", "Ben"}));
    profiles.Load();
    for (const Step& step : steps)
    {
        step.act(profiles);
        // A failed save ends the test, since the comparison would then read the bytes of an
        // earlier step.
        ASSERT_EQ(profiles.Save(), CV_OK) << step.what;
        EXPECT_EQ(data.ReadProfiles(), step.saved) << step.what;
    }
}

TEST_F(ProfilesFile, RenamingToATakenNameLeavesLookupsOnTheEarlierPlayer)
{
    data.WriteProfiles(ProfilesXml("Ben", {"Anna", "Ben"}));
    profiles.Load();
    // The element pointer tells two players of the same name apart. Renaming changes the element
    // in place, so the pointer still identifies the player that was Ben.
    tinyxml2::XMLElement* ben = profiles.GetCurrentProfile();
    profiles.RenameCurrentProfile(L"Anna");
    EXPECT_EQ(profiles.GetProfileNames(), (std::vector<std::wstring>{L"Anna", L"Anna"}));
    // Lookup returns the first match in document order, which is the Anna that was there before.
    EXPECT_NE(profiles.FindProfile(L"Anna"), ben);
    EXPECT_EQ(profiles.FindProfile(L"Ben"), nullptr);
}

TEST_F(ProfilesFile, NamesOutsideAsciiAreStoredAsUtf8)
{
    // U+00FC, U+00D8, two CJK characters and U+1F600 as its UTF-16 pair.
    const std::wstring name = L"J\u00FCrgen \u00D8 \u65E5\u672C \xD83D\xDE00";
    // The pair D83D DE00 stands for one character and must become the single four-byte sequence F0
    // 9F 98 80. Encoding the halves separately would give two three-byte sequences, which is not
    // valid UTF-8.
    const std::string utf8 = "J\xC3\xBCrgen \xC3\x98 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x98\x80";
    profiles.Load();
    profiles.SelectProfile(name);
    ASSERT_EQ(profiles.Save(), CV_OK);
    // No file existed before the load, so the default player comes first and the selected name is
    // appended after it.
    EXPECT_EQ(data.ReadProfiles(), ProfilesXml(utf8, {"Player01234567890123456789", utf8}));

    profiles.Load();
    // Holds only if decoding yields the surrogate pair again. Where wchar_t has 32 bits, a single
    // wide character would compare unequal and lookups by the original name would miss.
    EXPECT_EQ(profiles.GetCurrentProfileName(), name);
    EXPECT_NE(profiles.FindProfile(name), nullptr);
}

TEST_F(ProfilesFile, MarkupInNamesIsEscapedAndReadBack)
{
    // Has the characters that would break an attribute. A raw quote would end the value early, and
    // the next load would then meet a file that does not parse.
    const std::wstring name = L"A&B <\"x\">";
    profiles.Load();
    profiles.SelectProfile(name);
    ASSERT_EQ(profiles.Save(), CV_OK);
    EXPECT_NE(data.ReadProfiles().find("name=\"A&amp;B &lt;&quot;x&quot;&gt;\""), std::string::npos);
    profiles.Load();
    EXPECT_EQ(profiles.GetCurrentProfileName(), name);
}

TEST_F(ProfilesFile, ProfilesWithoutANameAreNobody)
{
    data.WriteProfiles(Fixture("Corvane/Core/File/fixtures/profiles-normal.xml"));
    profiles.Load();
    EXPECT_EQ(profiles.GetProfileNames(),
              (std::vector<std::wstring>{L"Anna", L"J\u00FCrgen \u00D8deg\u00E5rd \u65E5\u672C", L"anna"}));
    // An empty name matches nobody, so an element without a name cannot be reached by asking for
    // one.
    EXPECT_EQ(profiles.FindProfile(L""), nullptr);
    EXPECT_NE(profiles.FindProfile(L"anna"), profiles.FindProfile(L"Anna"));

    // An unchanged document is written back as it was read.
    ASSERT_EQ(profiles.Save(), CV_OK);
    // Elements that the name list skips must survive a save, and the fixture has to keep the
    // printer's own layout for the bytes to match.
    EXPECT_EQ(data.ReadProfiles(), Fixture("Corvane/Core/File/fixtures/profiles-normal.xml"));
}

TEST_F(ProfilesFile, DamagedFileIsKeptAsideAndAFreshListStarts)
{
    const std::string normal = Fixture("Corvane/Core/File/fixtures/profiles-normal.xml");
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // Not all of these fail in the parser: another root element and a missing currentProfile are
    // well-formed XML but count as damaged as well. The binary case passes its length of 5 because
    // the literal starts with a zero byte and would otherwise become an empty string.
    const Case cases[] = {
        {"unparsable", "<Profiles currentProfile=\"Anna\"><Profile name=\"Anna\">"},
        {"truncated", normal.substr(0, normal.size() / 2)},
        {"another root", "<Players currentProfile=\"Anna\"><Profile name=\"Anna\"/></Players>"},
        {"no currentProfile", "<Profiles><Profile name=\"Anna\"/></Profiles>"},
        {"empty", ""},
        {"binary", std::string("\x00\xFF\xFE<\x01", 5)},
    };
    for (const Case& c : cases)
    {
        // A copy left by the previous case would push this one to another name, and the check
        // below would read the old bytes.
        std::filesystem::remove(data.ProfilesPath() + ".bad");
        log.entries.clear();
        data.WriteProfiles(c.bytes);

        profiles.Load();
        EXPECT_EQ(TempTree::Read(data.ProfilesPath() + ".bad"), c.bytes) << c.what;
        // The damaged file is moved and not copied, so nothing stands at the original path until
        // the save.
        EXPECT_FALSE(UserDataTree::Exists(data.ProfilesPath())) << c.what;
        EXPECT_EQ(profiles.GetProfileNames(), std::vector<std::wstring>{file::Profiles::kDefaultProfileName})
            << c.what;
        EXPECT_EQ(profiles.GetCurrentProfileName(), file::Profiles::kDefaultProfileName) << c.what;
        EXPECT_TRUE(AnyEntryContains(log, L"profiles.xml.bad")) << c.what;

        ASSERT_EQ(profiles.Save(), CV_OK) << c.what;
        EXPECT_EQ(data.ReadProfiles(), kFresh) << c.what;
        // Read a second time to show that saving the fresh list leaves the kept copy alone.
        EXPECT_EQ(TempTree::Read(data.ProfilesPath() + ".bad"), c.bytes) << c.what;
    }
}

TEST_F(ProfilesFile, ASecondDamagedFileDoesNotReplaceTheFirst)
{
    data.WriteProfiles("first damaged");
    profiles.Load();
    data.WriteProfiles("second damaged");
    profiles.Load();
    // The first damaged file gets the plain suffix and numbering starts at 2 for the next, so
    // neither overwrites the other.
    EXPECT_EQ(TempTree::Read(data.ProfilesPath() + ".bad"), "first damaged");
    EXPECT_EQ(TempTree::Read(data.ProfilesPath() + ".bad.2"), "second damaged");
}

TEST_F(ProfilesFile, DamagedFileThatCannotBeMovedIsNeverWrittenOver)
{
    // Takes ".bad" and ".bad.2" to ".bad.999", so that the load finds no free name to move the
    // damaged file to.
    TempTree::Write(data.ProfilesPath() + ".bad", "");
    for (int n = 2; n < 1000; ++n)
        TempTree::Write(data.ProfilesPath() + ".bad." + std::to_string(n), "");
    data.WriteProfiles("damaged");

    profiles.Load();
    EXPECT_EQ(profiles.GetCurrentProfileName(), file::Profiles::kDefaultProfileName);
    EXPECT_TRUE(AnyEntryContains(log, L"cannot be moved aside"));
    // The damaged file is still in its place and is the sole copy of those bytes, so the save must
    // fail instead of replacing it. The player list in memory stays usable all the same.
    EXPECT_EQ(profiles.Save(), CV_FAIL);
    EXPECT_EQ(data.ReadProfiles(), "damaged");

    // Once the file is gone, saving works again.
    std::filesystem::remove(data.ProfilesPath());
    profiles.Load();
    EXPECT_EQ(profiles.Save(), CV_OK);
    EXPECT_EQ(data.ReadProfiles(), kFresh);
}

TEST_F(ProfilesFile, FailedSaveIsLoggedAndLeavesTheOldFile)
{
    const std::string old = ProfilesXml("Anna", {"Anna"});
    data.WriteProfiles(old);
    profiles.Load();
    // Makes the document differ from the file, so that a save that got through would show in the
    // comparison.
    profiles.SelectProfile(L"Ben");

    // The temporary file is gone before its rename.
    file::detail::SetTempWrittenHook([](const std::string& temp) { std::filesystem::remove(temp); });
    EXPECT_EQ(profiles.Save(), CV_FAIL);
    // The hook applies to the whole process and would make later saves fail too.
    file::detail::SetTempWrittenHook(nullptr);
    EXPECT_EQ(data.ReadProfiles(), old);
    EXPECT_TRUE(AnyEntryContains(log, L"Cannot save"));
    EXPECT_TRUE(data.ProfilesTempFiles().empty());

    // A folder that cannot be written.
    ScopedEnvVar xdg("XDG_DATA_HOME", data.tree.ReadOnlyFolder());
    file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
    // The first failure logged the same words, so the entries are cleared to prove that this one
    // is logged as well.
    log.entries.clear();
    EXPECT_EQ(profiles.Save(), CV_FAIL);
    EXPECT_TRUE(AnyEntryContains(log, L"Cannot save"));
    file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
}

TEST_F(ProfilesFile, FullDiskLeavesTheOldFile)
{
    const std::string old = ProfilesXml("Anna", {"Anna"});
    data.WriteProfiles(old);
    profiles.Load();
    // Makes the document far larger than the limit set below: an entry takes at least 38 bytes, so
    // 200 of them come to more than 7000 bytes against 1024.
    for (int i = 0; i < 200; ++i)
        profiles.SelectProfile(L"Player number " + std::to_wstring(i));

    // The file-size limit makes writes fail as they do on a full disk.
    const int status = RunInChild(
        []
        {
            // Going over the limit raises SIGXFSZ, which ends the process by default. With the
            // signal ignored the write returns an error, which the save can handle. Both settings
            // are made in a child so that the rest of the test run keeps its own.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1024, 1024};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                return 2;
            // Exit status 0 means that the save reported its failure, 1 that it claimed success,
            // and 2 that the limit could not be set and nothing was tested.
            return file::Profiles::Instance()->Save() == CV_FAIL ? 0 : 1;
        });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(data.ReadProfiles(), old);
    // Unlike a killed save, one that fails must clear away its partly written temporary file.
    EXPECT_TRUE(data.ProfilesTempFiles().empty());
}

// A save killed after its temporary file is on the disk leaves the old file whole; the next load
// removes the leftover, and only it.
TEST_F(ProfilesFile, KilledAfterTheTemporaryFileLeavesTheOldFile)
{
    const std::string old = ProfilesXml("Anna", {"Anna"});
    data.WriteProfiles(old);
    profiles.Load();
    profiles.SelectProfile(L"Ben");

    const int status = RunInChild(
        []
        {
            // SIGKILL cannot be caught, so no cleanup runs after this point. The hook is set in
            // the child, which keeps it out of the parent's saves further down.
            file::detail::SetTempWrittenHook([](const std::string&) { std::raise(SIGKILL); });
            file::Profiles::Instance()->Save();
            return 0;
        });
    // A normal exit would mean that the hook was never reached.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    EXPECT_EQ(data.ReadProfiles(), old);
    const std::vector<std::string> left = data.ProfilesTempFiles();
    ASSERT_EQ(left.size(), 1u);
    // The leftover already holds the complete new document, which shows that the whole content is
    // written before the rename.
    EXPECT_EQ(TempTree::Read(left[0]), ProfilesXml("Ben", {"Anna", "Ben"}));

    // The fixed name of earlier versions goes too; names that only look alike stay.
    const std::vector<std::string> unrelated = {"profiles.xml.tmpx", "profiles.xml.tmp.toolong",
                                                "profiles.xml.bad", "other.xml.tmp.abcdef"};
    TempTree::Write(data.ProfilesPath() + ".tmp", "old leftover");
    for (const std::string& name : unrelated)
        TempTree::Write(data.Folder() + name, "keep");

    log.entries.clear();
    profiles.Load();
    EXPECT_EQ(profiles.GetCurrentProfileName(), L"Anna");
    // The helper lists the two look-alikes as well, so they are what remains once the killed
    // save's file and the plain ".tmp" are gone.
    EXPECT_EQ(data.ProfilesTempFiles(), (std::vector<std::string>{data.Folder() + "profiles.xml.tmp.toolong",
                                                                  data.Folder() + "profiles.xml.tmpx"}));
    EXPECT_TRUE(AnyEntryContains(log, W(left[0])));
    for (const std::string& name : unrelated)
        EXPECT_EQ(TempTree::Read(data.Folder() + name), "keep") << name;
    // The load has dropped the unsaved Ben, so the next save holds Anna and Cleo.
    profiles.SelectProfile(L"Cleo");
    ASSERT_EQ(profiles.Save(), CV_OK);
    EXPECT_EQ(data.ReadProfiles(), ProfilesXml("Cleo", {"Anna", "Cleo"}));
}

// The temporary file of a save that is still running is left alone by a load in another process.
TEST_F(ProfilesFile, LoadLeavesTheTemporaryFileOfARunningSave)
{
    profiles.Load();
    ASSERT_EQ(profiles.Save(), CV_OK);
    // Two pipes fix the order of events: the child reports that its temporary file is written,
    // then waits until the parent has loaded. Without them the load could run before the file
    // exists or after the rename, and the test would prove nothing.
    int toParent[2], toChild[2];
    ASSERT_EQ(pipe(toParent), 0);
    ASSERT_EQ(pipe(toChild), 0);
    // Output still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0)
    {
        // Static, so that the lambda below can use them without a capture.
        static int signalFd, waitFd;
        signalFd = toParent[1];
        waitFd = toChild[0];
        // The save stops between its temporary file and the rename until the parent has loaded.
        file::detail::SetTempWrittenHook(
            [](const std::string&)
            {
                char c = 0;
                (void)!write(signalFd, &c, 1);
                (void)!read(waitFd, &c, 1);
            });
        file::Profiles::Instance()->SelectProfile(L"Slow");
        // Leaves without running exit handlers or the rest of the test program in the child.
        _exit(file::Profiles::Instance()->Save() == CV_OK ? 0 : 1);
    }
    char c = 0;
    // Blocks until the child stands between its temporary file and the rename.
    ASSERT_EQ(read(toParent[0], &c, 1), 1);
    profiles.Load();
    // If the load had removed this file, the child's rename would fail once it goes on.
    EXPECT_EQ(data.ProfilesTempFiles().size(), 1u);
    ASSERT_EQ(write(toChild[1], &c, 1), 1);
    int status = 0;
    waitpid(pid, &status, 0);
    for (int fd : {toParent[0], toParent[1], toChild[0], toChild[1]})
        close(fd);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the save went through";
    EXPECT_NE(data.ReadProfiles().find("Slow"), std::string::npos);
    EXPECT_TRUE(data.ProfilesTempFiles().empty());
}

// A child saves two large documents in turn until it is killed at a random moment: the file is
// always one of them, whole.
TEST_F(ProfilesFile, KilledAtAnyMomentLeavesAWholeFile)
{
    profiles.Load();
    // Some 800 entries of more than 140 bytes make a document of over 110000 bytes, so that a
    // write takes long enough for a kill to land inside it.
    const std::wstring longName(120, L'x');
    for (int i = 0; i < 800; ++i)
        profiles.SelectProfile(longName + std::to_wstring(i));
    profiles.SelectProfile(L"A");
    const std::string documentA = file::PrintXmlDocument(*profiles.GetDocument());
    // A rename swaps one letter in place, so the two documents have the same length and the
    // child's endless loop does not make the list grow, as selecting new names would.
    profiles.RenameCurrentProfile(L"B");
    const std::string documentB = file::PrintXmlDocument(*profiles.GetDocument());
    // Puts a whole document on disk first, so a child killed before its first rename still leaves
    // one of the two expected contents.
    ASSERT_EQ(profiles.Save(), CV_OK);

    for (int round = 0; round < 25; ++round)
    {
        std::fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0)
        {
            // Has no way out of its own; the parent's kill ends it.
            for (bool a = true;; a = !a)
            {
                file::Profiles::Instance()->RenameCurrentProfile(a ? L"A" : L"B");
                file::Profiles::Instance()->Save();
            }
        }
        // Odd rounds kill as soon as a temporary file shows, so that some kills land inside a write.
        const auto until =
            std::chrono::steady_clock::now() + std::chrono::microseconds(500 + 997 * round % 15000);
        // The wait is 500 microseconds plus 997 * round % 15000: round 0 waits 500, round 15 waits
        // 15455, and round 16 drops back to 1452.
        while (std::chrono::steady_clock::now() < until &&
               !(round % 2 && !data.ProfilesTempFiles().empty()))
            std::this_thread::yield();
        kill(pid, SIGKILL);
        int status = 0;
        // Once the child has been reaped it can no longer rename anything, so the file read next
        // is final for this round.
        waitpid(pid, &status, 0);
        const std::string onDisk = data.ReadProfiles();
        EXPECT_TRUE(onDisk == documentA || onDisk == documentB)
            << "round " << round << ", " << onDisk.size() << " bytes";
    }
}

} // namespace
