#pragma once

#include "Corvane/Core/Base/Log.h"

#include <string>

namespace Sexy
{

// A level controller: the name of the current level and the level it last handed out, taken from
// the store (which creates levels on demand and keeps them) and registered with the game state.
template <class Level, class Common, class Store> class GameControllerDer
{
public:
    virtual ~GameControllerDer() = default;

    // Names the current level; the level itself is fetched by the next GetLevel.
    virtual void SetCurrentLevel(const std::wstring& name) { mLevelName = name; }
    // Saves every stored level, then deletes them all.
    virtual void ReleaseController();
    // Every stored level's state into the player store, while a level is current.
    virtual void SaveToProfile();
    // Every stored level's state into the player store.
    virtual void SaveToProfiles();

    // The level of the current name: the held one while its name matches; otherwise the held one
    // is released through the game state and the store hands out the level of the name.
    Level* GetLevel();

    const std::wstring& GetLevelName() const { return mLevelName; }
    void SetLevelName(const std::wstring& name) { SetCurrentLevel(name); }
    Level* GetHeldLevel() const { return mLevel; }

protected:
    // Forgets the held level; the game state calls it through its release callback.
    virtual void PrivateReleaseLevel() { mLevel = nullptr; }
    void SaveLevels();
    // Deletes every stored level; the game state no longer holds the current one.
    void DeleteLevels();

    std::wstring mLevelName;
    Level* mLevel = nullptr;
};

template <class Level, class Common, class Store> Level* GameControllerDer<Level, Common, Store>::GetLevel()
{
    Common* state = Common::Instance();
    while (mLevel)
    {
        if (mLevel->GetName() == mLevelName)
            return mLevel;
        Level* held = mLevel;
        state->ReleaseLevel();
        // The installed callback drops the held level; a state whose callback was replaced or
        // removed would leave it held, and the loop would never end.
        if (mLevel == held)
        {
            CV_LOG_ERROR(L"Level '%s' was not released by the game state; the controller drops it",
                         held->GetName());
            mLevel = nullptr;
        }
    }
    state->ReleaseLevel();
    mLevel = Store::Instance()->GetLevel(mLevelName);
    state->mLevel = mLevel;
    state->mReleaseLevel = [this] { PrivateReleaseLevel(); };
    return mLevel;
}

template <class Level, class Common, class Store> void GameControllerDer<Level, Common, Store>::SaveLevels()
{
    for (auto& [name, level] : Store::Instance()->m_levels)
        level->SaveToProfile();
}

template <class Level, class Common, class Store>
void GameControllerDer<Level, Common, Store>::ReleaseController()
{
    SaveLevels();
    DeleteLevels();
}

template <class Level, class Common, class Store> void GameControllerDer<Level, Common, Store>::DeleteLevels()
{
    // The game state must not hand out a level that is about to go.
    Common* state = Common::Instance();
    if (mLevel && state->mLevel == mLevel)
        state->ReleaseLevel();
    mLevel = nullptr;
    Store::Instance()->ReleaseAll();
}

template <class Level, class Common, class Store> void GameControllerDer<Level, Common, Store>::SaveToProfile()
{
    if (mLevel)
        SaveLevels();
}

template <class Level, class Common, class Store> void GameControllerDer<Level, Common, Store>::SaveToProfiles()
{
    SaveLevels();
}

} // namespace Sexy
