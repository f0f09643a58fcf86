// The demo game as the engine sees it: with "data.dat/" on the pack, every generated file is found
// where the game looks, and the picture sets, the video and the texts read as they should.

// GCC 12 takes std::regex's own std::function members for uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"
#include "Corvane/Core/Widget/Dialog.h"
#include "Corvane/Core/Widget/DialogEffects.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/progress/ScenesInfo.h"

#include "Support/FakeRender.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

struct Row
{
    std::string path;
    std::string where;
};

// The generator's manifest: a JSON list of {"path": ..., "where": ...} with sorted keys.
std::vector<Row> Manifest()
{
    std::ifstream in(CORVANE_DEMO_DIR "/manifest.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    const std::regex row("\"path\": \"([^\"]+)\",\\s*\"where\": \"(pack|disk)\"");
    std::vector<Row> rows;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), row); it != std::sregex_iterator(); ++it)
        rows.push_back({(*it)[1], (*it)[2]});
    return rows;
}

class DemoData : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        file::FileManager* files = file::FileManager::Instance();
        ASSERT_EQ(files->ChangeDirectory(base::StringToWString(CORVANE_DEMO_RESOURCES, 1)), CV_OK);
        files->archives[L"data.dat/"] = L"data.dat.dat";
        file::RegisterImageContainers();
    }
    static file::FileManager* Files() { return file::FileManager::Instance(); }
    // As the game reads data: through the pack for "data.dat/" paths.
    static base::Stream* OpenData(const std::wstring& path)
    {
        std::unique_ptr<file::FileInfo> info(Files()->CreateFileInfo(path));
        return info ? info->Open() : nullptr;
    }
};

TEST_F(DemoData, EveryGeneratedFileIsFoundWhereTheGameLooks)
{
    const std::vector<Row> rows = Manifest();
    ASSERT_GT(rows.size(), 20u);
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.path);
        const std::wstring path = base::StringToWString(row.path, 1);
        std::unique_ptr<base::Stream> stream;
        if (row.where == "pack")
        {
            EXPECT_TRUE(Files()->IsFileExist(path));
            stream.reset(OpenData(path));
        }
        else
        {
            // Read by their plain path (layered pictures, the plain folders): not through the pack.
            stream.reset(Files()->FileManagerOSX::Open(path));
        }
        ASSERT_NE(stream, nullptr);
        EXPECT_GT(stream->GetSize(), 0u);
    }
}

TEST_F(DemoData, PictureSetsHaveTheirLayersAndGroups)
{
    struct Expected
    {
        const wchar_t* name;
        int x, y, width, height;
    };
    struct Case
    {
        const wchar_t* set;
        const wchar_t* absolutPath;
        std::vector<Expected> layers;
    };
    const Case cases[] = {
        {L"data.dat/gui/test_card",
         L"data.dat/gui/test_card.psd/",
         {{L"quadrants/top_left", 0, 0, 512, 384},
          {L"quadrants/top_right", 512, 0, 512, 384},
          {L"quadrants/bottom_left", 0, 384, 512, 384},
          {L"quadrants/bottom_right", 512, 384, 512, 384},
          {L"centre/block", 384, 320, 256, 128}}},
        {L"data.dat/gui/colour_bars",
         L"data.dat/gui/colour_bars/",
         {{L"bars/cyan", 0, 0, 64, 96}, {L"bars/magenta", 64, 0, 64, 96}, {L"bars/white", 128, 0, 64, 96}}},
        {L"data.dat/gui/demo_layers",
         L"data.dat/gui/demo_layers/",
         {{L"opaque", 100, 100, 64, 64}, {L"half", 200, 100, 64, 64}, {L"hole", 300, 100, 64, 64},
          {L"wide", 400, 100, 100, 50}}},
        {L"data.dat/gui/dialog_yes_no_final",
         L"data.dat/gui/dialog_yes_no_final/",
         {{L"back", 0, 0, 560, 260},
          {L"text", 30, 24, 500, 80},
          {L"profile", 40, 116, 480, 44},
          {L"profile_text", 52, 120, 456, 36},
          {L"yes/changemode_in", 90, 180, 150, 56},
          {L"yes/changemode_ac", 90, 180, 150, 56},
          {L"yes/changemode_pr", 90, 180, 150, 56},
          {L"no/changemode_in", 320, 180, 150, 56},
          {L"no/changemode_ac", 320, 180, 150, 56},
          {L"no/changemode_pr", 320, 180, 150, 56}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(base::WStringToString(c.set, 1));
        // With the pack registered: the layer folder from the pack, the layered file beside it.
        std::unique_ptr<file::ImageContainer> set(Files()->OpenImageContainer(c.set));
        ASSERT_NE(set, nullptr);
        EXPECT_EQ(set->GetAbsolutPath(), std::wstring(c.absolutPath));
        for (const Expected& e : c.layers)
        {
            SCOPED_TRACE(base::WStringToString(e.name, 1));
            const base::ImageInfo* info = set->GetImageInfo(e.name);
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->x, e.x);
            EXPECT_EQ(info->y, e.y);
            EXPECT_EQ(info->width, e.width);
            EXPECT_EQ(info->height, e.height);
            EXPECT_TRUE(info->hasImage);
        }
    }
    // The test card's bottom layer is its background, not an image of the set.
    std::unique_ptr<file::ImageContainer> card(Files()->OpenImageContainer(L"data.dat/gui/test_card"));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->GetImageInfo(L"background"), nullptr);
    EXPECT_NE(card->GetImageInfo(L"centre/label"), nullptr);
}

TEST_F(DemoData, TheIntroVideoDecodesFromThePack)
{
    video::TheoraVideoStream stream;
    ASSERT_EQ(stream.Open(OpenData(L"data.dat/video/01_Intro.ogv")), CV_OK);
    // The coded frame: the 682 x 384 picture rounded up to whole macroblocks.
    EXPECT_EQ(stream.GetWidth(), 688);
    EXPECT_EQ(stream.GetHeight(), 384);
    bool finished = false;
    int frames = 0;
    while (!finished && frames < 1000)
    {
        EXPECT_EQ(stream.DecodeNextFrame(finished), CV_OK);
        frames += finished ? 0 : 1;
    }
    EXPECT_EQ(stream.GetDecodedFrameCount(), 50);
}

TEST_F(DemoData, EachLanguageFileHasTheTitleAndTheStorysTexts)
{
    struct Case
    {
        const wchar_t* file;
        const wchar_t* title;
        const wchar_t* bubble;
    };
    // German and French are marked, so that a run under them shows which file it read; Italian has no
    // file.
    for (const Case& c : {Case{L"res/en_lang.xml", L"Vellmoor", L"Too dark to go on without a lamp."},
                          Case{L"res/de_lang.xml", L"DE Vellmoor", L"DE Too dark to go on without a lamp."},
                          Case{L"res/fr_lang.xml", L"FR Vellmoor", L"FR Too dark to go on without a lamp."}})
    {
        SCOPED_TRACE(base::WStringToString(c.file, 1));
        ASSERT_TRUE(Files()->IsFileExist(c.file));
        lang::Lang::Instance()->Load(c.file);
        EXPECT_TRUE(lang::Lang::Exists(L"Interface", L"game_title"));
        EXPECT_EQ(lang::Lang::Get(L"Interface", L"game_title"), c.title);
        EXPECT_EQ(lang::Lang::Get(L"MsgBubble", L"too_dark"), c.bubble);
        EXPECT_TRUE(lang::Lang::Exists(L"Subtitles", L"signal_1"));
        // The question dialog's captions.
        for (const wchar_t* id : {L"yes", L"no", L"ok", L"GameComplete"})
            EXPECT_TRUE(lang::Lang::Exists(L"Interface", id)) << base::WStringToString(id, 1);
    }
    EXPECT_FALSE(Files()->IsFileExist(L"res/it_lang.xml"));
}

// The mesh corner's scene from the pack: card A lies over card B at 1 s and under it at 3 s (the
// generator's MESH_CARDS), so the last quad drawn at each time is that card's.
TEST_F(DemoData, TheMeshCornersCardsCrossInDepth)
{
    render::test::FakeRender render;
    ASSERT_EQ(render.InitDefault(), CV_OK);
    {
        resource::ResPtr<animation::AnimData> data =
            resource::ResourceManager::Instance()->Get<animation::AnimData>(L"data.dat/movie/demo_cards.scn");
        data->SetRender(&render);
        ASSERT_EQ(data->Load(), CV_OK);
        EXPECT_EQ(data->GetEndTime(), 4.0f);
        lightwave::MeshLibrary* cards = data->GetLibraries().at("cards").Get();
        layer::SceneLWLayer scene;
        ASSERT_EQ(scene.SetAnimData(data), CV_OK);
        for (const auto& [seconds, top] : {std::pair{1.0f, "A"}, std::pair{3.0f, "B"}})
        {
            SCOPED_TRACE(seconds);
            ASSERT_EQ(scene.SetTime(seconds), CV_OK);
            render.draws.clear();
            ASSERT_EQ(render.BeginScene(), CV_OK);
            {
                render::Graphics g(&render);
                EXPECT_EQ(scene.DrawTree(&g), CV_OK);
            }
            ASSERT_EQ(render.EndScene(), CV_OK);
            ASSERT_EQ(render.ExecuteCommandBuffer(), CV_OK);
            ASSERT_EQ(render.draws.size(), 2u);
            EXPECT_EQ(render.draws.back().texture, cards->FindMesh(top)->texture->GetTexture());
        }
    }
    EXPECT_TRUE(render.GetTextures().empty());
}

TEST_F(DemoData, TheScenesTableHoldsTheStorysClusters)
{
    ScenesInfo map;
    map.Load();
    const std::map<int, std::map<int, std::string>> expected = {
        {1, {{1, "cabin_2048"}, {2, "beach_right_side"}}},
        {2, {{1, "viewing_platform_final"}}},
        {3, {{1, "pir_hotel_final"}}},
        {4, {{1, "jungle_03_fin"}}},
    };
    std::map<int, std::map<int, std::string>> read;
    for (const auto& [id, item] : map.mClusters)
        read[id] = item.mScenes;
    EXPECT_EQ(read, expected);
    // Positions 0-3 choose the music and the map's chapter; the hidden-object scene has its own.
    EXPECT_EQ(map.GetSceneCluster("jungle_03_fin"), 3);
    EXPECT_EQ(map.GetSceneCluster("cabin_hog_03_final"), -1);
    EXPECT_EQ(ScenesInfo::GetHogSceneCluster(L"cabin_hog_03_final"), 0);
}

} // namespace

TEST_F(DemoData, TheStartDialogSlidesInAndFadesOut)
{
    const std::string text = file::ReadTextFile(L"data/game.xml");
    tinyxml2::XMLDocument doc;
    ASSERT_EQ(doc.Parse(text.c_str(), text.size()), tinyxml2::XML_SUCCESS);
    const tinyxml2::XMLElement* game = doc.FirstChildElement("Game");
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(widget::DialogEffectsManager::Instance()->LoadFromXml(game->FirstChildElement("DialogEffects")), CV_OK);

    widget::FrameManager manager;
    widget::Dialog dialog;
    dialog.SetName("StartDialog");
    ASSERT_EQ(manager.AddModalFrame(&dialog, false), CV_OK);
    ASSERT_NE(dialog.GetEffects(), nullptr);
    ASSERT_EQ(manager.Update(0.0f), CV_OK);
    const layer::Layer* layer = dialog.GetLayer();
    struct Pose
    {
        float dt;
        float y;
        float alpha;
    };
    // Half-way and half transparent after 0.25 s, in place and opaque after the show; after a close
    // half faded at 0.2 s, gone at 0.4 s.
    for (const Pose& p : {Pose{0.25f, -150.0f, 0.5f}, Pose{0.35f, 0.0f, 1.0f}})
    {
        ASSERT_EQ(manager.Update(p.dt), CV_OK);
        EXPECT_NEAR(layer->GetPosition().y, p.y, 1e-3f);
        EXPECT_NEAR(layer->GetAlpha(), p.alpha, 1e-3f);
    }
    ASSERT_EQ(dialog.Close(false), CV_OK);
    for (const Pose& p : {Pose{0.2f, 0.0f, 0.5f}, Pose{0.2f, 0.0f, 0.0f}})
    {
        ASSERT_EQ(manager.Update(p.dt), CV_OK);
        EXPECT_NEAR(layer->GetAlpha(), p.alpha, 1e-3f);
    }
    EXPECT_TRUE(manager.GetFrames().empty());
}
