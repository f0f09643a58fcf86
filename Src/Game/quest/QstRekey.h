#pragma once

#include <map>
#include <memory>
#include <string>

namespace Sexy
{

enum class ERekey
{
    kDone,
    kNewNameTaken,
    kOldNameMissing,
};

// Moves value from the old key to the new one of a name table; the table is left as it was when
// the new name is taken or the old one is missing.
template <class T>
ERekey Rekey(std::map<std::wstring, T*>& map, const std::wstring& oldName, const std::wstring& newName,
             T* value)
{
    if (map.count(newName))
        return ERekey::kNewNameTaken;
    auto it = map.find(oldName);
    if (it == map.end())
        return ERekey::kOldNameMissing;
    map.erase(it);
    map[newName] = value;
    return ERekey::kDone;
}

// The same over an owning table: the value moves with its entry and is never freed on the way.
template <class T>
ERekey Rekey(std::map<std::wstring, std::unique_ptr<T>>& map, const std::wstring& oldName, const std::wstring& newName)
{
    if (map.count(newName))
        return ERekey::kNewNameTaken;
    auto it = map.find(oldName);
    if (it == map.end())
        return ERekey::kOldNameMissing;
    auto entry = map.extract(it);
    entry.key() = newName;
    map.insert(std::move(entry));
    return ERekey::kDone;
}

} // namespace Sexy
