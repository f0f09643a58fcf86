/*
 * Wraps file system calls so that their errors come back as false, null or an empty text. The
 * manager holds no state of its own. The enumerator keeps a stack of sorted levels, one for each
 * folder it is inside, and reads a folder only when the walk enters it.
 */
#include "Platform/Foundation/NSFileManager.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{

bool IsFolder(const std::string& path)
{
    std::error_code ec;
    return fs::is_directory(path, ec);
}

} // namespace

NSDirectoryEnumerator::NSDirectoryEnumerator(std::string root) : m_root(std::move(root))
{
    // The closing slash lets PushLevel join root and relative path by plain concatenation.
    if (!m_root.empty() && m_root.back() != '/')
        m_root += '/';
    PushLevel("");
}

void NSDirectoryEnumerator::PushLevel(std::string relative)
{
    Level level;
    level.relative = std::move(relative);
    std::error_code ec;
    // Links to folders are listed but not marked as folders, so the walk does not enter them and a
    // link cycle cannot trap it. A folder that cannot be opened gives an empty level.
    for (fs::directory_iterator it(m_root + level.relative, ec), end; !ec && it != end; it.increment(ec))
        level.items.push_back({it->path().filename().string(), it->is_directory(ec) && !it->is_symlink(ec)});
    std::sort(level.items.begin(), level.items.end(),
              [](const Item& a, const Item& b) { return a.name < b.name; });
    m_levels.push_back(std::move(level));
}

bool NSDirectoryEnumerator::nextObject(std::string& path)
{
    // The descent is put off until this call, which gives the caller time to cancel it with
    // skipDescendants.
    if (m_descend)
    {
        m_descend = false;
        PushLevel(m_last + '/');
    }
    // Several levels can end together: after the last item of "a/b/", "a/" may be used up as well.
    while (!m_levels.empty() && m_levels.back().next == m_levels.back().items.size())
        m_levels.pop_back();
    if (m_levels.empty())
        return false;
    Level& level = m_levels.back();
    const Item& item = level.items[level.next++];
    m_last = level.relative + item.name;
    m_lastIsDirectory = item.isDirectory;
    m_descend = item.isDirectory;
    path = m_last;
    return true;
}

NSFileManager& NSFileManager::defaultManager()
{
    static NSFileManager manager;
    return manager;
}

std::string NSFileManager::currentDirectoryPath() const
{
    std::error_code ec;
    const fs::path path = fs::current_path(ec);
    return ec ? std::string() : path.string();
}

bool NSFileManager::changeCurrentDirectoryPath(const std::string& path)
{
    std::error_code ec;
    fs::current_path(path, ec);
    return !ec;
}

bool NSFileManager::removeItemAtPath(const std::string& path)
{
    std::error_code ec;
    // Looks at the link itself, so a dangling link can be removed too; remove_all then deletes a
    // link and not its target.
    if (!fs::exists(fs::symlink_status(path, ec)))
        return false;
    fs::remove_all(path, ec);
    return !ec;
}

bool NSFileManager::copyItemAtPath(const std::string& source, const std::string& target)
{
    std::error_code ec;
    // A dangling link at the target still occupies the name and blocks the copy.
    if (fs::exists(fs::symlink_status(target, ec)) || !fs::exists(fs::symlink_status(source, ec)))
        return false;
    fs::copy(source, target, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
    return !ec;
}

bool NSFileManager::createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories)
{
    std::error_code ec;
    if (withIntermediateDirectories)
        fs::create_directories(path, ec);
    else
        fs::create_directory(path, ec);
    // An existing folder counts as success, because creating it again reports no error.
    return !ec && IsFolder(path);
}

std::unique_ptr<NSDirectoryEnumerator> NSFileManager::enumeratorAtPath(const std::string& path)
{
    if (!IsFolder(path))
        return nullptr;
    return std::make_unique<NSDirectoryEnumerator>(path);
}

bool NSFileManager::contentsOfDirectoryAtPath(const std::string& path, std::vector<std::string>& names)
{
    std::error_code ec;
    fs::directory_iterator it(path, ec);
    if (ec)
        return false;
    std::vector<std::string> found;
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec))
        found.push_back(it->path().filename().string());
    if (ec)
        return false;
    std::sort(found.begin(), found.end());
    // Names are gathered apart first, so a failure halfway leaves the caller's list untouched; on
    // success they go after what it already held.
    names.insert(names.end(), found.begin(), found.end());
    return true;
}

bool NSFileManager::fileExistsAtPath(const std::string& path, bool* isDirectory)
{
    struct stat st;
    // stat follows links, so a dangling link does not exist here although removeItemAtPath can
    // remove it. isDirectory may be null and is written only on success.
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(st.st_mode);
    return true;
}
