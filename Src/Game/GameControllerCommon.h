#pragma once

#include "Corvane/Core/Base/Singletone.h"
#include "Src/Game/PlayerInfo.h"

#include <functional>
#include <vector>

namespace Sexy
{

class LevelBase;

// The game state: the current level with its release callback, the player information and the
// listeners told when the level is released.
class GameControllerCommon : public base::Singletone<GameControllerCommon>
{
public:
    static PlayerInfo* GetPlayerInfo() { return &Instance()->m_playerInfo; }

    void SetLevel(LevelBase* level, std::function<void()> release)
    {
        m_level = level;
        m_releaseLevel = std::move(release);
    }
    LevelBase* GetLevel() const { return m_level; }
    void AddReleaseListener(std::function<void()> listener)
    {
        m_releaseListeners.push_back(std::move(listener));
    }
    // Calls the level's release callback, forgets the level and tells every listener.
    void ReleaseLevelAndNotify()
    {
        if (m_releaseLevel)
            m_releaseLevel();
        m_level = nullptr;
        m_releaseLevel = nullptr;
        for (const auto& listener : m_releaseListeners)
            listener();
    }

private:
    PlayerInfo m_playerInfo;
    LevelBase* m_level = nullptr;
    std::function<void()> m_releaseLevel;
    std::vector<std::function<void()>> m_releaseListeners;
};

} // namespace Sexy
