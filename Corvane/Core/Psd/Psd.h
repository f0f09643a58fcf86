#pragma once

// Decoder of layered image files (".psd", version 1): plain functions over one Context. Every
// function returns a status (0 success, negative failure) that callers pass up unchanged; the
// decoder never logs.

#include "Corvane/Core/Psd/PsdArray.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>

namespace psd
{

enum EStatus : int
{
    STATUS_OK = 0,
    STATUS_NO_OUTPUT = -1,
    STATUS_CANNOT_OPEN = -2,
    STATUS_FORMAT = -3, // turned into -10 .. -14 by the stage that reports it
    STATUS_NO_MEMORY = -4,
    STATUS_PREMATURE_END = -5,
    STATUS_NOT_SUPPORTED = -6,
    STATUS_HEADER_FORMAT = -10,
    STATUS_COLOR_MODE_DATA_FORMAT = -11,
    STATUS_RESOURCES_FORMAT = -12,
    STATUS_LAYERS_FORMAT = -13,
    STATUS_IMAGE_DATA_FORMAT = -14,
    STATUS_UNSUPPORTED_COLOR_SPACE = -15,
    STATUS_BAD_DEPTH = -18,
    STATUS_BAD_COLOR_MODE = -19,
    STATUS_BAD_COMPRESSION = -20,
    STATUS_BLENDING_RANGES = -56,
    STATUS_ZIP = -101,
    STATUS_BAD_SIGNATURE = -200,
    STATUS_BAD_VERSION = -201,
    STATUS_BAD_RESOURCE_SIGNATURE = -400,
    STATUS_BAD_THUMBNAIL = -401,
    STATUS_LAYER_SIGNATURE = -500,
    STATUS_LEVELS_VERSION = -503,
    STATUS_LEVELS_NO_LVLS = -505,
    STATUS_LEVELS_LENGTH = -506,
    STATUS_LEVELS_LVLS_VERSION = -507,
    STATUS_CURVES_VERSION = -508,
    STATUS_CURVES_NO_CRV = -509,
    STATUS_CURVES_CRV_VERSION = -510,
    STATUS_HUE_SATURATION_VERSION = -511,
    STATUS_SELECTIVE_COLOR_VERSION = -512,
    STATUS_CHANNEL_MIXER_VERSION = -513,
    STATUS_PHOTO_FILTER_VERSION = -514,
    STATUS_GRADIENT_MAP_VERSION = -515,
    STATUS_SOLID_COLOR_VERSION = -525,
    STATUS_GRADIENT_FILL_VERSION = -526,
    STATUS_INFO_SIGNATURE = -528,
    STATUS_SECTION_SIGNATURE = -529,
    STATUS_PATTERN_FILL_VERSION = -530,
    STATUS_PATTERN_VERSION = -531,
};

// What a status means, in a few words for a log line or a tool's message ("unknown status" for a
// value the decoder does not return).
const char* StatusText(int status);

enum ELoadKind : int
{
    LOAD_ALL = 0,
    LOAD_HEADER = 1,
    LOAD_LAYERS = 2,
    LOAD_MERGED = 3,
    LOAD_THUMBNAIL = 4,
    LOAD_EXIF = 5,
};

enum EColorMode : int32_t
{
    MODE_BITMAP = 0,
    MODE_GRAYSCALE = 1,
    MODE_INDEXED = 2,
    MODE_RGB = 3,
    MODE_CMYK = 4,
    MODE_MULTICHANNEL = 7,
    MODE_DUOTONE = 8,
    MODE_LAB = 9,
};

enum EBlendMode : int32_t
{
    BLEND_NORMAL = 0,
    BLEND_DISSOLVE,
    BLEND_DARKEN,
    BLEND_MULTIPLY,
    BLEND_COLOR_BURN,
    BLEND_LINEAR_BURN,
    BLEND_LIGHTEN,
    BLEND_SCREEN,
    BLEND_COLOR_DODGE,
    BLEND_LINEAR_DODGE,
    BLEND_OVERLAY,
    BLEND_SOFT_LIGHT,
    BLEND_HARD_LIGHT,
    BLEND_VIVID_LIGHT,
    BLEND_LINEAR_LIGHT,
    BLEND_PIN_LIGHT,
    BLEND_HARD_MIX,
    BLEND_DIFFERENCE,
    BLEND_EXCLUSION,
    BLEND_HUE,
    BLEND_SATURATION,
    BLEND_COLOR,
    BLEND_LUMINOSITY,
    BLEND_PASS_THROUGH,
};

enum ELayerType : int32_t
{
    LAYER_NORMAL = 0,
    LAYER_GROUP_END = 1,
    LAYER_GROUP_START = 2,
    LAYER_SOLID_COLOR = 3,
    LAYER_GRADIENT_FILL = 4,
    LAYER_LEVELS = 6,
    LAYER_CURVES = 7,
    LAYER_BRIGHTNESS_CONTRAST = 8,
    LAYER_COLOR_BALANCE = 9,
    LAYER_HUE_SATURATION = 10,
    LAYER_SELECTIVE_COLOR = 11,
    LAYER_THRESHOLD = 12,
    LAYER_INVERT = 13,
    LAYER_POSTERIZE = 14,
    LAYER_CHANNEL_MIXER = 15,
    LAYER_GRADIENT_MAP = 16,
    LAYER_PHOTO_FILTER = 17,
    LAYER_PATTERN_FILL = 19,
};

// Kinds of the decoded additional-information items a layer record keeps.
enum EInfoKind : int32_t
{
    INFO_NONE = 0,
    INFO_LEVELS = 1,
    INFO_CURVES = 2,
    INFO_BRIGHTNESS_CONTRAST = 3,
    INFO_COLOR_BALANCE = 4,
    INFO_HUE_SATURATION = 5,
    INFO_SELECTIVE_COLOR = 6,
    INFO_THRESHOLD = 7,
    INFO_INVERT = 8,
    INFO_POSTERIZE = 9,
    INFO_CHANNEL_MIXER = 10,
    INFO_GRADIENT_MAP = 11,
    INFO_PHOTO_FILTER = 12,
    INFO_TYPE_TOOL = 13,
    INFO_EFFECTS = 15,
    INFO_OBJECT_EFFECTS = 16,
    INFO_SOLID_COLOR = 17,
    INFO_GRADIENT_FILL = 18,
    INFO_PATTERN_FILL = 19,
};

// Base of every decoded additional-information block; the record owns its items.
struct InfoBlock
{
    virtual ~InfoBlock() = default;
};

struct InfoItem
{
    EInfoKind kind = INFO_NONE;
    std::unique_ptr<InfoBlock> block;
};

constexpr int MAX_INFO_ITEMS = 20;

// One entry of a layer's channel table.
struct LayerChannel
{
    int16_t id = 0;      // 0..3 colour in the mode's order, -1 transparency, -2 user mask
    uint32_t length = 0; // stored bytes, the 2-byte compression field included
    bool restricted = false;
};

struct LayerMask
{
    int32_t top = 0, left = 0, bottom = 0, right = 0, width = 0, height = 0;
    uint8_t defaultColor = 255;
    bool relative = false; // position relative to the layer
    bool disabled = true;
    bool inverted = false;
    Array<uint8_t> pixels; // width x height, one byte per mask pixel
    // The real mask of a layer that also has a vector mask (36-byte mask data); its channel is not
    // decoded.
    int32_t realTop = 0, realLeft = 0, realBottom = 0, realRight = 0;
    uint8_t realFlags = 0;
    uint8_t realDefaultColor = 255;
};

struct BlendingRanges
{
    uint16_t composite[4] = {};
    int32_t count = 0;         // channel entries
    Array<uint16_t> values[4]; // the entries' four values, one array per value
};

struct LayerRecord
{
    ELayerType type = LAYER_NORMAL;
    int32_t top = 0, left = 0, bottom = 0, right = 0, width = 0, height = 0;
    int16_t channelCount = 0;
    Array<LayerChannel> channels;
    EBlendMode blendMode = BLEND_NORMAL;
    uint8_t opacity = 255;
    bool clipping = false;
    bool transparencyProtected = false;
    bool visible = true;
    bool obsolete = false;
    bool pixelDataIrrelevant = false;
    LayerMask mask;
    BlendingRanges blendingRanges;
    char name[257] = {};
    Array<uint32_t> pixels; // width x height 0xAARRGGBB

    // Decoded additional information (adjustments, fills, type tool, effects), at most 20.
    std::array<InfoItem, MAX_INFO_ITEMS> infoItems;
    int infoCount = 0;
    bool updated = false; // set by the fill and adjustment readers

    uint8_t fillOpacity = 255;
    Array<uint16_t> unicodeName; // code units as stored
    int32_t nameSourceId = 0;
    int32_t layerId = 0;
    int32_t layerVersion = 0;
    bool blendClippedElements = true;
    bool blendInteriorElements = false;
    bool knockout = false;
    bool protectTransparency = false;
    bool protectComposite = false;
    bool protectPosition = false;
    uint32_t sheetColor = 0; // ARGB
    int32_t referenceX = 0, referenceY = 0;
    bool transparencyShapesLayer = true;
    bool layerMaskHidesEffects = false;
    bool vectorMaskHidesEffects = false;
    int32_t sectionType = 0;
    EBlendMode sectionBlendMode = BLEND_PASS_THROUGH;
    // Index of the group-start record a normal layer belongs to, -1 for none (one level only).
    int32_t group = -1;
};

struct Header
{
    int32_t width = 0;
    int32_t height = 0;
    uint16_t channels = 0;
    uint16_t depth = 0;
    int32_t mode = 0;
};

struct AlphaChannel
{
    char name[256] = {};
    int32_t unicodeLength = 0;
    Array<uint16_t> unicodeName; // code units as stored (big-endian)
    int32_t identifier = 0;
    Array<uint8_t> pixels; // width x height, filled by the image data stage
};

struct Thumbnail
{
    bool present = false;
    int32_t format = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t totalSize = 0;
    int32_t compressedSize = 0;
    int16_t bitsPerPixel = 0;
    int16_t planes = 0;
    // Decoded picture; its size is the JPEG image's, not the header's.
    int32_t pixelWidth = 0;
    int32_t pixelHeight = 0;
    Array<uint32_t> pixels;
};

struct ImageResources
{
    bool hasResolution = false;
    float horizontalResolution = 0.0f;
    int16_t horizontalResolutionUnit = 0;
    int16_t widthUnit = 0;
    float verticalResolution = 0.0f;
    int16_t verticalResolutionUnit = 0;
    int16_t heightUnit = 0;

    bool hasAlphaNames = false;
    bool hasUnicodeAlphaNames = false;
    bool hasAlphaIdentifiers = false;

    bool hasDisplayInfo = false;
    uint32_t displayColor = 0;
    int16_t displayOpacity = 0;
    uint8_t displayKind = 0;

    bool hasCaption = false;
    char caption[256] = {};

    bool hasTargetLayer = false;
    int16_t targetLayerIndex = 0;

    bool hasLayerGroups = false;
    Array<int16_t> layerGroupIds;

    Thumbnail thumbnail;

    int32_t globalLightAngle = 0;
    int32_t globalLightAltitude = 0;

    // Indexed files without resources 1046/1047 take the colour table's count and no transparent index.
    bool hasIndexedColorCount = false;
    int32_t indexedColorCount = 0;
    bool hasTransparencyIndex = false;
    int32_t transparencyIndex = -1; // -1: none

    bool hasVersionInfo = false;
    int32_t version = 0;
    bool hasRealMergedData = false;
    Array<uint16_t> writerName; // code units as stored (big-endian)
    Array<uint16_t> readerName;
    int32_t fileVersion = 0;
};

// A pattern of a "Patt" or "Pat2" block, converted to ARGB.
struct PatternRecord
{
    int32_t mode = 0; // a colour mode
    int32_t height = 0;
    int32_t width = 0;
    Array<uint16_t> name; // UTF-16 code units as stored (big-endian)
    char uniqueId[256] = {};
    int32_t channelListVersion = 0;
    int32_t top = 0, left = 0, bottom = 0, right = 0;
    int32_t planeCount = 0; // planes decoded
    Array<uint32_t> pixels; // height x width 0xAARRGGBB
};

struct Context
{
    Context() = default;
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    const char* path = nullptr; // the caller's text, not owned

    // Input (see PsdReader.h).
    std::FILE* file = nullptr;
    Array<uint8_t> readBuffer;
    int32_t bufferFill = 0;
    int32_t bufferPos = 0;
    int64_t fileSize = 0;
    int64_t bytesConsumed = 0;
    int64_t readLimit = INT64_MAX; // end of the block being read; reads stop there

    int stage = 0;
    ELoadKind loadKind = LOAD_ALL;

    Header header;

    int32_t colorCount = 0;
    Array<uint32_t> colorTable; // ARGB

    ImageResources resources;
    Array<AlphaChannel> alphaChannels;
    int16_t colorChannelCount = 0;

    int32_t layerCount = 0;
    Array<LayerRecord> layers; // file order, bottom of the stack first

    uint32_t globalMaskColor = 0; // ARGB
    int16_t globalMaskOpacity = 0;
    uint8_t globalMaskKind = 0;

    // Scratch of the channel decoding, reused by every layer and released when the layer stage ends:
    // the decoded planes of one layer, planeStride bytes apart, and the stored bytes of one channel.
    Array<uint8_t> channelBuffer;
    Array<uint8_t> packedBuffer;
    int64_t planeSize = 0;
    int64_t planeStride = 0;

    Array<PatternRecord> patterns; // capacity; the first patternCount are read
    int32_t patternCount = 0;

    Array<uint32_t> composite; // width x height 0xAARRGGBB
};

// Loads a whole file (kind 0) or a part of it. On success *out receives a context the caller
// releases with Free; on failure *out is null (or untouched for -1, -2 and a failed allocation).
int Load(Context** out, const char* path);
int LoadHeader(Context** out, const char* path);
int LoadLayers(Context** out, const char* path);
int LoadMerged(Context** out, const char* path);
int LoadThumbnail(Context** out, const char* path);
int LoadExif();
int LoadByKind(Context** out, const char* path, ELoadKind kind);
// The same over bytes in memory (tests, fuzzing, files already read).
int LoadFromMemory(Context** out, const void* bytes, size_t size, ELoadKind kind);
int Free(Context* context);

// The load stages, in order.
int ReadHeader(Context& ctx);
int ReadColorModeData(Context& ctx);
int ReadImageResources(Context& ctx);
int ReadLayerAndMaskInfo(Context& ctx);
int ReadImageData(Context& ctx);

// Reads one layer info block into a new layer array that replaces the old one.
int ReadLayerInfo(Context& ctx);
// Decodes the channel data of one record (the bytes that follow all records) into its pixels.
int ReadLayerImage(Context& ctx, LayerRecord& layer);
void FreeLayerRecord(LayerRecord& layer);
void FreeLayers(Context& ctx);

void FreeColorModeData(Context& ctx);
void FreeImageData(Context& ctx);
void FreePatterns(Context& ctx);
// One pattern record of a "Patt" or "Pat2" block, from its length field on.
int ReadPatternRecord(Context& ctx);
// The records of a "Patt" or "Pat2" block of length bytes, from its data on.
int ReadPatternBlock(Context& ctx, int64_t length);
void FreeImageResources(Context& ctx);
void FreeAlphaChannels(Context& ctx);

// Documents larger than this, or with more channels, are rejected as header format errors.
constexpr int32_t MAX_DIMENSION = 30000;
constexpr int MAX_CHANNELS = 56;

} // namespace psd
