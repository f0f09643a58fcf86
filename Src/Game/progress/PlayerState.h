#pragma once

#include <string>

struct QstTotemData;
class ScenesInfo;

// The player's state the game keeps while it runs: the scenes table and the totem record of the
// current player (owned by the game, which makes them at start-up and frees them last), the player
// slots of the player store and the three volumes of the current player's settings. Main thread
// only, like everything that reads or writes it.
struct PlayerState
{
    static constexpr int kMaxSlots = 5;

    ScenesInfo* mScenesInfo = nullptr;
    QstTotemData* mTotemData = nullptr;
    std::wstring mPlayerName;
    std::wstring mPlayerNames[kMaxSlots];
    bool mSlotUsed[kMaxSlots] = {};
    int mSlotCount = kMaxSlots;
    int mPlayerSlot = -1;
    float mSoundVolume = 0.5f;
    float mMusicVolume = 0.5f;
    float mAmbientVolume = 0.5f;
};
