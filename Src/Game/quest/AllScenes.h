#pragma once

#include <vector>

namespace Sexy
{

class QstScene;

// Every scene of the configuration's list "Clusters"/"Scenes", in list order, each fetched from
// the scene store (made and loaded when it does not exist yet).
std::vector<QstScene*> GetAllScenes();
// Every listed scene restores its saved state from the player store.
void LoadAllScenesFromProfile();
// Every listed scene marks its use targets.
void PrepareAllScenes();

} // namespace Sexy
