/*
 * Keeps one player's values in memory as sections of key and value, between a load from the
 * profiles document and a save back to it. Load picks the player and fills the sections; getters
 * and setters then touch only those, and Save writes them into the player's element before the
 * profiles file is saved. Two flags steer this: one says a player has been chosen by name, the
 * other lets the destructor save.
 */
#include "Corvane/Core/File/Prof.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/File/XmlFile.h"

#include <tinyxml2.h>

#include <cstdlib>

Prof* Prof::CreateInstance()
{
    return new Prof;
}

Prof::~Prof()
{
    // A store that was never loaded, or was cleared, must not write its empty sections over a
    // player's data.
    if (m_loaded)
        Save();
}

std::vector<base::SingletoneBase*> Prof::GetDependedList()
{
    // Saving goes through Profiles, even from the destructor, so that object has to outlive this
    // one.
    return {file::Profiles::Instance()};
}

void Prof::Load()
{
    m_loaded = true;
    file::Profiles* profiles = file::Profiles::Instance();
    profiles->Load();
    // A name set earlier, by SetCurrentProfile or a previous Load, takes precedence over the
    // current one in the profiles file.
    if (m_playerName.empty())
        m_playerName = profiles->GetCurrentProfileName();
    profiles->SelectProfile(m_playerName);
    m_hasProfile = true;
    m_sections.clear();
    // Relies on SelectProfile having left a current profile, as the pointer is used directly. The
    // sections were cleared first so that nothing of an earlier player remains.
    file::ReadSections(*profiles->GetCurrentProfile(), "ProfileData", m_sections);
}

tinyxml2::XMLElement* Prof::FindProfile() const
{
    file::Profiles* profiles = file::Profiles::Instance();
    // Once a player is chosen, the lookup goes by name, so Save does not follow a change of the
    // current profile made elsewhere. Null means there is nowhere to save.
    return m_hasProfile ? profiles->FindProfile(m_playerName) : profiles->GetCurrentProfile();
}

CVResultEnum Prof::Save()
{
    tinyxml2::XMLElement* profile = FindProfile();
    if (!profile)
    {
        if (m_hasProfile)
            CV_LOG_ERROR(L"Player data not saved: the player '%s' is no longer in the profiles file",
                         m_playerName);
        else
            CV_LOG_ERROR("Player data not saved: no player is selected");
        return CV_FAIL;
    }
    file::WriteSections(*profile, "ProfileData", m_sections);
    return file::Profiles::Instance()->Save();
}

void Prof::Clear()
{
    // The player name is kept, so a later Load asks for the same player again. Turning m_loaded
    // off also stops the save on destruction.
    m_hasProfile = false;
    m_sections.clear();
    m_loaded = false;
}

void Prof::SetValue(const std::string& section, const std::string& key, const std::string& value)
{
    m_sections[section][key] = value;
}

bool Prof::HasValue(const std::string& section, const std::string& key) const
{
    return file::FindValue(m_sections, section, key) != nullptr;
}

std::string Prof::GetString(const std::string& section, const std::string& key) const
{
    const std::string* value = file::FindValue(m_sections, section, key);
    // An absent value and an empty one look the same here; HasValue tells them apart.
    return value ? *value : std::string();
}

float Prof::GetFloat(const std::string& section, const std::string& key) const
{
    const std::string* value = file::FindValue(m_sections, section, key);
    return value ? static_cast<float>(std::atof(value->c_str())) : 0.0f;
}

base::basic_val_chain<char> Prof::GetList(const std::string& section, const std::string& key) const
{
    return base::basic_val_chain<char>(GetString(section, key), ',');
}

void Prof::SetCurrentProfile(const std::wstring& name)
{
    m_playerName = name;
    file::Profiles* profiles = file::Profiles::Instance();
    // Save now targets this player, but the sections in memory stay as they are until Load reads
    // the new ones.
    profiles->SelectProfile(name);
    m_hasProfile = true;
}

void Prof::RenameProfile(const std::wstring& name)
{
    // The stored name must change along with the profile, because Save finds the player by it.
    m_playerName = name;
    file::Profiles::Instance()->RenameCurrentProfile(name);
}

void Prof::DeleteProfile(const std::wstring& name)
{
    file::Profiles* profiles = file::Profiles::Instance();
    // The store's own player is going: its sections belong to nobody now, and must not be saved
    // into whichever player becomes current.
    if (m_hasProfile && name == m_playerName)
        Clear();
    profiles->DeleteProfile(name);
}

std::vector<std::wstring> Prof::GetProfileNames() const
{
    return file::Profiles::Instance()->GetProfileNames();
}
