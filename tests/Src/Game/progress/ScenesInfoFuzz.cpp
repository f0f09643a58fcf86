// libFuzzer target: the input is the scenes table "res/scenes.ini"; it is read and every scene it
// names is looked up again.
#include "Src/Game/progress/ScenesInfo.h"
#include "fuzz/FuzzSupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::WriteInput("res/scenes.ini", data, size);
    ScenesInfo table;
    table.Load(fuzz::WidePath("res/scenes.ini"));
    // Unsigned: the ids and positions are the input's own numbers, and their sum may wrap.
    unsigned sum = 0;
    for (const auto& [id, cluster] : table.mClusters)
        for (const auto& [position, scene] : cluster.mScenes)
            sum += unsigned(table.GetSceneCluster(scene)) + unsigned(id) + unsigned(position);
    volatile unsigned kept = sum;
    static_cast<void>(kept);
    return 0;
}
