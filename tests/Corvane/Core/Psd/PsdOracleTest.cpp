// The real files opened as containers, checked layer by layer against what ImageMagick extracts
// from them (identify for the frames, convert for the pixels; black-box oracles only).
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/PsdFile.h"
#include "Support/NeedsTool.h"

#include "PsdProcess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <sstream>

#include <unistd.h>

namespace
{

using psdtest::Run;

// One line of identify output: size, position on the canvas and label.
struct Frame
{
    int width = 0, height = 0, x = 0, y = 0;
    std::string label;
};

// Frame 0 is the composite; the layers follow, those with pixels only, bottom first.
std::vector<Frame> Frames(const std::string& path)
{
    std::vector<Frame> frames;
    // The label comes last on the line because it may contain spaces.
    std::istringstream in(Run({"identify", "-format", "%w %h %X %Y %[label]\n", path}));
    std::string line;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        Frame f;
        // The offsets are printed with a sign, such as +3, which reading into an int accepts. One
        // line that does not parse discards the whole list, since Compare pairs frames with layers
        // by position and a gap would shift all later pairs.
        if (!(fields >> f.width >> f.height >> f.x >> f.y))
            return {};
        // Drops the single space before the label, so that getline returns the label alone: "8 6
        // +3 +2 ui/ok" ends as "ui/ok".
        fields.get();
        std::getline(fields, f.label);
        frames.push_back(f);
    }
    return frames;
}

// Why a file's layers cannot be compared, or what differs; empty when every layer matches.
struct Verdict
{
    std::string reason;
    int layers = 0; // layers compared
};

// ImageMagick multiplies the layer opacity into the alpha and rounds 16-bit samples; both are
// allowed for here.
bool SamePixels(const uint8_t* ours, const uint8_t* oracle, size_t count, int opacity, std::string& why)
{
    // Stops at the first pixel that differs and describes it in why, which stays untouched when
    // everything matches.
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* o = ours + 4 * i;   // B, G, R, A in memory
        const uint8_t* m = oracle + 4 * i; // R, G, B, A
        // Adding 127 rounds to the nearest value: alpha 200 at opacity 128 gives (25600 + 127) /
        // 255 = 100. At opacity 255 the alpha comes out unchanged.
        const int alpha = (o[3] * opacity + 127) / 255;
        if (std::abs(alpha - m[3]) > 1)
        {
            why = "alpha differs at pixel " + std::to_string(i) + ": " + std::to_string(alpha) + " vs " +
                  std::to_string(m[3]);
            return false;
        }
        // Both sides are tested because a small alpha can round to 0 on the oracle's side once
        // opacity is applied, while ours is still above 0.
        if (o[3] == 0 || m[3] == 0)
            continue; // colour under full transparency is not compared
        for (int c = 0; c < 3; ++c)
        {
            // The index 2 - c turns our blue-first order round: for c = 0 the red bytes o[2] and
            // m[0] meet.
            if (std::abs(int(o[2 - c]) - int(m[c])) > 1)
            {
                why = "colour differs at pixel " + std::to_string(i) + " channel " + std::to_string(c) +
                      ": " + std::to_string(o[2 - c]) + " vs " + std::to_string(m[c]);
                return false;
            }
        }
    }
    return true;
}

// Works from cheap checks to costly ones and returns at the first obstacle. An early return builds
// a new Verdict with zero layers, so layers matched before a difference do not count towards the
// total.
Verdict Compare(const std::string& path)
{
    psd::Context* header = nullptr;
    if (psd::LoadHeader(&header, path.c_str()) != 0)
        return {"header refused"};
    // Copied by value because the context it belongs to is freed on the next line.
    const psd::Header h = header->header;
    psd::Free(header);
    if (h.depth != 8 && h.depth != 16)
        return {"depth " + std::to_string(h.depth)};

    // Each byte of the path becomes one wide character, which holds for plain ASCII paths.
    file::PsdFile container(std::wstring(path.begin(), path.end()), file::FileManager::Instance());
    if (container.GetStatus() != 0)
        return {"decoder status " + std::to_string(container.GetStatus())};
    const std::vector<Frame> frames = Frames(path);
    if (frames.empty())
        return {"oracle cannot read the file"};

    // The context belongs to the container, so this reference and the record addresses used as
    // keys below are good only while the container lives.
    const psd::Context& ctx = *container.GetContext();
    std::vector<int> withPixels;
    // A flat file's only record is made from its composite; ImageMagick lists no layer for it.
    const bool flat = frames.size() == 1 && ctx.layerCount == 1;
    // For a flat file the list stays empty, the count check below sees 0 + 1 == 1, and the verdict
    // is a match with no layers compared.
    for (int i = 0; i < ctx.layerCount && !flat; ++i)
        if (!ctx.layers[size_t(i)].pixels.Empty())
            withPixels.push_back(i);
    // The extra one is the composite in frame 0. The counts must agree because the k-th layer with
    // pixels is compared with frame k + 1.
    if (withPixels.size() + 1 != frames.size())
        return {"oracle lists " + std::to_string(frames.size() - 1) + " layers, the file has " +
                std::to_string(withPixels.size())};

    // The registered image of each record.
    std::map<const psd::LayerRecord*, std::wstring> names;
    for (unsigned i = 0; i < container.GetImageCount(); ++i)
    {
        const auto* image = static_cast<file::PsdFileLayer*>(container.GetImageInfoByIndex(i));
        names.emplace(image->record, image->name);
    }

    // The raw output holds all frames one after another with nothing between them, four bytes to a
    // pixel, so a layer can be found only by adding up the sizes of the frames before it.
    const std::string oracle = Run({"convert", path, "-depth", "8", "rgba:-"});
    // Starts past the composite: for a canvas of 20 by 10 the first layer begins at byte 800.
    size_t offset = size_t(frames[0].width) * size_t(frames[0].height) * 4;
    Verdict v;
    for (size_t k = 0; k < withPixels.size(); ++k)
    {
        const psd::LayerRecord& record = ctx.layers[size_t(withPixels[k])];
        const Frame& f = frames[k + 1];
        const std::string at = "layer " + std::to_string(withPixels[k]) + " ('" + record.name + "'): ";
        if (f.width != record.width || f.height != record.height || f.x != record.left || f.y != record.top)
            return {at + "rectangle differs"};
        if (f.label != record.name)
            return {at + "name differs from '" + f.label + "'"};
        const size_t bytes = size_t(f.width) * size_t(f.height) * 4;
        // Has to come before the comparison, which reads this many bytes from offset without a
        // check of its own.
        if (oracle.size() < offset + bytes)
            return {"oracle output is short"};
        const auto name = names.find(&record);
        // A layer with pixels but no registered image has only its rectangle and name checked, and
        // does not count as compared.
        if (name != names.end())
        {
            std::unique_ptr<base::Stream> stream(container.Open(name->second));
            if (!stream || stream->GetSize() != bytes)
                return {at + "stream size differs"};
            std::string why;
            // The stream carries the layer's own alpha, so the record's opacity is passed along
            // for SamePixels to apply.
            if (!SamePixels(static_cast<base::MemoryStream*>(stream.get())->GetBuffer(),
                            reinterpret_cast<const uint8_t*>(oracle.data() + offset), bytes / 4,
                            record.opacity, why))
                return {at + why};
            ++v.layers;
        }
        // Advances for layers without a registered image too, or every later layer would be
        // compared with the wrong bytes.
        offset += bytes;
    }
    return v;
}

TEST(PsdOracle, LayersMatchImageMagick)
{
    CORVANE_NEEDS_TOOL(!psdtest::Run({"identify", "-version"}).empty(), "ImageMagick");
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(CORVANE_FIXTURES_DIR "/psd"))
        if (entry.path().extension() == ".psd")
            files.push_back(entry.path().string());
    // Directory order is unspecified; sorting keeps the order of the reports the same from run to
    // run.
    std::sort(files.begin(), files.end());

    // Files whose layers cannot be compared or differ, and why.
    const std::string mask =
        "ImageMagick multiplies the layer's user mask into the alpha; the containers serve "
        "the layer's own pixels (the decoder keeps the mask as mask bytes)";
    const std::string fill =
        "ImageMagick's frame of the fill layer (an empty mask channel) is not its stored "
        "colour channels, which its composite of the file shows as we decode them";
    const std::string cmyk = "CMYK samples are converted by another formula (differences of 2)";
    const std::string unread = "ImageMagick cannot read the file";
    const std::string refused = "32-bit samples: the decoder refuses the file";
    // The list works both ways: a file not on it must match, and a file on it must still fail to
    // match, so an entry that no longer applies is reported. The text is only printed, not
    // compared with the actual reason.
    const std::map<std::string, std::string> differing = {
        {"32bit.psd", refused},
        {"adjustments_adjustment_backdrop_test.psd", fill},
        {"adjustments_adjustment_nested_composition_1.psd", fill},
        {"adjustments_adjustment_nested_composition_5.psd", mask},
        {"adjustments_posterize_16bits_cmyk.psd", cmyk},
        {"adjustments_threshold_cmyk.psd", cmyk},
        {"blend-modes_cmyk-blend-modes.psd", cmyk},
        {"colormodes_4x4_1bit_bitmap.psd", "1-bit files are not compared"},
        {"colormodes_4x4_32bit_rgb.psd", refused},
        {"colormodes_4x4_8bit_duotone.psd", fill},
        {"colormodes_4x4_8bit_index_color.psd", unread},
        {"colormodes_4x4_8bit_rgb.psd", fill},
        {"colorprofiles_north_america_newspaper.psd", fill},
        {"effects_stroke-composite.psd", mask},
        {"layers_gradient-fill.psd", unread},
        {"layers_solid-color-fill.psd", unread},
        {"mask-density-layermask.psd", mask},
        {"mask.psd", mask},
        {"masks.psd", unread},
        {"opacity-fill.psd", unread},
        {"passthrough_blendmodes2.psd", mask},
        {"passthrough_fill_adjustment.psd", mask},
        {"passthrough_opacity.psd", mask},
        {"transparentbg.psd", refused},
        {"vector-mask-disabled.psd", refused},
        {"vector-mask2.psd", unread},
    };
    int compared = 0;
    for (const std::string& path : files)
    {
        const std::string name = std::filesystem::path(path).filename().string();
        const Verdict v = Compare(path);
        const auto known = differing.find(name);
        if (known == differing.end())
        {
            EXPECT_EQ(v.reason, "") << name;
        }
        else
        {
            EXPECT_NE(v.reason, "") << name << " now matches: take it off the list (" << known->second << ")";
        }
        compared += v.layers;
    }
    // Flat files match without a single layer compared, so this bound keeps the test from passing
    // on next to no evidence.
    EXPECT_GT(compared, 200);
}

} // namespace

namespace
{

// Files written by ImageMagick are a second source of valid input: each layer comes back as the
// picture it was made from, under its label.
TEST(PsdOracle, FilesWrittenByImageMagick)
{
    CORVANE_NEEDS_TOOL(!psdtest::Run({"convert", "-version"}).empty(), "ImageMagick");
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("corvane-im-" + std::to_string(::getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string base = dir + "/base.png", ok = dir + "/ok.png", cancel = dir + "/cancel.png";
    psdtest::Run({"convert", "-size", "20x10", "gradient:red-blue", base});
    psdtest::Run({"convert", "-size", "8x6", "gradient:yellow-green", "-alpha", "set", "-channel", "A",
                  "-evaluate", "set", "50%", "+channel", ok});
    // The random picture is written once, and both the layered file and the later comparison read
    // this copy, so its content need not be predictable.
    psdtest::Run({"convert", "-size", "5x7", "plasma:", "-seed", "3", cancel});

    struct Written
    {
        const char* file;
        const char* depth;
    };
    for (const Written& w : {Written{"/set8.psd", "8"}, Written{"/set16.psd", "16"}})
    {
        const std::string path = dir + w.file;
        // The first picture becomes the composite and each bracketed group a layer, with -repage
        // setting its offset. No shell is involved, so the brackets need no escaping.
        psdtest::Run({"convert", base,    "(", base,     "-set",  "label", "base",
                      ")",       "(",     ok,  "-set",   "label", "ui/ok", "-repage",
                      "+3+2",    ")",     "(", cancel,   "-set",  "label", "ui/cancel",
                      "-repage", "+11+1", ")", "-depth", w.depth, path});
        file::PsdFile set(std::wstring(path.begin(), path.end()), file::FileManager::Instance());
        ASSERT_EQ(set.GetStatus(), 0) << w.file;
        // Three layers are written but two images are expected: the one labelled "base" is not
        // among them.
        ASSERT_EQ(set.GetImageCount(), 2u) << w.file;
        struct Expected
        {
            const wchar_t* name;
            const std::string* picture;
            int x, y, width, height;
        };
        for (const Expected& e :
             {Expected{L"ui/cancel", &cancel, 11, 1, 5, 7}, Expected{L"ui/ok", &ok, 3, 2, 8, 6}})
        {
            const base::ImageInfo* image = set.GetImageInfo(e.name);
            ASSERT_NE(image, nullptr) << w.file;
            EXPECT_EQ(image->x, e.x);
            EXPECT_EQ(image->y, e.y);
            ASSERT_EQ(image->width, e.width);
            ASSERT_EQ(image->height, e.height);
            // The expected pixels come from the source picture, not from the layered file, and are
            // reduced to 8 bits for the 16-bit set as well.
            const std::string oracle = psdtest::Run({"convert", *e.picture, "-depth", "8", "rgba:-"});
            std::unique_ptr<base::Stream> stream(set.Open(e.name));
            // The size is settled before the raw pointers are compared: 8 * 6 * 4 = 192 bytes for
            // ui/ok and 5 * 7 * 4 = 140 for ui/cancel.
            ASSERT_EQ(oracle.size(), size_t(e.width * e.height * 4));
            ASSERT_EQ(stream->GetSize(), oracle.size());
            std::string why;
            // Opacity 255 applies no scaling: the half transparency of ui/ok lies in its pixels,
            // and the source picture has it too.
            EXPECT_TRUE(SamePixels(static_cast<base::MemoryStream*>(stream.get())->GetBuffer(),
                                   reinterpret_cast<const uint8_t*>(oracle.data()), oracle.size() / 4, 255,
                                   why))
                << w.file << " " << why;
        }
    }
    std::filesystem::remove_all(dir);
}

} // namespace
