#pragma once

#include <memory>
#include <string>
#include <vector>

// Walks a folder tree depth first; siblings come in ascending name order so that every listing
// is the same on every file system.
class NSDirectoryEnumerator
{
public:
    explicit NSDirectoryEnumerator(std::string root);

    // The next item's path relative to the root, levels joined by '/'; false when done.
    bool nextObject(std::string& path);
    // Whether the item last returned is a folder (a link counts as what it is, a link).
    bool isDirectory() const { return m_lastIsDirectory; }
    // Do not descend into the folder last returned.
    void skipDescendants() { m_descend = false; }

private:
    struct Item
    {
        std::string name;
        bool isDirectory;
    };
    struct Level
    {
        std::string relative; // "" for the root, else "a/b/"
        std::vector<Item> items;
        size_t next = 0;
    };
    void PushLevel(std::string relative);

    std::string m_root;
    std::vector<Level> m_levels;
    std::string m_last;
    bool m_lastIsDirectory = false;
    bool m_descend = false;
};

// The process's file manager, shaped like Foundation's. Paths are UTF-8; every operation answers
// success as true and leaves the system's error aside.
class NSFileManager
{
public:
    static NSFileManager& defaultManager();

    std::string currentDirectoryPath() const;
    bool changeCurrentDirectoryPath(const std::string& path);
    // Removes a file or a whole folder tree; a missing item is a failure.
    bool removeItemAtPath(const std::string& path);
    // Copies a file or a whole folder tree; fails when the target exists.
    bool copyItemAtPath(const std::string& source, const std::string& target);
    bool createDirectoryAtPath(const std::string& path, bool withIntermediateDirectories);
    // Null when the path is not a folder that can be read.
    std::unique_ptr<NSDirectoryEnumerator> enumeratorAtPath(const std::string& path);
    // The names directly inside the folder, sorted; false when it cannot be read.
    bool contentsOfDirectoryAtPath(const std::string& path, std::vector<std::string>& names);
    bool fileExistsAtPath(const std::string& path, bool* isDirectory);
};
