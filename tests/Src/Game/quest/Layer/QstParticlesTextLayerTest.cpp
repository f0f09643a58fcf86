/*
 * Checks two kinds of quest layer, particle effects and texts, from their XML element to the drawn
 * vertices. The fixtures write a small picture and its layer table. Read then parses one element
 * into a description, leaving the out position and the error reports in the fixture. Make hands
 * that description to a layer, copies the position over and prepares it for drawing. The layers
 * are drawn into a recording renderer, and counts, places and colours are read back from its
 * vertices. The particle system, the language table and the game's font slot are shared state, so
 * the fixtures fill them before a test and empty them after.
 */
#include "QuestLayerTest.h"

#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstParticlesLayer.h"
#include "Src/Game/quest/Layer/QstTextLayer.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Support/FakeRender.h"

#include <algorithm>
#include <memory>
#include <set>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::Frame;
using quest_test::LayerRow;
using quest_test::QuestTest;
using quest_test::TheRender;

// The picture "desk": its back, a sign to write on and a lamp to align effects to.
const std::vector<LayerRow> kDesk = {
    {"desk/back", 0, 0, 1024, 768, 0, 0xFF402010u},
    {"desk/sign", 300, 100, 200, 50, 1, 0xFFFFFFFFu},
    {"desk/lamp", 100, 200, 40, 40, 2, 0xFF808000u},
};

// A picture-set owner of the descriptions.
class Owner : public QstLayerDataListener
{
public:
    Owner() : set(L"data.dat/scenes/desk") {}
    std::wstring DoGetLayerOwnerDesc() override { return L"desk.normal"; }
    bool DoLayerRegActionData(QstActionData*) override { return false; }
    // The caller owns the image it gets, and gets null for a name the set does not have.
    render::Image* DoLayerTakeTexture(const std::wstring& name) override { return set.TakeTexture(name); }
    PsdItemSet set;
};

class DeskLayers : public quest_test::LayerKindTest
{
protected:
    void SetUp() override
    {
        // The picture must be on disk before the Owner is made, because its set opens the folder
        // in its constructor and would otherwise stay empty.
        UsePicture("desk", kDesk);
        owner = std::make_unique<Owner>();
    }
    // Descriptions are built with a plain pointer to the owner. Layers local to a test body are
    // destroyed before TearDown runs, so the owner outlives them.
    void TearDown() override { owner.reset(); }

    template <class Data> std::unique_ptr<Data> Read(const std::string& xml, QstFieldLayer* field = nullptr)
    {
        // The qualified name is needed: this template hides the base's Read, and an unqualified
        // call would find just this one, which takes no owner.
        return LayerKindTest::Read<Data>(owner.get(), xml, field);
    }

    std::unique_ptr<Owner> owner;
};

// ---- particles

// Still particles of 4 x 4 at the emitter, born at 100 a second for a timeline of 0.1 s; they live
// long. Played once the emission ends with the timeline; held (loop mode 2) it goes on.
const char* kEffects = R"(<effects version="1">
  <atlas file="desk_atlas.png" width="8" height="8"/>
  <emitter name="dust" duration="100" loop="0">
    <particles max="4000" rate="100" life="1000000"><size t="0" v="4"/></particles>
  </emitter>
</effects>)";

class ParticlesLayers : public DeskLayers
{
protected:
    void SetUp() override
    {
        DeskLayers::SetUp();
        // The atlas must exist before the effects are loaded, because they refer to it by this
        // file name.
        ASSERT_TRUE(png::WritePng("desk_atlas.png", 8, 8, std::vector<uint8_t>(8 * 8 * 4, 255)));
        render::ParticleSystem* particles = render::ParticleSystem::Instance();
        // The system is a singleton, so a directory set earlier would still be in force. It is
        // emptied because the atlas was written relative to the current directory.
        particles->directory.clear();
        particles->LoadFromMemory(kEffects, &TheRender());
        // A fatal failure in SetUp makes the framework skip the test body, so the tests can rely
        // on "dust" being there.
        ASSERT_NE(particles->GetPrototype("dust"), nullptr);
    }
    void TearDown() override
    {
        // The singleton outlives the test, so the atlas loaded for it is dropped here and not
        // carried into the next one.
        render::ParticleSystem::Instance()->ReleaseAtlases();
        DeskLayers::TearDown();
    }
    std::unique_ptr<QstParticlesLayer> Make(const std::string& xml)
    {
        auto data = Read<QstParticlesLayerData>(xml);
        if (!data)
            return nullptr;
        // The layer takes the description over, which is why it is released from its pointer. A
        // refused element has already returned null above.
        auto layer = std::make_unique<QstParticlesLayer>(nullptr, true, data.release());
        // The position must be set before DoDataInitialized: the tests expect the emitter at the
        // layer's point straight after Make, with no update in between.
        layer->m_x = position.x;
        layer->m_y = position.y;
        layer->DoDataInitialized();
        return layer;
    }
    // The particles drawn: their count and the centre of their quads' union.
    struct Drawn
    {
        size_t count = 0;
        math::Point2<float> centre{0, 0};
    };
    static Drawn Particles(QstLayer& layer)
    {
        Drawn out;
        float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
        for (const auto& d : Draw(layer, Centre(layer)))
        {
            // A particle is a quad of four vertices, so 800 vertices count as 200 particles.
            out.count += d.vertices.size() / 4;
            for (const auto& v : d.vertices)
            {
                left = std::min(left, v.x), right = std::max(right, v.x);
                top = std::min(top, v.y), bottom = std::max(bottom, v.y);
            }
        }
        // With nothing drawn the bounds still hold their huge starting values, so the centre is
        // left at 0, 0. Adding the offset undoes the shift in the recorded vertices: a 4 x 4 quad
        // at x = 110 then spans 108 to 112, with its centre at 110.
        if (out.count)
            out.centre = {(left + right) / 2 + render::kPixelCentreOffset, (top + bottom) / 2 +
                                                                                render::kPixelCentreOffset};
        return out;
    }
};

TEST_F(ParticlesLayers, ElementsThatAreRefused)
{
    const struct
    {
        const char* attributes;
        const char* report;
    } cases[] = {
        {"x=\"1\" y=\"2\" insert_after=\"desk/back\"", "Attribute \"particles_name\" not found"},
        {"particles_name=\"dust\" y=\"2\" insert_after=\"desk/back\"", "Attribute \"x\" not found"},
        {"particles_name=\"dust\" x=\"1\" insert_after=\"desk/back\"", "Attribute \"y\" not found"},
        {"particles_name=\"dust\" x=\"1\" y=\"2\" insert_after=\"desk/back\" insert_before=\"desk/sign\"",
         "Use only one of \"insert_after\" and \"insert_before\" attributes"},
        {"particles_name=\"dust\" x=\"1\" y=\"2\"", "\"insert_after\" and \"insert_before\" attributes not found"},
        {"particles_name=\"dust\" x=\"1\" y=\"2\" insert_before=\"desk/chair\"", "Psd layer \"desk/chair\"not found"},
        {"particles_name=\"dust\" x=\"1\" y=\"2\" insert_after=\"desk/back\" align_layer=\"desk/chair\"",
         "Psd layer \"desk/chair\" for particles pos not found"},
    };
    // Each element has one thing wrong with it, so the last report can be matched exactly,
    // character for character.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        QstFieldLayer field(nullptr);
        EXPECT_FALSE(Read<QstParticlesLayerData>(std::string("<Particles ") + c.attributes + "/>", &field));
        // Stops the test here if nothing was reported, since back() on an empty vector is
        // undefined.
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.report);
    }
}

TEST_F(ParticlesLayers, PlacedNextToTheAnchorAtTheAlignedPointAndNeverHit)
{
    QstFieldLayer a(nullptr), b(nullptr), c(nullptr);
    // Records follow the rows of kDesk, so 1 is the sign (z 100) and 2 is the lamp (z 200). The
    // expected orders fit the anchor's z plus or minus the number of field layers already
    // attached: 100 + 2 = 102 and 100 - 2 = 98 for the sign, and 200 either way for the lamp,
    // which has none.
    layers.records[1].fieldLayers = {&a, &b};
    const struct
    {
        const char* anchor;
        int zOrder;
    } cases[] = {
        {"insert_after=\"desk/sign\"", 102},
        {"insert_before=\"desk/sign\"", 98},
        {"insert_after=\"desk/lamp\"", 200},
        {"insert_before=\"desk/lamp\"", 200},
    };
    for (const auto& k : cases)
    {
        SCOPED_TRACE(k.anchor);
        // A successful read attaches the field to its anchor's record. Both records are put back
        // to two and no fields each time, or the counts, and with them the expected orders, would
        // drift from case to case.
        layers.records[1].fieldLayers.resize(2);
        layers.records[2].fieldLayers.clear();
        auto data = Read<QstParticlesLayerData>(std::string("<Particles particles_name=\"dust\" x=\"10\" y=\"20\" "
                                                            "mouse_visible=\"1\" disabled=\"0\" ") +
                                                    k.anchor + "/>",
                                                &c);
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_zOrder, k.zOrder);
        // The element asks for the opposite of both flags; a particles layer is disabled and
        // ignores the mouse whatever its attributes say.
        EXPECT_TRUE(data->m_isDisabled);
        EXPECT_FALSE(data->m_isMouseVisible);
        EXPECT_EQ(position.x, 10.0f);
        EXPECT_EQ(position.y, 20.0f);
    }
    EXPECT_EQ(layers.records[2].fieldLayers.size(), 1u) << "attached to the anchor";
    EXPECT_FALSE(layers.records[2].used) << "the anchor stays a picture of its own";

    auto data = Read<QstParticlesLayerData>(
        "<Particles particles_name=\"dust\" x=\"10\" y=\"20\" insert_after=\"desk/back\" align_layer=\"desk/lamp\" "
        "start_time=\"2\"/>");
    ASSERT_TRUE(data);
    // The offset is added to the corner of align_layer, not of the anchor: the lamp is at 100,
    // 200, so 10 and 20 become 110 and 220.
    EXPECT_EQ(data->m_posX, 110.0f);
    EXPECT_EQ(data->m_posY, 220.0f);
    EXPECT_EQ(position.x, 110.0f);
    EXPECT_EQ(data->m_startTime, 2.0f);
    EXPECT_EQ(data->DoGetStringDesc(), L"dust");
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"", L"desk/"));
    EXPECT_FALSE(data->DoIsInVisibleGroup(L"lamps", L""));
    // DoDataInitialized is not called here, so the hit test has to answer from a layer that has
    // just been constructed.
    QstParticlesLayer layer(nullptr, true, data.release());
    EXPECT_FALSE(layer.DoIsPointVisible(0, 0));
}

TEST_F(ParticlesLayers, TheEffectStartsHeldPlayingAndRunAheadAtTheLayersPoint)
{
    const std::string anchor = " insert_after=\"desk/back\"";
    auto late = Make("<Particles particles_name=\"dust\" x=\"110\" y=\"220\" start_time=\"2\"" + anchor + "/>");
    auto fresh = Make("<Particles particles_name=\"dust\" x=\"110\" y=\"220\"" + anchor + "/>");
    ASSERT_TRUE(late && fresh);
    ASSERT_TRUE(late->m_emitter);
    EXPECT_EQ(late->m_emitter->GetState(), render::ParticleEmitter::STATE_PLAYING);
    EXPECT_EQ(late->m_emitter->GetPosition().x, 110.0f);
    EXPECT_EQ(late->m_emitter->GetPosition().y, 220.0f);

    // Two seconds into its run on the first frame: held past its 0.1 s timeline, it kept emitting.
    const Drawn early = Particles(*late);
    // Two seconds at 100 a second give about 200 particles, with ten either way for rounding. Had
    // the emission ended with the timeline there would be about 10.
    EXPECT_GE(early.count, 190u);
    EXPECT_LE(early.count, 210u);
    EXPECT_NEAR(early.centre.x, 110.0f, 0.5f);
    EXPECT_NEAR(early.centre.y, 220.0f, 0.5f);
    // Without start_time the effect has run for no time at all, so at most a first particle can be
    // there.
    EXPECT_LE(Particles(*fresh).count, 1u);

    // It runs on while hidden, and the layer's colour, fade and transform do not reach it.
    late->SetVisible(false, true);
    // A red, quarter-opaque colour is chosen because it would show at once in the white vertices
    // expected below.
    late->m_data->m_color = {1, 0, 0, 0.25f};
    // Sixty steps of 1/60 s make one second, or about 100 more particles. The check below asks for
    // 95 to leave room for rounding, and the effect's limit of 4000 is far off.
    for (int i = 0; i < 60; ++i)
        late->DoUpdate(1 / 60.0f);
    // Draw calls DoDraw directly, and the hidden layer still yields records: visibility is not
    // what stops the drawing here.
    const auto draws = Draw(*late, math::Transform2D());
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws[0].vertices[0].diffuse, render::PackColor({1, 1, 1, 1}));
    const Drawn later = Particles(*late);
    EXPECT_GE(later.count, early.count + 95);

    // A moved layer moves its effect, live particles included, at the next update.
    late->m_x = 500;
    // A step of zero adds no running time, so the centre can move only if the live particles are
    // carried along. Left where they were, they would still give 110.
    late->DoUpdate(0.0f);
    EXPECT_EQ(late->m_emitter->GetPosition().x, 500.0f);
    EXPECT_NEAR(Particles(*late).centre.x, 500.0f, 0.5f);

    late->m_data->m_isNoDraw = true;
    EXPECT_TRUE(Draw(*late, math::Transform2D()).empty());
}

TEST_F(ParticlesLayers, AnUnknownEffectDrawsNothingAndACopyHasAnEmitterOfItsOwn)
{
    // The effects hold no "smoke", yet the element is accepted. The missing effect shows up only
    // as a null emitter, which update, draw and Duplicate must all cope with.
    auto none = Make("<Particles particles_name=\"smoke\" x=\"1\" y=\"2\" insert_after=\"desk/back\"/>");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->m_emitter);
    none->DoUpdate(1.0f);
    EXPECT_TRUE(Draw(*none, math::Transform2D()).empty());
    std::unique_ptr<QstLayer> noneCopy(none->Duplicate());
    EXPECT_TRUE(Draw(*noneCopy, math::Transform2D()).empty());

    auto dust = Make("<Particles particles_name=\"dust\" x=\"110\" y=\"220\" insert_after=\"desk/back\"/>");
    ASSERT_TRUE(dust && dust->m_emitter);
    std::unique_ptr<QstLayer> copy(dust->Duplicate());
    auto* particles = dynamic_cast<QstParticlesLayer*>(copy.get());
    ASSERT_NE(particles, nullptr);
    // The copy shares the description without owning it, so the original has to outlive the copy.
    // Here the copy is declared later and is therefore destroyed first.
    EXPECT_EQ(particles->m_data, dust->m_data);
    EXPECT_FALSE(particles->m_isOwnData);
    ASSERT_TRUE(particles->m_emitter);
    EXPECT_NE(particles->m_emitter.get(), dust->m_emitter.get());
    // Duplicate does not carry the original's 110 over. Whoever makes a copy has to place it, and
    // the next update brings its emitter along.
    EXPECT_EQ(particles->m_emitter->GetPosition().x, 0.0f) << "made at the copy's position";
    particles->m_x = 40;
    particles->DoUpdate(0.5f);
    EXPECT_EQ(particles->m_emitter->GetPosition().x, 40.0f);
    EXPECT_EQ(dust->m_emitter->GetPosition().x, 110.0f);
    // Half a second gives the copy about 50 particles, while the original was not updated and has
    // one at most. A shared emitter would make the counts equal.
    EXPECT_GT(Particles(*particles).count, Particles(*dust).count);
}

// ---- texts

class TextLayers : public DeskLayers
{
protected:
    void SetUp() override
    {
        DeskLayers::SetUp();
        // The text is chosen for its measurable size: three words of four letters and two spaces.
        // It must be written before Load reads the file.
        TempTree::Write("res/en_lang.xml",
                        "<Lang><TextLayers><T id=\"sign\">aaaa aaaa aaaa</T></TextLayers></Lang>");
        lang::Lang::Instance()->Load(L"res/en_lang.xml");
    }
    void TearDown() override
    {
        // The font slot belongs to the shared game object. Emptying it lets a later test begin
        // without a font, as the drawing test needs.
        quest_test::TheGame()->mFonts[QstTextLayerData::GetFontSlot()] = {};
        lang::Lang::Instance()->Close();
        DeskLayers::TearDown();
    }
    // The block font: lower-case glyphs 6 x 12 at (2, 4) in cells advancing 10, a space 5, lines 22.
    static void LoadGameFont()
    {
        auto font = resource::ResourceManager::Instance()->Get<render::BMFont>(
            std::wstring(L"" CORVANE_FONT_FIXTURES_DIR) + L"/blocks");
        // A failed ASSERT leaves just this function and the calling test goes on, with the slot
        // still empty.
        ASSERT_TRUE(font);
        font->SetRender(&TheRender());
        ASSERT_EQ(font->Load(), CV_OK);
        quest_test::TheGame()->mFonts[QstTextLayerData::GetFontSlot()] = font;
    }
    std::unique_ptr<QstTextLayer> Make(const std::string& xml)
    {
        auto data = Read<QstTextLayerData>(xml);
        if (!data)
            return nullptr;
        // The picture is loaded by hand here, flag first, because hit testing depends on it. The
        // drawing test later undoes both steps to see the hits stop.
        data->m_isLoaded = true;
        data->DoLoadResources();
        auto layer = std::make_unique<QstTextLayer>(nullptr, data.release());
        layer->m_x = position.x;
        layer->m_y = position.y;
        return layer;
    }
};

TEST_F(TextLayers, AttributesTheTextAndTheColour)
{
    const struct
    {
        const char* attributes;
        const char* report;
    } refused[] = {
        {"text_tag=\"sign\"", "Attribute \"image\" not found"},
        {"image=\"desk/sign\"", "Attribute \"text_tag\" not found"},
        {"image=\"desk/chair\" text_tag=\"sign\"", "Image \"data.dat/scenes/deskdesk/chair\"not found in psd"},
        {"image=\"desk/sign\" text_tag=\"sign\" align=\"middle\"", "Attribute \"align\" have wrong value"},
        {"image=\"desk/sign\" text_tag=\"sign\" vert_align=\"top\"", "Attribute \"vert_align\" have wrong value"},
        {"image=\"desk/sign\" text_tag=\"sign\" align=\"2\"", "Attribute \"align\" have wrong value"},
    };
    // For the unknown image the expected text is the set's name followed directly by the layer's
    // name. For the alignments, a word outside the known ones and a number beyond -1 to 1 are both
    // refused.
    for (const auto& c : refused)
    {
        SCOPED_TRACE(c.attributes);
        QstFieldLayer field(nullptr);
        EXPECT_FALSE(Read<QstTextLayerData>(std::string("<Text ") + c.attributes + "/>", &field));
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back(), c.report);
    }

    const struct
    {
        const char* attributes;
        int align, vertAlign;
    } aligns[] = {
        {"", -1, -1},
        {"align=\"\" vert_align=\"\"", -1, -1},
        {"align=\"left\" vert_align=\"up\"", -1, -1},
        {"align=\"center\" vert_align=\"down\"", 0, 1},
        {"align=\"0\" vert_align=\"center\"", 0, 0},
        {"align=\"right\" vert_align=\"1\"", 1, 1},
        {"align=\"1\" vert_align=\"-1\"", 1, -1},
    };
    // Left and up are -1, center is 0, right and down are 1, and the numbers themselves are
    // accepted too. An attribute that is absent or empty counts as -1.
    for (const auto& c : aligns)
    {
        SCOPED_TRACE(c.attributes);
        auto data = Read<QstTextLayerData>(std::string("<Text image=\"desk/sign\" text_tag=\"sign\" font=\"Arial\" ") +
                                           c.attributes + "/>");
        ASSERT_TRUE(data);
        EXPECT_EQ(data->m_align, c.align);
        EXPECT_EQ(data->m_vertAlign, c.vertAlign);
    }

    QstFieldLayer field(nullptr);
    // Earlier reads may have left pointers to fields that no longer exist. Starting from none
    // gives the sign's plain z of 100 and exactly one attachment below.
    layers.records[1].fieldLayers.clear();
    auto data = Read<QstTextLayerData>("<Text image=\"desk/sign\" text_tag=\"sign\"/>", &field);
    ASSERT_TRUE(data);
    EXPECT_EQ(data->m_text, L"aaaa aaaa aaaa");
    EXPECT_EQ(data->DoGetStringDesc(), L"desk/sign");
    EXPECT_EQ(data->m_zOrder, 100);
    EXPECT_EQ(position.x, 300.0f);
    EXPECT_EQ(position.y, 100.0f);
    // The text takes the place of the picture layer it names, unlike a particles layer, which
    // leaves its anchor unused.
    EXPECT_TRUE(layers.records[1].used);
    EXPECT_EQ(layers.records[1].fieldLayers.size(), 1u);
    // The element has no color, so the default applies: 83, 44 and 51 out of 255.
    EXPECT_FLOAT_EQ(data->m_color.r, 0.32549f) << "the game's text colour";
    EXPECT_FLOAT_EQ(data->m_color.g, 0.172549f);
    EXPECT_FLOAT_EQ(data->m_color.b, 0.2f);
    EXPECT_FLOAT_EQ(data->m_color.a, 1.0f);
    EXPECT_TRUE(data->DoIsInVisibleGroup(L"", L"desk/"));
    EXPECT_FALSE(data->DoIsInVisibleGroup(L"", L"hall/"));

    // The digits are read alpha first. Read red first, FFFF0000 would give a green of 1, and the
    // default colour would give 0.17.
    auto red = Read<QstTextLayerData>("<Text image=\"desk/sign\" text_tag=\"sign\" color=\"FFFF0000\"/>");
    ASSERT_TRUE(red);
    EXPECT_EQ(red->m_color.g, 0.0f);
    // An unknown tag does not refuse the element; the text becomes a visible placeholder.
    auto missing = Read<QstTextLayerData>("<Text image=\"desk/sign\" text_tag=\"nothing\"/>");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->m_text, L"???");
}

TEST_F(TextLayers, ReadBeforeTheFontsLoadAndDrawnAfterInsideItsRectangle)
{
    // Centred and aligned to the bottom, as read and kept; still drawn from the corner.
    auto sign = Make("<Text image=\"desk/sign\" text_tag=\"sign\" align=\"center\" vert_align=\"down\"/>");
    ASSERT_TRUE(sign);
    EXPECT_EQ(sign->m_data->m_width, 200.0f);
    EXPECT_EQ(sign->m_data->m_height, 50.0f);
    EXPECT_TRUE(Draw(*sign, Centre(*sign)).empty()) << "no font yet: nothing, and no crash";

    LoadGameFont();
    render::Font* current = nullptr;
    // Frame is used directly instead of Draw because the graphics' current font has to be read
    // inside the callback, right after the layer has drawn.
    Frame(
        [&](render::Graphics& g)
        {
            sign->DoDraw(&g, Centre(*sign), nullptr);
            current = g.font;
        });
    EXPECT_EQ(current, quest_test::TheGame()->mFonts[QstTextLayerData::GetFontSlot()].Get()) << "the font stays current";
    auto draws = TheRender().draws;
    ASSERT_FALSE(draws.empty());
    // Glyphs of one line share the same top in this font, so the number of distinct tops is the
    // number of lines.
    std::set<float> lines;
    float left = 1e9f, right = -1e9f;
    size_t glyphs = 0;
    for (const auto& d : draws)
        for (size_t i = 0; i + 3 < d.vertices.size(); i += 4, ++glyphs)
        {
            // Vertex 0 serves as the quad's left and top, vertex 2 as its right edge.
            left = std::min(left, d.vertices[i].x + render::kPixelCentreOffset);
            right = std::max(right, d.vertices[i + 2].x + render::kPixelCentreOffset);
            lines.insert(d.vertices[i].y + render::kPixelCentreOffset);
        }
    // The two spaces move the pen but draw no quad, leaving the 12 letters.
    EXPECT_EQ(glyphs, 12u);
    // One line of 14 characters is 130 wide: it fits the 200 of the sign.
    EXPECT_EQ(lines.size(), 1u);
    // The sign's corner is 300, 100 and a glyph sits at 2, 4 in its cell, hence 104 and 302. Had
    // the alignment been applied, the line would begin at 300 + (200 - 130) / 2 + 2 = 337 and its
    // top would be 100 + 50 - 22 + 4 = 132.
    EXPECT_EQ(*lines.begin(), 104.0f);
    EXPECT_EQ(left, 302.0f);
    EXPECT_LT(right, 500.0f);
    EXPECT_EQ(draws[0].vertices[0].diffuse, render::PackColor({0.32549f, 0.172549f, 0.2f, 1.0f}));

    // A narrower rectangle wraps at its width: three words on three lines.
    sign->m_data->m_width = 60.9f;
    draws = Draw(*sign, Centre(*sign));
    lines.clear();
    right = -1e9f;
    for (const auto& d : draws)
        for (size_t i = 0; i + 3 < d.vertices.size(); i += 4)
        {
            right = std::max(right, d.vertices[i + 2].x + render::kPixelCentreOffset);
            lines.insert(d.vertices[i].y + render::kPixelCentreOffset);
        }
    // A word is 40 wide and two with their space are 85, more than 60, so each word gets its own
    // line. Three lines of 22 are taller than the sign's 50, and all of them are still drawn.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(*lines.begin(), 104.0f);
    EXPECT_LE(right, 300.0f + 60.0f);

    // The picture layer's shape answers hits, not the letters; without the picture nothing does.
    EXPECT_TRUE(sign->DoIsPointVisible(150, 40));
    // Points are relative to the layer's corner, and x = 200 is just past the last column of the
    // 200-wide picture. The hit at 150, 40 lies beyond the letters and beyond the narrowed width
    // of 60.9, so neither of them limits the hits.
    EXPECT_FALSE(sign->DoIsPointVisible(200, 0));
    sign->m_data->m_isLoaded = false;
    sign->m_data->DoReleaseResources();
    EXPECT_FALSE(sign->DoIsPointVisible(150, 40));
    sign->m_data->m_isNoDraw = true;
    EXPECT_TRUE(Draw(*sign, Centre(*sign)).empty());
}

TEST_F(TextLayers, APictureThatCannotBeHadLeavesNoSizeAndNoHits)
{
    // The table lists this layer but the picture on disk does not have it. Reading therefore
    // succeeds, and the failure comes only when the texture is taken.
    layers.records.push_back({});
    layers.records.back().name = L"desk/ghost";
    auto ghost = Make("<Text image=\"desk/ghost\" text_tag=\"sign\"/>");
    ASSERT_TRUE(ghost);
    EXPECT_EQ(LogLines(L"Image not found: \"data.dat/scenes/deskdesk/ghost\""), 1);
    EXPECT_EQ(ghost->m_data->m_width, 0.0f);
    EXPECT_FALSE(ghost->DoIsPointVisible(0, 0));
    // Duplicating has to work without a picture as well, and the copy shares the description as it
    // does for particles.
    std::unique_ptr<QstLayer> copy(ghost->Duplicate());
    EXPECT_NE(dynamic_cast<QstTextLayer*>(copy.get()), nullptr);
    EXPECT_EQ(copy->m_data, ghost->m_data);
}

} // namespace
