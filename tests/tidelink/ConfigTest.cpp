/*
 * Checks the configuration layer from outside: small texts are written to disk under the test's
 * data folder, loaded through the layer into a map, and the map is compared with what the reading
 * rules should give. The same fixture then covers the way back, from a map to a file, and the
 * changing of the running context's settings between LockConfig and CommitConfig. Since a load
 * adds to the map it is handed, the helper starts from an empty one while some tests pass a filled
 * map on purpose. The last test takes the string helpers on their own, without files.
 */
#include "TidelinkFolders.h"

#include "tidelink/Config.h"
#include "tidelink/kd/KDFormat.h"

namespace
{

using namespace tidelink;

class ConfigTest : public TidelinkFolders
{
protected:
    // The file written under "data/" and read back through the layer.
    ConfigMap Read(const std::string& text, EConfigSource source = EConfigSource::Local, const char* locale = "en_US")
    {
        // The text is written through DataFile but loaded by its "data/" name, so both must lead
        // to the same file. Each call replaces that file and fills a fresh map, so nothing from an
        // earlier Read shows up in a later one.
        WriteFile(DataFile("test.cfg"), text);
        ConfigMap map;
        EXPECT_TRUE(LoadConfigFileForLocale("data/test.cfg", map, locale, source));
        return map;
    }
};

TEST_F(ConfigTest, SectionsAreReadForTheLocalesTheyName)
{
    // The lines before the first section hold for every locale. For "de_DE" the section "de"
    // matches by language and its a=2 replaces a=1; for "en_US" and for no locale the section is
    // passed over and a stays 1.
    const std::string text = "a=1\n[de]\na=2\n";
    struct Row
    {
        const char* locale;
        const char* a;
    } const rows[] = {{"de_DE", "2"}, {"en_US", "1"}, {"", "1"}};
    for (const Row& row : rows)
        EXPECT_EQ(Read(text, EConfigSource::Local, row.locale)["a"], row.a) << "locale '" << row.locale << "'";

    // An empty name matches every locale but none when there is no locale; a name over 15
    // characters counts as empty; a later section overrides an earlier one.
    const std::string more = "a=0\n[]\na=any\n[en_GB]\na=gb\n[a_name_of_16_chr]\nb=long\n";
    // For "en_GB" the value goes 0, any, gb as the sections are read in turn. For "en_US" it stops
    // at any, because the en_GB section is skipped. The last section name has 16 characters, one
    // over the limit, so its b=long counts for "en_US" as well.
    EXPECT_EQ(Read(more, EConfigSource::Local, "en_GB")["a"], "gb");
    EXPECT_EQ(Read(more, EConfigSource::Local, "en_US")["a"], "any");
    EXPECT_EQ(Read(more, EConfigSource::Local, "en_US")["b"], "long");
    EXPECT_EQ(Read(more, EConfigSource::Local, "")["a"], "0");
    EXPECT_EQ(Read(more, EConfigSource::Local, "").count("b"), 0u);

    // The plain reader follows the layer's locale.
    setenv("KD_LOCALE", "de_DE", 1);
    // The variable has to be set before the locale is forgotten, so that the load below looks it
    // up anew and finds de_DE.
    kd::ForgetLocale();
    WriteFile(DataFile("locale.cfg"), text);
    ConfigMap map;
    ASSERT_TRUE(LoadConfigFile("data/locale.cfg", map));
    EXPECT_EQ(map["a"], "2");
}

TEST_F(ConfigTest, EntriesAndTheirValues)
{
    // Fixed values make the expected results independent of the account that runs the test.
    setenv("HOME", "/home/tester", 1);
    setenv("TIDELINK_TEST_SECRET", "hidden", 1);
    // Variables are expanded while the lines are read: b is "1!" because a is still 1 at that
    // point, and the later a=3 changes a alone. The blank before the first equals sign stays in
    // the key, while blanks and the carriage return around a value go. Only the first equals sign
    // divides, so g holds "x=y".
    const std::string text = "key = value\n"
                             "home=${HOME}/x\n"
                             "a=1\n"
                             "b=${a}!\n"
                             "c=${nowhere}\n"
                             "d=${open\n"
                             "e=\t padded \r\n"
                             "f=one\\ntwo\n"
                             "g=x=y\n"
                             "no equals sign\n"
                             "a=3\n"
                             "name=${KD_APP_NAME}\n"
                             "secret=${TIDELINK_TEST_SECRET}\n";
    // The two value columns differ only where a variable comes from the environment: a downloaded
    // file keeps ${HOME} and ${TIDELINK_TEST_SECRET} as text. KD_APP_NAME and names defined by
    // earlier lines are replaced for both sources.
    struct Row
    {
        const char* key;
        const char* local;
        const char* downloaded;
    } const rows[] = {
        {"key ", "value", "value"},
        {"home", "/home/tester/x", "${HOME}/x"},
        {"b", "1!", "1!"},
        {"c", "${nowhere}", "${nowhere}"},
        {"d", "${open", "${open"},
        {"e", "padded", "padded"},
        {"f", "one\ntwo", "one\ntwo"},
        {"g", "x=y", "x=y"},
        {"a", "3", "3"},
        {"name", "KD Test", "KD Test"},
        {"secret", "hidden", "${TIDELINK_TEST_SECRET}"},
    };
    ConfigMap local = Read(text);
    ConfigMap downloaded = Read(text, EConfigSource::Downloaded);
    for (const Row& row : rows)
    {
        EXPECT_EQ(local[row.key], row.local) << row.key;
        EXPECT_EQ(downloaded[row.key], row.downloaded) << row.key << " (downloaded)";
    }
    // Thirteen lines give eleven entries: the one without an equals sign adds none, and the second
    // a replaces the first. The size check catches surplus entries, which the lookups by key above
    // would not show.
    EXPECT_EQ(local.size(), std::size(rows));
}

TEST_F(ConfigTest, ExpansionIsBounded)
{
    // Neither value can ever be fully expanded: "self" gives itself back, and "twice" gives two
    // variables for one. The first needs a limit on the count, the second a limit on the length.
    ConfigMap map{{"self", "${self}"}, {"twice", "${twice}${twice}"}};
    std::string text = "${self}";
    // The text looks the same after every replacement, so the returned count is the only sign that
    // the work was done and stopped at 32.
    EXPECT_EQ(ExpandVariables(text, map), 32);
    EXPECT_EQ(text, "${self}");

    text = "${twice}";
    ExpandVariables(text, map);
    EXPECT_LE(text.size(), 4095u);

    // Lines already read serve as names: a value built from the one before it.
    ConfigMap read = Read("s=${s}${s}\ns=${s}${s}\n");
    // On the first line s has no value yet, so the text stays "${s}${s}". The second line finds
    // that value under the same name, and from there each replacement puts two variables in the
    // place of one.
    EXPECT_LE(read["s"].size(), 4095u);
}

TEST_F(ConfigTest, OverlongLinesAreSkippedWhole)
{
    // Without its line feed this line has 5000 bytes, well over the 4095 that fit. Dropping just
    // the overflow would leave an x entry with a shortened value, and reading must pick up again
    // exactly at "next=2".
    const std::string longLine = "x=" + std::string(4998, 'y') + "\n";
    ::testing::internal::CaptureStderr();
    ConfigMap map = Read("a=1\n" + longLine + "next=2\n" + "z=" + std::string(4500, 'q'));
    const std::string logged = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(map.count("x"), 0u);
    EXPECT_EQ(map.count("y"), 0u);
    // This line ends with the file and not with a line feed, so the reader has to notice the
    // excess length at the end of input too.
    EXPECT_EQ(map.count("z"), 0u) << "a long last line without a line feed";
    EXPECT_EQ(map["a"], "1");
    EXPECT_EQ(map["next"], "2");
    EXPECT_NE(logged.find("[tidelink] warning: data/test.cfg: lines over 4095 bytes skipped"), std::string::npos);

    // 4095 bytes and the line feed still make one line, with or without a carriage return.
    const std::string fits = "k=" + std::string(4093, 'v');
    // Two bytes of key and equals sign and 4093 of value make exactly 4095. With a carriage return
    // the line is one byte longer, and the line after it must still be read as its own.
    EXPECT_EQ(Read(fits + "\nafter=1\n")["k"].size(), 4093u);
    EXPECT_EQ(Read(fits + "\r\nafter=1\n")["after"], "1");
    EXPECT_EQ(Read(fits)["k"].size(), 4093u);
}

TEST_F(ConfigTest, UnreadableFilesLeaveTheMap)
{
    // The entry put in beforehand tells an untouched map from one that was cleared by the failed
    // load.
    ConfigMap map{{"kept", "1"}};
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(LoadConfigFile("data/missing.cfg", map));
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] can't read data/missing.cfg\n");
    EXPECT_EQ(map, (ConfigMap{{"kept", "1"}}));

    // Binary noise reads as whatever lines it happens to hold, and nothing else.
    WriteFile(DataFile("noise.cfg"), std::string("\0\xff[\x01=\x02\n\0=x\n", 11));
    EXPECT_TRUE(LoadConfigFile("data/noise.cfg", map));
    EXPECT_EQ(map["kept"], "1");
}

TEST_F(ConfigTest, WrittenFilesReadBackAsTheSameMap)
{
    // The value mixes both kinds of line ending. Each is written as a backslash and an n, so
    // "\r\n" loses its carriage return and comes back as a plain line feed; that is why the values
    // are compared with a text of their own and not with the map.
    const ConfigMap map{{"a", "1"}, {"multi", "one\ntwo\r\nthree"}, {"uuid", "x"}};
    ASSERT_TRUE(SaveConfigFile("data/out.cfg", map));
    EXPECT_EQ(Slurp(DataFile("out.cfg")), "a=1\nmulti=one\\ntwo\\nthree\nuuid=x\n");
    // The content goes through a temporary file beside the target, which must be gone once the
    // save has succeeded.
    EXPECT_FALSE(Exists(DataFile("out.cfg.tmp")));
    ConfigMap back;
    ASSERT_TRUE(LoadConfigFile("data/out.cfg", back));
    EXPECT_EQ(back["multi"], "one\ntwo\nthree");
    EXPECT_EQ(back.size(), map.size()) << "a line feed in a value must not make an entry of its own";
}

TEST_F(ConfigTest, SettingsAreSavedOnlyWhenChangedAndAFailedSaveKeepsTheOldFile)
{
    ASSERT_TRUE(StartContext(nullptr));
    const std::string before = Slurp(DataFile("tidelink.cfg"));
    ASSERT_NE(before, "(none)");

    // Each round has the same order: lock, set values while collecting in the flag whether one
    // differed, then commit with that flag. The commit follows even when nothing changed.
    LockConfig();
    bool changed = false;
    SetConfigValue(changed, "uuid", Context().settings["uuid"].c_str());
    EXPECT_FALSE(changed) << "the same value is no change";
    // With the file removed, a needless write would show, since it would bring the file back.
    std::filesystem::remove(DataFile("tidelink.cfg"));
    CommitConfig(changed);
    EXPECT_FALSE(Exists(DataFile("tidelink.cfg"))) << "nothing changed, nothing written";

    // Restores the starting content, so that the next commit has a file to replace.
    WriteFile(DataFile("tidelink.cfg"), before);
    LockConfig();
    SetConfigValue(changed, "token", "t1");
    EXPECT_TRUE(changed);
    CommitConfig(changed);
    EXPECT_NE(Slurp(DataFile("tidelink.cfg")).find("token=t1\n"), std::string::npos);
    const std::string saved = Slurp(DataFile("tidelink.cfg"));

    // The temporary file's place is taken, as when the disk refuses the write.
    std::filesystem::create_directories(DataFile("tidelink.cfg.tmp"));
    ::testing::internal::CaptureStderr();
    LockConfig();
    // The flag is still true from the save before and has to start again at false for this round.
    changed = false;
    SetConfigValue(changed, "token", "t2");
    CommitConfig(changed);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[tidelink] warning: can't save data/tidelink.cfg\n");
    EXPECT_EQ(Slurp(DataFile("tidelink.cfg")), saved);
    EXPECT_EQ(Context().settings["token"], "t2") << "the value stays in memory";
}

TEST_F(ConfigTest, TextTools)
{
    std::string text = "aXbXc";
    ReplaceAll(text, "X", "XX");
    EXPECT_EQ(text, "aXXbXXc") << "inserted text is not searched again";
    // An empty search text would match at every position, so it has to leave the text alone.
    ReplaceAll(text, "", "y");
    EXPECT_EQ(text, "aXXbXXc");

    // The second argument is a set of separator characters, not one separator text: a comma or a
    // blank ends a part, and runs of them give no empty parts.
    EXPECT_EQ(Split(",,a, b,,c,", ", "), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(Split(" , ", ", ").empty());
    EXPECT_EQ(Trim(" \t x y \n", " \t\n"), "x y");
    EXPECT_EQ(Trim("   ", " "), "");

    // The size counts the closing zero. "a b" would become "a%20b", but four bytes hold just three
    // characters, so "a%2" is left: the cut may fall inside an escape.
    struct Encoding
    {
        const char* text;
        KDsize size;
        const char* encoded;
    } const encodings[] = {
        {" /&", 64, "%20%2F%26"},
        {"aZ09-._~", 64, "aZ09-._~"},
        {"a&b c", 64, "a%26b%20c"},
        {"\xc3\xa9", 64, "%C3%A9"},
        {"a b", 4, "a%2"},
        {"ab", 2, "a"},
        {"ab", 1, ""},
    };
    for (const Encoding& row : encodings)
    {
        char out[64];
        // The filler makes a missing closing zero visible: the comparison would run on into the #
        // signs.
        std::memset(out, '#', sizeof out);
        UrlEncode(out, row.text, row.size);
        EXPECT_STREQ(out, row.encoded) << row.text << " in " << row.size;
    }

    // The scale goes before the extension, and scale 1 leaves the name as it is. A dot in a folder
    // name starts no extension, nor does one followed by text with a blank, so in those rows the
    // scale goes to the end.
    struct Scaled
    {
        const char* name;
        int scale;
        const char* scaled;
    } const names[] = {
        {"pic.png", 1, "pic.png"},
        {"pic.png", 2, "pic@2x.png"},
        {"pic", 2, "pic@2x"},
        {"site.v2/pic", 3, "site.v2/pic@3x"},
        {"site.v2/pic.jpg", 2, "site.v2/pic@2x.jpg"},
        {"my pic.a b", 2, "my pic.a b@2x"},
    };
    for (const Scaled& row : names)
        EXPECT_STREQ(ScaledImageName(row.name, row.scale), row.scaled) << row.name;
}

} // namespace
