#pragma once

#include "Corvane/Core/Base/FileStream.h"
#include "Corvane/Core/File/Container.h"

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>

namespace file
{

// Where one stored file lies in a pack.
struct FileRecord
{
    uint32_t size = 0;
    uint32_t offset = 0;
    uint8_t extraByte = 0;  // carried, not interpreted
    uint32_t extraWord = 0; // carried, not interpreted

    // The serialised size: size, offset, extra byte, extra word.
    static constexpr uint32_t GetSize() { return 13; }
    static CVResultEnum Read(FileRecord& record, base::Stream& stream);
    static CVResultEnum Write(const FileRecord& record, base::Stream& stream);
};

using FileTable = std::map<std::wstring, FileRecord>;

// One data pack: a little-endian header (magic length, "cvpack", entry count, then per entry a
// UTF-16 name with its length and the record), followed by the stored files, uncompressed.
// The header is read once. The pack file stays open, so that the entries are read from the very
// file the table describes, even when the file is replaced meanwhile; every open is a window onto
// it with a handle of its own.
class Archiver : public FileContainer
{
public:
    Archiver(std::wstring prefix, std::wstring packPath, FileContainer* owner);

    // A window onto the entry's bytes; null when the name is unknown or the pack cannot be opened.
    base::Stream* Open(const std::wstring& name) override;
    base::StreamCreator* OpenCreator(const std::wstring& name) override;
    std::wstring GetAbsolutPath() override;

    const FileTable& GetTable() const { return m_table; }

    // Reads a header from the stream's position; the entries read before a failure stay in the
    // table. Entries whose bytes would reach past the end of the stream are refused. The stream is
    // left somewhere after the header.
    static CVResultEnum ReadHeader(FileTable& table, base::Stream& stream);
    // Writes the header in table order; the caller places the contents at the recorded offsets.
    static CVResultEnum WriteHeader(const FileTable& table, base::Stream& stream);
    static uint32_t GetHeaderSize(const FileTable& table);

protected:
    int DoGetFileList(const std::wstring& listPrefix, const std::wstring& folder, const std::wstring& suffix,
                      bool recursive, std::vector<std::wstring>& list, bool namesOnly) override;
    int DoGetFolderList(const std::wstring& listPrefix, const std::wstring& folder,
                        const std::wstring& suffix, std::vector<std::wstring>& list, bool namesOnly) override;
    bool DoIsFileExist(const std::wstring& name, const wchar_t* const* extensions, unsigned count,
                       unsigned* foundIndex) override;
    bool DoIsFolderExist(const std::wstring& folder) override;

private:
    // The entry of that exact name, or null.
    const FileRecord* Find(const std::wstring& name) const;

    FileContainer* m_owner;
    std::wstring m_prefix;
    std::wstring m_packPath;
    FileTable m_table;
    // The table's names hashed, for the lookups of every open; the table's order serves listings.
    std::unordered_map<std::wstring_view, const FileRecord*> m_index;
    base::FileStream m_file;
};

} // namespace file
