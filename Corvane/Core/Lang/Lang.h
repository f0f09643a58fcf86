#pragma once

#include "Corvane/Core/Base/Singletone.h"

#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace lang
{

// The texts of one language file, by section and identifier:
//
//     <Lang>
//         <Interface>
//             <T id="game_title">Corvane</T>
//
// In a text the two characters \n stand for a line feed. A missing text is answered with
// missingText; with createMissing each missing section and text is added with that content and
// the file is written back when the texts go away, to collect what a language still lacks.
// Any module that shows text may call it, on the main thread only.
class Lang : public base::Singletone<Lang>
{
public:
    Lang();
    ~Lang() override;
    std::vector<base::SingletoneBase*> GetDependedList() override;

    // Writes back the previous document when it changed, then reads the file through the file manager.
    void Load(const std::wstring& fileName);
    // Writes back when changed and drops the document.
    void Close();
    // Writes the document to its file; a failure is logged.
    void Save();

    std::wstring GetText(const std::wstring& section, const std::wstring& id);
    bool HasText(const std::wstring& section, const std::wstring& id) const;
    std::vector<std::wstring> GetSectionNames() const;
    std::vector<std::wstring> GetTextIds(const std::wstring& section);

    // The singleton's GetText and HasText, creating it when needed.
    static std::wstring Get(const std::wstring& section, const std::wstring& id);
    static bool Exists(const std::wstring& section, const std::wstring& id);

    bool IsDirty() const { return m_dirty; }

    bool createMissing = false;
    std::wstring missingText = L"???";

private:
    // The section element, added in create-missing mode; null when absent.
    tinyxml2::XMLElement* FindSection(const std::wstring& section, bool add);
    void Write();
    // Where the file is written: the file manager's folder on the disk.
    std::string DiskPath() const;

    std::unique_ptr<tinyxml2::XMLDocument> m_doc;
    bool m_dirty = false;
    tinyxml2::XMLElement* m_root = nullptr;
    std::wstring m_fileName;
};

} // namespace lang
