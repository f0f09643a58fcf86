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

    // The level of the current name: the held one while its name matches; otherwise the held one
    // is released through the game state and the store hands out the level of the name.
    Level* GetLevel();

    const std::wstring& GetLevelName() const { return mLevelName; }
    void SetLevelName(const std::wstring& name) { mLevelName = name; }
    Level* GetHeldLevel() const { return mLevel; }

protected:
    // Forgets the held level; the game state calls it through its release callback.
    virtual void PrivateReleaseLevel() { mLevel = nullptr; }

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

} // namespace Sexy
