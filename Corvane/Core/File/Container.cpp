/*
 * Routes file requests either to a data pack or to the container's own storage. Each public query
 * asks ResolvePack first; when a registered prefix matches, the same query is repeated on the pack
 * with the rest of the path, otherwise the virtual Do functions answer. Packs are opened on first
 * use and kept in m_openPacks, so later requests share them. Image containers are built by two
 * makers held in globals, which have to be set before an image can be opened.
 */
#include "Corvane/Core/File/Container.h"

#include "Corvane/Core/File/Archiver.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"

namespace file
{
namespace
{

ImageContainerMaker g_folderMaker = nullptr;
ImageContainerMaker g_fileMaker = nullptr;

// Tried in this order, so "a.psd" is preferred to a file named just "a". The calls below pass the
// count 2 as a literal, which has to follow a change here.
const wchar_t* const kImageFileExtensions[] = {L".psd", L""};

} // namespace

void SetImageContainerMakers(ImageContainerMaker folderMaker, ImageContainerMaker fileMaker)
{
    g_folderMaker = folderMaker;
    g_fileMaker = fileMaker;
}

FileInfo::FileInfo(std::wstring name, std::wstring path, Container* container, bool isContainerFile)
    : m_name(std::move(name)), m_path(std::move(path)), m_container(container),
      m_isContainerFile(isContainerFile)
{
}

base::Stream* FileInfo::Open()
{
    // The container is held by a plain pointer, so it must outlive this object.
    return m_container->Open(m_path);
}

CVResultEnum FileInfo::OpenCreator(base::StreamCreator*& creator)
{
    creator = m_container->OpenCreator(m_path);
    return CV_OK;
}

FileContainer::FileContainer(bool isContainerFile) : m_isContainerFile(isContainerFile) {}

FileContainer::~FileContainer() = default;

FileContainer* FileContainer::ResolvePack(const std::wstring& path, std::wstring& remainder)
{
    const auto& archives = FileManager::Instance()->archives;
    for (const auto& [prefix, packPath] : archives)
    {
        // The Do function is called directly because IsFileExist would come back here, without end
        // for a pack path that itself starts with a matching prefix. A pack whose file is absent
        // is passed over, so the next prefix or the plain storage can answer.
        if (path.compare(0, prefix.size(), prefix) != 0 || !DoIsFileExist(packPath, nullptr, 0, nullptr))
            continue;
        auto& pack = m_openPacks[packPath];
        if (!pack)
            pack = std::make_unique<Archiver>(prefix, packPath, this);
        // With the prefix "data/", the path "data/ui/a.png" leaves "ui/a.png", the form in which
        // the pack's table is searched.
        remainder = path.substr(prefix.size());
        return pack.get();
    }
    return nullptr;
}

FileInfo* FileContainer::CreateFileInfo(const std::wstring& path, const wchar_t* const* extensions,
                                        unsigned count, unsigned* foundIndex)
{
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(path, rest))
        return pack->CreateFileInfo(rest, extensions, count, foundIndex);
    // A local index is needed because foundIndex may be null and the test may leave it unwritten
    // when there are no extensions; it then stays 0.
    unsigned index = 0;
    if (!DoIsFileExist(path, extensions, count, &index))
        return nullptr;
    if (foundIndex)
        *foundIndex = index;
    // For "a/logo" with {".png", ".dds"} and only the second present, index is 1 and the info
    // opens "a/logo.dds", while its name is still taken from "a/logo".
    std::wstring served = path;
    if (extensions && count)
        served += extensions[index];
    return new FileInfo(GetFileName(path), std::move(served), this, m_isContainerFile);
}

int FileContainer::GetFileList(const std::wstring& folder, bool recursive, std::vector<std::wstring>& list,
                               bool namesOnly)
{
    const std::wstring p = MakeFolderPath(folder);
    // The path goes in twice: the first copy stays whole as the prefix of the results, the second
    // is shortened when a pack takes over. Listing "data/ui/" from a pack at "data/" thus still
    // reports "data/ui/a.png".
    return ListFiles(p, p, recursive, list, namesOnly);
}

int FileContainer::ListFiles(const std::wstring& listPrefix, const std::wstring& folder, bool recursive,
                             std::vector<std::wstring>& list, bool namesOnly)
{
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(folder, rest))
        return pack->ListFiles(listPrefix, rest, recursive, list, namesOnly);
    return DoGetFileList(listPrefix, folder, std::wstring(), recursive, list, namesOnly);
}

int FileContainer::GetFolderList(const std::wstring& folder, std::vector<std::wstring>& list, bool namesOnly)
{
    const std::wstring p = MakeFolderPath(folder);
    return ListFolders(p, p, list, namesOnly);
}

int FileContainer::ListFolders(const std::wstring& listPrefix, const std::wstring& folder,
                               std::vector<std::wstring>& list, bool namesOnly)
{
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(folder, rest))
        return pack->ListFolders(listPrefix, rest, list, namesOnly);
    return DoGetFolderList(listPrefix, folder, std::wstring(), list, namesOnly);
}

bool FileContainer::IsFileExist(const std::wstring& path, const wchar_t* const* extensions, unsigned count,
                                unsigned* foundIndex)
{
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(path, rest))
        return pack->IsFileExist(rest, extensions, count, foundIndex);
    return DoIsFileExist(path, extensions, count, foundIndex);
}

bool FileContainer::IsFolderExist(const std::wstring& path)
{
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(path, rest))
        return pack->IsFolderExist(rest);
    // The path is passed on without a closing slash; a pack's own test adds it.
    return DoIsFolderExist(path);
}

ImageContainer* FileContainer::OpenImageContainer(const std::wstring& path)
{
    unsigned index = 0;
    std::wstring rest;
    if (FileContainer* pack = ResolvePack(path, rest))
    {
        // Layered files are decoded from their plain path, so they lie beside the pack at the
        // path it stands for; a layer folder in the pack still comes first.
        if (!pack->IsFolderExist(rest) && DoIsFileExist(path, kImageFileExtensions, 2, &index))
            return g_fileMaker ? g_fileMaker(path + kImageFileExtensions[index], this) : nullptr;
        return pack->OpenImageContainer(rest);
    }
    // The folder is tested first, so a layer folder wins over a layered file of the same name. A
    // maker that is not set gives null without trying the other kind.
    if (DoIsFolderExist(path))
        return g_folderMaker ? g_folderMaker(path, this) : nullptr;
    if (DoIsFileExist(path, kImageFileExtensions, 2, &index))
        return g_fileMaker ? g_fileMaker(path + kImageFileExtensions[index], this) : nullptr;
    return nullptr;
}

} // namespace file
