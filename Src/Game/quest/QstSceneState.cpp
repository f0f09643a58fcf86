// A scene's progress in the player store: one XML text per scene under "Scenes"/<name>.
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserData.h"
#include "Corvane/Core/File/XmlFile.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/progress/QstTotemData.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlDocument.h"

#include <tinyxml.h>

#include <memory>

namespace Sexy
{
namespace
{

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

// The reports of the state's views go nowhere; the load writes its own log lines.
const QstXmlErrorCallback kSilent{};

} // namespace

bool QstScene::SaveToProfile()
{
    // A scene that did not load knows nothing of the player's progress in it: what the store holds
    // stays as it is until a session in which the scene loads.
    if (!m_loadError.empty())
    {
        // Logged once per scene object, and only when the store really holds a state. The store is
        // not asked again on later saves, because the flag is set whether or not a line was
        // written.
        if (!m_keptStateLogged && Prof::Instance()->HasValue("Scenes", Utf8(m_name)))
            CV_LOG_ERROR(L"Scene \"%s\" did not load; its saved state is kept as saved", m_name);
        m_keptStateLogged = true;
        return true;
    }
    // The tree is built as plain text nodes, and errors reported while writing are dropped by the
    // silent callback.
    QstXmlElement root = QstXmlElement::TextWriter("Scene", kSilent);
    root.SetBool("is_blood", m_isBlood);
    root.SetBool("is_photo_mode", m_isPhotoMode);
    root.SetBool("is_auto_photo", m_isAutoPhoto);
    root.SetBool("is_cinema_mode", m_isCinemaMode);
    root.SetWString("cur_romashka", m_curRomashka);
    root.SetWString("cur_dlg", m_curDialog);
    for (auto& [name, field] : m_fields)
    {
        QstXmlElement writer(&root, "Field");
        field->SaveToProfile(writer);
        // A writer joins the tree only when its first attribute is set, so a field with nothing to
        // save leaves no element. Setting the name without this test would create an empty one for
        // every field; items work the same way.
        if (!writer.IsNull())
            writer.SetWString("name", name);
    }
    for (auto& [name, item] : m_items)
    {
        QstXmlElement writer(&root, "Item");
        item->SaveToProfile(writer);
        if (!writer.IsNull())
            writer.SetWString("name", name);
    }
    for (auto& [name, list] : m_romashkas)
    {
        QstXmlElement writer(&root, "Romashka");
        // No name is added here, unlike for fields and items. Loading looks lists up by "name" and
        // dialogues by "id", so their own SaveToProfile has to write those attributes.
        list->SaveToProfile(writer);
    }
    for (auto& [name, dialog] : m_dialogs)
    {
        QstXmlElement writer(&root, "Dialog");
        dialog->SaveToProfile(writer);
    }
    SaveActions(root);
    // The bottom field is left out, and the rest are joined from bottom to top: with "room", "box"
    // and "note" open, the text is "box,note". With one field or none the attribute is missing.
    if (m_popupFields.size() >= 2)
    {
        std::wstring open;
        for (size_t i = 1; i < m_popupFields.size(); ++i)
            open += (i > 1 ? L"," : L"") + m_popupFields[i]->GetName();
        root.SetWString("draw_fields", open);
    }

    Prof::Instance()->SetValue("Scenes", Utf8(m_name), root.PrintText());
    if (QstTotemData* totem = m_services ? m_services->TotemRecord() : nullptr)
        totem->Save();
    return true;
}

// Returns true on every path: a missing or unreadable state means a fresh start, not a failure.
// With no key or an empty text nothing at all is changed, the totem record included.
bool QstScene::LoadFromProfile()
{
    Prof* prof = Prof::Instance();
    const std::string key = Utf8(m_name);
    if (!prof->HasValue("Scenes", key))
        return true;
    const std::string text = prof->GetString("Scenes", key);
    if (text.empty())
        return true;
    // Owns the elements that root and its children point at, so it has to outlive them all.
    TiXmlDocument document;
    std::string error;
    TiXmlElement* rootElement = nullptr;
    if (!ParseQuestXml(document, text, error))
        CV_LOG_ERROR(L"Scene \"%s\": its saved state cannot be read (%s); the scene starts afresh", m_name,
                     base::StringToWString(error, base::STRING_MODE_UTF8));
    else if (!(rootElement = document.FirstChildElement("Scene")))
        CV_LOG_ERROR(L"Scene \"%s\": its saved state has no Scene element; the scene starts afresh", m_name);
    if (!rootElement)
    {
        // The totem record has store keys of its own and can be loaded even though the scene's
        // text is unusable.
        if (QstTotemData* totem = m_services ? m_services->TotemRecord() : nullptr)
            totem->Load();
        return true;
    }

    const QstXmlElement root(rootElement, kSilent);
    // A missing flag keeps the value the scene already has, while a missing list or dialogue name
    // below becomes empty.
    m_isBlood = root.GetBool("is_blood", m_isBlood);
    m_isPhotoMode = root.GetBool("is_photo_mode", m_isPhotoMode);
    m_isAutoPhoto = root.GetBool("is_auto_photo", m_isAutoPhoto);
    m_isCinemaMode = root.GetBool("is_cinema_mode", m_isCinemaMode);
    // Put straight at its end value, so a restored scene does not play the fade again.
    m_cinemaFade = m_isCinemaMode ? 1.0f : 0.0f;
    m_curRomashka = root.GetWString("cur_romashka", std::wstring());
    m_curDialog = root.GetWString("cur_dlg", std::wstring());
    LoadStateChildren(root, document);

    const std::wstring drawFields = root.GetWString("draw_fields", std::wstring());
    // Clears what is open so far, so the saved fields are not stacked on top of it. They are then
    // added in saved order: "box,note" opens "box" first and leaves "note" topmost.
    RemoveAllPopups();
    base::basic_val_chain<wchar_t> names(drawFields, L',', true);
    for (std::wstring name; names.get(&name);)
        AddPopupField(name, false, true);
    if (QstTotemData* totem = m_services ? m_services->TotemRecord() : nullptr)
        totem->Load();
    return true;
}

void QstScene::LoadStateChildren(const QstXmlElement& root, const TiXmlDocument& document)
{
    // What the game data no longer has is skipped with a line; the rest of the progress loads.
    auto missing = [this](const char* what, const std::wstring& name)
    {
        CV_LOG_ERROR(L"Scene \"%s\": the saved state names the %s \"%s\", which the scene no longer has; "
                     L"it is skipped",
                     m_name, base::StringToWString(what, 1), name);
    };
    auto unnamed = [this](const char* tag)
    {
        CV_LOG_ERROR(L"Scene \"%s\": a saved %s element has no name; it is skipped", m_name,
                     base::StringToWString(tag, 1));
    };

    // A field the scene lacks dumps the state to error2.xml, and one that rejects its state dumps
    // it to error1.xml. Either way the loop goes on with the next field.
    for (QstXmlElement child = root.FirstChild("Field"); !child.IsNull(); child = child.NextSibling("Field"))
    {
        std::wstring name;
        if (!child.ReadWString("name", name))
        {
            unnamed("Field");
            continue;
        }
        QstField* field = GetField(name);
        if (!field)
        {
            missing("field", name);
            DumpState(document, "error2.xml");
            continue;
        }
        if (!field->LoadFromProfile(child))
            DumpState(document, "error1.xml");
    }
    // Items are handled like fields, but a missing one is only logged and no dump is written.
    for (QstXmlElement child = root.FirstChild("Item"); !child.IsNull(); child = child.NextSibling("Item"))
    {
        std::wstring name;
        if (!child.ReadWString("name", name))
            unnamed("Item");
        else if (QstItem* item = GetItem(name))
            item->LoadFromProfile(child);
        else
            missing("item", name);
    }
    // Actions are restored once fields and items have their state, although SaveToProfile writes
    // them last.
    LoadActions(root);
    // Lists are saved for every scene but read back only in a hidden-object one; elsewhere their
    // elements are passed over without a log line.
    if (m_isHog)
        for (QstXmlElement child = root.FirstChild("Romashka"); !child.IsNull();
             child = child.NextSibling("Romashka"))
        {
            std::wstring name;
            if (!child.ReadWString("name", name))
                unnamed("Romashka");
            else if (auto it = m_romashkas.find(name); it != m_romashkas.end())
                it->second->LoadFromProfile(child);
            else
                missing("hidden-object list", name);
        }
    for (QstXmlElement child = root.FirstChild("Dialog"); !child.IsNull(); child = child.NextSibling("Dialog"))
    {
        std::wstring id;
        // Dialogues are identified by "id", not by "name" as the other elements are.
        if (!child.ReadWString("id", id))
            unnamed("Dialog");
        else if (auto it = m_dialogs.find(id); it != m_dialogs.end())
            it->second->LoadFromProfile(child);
        else
            missing("dialogue", id);
    }
}

void QstScene::DumpState(const TiXmlDocument& document, const char* fileName)
{
    // Beside the player's own files: the working folder is the game's data, never written to.
    const std::wstring folder = file::UserDataFileContainer::Instance()->GetAbsolutPath();
    if (folder.empty())
    {
        CV_LOG_ERROR("The saved state is not dumped to %s: there is no user-data folder", fileName);
        return;
    }
    TiXmlPrinter printer;
    document.Accept(&printer);
    // Folder and file name are joined with nothing between them, so the folder path must already
    // end in a separator. The file names are fixed, so a later dump takes the place of an earlier
    // one.
    file::WriteFileAtomic(Utf8(folder) + fileName, printer.Str());
}

} // namespace Sexy
