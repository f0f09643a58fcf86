#pragma once

#include <vector>

namespace Sexy
{

class QstScene;

// Every scene of the configuration's list "Clusters"/"Scenes", in list order, each fetched from
// the scene store (made and loaded when it does not exist yet). A name listed twice gives the
// scene twice; empty names are left out with one log line.
std::vector<QstScene*> GetAllScenes();
// Every listed scene restores its saved state from the player store, then the inventory pools.
void LoadAllScenesFromProfile();
// Every listed scene marks its use targets; then, when "GenerateHintIds"/"Game" is 1, every listed
// scene builds its hint ids. Each pass ends before the next begins, so a use target in another
// scene is loaded when it is marked.
void PrepareAllScenes();

} // namespace Sexy
