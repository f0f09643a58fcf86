/*
 * Checks Foundation classes for language choice, XDG folders, bundle paths, os-release parsing,
 * memory size, date intervals and threads. Several tests walk a table of inputs and expected
 * results. Where a result depends on the environment, a ScopedEnv sets the variables first and has
 * to stay in scope during the calls under test. Environment variables and the page-count override
 * outlive a single call, so a test that changes them puts them back before it ends.
 */
#include "Platform/Foundation/NSBundle.h"
#include "Platform/Foundation/NSDate.h"
#include "Platform/Foundation/NSLocale.h"
#include "Platform/Foundation/NSPathUtilities.h"
#include "Platform/Foundation/NSProcessInfo.h"
#include "Platform/Foundation/NSThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <optional>
#include <string>

namespace
{

// Sets or clears environment variables for one test and puts the old values back.
class ScopedEnv
{
public:
    void set(const char* name, std::optional<std::string> value)
    {
        // getenv's pointer may go stale once setenv or unsetenv runs, so the old value is copied
        // into m_saved before the change.
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        // Newest first, so a name set twice ends at its original value: with HOME=a, then set to b
        // and c, the saved values are a and b, and undoing restores b, then a.
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
        {
            if (it->second)
                setenv(it->first.c_str(), it->second->c_str(), 1);
            else
                unsetenv(it->first.c_str());
        }
    }

private:
    // One entry per set() call, in call order; nullopt marks a variable that did not exist, which
    // is different from one that was empty.
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// The first non-empty variable in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG decides alone.
// LC_ALL=POSIX therefore gives "en" although LANG says de_DE, and ":de" gives "en" because its
// first list entry is empty. What follows the language is cut and the case lowered: "RU_ru"
// becomes "ru".
TEST(NSLocale, FirstSetVariableGivesTheLanguagePart)
{
    using V = std::optional<std::string>;
    struct Case
    {
        V language, lcAll, lcMessages, lang;
        const char* expected;
    };
    const Case cases[] = {
        {V(), V(), V(), V("de_DE.UTF-8"), "de"},
        {V("fr:de"), V("it_IT"), V(), V("de_DE"), "fr"},
        {V(), V("pt_BR.UTF-8@euro"), V("ru_RU"), V("de"), "pt"},
        {V(), V(), V("RU_ru"), V("de"), "ru"},
        {V(""), V(""), V(), V("es_ES"), "es"},
        {V(), V(), V(), V("C"), "en"},
        {V(), V("POSIX"), V(), V("de_DE"), "en"},
        {V(), V(), V(), V("C.UTF-8"), "en"},
        {V(), V(), V(), V(), "en"},
        {V(":de"), V(), V(), V("fr_FR"), "en"},
    };
    for (const Case& c : cases)
    {
        // Made anew for each row, and all four variables are set or cleared, so neither the host's
        // locale nor the previous row can decide the result.
        ScopedEnv env;
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        const auto languages = NSLocale::preferredLanguages();
        ASSERT_EQ(languages.size(), 1u);
        EXPECT_EQ(languages[0], c.expected) << (c.lang ? *c.lang : "(no LANG)");
    }
}

TEST(NSPathUtilities, ApplicationSupportAndCachesFollowTheXdgRules)
{
    using V = std::optional<std::string>;
    struct Case
    {
        NSSearchPathDirectory directory;
        V xdgValue;
        bool expandTilde;
        std::vector<std::string> expected;
    };
    // An XDG value counts only when it is an absolute path; an empty or relative one gives the
    // default below the home folder. Without tilde expansion the default keeps its "~", while an
    // absolute XDG value comes back unchanged.
    const Case cases[] = {
        {NSApplicationSupportDirectory, V(), true, {"/home/ada/.local/share"}},
        {NSApplicationSupportDirectory, V("/data/xdg"), true, {"/data/xdg"}},
        {NSApplicationSupportDirectory, V("relative/dir"), true, {"/home/ada/.local/share"}},
        {NSApplicationSupportDirectory, V(""), false, {"~/.local/share"}},
        {NSCachesDirectory, V(), true, {"/home/ada/.cache"}},
        {NSCachesDirectory, V("/var/cache/ada"), false, {"/var/cache/ada"}},
    };
    for (const Case& c : cases)
    {
        ScopedEnv env;
        // The trailing slash is deliberate: the expected paths have a single slash after "ada".
        env.set("HOME", "/home/ada/");
        env.set(c.directory == NSCachesDirectory ? "XDG_CACHE_HOME" : "XDG_DATA_HOME", c.xdgValue);
        EXPECT_EQ(NSSearchPathForDirectoriesInDomains(c.directory, NSUserDomainMask, c.expandTilde),
                  c.expected);
    }
    // A mask of 0 selects no domain, so the list is empty.
    EXPECT_TRUE(
        NSSearchPathForDirectoriesInDomains(NSApplicationSupportDirectory, NSSearchPathDomainMask(0), true)
            .empty());
}

TEST(NSPathUtilities, HomeFallsBackToThePasswordDatabase)
{
    ScopedEnv env;
    env.set("HOME", std::nullopt);
    EXPECT_FALSE(NSHomeDirectory().empty());
}

TEST(NSBundle, ResourcesSitBesideTheExecutableFolder)
{
    struct Case
    {
        const char* executable;
        const char* resources;
    };
    // The file name and its folder are dropped and "Resources" is added, so /usr/bin/tool gives
    // /usr/Resources without any .app folder. The second row shows that a "./" step is removed
    // from the path.
    const Case cases[] = {
        {"/opt/build/Corvane.app/Contents/MacOS/Corvane", "/opt/build/Corvane.app/Contents/Resources"},
        {"/opt/build/./Corvane.app/Contents/MacOS/Corvane", "/opt/build/Corvane.app/Contents/Resources"},
        {"/usr/bin/tool", "/usr/Resources"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NSBundle::bundleForExecutable(c.executable).resourcePath(), c.resources);
    // Where the test binary lies depends on the build, so only the form of the path is checked.
    const std::string& main = NSBundle::mainBundle().resourcePath();
    EXPECT_TRUE(main.ends_with("/Resources")) << main;
    EXPECT_NE(main.find('/'), std::string::npos);
}

TEST(NSProcessInfo, OsReleaseValues)
{
    // Covers double, single and missing quotes, an escaped quote, an empty value and a quote that
    // is never closed, whose value stops at the line end.
    const std::string file = "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n"
                             "NAME=\"Debian GNU/Linux\"\n"
                             "VERSION_ID=\"12\"\n"
                             "ID=debian\n"
                             "QUOTED='single'\n"
                             "ESCAPED=\"a\\\"b\"\n"
                             "UNENDED=\"open\n"
                             "EMPTY=\n";
    struct Row
    {
        const char* key;
        const char* value;
    };
    const Row rows[] = {
        {"NAME", "Debian GNU/Linux"}, {"VERSION_ID", "12"}, {"ID", "debian"}, {"QUOTED", "single"},
        {"ESCAPED", "a\"b"},         {"UNENDED", "open"}, {"EMPTY", ""},     {"MISSING", ""},
        {"NAM", ""}, // a prefix of a key is not the key
    };
    for (const Row& row : rows)
        EXPECT_EQ(NSProcessInfo::osReleaseValue(file, row.key), row.value) << row.key;
    EXPECT_EQ(NSProcessInfo::osReleaseValue("", "NAME"), "");
    // The lengths are given because a plain C string would stop at the embedded NUL. The 11 bytes
    // include the literal's own terminator after the closing quote, which must not become part of
    // the value.
    EXPECT_EQ(NSProcessInfo::osReleaseValue(std::string("NAME=\"x\0y\"", 11), "NAME"), std::string("x\0y", 3));
}

TEST(NSProcessInfo, PhysicalMemoryIsPagesTimesPageSize)
{
    NSProcessInfo& info = NSProcessInfo::processInfo();
    const uint64_t real = info.physicalMemory();
    EXPECT_GT(real, 0u);
    info.setPhysicalPagesForTesting(3);
    // Three pages give three times the page size, whatever that is on this machine; the next bound
    // only assumes pages smaller than 1 MiB.
    EXPECT_EQ(info.physicalMemory() % 3, 0u);
    EXPECT_LT(info.physicalMemory(), 3u * 1024 * 1024);
    // Zero drops the override and the real size is reported again. The checks above are EXPECTs,
    // so this line is reached even when one of them fails.
    info.setPhysicalPagesForTesting(0);
    EXPECT_EQ(info.physicalMemory(), real);
}

TEST(NSDate, IntervalsAreSignedSeconds)
{
    const NSDate a(NSDate::Clock::time_point(std::chrono::milliseconds(1500)));
    const NSDate b(NSDate::Clock::time_point(std::chrono::milliseconds(250)));
    // 1.5 s minus 0.25 s; both values are exact in binary, and swapping the operands only flips
    // the sign.
    EXPECT_DOUBLE_EQ(a.timeIntervalSinceDate(b), 1.25);
    EXPECT_DOUBLE_EQ(b.timeIntervalSinceDate(a), -1.25);
    EXPECT_LT(b.timeIntervalSinceNow(), 0.0);
}

TEST(NSThread, MainRunsOnItsOwnThreadOnce)
{
    class Worker : public NSThread
    {
    public:
        void main() override
        {
            id = std::this_thread::get_id();
            ++runs;
        }
        // Not atomic, so it may be read only after join().
        std::thread::id id;
        // Atomic, so that a second run on another thread would still be counted correctly.
        std::atomic<int> runs{0};
    };
    Worker worker;
    worker.setThreadPriority(0.85);
    worker.start();
    // A second start() must not run main() again, which the run count of 1 confirms after the
    // join.
    worker.start();
    worker.join();
    EXPECT_TRUE(worker.isFinished());
    EXPECT_EQ(worker.runs, 1);
    EXPECT_NE(worker.id, std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(worker.threadPriority(), 0.85);
}

} // namespace
