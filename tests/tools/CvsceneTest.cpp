/*
 * Runs the CVSCENE program as a child process on small scenes written on the spot, and compares
 * its exit code and text with fixed expectations. Each test first makes a TempTree, writes the
 * hall scene under the relative folder game and hands that same path to the tool, which inherits
 * the working directory. WriteHall and kHallSummary form a pair: a change to the scene's layers,
 * items or fields must be matched in the expected text. In these tests exit code 1 goes with a
 * scene or script that fails, and 2 with unusable arguments or input paths.
 */
#include "Corvane/Core/File/TempTree.h"
#include "Support/LayerFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace
{

struct ToolRun
{
    // Stays -1 when the pipe cannot be opened or the tool dies from a signal, so such a run
    // matches none of the expected codes 0, 1 and 2.
    int code = -1;
    std::string out;
};

// The tool's exit code and standard output (standard error folded in when asked).
ToolRun RunTool(const std::string& args, bool withErrors = false)
{
    // Played scenes draw through SDL's offscreen driver, whose GL stack keeps buffers until exit.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 SDL_VIDEODRIVER=offscreen " +
                                std::string(CVSCENE) + " " + args + (withErrors ? " 2>&1" : " 2>/dev/null");
    ToolRun run;
    // The shell parses the whole command, so args may carry quotes; the --script texts depend on
    // this to keep their spaces and semicolons together.
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 4096> buffer;
    size_t n;
    // The pipe is drained to its end before pclose: a tool with more output than the pipe holds
    // would otherwise block or be cut off while writing.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code, so the code is taken out only after a
    // normal exit.
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// A small scene: a background, a door item over its picture layer, a close-up with its back
// layer and a hovered effect, a list, a dialogue and the scene's enter group.
void WriteHall(const std::string& data)
{
    // The numbers are x, y, width, height and an index that the summary shows multiplied by 100:
    // shelf/lamp_fx with 3 comes out as z=300 rect=520,110,20,30. ASSERT_TRUE requires a function
    // returning void, and a failure leaves just this helper.
    ASSERT_TRUE(
        test::WriteLayerFolder(data + "/data.dat/scenes/hall", {{"main/bg", 0, 0, 1024, 768, 0},
                                                                {"main/door", 100, 200, 50, 80, 1},
                                                                {"shelf/back", 500, 100, 200, 150, 2},
                                                                {"shelf/lamp_fx", 520, 110, 20, 30, 3}}));
    // Names tie the parts together: the state's image is the layer main/door, the list's entry is
    // the item door, and each field takes the layers whose names start with its mask, two for
    // main/ and two for shelf/.
    TempTree::Write(data + "/data.dat/scenes/hall.xml",
                    "<Scene ambient_sounds=\"forest\" is_frog=\"1\" exit_scene=\"street\">\n"
                    "  <OnEnter><SetState/></OnEnter>\n"
                    "  <Romashka name=\"list\"><RomashkaItem tag=\"k\" item=\"door\"/></Romashka>\n"
                    "  <Dialog id=\"talk\" start_text=\"hi\"/>\n"
                    "  <Item name=\"door\"><State name=\"normal\" image=\"main/door\"><OnClick/>"
                    "<OnUse target_item=\"shelf\" target_item_state=\"open\"/></State></Item>\n"
                    "  <Field name=\"main\" mask=\"main/\" type=\"x\"/>\n"
                    "  <Field name=\"shelf\" mask=\"shelf/\" border=\"1\"/>\n"
                    "</Scene>\n");
}

// The whole output is compared, so order and spacing count. Picture layers run from the highest z
// down, while a field's layers run from the lowest up. Some text has no direct counterpart in the
// XML: the state off of the door, the border=1 of main, the scene name put before the target in
// hall:shelf.open, and the 00 that numbers the OnUse action.
const char* const kHallSummary = "scene hall ambient=forest hog=1 exit_scene=street distortion=0\n"
                                 "picture data.dat/scenes/hall layers=4\n"
                                 "layer shelf/lamp_fx z=300 rect=520,110,20,30\n"
                                 "layer shelf/back z=200 rect=500,100,200,150\n"
                                 "layer main/door z=100 rect=100,200,50,80 used\n"
                                 "layer main/bg z=0 rect=0,0,1024,768\n"
                                 "item door start=normal\n"
                                 "  state normal layers=1 click=door.normal_OnClick complete= no_hint=0\n"
                                 "    slayer main/door z=100 at=100,200 flags=none kind=image\n"
                                 "    use hall:shelf.open action=door.normal_OnUse00 no_hint=0\n"
                                 "  state off layers=0 click= complete= no_hint=0\n"
                                 "field main mask=main/ border=1 layers=2 groups=0\n"
                                 "  flayer main/bg z=0 at=0,0 flags=none\n"
                                 "  flayer main/door z=100 at=100,200 flags=none item\n"
                                 "field shelf mask=shelf/ border=1 layers=2 groups=0\n"
                                 "  flayer shelf/back z=200 at=500,100 flags=brect\n"
                                 "  flayer shelf/lamp_fx z=300 at=520,110 flags=fx\n"
                                 "loose_layers 0\n"
                                 "list list entries=1 complete=\n"
                                 "dialog talk\n"
                                 "events enter=OnEnter complete_load= leave= photo_done=\n"
                                 "action OnEnter\n"
                                 "action door.normal_OnClick\n"
                                 "action door.normal_OnUse00\n"
                                 "popups 1\n";

TEST(Cvscene, PrintsTheSummaryFromAFolderAndFromAPack)
{
    TempTree tree;
    WriteHall("game");
    const ToolRun folder = RunTool("game hall");
    EXPECT_EQ(folder.code, 0);
    EXPECT_EQ(folder.out, kHallSummary);

    // The same data as the game's pack, the loose folder gone.
    const std::string pack = std::string(CVPACK) + " game/data.dat game/data.dat.dat >/dev/null 2>&1";
    ASSERT_EQ(std::system(pack.c_str()), 0);
    // With the folder renamed, the two runs below have just the pack to read: one names the pack
    // itself, the other names game and has to find the pack there.
    std::filesystem::rename("game/data.dat", "game/loose");
    const ToolRun packed = RunTool("game/data.dat.dat hall");
    EXPECT_EQ(packed.code, 0);
    EXPECT_EQ(packed.out, kHallSummary);
    const ToolRun viaFolder = RunTool("game hall");
    EXPECT_EQ(viaFolder.out, kHallSummary);
}

TEST(Cvscene, AFailedLoadPrintsItsErrorLine)
{
    TempTree tree;
    WriteHall("game");
    TempTree::Write("game/data.dat/scenes/broken.xml", "<Scene ambient_sounds=\"x\"><Item/></Scene>");
    // The broken scene gets real picture layers, so its item without a name is what stops the
    // load.
    std::filesystem::copy("game/data.dat/scenes/hall", "game/data.dat/scenes/broken",
                          std::filesystem::copy_options::recursive);
    const struct
    {
        const char* scene;
        const char* line;
    } cases[] = {
        {"nosuch", "Scene \"nosuch\" not loaded: Can't load file\n"},
        {"broken", "Scene \"broken\" not loaded: Items cannot be read (Attribute \"name\" not found)\n"},
    };
    for (const auto& c : cases)
    {
        // Both output streams are captured and compared as a whole, so any extra line on either
        // one fails the case.
        const ToolRun run = RunTool(std::string("game ") + c.scene, true);
        EXPECT_EQ(run.code, 1) << c.scene;
        EXPECT_EQ(run.out, c.line);
    }
    // A data path that does not exist and a missing scene name give 2, unlike the scene failures
    // above, which give 1.
    EXPECT_EQ(RunTool("nowhere hall").code, 2);
    EXPECT_EQ(RunTool("game").code, 2);
}

TEST(Cvscene, PlaysTheSceneOffScreen)
{
    TempTree tree;
    WriteHall("game");
    // The shelf opens and fades in; moves light the door of main only once the shelf has gone; the
    // press beside the shelf closes it after its fade.
    const ToolRun run =
        RunTool("game hall --open shelf --frames 80 --script \"0.1 move 510 110; 0.2 move 120 "
                "230; 0.6 click 20 20; 1.3 move 120 230\" --png out.png");
    EXPECT_EQ(run.code, 0) << run.out;
    // The changes come before the summary.
    // The game's cursor starts as the active arrow (kind 1), which the shelf's back keeps.
    EXPECT_EQ(run.out.substr(0, run.out.find("scene hall")), "0 cursor 1\n"
                                                             "0 push main\n"
                                                             "0 push shelf\n"
                                                             "6 hover shelf/back\n"
                                                             "12 hover -\n"
                                                             "69 pop shelf\n"
                                                             "78 hover main/door\n");
    EXPECT_GT(std::filesystem::file_size("out.png"), 0u);

    // Options that cannot be parsed, lack their value or are unknown give 2; a script with an
    // unknown action and a scene that does not load give 1.
    const struct
    {
        const char* args;
        int code;
    } bad[] = {
        {"game hall --frames -1", 2},
        {"game hall --frames x", 2},
        {"game hall --open", 2},
        {"game hall --colour red", 2},
        {"game hall --frames 1 --script \"0 wheel 3\"", 1},
        {"game nosuch --frames 1 --png x.png", 1},
    };
    for (const auto& c : bad)
        EXPECT_EQ(RunTool(c.args).code, c.code) << c.args;
}

TEST(Cvscene, SavesAndRestoresTheSceneState)
{
    TempTree tree;
    WriteHall("game");
    const ToolRun opened = RunTool("game hall --open shelf --frames 3 --state saved.xml");
    EXPECT_EQ(opened.code, 0);
    // The leading line break ties the match to a whole line, so exactly these two fields are open,
    // in this order.
    EXPECT_NE(opened.out.find("\nopen main,shelf\n"), std::string::npos) << opened.out;
    // The saved attribute holds shelf alone: main is open as well but is not listed.
    const std::string saved = TempTree::Read("saved.xml");
    EXPECT_NE(saved.find("draw_fields=\"shelf\""), std::string::npos) << saved;

    // A fresh run shows the close-up open again.
    const ToolRun restored = RunTool("game hall --restore saved.xml");
    EXPECT_EQ(restored.code, 0);
    // The count is 2 here against the 1 in kHallSummary, because the restored shelf is added to
    // main.
    EXPECT_NE(restored.out.find("popups 2\nopen main,shelf\n"), std::string::npos) << restored.out;

    // A state naming an item the scene no longer has still restores the rest.
    TempTree::Write("old.xml",
                    "<Scene cur_romashka=\"list\" draw_fields=\"shelf\"><Item name=\"gone\" state=\"x\"/>"
                    "<Romashka name=\"list\" done=\"0\"><RomashkaItem name=\"door\" complete=\"1\"/>"
                    "</Romashka></Scene>");
    // Standard error is included so that the message naming the unknown item can be checked.
    // Saving again in the same run shows that the list entry after that item was restored too.
    const ToolRun old = RunTool("game hall --restore old.xml --state again.xml", true);
    EXPECT_EQ(old.code, 0);
    EXPECT_NE(old.out.find("\"gone\""), std::string::npos) << old.out;
    EXPECT_NE(old.out.find("open main,shelf\n"), std::string::npos) << old.out;
    EXPECT_NE(TempTree::Read("again.xml").find("<RomashkaItem name=\"door\" complete=\"1\" />"),
              std::string::npos);

    // An option without its value and a state file that does not exist both count as unusable
    // arguments.
    EXPECT_EQ(RunTool("game hall --frames").code, 2);
    EXPECT_EQ(RunTool("game hall --restore missing.xml").code, 2);
}

TEST(Cvscene, PreparesEveryConfiguredScene)
{
    TempTree tree;
    WriteHall("game");
    // The cellar's box is used on the hall's door: the door becomes a use target with a hint id.
    ASSERT_TRUE(test::WriteLayerFolder("game/data.dat/scenes/cellar", {{"main/bg", 0, 0, 1024, 768, 0}}));
    TempTree::Write("game/data.dat/scenes/cellar.xml",
                    "<Scene ambient_sounds=\"x\"><Item name=\"box\"><State name=\"normal\" image=\"main/bg\">"
                    "<OnUse target_item=\"hall:door\" target_item_state=\"normal\"/></State></Item>"
                    "<Field name=\"main\" mask=\"main/\"/></Scene>");
    // Rewrites the configuration with the given hint switch. The scene list has a blank after a
    // comma, a name without a scene and a repeated name, to show how each is handled.
    const auto config = [](const std::string& hints)
    {
        TempTree::Write("game/res/game.xml",
                        "<Ini><Section name=\"Clusters\"><IniData key=\"Scenes\" "
                        "value=\"cellar, hall,nosuch,hall\"/></Section>"
                        "<Section name=\"GenerateHintIds\"><IniData key=\"Game\" value=\"" +
                            hints + "\"/></Section></Ini>");
    };
    config("1");
    const ToolRun run = RunTool("game --all");
    EXPECT_EQ(run.code, 1) << "a listed scene failed to load";
    // The blank before hall is dropped, nosuch gets an error line without ending the run, and the
    // second hall is reported again. The error line is on standard output, since this run discards
    // standard error.
    EXPECT_EQ(run.out, "scene cellar items=1 fields=1 use_targets=0 hint_ids=1\n"
                       "scene hall items=1 fields=2 use_targets=1 hint_ids=1\n"
                       "scene nosuch error Scene \"nosuch\" not loaded: Can't load file\n"
                       "scene hall items=1 fields=2 use_targets=1 hint_ids=1\n");
    // Same scenes with the switch off: no line may report a hint id any more.
    config("0");
    EXPECT_EQ(RunTool("game --all").out.find("hint_ids=1"), std::string::npos);
}

} // namespace
