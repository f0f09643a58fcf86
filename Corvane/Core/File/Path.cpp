/*
 * Takes path strings apart and normalizes them by text alone, without looking at the disk. The
 * splitting functions rest on the position of the last separator, and the folder parts they return
 * keep that separator, so a name can be appended directly. The last two functions guard names that
 * come out of data files: one judges a name, the other joins it to a folder only if it passes.
 */
#include "Corvane/Core/File/Path.h"

#include "Corvane/Core/Base/Log.h"

#include <algorithm>

namespace file
{
namespace
{

bool IsSeparator(wchar_t c)
{
    return c == L'/' || c == L'\\';
}

} // namespace

size_t FindLastSeparator(const std::wstring& path)
{
    return path.find_last_of(L"/\\");
}

std::wstring GetFileName(const std::wstring& path)
{
    const size_t sep = FindLastSeparator(path);
    return sep == std::wstring::npos ? path : path.substr(sep + 1);
}

std::wstring GetFileNameWithoutExtension(const std::wstring& path)
{
    std::wstring name = GetFileName(path);
    const size_t dot = name.rfind(L'.');
    // A dot at 0 is the start of the name, not of an extension. Only the last extension goes:
    // "a.tar.gz" becomes "a.tar".
    if (dot != std::wstring::npos && dot != 0)
        name.resize(dot);
    return name;
}

std::wstring GetExtension(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    const size_t sep = FindLastSeparator(path);
    // A dot before the last separator belongs to a folder: "v1.2/readme" has no extension. The
    // result otherwise includes the dot.
    if (dot == std::wstring::npos || (sep != std::wstring::npos && dot < sep))
        return std::wstring();
    return path.substr(dot);
}

std::wstring GetDrive(const std::wstring& path)
{
    const size_t colon = path.find(L':');
    return colon == std::wstring::npos ? std::wstring() : path.substr(0, colon + 1);
}

std::wstring GetFolder(const std::wstring& path)
{
    const size_t sep = FindLastSeparator(path);
    return sep == std::wstring::npos ? std::wstring() : path.substr(0, sep + 1);
}

std::wstring GetFolderWithoutDrive(const std::wstring& path)
{
    const size_t sep = FindLastSeparator(path);
    if (sep == std::wstring::npos)
        return std::wstring();
    const size_t colon = path.find(L':');
    size_t start = 0;
    if (colon != std::wstring::npos)
    {
        start = colon + 1;
        // Only a rooted folder counts after a drive. "C:/a/b.txt" gives "/a/", while "C:a/b.txt"
        // gives an empty string.
        if (start >= path.size() || !IsSeparator(path[start]))
            return std::wstring();
    }
    return start > sep ? std::wstring() : path.substr(start, sep + 1 - start);
}

// Null outputs are skipped. The four parts put together give the path back: "C:/a/b.txt" splits
// into "C:", "/a/", "b" and ".txt". Unlike GetFileNameWithoutExtension, ".cfg" yields an empty
// name and the extension ".cfg".
void SplitPath(const std::wstring& path, std::wstring* drive, std::wstring* folder, std::wstring* name,
               std::wstring* extension)
{
    const size_t sep = FindLastSeparator(path);
    size_t nameStart = 0;
    // Without a separator no drive is looked for, so in "C:b.txt" the name is "C:b".
    if (sep == std::wstring::npos)
    {
        if (drive)
            drive->clear();
        if (folder)
            folder->clear();
    }
    else
    {
        const size_t colon = path.find(L':');
        // A colon after the last separator is part of the file name and does not mark a drive.
        const size_t folderStart = colon == std::wstring::npos || colon > sep ? 0 : colon + 1;
        if (drive)
            *drive = path.substr(0, folderStart);
        if (folder)
            *folder = path.substr(folderStart, sep + 1 - folderStart);
        nameStart = sep + 1;
    }
    const size_t dot = path.rfind(L'.');
    if (dot != std::wstring::npos && dot >= nameStart)
    {
        if (name)
            *name = path.substr(nameStart, dot - nameStart);
        if (extension)
            *extension = path.substr(dot);
    }
    else
    {
        if (name)
            *name = path.substr(nameStart);
        if (extension)
            extension->clear();
    }
}

std::wstring RemoveTrailingSeparators(const std::wstring& path)
{
    size_t end = path.size();
    // A path of separators only shrinks to nothing, so the root "/" comes back empty.
    while (end > 0 && IsSeparator(path[end - 1]))
        --end;
    return path.substr(0, end);
}

std::wstring ToForwardSlashes(const std::wstring& path)
{
    std::wstring out = path;
    std::replace(out.begin(), out.end(), L'\\', L'/');
    return out;
}

std::wstring MakeFolderPath(const std::wstring& path)
{
    std::wstring out = RemoveTrailingSeparators(ToForwardSlashes(path));
    // Adding '/' to an empty path would turn "no folder" into the root of the disk.
    if (!out.empty())
        out += L'/';
    return out;
}

bool IsInsideData(const std::wstring& name)
{
    if (name.empty())
        return true;
    if (IsSeparator(name.front()) || (name.size() > 1 && name[1] == L':'))
        return false;
    // Whole components are compared, so "a/../b" is refused while "a..b" passes. Each pass moves
    // beyond the separator it stopped at, and at the end of the name from becomes size + 1, which
    // ends the loop.
    for (size_t from = 0; from <= name.size();)
    {
        size_t end = from;
        while (end < name.size() && !IsSeparator(name[end]))
            ++end;
        if (name.compare(from, end - from, L"..") == 0)
            return false;
        from = end + 1;
    }
    return true;
}

std::wstring JoinDataName(const std::wstring& folder, const std::wstring& name, const std::wstring& source)
{
    if (IsInsideData(name))
        return folder + name;
    CV_LOG_ERROR(L"'%s' named in '%s' leaves the game's data; it is not opened", name, source);
    return std::wstring();
}

} // namespace file
