#pragma once

#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/TempTree.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A disk container of its own, so that each test opens its packs afresh; the registrations are
// the file manager's, as in the game.
class TestDisk : public file::FileManagerOSX
{
public:
    std::wstring GetAbsolutPath() override { return L""; }
};

// Registers packs for one test and removes them afterwards.
class PackRegistration
{
public:
    PackRegistration(const std::wstring& prefix, const std::wstring& packPath)
    {
        file::FileManager::Instance()->archives[prefix] = packPath;
    }
    ~PackRegistration() { file::FileManager::Instance()->archives.clear(); }
};

// Builds pack bytes field by field, for packs that the writer would never make.
class PackBytes
{
public:
    PackBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes += char(v >> (8 * i));
        return *this;
    }
    PackBytes& U8(uint8_t v)
    {
        m_bytes += char(v);
        return *this;
    }
    PackBytes& Raw(const std::string& s)
    {
        m_bytes += s;
        return *this;
    }
    PackBytes& Magic() { return U32(6).Raw("cvpack"); }
    PackBytes& Name(const std::wstring& name)
    {
        U32(uint32_t(name.size()));
        for (wchar_t c : name)
            U8(uint8_t(c)).U8(uint8_t(uint32_t(c) >> 8));
        return *this;
    }
    PackBytes& Entry(const std::wstring& name, uint32_t size, uint32_t offset)
    {
        return Name(name).U32(size).U32(offset).U8(0).U32(0);
    }
    size_t Size() const { return m_bytes.size(); }
    const std::string& Bytes() const { return m_bytes; }

private:
    std::string m_bytes;
};

// The entries the main log receives while it lives.
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    std::vector<std::wstring> entries;
};

// Everything a stream still holds.
inline std::string ReadAll(base::Stream* stream)
{
    if (!stream)
        return "<null>";
    std::unique_ptr<base::Stream> owned(stream);
    std::string bytes(stream->GetSize(), '\0');
    bytes.resize(stream->Read(bytes.data(), uint32_t(bytes.size())));
    return bytes;
}

inline std::wstring W(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// One file listing and the entries it must append.
struct ListingCase
{
    const char* what;
    std::wstring folder;
    bool recursive;
    bool namesOnly;
    std::vector<std::wstring> expected;
};

// Every listing succeeds and appends exactly its entries after what the list held.
inline void CheckFileListings(file::FileContainer& files, const std::vector<ListingCase>& cases)
{
    for (const ListingCase& c : cases)
    {
        std::vector<std::wstring> list{L"kept"};
        EXPECT_EQ(files.GetFileList(c.folder, c.recursive, list, c.namesOnly), 0) << c.what;
        std::vector<std::wstring> expected{L"kept"};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(list, expected) << c.what;
    }
}
