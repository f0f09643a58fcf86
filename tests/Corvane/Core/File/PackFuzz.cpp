// libFuzzer target: the input is a data pack; it is opened, listed, and every entry is read whole,
// through a file info and through a seek back to its start.
#include "Corvane/Core/File/Archiver.h"
#include "Corvane/Core/File/FileManager.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace
{

// A disk container of its own, so that each input is opened afresh.
class Disk : public file::FileManagerOSX
{
public:
    std::wstring GetAbsolutPath() override { return L""; }
};

uint64_t ReadAll(base::Stream* stream)
{
    if (!stream)
        return 0;
    char buffer[4096];
    uint64_t total = 0;
    while (const uint32_t got = stream->Read(buffer, sizeof buffer))
        total += got;
    return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("p.dat", data, size);
    Disk disk;
    file::Archiver pack(L"data.dat/", fuzz::WidePath("p.dat"), &disk);

    std::vector<std::wstring> files, folders;
    pack.GetFileList(L"", true, files, false);
    pack.GetFolderList(L"", folders, false);
    for (const std::wstring& folder : folders)
    {
        std::vector<std::wstring> below;
        pack.GetFileList(folder, false, below, true);
        pack.IsFolderExist(folder);
    }
    for (const auto& entry : pack.GetTable())
    {
        std::unique_ptr<base::Stream> stream(pack.Open(entry.first));
        const uint64_t first = ReadAll(stream.get());
        if (stream && stream->Seek(0, base::SEEK_FROM_BEGIN) == 0 && ReadAll(stream.get()) != first)
            __builtin_trap(); // a window reads the same bytes each time
        std::unique_ptr<file::FileInfo> info(pack.CreateFileInfo(entry.first));
        if (info)
            std::unique_ptr<base::Stream>(info->Open()).reset();
    }
    for (const std::wstring& path : files)
        pack.IsFileExist(path);
    return 0;
}
