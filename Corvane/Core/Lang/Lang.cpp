/*
 * Looks up display texts by section and id in an XML file whose Lang root holds one element per
 * section, each with children carrying an id. Load parses the file into m_doc, and m_root stays
 * null when there is no usable content, which makes lookups fall back to missingText. With
 * createMissing set, GetText and GetTextIds add what they do not find and mark the document dirty.
 * Close writes a dirty document back before dropping it, and both Load and the destructor go
 * through Close.
 */
#include "Corvane/Core/Lang/Lang.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/XmlFile.h"

#include <tinyxml2.h>

namespace lang
{
namespace
{

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

std::wstring Wide(const char* text)
{
    return text ? base::StringToWString(text, base::STRING_MODE_UTF8) : std::wstring();
}

// The first child element of any name whose id equals the identifier; elements without an id are skipped.
tinyxml2::XMLElement* FindText(tinyxml2::XMLElement* section, const std::string& id)
{
    for (tinyxml2::XMLElement* e = section->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        const char* a = e->Attribute("id");
        // The identifier is a std::string, so this compares characters, not pointers.
        if (a && id == a)
            return e;
    }
    return nullptr;
}

// "\n" written as two characters becomes a line feed; every other character stays.
std::wstring Unescape(const std::wstring& raw)
{
    if (raw.find(L'\\') == std::wstring::npos)
        return raw;
    std::wstring text;
    text.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i)
    {
        // The length check keeps a trailing backslash as it is. The four characters a\nb become
        // three, while \t stays two characters.
        if (raw[i] == L'\\' && i + 1 < raw.size() && raw[i + 1] == L'n')
        {
            text += L'\n';
            ++i;
        }
        else
        {
            text += raw[i];
        }
    }
    return text;
}

} // namespace

Lang::Lang() = default;

Lang::~Lang()
{
    Close();
}

std::vector<base::SingletoneBase*> Lang::GetDependedList()
{
    // Close, run from the destructor, may still write through the file manager, so it is named as
    // a dependency.
    return {file::FileManager::Instance()};
}

void Lang::Load(const std::wstring& fileName)
{
    // This has to come before m_fileName changes: a dirty old document is written to the path
    // built from the old name.
    Close();
    m_fileName = fileName;
    m_doc = std::make_unique<tinyxml2::XMLDocument>(true);
    m_root = nullptr;
    file::RemoveStaleTempFiles(DiskPath());
    switch (file::LoadXmlDocument(*file::FileManager::Instance(), fileName, *m_doc))
    {
    case file::EXmlLoad::Loaded:
        m_root = m_doc->FirstChildElement("Lang");
        if (!m_root)
            CV_LOG_ERROR(L"Language file '%s' has no Lang element; every text is missing", fileName);
        break;
    case file::EXmlLoad::Missing:
        // In create-missing mode the file is made from the lookups when the texts go away.
        m_root = m_doc->NewElement("Lang");
        m_doc->InsertEndChild(m_root);
        m_dirty = createMissing;
        break;
    default:
        // The root stays null here, so lookups cannot add anything or mark the document dirty, and
        // Close leaves the unreadable file alone.
        CV_LOG_ERROR(L"Language file '%s' cannot be read or does not parse; every text is missing", fileName);
        break;
    }
}

void Lang::Close()
{
    if (!m_doc)
        return;
    if (m_dirty)
    {
        Write();
        m_dirty = false;
    }
    // m_root points into the document and dangles once it is freed, so it is cleared together with
    // it.
    m_doc.reset();
    m_root = nullptr;
}

// Writes whether or not anything changed, and leaves m_dirty as it is, so a dirty document is
// written again by Close.
void Lang::Save()
{
    if (m_doc)
        Write();
}

void Lang::Write()
{
    // The data folder of an installed game may be read-only; the failure is logged and nothing else changes.
    file::SaveXmlDocument(*m_doc, DiskPath());
}

std::string Lang::DiskPath() const
{
    // The two parts are joined as they are, with no separator put between them.
    return Utf8(file::FileManager::Instance()->GetAbsolutPath() + m_fileName);
}

// The section name is used as the element name. Null comes back when there is no root, even with
// add set, or when the section is absent and add is false.
tinyxml2::XMLElement* Lang::FindSection(const std::wstring& section, bool add)
{
    if (!m_root)
        return nullptr;
    const std::string name = Utf8(section);
    tinyxml2::XMLElement* element = m_root->FirstChildElement(name.c_str());
    if (!element && add)
    {
        element = m_root->InsertNewChildElement(name.c_str());
        m_dirty = true;
    }
    return element;
}

std::wstring Lang::GetText(const std::wstring& section, const std::wstring& id)
{
    tinyxml2::XMLElement* sectionElement = FindSection(section, createMissing);
    if (!sectionElement)
        return missingText;
    const std::string key = Utf8(id);
    const tinyxml2::XMLElement* text = FindText(sectionElement, key);
    if (!text)
    {
        if (createMissing)
        {
            tinyxml2::XMLElement* added = sectionElement->InsertNewChildElement("T");
            // The placeholder is stored under the id, so the next lookup finds this element
            // instead of adding a second one.
            added->InsertNewText(Utf8(missingText).c_str());
            added->SetAttribute("id", key.c_str());
            m_dirty = true;
        }
        return missingText;
    }
    // An element without content, such as one with just an id, gives an empty string and not
    // missingText.
    const tinyxml2::XMLNode* content = text->FirstChild();
    return Unescape(content ? Wide(content->Value()) : std::wstring());
}

bool Lang::HasText(const std::wstring& section, const std::wstring& id) const
{
    if (!m_root)
        return false;
    // Searching directly instead of through FindSection keeps this query from adding a section in
    // create-missing mode.
    tinyxml2::XMLElement* sectionElement = m_root->FirstChildElement(Utf8(section).c_str());
    return sectionElement && FindText(sectionElement, Utf8(id));
}

std::vector<std::wstring> Lang::GetSectionNames() const
{
    std::vector<std::wstring> names;
    if (!m_root)
        return names;
    for (const tinyxml2::XMLElement* e = m_root->FirstChildElement(); e; e = e->NextSiblingElement())
        names.push_back(Wide(e->Name()));
    return names;
}

std::vector<std::wstring> Lang::GetTextIds(const std::wstring& section)
{
    std::vector<std::wstring> ids;
    // In create-missing mode asking for an unknown section adds it, and the list comes back empty.
    const tinyxml2::XMLElement* sectionElement = FindSection(section, createMissing);
    if (!sectionElement)
        return ids;
    for (const tinyxml2::XMLElement* e = sectionElement->FirstChildElement(); e; e = e->NextSiblingElement())
    {
        // Elements without an id are skipped, as in FindText; a repeated id is listed each time it
        // occurs.
        if (const char* id = e->Attribute("id"))
            ids.push_back(Wide(id));
    }
    return ids;
}

std::wstring Lang::Get(const std::wstring& section, const std::wstring& id)
{
    return Instance()->GetText(section, id);
}

bool Lang::Exists(const std::wstring& section, const std::wstring& id)
{
    return Instance()->HasText(section, id);
}

} // namespace lang
