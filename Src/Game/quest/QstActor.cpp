/*
 * Answers name lookups from the actor's scene, sways listed layers around their rest, and logs and
 * queues requests for another scene. Without a scene the lookups give null or an empty name. A
 * shake works on one list throughout: ShakeUpdate moves its layers and ShakeRestore puts them back
 * exactly.
 */
#include "Src/Game/quest/QstActor.h"

#include "Corvane/Core/Base/Log.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstScene.h"

#include <cmath>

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

std::wstring QstActor::GetItemStateName(const std::wstring& name) const
{
    const QstItem* item = GetItem(name);
    return item ? item->GetStateName() : std::wstring();
}

void QstActor::ShakeUpdate(ShakeList& layers, float t)
{
    // Each position is computed from the stored rest, not from the last position, so errors never
    // add up. Both offsets are zero at t = 0 and stay within 3 units either way.
    for (SShakeLayer& entry : layers)
    {
        entry.layer->m_x = entry.x + 3.0f * std::sin(100.0f * t) * std::sin(20.0f * t);
        entry.layer->m_y = entry.y + 3.0f * std::sin(140.0f * t) * std::sin(15.0f * t);
    }
}

void QstActor::ShakeRestore(ShakeList& layers)
{
    for (SShakeLayer& entry : layers)
    {
        entry.layer->m_x = entry.x;
        entry.layer->m_y = entry.y;
    }
}

void QstActor::ToScene(const std::wstring& scene, const std::wstring& list)
{
    // Saving and switching boards come with the game board; the request is kept and logged.
    CV_LOG(L"Scene \"%s\" asks for scene \"%s\" (list \"%s\")", m_scene ? m_scene->GetName() : std::wstring(),
           scene, list);
    m_sceneRequests.push_back({scene, list});
}

} // namespace Sexy
