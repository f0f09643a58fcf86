/*
 * Checks property lookup, the choice of locale, random bytes and the opening of links, using the
 * paths that the KdFolders fixture supplies. KdOpenURL adds a hook to that fixture which records
 * links instead of launching anything, and one test removes the hook to run the real opener. The
 * environment, the cached locale, the working directory and the hook belong to the whole process,
 * so the order of setting, calling and restoring matters.
 */
#include "KdFolders.h"

#include "Platform/AppKit/NSWorkspace.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace
{

using KdPropertyTest = KdFolders;

TEST_F(KdPropertyTest, PropertiesFromTheEnvironmentThenThePlatform)
{
    struct Row
    {
        const char* name;
        std::string expected; // "(null)": no answer
    };
    const Row rows[] = {
        {"KD_APP_ID", "com.example.kdtest"},
        {"KD_APP_NAME", "KD Test"},
        {"KD_APP_PATH", appPath()},
        {"KD_DATA_PATH", dataPath()},
        {"KD_CACHE_PATH", cachePath()},
        {"Shade", "blue"}, // any other name: the bundle's information entry
        {"KD_UDID", "(null)"},
        {"KD_UDID_LEGACY", "(null)"},
        {"KD_APK_PATH", "(null)"},
        {"KD_OBB_PATH", "(null)"},
        {"KD_DEVELOPER_MODE", "(null)"},
        {"KD_NO_SUCH_NAME", "(null)"},
    };
    for (const Row& row : rows)
    {
        const char* value = kdGetenv(row.name);
        // A null answer becomes the text "(null)", because a std::string cannot be built from a
        // null pointer.
        EXPECT_EQ(value ? std::string(value) : "(null)", row.expected) << row.name;
    }
    EXPECT_NE(std::string(kdGetenv("KD_ATTRIB_PLATFORM")).find(" v"), std::string::npos);
    EXPECT_EQ(kdGetenv(nullptr), nullptr);

    // With the variable set, kdGetenv returns the override, while kdGetEnvironmentProperty
    // bypasses the environment and still gives the platform's name.
    setenv("KD_APP_NAME", "Other Name", 1);
    EXPECT_STREQ(kdGetenv("KD_APP_NAME"), "Other Name") << "the environment comes first";
    EXPECT_STREQ(kdGetEnvironmentProperty("KD_APP_NAME"), "KD Test");
    // The table above got no answer for this name, so the environment can also supply what the
    // platform does not.
    setenv("KD_UDID", "from-env", 1);
    EXPECT_STREQ(kdGetenv("KD_UDID"), "from-env");
    unsetenv("KD_UDID");
}

TEST_F(KdPropertyTest, PutenvCopiesItsText)
{
    // A writable array, because the test changes it after the call. POSIX putenv keeps the
    // caller's pointer, so there the variable would then read "2".
    char text[] = "KD_TEST_PUT=1";
    EXPECT_EQ(kdPutenv(text), 0);
    std::strcpy(text, "KD_TEST_PUT=2");
    EXPECT_STREQ(kdGetenv("KD_TEST_PUT"), "1");
    unsetenv("KD_TEST_PUT");
    EXPECT_EQ(kdPutenv("no equals sign"), -1);
    EXPECT_EQ(kdPutenv("=x"), -1);
}

TEST_F(KdPropertyTest, LocaleRules)
{
    struct Row
    {
        const char* kdLocale; // null: unset
        const char* lcAll;
        const char* lang;
        const char* expected;
    };
    // KD_LOCALE wins over LC_ALL, which wins over LANG. The result is cut at '.' or '@' and a dash
    // becomes an underscore, so "sr_RS@latin" gives "sr_RS" and "pt-BR" gives "pt_BR". The six
    // characters of "abcdef" give an empty answer, with no fallback to LANG.
    const Row rows[] = {
        {"de", nullptr, "fr_FR.UTF-8", "de"},
        {"pt-BR", nullptr, nullptr, "pt_BR"},
        {"x", nullptr, "fr_FR.UTF-8", "fr_FR"}, // one character: the system's choice instead
        {"abcdef", nullptr, "fr_FR", ""},       // too long for the cache
        {nullptr, nullptr, "de_DE.UTF-8", "de_DE"},
        {nullptr, "it_IT", "de_DE.UTF-8", "it_IT"},
        {nullptr, nullptr, "sr_RS@latin", "sr_RS"},
        {nullptr, "C", nullptr, "en"},
        {nullptr, nullptr, "POSIX", "en"},
        {nullptr, nullptr, "", "en"},
        {nullptr, nullptr, "zh-Hans", "zh_CN"},
        {nullptr, nullptr, "zh-Hant", "zh_TW"},
        {nullptr, nullptr, "en_US.ISO-8859-15", "en_US"},
    };
    const char* savedLang = std::getenv("LANG");
    // Copied at once, since later setenv calls may invalidate the pointer getenv returned;
    // savedLang is afterwards tested for null and not read.
    const std::string lang = savedLang ? savedLang : "";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.kdLocale ? row.kdLocale : "-") + " " + (row.lcAll ? row.lcAll : "-") + " " +
                     (row.lang ? row.lang : "-"));
        // Null has to unset the variable, as the table treats a missing LANG and an empty one as
        // separate cases.
        auto set = [](const char* name, const char* value) { value ? setenv(name, value, 1) : unsetenv(name); };
        set("KD_LOCALE", row.kdLocale);
        set("LC_ALL", row.lcAll);
        set("LC_MESSAGES", nullptr);
        set("LANG", row.lang);
        // Without this, later rows would get the answer cached for an earlier one.
        kd::ForgetLocale();
        EXPECT_STREQ(kdGetLocale(), row.expected);
    }
    unsetenv("LC_ALL");
    savedLang ? setenv("LANG", lang.c_str(), 1) : unsetenv("LANG");
}

TEST_F(KdPropertyTest, CryptoRandomFillsExactlyTheCount)
{
    KDuint8 a[16];
    KDuint8 b[16];
    // The 0xAA fill makes a write past the seventh byte visible in the loop below.
    std::memset(a, 0xAA, sizeof a);
    std::memset(b, 0xAA, sizeof b);
    EXPECT_EQ(kdCryptoRandom(a, 7), 0);
    EXPECT_EQ(kdCryptoRandom(b, 7), 0);
    for (size_t i = 7; i < sizeof a; ++i)
        EXPECT_EQ(a[i], 0xAA) << i;
    // Two independent draws of 7 bytes agree once in 2^56, so equal buffers point to a repeating
    // source.
    EXPECT_NE(std::memcmp(a, b, 7), 0);
    EXPECT_EQ(kdCryptoRandom(nullptr, 0), 0);
}

// Swaps the workspace's opener for a recorder. Both vectors get one entry per opened link, so
// onMain[i] tells whether opened[i] was handled on the main queue.
class KdOpenURL : public KdFolders
{
protected:
    void SetUp() override
    {
        KdFolders::SetUp();
        NSWorkspace::sharedWorkspace().setOpenerForTesting([this](const std::string& url) {
            opened.push_back(url);
            onMain.push_back(kdIsMainQueue() != 0);
            return true;
        });
    }
    void TearDown() override
    {
        // The hook captured this fixture's address and the workspace is shared, so the hook must
        // go before the fixture does.
        NSWorkspace::sharedWorkspace().setOpenerForTesting(nullptr);
        KdFolders::TearDown();
    }

    std::vector<std::string> opened;
    std::vector<bool> onMain;
};

TEST_F(KdOpenURL, OnlyWebAndMailLinksAreOpened)
{
    struct Row
    {
        const char* url;
        bool opens;
    };
    // The scheme is compared without regard to case. An empty scheme, a missing one, or "http"
    // followed by a newline is refused like an unknown one.
    const Row rows[] = {
        {"http://example.org/a", true},  {"https://example.org/?q=1", true}, {"HTTPS://EXAMPLE.ORG", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},   {"javascript:alert(1)", false},     {"itms-apps://itunes.apple.com/app/1", false},
        {"/bin/sh", false},              {"", false},                        {":nothing", false},
        {"http\n://x", false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.url);
        opened.clear();
        // Cleared so that a KD_EINVAL seen below must come from this call.
        kdSetError(0);
        ::testing::internal::CaptureStderr();
        const KDint result = kdOpenURL(row.url);
        const std::string log = ::testing::internal::GetCapturedStderr();
        // The log line is expected first, for refused links as well as opened ones.
        EXPECT_EQ(log.rfind(std::string("[system] open ") + row.url + "\n", 0), 0u) << log;
        if (row.opens)
        {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(opened, std::vector<std::string>{row.url});
        }
        else
        {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(kdGetError(), KD_EINVAL);
            EXPECT_TRUE(opened.empty());
        }
    }
    EXPECT_EQ(kdOpenURL(nullptr), -1);
}

TEST_F(KdOpenURL, LinkThatReadsLikeAFatalErrorDoesNotEndTheProcess)
{
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(kdOpenURL("fatal error: http://x"), -1);
    EXPECT_EQ(kdOpenURL("http://x/fatal error"), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[system] open fatal error: http://x\n"), std::string::npos) << log;
}

TEST_F(KdOpenURL, WorkerWaitsForTheMainThread)
{
    std::atomic<bool> done{false};
    // Neither outcome of kdOpenURL seen in these tests is -5, so a result that was never written
    // would show.
    KDint result = -5;
    std::thread worker([&] {
        result = kdOpenURL("https://example.org/from-worker");
        done = true;
    });
    // Gives the worker time to block. If it is slower than this, the two checks below still hold.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(opened.empty()) << "nothing opens before the main queue runs";
    EXPECT_FALSE(done) << "the worker waits for it";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The queued link opens when this thread pumps its loop; joining first would deadlock, with
    // each thread waiting for the other.
    while (!done && std::chrono::steady_clock::now() < deadline)
        kdPumpRunLoop();
    worker.join();
    EXPECT_EQ(result, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_TRUE(onMain[0]);
}

TEST_F(KdOpenURL, RealOpenerPassesTheLinkAsOneArgument)
{
    NSWorkspace::sharedWorkspace().setOpenerForTesting(nullptr);
    const std::string bin = root() + "/bin";
    std::filesystem::create_directories(bin);
    const std::string args = root() + "/args";
    WriteFile(bin + "/xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > " + args + ".tmp && mv " + args +
                                     ".tmp " + args + "\n");
    std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin";
    setenv("PATH", (bin + ":" + path).c_str(), 1);
    const std::string cwd = std::filesystem::current_path();
    // If a shell did run "touch y", the file would land here, where the last check looks for it.
    std::filesystem::current_path(root());

    EXPECT_EQ(kdOpenURL("http://x/a;touch y"), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!std::filesystem::exists(args) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(args);
    std::string count, first;
    std::getline(in, count);
    std::getline(in, first);
    EXPECT_EQ(count, "1");
    EXPECT_EQ(first, "http://x/a;touch y");
    EXPECT_FALSE(std::filesystem::exists(root() + "/y")) << "no shell ran the link";

    std::filesystem::current_path(cwd);
    setenv("PATH", path.c_str(), 1);
}

} // namespace
