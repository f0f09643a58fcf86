#pragma once

// Shared pieces of the libFuzzer targets (tools/fuzz.sh runs them; docs/fuzzing.md).

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserData.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fuzz
{

// A temp folder for the inputs of the whole run, removed at its end. The current directory stays:
// libFuzzer resolves its corpus and artifact paths against it.
class WorkFolder
{
public:
    static const std::string& Root()
    {
        static WorkFolder folder;
        return folder.m_root;
    }

private:
    WorkFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
    }
    ~WorkFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string m_root;
};

// The absolute path of a file below the work folder, as the readers take paths.
inline std::string Path(const std::string& name)
{
    return WorkFolder::Root() + "/" + name;
}
inline std::wstring WidePath(const std::string& name)
{
    return base::StringToWString(Path(name), base::STRING_MODE_UTF8);
}

// Writes the input as a file below the work folder, making its folders.
inline void WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path(Path(name));
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), std::streamsize(size));
}

// The input becomes the player store "profiles.xml" of a user-data folder rooted below the work
// folder as the game roots it, and is loaded as at start-up: no player chosen yet, so the file's
// current player is taken. A file that cannot be used is moved aside; each input starts without one.
inline void LoadPlayerStore(const uint8_t* data, size_t size)
{
    static const std::string folder = []
    {
        setenv("HOME", Path("home").c_str(), 1);
        setenv("XDG_DATA_HOME", Path("xdg").c_str(), 1);
        file::UserDataFileContainer::Instance()->SetRoot(L"Hollin/VM/");
        return std::string("xdg/Hollin/VM/");
    }();
    Prof& prof = *Prof::Instance();
    prof.RenameProfile(L"");
    prof.Clear();
    std::remove(Path(folder + "profiles.xml.bad").c_str());
    WriteInput(folder + "profiles.xml", data, size);
    prof.Load();
}

} // namespace fuzz
