#include "Corvane/Core/Widget/DialogEffects.h"

#include "Corvane/Core/Widget/Dialog.h"

namespace widget
{

DialogEffects::~DialogEffects()
{
    if (m_dialog && m_dialog->m_effects == this)
        m_dialog->m_effects = nullptr;
}

CVResultEnum DialogEffects::OnDialogDeleted()
{
    Shutdown();
    m_dialog = nullptr;
    return CV_OK;
}

CVResultEnum DialogEffectsManager::LoadFromXml(const tinyxml2::XMLElement* /*element*/)
{
    // The configured effects are not read yet: every dialog shows without them.
    return CV_OK;
}

CVResultEnum DialogEffectsManager::CreateDialogEffects(Dialog* dialog, DialogEffects** out)
{
    const auto listed = m_dialogEffects.find(dialog->GetName());
    if (listed == m_dialogEffects.end())
    {
        *out = nullptr;
        return CV_OK;
    }
    const auto data = m_effectsData.find(listed->second);
    if (data == m_effectsData.end())
        return CV_FAIL;
    return data->second->CreateEffects(dialog, out);
}

CVResultEnum DialogEffectsManager::AddEffectsData(const std::string& effectsName,
                                                  std::unique_ptr<DialogEffectsData> data)
{
    return m_effectsData.emplace(effectsName, std::move(data)).second ? CV_OK : CV_FAIL;
}

CVResultEnum DialogEffectsManager::AssignEffects(const std::string& dialogName, const std::string& effectsName)
{
    return m_dialogEffects.emplace(dialogName, effectsName).second ? CV_OK : CV_FAIL;
}

} // namespace widget
