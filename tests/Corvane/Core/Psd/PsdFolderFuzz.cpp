// libFuzzer target: the input is the "layers.xml" of a layer folder; the folder is read, listed
// and every layer looked up.
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Psd/PsdFolder.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("pic/layers.xml", data, size);
    file::PsdFolder folder(fuzz::WidePath("pic"), file::FileManager::Instance());
    for (unsigned i = 0; i < folder.GetImageCount(); ++i)
        if (const base::ImageInfo* info = folder.GetImageInfoByIndex(i))
            folder.GetImageInfo(info->name);
    std::vector<std::wstring> files, folders;
    folder.DoGetFiles(L"", true, files, true);
    folder.DoGetFolders(L"", folders, false);
    for (const std::wstring& name : files)
    {
        folder.DoHasImage(name);
        folder.DoExists(name);
    }
    for (const std::wstring& name : folders)
    {
        folder.DoIsFolder(name);
        std::vector<std::wstring> below;
        folder.DoGetFiles(name, false, below, false);
    }
    return 0;
}
