// Decode throughput of a 4096 x 4096 8-bit RGBA layered image file with 8 layers, stored with RLE
// and with zip, beside ImageMagick's `convert f.psd null:` for the same file in the same run.
#include "Corvane/Core/Psd/Psd.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace
{

constexpr int kSize = 4096;
constexpr int kLayers = 8;
// The ids go into the layer records as they stand: -1 is the transparency channel and 0 to 2 are
// red, green and blue. The count of 4 written ahead of them in each record has to match this list.
constexpr int16_t kChannels[] = {-1, 0, 1, 2};

// Writes big-endian, as the format stores its numbers, and keeps only the low 16 bits: channel id
// -1, cast to 0xFFFF, becomes two 0xFF bytes.
void Put16(std::string& out, uint32_t v)
{
    out += char(v >> 8);
    out += char(v);
}

void Put32(std::string& out, uint32_t v)
{
    Put16(out, v >> 16);
    Put16(out, v & 0xFFFF);
}

// Picture-like planes: flat spans of eight pixels that change along the row and down the image, an
// alpha that is opaque inside a transparent border.
std::vector<uint8_t> Plane(int layer, int channel)
{
    std::vector<uint8_t> plane(size_t(kSize) * kSize);
    for (int y = 0; y < kSize; ++y)
    {
        uint8_t* row = plane.data() + size_t(y) * kSize;
        for (int x = 0; x < kSize; ++x)
        {
            if (channel < 0)
                row[x] = (x < 64 || y < 64 || x >= kSize - 64 || y >= kSize - 64) ? 0 : 255;
            else
                row[x] = uint8_t((x >> 3) * 5 + y + channel * 31 + layer * 17);
        }
    }
    return plane;
}

// Packs one row as runs of 2 to 128 equal bytes (header 257 - run, then the byte) and literal
// stretches of 1 to 128 bytes (header count - 1, then the bytes). The row 7 7 7 9 becomes 254 7 0
// 9.
std::string PackBits(const uint8_t* row, int n)
{
    std::string out;
    int i = 0;
    while (i < n)
    {
        int run = 1;
        while (i + run < n && run < 128 && row[i + run] == row[i])
            ++run;
        if (run >= 2)
        {
            out += char(257 - run);
            out += char(row[i]);
            i += run;
            continue;
        }
        const int start = i;
        // A literal stops just before a pair of equal bytes, so that the next pass can pack them
        // as a run. It takes at least one byte, because a run of 1 means that the next byte
        // differs or the row has ended.
        while (i < n && i - start < 128 && !(i + 1 < n && row[i + 1] == row[i]))
            ++i;
        out += char(i - start - 1);
        out.append(reinterpret_cast<const char*>(row + start), size_t(i - start));
    }
    return out;
}

// The compression field and the stored bytes of one plane.
std::string Encode(const std::vector<uint8_t>& plane, int compression)
{
    std::string out;
    Put16(out, uint32_t(compression));
    if (compression == 1)
    {
        // The format wants the packed lengths of all rows before the first row's bytes, so the
        // rows are packed and kept first. A packed row takes at most two bytes per pixel, 8192,
        // which fits the 16-bit length.
        std::vector<std::string> rows;
        for (int y = 0; y < kSize; ++y)
            rows.push_back(PackBits(plane.data() + size_t(y) * kSize, kSize));
        for (const std::string& r : rows)
            Put16(out, uint32_t(r.size()));
        for (const std::string& r : rows)
            out += r;
        return out;
    }
    // compressBound gives the worst-case size for the buffer; compress2 then overwrites length
    // with the real size, and the resize cuts off the unused tail.
    uLongf length = compressBound(uLong(plane.size()));
    std::string packed(length, '\0');
    compress2(reinterpret_cast<Bytef*>(packed.data()), &length, plane.data(), uLong(plane.size()),
              Z_BEST_SPEED);
    packed.resize(length);
    return out + packed;
}

// Builds the whole file in memory from the inside out, since each block is preceded by its byte
// length, then writes it to the temporary directory and returns its path.
std::string WriteFile(int compression)
{
    std::string layerRecords, layerData;
    for (int l = 0; l < kLayers; ++l)
    {
        std::string record;
        // The layer's top, left, bottom and right: every layer covers the full canvas, so its
        // planes need no offset or clipping.
        Put32(record, 0);
        Put32(record, 0);
        Put32(record, kSize);
        Put32(record, kSize);
        Put16(record, 4);
        std::string data;
        for (int16_t id : kChannels)
        {
            const std::string channel = Encode(Plane(l, id), compression);
            Put16(record, uint16_t(id));
            // The stored size includes the two-byte compression field that Encode puts in front of
            // the data.
            Put32(record, uint32_t(channel.size()));
            data += channel;
        }
        record += "8BIMnorm";
        // Opacity 255, then zero clipping, flags and filler. The explicit length is needed because
        // the literal holds zero bytes.
        record += std::string("\xFF\0\0\0", 4);
        std::string extra;
        Put32(extra, 0); // no mask
        Put32(extra, 0); // no blending ranges
        // The layer name as a length-prefixed string: the length 3 counts the L, the digit and the
        // zero byte, so the field fills exactly four bytes and needs no padding.
        extra += std::string("\x03L") + char('0' + l) + '\0';
        Put32(record, uint32_t(extra.size()));
        layerRecords += record + extra;
        layerData += data;
    }
    std::string info;
    Put16(info, kLayers);
    // All layer records come first, then the channel data in the same layer and channel order.
    info += layerRecords + layerData;
    // The layer info must have an even length, and the padding byte counts towards the size
    // written below.
    if (info.size() & 1)
        info += '\0';

    std::string file = "8BPS";
    Put16(file, 1);
    file += std::string(6, '\0');
    Put16(file, 4);
    Put32(file, kSize);
    Put32(file, kSize);
    Put16(file, 8);
    Put16(file, 3);
    Put32(file, 0); // colour-mode data
    Put32(file, 0); // image resources
    std::string section;
    Put32(section, uint32_t(info.size()));
    section += info;
    Put32(section, 0); // global layer mask
    Put32(file, uint32_t(section.size()));
    file += section;
    // The composite, RLE: rows of 4096 zero bytes, 32 runs of 128 each.
    Put16(file, 1);
    const std::string row = []
    {
        std::string r;
        for (int i = 0; i < kSize / 128; ++i)
            r += std::string("\x81\0", 2);
        return r;
    }();
    // Four channels of 4096 rows give 16384 lengths of 64 bytes each, followed by the rows
    // themselves.
    for (int i = 0; i < 4 * kSize; ++i)
        Put16(file, uint32_t(row.size()));
    for (int i = 0; i < 4 * kSize; ++i)
        file += row;

    const std::string path =
        (std::filesystem::temp_directory_path() / ("corvane-bench-" + std::to_string(compression) + ".psd"))
            .string();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f)
    {
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    }
    return path;
}

// Writes each test file on first request, keeps it for the later benchmarks and deletes it when
// the program ends.
struct Files
{
    std::map<int, std::string> paths;
    ~Files()
    {
        for (const auto& [compression, path] : paths)
            std::filesystem::remove(path);
    }
    const std::string& Get(int compression)
    {
        // Map entries don't move when others are added, so the returned reference stays valid
        // after the second file is made.
        auto& path = paths[compression];
        if (path.empty())
            path = WriteFile(compression);
        return path;
    }
};

Files& TheFiles()
{
    static Files files;
    return files;
}

// The best decode time by compression, left here by BM_PsdDecode for BM_ImageMagick to compare
// with.
std::map<int, double>& DecodeSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

constexpr int64_t kDecodedBytes = int64_t(kLayers) * kSize * kSize * 4;

void BM_PsdDecode(benchmark::State& state)
{
    const int compression = int(state.range(0));
    const std::string& path = TheFiles().Get(compression);
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        psd::Context* ctx = nullptr;
        const int status = psd::Load(&ctx, path.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != 0)
        {
            state.SkipWithError("decode failed");
            break;
        }
        // Freed after the clock is read, so releasing the decoded layers isn't part of the time.
        psd::Free(ctx);
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    // The library may call this function several times while it settles the iteration count; the
    // last call's best time stays.
    DecodeSeconds()[compression] = best;
    state.SetBytesProcessed(state.iterations() * kDecodedBytes);
}
BENCHMARK(BM_PsdDecode)
    ->Name("PsdDecode/rle")
    ->Arg(1)
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PsdDecode)
    ->Name("PsdDecode/zip")
    ->Arg(2)
    ->UseManualTime()
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond);

// Runs after the decoder's benchmark of the same file; "ratio" is ImageMagick's time over ours.
void BM_ImageMagick(benchmark::State& state)
{
    const int compression = int(state.range(0));
    const std::string& path = TheFiles().Get(compression);
    if (std::system("convert -version > /dev/null 2>&1") != 0)
    {
        state.SkipWithError("ImageMagick is not installed");
        return;
    }
    // The system policy caps ImageMagick's pixel cache below what eight such layers need.
    const std::filesystem::path policy = std::filesystem::temp_directory_path() / "corvane-bench-magick";
    std::filesystem::create_directories(policy);
    if (std::FILE* f = std::fopen((policy / "policy.xml").c_str(), "w"))
    {
        std::fputs("<policymap>\n"
                   "  <policy domain=\"resource\" name=\"memory\" value=\"8GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"disk\" value=\"16GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"area\" value=\"1GP\"/>\n"
                   "</policymap>\n",
                   f);
        std::fclose(f);
    }
    // The null: target discards the picture, so no output file is written; the time does include
    // starting the shell and the process.
    const std::string command =
        "MAGICK_CONFIGURE_PATH='" + policy.string() + "' convert '" + path + "' null: 2> /dev/null";
    double best = 1e9;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        const int result = std::system(command.c_str());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (result != 0)
        {
            state.SkipWithError("convert failed");
            break;
        }
        state.SetIterationTime(seconds);
        best = std::min(best, seconds);
    }
    state.SetBytesProcessed(state.iterations() * kDecodedBytes);
    // Without a decode time, as when a filter leaves that benchmark out, no ratio is reported. A
    // best of 3 s against 0.5 s gives 6.
    const auto ours = DecodeSeconds().find(compression);
    if (ours != DecodeSeconds().end() && ours->second > 0)
        state.counters["ratio"] = best / ours->second;
    std::filesystem::remove_all(policy);
}
BENCHMARK(BM_ImageMagick)
    ->Name("ImageMagick/rle")
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImageMagick)
    ->Name("ImageMagick/zip")
    ->Arg(2)
    ->UseManualTime()
    ->Iterations(2)
    ->Unit(benchmark::kMillisecond);

} // namespace
