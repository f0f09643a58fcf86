#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/PsdItemSet.h"

// The game state's picture sets are the quest engine's own objects: these operations are compiled
// with the engine, so that the state below it links no picture code.
namespace Sexy
{
namespace
{

void DeletePictureSet(PsdItemSet* set)
{
    delete set;
}

PsdItemSet* Open(GameControllerCommon& state, PsdItemSet*& set, const wchar_t* path)
{
    if (!set)
    {
        set = new PsdItemSet(path, state.mServices);
        state.mDeletePictureSet = &DeletePictureSet;
    }
    return set;
}

} // namespace

PsdItemSet* GameControllerCommon::GetRamka()
{
    return Open(*this, mRamka, L"data.dat/gui/interface_final");
}

PsdItemSet* GameControllerCommon::GetMap()
{
    return Open(*this, mMap, L"data.dat/gui/map_final");
}

PsdItemSet* GameControllerCommon::GetProgress()
{
    return Open(*this, mProgress, L"data.dat/gui/progress_final");
}

PsdItemSet* GameControllerCommon::GetQuestion()
{
    return Open(*this, mQuestion, L"data.dat/gui/tutorial/question_dialog");
}

} // namespace Sexy
