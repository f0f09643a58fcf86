/*
 * Loads the configuration into a map of sections and answers every query from that map, not from
 * the XML. The document stays in memory beside it, and changed values reach it only when
 * UpdateDocument runs, at the latest on destruction. A null root marks a document that cannot take
 * values back, either because nothing was loaded or because the file was unusable.
 */
#include "Corvane/Core/File/IniXml.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/XmlFile.h"

#include <tinyxml2.h>

#include <cstdlib>

// Holds no values until Load runs, so earlier queries get their defaults.
IniXml g_gameIni;

IniXml::IniXml() = default;

IniXml::~IniXml()
{
    // Members are destroyed after this body, so the document and its root are still alive here.
    UpdateDocument();
}

void IniXml::Load(const std::wstring& fileName)
{
    m_fileName = fileName;
    m_doc = std::make_unique<tinyxml2::XMLDocument>(true);
    // The old root belonged to the document just replaced, so the pointer would dangle if a
    // failure below returned without setting it.
    m_root = nullptr;
    m_sections.clear();
    switch (file::LoadXmlDocument(*file::FileManager::Instance(), fileName, *m_doc))
    {
    case file::EXmlLoad::Missing:
        // A missing file is not an error: a fresh root lets values set later be written into the
        // document. The document owns the element.
        m_root = m_doc->NewElement("Ini");
        m_doc->InsertEndChild(m_root);
        return;
    case file::EXmlLoad::Loaded:
        m_root = m_doc->FirstChildElement("Ini");
        if (!m_root)
            CV_LOG_ERROR(L"Configuration '%s' has no Ini element; every value takes its default", fileName);
        break;
    // The root stays null here, so UpdateDocument does nothing, though SetValue still changes what
    // the getters answer.
    default:
        CV_LOG_ERROR(L"Configuration '%s' cannot be read or does not parse; every value takes its default",
                     fileName);
        return;
    }
    if (m_root)
        file::ReadSections(*m_root, "IniData", m_sections);
}

bool IniXml::HasValue(const std::string& first, const std::string& second) const
{
    return file::FindValue(m_sections, first, second) != nullptr;
}

float IniXml::GetFloat(const std::string& first, const std::string& second, float def) const
{
    const std::string* value = file::FindValue(m_sections, first, second);
    // The default covers only an absent key; a key that is present but empty converts to 0.
    return value ? static_cast<float>(std::atof(value->c_str())) : def;
}

int IniXml::GetInt(const std::string& first, const std::string& second, int def) const
{
    const std::string* value = file::FindValue(m_sections, first, second);
    return value ? std::atoi(value->c_str()) : def;
}

std::string IniXml::GetString(const std::string& first, const std::string& second,
                              const std::string& def) const
{
    const std::string* value = file::FindValue(m_sections, first, second);
    return value ? *value : def;
}

void IniXml::GetList(std::vector<std::string>& out, const std::string& first, const std::string& second) const
{
    // An absent key leaves out as it was, with no empty item added.
    const std::string* value = file::FindValue(m_sections, first, second);
    if (!value)
        return;
    base::basic_val_chain<char> chain(*value, ',');
    for (std::string item; chain.get(&item);)
        out.push_back(item);
}

base::basic_val_chain<char> IniXml::GetValueChain(const std::string& first, const std::string& second) const
{
    return base::basic_val_chain<char>(GetString(first, second, std::string()), ',');
}

std::pair<int, int> IniXml::GetIntPair(const std::string& first, const std::string& second) const
{
    std::pair<int, int> pair(0, 0);
    base::basic_val_chain<char> chain = GetValueChain(first, second);
    // Extraction takes the items in order, so "800,600" gives 800 and 600.
    chain >> pair.first >> pair.second;
    return pair;
}

void IniXml::SetValue(const std::string& first, const std::string& second, const std::string& value)
{
    // Creates the section or key when absent and replaces an existing value; getters see it at
    // once.
    m_sections[first][second] = value;
}

void IniXml::UpdateDocument()
{
    if (m_root)
        file::WriteSections(*m_root, "IniData", m_sections);
}
