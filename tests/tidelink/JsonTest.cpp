/*
 * Feeds small texts and files to the library's parsers and compares the values, the limits and the
 * reported errors. The JSON reader fills a map with a single level of raw texts, so a nested
 * object is parsed again from the value the first pass gave. Error lines are read by capturing
 * stderr around one failing call, so each capture is paired with a fetch.
 */
#include "TidelinkFolders.h"

#include "tidelink/Json.h"

#include <set>
#include <time.h>

namespace
{

using namespace tidelink;

class JsonTest : public TidelinkFolders
{
};

// Passes the length along, so the text may hold any byte and is bounded by its size.
bool Parse(const std::string& text, ConfigMap& map)
{
    return ParseJsonObject(text.data(), text.size(), map);
}

TEST_F(JsonTest, TheTopLevelIsReadAsRawTexts)
{
    // The literal is split because a raw string keeps a backslash as it stands, and the two bytes
    // of the accented letter need real escapes.
    const std::string text = R"({"x": {"date": "2013/05/30 12:00:00 GMT", "deep": [1, {"a": 2}]},
        "n": -12.5e3, "t": true, "s": "a\"b\u00e9", "list": [1, 2], "u": "caf)"
                             "\xc3\xa9"
                             R"(", "empty": ""})";
    ConfigMap map;
    ASSERT_TRUE(Parse(text, map));
    EXPECT_EQ(map["x"], R"({"date": "2013/05/30 12:00:00 GMT", "deep": [1, {"a": 2}]})");
    EXPECT_EQ(map["n"], "-12.5e3");
    EXPECT_EQ(map["t"], "true");
    EXPECT_EQ(map["s"], R"(a\"b\u00e9)") << "escapes stay as written";
    EXPECT_EQ(map["list"], "[1, 2]");
    EXPECT_EQ(map["u"], "caf\xc3\xa9");
    EXPECT_EQ(map["empty"], "");
    // Seven top-level keys: "date", "deep" and "a" stay inside their values.
    EXPECT_EQ(map.size(), 7u);

    ConfigMap inner;
    ASSERT_TRUE(Parse(map["x"], inner));
    EXPECT_EQ(ParseDate(inner["date"].c_str()), 1369915200);
}

// The cases cover control characters, unknown escapes, broken UTF-8, wrong brackets and texts that
// end too early. A text such as {"a": 1}} is wrong only after a complete pair, so pairs must not
// reach the map before the whole text is accepted.
TEST_F(JsonTest, MalformedTextAddsNothing)
{
    const char* const bad[] = {
        "{\"a\": \"tab\there\"}",
        "{\"a\": \"open}",
        "{\"a\": \"\\x\"}",
        "{\"a\": \"\x80\"}",
        "{\"a\": \"\xc3\"}",
        "{\"a\": \"\xe2\x82\"}",
        "{\"a\": \"\xf8\x80\x80\x80\"}",
        "{\"a\": 1\x01}",
        "{\"a\": 1}}",
        "{\"a\": 1",
        "{\"a\": @}",
        "{\"a\"}",
        "{\"a\": \"x\\",
    };
    for (const char* text : bad)
    {
        ConfigMap map{{"kept", "1"}};
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(Parse(text, map)) << text;
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] error: malformed JSON text\n") << text;
        EXPECT_EQ(map, (ConfigMap{{"kept", "1"}})) << text;
    }
}

TEST_F(JsonTest, SizeAndPairLimits)
{
    // The opening takes 7 bytes and the end 2, so the value is 9 shorter than the text: 65535
    // gives 65526. The size must be at least 9, or the subtraction would wrap around.
    const auto padded = [](KDsize size) {
        std::string text = "{\"a\": \"";
        text += std::string(size - text.size() - 2, 'x');
        return text + "\"}";
    };
    ConfigMap map;
    EXPECT_TRUE(Parse(padded(65535), map));
    EXPECT_EQ(map["a"].size(), 65535u - 9);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Parse(padded(65536), map));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] error: JSON text of 65536 bytes refused\n");

    // Repeated keys count as pairs too; short ones keep the text small.
    const auto pairs = [](int count) {
        // A pair takes 5 bytes and a comma, so 8192 pairs make 49153 bytes. That is below the size
        // limit, and the refusal comes from the count.
        std::string text = "{";
        for (int i = 0; i < count; ++i)
            text += (i ? "," : "") + std::string("\"a\":") + std::to_string(i % 10);
        return text + "}";
    };
    map.clear();
    EXPECT_TRUE(Parse(pairs(8191), map));
    EXPECT_EQ(map["a"], "0") << "the last pair wins";
    map.clear();
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(Parse(pairs(8192), map));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] error: malformed JSON text\n");
    EXPECT_TRUE(map.empty());
}

// Anything before the first brace is skipped, but after the object only white space may follow.
// The line break passes and the bracket of the callback does not.
TEST_F(JsonTest, FilesAreReadFromTheirFirstBrace)
{
    WriteFile(DataFile("reply.txt"), "callback( {\"token\": \"abc\"} )");
    ConfigMap map;
    EXPECT_FALSE(LoadJsonFile("data/reply.txt", map)) << "what follows the object is no JSON";
    WriteFile(DataFile("reply.txt"), "junk before {\"token\": \"abc\"}\n");
    EXPECT_TRUE(LoadJsonFile("data/reply.txt", map));
    EXPECT_EQ(map["token"], "abc");

    for (const char* text : {"", "no object here"})
    {
        WriteFile(DataFile("none.txt"), text);
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(LoadJsonFile("data/none.txt", map)) << text;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("[tidelink] "), std::string::npos);
    }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadJsonFile("data/missing.txt", map));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] can't read data/missing.txt\n");
}

TEST_F(JsonTest, DatesInUniversalAndLocalTime)
{
    // The local rows need a fixed zone with summer time, and tzset makes the change take effect.
    // Noon in May is 10:00 GMT, 7200 seconds less than the first row, and noon in January is 11:00
    // GMT. Month 13 rolls over to January 2014.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    struct Row
    {
        const char* text;
        TTime seconds;
    } const rows[] = {
        {"2013/05/30 12:00:00 GMT", 1369915200},
        {"2013/05/30 12:00:00 UTC", 1369915200},
        {"1970/01/01 00:00:00 GMT", 0},
        {"2013/05/30 GMT", 1369872000},
        {"2013/13/01 00:00:00 GMT", 1388534400},
        {"2013/05/30 12:00:00", 1369908000},
        {"2013/01/30 12:00:00", 1359543600},
    };
    for (const Row& row : rows)
        EXPECT_EQ(ParseDate(row.text), row.seconds) << row.text;
    for (const char* none : {"", "soon", "0/0/0 GMT"})
        EXPECT_LE(ParseDate(none), 0) << none;
    // The zone belongs to the whole process, so it is put back for later tests.
    unsetenv("TZ");
    tzset();
}

// The attribute picks the second html element, and without one the first match counts. White space
// at both ends of a section is cut, and a failed search empties the output. The first 20 bytes end
// inside "<title>", so that search must fail.
TEST_F(JsonTest, TagSections)
{
    const std::string page = "<html lang=\"en\"><title> Hi </title></html>\n"
                             "<html lang=\"de\">\n<title>\n Hallo\t</title><pre>x</pre></html>";
    std::string out = "stale";
    ASSERT_TRUE(ExtractTagSection(page.data(), page.size(), out, "html", "lang=\"de\""));
    EXPECT_EQ(out, "<title>\n Hallo\t</title><pre>x</pre>");
    ASSERT_TRUE(ExtractTagSection(page.data(), page.size(), out, "title", nullptr));
    EXPECT_EQ(out, "Hi");
    EXPECT_FALSE(ExtractTagSection(page.data(), page.size(), out, "body", nullptr));
    EXPECT_EQ(out, "");
    // The buffer's length bounds every search, whatever follows it.
    EXPECT_FALSE(ExtractTagSection(page.data(), 20, out, "title", nullptr));
}

TEST_F(JsonTest, DeviceIdentifiersAreRandomVersion4Uuids)
{
    std::set<std::string> seen;
    for (int i = 0; i < 1000; ++i)
    {
        // Room for 36 characters and the terminating zero.
        char uuid[37];
        ASSERT_TRUE(GenerateUuid(uuid));
        ASSERT_EQ(std::strlen(uuid), 36u);
        ASSERT_TRUE(HasForm(uuid, kUuidForm)) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

} // namespace
