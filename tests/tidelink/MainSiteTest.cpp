/*
 * Runs the main site service over real folders and a loopback HTTP server that answers from a JSON
 * table of paths and bodies. A test writes a packaged or an active copy, each with a list of
 * names, revisions and checksums, and creates the service through Make. It then installs with
 * ApplyUpdates or runs Check, and compares the files left in the cache. The service sits in the
 * shared context, where GetGameConfig finds it without being handed it.
 */
#include "TidelinkFolders.h"

#include "tidelink/MainSite.h"

#include "Support/LoopbackHttp.h"

#include <cstdio>

namespace
{

using namespace tidelink;

// Builds one line of a site list: name, revision and checksum in upper-case hex without leading
// zeros. An unsigned prints as at most 8 hex digits, so the 16 bytes hold it with its terminator.
std::string Line(const std::string& name, unsigned revision, const std::string& content)
{
    char crc[16];
    std::snprintf(crc, sizeof crc, "%X", Crc32(0, content.data(), content.size()));
    return name + " " + std::to_string(revision) + " " + crc + "\n";
}

// Makes text fit inside a JSON string: the base n\x goes out as n\\x. Control characters other
// than the newline pass unchanged, so bodies must not hold them.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\\n") : c == '"' || c == '\\' ? std::string("\\") + c : std::string(1, c);
    return out;
}

class MainSiteTest : public TidelinkFolders
{
protected:
    void SetUp() override
    {
        TidelinkFolders::SetUp();
        ASSERT_TRUE(StartContext("game"));
    }

    // The main site over the remote base, kept by the context as the library keeps it.
    CMainSiteService& Make(const std::string& remote = "")
    {
        // The context keeps one service, so the old one is released first. A reference from an
        // earlier Make must not be used after this.
        if (Context().mainSite)
            Context().mainSite->Release();
        Context().mainSite = new CMainSiteService(remote.c_str());
        return *Context().mainSite;
    }

    // One file at revision 1 in the packaged and the active copy, so that the news has a site to
    // live in (without a packaged copy the service never asks the remote one).
    void ActiveSite()
    {
        // Both copies get the same list, so the packaged one has nothing newer to install over the
        // active one.
        for (const std::string& folder : {appPath() + "/tidelink", cachePath() + "/tidelink"})
        {
            WriteFile(folder + "/a.txt", "a");
            WriteFile(folder + "/site-game.txt", Line("a.txt", 1, "a"));
        }
    }

    // A remote site at revision 1 (nothing newer) with its per-game file and news.
    static std::string Remote(const std::string& config, const std::string& news)
    {
        return "{\"/v1/site-game.txt\": {\"body\": \"" + Escaped(Line("a.txt", 1, "a")) +
               "\"}, \"/v1/config-game.txt\": {\"body\": \"" + Escaped(config) + "\"}, \"/v1/news.txt\": {\"body\": \"" +
               Escaped(news) + "\"}}";
    }

    void Check(CMainSiteService& site)
    {
        site.CheckForUpdates();
        // The check does its work on the context's worker; the files may be looked at only once
        // that has run dry.
        Drain(*Context().worker);
    }
};

TEST_F(MainSiteTest, TheNewContentFlagIsReadOnce)
{
    // The file is empty because its presence alone is the flag.
    WriteFile(DataFile("tidelink.updated"), "");
    CMainSiteService& site = Make();
    EXPECT_TRUE(site.IsUpdated());
    // Removed behind the service's back, to show that the second answer comes from memory.
    std::filesystem::remove(DataFile("tidelink.updated"));
    EXPECT_TRUE(site.IsUpdated()) << "the file is read once";
    site.SetUpdated(false);
    EXPECT_FALSE(site.IsUpdated());
    EXPECT_FALSE(Exists(DataFile("tidelink.updated")));
    site.SetUpdated(true);
    EXPECT_TRUE(Exists(DataFile("tidelink.updated")));

    // An installed update marks new content.
    site.SetUpdated(false);
    WriteFile(appPath() + "/tidelink/a.txt", "a");
    WriteFile(appPath() + "/tidelink/site-game.txt", Line("a.txt", 1, "a"));
    // A new service reads the flag afresh. SetUpdated(false) has removed the file, so it starts at
    // false and the installation alone can raise it.
    CMainSiteService& fresh = Make();
    EXPECT_FALSE(fresh.IsUpdated());
    EXPECT_TRUE(fresh.ApplyUpdates());
    EXPECT_TRUE(fresh.IsUpdated());
    EXPECT_TRUE(Exists(DataFile("tidelink.updated")));
}

TEST_F(MainSiteTest, ThePerGameConfigurationFollowsTheRevision)
{
    EXPECT_TRUE(GetGameConfig().empty()) << "no main site";
    const std::string config = "os=${os}-x\nname=${udid}\nlocal=${HOME}\n";
    WriteFile(appPath() + "/tidelink/config-game.txt", config);
    // The revision 3 on this line is what GetRevision returns once the copy is installed.
    WriteFile(appPath() + "/tidelink/site-game.txt", Line("config-game.txt", 3, config));
    CMainSiteService& site = Make();
    EXPECT_TRUE(GetGameConfig().empty()) << "no content installed yet";

    ASSERT_TRUE(site.ApplyUpdates());
    ASSERT_EQ(site.GetRevision(), 3u);
    ConfigMap& map = GetGameConfig();
    const char* platform = kdQueryAttribcv(KD_ATTRIB_PLATFORM);
    EXPECT_EQ(map["os"], std::string(platform ? platform : "") + "-x");
    EXPECT_EQ(map["name"], Context().ids[kIdDevice]);
    EXPECT_EQ(map["local"], "${HOME}") << "a downloaded file reads no local values";
    // The file has no such key, so operator[] adds an empty entry here.
    EXPECT_EQ(map["site"], "");

    // Changes the installed file without touching the list, so the revision stays 3 and the values
    // already read must be kept.
    WriteFile(cachePath() + "/tidelink/config-game.txt", "os=changed\n");
    EXPECT_EQ(GetGameConfig()["os"], std::string(platform ? platform : "") + "-x")
        << "the same revision is not read again";
}

TEST_F(MainSiteTest, TheNewsIsRefreshedWhenItsLengthChanges)
{
    ActiveSite();
    // Four characters against the five of "hello", so the first check replaces the news and raises
    // the flag.
    WriteFile(cachePath() + "/tidelink/news.txt", "hell");
    {
        LoopbackHttp server(Remote("news.base=news\n", "hello"));
        CMainSiteService& site = Make(server.url("/v1/"));
        Check(site);
        EXPECT_EQ(Slurp(cachePath() + "/tidelink/news.txt"), "hello");
        EXPECT_TRUE(site.IsUpdated());
        // Cleared here so that the last expectation can tell whether the second check raised it
        // again.
        site.SetUpdated(false);
    }
    // "jello" differs from "hello" but is also five characters long, so neither the file nor the
    // flag may change.
    LoopbackHttp same(Remote("news.base=news\n", "jello"));
    CMainSiteService& site = Make(same.url("/v1/"));
    Check(site);
    EXPECT_EQ(Slurp(cachePath() + "/tidelink/news.txt"), "hello") << "compared by length only";
    EXPECT_FALSE(site.IsUpdated());
}

TEST_F(MainSiteTest, ANewsBaseMustBeAPlainName)
{
    // One base for each ground of refusal: a way up the folders, a slash, a leading dot, a
    // backslash and too great a length.
    const std::string bases[] = {"../../site-x", "a/b", ".hidden", "n\\x", std::string(65, 'n')};
    for (const std::string& base : bases)
    {
        SCOPED_TRACE(base);
        ActiveSite();
        LoopbackHttp server(Remote("news.base=" + base + "\n", "news"));
        CMainSiteService& site = Make(server.url("/v1/"));
        ::testing::internal::CaptureStderr();
        Check(site);
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tidelink] error: news base refused"),
                  std::string::npos);
        EXPECT_FALSE(Exists(cachePath() + "/site-x.txt"));
        EXPECT_FALSE(Exists(cachePath() + "/tidelink/a/b.txt"));
        EXPECT_FALSE(Exists(cachePath() + "/tidelink/.hidden.txt"));
    }
    // Dashes, dots after the first character, underscores and digits are allowed, while an empty
    // name is refused.
    EXPECT_TRUE(CMainSiteService::IsPlainNewsBase("news-2.v1_a"));
    EXPECT_FALSE(CMainSiteService::IsPlainNewsBase(""));
}

TEST_F(MainSiteTest, AFailedNewsWriteLeavesTheOldNewsWhole)
{
    ActiveSite();
    WriteFile(cachePath() + "/tidelink/news.txt", "old news");
    // The temporary file's place is taken, as when the disk refuses the write.
    std::filesystem::create_directories(cachePath() + "/tidelink/news.txt.tmp");
    // The lengths differ, 15 against 8, so the write is really tried. It fails because a folder
    // cannot be opened as a file, and news.txt itself has not been touched by then.
    LoopbackHttp server(Remote("news.base=news\n", "the newest news"));
    Check(Make(server.url("/v1/")));
    EXPECT_EQ(Slurp(cachePath() + "/tidelink/news.txt"), "old news");
}

TEST_F(MainSiteTest, TheNewsGoesIntoAPendingCopyToo)
{
    ActiveSite();
    const std::string b = "bee";
    // b.txt at revision 2 is newer than the installed revision 1, so this check also downloads a
    // pending copy.
    const std::string list = Line("a.txt", 1, "a") + Line("b.txt", 2, b);
    LoopbackHttp server("{\"/v1/site-game.txt\": {\"body\": \"" + Escaped(list) +
                        "\"}, \"/v1/b.txt\": {\"body\": \"bee\"}, \"/v1/config-game.txt\": {\"body\": "
                        "\"news.base=news\\n\"}, \"/v1/news.txt\": {\"body\": \"fresh\"}}");
    CMainSiteService& site = Make(server.url("/v1/"));
    Check(site);
    ASSERT_EQ(site.GetState(), CUpdateService::kReady);
    // The swap puts the pending copy in place of the active one. News written to the active copy
    // alone would be lost here.
    EXPECT_TRUE(site.ApplyUpdates());
    EXPECT_EQ(Slurp(cachePath() + "/tidelink/news.txt"), "fresh") << "kept through the swap";
    EXPECT_EQ(Slurp(cachePath() + "/tidelink/b.txt"), "bee");
}

} // namespace
