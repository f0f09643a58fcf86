#pragma once

#include "Corvane/Core/Base/Result.h"

#include <string>

// Whole-file readers and folder creation over the file manager.
namespace file
{

// The file's bytes (UTF-8 text) without a leading byte-order mark, up to the first zero byte;
// empty on any failure.
std::string ReadTextFile(const std::wstring& path, bool* hadByteOrderMark = nullptr);
// The file's UTF-16 text, little-endian unless it begins with FE FF; up to the first zero unit;
// empty on any failure.
std::wstring ReadTextFileWide(const std::wstring& path, bool* hadByteOrderMark = nullptr);
// 0 when the folder exists afterwards, 1 when creating it or a parent failed.
CVResultEnum CreateFolderRecursive(const std::wstring& path);

} // namespace file
