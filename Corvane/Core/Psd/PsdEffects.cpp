// Layer effects: the old-style records ("lrFX") and the effects descriptor ("lfx2").
//
// Index of this file
//   [SECTION] Effects items             the item an effects block becomes
//   [SECTION] Old-style records         the helpers of the binary records of each effect
//   [SECTION] Descriptor values         typed readers of one descriptor item
//   [SECTION] Shared keys               the keys several effects share, read in one place
//   [SECTION] Descriptor kind readers   one reader per effect of the descriptor, for its own keys
//   [SECTION] Old-style record readers  one reader per binary record
//   [SECTION] Block readers             the layer stage's entry points
//   [SECTION] Descriptor pieces         contours, points and techniques, used by the readers above

#include "Corvane/Core/Psd/PsdEffects.h"

#include "Corvane/Core/Psd/PsdAdjustments.h"
#include "Corvane/Core/Psd/PsdColor.h"
#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

namespace psd
{

namespace
{

// [SECTION] Effects items

// Makes the Effects item, reads it with body inside the block, and appends it on success.
template <typename Body>
int ReadEffectsItem(Context& ctx, LayerRecord& layer, int64_t length, EInfoKind kind, Body body)
{
    // A layer with no room for another info item keeps what it has: the result is STATUS_OK
    // although body has not run and no byte of the block has been read here.
    if (!HasRoomForInfo(layer))
        return STATUS_OK;
    std::unique_ptr<Effects> effects(new (std::nothrow) Effects());
    if (!effects)
        return STATUS_NO_MEMORY;
    int status;
    {
        // The extra scope ends the limit as soon as body returns, with success or failure, so the
        // status test and the append run outside it.
        BlockLimit block(ctx, length);
        status = body(*effects);
    }
    if (status != STATUS_OK)
        return status;
    // Appended last and just on success, so a block that fails in its last effect leaves no
    // partial item on the layer. The readers rely on this when they fill and mark effects before
    // the outcome is known.
    AddInfoItem(layer, kind, std::move(effects));
    return STATUS_OK;
}

// [SECTION] Old-style records

// "8BIM" and a four-character blend key.
int ReadEffectBlendMode(Context& ctx, EBlendMode& out)
{
    // On a mismatch the blend key is still unread. The record readers return the status at once
    // and do not go on from that position.
    if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
        return STATUS_LAYER_SIGNATURE;
    out = ReadBlendModeKey(ctx);
    return STATUS_OK;
}

// [SECTION] Descriptor values

bool IsText(const DescriptorKey& key, const char* text)
{
    // A string key has code 0, so four-character keys are turned away before the comparison. The
    // match is exact, including upper and lower case.
    return key.code == 0 && std::strcmp(key.text, text) == 0;
}

// Shows the contract of the typed readers here: test the type first, and return false with nothing
// read if it does not fit, so that the caller can skip the value by its type. False after a
// partial read would make that skip start in the wrong place; true without a read would let the
// value be taken for the next key.
bool ReadBoolValue(Context& ctx, uint32_t type, bool& out)
{
    if (type != FourCC("bool"))
        return false;
    out = ReadBool(ctx);
    return true;
}

// A number item as a double: a unit double, a double or a 32-bit integer.
bool ReadNumberValue(Context& ctx, uint32_t type, double& out)
{
    if (type == FourCC("UntF"))
    {
        // The unit is read past and dropped, so 50 comes out as 50 whether it is a percentage, an
        // angle or a length.
        ReadInt(ctx); // unit
        out = ReadDouble(ctx);
    }
    else if (type == FourCC("doub"))
        out = ReadDouble(ctx);
    else if (type == FourCC("long"))
        out = ReadInt(ctx);
    else
        return false;
    return true;
}

// The integer part of a number item.
bool ReadIntValue(Context& ctx, uint32_t type, int32_t& out)
{
    double v;
    if (!ReadNumberValue(ctx, type, v))
        return false;
    // Cuts toward zero and gives 0 for what does not fit: -30.7 becomes -30 and 1e12 becomes 0.
    out = DoubleToInt(v);
    return true;
}

// A percentage as an opacity byte: p x 2.55 + 0.5, integer part.
bool ReadOpacityValue(Context& ctx, uint32_t type, uint8_t& out)
{
    double p;
    if (!ReadNumberValue(ctx, type, p))
        return false;
    // 75 percent gives 191.25 + 0.5 = 191.75, hence 191; 150 percent gives 383, which the clamp
    // turns into 255. Without the clamp the cast to a byte would wrap it to 127.
    out = uint8_t(std::clamp(DoubleToInt(p * 2.55 + 0.5), 0, 255));
    return true;
}

// An enumeration: its type id is skipped; the value is a four-character code or a string.
bool ReadEnumValue(Context& ctx, uint32_t type, DescriptorKey& out)
{
    if (type != FourCC("enum"))
        return false;
    SkipDescriptorId(ctx);
    out = ReadDescriptorKey(ctx);
    return true;
}

bool ReadBlendModeValue(Context& ctx, uint32_t type, EBlendMode& out)
{
    if (type != FourCC("enum"))
        return false;
    SkipDescriptorId(ctx);
    // Starts at the enumeration's value, so the type id must be gone by now. It looks up both
    // four-character values and names such as linearBurn, which a plain ReadEnumValue would leave
    // to the caller.
    out = ReadDescriptorBlendMode(ctx);
    return true;
}

bool ReadColorValue(Context& ctx, uint32_t type, uint32_t& out, uint32_t* native = nullptr)
{
    if (type != FourCC("Objc"))
        return false;
    out = ReadDescriptorColor(ctx);
    // The descriptor holds one colour where the version 2 records hold two, so the native field
    // receives the same value. It is null for effects that ask for no such colour, as the satin
    // and the stroke do.
    if (native)
        *native = out;
    return true;
}

bool ReadContourValue(Context& ctx, uint32_t type, ContourTable& out)
{
    if (type != FourCC("Objc"))
        return false;
    // Rebuilds the whole table and reports no status, so unlike a gradient or a pattern a contour
    // cannot fail the effect.
    ReadContour(ctx, out);
    return true;
}

bool ReadPointValue(Context& ctx, uint32_t type, Point32& out)
{
    if (type != FourCC("Objc"))
        return false;
    out = ReadPoint(ctx);
    return true;
}

bool ReadGradientValue(Context& ctx, uint32_t type, Gradient& out, int& status)
{
    if (type != FourCC("Objc"))
        return false;
    // A failure travels in status while true still says that the value was used. Returning false
    // for a failed read would have the value skipped on top of what was already consumed.
    status = ReadGradient(ctx, out);
    return true;
}

bool ReadPatternValue(Context& ctx, uint32_t type, Pattern& out, int& status)
{
    if (type != FourCC("Objc"))
        return false;
    status = ReadPattern(ctx, out);
    return true;
}

bool ReadTechniqueValue(Context& ctx, uint32_t type, int32_t& out)
{
    if (type != FourCC("enum"))
        return false;
    // ReadTechnique skips the type id itself, as ReadGradientType does below. A skip here as well
    // would swallow the value.
    out = ReadTechnique(ctx);
    return true;
}

bool ReadGradientTypeValue(Context& ctx, uint32_t type, int32_t& out)
{
    if (type != FourCC("enum"))
        return false;
    out = ReadGradientType(ctx);
    return true;
}

// [SECTION] Shared keys

// Where an effect keeps the keys that several effects share; a null field is a key the effect does
// not read, or reads its own way in its reader below.
struct SharedKeys
{
    // The pointers borrow fields of the effect being filled and are used while its object is
    // walked. Designated initializers must follow the order of declaration, so moving a field here
    // means reordering the initializers of the readers below.
    bool* enabled = nullptr;         // "enab"
    EBlendMode* blendMode = nullptr; // "Md  "
    uint32_t* color = nullptr;       // "Clr "
    // Takes effect together with color; set alone it is not looked at.
    uint32_t* nativeColor = nullptr; //   and the colour as stored
    uint8_t* opacity = nullptr;      // "Opct"
    bool* useGlobalLight = nullptr;  // "uglg"
    // "lagl" and "Angl" are separate keys. Shadows, satin and bevel take their angle from the
    // first, the gradient overlay and the stroke from the second.
    int32_t* lightAngle = nullptr;   // "lagl"
    int32_t* angle = nullptr;        // "Angl"
    int32_t* distance = nullptr;     // "Dstn"
    int32_t* spread = nullptr;       // "Ckmt"
    int32_t* blur = nullptr;         // "blur"
    int32_t* noise = nullptr;        // "Nose"
    bool* antiAliased = nullptr;     // "AntA"
    // The target depends on the effect: "TrnS" is the contour of shadows and glows but the gloss
    // contour of the bevel, while "MpgS" is the contour of the satin and the bevel.
    ContourTable* contour = nullptr; // "TrnS"
    ContourTable* mapping = nullptr; // "MpgS"
    Gradient* gradient = nullptr;    // "Grad"
    int32_t* gradientType = nullptr; // "Type"
    bool* reverse = nullptr;         // "Rvrs"
    bool* align = nullptr;           // "Algn"
    int32_t* scale = nullptr;        // "Scl "
    Point32* offset = nullptr;       // "Ofst"
    Pattern* pattern = nullptr;      // "Ptrn"
};

// Reads the item when its key is a shared key this effect keeps: whether it was used (false: the
// value is skipped by its type). Nothing when the key is not one of them.
std::optional<bool> ReadSharedKey(Context& ctx, const DescriptorKey& key, uint32_t type, const SharedKeys& k,
                                  int& status)
{
    // Keeps a missing field apart from a refused value. A null field gives nullopt and sends the
    // key on to the effect's own reader; otherwise the result is the reader's bool, where false
    // means a type it does not take. The glow leaves color null, for example, so "Clr " reaches
    // the glow's own switch.
    const auto read = [&](auto* field, auto reader) -> std::optional<bool>
    {
        if (!field)
            return std::nullopt;
        return reader(*field);
    };
    switch (key.code)
    {
    case FourCC("enab"):
        return read(k.enabled, [&](bool& v) { return ReadBoolValue(ctx, type, v); });
    case FourCC("Md  "):
        return read(k.blendMode, [&](EBlendMode& v) { return ReadBlendModeValue(ctx, type, v); });
    case FourCC("Clr "):
        return read(k.color, [&](uint32_t& v) { return ReadColorValue(ctx, type, v, k.nativeColor); });
    case FourCC("Opct"):
        return read(k.opacity, [&](uint8_t& v) { return ReadOpacityValue(ctx, type, v); });
    case FourCC("uglg"):
        return read(k.useGlobalLight, [&](bool& v) { return ReadBoolValue(ctx, type, v); });
    case FourCC("lagl"):
        return read(k.lightAngle, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("Angl"):
        return read(k.angle, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("Dstn"):
        return read(k.distance, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("Ckmt"):
        return read(k.spread, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("blur"):
        return read(k.blur, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("Nose"):
        return read(k.noise, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("AntA"):
        return read(k.antiAliased, [&](bool& v) { return ReadBoolValue(ctx, type, v); });
    case FourCC("TrnS"):
        return read(k.contour, [&](ContourTable& v) { return ReadContourValue(ctx, type, v); });
    case FourCC("MpgS"):
        return read(k.mapping, [&](ContourTable& v) { return ReadContourValue(ctx, type, v); });
    case FourCC("Grad"):
        return read(k.gradient, [&](Gradient& v) { return ReadGradientValue(ctx, type, v, status); });
    case FourCC("Type"):
        return read(k.gradientType, [&](int32_t& v) { return ReadGradientTypeValue(ctx, type, v); });
    case FourCC("Rvrs"):
        return read(k.reverse, [&](bool& v) { return ReadBoolValue(ctx, type, v); });
    case FourCC("Algn"):
        return read(k.align, [&](bool& v) { return ReadBoolValue(ctx, type, v); });
    case FourCC("Scl "):
        return read(k.scale, [&](int32_t& v) { return ReadIntValue(ctx, type, v); });
    case FourCC("Ofst"):
        return read(k.offset, [&](Point32& v) { return ReadPointValue(ctx, type, v); });
    case FourCC("Ptrn"):
        return read(k.pattern, [&](Pattern& v) { return ReadPatternValue(ctx, type, v, status); });
    default:
        // String keys have code 0 and end here as well, which is how names such as layerConceals
        // reach the effect's own reader.
        return std::nullopt;
    }
}

// Reads one effect object: its header, then every item, the shared keys first and the others
// through fn (key, type, status) -> used; the unused items are skipped by their type. Returns the
// first failure of a nested reader.
template <typename Fn> int ReadEffectObject(Context& ctx, const SharedKeys& shared, Fn fn)
{
    int status = STATUS_OK;
    WalkObject(ctx,
               [&](const DescriptorKey& key, uint32_t type)
               {
                   // Once a nested reader has failed, the remaining items are refused and skipped
                   // by their type, so the first failure is the one returned.
                   if (status != STATUS_OK)
                       return false;
                   // The condition asks whether there is a result, not whether it is true. A
                   // shared key with an unexpected type holds false and must return at once;
                   // passing it on would offer the same item to fn although this effect has
                   // already refused it.
                   if (const std::optional<bool> used = ReadSharedKey(ctx, key, type, shared, status))
                       return *used;
                   return fn(key, type, status);
               });
    return status;
}

// The readers of effects whose keys are all shared ones.
int ReadSharedKeysOnly(Context& ctx, const SharedKeys& shared)
{
    // Refuses whatever is not shared, so an unknown item is skipped by its type and does not fail
    // the effect.
    return ReadEffectObject(ctx, shared, [](const DescriptorKey&, uint32_t, int&) { return false; });
}

// [SECTION] Descriptor kind readers

int ReadShadowDescriptor(Context& ctx, ShadowEffect& e, bool inner)
{
    const SharedKeys shared{.enabled = &e.enabled,
                            .blendMode = &e.blendMode,
                            .color = &e.color,
                            .nativeColor = &e.nativeColor,
                            .opacity = &e.opacity,
                            .useGlobalLight = &e.useGlobalLight,
                            .lightAngle = &e.angle,
                            .distance = &e.distance,
                            .spread = &e.spread,
                            .blur = &e.size,
                            .noise = &e.noise,
                            .antiAliased = &e.contourAntiAliased,
                            .contour = &e.contour};
    return ReadEffectObject(ctx, shared,
                            [&](const DescriptorKey& key, uint32_t type, int&)
                            {
                                // The order of the tests matters: in an inner shadow, or for
                                // another key, the evaluation stops before the value is read, and
                                // false leaves it to be skipped by its type.
                                return !inner && IsText(key, "layerConceals") &&
                                       ReadBoolValue(ctx, type, e.layerKnocksOut);
                            });
}

int ReadGlowDescriptor(Context& ctx, GlowEffect& e, bool inner)
{
    // The colour and the gradient also choose the fill, so they are read here.
    const SharedKeys shared{.enabled = &e.enabled,
                            .blendMode = &e.blendMode,
                            .opacity = &e.opacity,
                            .spread = &e.spread,
                            .blur = &e.size,
                            .noise = &e.noise,
                            .antiAliased = &e.antiAliased,
                            .contour = &e.contour};
    return ReadEffectObject(ctx, shared,
                            [&](const DescriptorKey& key, uint32_t type, int& status)
                            {
                                switch (key.code)
                                {
                                case FourCC("Clr "):
                                    // Of the colour and the gradient, the one that comes later in
                                    // the object decides the fill. A value of the wrong type
                                    // returns before the flag is set and leaves the choice as it
                                    // was.
                                    if (!ReadColorValue(ctx, type, e.color, &e.nativeColor))
                                        return false;
                                    e.fillWithGradient = false;
                                    return true;
                                case FourCC("Grad"):
                                    if (!ReadGradientValue(ctx, type, e.gradient, status))
                                        return false;
                                    e.fillWithGradient = true;
                                    return true;
                                case FourCC("GlwT"):
                                    return ReadTechniqueValue(ctx, type, e.technique);
                                case FourCC("ShdN"):
                                    return ReadIntValue(ctx, type, e.jitter);
                                case FourCC("Inpr"):
                                    return ReadIntValue(ctx, type, e.range);
                                case FourCC("glwS"):
                                {
                                    DescriptorKey value;
                                    // For an outer glow the first test stops the evaluation before
                                    // anything is read, so false leaves a whole value to skip.
                                    if (!inner || !ReadEnumValue(ctx, type, value))
                                        return false;
                                    // Values other than "SrcC" count as the edge, including a
                                    // string value, whose code is 0.
                                    e.sourceAtEdge = value.code != FourCC("SrcC");
                                    return true;
                                }
                                default:
                                    return false;
                                }
                            });
}

int ReadSatinDescriptor(Context& ctx, SatinEffect& e)
{
    // The temporary table lives until the call returns, which covers the whole walk. It has no
    // place for "uglg" or "TrnS", so such items in a satin are skipped, and the contour comes from
    // "MpgS".
    return ReadEffectObject(ctx,
                            {.enabled = &e.enabled,
                             .blendMode = &e.blendMode,
                             .color = &e.color,
                             .opacity = &e.opacity,
                             .lightAngle = &e.angle,
                             .distance = &e.distance,
                             .blur = &e.size,
                             .antiAliased = &e.antiAliased,
                             .mapping = &e.contour},
                            [&](const DescriptorKey& key, uint32_t type, int&)
                            { return key.code == FourCC("Invr") && ReadBoolValue(ctx, type, e.invert); });
}

int ReadColorOverlayDescriptor(Context& ctx, ColorOverlayEffect& e)
{
    return ReadSharedKeysOnly(ctx, {.enabled = &e.enabled,
                                    .blendMode = &e.blendMode,
                                    .color = &e.color,
                                    .nativeColor = &e.nativeColor,
                                    .opacity = &e.opacity});
}

int ReadGradientOverlayDescriptor(Context& ctx, GradientOverlayEffect& e)
{
    // None of these items depends on another, so their order in the object does not matter, unlike
    // that of the stroke's fill type and scale.
    return ReadSharedKeysOnly(ctx, {.enabled = &e.enabled,
                                    .blendMode = &e.blendMode,
                                    .opacity = &e.opacity,
                                    .angle = &e.angle,
                                    .gradient = &e.gradient,
                                    .gradientType = &e.gradientType,
                                    .reverse = &e.reverse,
                                    .align = &e.alignWithLayer,
                                    .scale = &e.scale,
                                    .offset = &e.offset});
}

// The pattern phase is read and kept at (0, 0).
bool ReadDroppedPhase(Context& ctx, const DescriptorKey& key, uint32_t type)
{
    Point32 phase;
    // The point is read into a local to get past it and counts as used. If the key or the type
    // does not fit, nothing is read and the walk skips the value.
    return IsText(key, "phase") && ReadPointValue(ctx, type, phase);
}

int ReadPatternOverlayDescriptor(Context& ctx, PatternOverlayEffect& e)
{
    // Here "Algn" fills the link flag. The stroke keeps the two apart: "Algn" goes to its align
    // field and "Lnkd" to its link flag.
    return ReadEffectObject(ctx,
                            {.enabled = &e.enabled,
                             .blendMode = &e.blendMode,
                             .opacity = &e.opacity,
                             .align = &e.linkWithLayer,
                             .scale = &e.scale,
                             .pattern = &e.pattern},
                            [&](const DescriptorKey& key, uint32_t type, int&)
                            { return ReadDroppedPhase(ctx, key, type); });
}

int ReadStrokeDescriptor(Context& ctx, StrokeEffect& e)
{
    // The scale belongs to the gradient or the pattern, as the fill type read before it says.
    const SharedKeys shared{.enabled = &e.enabled,
                            .blendMode = &e.blendMode,
                            .color = &e.color,
                            .opacity = &e.opacity,
                            .angle = &e.angle,
                            .gradient = &e.gradient,
                            .gradientType = &e.gradientType,
                            .reverse = &e.reverse,
                            .align = &e.align,
                            .offset = &e.offset,
                            .pattern = &e.pattern};
    return ReadEffectObject(
        ctx, shared,
        [&](const DescriptorKey& key, uint32_t type, int&)
        {
            DescriptorKey value;
            switch (key.code)
            {
            case FourCC("Styl"):
                if (!ReadEnumValue(ctx, type, value))
                    return false;
                // "InsF" is 1, "CtrF" is 2, and any other value, a string included, is 0.
                e.position = value.code == FourCC("InsF") ? 1 : value.code == FourCC("CtrF") ? 2 : 0;
                return true;
            case FourCC("PntT"):
                if (!ReadEnumValue(ctx, type, value))
                    return false;
                // Must be known before "Scl " arrives, since the scale is stored by this number.
                e.fillType = value.code == FourCC("GrFl") ? 1 : value.code == FourCC("Ptrn") ? 2 : 0;
                return true;
            case FourCC("Sz  "):
                return ReadIntValue(ctx, type, e.size);
            case FourCC("Scl "):
            {
                int32_t scale = 0;
                if (!ReadIntValue(ctx, type, scale))
                    return false;
                // With "GrFl" read earlier, a scale of 150 goes to gradientScale; with "Ptrn" it
                // goes to patternScale. For fill type 0 it is dropped, and true is still returned
                // because the value has been consumed.
                if (e.fillType == 1)
                    e.gradientScale = scale;
                else if (e.fillType == 2)
                    e.patternScale = scale;
                return true;
            }
            case FourCC("Lnkd"):
                return ReadBoolValue(ctx, type, e.linkWithLayer);
            default:
                // String keys have code 0 and arrive here along with the unknown codes.
                return ReadDroppedPhase(ctx, key, type);
            }
        });
}

int ReadBevelEmbossDescriptor(Context& ctx, BevelEmbossEffect& e)
{
    // The shared blend mode, colour and opacity stay null because the bevel has two of each, one
    // for the highlight and one for the shadow, under keys of its own.
    const SharedKeys shared{.enabled = &e.enabled,
                            .useGlobalLight = &e.useGlobalLight,
                            .lightAngle = &e.angle,
                            .blur = &e.size,
                            .antiAliased = &e.contourAntiAliased,
                            .contour = &e.glossContour,
                            .mapping = &e.contour,
                            .align = &e.alignTextureWithLayer,
                            .scale = &e.textureScale,
                            .pattern = &e.texturePattern};
    return ReadEffectObject(ctx, shared,
                            [&](const DescriptorKey& key, uint32_t type, int&)
                            {
                                DescriptorKey value;
                                switch (key.code)
                                {
                                case FourCC("hglM"):
                                    return ReadBlendModeValue(ctx, type, e.highlightBlendMode);
                                case FourCC("hglC"):
                                    return ReadColorValue(ctx, type, e.highlightColor, &e.realHighlightColor);
                                case FourCC("hglO"):
                                    return ReadOpacityValue(ctx, type, e.highlightOpacity);
                                case FourCC("sdwM"):
                                    return ReadBlendModeValue(ctx, type, e.shadowBlendMode);
                                case FourCC("sdwC"):
                                    return ReadColorValue(ctx, type, e.shadowColor, &e.realShadowColor);
                                case FourCC("sdwO"):
                                    return ReadOpacityValue(ctx, type, e.shadowOpacity);
                                case FourCC("bvlT"):
                                    return ReadTechniqueValue(ctx, type, e.technique);
                                case FourCC("bvlS"):
                                    if (!ReadEnumValue(ctx, type, value))
                                        return false;
                                    // An unknown style leaves e.style as it was. True is returned
                                    // in that case too, since ReadEnumValue has consumed the
                                    // value.
                                    switch (value.code)
                                    {
                                    case FourCC("OtrB"):
                                        e.style = 0;
                                        break;
                                    case FourCC("InrB"):
                                        e.style = 1;
                                        break;
                                    case FourCC("Embs"):
                                        e.style = 2;
                                        break;
                                    case FourCC("PlEb"):
                                        e.style = 3;
                                        break;
                                    // The stroke variant is stored as a string, so its code is 0
                                    // and the text has to decide.
                                    case 0:
                                        if (IsText(value, "strokeEmboss"))
                                            e.style = 4;
                                        break;
                                    default:
                                        break;
                                    }
                                    return true;
                                case FourCC("Lald"):
                                    return ReadIntValue(ctx, type, e.altitude);
                                case FourCC("srgR"):
                                    return ReadIntValue(ctx, type, e.depth);
                                case FourCC("bvlD"):
                                    if (!ReadEnumValue(ctx, type, value))
                                        return false;
                                    // Values other than these two keep the present direction
                                    // instead of falling back to 0, unlike the enumerations of the
                                    // stroke.
                                    if (value.code == FourCC("In  "))
                                        e.direction = 0;
                                    else if (value.code == FourCC("Out "))
                                        e.direction = 1;
                                    return true;
                                case FourCC("Sftn"):
                                    return ReadIntValue(ctx, type, e.soften);
                                case FourCC("Inpr"):
                                    return ReadIntValue(ctx, type, e.contourRange);
                                case FourCC("InvT"):
                                    return ReadBoolValue(ctx, type, e.invertTexture);
                                // All string keys share code 0 and are told apart by their text.
                                // One that matches no name is refused below and skipped by its
                                // type.
                                case 0:
                                    if (IsText(key, "antialiasGloss"))
                                        return ReadBoolValue(ctx, type, e.glossAntiAliased);
                                    if (IsText(key, "useShape"))
                                        return ReadBoolValue(ctx, type, e.useShape);
                                    if (IsText(key, "useTexture"))
                                        return ReadBoolValue(ctx, type, e.useTexture);
                                    if (IsText(key, "textureDepth"))
                                        return ReadIntValue(ctx, type, e.textureDepth);
                                    // The bevel keeps the phase of its pattern, while the pattern
                                    // overlay and the stroke read theirs and drop it.
                                    if (IsText(key, "phase"))
                                        return ReadPointValue(ctx, type, e.texturePhase);
                                    return false;
                                default:
                                    return false;
                                }
                            });
}

// One kind of an "lfx2" descriptor; false when the key names none (or the value is no object).
bool ReadEffectKind(Context& ctx, Effects& fx, const DescriptorKey& key, uint32_t type, int& status)
{
    // Refused before anything is read, so the caller can skip the value by its type.
    if (type != FourCC("Objc"))
        return false;
    EEffectKind kind;
    // The one kind stored under a string key, so it is tested before the switch on four-character
    // codes.
    if (IsText(key, "patternFill"))
    {
        kind = EFFECT_PATTERN_OVERLAY;
        status = ReadPatternOverlayDescriptor(ctx, fx.patternOverlay);
    }
    else
    {
        switch (key.code)
        {
        case FourCC("DrSh"):
            kind = EFFECT_DROP_SHADOW;
            status = ReadShadowDescriptor(ctx, fx.dropShadow, false);
            break;
        case FourCC("IrSh"):
            kind = EFFECT_INNER_SHADOW;
            status = ReadShadowDescriptor(ctx, fx.innerShadow, true);
            break;
        case FourCC("OrGl"):
            kind = EFFECT_OUTER_GLOW;
            status = ReadGlowDescriptor(ctx, fx.outerGlow, false);
            break;
        case FourCC("IrGl"):
            kind = EFFECT_INNER_GLOW;
            status = ReadGlowDescriptor(ctx, fx.innerGlow, true);
            break;
        case FourCC("ChFX"):
            kind = EFFECT_SATIN;
            status = ReadSatinDescriptor(ctx, fx.satin);
            break;
        case FourCC("SoFi"):
            kind = EFFECT_COLOR_OVERLAY;
            status = ReadColorOverlayDescriptor(ctx, fx.colorOverlay);
            break;
        case FourCC("GrFl"):
            kind = EFFECT_GRADIENT_OVERLAY;
            status = ReadGradientOverlayDescriptor(ctx, fx.gradientOverlay);
            break;
        case FourCC("FrFX"):
            kind = EFFECT_STROKE;
            status = ReadStrokeDescriptor(ctx, fx.stroke);
            break;
        case FourCC("ebbl"):
            kind = EFFECT_BEVEL_EMBOSS;
            status = ReadBevelEmbossDescriptor(ctx, fx.bevel);
            break;
        default:
            return false;
        }
    }
    // Paths that get here have set kind, because the default case has already returned. A failed
    // read is marked and counted too, which does not matter since the whole item is then
    // discarded. count grows with the effects found here, whereas the binary block takes the
    // number stored in the file.
    fx.Mark(kind);
    ++fx.count;
    return true;
}

int ReadEffectsDescriptorBody(Context& ctx, Effects& fx)
{
    // The || reads the two version numbers in file order, 0 and then 16, and stops after the first
    // if that one already fails.
    if (ReadInt(ctx) != 0 || ReadInt(ctx) != 16)
        return STATUS_EFFECTS_VERSION;
    SkipDescriptorName(ctx);
    SkipDescriptorId(ctx);
    // The items are walked by hand instead of with WalkItems, because one pass may take two items
    // and a failure has to end the loop.
    const uint32_t count = uint32_t(ReadDescriptorCount(ctx));
    int status = STATUS_OK;
    // status is part of the condition because a nested failure can leave the position inside a
    // value, where the next key would be read from the wrong bytes.
    for (uint32_t i = 0; i < count && status == STATUS_OK && DescriptorHasMore(ctx); ++i)
    {
        const DescriptorKey key = ReadDescriptorKey(ctx);
        const uint32_t type = uint32_t(ReadDescriptorCount(ctx));
        if (key.code == FourCC("Scl "))
        {
            // The scale is dropped; the item after it is the master switch.
            double scale;
            // Read or skipped, the scale must be consumed either way, or the switch after it would
            // be read from the wrong position.
            if (!ReadNumberValue(ctx, type, scale))
                SkipDescriptorValue(ctx, type);
            // The switch is an item of its own, so i moves on here and once more in the loop
            // header. With count 3 and the scale as item 0, the switch is item 1 and the next pass
            // takes item 2. If the scale was the last item, there is no switch to read.
            if (++i >= count)
                break;
            // The switch is known by its place after the scale; its key is not compared. If its
            // value is no bool, it is skipped and fx.visible stays as it was.
            SkipDescriptorId(ctx);
            const uint32_t switchType = uint32_t(ReadDescriptorCount(ctx));
            if (!ReadBoolValue(ctx, switchType, fx.visible))
                SkipDescriptorValue(ctx, switchType);
            continue;
        }
        // An unknown kind is skipped, so a descriptor with further effects still loads the ones
        // known here.
        if (!ReadEffectKind(ctx, fx, key, type, status))
            SkipDescriptorValue(ctx, type);
    }
    return status;
}

int ReadEffectsLayerBody(Context& ctx, Effects& fx)
{
    if (ReadShort(ctx) != 0)
        return STATUS_EFFECTS_VERSION;
    // The stored number covers all the records, including a common state record, which is no
    // effect, so it can be larger than the number of effects marked.
    fx.count = ReadShort(ctx);
    for (int i = 0; i < fx.count; ++i)
    {
        if (uint32_t(ReadInt(ctx)) != FourCC("8BIM"))
            return STATUS_EFFECTS_SIGNATURE;
        const uint32_t key = uint32_t(ReadInt(ctx));
        // The size is read past and not used for positioning. Each reader must therefore consume
        // its record to the last byte, or the signature test of the next record fails.
        ReadInt(ctx); // record size
        const int32_t version = ReadInt(ctx);
        int status;
        switch (key)
        {
        case FourCC("cmnS"):
            if (version != 0)
                return STATUS_COMMON_STATE_VERSION;
            fx.visible = ReadBool(ctx);
            // Two more bytes follow the flag in this record and have to be passed for the next one
            // to line up.
            SkipBytes(ctx, 2);
            status = STATUS_OK;
            break;
        case FourCC("dsdw"):
            status = ReadDropShadow(ctx, fx.dropShadow, version);
            // Marked before the status is tested below. On failure the item is thrown away as a
            // whole, so the early mark does not show.
            fx.Mark(EFFECT_DROP_SHADOW);
            break;
        case FourCC("isdw"):
            status = ReadDropShadow(ctx, fx.innerShadow, version);
            fx.Mark(EFFECT_INNER_SHADOW);
            break;
        case FourCC("oglw"):
            status = ReadGlow(ctx, fx.outerGlow, version, false);
            fx.Mark(EFFECT_OUTER_GLOW);
            break;
        case FourCC("iglw"):
            status = ReadGlow(ctx, fx.innerGlow, version, true);
            fx.Mark(EFFECT_INNER_GLOW);
            break;
        case FourCC("bevl"):
            status = ReadBevelEmboss(ctx, fx.bevel, version);
            fx.Mark(EFFECT_BEVEL_EMBOSS);
            break;
        case FourCC("sofi"):
            // ReadSolidFill takes no version and reads a second colour in any case, so the version
            // is settled here. The cast makes both arms of the conditional an int.
            status = version == 2 ? ReadSolidFill(ctx, fx.colorOverlay) : int(STATUS_SOLID_FILL_VERSION);
            fx.Mark(EFFECT_COLOR_OVERLAY);
            break;
        default:
            // An unknown key fails the whole block, whereas the descriptor skips kinds it does not
            // know.
            return STATUS_EFFECTS_KEY;
        }
        if (status != STATUS_OK)
            return status;
    }
    return STATUS_OK;
}

// One cubic segment by forward differencing in 512 steps (see BuildContourTable).
void DrawContourSegment(const ContourPoint& p0, const ContourPoint& p1, const ContourPoint& p2,
                        const ContourPoint& p3, ContourTable& out)
{
    // The Catmull-Rom basis, one row per power of t from the cube down to the constant. The last
    // row picks p1, where the curve starts at t = 0; the columns add up to 0, 0, 1, 0, which puts
    // the end at t = 1 on p2.
    static const double BASIS[16] = {-0.5, 1.5, -1.5, 0.5, 1.0, -2.5, 2.0, -0.5,
                                     -0.5, 0.0, 0.5,  0.0, 0.0, 1.0,  0.0, 0.0};
    // Tied to the 512 passes of the loop below: with another step count the curve would stop short
    // of p2 or run past it.
    constexpr double d = 1.0 / 512.0;
    // Turns at^3 + bt^2 + ct + e into a start value and its differences for a step d. Row 1 gives
    // ad^3 + bd^2 + cd, row 2 gives 6ad^3 + 2bd^2 and row 3 gives 6ad^3, so the loop can follow
    // the curve by additions alone.
    static const double DIFFERENCES[16] = {
        0, 0, 0, 1, d * d * d, d * d, d, 0, 6 * d * d * d, 2 * d * d, 0, 0, 6 * d * d * d, 0, 0, 0};
    const ContourPoint* points[4] = {&p0, &p1, &p2, &p3};
    // One row per point, with input and output in the first two columns. The other two stay zero,
    // which lets the general 4 by 4 product serve here.
    double geometry[16] = {};
    for (int r = 0; r < 4; ++r)
    {
        geometry[r * 4 + 0] = points[r]->input;
        geometry[r * 4 + 1] = points[r]->output;
    }
    double coefficients[16];
    double m[16];
    MatrixMultiply4(BASIS, geometry, coefficients);
    MatrixMultiply4(DIFFERENCES, coefficients, m);

    auto limit = [](double v) { return std::clamp(int(v), 0, 255); };
    // x is in column 0 and y in column 1 of m. Rows 0 to 3 hold the value and its first, second
    // and third differences, hence the steps of 4 in the indices.
    double x = m[0], y = m[1];
    double dx = m[4], dy = m[5], ddx = m[8], ddy = m[9];
    const double dddx = m[12], dddy = m[13];
    int lastX = limit(x), lastY = limit(y);
    // Written before the loop because the loop writes just when the rounded position changes; a
    // segment that stays on one entry would otherwise leave nothing.
    out.values[size_t(lastX)] = uint8_t(lastY);
    for (int step = 0; step < 512; ++step)
    {
        // Each sum uses the difference from before its own update. If ddx were added to dx first,
        // x would advance by the difference that belongs to the next step.
        x += dx;
        dx += ddx;
        ddx += dddx;
        y += dy;
        dy += ddy;
        ddy += dddy;
        // The spline can overshoot the range of its points. The first clamp bounds the value
        // before it is rounded, the second brings it into the table: 256.0 ends as 255 and -1.0 as
        // 0.
        const int ix = limit(std::lround(std::clamp(x, -1.0, 256.0)));
        const int iy = limit(std::lround(std::clamp(y, -1.0, 256.0)));
        // Even a segment 255 inputs wide gets about two steps per input on average. Where several
        // outputs round to the same input, the last one stays.
        if (ix != lastX || iy != lastY)
        {
            out.values[size_t(ix)] = uint8_t(iy);
            lastX = ix;
            lastY = iy;
        }
    }
}

} // namespace

// [SECTION] Old-style record readers

int ReadDropShadow(Context& ctx, ShadowEffect& out, int32_t version)
{
    // Versions 0 and 2 share the fields up to the opacity. These are read by consecutive calls in
    // file order, so the statements below cannot be rearranged.
    if (version != 0 && version != 2)
        return STATUS_SHADOW_VERSION;
    out.size = ReadInt(ctx);
    out.spread = ReadInt(ctx);
    out.angle = ReadInt(ctx);
    out.distance = ReadInt(ctx);
    out.color = ReadColor(ctx);
    const int status = ReadEffectBlendMode(ctx, out.blendMode);
    if (status != STATUS_OK)
        return status;
    out.enabled = ReadBool(ctx);
    out.useGlobalLight = ReadBool(ctx);
    // Already a byte from 0 to 255; the percentage conversion of the descriptor does not apply to
    // these records.
    out.opacity = ReadByte(ctx);
    // Version 2 appends a second colour. Reading it for version 0 would take bytes of the next
    // record, so there nativeColor keeps the value it had.
    if (version == 2)
        out.nativeColor = ReadColor(ctx);
    return STATUS_OK;
}

int ReadGlow(Context& ctx, GlowEffect& out, int32_t version, bool inner)
{
    // One reader serves both glows: inner selects the error status here and the extra byte of
    // version 2 below.
    if (version != 0 && version != 2)
        return inner ? STATUS_INNER_GLOW_VERSION : STATUS_OUTER_GLOW_VERSION;
    out.size = ReadInt(ctx);
    out.spread = ReadInt(ctx);
    out.color = ReadColor(ctx);
    const int status = ReadEffectBlendMode(ctx, out.blendMode);
    if (status != STATUS_OK)
        return status;
    out.enabled = ReadBool(ctx);
    out.opacity = ReadByte(ctx);
    if (version == 2)
    {
        // An outer glow record has no such byte; reading one there would shift the colour after
        // it.
        if (inner)
            out.sourceAtEdge = !ReadBool(ctx); // set: the source is the centre
        out.nativeColor = ReadColor(ctx);
    }
    return STATUS_OK;
}

int ReadBevelEmboss(Context& ctx, BevelEmbossEffect& out, int32_t version)
{
    if (version != 0 && version != 2)
        return STATUS_BEVEL_VERSION;
    out.angle = ReadInt(ctx);
    out.size = ReadInt(ctx);
    out.soften = ReadInt(ctx);
    // Each of the two blend modes has a signature of its own. The second is read just if the first
    // was good, so a later success cannot hide the failure.
    int status = ReadEffectBlendMode(ctx, out.highlightBlendMode);
    if (status == STATUS_OK)
        status = ReadEffectBlendMode(ctx, out.shadowBlendMode);
    if (status != STATUS_OK)
        return status;
    out.highlightColor = ReadColor(ctx);
    out.shadowColor = ReadColor(ctx);
    // Style and direction are taken over as the numbers stored, while the descriptor reader
    // translates codes into the same fields.
    out.style = ReadByte(ctx);
    out.highlightOpacity = ReadByte(ctx);
    out.shadowOpacity = ReadByte(ctx);
    out.enabled = ReadBool(ctx);
    out.useGlobalLight = ReadBool(ctx);
    out.direction = ReadByte(ctx);
    if (version == 2)
    {
        out.realHighlightColor = ReadColor(ctx);
        out.realShadowColor = ReadColor(ctx);
    }
    return STATUS_OK;
}

int ReadSolidFill(Context& ctx, ColorOverlayEffect& out)
{
    const int status = ReadEffectBlendMode(ctx, out.blendMode);
    if (status != STATUS_OK)
        return status;
    out.color = ReadColor(ctx);
    // Opacity comes before the enabled flag here; in the shadow and glow records it is the other
    // way round.
    out.opacity = ReadByte(ctx);
    out.enabled = ReadBool(ctx);
    out.nativeColor = ReadColor(ctx);
    return STATUS_OK;
}

// [SECTION] Block readers

int ReadEffectsLayer(Context& ctx, LayerRecord& layer, int64_t length)
{
    // The binary block and the descriptor block are filed under different kinds, so a layer that
    // has both gets two items that can be told apart.
    return ReadEffectsItem(ctx, layer, length, INFO_EFFECTS,
                           [&](Effects& fx) { return ReadEffectsLayerBody(ctx, fx); });
}

int ReadEffectsDescriptor(Context& ctx, LayerRecord& layer, int64_t length)
{
    return ReadEffectsItem(ctx, layer, length, INFO_OBJECT_EFFECTS,
                           [&](Effects& fx) { return ReadEffectsDescriptorBody(ctx, fx); });
}

// Null means that the key belongs to no effects block, so the result has to be tested before it is
// called.
EffectsReader FindEffectsReader(uint32_t key)
{
    if (key == FourCC("lrFX"))
        return ReadEffectsLayer;
    if (key == FourCC("lfx2"))
        return ReadEffectsDescriptor;
    return nullptr;
}

// [SECTION] Descriptor pieces

void MatrixMultiply4(const double* a, const double* b, double* out)
{
    // Matrices are stored row by row. out must not overlap a or b, since it is written while their
    // later rows and columns are still being read.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
        {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += a[r * 4 + k] * b[k * 4 + c];
            out[r * 4 + c] = sum;
        }
}

void BuildContourTable(const ContourPoint* points, int count, ContourTable& out)
{
    out.values.fill(0);
    // Without points the table stays at 0 throughout, and points[0] is not touched.
    if (count <= 0)
        return;
    const ContourPoint& first = points[0];
    const ContourPoint& last = points[count - 1];
    // The curve is flat before the first point and from the last one on. A single point at input
    // 100 with output 40 therefore fills all 256 entries with 40, and the segment loop does not
    // run.
    for (int i = 0; i < first.input; ++i)
        out.values[size_t(i)] = first.output;
    for (int i = last.input; i < 256; ++i)
        out.values[size_t(i)] = last.output;
    // Catmull-Rom through the neighbours; a corner (or an end) stands in for its missing neighbour.
    for (int i = 0; i + 1 < count; ++i)
    {
        const ContourPoint& p1 = points[i];
        const ContourPoint& p2 = points[i + 1];
        // Using the corner itself as its neighbour makes the slope depend on this segment alone,
        // so the curve can bend sharply there. The || binds tighter than the conditional, so
        // either reason selects p1.
        const ContourPoint& p0 = i == 0 || p1.corner ? p1 : points[i - 1];
        const ContourPoint& p3 = i + 2 >= count || p2.corner ? p2 : points[i + 2];
        DrawContourSegment(p0, p1, p2, p3, out);
    }
    // Comes last because rounding or overshoot in a segment can change the entries at its ends.
    // This restores the exact output of each point; if two points share an input, the later one
    // wins.
    for (int i = 0; i < count; ++i)
        out.values[points[i].input] = points[i].output;
}

void ReadContour(Context& ctx, ContourTable& out)
{
    ContourPoint points[MAX_CONTOUR_POINTS];
    int count = 0;
    WalkObject(ctx,
               [&](const DescriptorKey& key, uint32_t type)
               {
                   // A curve of the wrong type is refused unread like any other item, and the
                   // contour is then built from no points.
                   if (key.code != FourCC("Crv ") || type != FourCC("VlLs"))
                       return false; // the name and the rest
                   const uint32_t n = uint32_t(ReadDescriptorCount(ctx));
                   for (uint32_t i = 0; i < n && DescriptorHasMore(ctx); ++i)
                   {
                       const uint32_t pointType = uint32_t(ReadDescriptorCount(ctx));
                       // An element that is no object is skipped and takes no place in points, so
                       // the neighbours of the curve are the points actually read.
                       if (pointType != FourCC("Objc"))
                       {
                           SkipDescriptorValue(ctx, pointType);
                           continue;
                       }
                       ContourPoint p;
                       WalkObject(ctx,
                                  [&](const DescriptorKey& k, uint32_t t)
                                  {
                                      bool continuous = true;
                                      int32_t v = 0;
                                      switch (k.code)
                                      {
                                      case FourCC("Cnty"):
                                          if (!ReadBoolValue(ctx, t, continuous))
                                              return false;
                                          // The stored flag says continuous and the field says
                                          // corner, hence the negation. A point without this item
                                          // keeps the default of the field.
                                          p.corner = !continuous;
                                          return true;
                                      case FourCC("Hrzn"):
                                          if (!ReadIntValue(ctx, t, v))
                                              return false;
                                          // The cast keeps the low 8 bits, so the input can index
                                          // the 256-entry table directly: 255 stays 255, and 256
                                          // would become 0.
                                          p.input = uint8_t(v);
                                          return true;
                                      case FourCC("Vrtc"):
                                          if (!ReadIntValue(ctx, t, v))
                                              return false;
                                          p.output = uint8_t(v);
                                          return true;
                                      default:
                                          return false;
                                      }
                                  });
                       // Points beyond the table's capacity are read past and dropped.
                       if (count < MAX_CONTOUR_POINTS)
                           points[count++] = p;
                   }
                   return true;
               });
    // Runs after the walk because a segment needs the points on both of its sides. With no points
    // read, it still resets the table to 0.
    BuildContourTable(points, count, out);
}

Point32 ReadPoint(Context& ctx)
{
    Point32 p;
    WalkObject(ctx,
               [&](const DescriptorKey& key, uint32_t type)
               {
                   // The reader's result is returned as it is: a value of the wrong type is
                   // skipped and the coordinate keeps its default. The two items may come in
                   // either order.
                   if (key.code == FourCC("Hrzn"))
                       return ReadIntValue(ctx, type, p.horizontal);
                   if (key.code == FourCC("Vrtc"))
                       return ReadIntValue(ctx, type, p.vertical);
                   return false;
               });
    return p;
}

int32_t ReadTechnique(Context& ctx)
{
    SkipDescriptorId(ctx); // type id
    // Serves the glow and the bevel alike. Values other than the two codes below, strings
    // included, give 0.
    const DescriptorKey value = ReadDescriptorKey(ctx);
    if (value.code == FourCC("Slmt"))
        return 2;
    if (value.code == FourCC("PrBL"))
        return 1;
    return 0;
}

} // namespace psd
