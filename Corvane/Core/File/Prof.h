#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Base/ValChain.h"

#include <map>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLElement;
}

// One section of the player key store: values by key (UTF-8, byte order).
using ProfItem = std::map<std::string, std::string>;

// Everything the game remembers about the current player, as text under a section and a key.
// Values live in memory until Save writes them into the player's Profile and the profiles file:
//
//     Prof* prof = Prof::Instance();
//     prof->Load();
//     prof->SetValue("Main", "LastScene", "hold");
//     prof->Save();
// The game and its progress library call it, on the main thread only.
class Prof : public base::Singletone<Prof>
{
public:
    static Prof* CreateInstance();
    ~Prof() override;
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // Reads the profiles file afresh and the current player's sections; unsaved values are dropped.
    void Load();
    // Updates the player's Section and ProfileData elements in key order, adding missing ones and
    // removing none, then writes the profiles file. Fails with a log line when the player is no
    // longer in the profiles document.
    CVResultEnum Save();
    // Forgets the profile element and all sections; the player name stays.
    void Clear();

    void SetValue(const std::string& section, const std::string& key, const std::string& value);
    bool HasValue(const std::string& section, const std::string& key) const;
    // The value, or empty.
    std::string GetString(const std::string& section, const std::string& key) const;
    // The value's leading decimal number, or 0.
    float GetFloat(const std::string& section, const std::string& key) const;
    // The value's items separated by ','.
    base::basic_val_chain<char> GetList(const std::string& section, const std::string& key) const;

    // Selects the player in the profiles document; the sections in memory stay until Load or Clear.
    void SetCurrentProfile(const std::wstring& name);
    void RenameProfile(const std::wstring& name);
    void DeleteProfile(const std::wstring& name);
    std::vector<std::wstring> GetProfileNames() const;

    const std::wstring& GetPlayerName() const { return m_playerName; }
    bool IsLoaded() const { return m_loaded; }

private:
    Prof() = default;
    // The player's Profile in the document as it is now: the document may have been read afresh
    // since the player was taken, so no element is kept across calls.
    tinyxml2::XMLElement* FindProfile() const;

    // Whether a player has been taken (by Load or SetCurrentProfile); it is the one named below.
    bool m_hasProfile = false;
    std::map<std::string, ProfItem> m_sections;
    std::wstring m_playerName;
    bool m_loaded = false;
};

template <> inline Prof* base::CreateSingletone<Prof>()
{
    return Prof::CreateInstance();
}
