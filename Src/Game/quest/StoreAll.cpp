#include "Src/Game/quest/StoreAll.h"

#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/QstScene.h"

namespace Sexy
{

StoreAll::~StoreAll()
{
    ReleaseAll();
}

QstScene* StoreAll::GetLevel(const std::wstring& name)
{
    std::unique_ptr<QstScene>& slot = m_levels[name];
    if (!slot)
    {
        GameControllerCommon* state = GameControllerCommon::InstancePtr();
        slot = std::make_unique<QstScene>(name, state ? state->mServices : nullptr);
        slot->Init();
    }
    return slot.get();
}

void StoreAll::ReleaseAll()
{
    // In name order, as always; a scene going finds only the ones still here.
    while (!m_levels.empty())
        m_levels.erase(m_levels.begin());
}

} // namespace Sexy
