#pragma once

#include <map>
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

} // namespace Sexy
