#pragma once

#include <string>

// Path strings: both '/' and '\' separate folders.
namespace file
{

size_t FindLastSeparator(const std::wstring& path);
std::wstring GetFileName(const std::wstring& path);
// A name that begins with its only '.' (".cfg") stays whole.
std::wstring GetFileNameWithoutExtension(const std::wstring& path);
std::wstring GetExtension(const std::wstring& path);
std::wstring GetDrive(const std::wstring& path);
std::wstring GetFolder(const std::wstring& path);
std::wstring GetFolderWithoutDrive(const std::wstring& path);
void SplitPath(const std::wstring& path, std::wstring* drive, std::wstring* folder, std::wstring* name,
               std::wstring* extension);
std::wstring RemoveTrailingSeparators(const std::wstring& path);
std::wstring ToForwardSlashes(const std::wstring& path);
// Forward slashes and exactly one trailing '/'; empty for a path of separators only.
std::wstring MakeFolderPath(const std::wstring& path);

// A name read from a data file stays inside the data: false when it is absolute (a leading
// separator or a drive) or has a ".." component.
bool IsInsideData(const std::wstring& name);
// The one join of a name read from a data file to its folder: folder + name, or empty (which opens
// nothing) with one log line naming the data file it came from when the name would leave the data.
std::wstring JoinDataName(const std::wstring& folder, const std::wstring& name, const std::wstring& source);

} // namespace file
