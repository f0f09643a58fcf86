#pragma once

// Layer effects of a layer record: the old fixed-layout "lrFX" records and the "lfx2" object
// descriptor both decode into one Effects record with ten kinds. Effects are kept, not rendered.

#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Psd/PsdDescriptor.h"

#include <array>
#include <cstdint>

namespace psd
{

enum EEffectKind : int32_t
{
    EFFECT_DROP_SHADOW = 0,
    EFFECT_INNER_SHADOW = 1,
    EFFECT_OUTER_GLOW = 2,
    EFFECT_INNER_GLOW = 3,
    EFFECT_SATIN = 4,
    EFFECT_COLOR_OVERLAY = 5,
    EFFECT_GRADIENT_OVERLAY = 6,
    EFFECT_PATTERN_OVERLAY = 7,
    EFFECT_STROKE = 8,
    EFFECT_BEVEL_EMBOSS = 9,
    EFFECT_KIND_COUNT = 10,
};

enum EStatusEffects : int
{
    STATUS_EFFECTS_VERSION = -516,
    STATUS_EFFECTS_SIGNATURE = -517,
    STATUS_EFFECTS_KEY = -518,
    STATUS_COMMON_STATE_VERSION = -519,
    STATUS_SHADOW_VERSION = -520,
    STATUS_OUTER_GLOW_VERSION = -521,
    STATUS_INNER_GLOW_VERSION = -522,
    STATUS_BEVEL_VERSION = -523,
    STATUS_SOLID_FILL_VERSION = -524,
};

// Output level per input level; the identity unless a contour says otherwise.
struct ContourTable
{
    ContourTable()
    {
        for (int i = 0; i < 256; ++i)
            values[size_t(i)] = uint8_t(i);
    }
    std::array<uint8_t, 256> values;
};

struct Point32
{
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

// Drop shadow and inner shadow ("spread" is the inner shadow's choke).
struct ShadowEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_MULTIPLY;
    uint32_t color = 0xFF000000;
    uint32_t nativeColor = 0xFF000000;
    uint8_t opacity = 191;
    int32_t angle = 120;
    bool useGlobalLight = true;
    int32_t distance = 5;
    int32_t spread = 0;
    int32_t size = 5;
    ContourTable contour;
    bool contourAntiAliased = false;
    int32_t noise = 0;
    bool layerKnocksOut = false; // drop shadow only
};

// Outer glow and inner glow ("spread" is the inner glow's choke).
struct GlowEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_SCREEN;
    uint8_t opacity = 191;
    int32_t noise = 0;
    bool fillWithGradient = false;
    uint32_t color = 0xFFFFFFBE;
    uint32_t nativeColor = 0xFFFFFFBE;
    Gradient gradient;
    int32_t technique = 0;
    int32_t spread = 0;
    int32_t size = 5;
    ContourTable contour;
    bool antiAliased = false;
    int32_t range = 50;
    int32_t jitter = 0;
    bool sourceAtEdge = true; // inner glow only
};

struct SatinEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_MULTIPLY;
    uint32_t color = 0xFF000000;
    uint8_t opacity = 128;
    int32_t angle = 19;
    int32_t distance = 11;
    int32_t size = 14;
    ContourTable contour;
    bool antiAliased = false;
    bool invert = true;
};

struct ColorOverlayEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_NORMAL;
    uint32_t color = 0xFFFF0000;
    uint8_t opacity = 255;
    uint32_t nativeColor = 0;
};

struct GradientOverlayEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_NORMAL;
    uint8_t opacity = 255;
    Gradient gradient;
    bool reverse = false;
    int32_t gradientType = 0;
    bool alignWithLayer = true;
    int32_t angle = 90;
    int32_t scale = 100;
    Point32 offset;
};

struct PatternOverlayEffect
{
    bool enabled = false;
    EBlendMode blendMode = BLEND_NORMAL;
    uint8_t opacity = 255;
    int32_t scale = 100;
    bool linkWithLayer = true;
    Pattern pattern;
    Point32 phase;
};

struct StrokeEffect
{
    bool enabled = false;
    int32_t size = 3;
    int32_t position = 0; // 0 outside, 1 inside, 2 centre
    EBlendMode blendMode = BLEND_NORMAL;
    uint8_t opacity = 255;
    int32_t fillType = 0; // 0 colour, 1 gradient, 2 pattern
    uint32_t color = 0xFFFF0000;
    Gradient gradient;
    bool reverse = false;
    int32_t gradientType = 0;
    bool align = true;
    int32_t angle = 90;
    int32_t gradientScale = 100;
    Point32 offset;
    Pattern pattern;
    int32_t patternScale = 100;
    bool linkWithLayer = true;
    Point32 phase;
};

struct BevelEmbossEffect
{
    bool enabled = false;
    int32_t style = 1; // 0 outer bevel, 1 inner bevel, 2 emboss, 3 pillow emboss, 4 stroke emboss
    int32_t technique = 2;
    int32_t depth = 100;
    int32_t direction = 0; // 0 up, 1 down
    int32_t size = 5;
    int32_t soften = 0;
    int32_t angle = 120;
    bool useGlobalLight = true;
    int32_t altitude = 30;
    ContourTable glossContour;
    bool glossAntiAliased = false;
    EBlendMode highlightBlendMode = BLEND_SCREEN;
    uint32_t highlightColor = 0xFFFFFFFF;
    uint32_t realHighlightColor = 0xFFFFFFFF;
    uint8_t highlightOpacity = 191;
    EBlendMode shadowBlendMode = BLEND_SCREEN;
    uint32_t shadowColor = 0xFF000000;
    uint32_t realShadowColor = 0xFF000000;
    uint8_t shadowOpacity = 191;
    bool useShape = false;
    ContourTable contour;
    bool contourAntiAliased = false;
    int32_t contourRange = 50;
    bool useTexture = false;
    Pattern texturePattern;
    int32_t textureScale = 100;
    int32_t textureDepth = 100;
    bool invertTexture = false;
    bool alignTextureWithLayer = true;
    Point32 texturePhase;
};

// Item kind 15 ("lrFX") or 16 ("lfx2") of a layer record.
struct Effects : InfoBlock
{
    int16_t count = 0; // "lrFX": as declared; "lfx2": the effects found
    bool visible = false;
    bool present[EFFECT_KIND_COUNT] = {};
    bool updated[EFFECT_KIND_COUNT] = {};

    ShadowEffect dropShadow;
    ShadowEffect innerShadow;
    GlowEffect outerGlow;
    GlowEffect innerGlow;
    SatinEffect satin;
    ColorOverlayEffect colorOverlay;
    GradientOverlayEffect gradientOverlay;
    PatternOverlayEffect patternOverlay;
    StrokeEffect stroke;
    BevelEmbossEffect bevel;

    void Mark(EEffectKind kind)
    {
        present[kind] = true;
        updated[kind] = true;
    }
};

// Block readers of the layer stage: each starts at the block's data, is given its padded length
// and appends one Effects item to the record (skipped when the record's items are full).
int ReadEffectsLayer(Context& ctx, LayerRecord& layer, int64_t length);
int ReadEffectsDescriptor(Context& ctx, LayerRecord& layer, int64_t length);

// The reader of "lrFX" or "lfx2", or null for other keys.
using EffectsReader = int (*)(Context&, LayerRecord&, int64_t);
EffectsReader FindEffectsReader(uint32_t key);

// Old-style records (after the record's size and version fields are read by the caller).
int ReadDropShadow(Context& ctx, ShadowEffect& out, int32_t version);
int ReadGlow(Context& ctx, GlowEffect& out, int32_t version, bool inner);
int ReadBevelEmboss(Context& ctx, BevelEmbossEffect& out, int32_t version);
int ReadSolidFill(Context& ctx, ColorOverlayEffect& out);

// Descriptor pieces.
void ReadContour(Context& ctx, ContourTable& out);
// A contour's control points (inputs, outputs, corner flags) to its 256-entry table.
struct ContourPoint
{
    uint8_t input = 0;
    uint8_t output = 0;
    bool corner = false;
};
void BuildContourTable(const ContourPoint* points, int count, ContourTable& out);
Point32 ReadPoint(Context& ctx);
int32_t ReadTechnique(Context& ctx);
// out = a x b for row-major 4 x 4 matrices.
void MatrixMultiply4(const double* a, const double* b, double* out);

constexpr int MAX_CONTOUR_POINTS = 256;

} // namespace psd
