/*
 * Connects picture containers to the file layer: two maker functions, registered once through
 * RegisterImageContainers, create the folder or file kind, and a process-wide image scale is kept
 * for the application.
 */
#include "Corvane/Core/Psd/ImageContainer.h"

#include "Corvane/Core/Psd/PsdFile.h"
#include "Corvane/Core/Psd/PsdFolder.h"

namespace file
{
namespace
{

ImageContainer* MakeFolder(const std::wstring& path, FileContainer* owner)
{
    return new PsdFolder(path, owner);
}

ImageContainer* MakeFile(const std::wstring& path, FileContainer* owner)
{
    return new PsdFile(path, owner);
}

} // namespace

FileInfo* ImageContainer::CreateFileInfo(const std::wstring& name, const wchar_t* const* extensions,
                                         unsigned count, unsigned* foundIndex)
{
    return CreateImageFileInfo(name, extensions, count, foundIndex);
}

std::wstring ImageContainer::GetAbsolutPath()
{
    // Without an owner the path stands alone: "ui" gives "ui/", and under an owner root of "data/"
    // it gives "data/ui/".
    return (m_owner ? m_owner->GetAbsolutPath() : std::wstring()) + m_path + L"/";
}

void RegisterImageContainers()
{
    SetImageContainerMakers(MakeFolder, MakeFile);
}

namespace
{
float g_applicationImageScale = 1.0f;
}

void SetApplicationImageScale(float scale)
{
    g_applicationImageScale = scale;
}

float ApplicationImageScale()
{
    return g_applicationImageScale;
}

} // namespace file
