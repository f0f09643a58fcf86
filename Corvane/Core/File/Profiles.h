#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/File/StoreFile.h"

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace file
{

// The player list in "profiles.xml" of the user-data folder:
//
//     <Profiles currentProfile="Anna">
//         <Profile name="Anna">
//             <Section name="Main">
//                 <ProfileData key="LastScene" value="hold"/>
//
// One Profile per player in creation order; the Sections belong to the player key store.
// Only the player key store and the game's player slots call it, on the main thread.
class Profiles : public base::Singletone<Profiles>
{
public:
    // The profile that stands in while no player exists.
    static constexpr const wchar_t* kDefaultProfileName = L"Player01234567890123456789";

    Profiles();
    ~Profiles() override;
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // Reads the file afresh; every element taken from the previous document is gone. A file that
    // cannot be used is renamed to "profiles.xml.bad" and a fresh player list is started.
    void Load();
    // Writes the document over "profiles.xml" so that the file on disk is always whole, when it
    // changed since it was last read or written; a failure, or a file another writer changed on
    // disk since, is logged and leaves the file as it is (CV_FAIL).
    CVResultEnum Save();
    // Takes the user-data folder's lock ("profiles.xml.lock"), held to the end of the process:
    // false when another copy of the game holds it. Called once at start, before the first Load.
    bool LockStore();

    // Makes the player current, adding a Profile for a new name (loads first when nothing is).
    void SelectProfile(const std::wstring& name);
    // The first Profile of that name (exact, case-sensitive), or null.
    tinyxml2::XMLElement* FindProfile(const std::wstring& name) const;
    void RenameCurrentProfile(const std::wstring& name);
    // Removes the player; when it was the current one, the first remaining player (or a new
    // default profile) becomes current.
    void DeleteProfile(const std::wstring& name);
    std::vector<std::wstring> GetProfileNames() const;
    std::wstring GetCurrentProfileName() const;

    tinyxml2::XMLElement* GetCurrentProfile() const { return m_current; }
    tinyxml2::XMLDocument* GetDocument() const { return m_document.get(); }

private:
    void StartFresh();

    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    tinyxml2::XMLElement* m_root = nullptr;
    tinyxml2::XMLElement* m_current = nullptr;
    // Set when a damaged file could not be moved aside: it is then never written over.
    bool m_keepDamagedFile = false;
    std::unique_ptr<StoreFile> m_file;
    int m_lock = -1;
};

} // namespace file
