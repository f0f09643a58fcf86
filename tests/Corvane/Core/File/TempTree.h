#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A fresh folder below the system's temp folder, made the current directory while it lives, so
// that tests use relative paths as the game does.
class TempTree
{
public:
    TempTree()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-XXXXXX").string();
        m_root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_root);
    }
    ~TempTree()
    {
        std::filesystem::current_path(m_previous);
        std::error_code ec;
        std::filesystem::permissions(m_root, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_root, ec);
    }
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& Root() const { return m_root; }

    // Writes the bytes to the relative path, making its folders.
    static void Write(const std::string& path, const std::string& bytes)
    {
        const std::filesystem::path p(path);
        if (p.has_parent_path())
            std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }
    static void Folder(const std::string& path) { std::filesystem::create_directories(path); }
    static std::string Read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A folder in which nothing can be created: a read-only folder, or for root (whom file
    // permissions do not stop) a folder of the kernel's own.
    std::string ReadOnlyFolder()
    {
        if (::geteuid() == 0)
            return "/proc";
        Folder("readonly");
        std::filesystem::permissions("readonly",
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
        return m_root + "/readonly";
    }

private:
    std::string m_root;
    std::filesystem::path m_previous;
};
