/*
 * Checks image, rectangle, text and particle layers by running real hit tests and by reading back
 * the draws of a recorded frame. The fixture loads three pictures before each of its tests and
 * expects no texture to be left afterwards, so a leaked picture fails the test. Clicks go through
 * Hits, which hangs a layer under a temporary root; drawing goes through Frame, after which
 * render.draws can be inspected. Text tests use a font of fixed size that notes the graphics state
 * it was drawn in. Fonts and fixture pictures are lent to the layers, so they must outlive them.
 */
#include "Corvane/Core/Layer/HitTest.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Layer/ParticlesLayer.h"
#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Render/BMFont.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Render/Shader.h"

#include "LayerTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace layer::test
{
namespace
{

std::wstring Fixture(const char* name)
{
    return (std::filesystem::path(CORVANE_LAYER_FIXTURES_DIR) / name).wstring();
}

// Answers every hit with 0 and remembers that it was called.
struct Catcher : HitTestListener
{
    CVResultEnum OnLayerMouseDown(const math::Point3&, input::MouseButton) override
    {
        // The result field is left alone, so the answer is the 0 a listener starts with; CV_OK
        // only says that no error occurred.
        ++hits;
        return CV_OK;
    }
    int hits = 0;
};

class ConcreteLayers : public FakeFrame
{
protected:
    void SetUp() override
    {
        FakeFrame::SetUp();
        hole = Load("hole.png");
        opaque = Load("opaque1.png");
        clear = Load("clear1.png");
    }
    void TearDown() override
    {
        // The pictures must go before the check, since their textures stay registered until then.
        // Layers local to the test body are already gone, so a picture that one of them leaked
        // still shows here.
        hole.reset();
        opaque.reset();
        clear.reset();
        EXPECT_TRUE(render.GetTextures().empty()) << "every picture released";
    }
    std::unique_ptr<render::Image> Load(const char* name)
    {
        // Starts null so that a load which fails without writing gives an empty unique_ptr and not
        // a stray pointer to delete.
        render::Image* image = nullptr;
        EXPECT_EQ(render.CreateImage(Fixture(name), nullptr, &image), CV_OK) << name;
        return std::unique_ptr<render::Image>(image);
    }
    // Sends one mouse-down at (x, y) in the space of a fresh root, so the layer's own position
    // counts. The layer must not have a parent yet, and a listener it already had is lost. handled
    // must be true exactly when the listener was called once.
    bool Hits(Layer& layer, float x, float y)
    {
        Layer root;
        Catcher catcher;
        root.AddChild(&layer);
        layer.SetHitTestListener(&catcher);
        bool handled = false;
        EXPECT_EQ(HitTestTree(&root, x, y, OnMouseDown{}, handled), CV_OK);
        // root and catcher die on return, so the layer is unlinked and its listener cleared first;
        // otherwise it would keep a pointer to a dead local.
        root.RemoveChild(&layer);
        layer.SetHitTestListener(nullptr);
        EXPECT_EQ(handled, catcher.hits == 1);
        return handled;
    }

    std::unique_ptr<render::Image> hole, opaque, clear;
};

// Box, drawn corner and tested pixel must all follow the same anchors: 0 puts the origin at the
// near edge, 1 at the far edge, 2 in the middle. With horizontal anchor 1 the box starts at -100,
// so x = -61 is pixel 39, just left of the hole, and x = -60 is pixel 40, its first column.
TEST_F(ConcreteLayers, ImageAnchorsGiveTheBoxTheDrawAndThePixel)
{
    ASSERT_EQ(hole->GetWidth(), 100);
    ASSERT_EQ(hole->GetHeight(), 50);
    struct Case
    {
        int32_t h, v;
        math::AABB box;
        math::Point3 opaquePoint, holePoint; // a pixel outside the hole, one inside it
    };
    // The hole covers pixels (40..59, 20..29).
    const Case cases[] = {
        {0, 0, {{0, 0, 0}, {100, 50, 0}}, {39, 19, 0}, {40, 20, 0}},
        {1, 0, {{-100, 0, 0}, {0, 50, 0}}, {-61, 19, 0}, {-60, 20, 0}},
        {2, 0, {{-50, 0, 0}, {50, 50, 0}}, {-11, 19, 0}, {-10, 20, 0}},
        {0, 1, {{0, -50, 0}, {100, 0, 0}}, {39, -31, 0}, {40, -30, 0}},
        {0, 2, {{0, -25, 0}, {100, 25, 0}}, {39, -6, 0}, {40, -5, 0}},
        {2, 2, {{-50, -25, 0}, {50, 25, 0}}, {49, 24, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "anchors " << c.h << "," << c.v);
        ImageLayer l;
        l.SetImage(hole.get(), false);
        l.SetAnchor(c.h, c.v);
        l.UpdateBBoxTree();
        EXPECT_EQ(l.GetContentBBox().min.x, c.box.min.x);
        EXPECT_EQ(l.GetContentBBox().min.y, c.box.min.y);
        EXPECT_EQ(l.GetContentBBox().max.x, c.box.max.x);
        EXPECT_EQ(l.GetContentBBox().max.y, c.box.max.y);
        EXPECT_TRUE(l.HitTestPoint(c.opaquePoint));
        EXPECT_FALSE(l.HitTestPoint(c.holePoint));
        Frame([&](render::Graphics& g) { EXPECT_EQ(l.DrawTree(&g), CV_OK); });
        // An ASSERT, because the indexing below would read past the end if nothing had been drawn.
        ASSERT_EQ(render.draws.size(), 1u);
        ASSERT_EQ(render.draws[0].vertices.size(), 4u);
        const math::Point3 corner = OnDevice(nullptr, c.box.min);
        EXPECT_FLOAT_EQ(render.draws[0].vertices[0].x, corner.x);
        EXPECT_FLOAT_EQ(render.draws[0].vertices[0].y, corner.y);
    }
}

TEST_F(ConcreteLayers, ImageAnchorEdgesAndUnknownAnchors)
{
    ImageLayer l;
    l.SetImage(hole.get(), false);
    l.SetAnchor(2, 2);
    // (49, 24) tests pixel (99.5, 49.5); past 49.5 the pixel index leaves the picture.
    EXPECT_TRUE(l.HitTestPoint({49, 24, 0}));
    // 49.6 + 50 + 0.5 = 100.1 gives index 100, while the last column is 99.
    EXPECT_FALSE(l.HitTestPoint({49.6f, 24, 0}));
    EXPECT_TRUE(l.HitTestPoint({-50, -25, 0}));

    // This update puts min.x at -50, which gives the unknown anchor an earlier value to keep. The
    // vertical 0 is known, so min.y still moves from -25 to 0.
    l.UpdateBBoxTree();
    l.SetAnchor(5, 0);
    l.UpdateBBoxTree();
    EXPECT_EQ(l.GetContentBBox().min.x, -50) << "an unknown anchor leaves that axis as it was";
    EXPECT_EQ(l.GetContentBBox().min.y, 0);
}

TEST_F(ConcreteLayers, ImageHitsFollowTheAlphaMask)
{
    ImageLayer picture, solid, empty, none;
    picture.SetImage(hole.get(), false);
    solid.SetImage(opaque.get(), false);
    empty.SetImage(clear.get(), false);
    picture.SetPosition(100, 100, 0);
    // The picture spans (100, 100) to (200, 150) in the root. (110, 110) is its opaque pixel (10,
    // 10), (145, 125) is pixel (45, 25) in the hole, and x = 200 is already past the half-open
    // edge.
    EXPECT_TRUE(Hits(picture, 110, 110));
    EXPECT_FALSE(Hits(picture, 145, 125)) << "transparent pixel inside the box";
    EXPECT_FALSE(Hits(picture, 200, 125)) << "outside the box";
    // 0.2 + 0.5 = 0.7 is still pixel 0. Below, 0.7 + 0.5 = 1.2 asks for row 1 of a one-pixel
    // picture, although the point lies inside the box.
    EXPECT_TRUE(Hits(solid, 0.2f, 0.2f));
    // A point tests the pixel half a pixel further on: past the middle of the last pixel is outside.
    EXPECT_FALSE(Hits(solid, 0.2f, 0.7f));
    EXPECT_FALSE(Hits(solid, 1, 0));
    EXPECT_FALSE(Hits(empty, 0.2f, 0.7f));
    EXPECT_FALSE(Hits(none, 0, 0));
    Frame([&](render::Graphics& g) { EXPECT_EQ(none.DrawTree(&g), CV_OK); });
    EXPECT_TRUE(render.draws.empty()) << "no image, no draw";
}

TEST_F(ConcreteLayers, ImageReplacementFreesOnlyWhatItOwns)
{
    ImageLayer l;
    l.SetImage(Load("opaque1.png").release(), true);
    l.SetImage(Load("clear1.png").release(), true); // the first one goes
    render::Image* kept = l.GetImage();
    // Freeing the old picture here would leave the layer with a dangling pointer, and the width
    // read below would touch freed memory.
    l.SetImage(kept, true); // the same one stays
    EXPECT_EQ(l.GetImage(), kept);
    EXPECT_EQ(kept->GetWidth(), 1);
    // Ownership goes with each picture, not with the layer: the fixture frees hole itself, so the
    // flag has to drop to false.
    l.SetImage(hole.get(), false);
    EXPECT_FALSE(l.OwnsImage());
    // The owned one went with the replacement (LeakSanitizer would report it otherwise).
}

TEST_F(ConcreteLayers, RectangleIsHitInsideItsHalfOpenRectangle)
{
    RectHitLayer r;
    // The arguments are x, y, width and height: x runs from 10 up to but not including 40, y from
    // 20 up to 60.
    r.SetRect(10, 20, 30, 40);
    EXPECT_TRUE(Hits(r, 10, 20));
    EXPECT_TRUE(Hits(r, 39.9f, 59.9f));
    EXPECT_FALSE(Hits(r, 40, 20));
    EXPECT_FALSE(Hits(r, 10, 60));
    r.SetRect(0, 0, 5, 5);
    EXPECT_TRUE(Hits(r, 1, 1)) << "a new rectangle marks the box stale";
    EXPECT_FALSE(Hits(r, 10, 20));
}

// The tint or multiply program, the blend mode, the colour word and the tint word of one draw.
struct DrawnState
{
    bool tint;
    uint32_t blend;
    uint32_t diffuse;
    uint32_t specular;
};

// Each case draws a one-pixel image under a parent and reads everything from the single recorded
// draw. In the third case the colour's own alpha of 0.3 is dropped and the parent's 0.5 is drawn,
// the layer's alpha being left at its default.
TEST_F(ConcreteLayers, TintAlphaAndAdditiveReachTheDraw)
{
    struct Case
    {
        const char* what;
        bool tint, additive;
        float tintAmount, parentAlpha;
        math::Color color;
    };
    const Case cases[] = {
        {"plain", false, false, 0, 1, {1, 1, 1, 1}},
        {"tinted", true, false, 0.25f, 1, {1, 0, 0, 1}},
        {"additive under a half-transparent parent", false, true, 0, 0.5f, {0, 1, 0, 0.3f}},
        {"tinted and additive", true, true, 1, 0.5f, {0, 0, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Layer parent;
        ImageLayer l;
        parent.SetAlpha(c.parentAlpha);
        parent.AddChild(&l);
        l.SetImage(opaque.get(), false);
        l.SetTint(c.tint, c.tintAmount);
        l.SetAdditive(c.additive);
        l.SetColor(c.color);
        // Off the origin, so vertices left in the layer's own space would miss the expected
        // corner.
        l.SetPosition(10, 20, 0);
        Frame([&](render::Graphics& g) { EXPECT_EQ(parent.DrawTree(&g), CV_OK); });
        ASSERT_EQ(render.draws.size(), 1u);
        const render::test::DrawRecord& d = render.draws[0];
        const render::ShaderTextured* want = c.tint ? render.GetTintShader() : render.GetTexturedShader();
        EXPECT_EQ(d.shader, want->GetImpl());
        EXPECT_EQ(d.blend, c.additive ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);
        EXPECT_EQ(d.texture, opaque->GetTexture());
        // The colour's alpha is replaced by the effective alpha.
        const math::Color drawn{c.color.r, c.color.g, c.color.b, c.parentAlpha};
        EXPECT_EQ(d.vertices[0].diffuse, render::PackColor(drawn));
        if (c.tint)
        {
            EXPECT_EQ(d.vertices[0].specular, render::PackTint(c.tintAmount));
        }
        const math::Point3 corner = OnDevice(&l.GetWorldTransform(), {1, 1, 0});
        EXPECT_FLOAT_EQ(d.vertices[2].x, corner.x) << "drawn through the world transform";
        EXPECT_FLOAT_EQ(d.vertices[2].y, corner.y);
        parent.RemoveAllChildren(false, false);
    }
}

// Notes the graphics' state at the moment a text is drawn, and gives every text a fixed size.
class FakeFont : public render::Font
{
public:
    // The transform and font are kept as addresses, only to be compared. The colour is copied,
    // since the graphics' own colour changes again once the layer has put the caller's back.
    struct Seen
    {
        int32_t shaderMode;
        uint32_t blend;
        math::Color color;
        const math::Transform3D* transform;
        render::Font* font;
        int32_t alignX, alignY;
        float formatWidth;
    };
    CVResultEnum RemoveFromManager() override { return CV_OK; }
    CVResultEnum DrawText(render::Graphics* g, render::DrawTextParam* param, const std::wstring& text,
                          const render::TextFormat& format, float* size) override
    {
        // A call without graphics draws nothing, so it leaves seen at the last real draw. param is
        // read only here and must be set whenever g is.
        if (g)
            seen =
                Seen{g->GetShaderMode(), g->GetState().blendMode, g->GetColor(), g->worldTransform, g->font,
                     param->alignX,      param->alignY,           format.width};
        lastText = text;
        ++calls;
        if (size)
            size[0] = width, size[1] = height;
        return CV_OK;
    }
    bool HasCharacter(int32_t) const override { return true; }

    float width = 20.5f, height = 7.25f;
    std::optional<Seen> seen;
    std::wstring lastText;
    // Counts measuring and drawing calls alike, so 0 means DrawText was never reached.
    int calls = 0;

protected:
    CVResultEnum DoLoad() override { return CV_OK; }
    CVResultEnum DoUnload() override { return CV_OK; }
};

// The fonts are locals of the tests, so the handle refers to one without owning it. Declare the
// font before the layer that uses it, so that it is destroyed after the layer.
resource::ResPtr<FakeFont> Handle(FakeFont& font)
{
    resource::ResPtr<FakeFont> handle;
    handle.SetUnowned(&font);
    return handle;
}

// The layers' tint, colour and transform differ from the caller's, so whatever a layer leaves
// behind shows up. Each layer is drawn under a custom shader and then under the multiply mode, and
// both the mode and the shader must come back each time.
TEST_F(ConcreteLayers, DrawStateIsPutBackAfterEachDraw)
{
    FakeFont font;
    ImageLayer image;
    image.SetImage(opaque.get(), false);
    TextLayer text(Handle(font), L"label");
    ParticlesLayer particles;
    render::ParticleEmitter emitter(0, "none", false);
    particles.SetEmitter(&emitter, false);
    Layer* const layers[] = {&image, &text, &particles};
    for (Layer* l : layers)
    {
        l->SetTint(true, 0.75f);
        l->SetAdditive(true);
        l->SetColor(0.5f, 0.5f, 0.5f);
        l->SetPosition(3, 4, 0);
    }
    // The particles layer is set additive like the others but is expected to draw with alpha
    // blending.
    const uint32_t wantBlend[] = {render::BLEND_ADDITIVE, render::BLEND_ADDITIVE, render::BLEND_ALPHA};
    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Frame(
            [&](render::Graphics& g)
            {
                // A custom shader, a tint, a colour and a transform of the caller's own.
                math::Transform3D callers;
                g.SetShader(render.GetTintShader());
                g.tint = 0.1f;
                g.SetColor(0.2f, 0.3f, 0.4f, 0.6f);
                g.worldTransform = &callers;
                // No layer is expected to end in this mode, so the blend check below passes only
                // if the layer set its own.
                g.SetBlendMode(render::BLEND_NONE);
                EXPECT_EQ(layers[i]->DrawTree(&g), CV_OK);
                EXPECT_EQ(g.GetShaderMode(), render::SHADER_MODE_CUSTOM);
                EXPECT_EQ(g.GetTexturedShader(), render.GetTintShader());
                EXPECT_FLOAT_EQ(g.tint, 0.1f);
                EXPECT_FLOAT_EQ(g.GetColor().g, 0.3f);
                EXPECT_FLOAT_EQ(g.GetColor().a, 0.6f);
                EXPECT_EQ(g.worldTransform, &callers);
                EXPECT_EQ(g.GetState().blendMode, wantBlend[i]) << "the layer's blend mode stays set";

                g.SetShaderMode(render::SHADER_MODE_MULTIPLY);
                EXPECT_EQ(layers[i]->DrawTree(&g), CV_OK);
                EXPECT_EQ(g.GetShaderMode(), render::SHADER_MODE_MULTIPLY);
                EXPECT_EQ(g.GetTexturedShader(), render.GetTexturedShader());
            });
    }
    // The text was drawn in the layer's state, its font set for the draw.
    ASSERT_TRUE(font.seen);
    // These values come from the text's second draw, made while the caller's mode was multiply, so
    // the tint mode is the layer's doing. Likewise the alpha of 1 is the layer's, not the caller's
    // 0.6.
    EXPECT_EQ(font.seen->shaderMode, render::SHADER_MODE_TINT);
    EXPECT_EQ(font.seen->blend, render::BLEND_ADDITIVE);
    EXPECT_FLOAT_EQ(font.seen->color.a, 1.0f);
    EXPECT_FLOAT_EQ(font.seen->color.r, 0.5f);
    EXPECT_EQ(font.seen->transform, &text.GetWorldTransform());
    EXPECT_EQ(font.seen->font, &font);
}

// The format width of 123 must reach the font but not the box, which is built from the 20.5 by
// 7.25 that the font reports.
TEST_F(ConcreteLayers, TextLayerFontAndMeasure)
{
    FakeFont font, callers;
    TextLayer text(Handle(font), L"hello");
    render::TextFormat format;
    format.width = 123;
    text.SetFormat(format);
    text.SetAlignment(1, 1);
    Frame(
        [&](render::Graphics& g)
        {
            g.font = &callers;
            EXPECT_EQ(text.DrawTree(&g), CV_OK);
            EXPECT_EQ(g.font, &callers) << "a graphics with a font gets it back";
            g.font = nullptr;
            EXPECT_EQ(text.DrawTree(&g), CV_OK);
            EXPECT_EQ(g.font, &font) << "a graphics without one keeps the layer's";
        });
    ASSERT_TRUE(font.seen);
    EXPECT_EQ(font.seen->alignX, 1);
    EXPECT_EQ(font.seen->alignY, 1);
    EXPECT_FLOAT_EQ(font.seen->formatWidth, 123);
    EXPECT_EQ(font.lastText, L"hello");

    // The measured box with the alignments: the origin at the bottom-right corner.
    text.UpdateBBoxTree();
    EXPECT_FLOAT_EQ(text.GetContentBBox().min.x, -20.5f);
    EXPECT_FLOAT_EQ(text.GetContentBBox().min.y, -7.25f);
    EXPECT_FLOAT_EQ(text.GetContentBBox().max.x, 0);
    EXPECT_TRUE(Hits(text, -1, -1));
    EXPECT_FALSE(Hits(text, 1, 1));

    // A new text is measured again.
    font.width = 40;
    // The font's width has already changed, so a box kept from the first measurement would still
    // start at -20.5.
    text.SetText(L"longer");
    text.UpdateBBoxTree();
    EXPECT_FLOAT_EQ(text.GetContentBBox().min.x, -40);
}

// One layer has a font but no text, the other a text but no font. The final count covers box
// update, hit test and draw together, so an empty text must be turned away before it is even
// measured.
TEST_F(ConcreteLayers, EmptyTextOrNoFontDrawsAndHitsNothing)
{
    FakeFont font;
    TextLayer empty(Handle(font), L"");
    TextLayer fontless;
    fontless.SetText(L"text");
    for (TextLayer* t : {&empty, &fontless})
    {
        t->UpdateBBoxTree();
        EXPECT_TRUE(t->GetContentBBox().IsEmpty());
        EXPECT_FALSE(Hits(*t, 0, 0));
        Frame([&](render::Graphics& g) { EXPECT_EQ(t->DrawTree(&g), CV_OK); });
    }
    EXPECT_EQ(font.calls, 0);
}

TEST_F(ConcreteLayers, SnapToPixelGrid)
{
    FakeFont font;
    TextLayer text(Handle(font), L"snap");
    text.SetAlignment(1, 1); // the box starts at (-20.5, -7.25)
    text.SetPosition(10.3f, 4.0f, 0);
    // No box update comes first, so the call itself has to see to the measuring. The corner is
    // floored, not rounded to the nearest: rounding -10.2 would give -10 and x = 10.5.
    text.SnapToPixelGrid();
    EXPECT_FLOAT_EQ(text.GetPosition().x, 9.5f);  // floor(-10.2) = -11, -11 + 20.5
    EXPECT_FLOAT_EQ(text.GetPosition().y, 3.25f); // floor(-3.25) = -4, -4 + 7.25

    // Without a text there is no box to snap: the layer stays put.
    TextLayer empty(Handle(font), L"");
    empty.SetPosition(10.3f, 4.0f, 0);
    empty.SnapToPixelGrid();
    EXPECT_FLOAT_EQ(empty.GetPosition().x, 10.3f);
}

// Both handles are empty. The test shows that each handle type finds a constructor, and that
// HasContent is true for a text even with no font to draw it.
TEST(TextLayerFonts, ConstructsFromEitherFontHandle)
{
    resource::ResPtr<render::BMFont> bitmap;
    resource::ResPtr<render::Font> plain;
    TextLayer a(bitmap, L"a"), b(plain, L"b");
    EXPECT_EQ(a.GetText(), L"a");
    EXPECT_FALSE(a.GetFont());
    EXPECT_TRUE(b.HasContent());
}

TEST(ParticlesLayers, OwnedEmitterReplacementAndTheSameEmitter)
{
    ParticlesLayer l;
    EXPECT_FALSE(l.HasContent()) << "never hit itself";
    l.SetEmitter(new render::ParticleEmitter(0, "first", false), true);
    l.SetEmitter(new render::ParticleEmitter(0, "second", false), true); // the first is freed
    render::ParticleEmitter* kept = l.GetEmitter();
    l.SetEmitter(kept, true); // the same one is kept
    // Reading the name goes through the emitter, so it would touch freed memory if setting the
    // same pointer again had freed it.
    EXPECT_EQ(l.GetEmitter()->GetFileName(), "second");
    // The layer's destructor frees it once (AddressSanitizer would catch a second free).
}

} // namespace
} // namespace layer::test
