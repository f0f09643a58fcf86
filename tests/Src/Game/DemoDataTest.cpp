// The demo game as the engine sees it: with "data.dat/" on the pack, every generated file is found
// where the game looks, and the picture sets, the video and the texts read as they should.
#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"

#include <gtest/gtest.h>

#include <fstream>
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

TEST_F(DemoData, TheLanguageFileHasTheTitle)
{
    ASSERT_TRUE(Files()->IsFileExist(L"res/en_lang.xml"));
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    EXPECT_TRUE(lang::Lang::Exists(L"Interface", L"game_title"));
    EXPECT_EQ(lang::Lang::Get(L"Interface", L"game_title"), L"Vellmoor");
}

} // namespace
