/*
 * Reads whole text files through the file manager, and so from packs as well as from disk, and
 * creates folder chains. Both readers share one routine that loads the bytes and strips a leading
 * mark; each supplies the test for its own mark and then cuts the text at the first zero. Folder
 * creation recurses up to the nearest existing ancestor and creates the missing levels on the way
 * back.
 */
#include "Corvane/Core/File/FileUtils.h"

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"

#include <cstring>
#include <memory>
#include <vector>

namespace file
{
namespace
{

// The file's bytes with a leading mark of markLength bytes removed when isMark says so;
// false on a missing file or a short read.
template <class IsMark>
bool ReadWhole(const std::wstring& path, size_t markLength, IsMark isMark, std::vector<uint8_t>& bytes,
               bool& hadMark)
{
    std::unique_ptr<FileInfo> info(FileManager::Instance()->CreateFileInfo(path));
    if (!info)
        return false;
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
        return false;
    const uint32_t n = stream->GetSize();
    // The size is widened before 1 is added, so the largest 32-bit size does not wrap to 0 where
    // size_t is 64 bits. The later resize drops the spare byte.
    bytes.assign(size_t(n) + 1, 0);
    // Too short to hold a mark, so the bytes are all content and isMark is not called; hadMark
    // keeps the caller's value.
    if (n < markLength)
    {
        bytes.resize(n);
        return stream->Read(bytes.data(), n) == n;
    }
    if (stream->Read(bytes.data(), uint32_t(markLength)) != markLength)
        return false;
    hadMark = isMark(bytes.data());
    // With a mark, the rest is read over it; without one, the first bytes are content and must
    // stay. For 10 bytes and a 3-byte mark, 7 bytes land at 0 and the size becomes 7; unmarked,
    // they land at 3 and the size stays 10.
    const size_t at = hadMark ? 0 : markLength;
    const uint32_t rest = n - uint32_t(markLength);
    if (stream->Read(bytes.data() + at, rest) != rest)
        return false;
    bytes.resize(at + rest);
    return true;
}

} // namespace

std::string ReadTextFile(const std::wstring& path, bool* hadByteOrderMark)
{
    bool hadMark = false;
    std::vector<uint8_t> bytes;
    const bool ok = ReadWhole(
        path, 3, [](const uint8_t* b) { return b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF; }, bytes,
        hadMark);
    if (hadByteOrderMark)
        *hadByteOrderMark = hadMark;
    if (!ok)
        return std::string();
    const auto* text = reinterpret_cast<const char*>(bytes.data());
    // The buffer has no terminator after the resize, so the search for a zero is bounded by its
    // size.
    return std::string(text, strnlen(text, bytes.size()));
}

std::wstring ReadTextFileWide(const std::wstring& path, bool* hadByteOrderMark)
{
    bool hadMark = false;
    bool bigEndian = false;
    std::vector<uint8_t> bytes;
    const bool ok = ReadWhole(
        path, 2,
        [&bigEndian](const uint8_t* b)
        {
            // Set through the reference while ReadWhole runs, so the byte order is known before
            // the loop below decodes anything.
            bigEndian = b[0] == 0xFE && b[1] == 0xFF;
            return bigEndian || (b[0] == 0xFF && b[1] == 0xFE);
        },
        bytes, hadMark);
    if (hadByteOrderMark)
        *hadByteOrderMark = hadMark;
    if (!ok)
        return std::wstring();
    std::wstring text;
    text.reserve(bytes.size() / 2);
    // An odd last byte is ignored. After the mark FE FF, bytes 00 41 give 0x0041, 'A'; without it,
    // the same letter is stored as 41 00.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    {
        const wchar_t unit =
            bigEndian ? wchar_t(bytes[i] << 8 | bytes[i + 1]) : wchar_t(bytes[i + 1] << 8 | bytes[i]);
        if (unit == 0)
            break;
        text += unit;
    }
    return text;
}

CVResultEnum CreateFolderRecursive(const std::wstring& path)
{
    // The trailing separator must go: GetFolder of "a/b/" is "a/b/" again, and the recursion would
    // never get shorter. From "a/b" it yields "a/", then "a", whose parent is empty and ends the
    // climb.
    const std::wstring folder = RemoveTrailingSeparators(MakeFolderPath(path));
    FileManager* manager = FileManager::Instance();
    if (manager->IsFolderExist(folder))
        return CV_OK;
    const std::wstring parent = RemoveTrailingSeparators(GetFolder(folder));
    if (!parent.empty())
    {
        if (CVResultEnum r = CreateFolderRecursive(parent))
            return r;
    }
    return manager->CreateFolder(folder);
}

} // namespace file
