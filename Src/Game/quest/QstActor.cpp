#include "Src/Game/quest/QstActor.h"

#include "Corvane/Core/Base/Log.h"
#include "Src/Game/quest/QstScene.h"

namespace Sexy
{

QstItem* QstActor::GetItem(const std::wstring& name) const
{
    return m_scene ? m_scene->GetItem(name) : nullptr;
}

QstActionData* QstActor::GetActionData(const std::wstring& name) const
{
    return m_scene ? m_scene->GetActionData(name) : nullptr;
}

void QstActor::ToScene(const std::wstring& scene, const std::wstring& list)
{
    // Saving and switching boards come with the game board; the request is kept and logged.
    CV_LOG(L"Scene \"%s\" asks for scene \"%s\" (list \"%s\")", m_scene ? m_scene->GetName() : std::wstring(),
           scene, list);
    m_sceneRequests.push_back({scene, list});
}

} // namespace Sexy
