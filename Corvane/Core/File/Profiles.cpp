/*
 * Keeps the player list as a tinyxml2 document in memory, with m_root and m_current pointing into
 * it, so both are reset whenever the document is replaced. Load fills the document from disk or,
 * through StartFresh, with a new root; both ways end in SelectProfile, so a current player exists
 * afterwards. Selecting, renaming and deleting edit the document alone, and the disk follows when
 * Save hands it to the StoreFile, at the latest in the destructor. SelectProfile and DeleteProfile
 * load first when there is no root, while the lookups just return null or an empty result.
 */
#include "Corvane/Core/File/Profiles.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Core/File/XmlFile.h"

#include <tinyxml2.h>

namespace file
{
namespace
{

const wchar_t* const kFileName = L"profiles.xml";

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

std::wstring Wide(const char* text)
{
    // Attribute gives null for an absent attribute, which becomes an empty name here.
    return text ? base::StringToWString(text, base::STRING_MODE_UTF8) : std::wstring();
}

std::string FilePath()
{
    // The root ends in '/', so the name is simply appended. The path is built on each call and so
    // follows a later SetRoot, which Save relies on to notice a changed folder.
    return Utf8(UserDataFileContainer::Instance()->GetAbsolutPath() + kFileName);
}

} // namespace

// Defined here because destroying the owned document needs the complete XMLDocument type, which
// the header only declares.
Profiles::Profiles() = default;

Profiles::~Profiles()
{
    // The last save comes before the unlock, so the store is still held while it is written.
    if (m_document)
        Save();
    UnlockFile(m_lock);
}

bool Profiles::LockStore()
{
    if (m_lock >= 0)
        return true;
    const std::string path = FilePath() + ".lock";
    m_lock = LockFileExclusive(path);
    // A folder the lock cannot be made in is no sign of a second copy; its saves report themselves.
    if (m_lock == -2)
        CV_LOG_ERROR("Profiles: cannot make the lock file '%s'; another copy of the game would not be noticed",
                     path);
    // Only -1, a lock held by another copy, refuses the start. After -2 the game goes on without a
    // lock, and a further call tries to take it again.
    return m_lock != -1;
}

std::vector<base::SingletoneBase*> Profiles::GetDependedList()
{
    return {UserDataFileContainer::Instance()};
}

void Profiles::Load()
{
    m_document = std::make_unique<tinyxml2::XMLDocument>(true);
    // Both pointed into the document that was just destroyed.
    m_root = nullptr;
    m_current = nullptr;
    m_keepDamagedFile = false;

    RemoveStaleTempFiles(FilePath());
    m_file = std::make_unique<StoreFile>(FilePath());
    const EXmlLoad loaded = LoadXmlDocument(*UserDataFileContainer::Instance(), kFileName, *m_document);
    // Noted before StartFresh adds anything: the fresh list then differs from the known text, and
    // the next Save writes it instead of reporting it unchanged.
    m_file->NoteRead(*m_document);
    if (loaded == EXmlLoad::Missing)
    {
        StartFresh();
        return;
    }
    const char* problem = loaded == EXmlLoad::Unreadable   ? "cannot be read"
                          : loaded == EXmlLoad::ParseError ? "does not parse"
                                                           : nullptr;
    if (!problem)
    {
        m_root = m_document->FirstChildElement("Profiles");
        problem = !m_root                                ? "has no Profiles element"
                  : !m_root->Attribute("currentProfile") ? "names no current profile"
                                                         : nullptr;
    }
    if (!problem)
    {
        // The attribute may name a player who has no Profile element; SelectProfile then adds one.
        SelectProfile(Wide(m_root->Attribute("currentProfile")));
        return;
    }

    // The players' data in a damaged file may still be recoverable by hand: keep it, never write over it.
    const std::string path = FilePath();
    std::string movedTo;
    if (MoveFileAside(path, ".bad", movedTo) == CV_OK)
    {
        CV_LOG_ERROR("Profiles: '%s' %s; it is kept as '%s' and a fresh player list starts", path, problem,
                     movedTo);
    }
    else
    {
        m_keepDamagedFile = true;
        CV_LOG_ERROR("Profiles: '%s' %s and cannot be moved aside; a fresh player list starts and will not "
                     "be saved over it",
                     path, problem);
    }
    // Nothing parsed from the damaged file may get into the fresh list, so it starts from an empty
    // document. Noting that one replaces the stamp as well, because after a successful move there
    // is no file at the path any more.
    m_document = std::make_unique<tinyxml2::XMLDocument>(true);
    m_root = nullptr;
    m_file->NoteRead(*m_document);
    StartFresh();
}

void Profiles::StartFresh()
{
    // The root must be set before SelectProfile, which would otherwise call Load again.
    m_root = m_document->NewElement("Profiles");
    m_document->InsertEndChild(m_root);
    SelectProfile(kDefaultProfileName);
}

CVResultEnum Profiles::Save()
{
    if (!m_document)
        return CV_OK;
    const std::string path = FilePath();
    if (m_keepDamagedFile)
    {
        CV_LOG_ERROR("Profiles: not saved, '%s' is a damaged file that could not be moved aside", path);
        return CV_FAIL;
    }
    // A user-data folder chosen after the read holds another store: nothing of it was read here.
    if (!m_file || m_file->GetPath() != path)
        m_file = std::make_unique<StoreFile>(path);
    const StoreFile::ESave saved = m_file->Save(*m_document);
    // Unchanged counts as success, since the store already holds this document.
    return saved == StoreFile::ESave::Written || saved == StoreFile::ESave::Unchanged ? CV_OK : CV_FAIL;
}

void Profiles::SelectProfile(const std::wstring& name)
{
    // Load selects the stored player itself; the lines below then put the requested one in its
    // place.
    if (!m_root)
        Load();
    m_current = FindProfile(name);
    if (!m_current)
    {
        m_current = m_document->NewElement("Profile");
        m_current->SetAttribute("name", Utf8(name).c_str());
        m_root->InsertEndChild(m_current);
    }
    m_root->SetAttribute("currentProfile", m_current->Attribute("name"));
}

tinyxml2::XMLElement* Profiles::FindProfile(const std::wstring& name) const
{
    if (!m_root)
        return nullptr;
    for (tinyxml2::XMLElement* e = m_root->FirstChildElement("Profile"); e;
         e = e->NextSiblingElement("Profile"))
    {
        // A Profile without a name (a hand-edited file) is nobody's.
        const char* n = e->Attribute("name");
        if (n && Wide(n) == name)
            return e;
    }
    return nullptr;
}

void Profiles::RenameCurrentProfile(const std::wstring& name)
{
    if (!m_current)
        return;
    m_current->SetAttribute("name", Utf8(name).c_str());
    // Both attributes must change together. With the old name left here, the next Load would not
    // find the player and would add an empty Profile under that name.
    m_root->SetAttribute("currentProfile", m_current->Attribute("name"));
}

void Profiles::DeleteProfile(const std::wstring& name)
{
    if (!m_root)
        Load();
    tinyxml2::XMLElement* profile = FindProfile(name);
    // Compared before DeleteChild, which frees the element that m_current may point to.
    const bool wasCurrent = profile && profile == m_current;
    if (profile)
        m_root->DeleteChild(profile);
    if (wasCurrent)
        m_current = nullptr;
    // With Anna (current) and Ben in the list, deleting Anna selects Ben, and deleting Ben after
    // that adds the default profile. Deleting an unknown name changes nothing while a player is
    // current.
    if (wasCurrent || (!profile && !m_current))
    {
        const std::vector<std::wstring> names = GetProfileNames();
        SelectProfile(names.empty() ? std::wstring(kDefaultProfileName) : names.front());
    }
}

std::vector<std::wstring> Profiles::GetProfileNames() const
{
    std::vector<std::wstring> names;
    if (!m_root)
        return names;
    for (const tinyxml2::XMLElement* e = m_root->FirstChildElement("Profile"); e;
         e = e->NextSiblingElement("Profile"))
    {
        // Nameless Profiles are left out, as in FindProfile, so each name returned here can be
        // selected.
        if (const char* n = e->Attribute("name"))
            names.push_back(Wide(n));
    }
    return names;
}

std::wstring Profiles::GetCurrentProfileName() const
{
    return m_current ? Wide(m_current->Attribute("name")) : std::wstring();
}

} // namespace file
