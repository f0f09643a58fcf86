/*
 * Checks colour conversion to packed 32-bit values, alpha in the high byte and then red, green and
 * blue, and the reading of blend modes from descriptor values. The conversions are called directly
 * with numbers; the blend mode tests build bytes with DescriptorValue and read them through a
 * MemoryContext.
 */
#include "Corvane/Core/Psd/PsdColor.h"

#include "PsdTestUtil.h"

namespace
{

using psdtest::MemoryContext;

TEST(PsdColor, CmykConversions)
{
    EXPECT_EQ(psd::CmykToArgb(0, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(psd::CmykToArgb(255, 255, 255, 255), 0xFF000000u);
    EXPECT_EQ(psd::CmykToArgb(255, 0, 0, 0), 0xFF01FFFFu); // full cyan leaves red at 1
    EXPECT_EQ(psd::CmykToArgb(0, 0, 0, 255), 0xFF000000u);
    EXPECT_EQ(psd::AcmykToArgb(0x40, 0, 0, 0, 0), 0x40FFFFFFu);
}

TEST(PsdColor, LabConversions)
{
    EXPECT_EQ(psd::LabToArgb(100, 0, 0), 0xFFFFFFFFu); // the white point is limited to 255
    EXPECT_EQ(psd::LabToArgb(0, 0, 0), 0xFF000000u);
    EXPECT_EQ(psd::AlabToArgb(0x80, 0, 0, 0), 0x80000000u);
    // A saturated red: red dominates, and every channel stays in range.
    const uint32_t red = psd::LabToArgb(54, 80, 67);
    EXPECT_GT((red >> 16) & 0xFF, 200u);
    EXPECT_LT((red >> 8) & 0xFF, 60u);
}

TEST(PsdColor, ColorRecordSpaces)
{
    uint32_t c = 0;
    // Each component gives its low byte here: 0x12, -1 and 0x7F become 12, FF and 7F under an
    // opaque alpha.
    EXPECT_EQ(psd::ColorSpaceToArgb(c, 0, 0x12, -1, 0x7F, 0), 0);
    EXPECT_EQ(c, 0xFF12FF7Fu);
    EXPECT_EQ(psd::ColorSpaceToArgb(c, 1, 0, -1, -1, 0), 0); // HSB: hue 0, full saturation and brightness
    EXPECT_EQ(c, 0xFFFF0000u);
    EXPECT_EQ(psd::ColorSpaceToArgb(c, 2, -1, -1, -1, -1), 0); // CMYK records store 0 for full ink
    EXPECT_EQ(c, 0xFFFFFFFFu);
    EXPECT_EQ(psd::ColorSpaceToArgb(c, 7, 39, 0, 0, 0), 0); // Lab lightness 10000 -> about white
    EXPECT_GT(c & 0xFF, 0xF0u);
    for (int space : {3, 4, 5, 6, 8, 9, -1})
    {
        // Cleared first, so the white with zero alpha expected below must have been written by the
        // failing call itself.
        c = 0;
        EXPECT_EQ(psd::ColorSpaceToArgb(c, space, 1, 2, 3, 4), psd::STATUS_UNSUPPORTED_COLOR_SPACE);
        EXPECT_EQ(c, 0x00FFFFFFu);
    }
}

// Writes a four-byte length, high byte first, and then the text. A name such as "linearBurn" gets
// 00 00 00 0A; a four-character code gets length 0.
std::vector<uint8_t> DescriptorValue(const std::string& text, bool asName)
{
    std::vector<uint8_t> v;
    const uint32_t length = asName ? uint32_t(text.size()) : 0;
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(uint8_t(length >> s));
    v.insert(v.end(), text.begin(), text.end());
    return v;
}

TEST(PsdColor, DescriptorBlendModes)
{
    struct Case
    {
        std::string text;
        bool asName;
        psd::EBlendMode mode;
    };
    const Case cases[] = {
        {"Mltp", false, psd::BLEND_MULTIPLY},       {"H   ", false, psd::BLEND_HUE},
        {"Nrml", false, psd::BLEND_NORMAL},         {"linearBurn", true, psd::BLEND_LINEAR_BURN},
        {"hardMix", true, psd::BLEND_HARD_MIX},     {"pinLight", true, psd::BLEND_PIN_LIGHT},
        {"somethingElse", true, psd::BLEND_NORMAL}, {"pass", false, psd::BLEND_NORMAL},
    };
    for (const Case& k : cases)
    {
        auto bytes = DescriptorValue(k.text, k.asName);
        // Two marker bytes follow the value. Reading them back as 0xABCD proves that exactly the
        // value was consumed, even when its text is unknown.
        bytes.insert(bytes.end(), {0xAB, 0xCD});
        MemoryContext m(bytes);
        EXPECT_EQ(psd::ReadDescriptorBlendMode(m.ctx), k.mode) << k.text;
        EXPECT_EQ(psd::ReadShort(m.ctx), int16_t(0xABCD)) << k.text;
    }
}

TEST(PsdColor, LongDescriptorNamesAreSkippedWhole)
{
    // The length 300 is stored as 00 00 01 2C, so it needs more than its lowest byte.
    auto bytes = DescriptorValue(std::string(300, 'x'), true);
    bytes.insert(bytes.end(), {0x12, 0x34});
    MemoryContext m(bytes);
    EXPECT_EQ(psd::ReadDescriptorBlendMode(m.ctx), psd::BLEND_NORMAL);
    EXPECT_EQ(psd::ReadShort(m.ctx), 0x1234);
}

} // namespace
