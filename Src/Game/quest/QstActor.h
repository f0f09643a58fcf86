#pragma once

#include <list>
#include <string>
#include <vector>

namespace Sexy
{

class QstActionData;
class QstItem;
class QstLayer;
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

    // The current state's name of the own scene's item, or empty when the scene has no such item.
    std::wstring GetItemStateName(const std::wstring& item) const;

    // A layer being shaken and where it rests.
    struct SShakeLayer
    {
        QstLayer* layer = nullptr;
        float x = 0.0f;
        float y = 0.0f;
    };
    using ShakeList = std::list<SShakeLayer>;
    // Would fill the list with the layers to shake; this game shakes none.
    void Shake(const std::wstring& /*item*/, const std::wstring& /*state*/, ShakeList& /*layers*/) {}
    // Every listed layer off its rest by the shake's offsets t seconds in.
    static void ShakeUpdate(ShakeList& layers, float t);
    static void ShakeRestore(ShakeList& layers);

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
