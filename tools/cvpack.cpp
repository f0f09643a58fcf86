// Packs every file below a folder into one data pack ("data.dat.dat" unless told otherwise), or
// lists a pack's entries ("cvpack --list <pack>": size and name, one entry a line, in name order).
// Entry names are the paths below the folder with '/' between levels; contents follow the
// header in name order. The pack is written to a temporary file and renamed into place.
#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Archiver.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

// write may take fewer bytes than asked, so the loop goes on from where it stopped. An interrupted
// call is repeated; a result of 0 counts as failure, which keeps the loop from spinning.
bool WriteAll(int fd, const void* bytes, size_t n)
{
    const auto* at = static_cast<const char*>(bytes);
    while (n)
    {
        const ssize_t put = ::write(fd, at, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        at += put;
        n -= size_t(put);
    }
    return true;
}

// Copies exactly the size recorded in the header, so the offsets of later entries hold. A file
// that has shrunk since then fails, and one that has grown is cut at the recorded size. The buffer
// must not be empty, or size would never go down.
bool CopyInto(int fd, const std::wstring& path, uint32_t size, std::vector<uint8_t>& buffer)
{
    base::FileStream in(path, file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    if (!in.GetHandle().IsOpen())
        return false;
    while (size)
    {
        const uint32_t want = std::min<uint32_t>(size, uint32_t(buffer.size()));
        if (in.Read(buffer.data(), want) != want || !WriteAll(fd, buffer.data(), want))
            return false;
        size -= want;
    }
    return true;
}

// Returns the exit code so that callers can report and leave in one statement. An empty tmp means
// there is no file to remove.
int Fail(const std::string& what, const std::string& tmp)
{
    std::fprintf(stderr, "cvpack: %s\n", what.c_str());
    if (!tmp.empty())
        ::unlink(tmp.c_str());
    return 1;
}

int List(const char* pack)
{
    base::FileStream in(base::StringToWString(pack, 1), file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
    if (!in.GetHandle().IsOpen())
        return Fail("cannot read '" + std::string(pack) + "'", "");
    file::FileTable table;
    if (file::Archiver::ReadHeader(table, in) != CV_OK)
        return Fail("'" + std::string(pack) + "' is not a whole pack", "");
    for (const auto& [name, record] : table)
        std::printf("%u %s\n", record.size, base::WStringToString(name, 1).c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--list") == 0)
        return List(argv[2]);
    // A first argument starting with '-' is taken for a mistyped option; a folder named so can be
    // given as "./-name".
    if (argc < 2 || argc > 3 || argv[1][0] == '-')
    {
        std::fprintf(stderr, "usage: cvpack <folder> [<pack file, default data.dat.dat>]\n"
                             "       cvpack --list <pack file>\n");
        return 2;
    }
    const std::string out = argc == 3 ? argv[2] : "data.dat.dat";
    const std::wstring folder = file::MakeFolderPath(base::StringToWString(argv[1], 1));
    file::FileManager* files = file::FileManager::Instance();

    std::vector<std::wstring> names;
    if (folder.empty() || files->GetFileList(folder, true, names, true) != CV_OK)
        return Fail("cannot list the folder '" + std::string(argv[1]) + "'", "");

    // A pack written into the folder it packs leaves its older self out.
    const std::filesystem::path target(out);
    file::FileTable table;
    for (const std::wstring& name : names)
    {
        // When the target does not exist yet, the call returns false instead of throwing, and the
        // file is kept.
        std::error_code ec;
        if (!std::filesystem::equivalent(base::WStringToString(folder + name, 1), target, ec))
            table[name] = file::FileRecord();
    }
    // Contents start right after the header, whose size is taken once all names are in the table.
    // With a header of 100 bytes and files of 30 and 50, the offsets are 100 and 130 and the total
    // is 180.
    uint64_t offset = file::Archiver::GetHeaderSize(table);
    for (auto& [name, record] : table)
    {
        base::FileStream in(folder + name, file::FILE_MODE_READ, file::FILE_KEEP_CONTENT);
        if (!in.GetHandle().IsOpen())
            return Fail("cannot read '" + base::WStringToString(folder + name, 1) + "'", "");
        record.size = in.GetSize();
        record.offset = uint32_t(offset);
        offset += record.size;
        // The sum is kept in 64 bits, so it passes the limit visibly instead of wrapping around.
        if (offset > UINT32_MAX)
            return Fail("the files do not fit into a pack of 4 GB", "");
    }

    base::MemoryStream header;
    // Has to follow the loop above, which fills in the sizes and offsets.
    file::Archiver::WriteHeader(table, header);

    // Lies beside the target, hence on the same file system, so the rename can replace an older
    // pack in one step.
    const std::string tmp = out + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail("cannot create '" + tmp + "': " + std::strerror(errno), "");
    bool ok = WriteAll(fd, header.GetBuffer(), header.GetSize());
    std::vector<uint8_t> buffer(1 << 20);
    for (auto it = table.begin(); ok && it != table.end(); ++it)
    {
        ok = CopyInto(fd, folder + it->first, it->second.size, buffer);
        if (!ok)
            std::fprintf(stderr, "cvpack: '%s' could not be copied whole\n",
                         base::WStringToString(folder + it->first, 1).c_str());
    }
    // The data reaches the disk before the rename. close comes first in its expression so that the
    // descriptor is released after a failure as well.
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), out.c_str()) != 0)
        return Fail("cannot write '" + out + "'", tmp);
    std::printf("cvpack: %zu files, %llu bytes into '%s'\n", table.size(), (unsigned long long)offset,
                out.c_str());
    return 0;
}
