/*
 * Runs tables of URLs, commands and strings through the functions that carry data between web
 * pages and the program, and compares the exact results. From page to program, ParseBridgeUrl
 * splits a navigation into a name and an argument, and AcceptContentCommand judges such a command
 * and may rewrite its argument in place. From program to page, JsStringContent and
 * LocalStorageScript build script text in which data has to stay data. The tests share only the
 * constant page directory and can run in any order.
 */
#include <gtest/gtest.h>

#include "tidelink/WebBridge.h"

namespace
{

using namespace tidelink;

const std::string kPages = "file:///cache/tidelink/site/";

TEST(WebBridge, NavigationsThatCarryCommands)
{
    const struct
    {
        // A ".." counts as climbing only as a whole path segment, also when written "%2e%2e";
        // "a..b.html" is a plain file name.
        const char* url;
        bool command;
        const char* name;
        const char* argument;
    } cases[] = {
        {"file:///cache/tidelink/site/index.html@close()", true, "close", ""},
        {"file:///cache/tidelink/site/index.html@ext(http://x/a(b)c)", true, "ext", "http://x/a(b)c"},
        {"file:///cache/tidelink/site/a.html@log(one@two)", true, "log", "one@two"},
        {"file:///cache/tidelink/site/a.html@exit", true, "exit", ""},
        {"file:///cache/tidelink/site/a.html@tab(x", true, "tab", ""},
        {"file:///cache/tidelink/site/a.html@tab)x(", true, "tab)x", ""},
        {"file:///cache/tidelink/site/sub/b.html@back()", true, "back", ""},
        // Remote pages, mail and user names: ordinary navigations.
        {"http://x/@ext(http://x)", false, "", ""},
        {"https://user@host/", false, "", ""},
        {"mailto:a@b", false, "", ""},
        // Outside the page directory, or climbing out of it.
        {"file:///cache/tidelink/other/a.html@close()", false, "", ""},
        {"file:///cache/tidelink/site/../x.html@close()", false, "", ""},
        {"file:///cache/tidelink/site/%2e%2e/x.html@close()", false, "", ""},
        {"file:///cache/tidelink/sitex/a.html@close()", false, "", ""},
        {"file:///cache/tidelink/site/a..b.html@close()", true, "close", ""},
        {"file:///cache/tidelink/site/index.html", false, "", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.url);
        const auto command = ParseBridgeUrl(c.url, kPages);
        // A wrong answer here ends the whole test. Rows that rightly carry no command leave
        // through the continue below, before the empty optional could be dereferenced.
        ASSERT_EQ(command.has_value(), c.command);
        if (!command)
            continue;
        EXPECT_EQ(command->name, c.name);
        EXPECT_EQ(command->argument, c.argument);
    }
    EXPECT_FALSE(ParseBridgeUrl(nullptr, kPages));
    // No known page directory: nothing is a command.
    EXPECT_FALSE(ParseBridgeUrl("file:///a.html@close()", ""));
    EXPECT_FALSE(ParseBridgeUrl("file:///a.html@close()", "/cache/"));
}

TEST(WebBridge, ContentCommandsAreChecked)
{
    // Names outside the known set are refused here, although the parser passes on whatever name it
    // finds. "ext" needs an http, https or mailto address, in upper or lower case; "tab" and
    // "goto" refuse paths that climb, encoded or not. For "log", control characters and leading
    // '!' are dropped while a later '!' stays: "a\nb\r!c\td" becomes "ab!cd".
    const struct
    {
        const char* name;
        const char* argument;
        bool accepted;
        // Compared for accepted rows only; what a refused command holds afterwards is left open.
        const char* argumentAfter;
    } cases[] = {
        {"stop", "", false, ""},
        {"ext", "file:///etc/passwd", false, ""},
        {"ext", "javascript:alert(1)", false, ""},
        {"ext", "", false, ""},
        {"ext", "http://x", true, "http://x"},
        {"ext", "HTTPS://x", true, "HTTPS://x"},
        {"ext", "mailto:a@b", true, "mailto:a@b"},
        {"log", "!crash", true, "crash"},
        {"log", "a\nb\r!c\td", true, "ab!cd"},
        {"log", "!!x", true, "x"},
        {"tab", "second.html", true, "second.html"},
        {"tab", "../../data/tidelink.cfg", false, ""},
        {"goto", "cache/tidelink/a.html", true, "cache/tidelink/a.html"},
        {"goto", "cache/tidelink/%2e%2e/x", false, ""},
        {"close", "", true, ""},
        {"back", "", true, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "(" + c.argument + ")");
        BridgeCommand command{c.name, c.argument};
        EXPECT_EQ(AcceptContentCommand(command), c.accepted);
        if (c.accepted)
        {
            EXPECT_EQ(command.argument, c.argumentAfter);
        }
    }
}

TEST(WebBridge, LogTextIsCutAt256Bytes)
{
    EXPECT_EQ(CleanLogText(std::string(300, 'a')), std::string(256, 'a'));
    // Cleaning comes before cutting: the three leading characters go first, so 256 and not 253
    // letters remain. The '!' counts as leading although a line break stands before it.
    EXPECT_EQ(CleanLogText("\n!\n" + std::string(300, 'b')), std::string(256, 'b'));
    EXPECT_EQ(CleanLogText(""), "");
}

TEST(WebBridge, TitlesStayInsideTheirString)
{
    // The result is meant to stand between quotes in a script. Both kinds of quote are escaped,
    // and '<' and '>' become \x3c and \x3e so that "</script>" cannot end the enclosing element.
    // Bytes beyond ASCII are escaped one at a time, which turns the two bytes of an accented
    // letter into two escapes.
    const struct
    {
        const char* title;
        const char* escaped;
    } cases[] = {
        {"Gallery", "Gallery"},
        {"a\"); alert(1); (\"", "a\\\"); alert(1); (\\\""},
        {"it's", "it\\'s"},
        {"back\\slash", "back\\\\slash"},
        {"</script><b>", "\\x3c/script\\x3e\\x3cb\\x3e"},
        {"two\nlines\r", "two\\nlines\\r"},
        {"caf\xC3\xA9", "caf\\xc3\\xa9"},
        {"\x01", "\\x01"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.title);
        EXPECT_EQ(JsStringContent(c.title), c.escaped);
    }
}

TEST(WebBridge, LocalStorageScript)
{
    const ConfigMap config = {{"ui.zoom", "1.5"}, {"udid", "ab-12"}, {"landing.page", "landing.html"}};
    // The entries come out sorted by key, not in the order given above. Each has a try of its own,
    // so a setItem that throws does not keep the later ones from being stored. The closing "ok" is
    // the value the evaluated script yields.
    EXPECT_EQ(LocalStorageScript(config),
              "with (window.localStorage) {\n"
              "setItem(\"tidelink\", \"live\");\n"
              "try {setItem(\"tidelink.\" + decodeURIComponent(\"landing.page\"), "
              "decodeURIComponent(\"landing.html\"));} catch(e) {}\n"
              "try {setItem(\"tidelink.\" + decodeURIComponent(\"udid\"), decodeURIComponent(\"ab-12\"));} catch(e) {}\n"
              "try {setItem(\"tidelink.\" + decodeURIComponent(\"ui.zoom\"), decodeURIComponent(\"1.5\"));} catch(e) "
              "{}\n"
              "\"ok\"}");

    // Quotes in keys and values end up percent-encoded, never as script.
    const std::string hostile = LocalStorageScript({{"k\"ey", "\"); alert(1); (\""}});
    EXPECT_NE(hostile.find("decodeURIComponent(\"k%22ey\")"), std::string::npos);
    EXPECT_NE(hostile.find("decodeURIComponent(\"%22%29%3B%20alert%281%29%3B%20%28%22\")"), std::string::npos);
    EXPECT_EQ(hostile.find("alert(1)"), std::string::npos);

    // Long values are cut at 8191 encoded bytes.
    const std::string script = LocalStorageScript({{"big", std::string(10000, 'x')}});
    // The first search alone would also match the tail of a longer run, so the second one is
    // needed to prove the upper bound. Finding the closing quote and brackets right behind the run
    // shows that the cut leaves the statement whole.
    EXPECT_NE(script.find(std::string(8191, 'x') + "\"));"), std::string::npos);
    EXPECT_EQ(script.find(std::string(8192, 'x')), std::string::npos);
}

} // namespace
