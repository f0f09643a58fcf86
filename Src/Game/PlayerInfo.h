#pragma once

#include <map>
#include <string>

namespace Sexy
{

// The player's per-level interface record.
struct SInterfaceDataCluster
{
    std::map<int, bool> bloodSpots;
    bool medal = false;
};

// The current player's progress record, as far as the scenes read it.
class PlayerInfo
{
public:
    // Created on first use.
    SInterfaceDataCluster& GetInterfaceDataCluster(const std::wstring& level) { return m_clusters[level]; }

    bool m_isGameComplete = false;
    // The player plays with the tutorial: item clicks and uses pass through it.
    bool m_isTutorial = false;
    bool m_isExpertMode = false;
    bool m_isCasualHintSparks = false;
    bool m_isExpertHintSparks = false;

private:
    std::map<std::wstring, SInterfaceDataCluster> m_clusters;
};

} // namespace Sexy
