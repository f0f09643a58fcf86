#pragma once

#include <string>
#include <vector>

namespace Sexy
{

class QstActionData;
class QstItem;
class QstPoolData;
class QstScene;

// Carries the actions' operations out on its scene; the scene makes and owns it.
class QstActor
{
public:
    explicit QstActor(QstScene* scene) : m_scene(scene) {}

    // The item of that name in the actor's scene, or null.
    QstItem* GetItem(const std::wstring& name) const;
    // The description registered in the actor's scene under exactly that name, or null.
    QstActionData* GetActionData(const std::wstring& name) const;
    // Asks for another scene (and hidden-object list).
    void ToScene(const std::wstring& scene, const std::wstring& list);

    void SetPool(QstPoolData* pool) { m_pool = pool; }
    QstPoolData* GetPool() const { return m_pool; }
    QstScene* GetScene() const { return m_scene; }

    struct SceneRequest
    {
        std::wstring scene;
        std::wstring list;
    };
    // Every ToScene asked for, in order.
    std::vector<SceneRequest> m_sceneRequests;

private:
    QstScene* m_scene;
    QstPoolData* m_pool = nullptr;
};

} // namespace Sexy
