/*
 * Loads and saves a player's progress as one step and ends the lifetime of the current level and
 * the shared picture sets. The record goes first both ways; the scenario and the scenes table may
 * be absent. Releasing a level runs the installed callback before the level pointer is cleared.
 */
#include "Src/Game/progress/GameControllerCommon.h"

#include "Corvane/Core/File/Prof.h"
#include "Src/Game/progress/ScenarioBase.h"
#include "Src/Game/progress/ScenesInfo.h"

namespace Sexy
{

void GameControllerBase::LoadFromProfile()
{
    mPlayerInfo->Load();
    if (mScenario)
        mScenario->Reset();
    if (mScenesInfo)
        mScenesInfo->LoadFromProfile();
}

void GameControllerBase::SaveToProfile()
{
    mPlayerInfo->Save();
    if (mScenesInfo)
        mScenesInfo->SaveToProfile();
    // Last, so that the file holds what the record has just put into Prof.
    Prof::Instance()->Save();
}

GameControllerCommon::GameControllerCommon() : mPlayer(new PlayerInfo)
{
    mPlayerInfo = mPlayer;
}

GameControllerCommon::~GameControllerCommon()
{
    // The interface sets opened on demand go with the state.
    DeletePictureSets();
    mPlayerInfo = nullptr;
    delete mPlayer;
}

void GameControllerCommon::DeletePictureSets()
{
    if (mDeletePictureSet)
    {
        mDeletePictureSet(mRamka);
        mDeletePictureSet(mMap);
        mDeletePictureSet(mProgress);
        mDeletePictureSet(mQuestion);
    }
    mRamka = nullptr;
    mMap = nullptr;
    mProgress = nullptr;
    mQuestion = nullptr;
}

void GameControllerCommon::ReleaseLevel()
{
    if (mReleaseLevel)
    {
        // Uninstalled before the call, so that a callback asking for a level anew installs afresh.
        const std::function<void()> release = std::move(mReleaseLevel);
        // A moved-from std::function may still hold something, so it is emptied explicitly.
        mReleaseLevel = nullptr;
        release();
    }
    mLevel = nullptr;
}

void GameControllerCommon::ReleaseLevelAndNotify()
{
    ReleaseLevel();
    // A listener must not add to or remove from mListeners: that could invalidate the running
    // loop.
    for (const std::function<void()>& listener : mListeners)
        listener();
}

} // namespace Sexy
