/*
 * Turns colour data of several models into packed 32-bit ARGB and maps stored blend-mode codes to
 * EBlendMode. The conversions end in Argb, which packs components its callers have already brought
 * into 0..255. Blend lookups search two constant tables and fall back to BLEND_NORMAL, so an
 * unmatched code is not an error. ReadColorModeData fills ctx.colorTable and ctx.colorCount
 * together, and FreeColorModeData clears the pair.
 */
#include "Corvane/Core/Psd/PsdColor.h"

#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

namespace psd
{

namespace
{

struct BlendKey
{
    uint32_t key;
    uint32_t descriptorValue; // 0: the mode has no four-character descriptor value
    EBlendMode mode;
};

// Normal has no row because a failed search already returns it. Rows with 0 in the second column
// can be found by key alone; six of them reappear by name in BLEND_NAMES.
constexpr BlendKey BLEND_KEYS[] = {
    {FourCC("diss"), FourCC("Dslv"), BLEND_DISSOLVE},
    {FourCC("dark"), FourCC("Drkn"), BLEND_DARKEN},
    {FourCC("mul "), FourCC("Mltp"), BLEND_MULTIPLY},
    {FourCC("idiv"), FourCC("CBrn"), BLEND_COLOR_BURN},
    {FourCC("lbrn"), 0, BLEND_LINEAR_BURN},
    {FourCC("lite"), FourCC("Lghn"), BLEND_LIGHTEN},
    {FourCC("scrn"), FourCC("Scrn"), BLEND_SCREEN},
    {FourCC("div "), FourCC("CDdg"), BLEND_COLOR_DODGE},
    {FourCC("lddg"), 0, BLEND_LINEAR_DODGE},
    {FourCC("over"), FourCC("Ovrl"), BLEND_OVERLAY},
    {FourCC("sLit"), FourCC("SftL"), BLEND_SOFT_LIGHT},
    {FourCC("hLit"), FourCC("HrdL"), BLEND_HARD_LIGHT},
    {FourCC("vLit"), 0, BLEND_VIVID_LIGHT},
    {FourCC("lLit"), 0, BLEND_LINEAR_LIGHT},
    {FourCC("pLit"), 0, BLEND_PIN_LIGHT},
    {FourCC("hMix"), 0, BLEND_HARD_MIX},
    {FourCC("diff"), FourCC("Dfrn"), BLEND_DIFFERENCE},
    {FourCC("smud"), FourCC("Xclu"), BLEND_EXCLUSION},
    {FourCC("hue "), FourCC("H   "), BLEND_HUE},
    {FourCC("sat "), FourCC("Strt"), BLEND_SATURATION},
    {FourCC("colr"), FourCC("Clr "), BLEND_COLOR},
    {FourCC("lum "), FourCC("Lmns"), BLEND_LUMINOSITY},
    {FourCC("pass"), 0, BLEND_PASS_THROUGH},
};

// The modes a descriptor names by a string instead of a four-character value.
struct BlendName
{
    std::string_view name;
    EBlendMode mode;
};

constexpr BlendName BLEND_NAMES[] = {
    {"linearBurn", BLEND_LINEAR_BURN}, {"linearDodge", BLEND_LINEAR_DODGE},
    {"vividLight", BLEND_VIVID_LIGHT}, {"linearLight", BLEND_LINEAR_LIGHT},
    {"pinLight", BLEND_PIN_LIGHT},     {"hardMix", BLEND_HARD_MIX},
};

int Clamp255(int v)
{
    return std::clamp(v, 0, 255);
}

// Alpha is the one component masked here. r, g and b must already be 0..255: a larger value would
// spill into the channel above it.
uint32_t Argb(int a, int r, int g, int b)
{
    return uint32_t(a & 0xFF) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
}

// Undoes the cube root of the Lab curve, with a straight segment near black. f = 0.5 cubes to
// 0.125 and is returned so; f = 16/116 cubes to about 0.0026, takes the line and gives 0.
double LabPivot(double f)
{
    const double f3 = f * f * f;
    return f3 > 0.008856 ? f3 : (f - 16.0 / 116.0) / 7.787;
}

int LinearToByte(double v)
{
    v = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
    const double scaled = v * 256.0;
    // Written as a negation so that NaN gives 0 as well; negative results of colours outside the
    // RGB range end here too.
    if (!(scaled > 0.0))
        return 0;
    return scaled >= 255.0 ? 255 : int(scaled);
}

// Splits the hue circle into six sectors of 60 degrees; m is the grey added to all three channels.
// Hue 90 at full saturation and brightness gives h = 1.5, x = 0.5 and sector 1, hence red 128,
// green 255, blue 0.
uint32_t HsbToArgb(double hue, double saturation, double brightness)
{
    const double c = brightness * saturation;
    const double h = std::fmod(hue, 360.0) / 60.0;
    const double x = c * (1.0 - std::fabs(std::fmod(h, 2.0) - 1.0));
    double r = 0, g = 0, b = 0;
    switch (int(h))
    {
    case 0:
        r = c, g = x;
        break;
    case 1:
        r = x, g = c;
        break;
    case 2:
        g = c, b = x;
        break;
    case 3:
        g = x, b = c;
        break;
    case 4:
        r = x, b = c;
        break;
    default:
        r = c, b = x;
        break;
    }
    const double m = brightness - c;
    auto byte = [m](double v) { return Clamp255(int((v + m) * 255.0 + 0.5)); };
    return Argb(255, byte(r), byte(g), byte(b));
}

} // namespace

EBlendMode BlendModeFromKey(uint32_t key)
{
    for (const BlendKey& k : BLEND_KEYS)
        if (k.key == key)
            return k.mode;
    return BLEND_NORMAL;
}

EBlendMode BlendModeFromDescriptorValue(uint32_t value)
{
    // Without the zero test, a value of 0 would match the first row that has no descriptor value
    // and come back as linear burn.
    for (const BlendKey& k : BLEND_KEYS)
        if (k.descriptorValue != 0 && k.descriptorValue == value)
            return k.mode;
    return BLEND_NORMAL;
}

EBlendMode ReadDescriptorBlendMode(Context& ctx)
{
    const uint32_t length = uint32_t(ReadInt(ctx));
    if (length == 0)
        return BlendModeFromDescriptorValue(uint32_t(ReadInt(ctx)));
    // Names longer than the 255-byte buffer are read up to it and the rest skipped.
    char name[256];
    const int64_t kept = std::min<int64_t>(length, 255);
    const int64_t got = ReadBytes(ctx, name, kept);
    SkipBytes(ctx, int64_t(length) - kept);
    // A short read shortens the text and a negative result counts as empty, so bytes of name that
    // were not filled are not compared.
    const std::string_view text(name, size_t(std::max<int64_t>(got, 0)));
    for (const BlendName& n : BLEND_NAMES)
        if (n.name == text)
            return n.mode;
    return BLEND_NORMAL;
}

uint32_t CmykToArgb(int c, int m, int y, int k)
{
    return AcmykToArgb(255, c, m, y, k);
}

uint32_t AcmykToArgb(int a, int c, int m, int y, int k)
{
    // Integer form of (255 - ink) * (255 - k) / 255 with a shift for the division. With k = 0 and
    // c = 128 red is 32895 >> 8 = 128; with k = 255 it is 255 >> 8 = 0.
    const int t = 65535 - 256 * k;
    const int u = 255 - k;
    return Argb(a, Clamp255((t - u * c) >> 8), Clamp255((t - u * m) >> 8), Clamp255((t - u * y) >> 8));
}

uint32_t LabToArgb(int l, int a, int b)
{
    return AlabToArgb(255, l, a, b);
}

uint32_t AlabToArgb(int alpha, int l, int a, int b)
{
    const double fy = (l + 16.0) / 116.0;
    const double fx = fy + a / 500.0;
    const double fz = fy - b / 200.0;
    const double x = LabPivot(fx) * 0.95047;
    const double y = LabPivot(fy);
    const double z = LabPivot(fz) * 1.08883;
    const double r = 3.2406 * x - 1.5372 * y - 0.4986 * z;
    const double g = -0.9689 * x + 1.8758 * y + 0.0415 * z;
    const double bl = 0.0557 * x - 0.2040 * y + 1.0570 * z;
    return Argb(alpha, LinearToByte(r), LinearToByte(g), LinearToByte(bl));
}

int ColorSpaceToArgb(uint32_t& out, int space, int c0, int c1, int c2, int c3)
{
    // The components are the high bytes of 16-bit values; each is rescaled from its full range.
    const int h0 = c0 & 0xFF, h1 = c1 & 0xFF, h2 = c2 & 0xFF, h3 = c3 & 0xFF;
    switch (space)
    {
    case 0: // RGB
        out = Argb(255, h0, h1, h2);
        return STATUS_OK;
    case 1: // HSB, each 0..65535
        out = HsbToArgb(h0 * 360.0 / 256.0, h1 / 255.0, h2 / 255.0);
        return STATUS_OK;
    case 2: // CMYK, 0 is full ink
        out = CmykToArgb(255 - h0, 255 - h1, 255 - h2, 255 - h3);
        return STATUS_OK;
    case 7: // Lab: lightness 0..10000, a and b -12800..12700
        // The byte is the stored value divided by 256, and the stored value is 100 times the Lab
        // unit. Lightness byte 39 gives 9984 / 100 = 99; a byte of 0xCE, -50 when signed, gives
        // -128.
        out = LabToArgb(h0 * 256 / 100, int8_t(c1) * 256 / 100, int8_t(c2) * 256 / 100);
        return STATUS_OK;
    default:
        out = 0x00FFFFFF;
        return STATUS_UNSUPPORTED_COLOR_SPACE;
    }
}

int ReadColorModeData(Context& ctx)
{
    const int32_t length = ReadInt(ctx);
    if (length <= 0)
        return STATUS_OK;
    // A section longer than the rest of the file is not a colour table but a damaged file.
    if (length > BytesLeftInFile(ctx))
        return STATUS_FORMAT;
    // The table is stored as three planes, all reds, then greens, then blues: 768 bytes make 256
    // entries. One or two bytes left over by the division are skipped at the end, so the stream
    // stands at the next section.
    const int32_t count = length / 3;
    Array<uint8_t> rgb;
    if (!ctx.colorTable.Allocate(size_t(count)) || !rgb.Allocate(size_t(count) * 3))
    {
        FreeColorModeData(ctx);
        return STATUS_NO_MEMORY;
    }
    ReadBytes(ctx, rgb.Data(), int64_t(count) * 3);
    const uint8_t* red = rgb.Data();
    const uint8_t* green = red + count;
    const uint8_t* blue = green + count;
    for (int32_t i = 0; i < count; ++i)
        ctx.colorTable[size_t(i)] = Argb(255, red[i], green[i], blue[i]);
    ctx.colorCount = count;
    SkipBytes(ctx, length - int64_t(count) * 3);
    return STATUS_OK;
}

void FreeColorModeData(Context& ctx)
{
    ctx.colorTable.Release();
    ctx.colorCount = 0;
}

} // namespace psd
