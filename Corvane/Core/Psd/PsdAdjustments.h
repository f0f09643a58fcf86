#pragma once

// Readers of the adjustment-layer, fill-layer and old type-tool blocks of a layer record's
// additional information. Each starts where the block's data starts, is given the block's padded
// length, appends one item to the record and sets the record's type. The caller moves to the
// block's end afterwards.

#include "Corvane/Core/Psd/Psd.h"
#include "Corvane/Core/Psd/PsdDescriptor.h"

#include <cstdint>

namespace psd
{

struct LevelsRecord
{
    int16_t inputFloor = 0, inputCeiling = 0, outputFloor = 0, outputCeiling = 0;
    float gamma = 0.0f; // stored value / 100
};

struct Levels : InfoBlock
{
    int16_t version = 0;
    LevelsRecord records[29];
    Array<LevelsRecord> extra; // the records after the first 29
};

constexpr int MAX_CURVE_POINTS = 19;
constexpr int MAX_CURVES = 32;

struct Curve
{
    int16_t channel = 0;
    int16_t pointCount = 0; // as stored; at most MAX_CURVE_POINTS are kept
    int16_t output[MAX_CURVE_POINTS] = {};
    int16_t input[MAX_CURVE_POINTS] = {};
};

struct Curves : InfoBlock
{
    int16_t version = 0;
    int32_t channelMask = 0;
    int curveCount = 0;
    Curve curves[MAX_CURVES];
};

struct BrightnessContrast : InfoBlock
{
    int16_t brightness = 0, contrast = 0, mean = 0;
    uint8_t labOnly = 0;
};

struct ColorBalance : InfoBlock
{
    int16_t shadows[3] = {}, midtones[3] = {}, highlights[3] = {}; // cyan-red, magenta-green, yellow-blue
    int16_t preserveLuminosity = 0;
};

struct HueSaturation : InfoBlock
{
    int16_t version = 0;
    uint8_t colorize = 0;
    int16_t colorizeHue = 0, colorizeSaturation = 0, colorizeLightness = 0;
    int16_t masterHue = 0, masterSaturation = 0, masterLightness = 0;
    struct Range
    {
        int16_t values[4] = {};
        int16_t hue = 0, saturation = 0, lightness = 0;
    } ranges[6];
};

struct SelectiveColor : InfoBlock
{
    int16_t version = 0;
    int16_t method = 0;
    int16_t records[10][4] = {}; // cyan, magenta, yellow, black; the first is reserved
};

struct Threshold : InfoBlock
{
    int16_t level = 0;
};

struct Invert : InfoBlock
{
};

struct Posterize : InfoBlock
{
    int16_t levels = 0;
};

struct ChannelMixer : InfoBlock
{
    int16_t version = 0;
    uint8_t monochrome = 0;
    int16_t records[4][5] = {};
};

struct GradientColorStop
{
    int32_t location = 0, midpoint = 0;
    uint32_t color = 0;
};

struct GradientTransparencyStop
{
    int32_t location = 0, midpoint = 0;
    int16_t opacity = 0;
};

struct GradientMap : InfoBlock
{
    int16_t version = 0;
    uint8_t reverse = 0, dither = 0;
    Array<uint16_t> name; // code units as stored
    Array<GradientColorStop> colorStops;
    Array<GradientTransparencyStop> transparencyStops;
    int16_t expansionCount = 0, interpolation = 0, length = 0, mode = 0;
    int32_t randomSeed = 0;
    int16_t showTransparency = 0, useVectorColor = 0;
    int32_t roughness = 0;
    int16_t colorModel = 0;
    int16_t minimum[4] = {}, maximum[4] = {};
    uint32_t minimumColor = 0, maximumColor = 0;
};

struct PhotoFilter : InfoBlock
{
    int16_t version = 0;
    int32_t x = 0, y = 0, z = 0; // each shifted right by 8
    int32_t density = 0;
    uint8_t preserveLuminosity = 0;
};

struct SolidColorFill : InfoBlock
{
    int32_t classId = 0;
    uint32_t color = 0;
};

struct GradientFill : InfoBlock
{
    bool align = true;
    int32_t angle = 0;
    bool dither = false;
    Gradient gradient;
    bool reverse = false;
    int32_t scale = 100;
    int32_t type = 0; // ReadGradientType
};

struct PatternFill : InfoBlock
{
    Pattern pattern;
    int32_t scale = 0;
};

struct TypeToolFont
{
    int16_t mark = 0;
    int32_t fontType = 0;
    char name[256] = {}, family[256] = {}, style[256] = {};
    int16_t script = 0;
    Array<int32_t> axes;
};

struct TypeToolStyle
{
    int16_t mark = 0, faceMark = 0;
    int32_t size = 0, tracking = 0, kerning = 0, leading = 0, baseShift = 0;
    uint8_t autoKern = 0, rotate = 0;
};

struct TypeToolLine
{
    int32_t characterCount = 0;
    int16_t orientation = 0, alignment = 0, actualCharacter = 0, style = 0;
};

struct TypeTool : InfoBlock
{
    double transform[6] = {};
    Array<TypeToolFont> fonts;
    Array<TypeToolStyle> styles;
    int16_t textType = 0;
    int32_t scaling = 0, characterCount = 0, horizontalPlacement = 0, verticalPlacement = 0;
    int32_t selectionStart = 0, selectionEnd = 0;
    Array<TypeToolLine> lines;
    uint32_t color = 0;
    uint8_t antiAlias = 0;
};

int ReadLevels(Context& ctx, LayerRecord& layer, int64_t length);
int ReadCurves(Context& ctx, LayerRecord& layer, int64_t length);
int ReadBrightnessContrast(Context& ctx, LayerRecord& layer, int64_t length);
int ReadColorBalance(Context& ctx, LayerRecord& layer, int64_t length);
int ReadHueSaturation(Context& ctx, LayerRecord& layer, int64_t length);
int ReadSelectiveColor(Context& ctx, LayerRecord& layer, int64_t length);
int ReadThreshold(Context& ctx, LayerRecord& layer, int64_t length);
int ReadInvert(Context& ctx, LayerRecord& layer, int64_t length);
int ReadPosterize(Context& ctx, LayerRecord& layer, int64_t length);
int ReadChannelMixer(Context& ctx, LayerRecord& layer, int64_t length);
int ReadGradientMap(Context& ctx, LayerRecord& layer, int64_t length);
int ReadPhotoFilter(Context& ctx, LayerRecord& layer, int64_t length);
int ReadSolidColorFill(Context& ctx, LayerRecord& layer, int64_t length);
int ReadGradientFill(Context& ctx, LayerRecord& layer, int64_t length);
int ReadPatternFill(Context& ctx, LayerRecord& layer, int64_t length);
int ReadTypeTool(Context& ctx, LayerRecord& layer, int64_t length);

// The reader of an additional-information key of this family, or null for other keys.
using InfoReader = int (*)(Context&, LayerRecord&, int64_t);
InfoReader FindAdjustmentReader(uint32_t key);

// Appends a decoded item to the record; false when its 20 places are taken.
bool AddInfoItem(LayerRecord& layer, EInfoKind kind, std::unique_ptr<InfoBlock> block);
bool HasRoomForInfo(const LayerRecord& layer);

} // namespace psd
