/*
 * Runs CUpdateService against real folders and a loopback HTTP server. A test lays out a packaged
 * copy under the app folder and usually an active one under the cache, then builds the service,
 * whose constructor already reads the revision and may wipe or repair copies, so the folders must
 * be written first. A check is queued on the context's worker and fills the folder "<site>.new";
 * ApplyUpdates then swaps that folder in on the calling thread. Tests drain the worker before they
 * look at states, files or the server's requests.
 */
#include "TidelinkFolders.h"

#include "tidelink/UpdateService.h"

#include "Support/LoopbackHttp.h"

#include <algorithm>
#include <cstdio>

namespace
{

using namespace tidelink;

struct SFile
{
    // Relative to the site folder and allowed to hold a subfolder, as in "c/c.txt"; the same text
    // forms the disk path, the list entry and the route.
    std::string name;
    unsigned revision;
    // Goes into the JSON routes unescaped, so keep quotes, backslashes and line breaks out of it.
    std::string content;
};

// Upper case with no prefix and no leading zeros, so 0xAB gives "AB". The list lines and the
// expected CRC in the log share this form.
std::string Hex(KDuint32 value)
{
    char text[16];
    std::snprintf(text, sizeof text, "%X", value);
    return text;
}

// Writes one "name revision crc" line per file, with the CRC taken from the content given here.
// Serving other content than the list was built from therefore produces a CRC mismatch on purpose.
std::string ListOf(const std::vector<SFile>& files)
{
    std::string list;
    for (const SFile& f : files)
        list += f.name + " " + std::to_string(f.revision) + " " +
                Hex(Crc32(0, f.content.data(), f.content.size())) + "\n";
    return list;
}

// The remote site as routes of the loopback server below "/v1/"; a content of "500" fails.
std::string RoutesOf(const std::vector<SFile>& files, const std::string& list)
{
    // The list's route is written even when there are no files, which is why each file's route
    // below can start with a comma.
    std::string routes = "{\"/v1/site-game.txt\": {\"body\": \"";
    std::string escaped;
    // A raw line break may not stand inside a JSON string, so each one becomes a backslash and an
    // "n"; the other characters pass unchanged.
    for (char c : list)
        escaped += c == '\n' ? std::string("\\n") : std::string(1, c);
    routes += escaped + "\"}";
    for (const SFile& f : files)
    {
        routes += ", \"/v1/" + f.name + "\": ";
        routes += f.content == "500" ? "{\"status\": 500}" : "{\"body\": \"" + f.content + "\"}";
    }
    return routes + "}";
}

class UpdateServiceTest : public TidelinkFolders
{
protected:
    // The base comes first because it clears the environment variables and prepares the folders
    // that the context is then started on.
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        ASSERT_TRUE(StartContext("game"));
    }

    // The service is released while the context and its worker still exist; the base stops them
    // afterwards.
    void TearDown() override
    {
        if (m_service)
            m_service->Release();
        TidelinkFolders::TearDown();
    }

    // Files and their list into a folder of the test: "app/<site>/" is the packaged copy,
    // "cache/<site>/" the active one.
    void WriteSite(const std::string& folder, const std::vector<SFile>& files, const std::string& extraLines = "")
    {
        for (const SFile& f : files)
            WriteFile(folder + "/" + f.name, f.content);
        // The extra lines follow the generated ones verbatim, which lets a test add a malformed
        // line or a "wipe" mark to an otherwise correct list.
        WriteFile(folder + "/site-game.txt", ListOf(files) + extraLines);
    }
    std::string Packaged(const std::string& site = "tidelink") const { return appPath() + "/" + site; }
    std::string Active(const std::string& site = "tidelink") const { return cachePath() + "/" + site; }
    // Where an update is gathered before the swap; a ".lock" file inside marks it as incomplete.
    std::string Pending(const std::string& site = "tidelink") const { return cachePath() + "/" + site + ".new"; }

    // Gives up the fixture's earlier service before the new one touches the same folders. A
    // reference from a previous call must not be used after this.
    CUpdateService& Make(const std::string& remote, const char* site = "tidelink")
    {
        if (m_service)
            m_service->Release();
        m_service = new CUpdateService(site, remote.c_str());
        return *m_service;
    }

    // CheckForUpdates only queues a job. The drain waits for a fence queued behind it, so the
    // results can be read on return.
    void Check(CUpdateService& service)
    {
        service.CheckForUpdates();
        Drain(*Context().worker);
    }

    // The paths the server was asked for, in order.
    static std::vector<std::string> Asked(const LoopbackHttp& server)
    {
        std::vector<std::string> paths;
        for (const std::string& line : server.requests())
        {
            const std::string key = "\"path\": \"";
            const auto at = line.find(key) + key.size();
            paths.push_back(line.substr(at, line.find('"', at) - at));
        }
        return paths;
    }

    CUpdateService* m_service = nullptr;
};

// A site's revision is the highest one in its list: 4 and 5 make 5 here, and 4, 6 and 7 make 7
// below.
const std::vector<SFile> kActive5 = {{"a.txt", 4, "alpha"}, {"b.txt", 5, "bravo"}};
const std::vector<SFile> kRemote7 = {{"a.txt", 4, "alpha"}, {"b.txt", 6, "bravo6"}, {"c/c.txt", 7, "charlie"}};

// The full path of an update: a check downloads into the pending folder while the active copy
// stays at revision 5, then ApplyUpdates makes the pending folder the active one. Of the remote
// files, a.txt is still at 4, b.txt went from 5 to 6 and c/c.txt is new, so two files are fetched,
// in list order.
TEST_F(UpdateServiceTest, OnlyNewerFilesAreDownloadedAndTheSwapInstallsThem)
{
    WriteSite(Packaged(), kActive5);
    WriteSite(Active(), kActive5);
    LoopbackHttp server(RoutesOf(kRemote7, ListOf(kRemote7)));
    ASSERT_TRUE(server.running());
    CUpdateService& service = Make(server.url("/v1/"));
    EXPECT_EQ(service.GetRevision(), 5u);
    EXPECT_STREQ(service.GetSitePath(), "cache/tidelink/");

    Check(service);
    EXPECT_EQ(service.GetState(), CUpdateService::kReady);
    EXPECT_EQ(Asked(server), (std::vector<std::string>{"/v1/site-game.txt", "/v1/b.txt", "/v1/c/c.txt"}))
        << "what the device has at a sufficient revision is copied, not fetched";
    EXPECT_FALSE(Exists(Pending() + "/.lock"));

    ::testing::internal::CaptureStderr();
    EXPECT_TRUE(service.ApplyUpdates());
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("[tidelink] rev(7)\n"), std::string::npos) << logged;
    EXPECT_EQ(service.GetRevision(), 7u);
    EXPECT_EQ(service.GetState(), CUpdateService::kIdle);
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "alpha");
    EXPECT_EQ(Slurp(Active() + "/b.txt"), "bravo6");
    EXPECT_EQ(Slurp(Active() + "/c/c.txt"), "charlie");
    EXPECT_FALSE(Exists(Pending()));
    EXPECT_FALSE(Exists(cachePath() + "/tidelink.old"));
    EXPECT_EQ(Slurp(Active() + "/site-game.txt"), ListOf(kRemote7));
}

TEST_F(UpdateServiceTest, ANewerPackagedCopyIsInstalledWithoutTheNetwork)
{
    WriteSite(Active(), {{"a.txt", 1, "old"}});
    WriteSite(Packaged(), {{"a.txt", 3, "new"}, {"b.txt", 2, "b"}});
    // Has no routes but still records requests, so an attempt to reach the network would show up
    // in Asked.
    LoopbackHttp server("{}");
    ASSERT_TRUE(server.running());
    CUpdateService& service = Make(server.url("/v1/"));
    EXPECT_EQ(service.GetRevision(), 1u);
    EXPECT_TRUE(service.ApplyUpdates()) << "the start-up check of the packaged copy";
    EXPECT_EQ(service.GetRevision(), 3u);
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "new");
    EXPECT_TRUE(Asked(server).empty());

    // Nothing newer anywhere: idle, and no pending copy is begun.
    WriteSite(Packaged(), {{"a.txt", 3, "new"}, {"b.txt", 2, "b"}});
    // Offers a list at revision 3, equal to the active copy. The list has to be fetched to learn
    // that, and the check ends there.
    LoopbackHttp same(RoutesOf({}, ListOf({{"a.txt", 3, "new"}})));
    CUpdateService& again = Make(same.url("/v1/"));
    Check(again);
    EXPECT_EQ(again.GetState(), CUpdateService::kIdle);
    EXPECT_FALSE(Exists(Pending()));
    EXPECT_EQ(Asked(same), (std::vector<std::string>{"/v1/site-game.txt"}));
}

TEST_F(UpdateServiceTest, ABadCrcKeepsThePendingCopyLocked)
{
    WriteSite(Packaged(), kActive5);
    WriteSite(Active(), kActive5);
    std::vector<SFile> forged = kRemote7;
    forged[2].content = "charlie!"; // the list still names the CRC of "charlie"
    LoopbackHttp server(RoutesOf(forged, ListOf(kRemote7)));
    CUpdateService& service = Make(server.url("/v1/"));
    ::testing::internal::CaptureStderr();
    Check(service);
    const std::string logged = ::testing::internal::GetCapturedStderr();
    // The message carries the CRC of the bytes received, not the one the list promised.
    EXPECT_NE(logged.find("[tidelink] error: c/c.txt bad CRC32: " + Hex(Crc32(0, "charlie!", 8))), std::string::npos)
        << logged;
    EXPECT_EQ(service.GetState(), CUpdateService::kIdle);
    EXPECT_TRUE(Exists(Pending() + "/.lock"));
    // The remaining lock makes ApplyUpdates refuse, so the good b.txt that was already downloaded
    // does not reach the active copy on its own.
    EXPECT_FALSE(service.ApplyUpdates());
    EXPECT_EQ(Slurp(Active() + "/b.txt"), "bravo");
    EXPECT_EQ(Slurp(Pending() + "/site-game.txt").find("c/c.txt"), std::string::npos)
        << "the bad file stays out of the pending list";
}

// The first server fails c/c.txt after b.txt has arrived. A new service on a second server asks
// for the list again and then just for c/c.txt, because the locked pending folder already holds
// b.txt at revision 6.
TEST_F(UpdateServiceTest, AFailedDownloadIsResumedWithWhatPendingHolds)
{
    WriteSite(Packaged(), kActive5);
    WriteSite(Active(), kActive5);
    std::vector<SFile> broken = kRemote7;
    broken[2].content = "500";
    {
        LoopbackHttp down(RoutesOf(broken, ListOf(kRemote7)));
        CUpdateService& service = Make(down.url("/v1/"));
        Check(service);
        EXPECT_EQ(service.GetState(), CUpdateService::kIdle);
        EXPECT_TRUE(Exists(Pending() + "/.lock"));
        EXPECT_EQ(Slurp(Pending() + "/b.txt"), "bravo6");
    }
    LoopbackHttp up(RoutesOf(kRemote7, ListOf(kRemote7)));
    CUpdateService& service = Make(up.url("/v1/"));
    Check(service);
    EXPECT_EQ(service.GetState(), CUpdateService::kReady);
    EXPECT_EQ(Asked(up), (std::vector<std::string>{"/v1/site-game.txt", "/v1/c/c.txt"}));
    EXPECT_TRUE(service.ApplyUpdates());
    EXPECT_EQ(service.GetRevision(), 7u);
}

TEST_F(UpdateServiceTest, ChecksWhileCheckingAndAfterStopDoNothing)
{
    WriteSite(Packaged(), kActive5);
    WriteSite(Active(), kActive5);
    LoopbackHttp server(RoutesOf(kRemote7, ListOf(kRemote7)));
    CUpdateService& service = Make(server.url("/v1/"));

    // The worker is held, so the job stays queued.
    struct SGate final : IJob
    {
        // The gate lives on the stack while the worker blocks in its Run, so it must be posted and
        // the worker drained before this scope ends. The checks in between are EXPECTs for that
        // reason: a failing ASSERT would return and destroy the gate under the worker.
        KDThreadSem* open = kdThreadSemCreate(0);
        ~SGate() override { kdThreadSemFree(open); }
        void Run() override { kdThreadSemWait(open); }
        void Cancel() override {}
    } gate;
    Context().worker->Enqueue(&gate, true);
    service.CheckForUpdates();
    // The state changes when the job is queued, not when it starts; that is how the second call
    // knows to add nothing.
    EXPECT_EQ(service.GetState(), CUpdateService::kChecking);
    service.CheckForUpdates();
    EXPECT_FALSE(service.ApplyUpdates()) << "never beside a job that may be copying";
    kdThreadSemPost(gate.open);
    Drain(*Context().worker);
    const std::vector<std::string> asked = Asked(server);
    EXPECT_EQ(std::count(asked.begin(), asked.end(), "/v1/site-game.txt"), 1) << "one job ran";
    EXPECT_TRUE(service.ApplyUpdates());

    // Stop is final for this service: a later check neither changes the state nor adds a request.
    service.Stop();
    EXPECT_EQ(service.GetState(), CUpdateService::kStopped);
    Check(service);
    EXPECT_EQ(service.GetState(), CUpdateService::kStopped);
    EXPECT_EQ(Asked(server).size(), asked.size());
}

TEST_F(UpdateServiceTest, AnInvalidActiveListMakesTheWholeSiteComeAgain)
{
    WriteSite(Packaged(), kActive5);
    // The extra blank line makes the list invalid, and the service then counts the active copy as
    // revision 0. The packaged copy at 5 is newer than that, so the first check takes it without a
    // request; the second compares 5 with the remote 7 and downloads.
    WriteSite(Active(), kActive5, "\n");
    LoopbackHttp server(RoutesOf(kRemote7, ListOf(kRemote7)));
    ::testing::internal::CaptureStderr();
    CUpdateService& service = Make(server.url("/v1/"));
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(service.GetRevision(), 0u);
    Check(service);
    EXPECT_EQ(service.GetState(), CUpdateService::kReady);
    EXPECT_TRUE(service.ApplyUpdates());
    EXPECT_EQ(service.GetRevision(), 5u) << "the packaged copy comes first and ends that run";
    EXPECT_TRUE(Asked(server).empty());
    Check(service);
    EXPECT_TRUE(service.ApplyUpdates());
    EXPECT_EQ(service.GetRevision(), 7u);
    EXPECT_EQ(Asked(server), (std::vector<std::string>{"/v1/site-game.txt", "/v1/b.txt", "/v1/c/c.txt"}));
}

TEST_F(UpdateServiceTest, APackagedWipeMarkDeletesTheCopiesInTheCache)
{
    WriteSite(Active(), kActive5);
    WriteFile(Pending() + "/x.txt", "x");
    // A link in the pending copy goes as a link; what it points at, outside the cache, stays.
    WriteFile(root() + "/outside/keep.txt", "keep");
    // Needs the pending folder to exist already, which the x.txt written above takes care of.
    std::filesystem::create_directory_symlink(root() + "/outside", Pending() + "/link");
    WriteSite(Packaged(), {{"a.txt", 1, "a"}}, "wipe -1 1\n");
    // The wipe happens in the constructor, before any check. With no active copy left the revision
    // is 0, so the packaged copy at revision 1 counts as newer and ApplyUpdates installs it.
    CUpdateService& service = Make("");
    EXPECT_FALSE(Exists(Active()));
    EXPECT_FALSE(Exists(Pending()));
    EXPECT_EQ(Slurp(root() + "/outside/keep.txt"), "keep");
    EXPECT_EQ(service.GetRevision(), 0u);
    EXPECT_TRUE(service.ApplyUpdates());
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "a");
}

TEST_F(UpdateServiceTest, OnlyAcceptedRemoteAddressesAreAsked)
{
    WriteSite(Packaged(), kActive5);
    ::testing::internal::CaptureStderr();
    // "shop" has neither a packaged nor an active copy, since only "tidelink" was written. The
    // refused address is reported by the constructor, the missing site by the check.
    CUpdateService& service = Make("http://service.example/v1/", "shop");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("[shop] error: remote site refused (https only): http://service.example/v1/"),
              std::string::npos);
    EXPECT_NE(logged.find("[shop] rev(0)\n"), std::string::npos) << "a site of the host logs its revision plainly";
    ::testing::internal::CaptureStderr();
    Check(service);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[shop] error: can't load site shop/"),
              std::string::npos);
    EXPECT_EQ(service.GetState(), CUpdateService::kFailed) << "no packaged copy of this site";
}

// A swap whose renames the test decides.
class CFailingSwap final : public CUpdateService
{
public:
    using CUpdateService::CUpdateService;
    // The source path whose rename is to fail, in the relative form the service uses; empty lets
    // every rename through.
    std::string failFrom;

protected:
    bool RenameFolder(const std::string& from, const std::string& to) override
    {
        return from != failFrom && CUpdateService::RenameFolder(from, to);
    }
};

// Two interruptions of the swap. In the first, moving the pending folder into place fails, and the
// old copy must be back under its active name with the pending one kept for a retry. In the
// second, the active folder is found under ".old", and the next constructor moves it back.
TEST_F(UpdateServiceTest, AFailedSwapKeepsTheOldCopyAndACrashedOneIsRepaired)
{
    WriteSite(Active(), {{"a.txt", 1, "old"}});
    WriteSite(Packaged(), {{"a.txt", 2, "new"}});
    // Built directly rather than through Make, so the fixture does not own it and the test must
    // release it itself.
    auto* service = new CFailingSwap("tidelink", "");
    service->failFrom = "cache/tidelink.new";
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(service->ApplyUpdates());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tidelink] error: can't install the update"),
              std::string::npos);
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "old") << "the active copy stays readable";
    EXPECT_EQ(service->GetRevision(), 1u);
    service->failFrom.clear();
    EXPECT_TRUE(service->ApplyUpdates()) << "the pending copy waits for the next try";
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "new");
    service->Release();

    // A crash between the renames: the old copy aside, no active one.
    std::filesystem::rename(Active(), cachePath() + "/tidelink.old");
    CUpdateService& repaired = Make("");
    EXPECT_EQ(repaired.GetRevision(), 2u);
    EXPECT_EQ(Slurp(Active() + "/a.txt"), "new");
    EXPECT_FALSE(Exists(cachePath() + "/tidelink.old"));
}

} // namespace
