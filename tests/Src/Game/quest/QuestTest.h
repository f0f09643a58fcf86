#pragma once

// What the quest tests share: a temp folder as the game's data folder, the game object with a
// recording renderer, scene and picture writers, a log capture, and a scriptable action kind.

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "QuestElement.h"
#include "Support/LayerFolder.h"
#include "Src/Game/quest/QstScene.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class Game;

namespace render
{
class Graphics;
namespace test
{
class FakeRender;
}
} // namespace render

namespace quest_test
{

using test::LayerRow;

// The start question's picture set ("data.dat/gui/tutorial/question_dialog"): back, text line and
// the yes and no buttons with their three pictures each.
inline const std::vector<LayerRow>& QuestionDialogRows()
{
    static const std::vector<LayerRow> rows = {
        {"back", 10, 20, 300, 200, 0},
        {"text", 30, 40, 260, 80, 1},
        {"yes/changemode_in", 40, 150, 100, 40, 2},
        {"yes/changemode_ac", 40, 150, 100, 40, 3},
        {"yes/changemode_pr", 40, 150, 100, 40, 4},
        {"no/changemode_in", 180, 150, 100, 40, 5},
        {"no/changemode_ac", 180, 150, 100, 40, 6},
        {"no/changemode_pr", 180, 150, 100, 40, 7},
    };
    return rows;
}

// The renderer's texture resource under that key (render::Render::ImageKey) while it is loaded, else
// null: whether a picture is still decoded, and whether a second user got the very same one.
const void* LoadedTexture(const std::wstring& key);
std::vector<const void*> LoadedTextures(const std::vector<std::wstring>& keys);

// The game object (made once) with a fake renderer of its own, whose textures keep their hit masks.
Game* TheGame();
render::test::FakeRender& TheRender();
// One frame on the game's renderer; its replayed draws are kept in TheRender().draws.
void Frame(const std::function<void(render::Graphics&)>& draw);
// Every replayed quad's box (left, top, right, bottom), sorted.
std::vector<std::vector<int>> DrawnBoxes();
// Every replayed quad in drawing order: its box and its first vertex's colour.
struct DrawnQuad
{
    std::vector<int> box;
    uint32_t diffuse = 0;
};
std::vector<DrawnQuad> DrawnQuads();
// Frees the boards a scene switch gave the game (the frame manager deletes widgets late).
void DropBoards();


// A fresh data folder as the current directory, image containers registered, log captured.
class QuestTest : public ::testing::Test
{
protected:
    // Each test's data folder is its own: the game state's shared picture sets are opened anew in it
    // and go with it.
    QuestTest();
    ~QuestTest() override;

    static void WriteScene(const std::string& name, const std::string& xml);
    // The scene's picture as an exported layer folder.
    static void WritePicture(const std::string& name, const std::vector<LayerRow>& rows);
    // The failed-load lines written since the test began.
    std::vector<std::wstring> Errors() const;

    TempTree m_tree;
    LogCapture m_log;
};

// Registers the action kind "Fake" for as long as it lives. A Fake element's attributes: hit (the
// hit code), text (the out text), scene (the out name), flag, force_hint and third (the out flags
// it sets), want_hints (it asks for hint ids), updates (done after that many updates), name, fail
// (present: the read fails). Its running action saves the common attributes and updates_left.
class FakeActionKind
{
public:
    FakeActionKind();
    ~FakeActionKind();
};

// A scene that records the names of the actions it is asked to run, and runs none.
class RunRecordingScene : public Sexy::QstScene
{
public:
    using QstScene::QstScene;
    Sexy::QstAction* DoItemRunAction(Sexy::QstItem*, const std::wstring& name, bool, bool, bool, bool) override
    {
        runs.push_back(name);
        return nullptr;
    }
    std::vector<std::wstring> runs;
};

} // namespace quest_test
