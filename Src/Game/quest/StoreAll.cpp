#include "Src/Game/quest/StoreAll.h"

#include "Src/Game/quest/QstScene.h"

namespace Sexy
{

StoreAll::~StoreAll()
{
    ReleaseAll();
}

QstScene* StoreAll::GetLevel(const std::wstring& name)
{
    QstScene*& slot = m_levels[name];
    if (!slot)
    {
        slot = new QstScene(name);
        slot->Init();
    }
    return slot;
}

void StoreAll::ReleaseAll()
{
    for (auto& [name, scene] : m_levels)
        delete scene;
    m_levels.clear();
}

} // namespace Sexy
