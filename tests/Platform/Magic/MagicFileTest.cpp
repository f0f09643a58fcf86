// Effect files: opening, enumeration, emitter lookup, and rejection of bad input.

#include "MagicTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using namespace magic_test;

namespace
{

// The path is the full one from the top, so it can be handed to Magic_LoadEmitter once the walk is
// over.
struct Found
{
    std::string path;
    bool emitter;
};

// Walks a file the way the engine's loader does: recursion with one find record per level.
void Walk(HM_FILE file, const std::string& folder, const std::string& prefix, std::vector<Found>& out)
{
    // From here on the names found are relative to this folder. The top call passes an empty
    // string, which selects the top of the file.
    Magic_SetCurrentFolder(file, folder.c_str());
    MAGIC_FIND_DATA find{};
    for (const char* name = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER); name;
         name = Magic_FindNext(file, &find))
    {
        std::string path = prefix + name;
        out.push_back({path, find.emitter != 0});
        if (!find.emitter)
        {
            // The call enters the folder by its bare name and steps back out before it returns, so
            // the next name at this level is resolved in the right place. This level's own find
            // record is untouched by the deeper search.
            Walk(file, name, path + "/", out);
        }
    }
    // Undoes the step into the folder. For the top call it has no effect, as going up from the top
    // stays there, so a walk ends where it began.
    Magic_SetCurrentFolder(file, "..");
}

// The least an emitter needs to load: one particle type, on the first atlas.
const char* kEmitter = R"(<particles atlas="0"/>)";

// The name x occurs both in a and in a/b, which is allowed because names need to differ only
// within one folder. An emitter follows the inner folder, so a walk that failed to come back out
// would miss y.
std::string Nested()
{
    std::string e = kEmitter;
    return Effect("<emitter name=\"top\">" + e + "</emitter>" +
                  "<folder name=\"a\">"
                  "  <emitter name=\"x\">" +
                  e +
                  "</emitter>"
                  "  <folder name=\"b\"><emitter name=\"x\">" +
                  e +
                  "</emitter></folder>"
                  "  <emitter name=\"y\">" +
                  e +
                  "</emitter>"
                  "</folder>"
                  "<folder name=\"empty\"/>"
                  "<emitter name=\"last\">" +
                  e + "</emitter>");
}

} // namespace

TEST(MagicFile, ExampleOpensWithItsAtlasAndName)
{
    HM_FILE file = Open(ReadFile(ExamplePath()));
    ASSERT_GT(file, 0);
    EXPECT_STREQ(Magic_GetFileName(file), "fx");
    EXPECT_EQ(Magic_HasTextures(file), 0);
    ASSERT_EQ(Magic_GetStaticAtlasCount(file), 1);
    MAGIC_STATIC_ATLAS atlas{};
    ASSERT_EQ(Magic_GetStaticAtlas(file, 0, &atlas), MAGIC_SUCCESS);
    EXPECT_STREQ(atlas.file, "fx_atlas.png");
    EXPECT_EQ(atlas.width, 64);
    EXPECT_EQ(atlas.height, 64);
    // Valid indices run from 0 to the count minus 1, so with one atlas both 1 and -1 are refused.
    EXPECT_EQ(Magic_GetStaticAtlas(file, 1, &atlas), MAGIC_ERROR);
    EXPECT_EQ(Magic_GetStaticAtlas(file, -1, &atlas), MAGIC_ERROR);

    std::vector<Found> found;
    Walk(file, "", "", found);
    // Fatal, as the entries are indexed below. A folder is listed before what it holds.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].path, "ui");
    EXPECT_EQ(found[1].path, "ui/sparkle");
    EXPECT_EQ(found[2].path, "glow");
    // The path starts at the top, which works because the walk has returned there.
    EXPECT_GT(Magic_LoadEmitter(file, "ui/sparkle"), 0);
    EXPECT_GT(Magic_LoadEmitter(file, "glow"), 0);
}

TEST(MagicFile, NoNameGivesNull)
{
    HM_FILE file = Open(Effect(""));
    ASSERT_GT(file, 0);
    // A missing name is told apart from an empty one: the caller gets null and has to check for
    // it.
    EXPECT_EQ(Magic_GetFileName(file), nullptr);
}

TEST(MagicFile, AtlasIndicesRunOnAcrossFiles)
{
    HM_FILE first = Open(Effect(""));
    HM_FILE second = Open(Effect(""));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    MAGIC_STATIC_ATLAS a{}, b{};
    // The last of the first file's two atlases, so the next file's first one must follow directly.
    Magic_GetStaticAtlas(first, 1, &a);
    Magic_GetStaticAtlas(second, 0, &b);
    // Only the distance is compared, since other tests in the same process may have opened files
    // before.
    EXPECT_EQ(b.index, a.index + 1);

    // A rejected file takes no atlas numbers.
    EXPECT_EQ(Open("<effects version=\"1\"><atlas file=\"c.png\" width=\"1\"/></effects>"), 0);
    HM_FILE third = Open(Effect(""));
    MAGIC_STATIC_ATLAS c{};
    Magic_GetStaticAtlas(third, 0, &c);
    // The second file holds two numbers, b and b + 1, so the third starts at b + 2. Had the
    // rejected file kept a number, it would be b + 3.
    EXPECT_EQ(c.index, b.index + 2);
}

TEST(MagicFile, EnumerationIsDepthFirstInDocumentOrder)
{
    HM_FILE file = Open(Nested());
    ASSERT_GT(file, 0);
    std::vector<Found> found;
    Walk(file, "", "", found);
    std::vector<std::string> paths;
    for (const Found& f : found)
    {
        // The slash marks a folder, so a mix-up of the two kinds fails even when the name is
        // right.
        paths.push_back(f.path + (f.emitter ? "" : "/"));
    }
    EXPECT_EQ(paths,
              (std::vector<std::string>{"top", "a/", "a/x", "a/b/", "a/b/x", "a/y", "empty/", "last"}));
}

TEST(MagicFile, FindModeSelectsKinds)
{
    HM_FILE file = Open(Nested());
    Magic_SetCurrentFolder(file, "");
    struct Case
    {
        int mode;
        std::vector<std::string> names;
    };
    // Only the direct children of the current folder are found, so x and y inside a don't appear.
    // A mode of 0 asks for no kind, and the first call already answers null.
    for (const Case& c :
         {Case{MAGIC_FOLDER, {"a", "empty"}}, Case{MAGIC_EMITTER, {"top", "last"}}, Case{0, {}}})
    {
        MAGIC_FIND_DATA find{};
        std::vector<std::string> names;
        for (const char* n = Magic_FindFirst(file, &find, c.mode); n; n = Magic_FindNext(file, &find))
        {
            names.push_back(n);
        }
        EXPECT_EQ(names, c.names) << "mode " << c.mode;
    }
    // After the end, the record keeps answering null.
    MAGIC_FIND_DATA find{};
    Magic_FindFirst(file, &find, MAGIC_EMITTER);
    // Runs the search to its end, so that the call below is one past it.
    while (Magic_FindNext(file, &find))
    {
    }
    EXPECT_EQ(Magic_FindNext(file, &find), nullptr);
}

TEST(MagicFile, FolderPaths)
{
    HM_FILE file = Open(Nested());
    ASSERT_EQ(Magic_SetCurrentFolder(file, ""), MAGIC_SUCCESS);
    EXPECT_EQ(Magic_SetCurrentFolder(file, ".."), MAGIC_SUCCESS) << "back out of the top stays at the top";
    EXPECT_GT(Magic_LoadEmitter(file, "top"), 0);

    // A path may name several levels at once, from the current folder down.
    ASSERT_EQ(Magic_SetCurrentFolder(file, "a/b"), MAGIC_SUCCESS);
    EXPECT_GT(Magic_LoadEmitter(file, "x"), 0);
    EXPECT_EQ(Magic_LoadEmitter(file, "top"), 0) << "names are looked up in the current folder";
    // A leading slash starts from the top, whatever the current folder is.
    EXPECT_GT(Magic_LoadEmitter(file, "/top"), 0);
    // Goes up from a/b to a and finds y there. Looking an emitter up by path doesn't change the
    // current folder.
    EXPECT_GT(Magic_LoadEmitter(file, "../y"), 0);

    EXPECT_EQ(Magic_SetCurrentFolder(file, "nowhere"), MAGIC_ERROR);
    EXPECT_GT(Magic_LoadEmitter(file, "x"), 0) << "a failed change keeps the folder";
    // The first part exists and the second doesn't. The path has to resolve as a whole.
    EXPECT_EQ(Magic_SetCurrentFolder(file, "/a/missing"), MAGIC_ERROR);
    EXPECT_EQ(Magic_SetCurrentFolder(file, nullptr), MAGIC_ERROR);

    ASSERT_EQ(Magic_SetCurrentFolder(file, "/a"), MAGIC_SUCCESS);
    EXPECT_EQ(Magic_LoadEmitter(file, "b"), 0) << "a folder is not an emitter";
    // A path fails on a missing folder just as on a missing emitter.
    EXPECT_EQ(Magic_LoadEmitter(file, "nope/x"), 0);
    EXPECT_EQ(Magic_LoadEmitter(file, nullptr), 0);
}

TEST(MagicFile, MalformedFilesAreRejected)
{
    const std::string e = "<emitter name=\"e\"><particles/></emitter>";
    struct Case
    {
        const char* what;
        std::string text;
    };
    // These are faults in the structure: the root, the atlases, the folders and the names. Each
    // makes the whole file fail to open, while a fault inside an emitter shows only when that
    // emitter is loaded.
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "hello"},
        {"unclosed", "<effects version=\"1\"><folder name=\"a\">"},
        {"wrong root", "<effect version=\"1\"/>"},
        {"no version", "<effects/>"},
        {"future version", "<effects version=\"2\"/>"},
        {"bad version", "<effects version=\"one\"/>"},
        {"unknown root attribute", "<effects version=\"1\" size=\"3\"/>"},
        {"atlas without height", "<effects version=\"1\"><atlas file=\"a.png\" width=\"4\"/></effects>"},
        {"atlas without file", "<effects version=\"1\"><atlas width=\"4\" height=\"4\"/></effects>"},
        {"atlas of size 0", "<effects version=\"1\"><atlas file=\"a\" width=\"0\" height=\"4\"/></effects>"},
        {"unknown element", Effect("<sprite name=\"s\"/>")},
        {"folder without name", Effect("<folder/>")},
        {"folder name with slash", Effect("<folder name=\"a/b\"/>")},
        {"folder named ..", Effect("<folder name=\"..\"/>")},
        {"emitter without name", Effect("<emitter><particles/></emitter>")},
        {"same name twice in a folder", Effect(e + e)},
        {"folder and emitter of one name", Effect(e + "<folder name=\"e\"/>")},
        {"folders nested beyond the parser's depth", Effect(
                                                         []
                                                         {
                                                             std::string deep;
                                                             // Built from the inside out, each round wrapping one
                                                             // more folder around the text so far. At 200 levels
                                                             // the text is well formed and fails for its depth
                                                             // alone.
                                                             for (int i = 0; i < 200; ++i)
                                                             {
                                                                 deep = "<folder name=\"f\">" + deep +
                                                                        "</folder>";
                                                             }
                                                             return deep;
                                                         }())},
        {"atlas inside a folder",
         Effect("<folder name=\"f\"><atlas file=\"a\" width=\"1\" height=\"1\"/></folder>")},
    };
    for (const Case& c : cases)
    {
        // A handle is positive, so 0 is the answer for a file that didn't open.
        EXPECT_EQ(Open(c.text), 0) << c.what;
    }
    EXPECT_EQ(Magic_OpenFileInMemory(nullptr), 0);
}

TEST(MagicFile, RejectionIsLoggedWithTheLine)
{
    // Has to start before the file is opened and be fetched before the checks, which print the
    // text on failure.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Open("<effects version=\"1\">\n\n<atlas file=\"a\" width=\"-3\" height=\"4\"/></effects>"), 0);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("line 3"), std::string::npos) << log;
    EXPECT_NE(log.find("width"), std::string::npos) << log;
}

TEST(MagicFile, BadEmittersAreListedButDoNotLoad)
{
    struct Case
    {
        const char* what;
        std::string emitter;
    };
    // The ends are exclusive: with a duration of 100, neither interval 1 nor a burst may sit at
    // 100. A frame at x 40 that is 32 wide ends at 72, past the atlas edge. NaN and infinity are
    // listed apart from plain text because number parsers commonly accept them.
    const Case cases[] = {
        {"no particles", "<emitter name=\"e\"/>"},
        {"interval1 not before the end",
         "<emitter name=\"e\" duration=\"100\" interval1=\"100\"><particles/></emitter>"},
        {"loop mode 3", "<emitter name=\"e\" loop=\"3\"><particles/></emitter>"},
        {"step of 0", "<emitter name=\"e\" step=\"0\"><particles/></emitter>"},
        {"negative seed", "<emitter name=\"e\" seed=\"-1\"><particles/></emitter>"},
        {"not a number", "<emitter name=\"e\" x=\"abc\"><particles/></emitter>"},
        {"NaN", "<emitter name=\"e\" x=\"nan\"><particles/></emitter>"},
        {"infinity", "<emitter name=\"e\" y=\"inf\"><particles/></emitter>"},
        {"unknown attribute", "<emitter name=\"e\" colour=\"1\"><particles/></emitter>"},
        {"unknown child", "<emitter name=\"e\"><particles/><smoke/></emitter>"},
        {"undeclared atlas", "<emitter name=\"e\"><particles atlas=\"2\"/></emitter>"},
        {"bad blend", "<emitter name=\"e\"><particles blend=\"screen\"/></emitter>"},
        {"bad frames mode", "<emitter name=\"e\"><particles frames=\"loop\"/></emitter>"},
        {"max 0", "<emitter name=\"e\"><particles max=\"0\"/></emitter>"},
        {"too many particles",
         "<emitter name=\"e\"><particles max=\"9000\"/><particles max=\"9000\"/></emitter>"},
        {"negative life", "<emitter name=\"e\"><particles life=\"-5\"/></emitter>"},
        {"spread over 360", "<emitter name=\"e\"><particles spread=\"400\"/></emitter>"},
        {"burst after the end",
         "<emitter name=\"e\" duration=\"100\"><particles><burst at=\"100\"/></particles></emitter>"},
        {"burst over max",
         "<emitter name=\"e\"><particles max=\"4\"><burst count=\"5\"/></particles></emitter>"},
        {"frame outside the atlas",
         "<emitter name=\"e\"><particles><frame x=\"40\" y=\"0\" w=\"32\" h=\"8\"/></particles></emitter>"},
        {"frame of width 0",
         "<emitter name=\"e\"><particles><frame x=\"0\" y=\"0\" w=\"0\" h=\"8\"/></particles></emitter>"},
        {"keys out of order", "<emitter name=\"e\"><particles><size t=\"0.5\" v=\"1\"/><size t=\"0.2\" "
                              "v=\"1\"/></particles></emitter>"},
        {"key beyond the life",
         "<emitter name=\"e\"><particles><size t=\"1.5\" v=\"1\"/></particles></emitter>"},
        {"short colour",
         "<emitter name=\"e\"><particles><color t=\"0\" argb=\"FFFFFF\"/></particles></emitter>"},
        {"colour not hex",
         "<emitter name=\"e\"><particles><color t=\"0\" argb=\"FFFFFFFG\"/></particles></emitter>"},
        {"colour missing", "<emitter name=\"e\"><particles><color t=\"0\"/></particles></emitter>"},
    };
    for (const Case& c : cases)
    {
        // A good emitter follows the bad one, to show that the fault stays with its own emitter.
        HM_FILE file = Open(Effect(c.emitter + "<emitter name=\"ok\"><particles/></emitter>"));
        ASSERT_GT(file, 0) << c.what;
        std::vector<Found> found;
        Walk(file, "", "", found);
        // Both are listed, as finding names doesn't check what is inside the emitters.
        EXPECT_EQ(found.size(), 2u) << c.what;
        // Starts after the file is open, so the text caught is from the loading alone.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Magic_LoadEmitter(file, "e"), 0) << c.what;
        std::string log = testing::internal::GetCapturedStderr();
        // The message has to name the emitter, in quotes, so that it can be found in a file with
        // many.
        EXPECT_NE(log.find("\"e\""), std::string::npos) << c.what << ": " << log;
        EXPECT_GT(Magic_LoadEmitter(file, "ok"), 0) << c.what;
    }
}

// Every prefix of a real file, and every single-byte corruption of it, opens or fails without harm.
TEST(MagicFile, TruncatedAndCorruptedExampleNeverCrashes)
{
    const std::string text = ReadFile(ExamplePath());
    ASSERT_FALSE(text.empty());
    // The end of the closing tag, not of the text. What follows it may be a mere line break, and a
    // prefix without that would still be a whole file.
    const size_t whole = text.rfind("</effects>") + std::strlen("</effects>");
    int opened = 0;
    for (size_t n = 0; n < whole; ++n)
    {
        // Adds 1 for a prefix that opened. The longest one tried lacks just the final bracket.
        opened += Open(text.substr(0, n)) > 0;
    }
    EXPECT_EQ(opened, 0) << "a truncated file is never whole";

    // Markup characters, a digit, a sign, a letter, a control character and a byte that is not
    // valid UTF-8. As an array without a terminating zero, its size is exactly the nine entries.
    const char junk[] = {'<', '>', '"', '/', '0', '-', 'z', '\x01', '\xff'};
    // Moves on by 7 bytes while the junk is picked by n modulo 9. As 7 and 9 share no factor, all
    // nine characters come round in turn.
    for (size_t n = 0; n < text.size(); n += 7)
    {
        std::string bad = text;
        bad[n] = junk[n % sizeof junk];
        HM_FILE file = Open(bad);
        if (file <= 0)
        {
            // Refusing the file is as good a result as opening it.
            continue;
        }
        std::vector<Found> found;
        Walk(file, "", "", found);
        for (const Found& f : found)
        {
            // Null or 0 from here on is fine too: a file may open although one of its emitters is
            // damaged.
            HM_EMITTER e = f.emitter ? Magic_LoadEmitter(file, f.path.c_str()) : 0;
            if (e > 0)
            {
                Magic_EmitterToInterval1(e, 1.0f, nullptr);
                Magic_Update(e, 100.0);
                // The result is not used. Drawing walks each list and quad, which is what a wrong
                // count or frame would upset.
                Draw(e);
                Magic_UnloadEmitter(e);
            }
        }
    }
}

TEST(MagicFile, InvalidHandlesAreHarmless)
{
    // Zero, a negative number and one far above any handle in use.
    for (int h : {0, -1, 1 << 20})
    {
        MAGIC_STATIC_ATLAS atlas{};
        MAGIC_FIND_DATA find{};
        MAGIC_POSITION pos{};
        MAGIC_RENDERING list{};
        float dir = 0.0f;
        // Each kind of result has its own neutral value: 0 for counts and handles, null for names,
        // false for questions and MAGIC_ERROR for actions.
        EXPECT_EQ(Magic_GetStaticAtlasCount(h), 0);
        EXPECT_EQ(Magic_GetStaticAtlas(h, 0, &atlas), MAGIC_ERROR);
        EXPECT_EQ(Magic_GetFileName(h), nullptr);
        EXPECT_EQ(Magic_SetCurrentFolder(h, ""), MAGIC_ERROR);
        EXPECT_EQ(Magic_FindFirst(h, &find, 3), nullptr);
        EXPECT_EQ(Magic_FindNext(h, &find), nullptr);
        EXPECT_EQ(Magic_LoadEmitter(h, "e"), 0);
        EXPECT_EQ(Magic_DuplicateEmitter(h), 0);
        EXPECT_EQ(Magic_UnloadEmitter(h), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetInterpolationMode(h, true), MAGIC_ERROR);
        EXPECT_FALSE(Magic_IsInterpolationMode(h));
        EXPECT_EQ(Magic_SetLoopMode(h, 1), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetRandomMode(h, true), MAGIC_ERROR);
        EXPECT_EQ(Magic_GetUpdateTime(h), 0.0);
        EXPECT_EQ(Magic_Restart(h), MAGIC_ERROR);
        EXPECT_FALSE(Magic_IsInterval1(h));
        EXPECT_EQ(Magic_EmitterToInterval1(h, 1.0f, nullptr), MAGIC_ERROR);
        EXPECT_FALSE(Magic_InInterval(h));
        // False reads as "finished", so a loop that plays until then ends by itself.
        EXPECT_FALSE(Magic_Update(h, 16.0));
        EXPECT_EQ(Magic_Stop(h), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetInterrupt(h, true), MAGIC_ERROR);
        EXPECT_FALSE(Magic_IsInterrupt(h));
        EXPECT_EQ(Magic_GetEmitterPosition(h, &pos), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetEmitterPositionMode(h, true), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetEmitterPosition(h, &pos), MAGIC_ERROR);
        EXPECT_EQ(Magic_SetEmitterDirection(h, &dir), MAGIC_ERROR);
        EXPECT_EQ(Magic_CreateFirstRenderedParticlesList(h, &list), MAGIC_ERROR);
        // Drawing loops run while the count is above 0, so a failed call must leave it at 0 for
        // them to end.
        EXPECT_EQ(list.count, 0);
        EXPECT_EQ(Magic_CreateNextRenderedParticlesList(&list), MAGIC_ERROR);
        EXPECT_EQ(list.count, 0);
    }
    HM_FILE file = Open(Effect(""));
    EXPECT_EQ(Magic_FindFirst(file, nullptr, 3), nullptr);
    MAGIC_FIND_DATA forged{};
    // A find record is plain data in the caller's hands, so the folder number in it has to be
    // checked against the file before use.
    forged.folder = 99;
    forged.mode = 3;
    EXPECT_EQ(Magic_FindNext(file, &forged), nullptr);
    MAGIC_PARTICLE_VERTEXES q{};
    // The calls on bad handles above opened no list, so there is nothing to hand out.
    EXPECT_EQ(Magic_GetNextParticleVertexes(&q), MAGIC_ERROR) << "no list is open";
}

// The format description shows the example file; the two must not drift apart.
TEST(MagicFile, DocumentedExampleIsTheTestFile)
{
    const std::string doc = ReadFile(std::string(CORVANE_SOURCE_DIR) + "/docs/particle-effects.md");
    // Includes the line break, so the text begins with the first character of the example.
    const std::string fence = "```xml\n";
    size_t begin = doc.find(fence);
    ASSERT_NE(begin, std::string::npos);
    // Steps over the fence itself. The first such block in the document has to be the example.
    begin += fence.size();
    size_t end = doc.find("```", begin);
    ASSERT_NE(end, std::string::npos);
    // Compared byte for byte. The break before the closing fence belongs to the text, so the file
    // has to end with one too.
    EXPECT_EQ(doc.substr(begin, end - begin), ReadFile(ExamplePath()));
}
