#pragma once

#include "Corvane/Core/Base/ValChain.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

// One section of the configuration: values by key (byte order, case-sensitive).
using IniXmlItem = std::map<std::string, std::string>;

// The game's static configuration, "res/game.xml":
//
//     <Ini>
//         <Section name="Main">
//             <IniData key="StartScene" value="cabin_2048"/>
//
// Every query names the section first and the key second, and answers the caller's default when
// either is absent; a present value converts as atof and atoi do ("abc" is 0).
class IniXml
{
public:
    IniXml();
    ~IniXml();
    IniXml(const IniXml&) = delete;
    IniXml& operator=(const IniXml&) = delete;

    // A missing or unparsable file leaves the store empty.
    void Load(const std::wstring& fileName);

    bool HasValue(const std::string& first, const std::string& second) const;
    float GetFloat(const std::string& first, const std::string& second, float def) const;
    int GetInt(const std::string& first, const std::string& second, int def) const;
    std::string GetString(const std::string& first, const std::string& second, const std::string& def) const;
    // Appends the value's items separated by ',' (empty items kept), each trimmed of blanks and tabs.
    void GetList(std::vector<std::string>& out, const std::string& first, const std::string& second) const;
    // The value (or an empty text) split at ','.
    base::basic_val_chain<char> GetValueChain(const std::string& first, const std::string& second) const;
    // The first two items as atoi reads them; a missing item is 0.
    std::pair<int, int> GetIntPair(const std::string& first, const std::string& second) const;

    void SetValue(const std::string& first, const std::string& second, const std::string& value);
    // Writes the values into the document in memory; the file is never written.
    void UpdateDocument();

    const std::wstring& GetFileName() const { return m_fileName; }
    // Null before Load.
    const tinyxml2::XMLDocument* GetDocument() const { return m_doc.get(); }

private:
    std::unique_ptr<tinyxml2::XMLDocument> m_doc;
    tinyxml2::XMLElement* m_root = nullptr;
    std::map<std::string, IniXmlItem> m_sections;
    std::wstring m_fileName;
};

// The game's one configuration, loaded from "res/game.xml" while the intro plays.
extern IniXml g_gameIni;
