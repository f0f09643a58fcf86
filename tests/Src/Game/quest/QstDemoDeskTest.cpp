// The demo's desk close-up as the game reads it from the pack: its clock, cat, dust and note move and
// draw where the demo's layout says.

// GCC 12 takes std::regex's own std::function members for uninitialised once they are inlined.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "QuestElement.h"
#include "QuestTest.h"

#include "Src/Game/gui/TorvinButton.h"
#include "Src/Game/quest/TutorialBox.h"
#include "Src/Game/quest/TutorialManager.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"
#include "Src/Game/quest/Layer/QstParticlesLayer.h"
#include "Src/Game/quest/Layer/QstTextLayer.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Support/FakeRender.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::Frame;
using quest_test::TheRender;

// Numbers of a layout screen (the desk unless another is named by the pattern its entry starts with):
// every number of the key's list in the first section of that name.
std::vector<float> Layout(const std::string& section, const std::string& key,
                          const std::string& screen = "\"desk\": \\{\\s*\"cat\"")
{
    // The layout is searched as plain text, not parsed as JSON: first the screen's pattern, then
    // the section's name, then the key, each from where the one before was found. The quotes,
    // colon and single space must therefore stand in the file exactly as they do in the search
    // strings.
    std::ifstream in(CORVANE_DEMO_DIR "/layout.json");
    std::stringstream text;
    text << in.rdbuf();
    const std::string all = text.str();
    std::smatch m;
    std::vector<float> out;
    // Anything not found gives an empty list, which is why callers assert the size before they
    // index the result.
    if (!std::regex_search(all, m, std::regex(screen)))
        return out;
    const size_t at = all.find("\"" + section + "\": {", size_t(m.position(0)));
    // A missing section passes npos on to the list, so the one test below covers a missing section
    // and a missing key.
    const size_t list = at == std::string::npos ? at : all.find("\"" + key + "\": [", at);
    if (list == std::string::npos)
        return out;
    size_t end = all.find('[', list);
    // Walks to the bracket that closes the list, counting nested ones. For [[1,2],[3,4]] the depth
    // goes 1, 2, 1, 2, 1, 0, so the inner lists do not end it early and their numbers come out as
    // one flat row.
    for (int depth = 0; end < all.size(); ++end)
    {
        depth += all[end] == '[' ? 1 : all[end] == ']' ? -1 : 0;
        if (depth == 0)
            break;
    }
    // The text taken starts at the key's own name, so a digit in a key would be read as the first
    // number. The keys used here, rect, rects and point, have none.
    const std::string numbers = all.substr(list, end - list);
    const std::regex number("-?[0-9]+(\\.[0-9]+)?");
    for (auto it = std::sregex_iterator(numbers.begin(), numbers.end(), number); it != std::sregex_iterator(); ++it)
        out.push_back(std::stof(it->str()));
    return out;
}

class DemoDesk : public testing::Test
{
protected:
    void SetUp() override
    {
        quest_test::TheGame();
        files = file::FileManager::Instance();
        // Kept before the directory changes, since TearDown has to return to it for the tests that
        // follow.
        saved = files->GetCurrentDirectory();
        ASSERT_EQ(files->ChangeDirectory(base::StringToWString(CORVANE_DEMO_RESOURCES, 1)), CV_OK);
        // From here on paths that start with data.dat/ are read from the pack, so this must come
        // before the texts, effects and scene are loaded.
        files->archives[L"data.dat/"] = L"data.dat.dat";
        file::RegisterImageContainers();
        // The game loads its texts and effects before any scene.
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
        // The directory is set before Load because Load is given only the bare file name. The dust
        // prototype is checked at once, so that a missing effect stops the test here and not at an
        // empty emitter later.
        render::ParticleSystem* particles = render::ParticleSystem::Instance();
        particles->directory = "data.dat/fx/";
        particles->Load("fx.ptc", &TheRender());
        ASSERT_NE(particles->GetPrototype("dust"), nullptr);
        scene = std::make_unique<QstScene>(L"cabin_2048");
        ASSERT_TRUE(scene->Init()) << scene->GetLoadError();
        // The field belongs to the scene; the pointer must not be used once TearDown has reset the
        // scene.
        desk = scene->GetField(L"desk");
        ASSERT_NE(desk, nullptr);
        for (const auto& layer : desk->m_layers)
            layer->LoadResources();
    }
    // The scene goes first, while the fonts and particle atlases that its layers use are still
    // there. GoogleTest calls this even after a failed assertion in SetUp, so each step has to
    // cope with a start that stopped halfway; resetting an empty scene pointer does nothing.
    void TearDown() override
    {
        scene.reset();
        // The start scene's tutorial holds arrow pictures of the renderer the game leaves behind.
        Sexy::TutorialManager::Instance()->Reset();
        lang::Lang::Instance()->Close();
        quest_test::TheGame()->mFonts[QstTextLayerData::GetFontSlot()] = {};
        render::ParticleSystem::Instance()->ReleaseAtlases();
        files->archives.erase(L"data.dat/");
        files->ChangeDirectory(saved);
    }
    // Gives the first layer of the named state, or null when that layer is of another type, so
    // callers test the result. The item and state names must exist in the scene, as neither lookup
    // is checked.
    template <class Layer> Layer* Of(const wchar_t* item, const wchar_t* stateName = L"normal")
    {
        QstItemState* state = scene->GetItem(item)->GetState(stateName);
        return dynamic_cast<Layer*>(state->m_layers.front()->GetLayer());
    }
    // One frame of the close-up: every layer updated, then the one asked for drawn at its box.
    std::vector<render::test::DrawRecord> Step(QstLayer* shown, float dt)
    {
        for (const auto& layer : desk->m_layers)
            layer->Update(dt);
        // DoDraw is handed the centre of the box, while m_x and m_y are its top left corner. A
        // layer at x 100 that is 40 wide is placed at 120, and its left edge is drawn at 100
        // again.
        math::Transform2D t;
        t.Translate(shown->m_x + shown->m_data->m_width / 2, shown->m_y + shown->m_data->m_height / 2);
        Frame([&](render::Graphics& g) { shown->DoDraw(&g, t, nullptr); });
        return TheRender().draws;
    }
    // Drawn vertices are shifted by the pixel centre offset. Adding it back gives layout
    // coordinates; a difference of two vertices needs no such step, as the offset cancels out.
    static math::Point2<float> Corner(const render::SVertex2D& v)
    {
        return {v.x + render::kPixelCentreOffset, v.y + render::kPixelCentreOffset};
    }

    file::FileManager* files = nullptr;
    std::wstring saved;
    std::unique_ptr<QstScene> scene;
    QstField* desk = nullptr;
};

TEST_F(DemoDesk, ARestoredClockShowsOtherFramesAFifthOfASecondApartAtItsRectangle)
{
    // The four numbers are left, top, width and height, in that order.
    const std::vector<float> rect = Layout("clock", "rect");
    ASSERT_EQ(rect.size(), 4u);
    auto* clock = Of<QstAnimLayer>(L"clock", L"ticking");
    ASSERT_NE(clock, nullptr);
    QstItem* item = scene->GetItem(L"clock");
    EXPECT_EQ(item->GetStateName(), L"still") << "the clock waits to be wound";
    EXPECT_TRUE(clock->m_isStopped);
    // As the game restores a clock saved while it ticked.
    Element saved("<Item state=\"ticking\"><State name=\"ticking\"><Layer idx=\"0\" play=\"1\" time=\"0.01\"/>"
                  "</State></Item>");
    ASSERT_TRUE(item->LoadFromProfile(saved.View()));

    std::vector<std::wstring> shown;
    for (int shot = 0; shot < 3; ++shot)
    {
        std::vector<render::test::DrawRecord> draws;
        // Twelve steps of 1/60 s make 0.2 s a shot, which is two clock frames. With the restored
        // 0.01 s the shots end at 0.21, 0.41 and 0.61 s, clear of the moments when the frame
        // changes, where rounding could decide the result.
        for (int i = 0; i < 12; ++i)
            draws = Step(clock, 1 / 60.0f);
        ASSERT_EQ(draws.size(), 1u) << shot;
        EXPECT_NEAR(Corner(draws[0].vertices[0]).x, rect[0], 1e-3);
        EXPECT_NEAR(Corner(draws[0].vertices[0]).y, rect[1], 1e-3);
        EXPECT_NEAR(draws[0].vertices[1].x - draws[0].vertices[0].x, rect[2], 1e-3);
        EXPECT_EQ(draws[0].texture, clock->m_curFrame->image->GetTexture());
        shown.push_back(clock->m_curFrame->name);
    }
    // Only neighbouring shots are compared; the first and the third may show the same frame if the
    // animation has come round again.
    EXPECT_NE(shown[0], shown[1]);
    EXPECT_NE(shown[1], shown[2]);
    EXPECT_EQ(shown[0], L"desk/clock/3") << "0.21 s at 0.1 s a frame, from frame 1";
}

TEST_F(DemoDesk, TheCatShowsAFrameTheDustRisesAtItsPointAndTheNoteStaysInItsRectangle)
{
    auto* cat = Of<QstMultiAnimLayer>(L"cat", L"awake");
    ASSERT_NE(cat, nullptr);
    // Woken, as the wound clock's ticking wakes it.
    ASSERT_TRUE(scene->GetItem(L"cat")->SetState(L"awake", true));
    const std::vector<float> cats = Layout("cat", "rects");
    // Twenty numbers are five rectangles of four, one for each place where a frame of the cat may
    // stand.
    ASSERT_EQ(cats.size(), 20u);
    // Four seconds of play. Which frame is shown at a given moment is left open; each one drawn
    // must start at the corner of some listed rectangle.
    for (int i = 0; i < 240; ++i)
    {
        const auto draws = Step(cat, 1 / 60.0f);
        ASSERT_EQ(draws.size(), 1u) << i;
        const math::Point2<float> at = Corner(draws[0].vertices[0]);
        bool known = false;
        for (size_t r = 0; r < cats.size(); r += 4)
            known |= std::fabs(at.x - cats[r]) < 1e-3f && std::fabs(at.y - cats[r + 1]) < 1e-3f;
        EXPECT_TRUE(known) << "frame at " << at.x << "," << at.y;
    }

    const std::vector<float> point = Layout("dust", "point");
    ASSERT_EQ(point.size(), 2u);
    auto* dust = Of<QstParticlesLayer>(L"dust");
    ASSERT_TRUE(dust && dust->m_emitter);
    std::vector<render::test::DrawRecord> draws;
    // One second of steps lets the emitter fill up. Only the draws of the last step are examined.
    for (int i = 0; i < 60; ++i)
        draws = Step(dust, 1 / 60.0f);
    ASSERT_FALSE(draws.empty());
    size_t quads = 0;
    for (const auto& d : draws)
        for (size_t v = 0; v + 3 < d.vertices.size(); v += 4, ++quads)
        {
            // The centre of a quad is the mean of its four vertices. Starting the sums at the
            // pixel centre offset does for the centre what Corner does for a single vertex.
            float cx = render::kPixelCentreOffset, cy = render::kPixelCentreOffset;
            for (size_t k = 0; k < 4; ++k)
                cx += d.vertices[v + k].x / 4, cy += d.vertices[v + k].y / 4;
            EXPECT_LT(std::hypot(cx - point[0], cy - point[1]), 24.0f);
        }
    // Without a minimum count, the distance check above would pass just as well if hardly a
    // particle were drawn.
    EXPECT_GT(quads, 5u);

    const std::vector<float> note = Layout("note", "rect");
    ASSERT_EQ(note.size(), 4u);
    auto* text = Of<QstTextLayer>(L"note");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->m_textData->m_text.substr(0, 12), L"Back at noon");
    auto font = resource::ResourceManager::Instance()->Get<render::BMFont>(L"data.dat/fonts/Cambria18BI");
    ASSERT_TRUE(font);
    // The font needs its renderer before Load, and the game's slot must be filled before the note
    // is stepped, because the text layer draws with the font found there. TearDown empties the
    // slot again.
    font->SetRender(&TheRender());
    ASSERT_EQ(font->Load(), CV_OK);
    quest_test::TheGame()->mFonts[QstTextLayerData::GetFontSlot()] = font;
    draws = Step(text, 1 / 60.0f);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(text->m_x, note[0]);
    EXPECT_EQ(text->m_y, note[1]);
    // Quads of an italic face may stand a pixel or two out of the line on the left.
    const float left = note[0] - 2, top = note[1], right = note[0] + note[2], bottom = note[1] + note[3];
    size_t glyphs = 0;
    for (const auto& d : draws)
        for (const auto& v : d.vertices)
        {
            const math::Point2<float> p = Corner(v);
            EXPECT_GE(p.x, left);
            EXPECT_LE(p.x, right);
            EXPECT_GE(p.y, top);
            EXPECT_LE(p.y, bottom);
            ++glyphs;
        }
    // Vertices are counted, four to a letter, so more than 80 of them means more than 20 letters.
    EXPECT_GT(glyphs, 4u * 20u) << "the note's letters";
}

} // namespace

namespace
{

TEST_F(DemoDesk, EachTutorialStepOfTheCabinHasItsArrowAndItsBoxWhereTheLayoutSays)
{
    const TutorialSequence* sequence = TutorialManager::Instance()->FindSequence(L"cabin_2048");
    ASSERT_NE(sequence, nullptr);
    ASSERT_EQ(sequence->steps.size(), 3u);
    // These are the section names in the layout, in the order of the sequence's steps; the index
    // ties each step to its rectangle.
    const char* const steps[] = {"chest", "key", "door"};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(steps[i]);
        const TutorialRecord& step = sequence->steps[i];
        ASSERT_NE(step.arrow, nullptr);
        EXPECT_NE(step.arrow->GetImage(), nullptr);
        // The pattern moves the search from the desk to the tutorial_box part, where the same kind
        // of section holds a rect.
        const std::vector<float> rect = Layout(steps[i], "rect", "\"tutorial_box\": \\{");
        ASSERT_EQ(rect.size(), 4u);
        auto box = std::make_unique<TutorialBox>(&step);
        ASSERT_NE(box->GetBack(), nullptr);
        // Only the left and top of the rectangle are compared with the panel; its width and height
        // are read but not used.
        EXPECT_EQ(box->GetBack()->GetPosition(), math::Point3(rect[0], rect[1], 0.0f));
        ASSERT_NE(box->GetUntickedBox(), nullptr);
        ASSERT_NE(box->GetTickedBox(), nullptr);
        // A new box starts with its tick box empty, so it is the unticked picture that must be
        // visible.
        EXPECT_TRUE(box->GetUntickedBox()->IsVisible());
    }
}

} // namespace
