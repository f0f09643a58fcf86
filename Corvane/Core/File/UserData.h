#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/File/Container.h"

#include <string>

namespace file
{

// The container of the player's own files, rooted at a folder below Application Support.
class UserDataFileContainerOSX : public FileContainer
{
public:
    UserDataFileContainerOSX() : FileContainer(false) {}

    // Roots the container at '<Application Support>/<subPath>' (for the game 'Hollin/VM/') and
    // creates the folder with its missing parents. Always 0.
    CVResultEnum SetRoot(const std::wstring& subPath);

    // The root ending in '/'; empty before SetRoot.
    std::wstring GetAbsolutPath() override { return m_root; }
    base::Stream* Open(const std::wstring& path) override;
    base::StreamCreator* OpenCreator(const std::wstring& path) override;

protected:
    int DoGetFileList(const std::wstring& listPrefix, const std::wstring& folder, const std::wstring& suffix,
                      bool recursive, std::vector<std::wstring>& list, bool namesOnly) override;
    int DoGetFolderList(const std::wstring& listPrefix, const std::wstring& folder,
                        const std::wstring& suffix, std::vector<std::wstring>& list, bool namesOnly) override;
    bool DoIsFileExist(const std::wstring& path, const wchar_t* const* extensions, unsigned count,
                       unsigned* foundIndex) override;
    bool DoIsFolderExist(const std::wstring& path) override;

private:
    std::wstring m_root;
};

// The user-data folder's files. The file manager, the player store and the game's saves call it, on
// the main thread only.
class UserDataFileContainer : public UserDataFileContainerOSX, public base::Singletone<UserDataFileContainer>
{
};

} // namespace file
