// Reading every entry of a 200 MB pack of 2,000 files through the file system, against reading
// the same files from disk with plain read(). Target: the pack within 1.1x of plain reads.
#include "Corvane/Core/File/FileManager.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{

// 2,000 files of 102,400 bytes make 204,800,000 bytes per pass.
constexpr int kFiles = 2000;
constexpr size_t kFileSize = 100 * 1024;

// The same tree as loose files and as a pack, made once per run and removed at exit.
struct PackFixture
{
    std::string root;
    // Entry i here and entry i of packPaths name the same file, so both readers visit the tree in
    // the same order.
    std::vector<std::string> diskPaths;
    std::vector<std::wstring> packPaths;
    // Holds exactly one file and is reused by both readers, so neither pays for allocating a
    // destination.
    std::vector<char> buffer;

    PackFixture() : buffer(kFileSize)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        std::vector<char> bytes(kFileSize);
        // The fixed seed gives the same bytes in every run, and it carries on from file to file,
        // so the contents differ. The top byte is used because the low bits of such a generator
        // repeat after short periods.
        uint32_t seed = 1;
        for (int i = 0; i < kFiles; ++i)
        {
            char name[32];
            // Spreads the files over 50 folders of 40: number 123 becomes d23/f0123.bin.
            std::snprintf(name, sizeof(name), "d%02d/f%04d.bin", i % 50, i);
            for (char& b : bytes)
                b = char((seed = seed * 1664525u + 1013904223u) >> 24);
            const std::string path = root + "/tree/" + name;
            std::filesystem::create_directories(std::filesystem::path(path).parent_path());
            std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
            diskPaths.push_back(path);
            packPaths.push_back(L"bench.dat/" + std::wstring(name, name + std::strlen(name)));
        }
        // The packer's output is discarded to keep it out of the benchmark report. The loose files
        // are already closed here, so the tool reads them complete.
        const std::string command =
            std::string(CVPACK_TOOL) + " '" + root + "/tree' '" + root + "/bench.dat.dat' > /dev/null";
        if (std::system(command.c_str()) != 0)
            std::abort();
        // The archive is registered below under a relative name, so the process stays in root for
        // the rest of the run.
        std::filesystem::current_path(root);
        file::FileManager::Instance()->archives[L"bench.dat/"] = L"bench.dat.dat";
    }
    ~PackFixture()
    {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

PackFixture& Fixture()
{
    // Created on first use. The benchmarks call this ahead of their timed loops, which keeps
    // writing and packing the tree out of the results.
    static PackFixture fixture;
    return fixture;
}

size_t ReadAllThroughVfs(PackFixture& f)
{
    file::FileManager* files = file::FileManager::Instance();
    size_t total = 0;
    for (const std::wstring& path : f.packPaths)
    {
        std::unique_ptr<file::FileInfo> info(files->CreateFileInfo(path));
        // Declared after info, so the stream is destroyed before the object that opened it. A file
        // that cannot be opened aborts the run, since skipping it would make the pack look faster.
        std::unique_ptr<base::Stream> stream(info ? info->Open() : nullptr);
        if (!stream)
            std::abort();
        total += stream->Read(f.buffer.data(), stream->GetSize());
    }
    return total;
}

size_t ReadAllPlain(PackFixture& f)
{
    size_t total = 0;
    for (const std::string& path : f.diskPaths)
    {
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0)
            std::abort();
        // read may deliver less than was asked for, so each round continues at the offset reached
        // so far.
        for (size_t at = 0; at < size_t(st.st_size);)
        {
            const ssize_t got = ::read(fd, f.buffer.data() + at, size_t(st.st_size) - at);
            if (got <= 0)
                break;
            at += size_t(got);
        }
        total += size_t(st.st_size);
        ::close(fd);
    }
    return total;
}

void BM_PackThroughVfs(benchmark::State& state)
{
    PackFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAllThroughVfs(f));
    // Computed in 64 bits: 11 iterations already come to 2,252,800,000 bytes, more than a 32-bit
    // int holds.
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

void BM_PlainReads(benchmark::State& state)
{
    PackFixture& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadAllPlain(f));
    state.SetBytesProcessed(int64_t(state.iterations()) * kFiles * int64_t(kFileSize));
}

// Both passes in every iteration, so that the ratio comes from the same moments of the machine.
void BM_PackOverPlainRatio(benchmark::State& state)
{
    PackFixture& f = Fixture();
    double pack = 0, plain = 0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAllThroughVfs(f));
        // Ends the pack pass and starts the plain one, so no time falls between the two
        // measurements.
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ReadAllPlain(f));
        const auto t2 = std::chrono::steady_clock::now();
        pack += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
        // Only the pack pass is reported as the iteration's time; the plain pass shows up in the
        // ratio alone.
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    // A ratio of the summed times, so long iterations weigh more: 2.2 s over 2.0 s gives 1.1.
    state.counters["pack_over_plain"] = plain > 0 ? pack / plain : 0;
    state.counters["target"] = 1.1;
}

} // namespace

BENCHMARK(BM_PackThroughVfs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainReads)->Unit(benchmark::kMillisecond);
// UseManualTime makes the library take the value from SetIterationTime; without it the reported
// time would cover both passes.
BENCHMARK(BM_PackOverPlainRatio)->Unit(benchmark::kMillisecond)->UseManualTime();
