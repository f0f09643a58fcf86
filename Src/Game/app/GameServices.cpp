/*
 * Shows dialogs on a frame manager and supplies the player lookups and random draws shared by
 * users of the services. The lookups go through the virtual GetPlayerState, so a plain
 * GameServices, which has no player, answers null. The random methods all draw from math::Random
 * and keep no state of their own.
 */
#include "Src/Game/app/GameServices.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/progress/PlayerState.h"

const wchar_t* const GameServices::kFontNames[kFontCount] = {
    L"data.dat/fonts/Arial36",     L"data.dat/fonts/Arial36",    L"data.dat/fonts/Arial24",
    L"data.dat/fonts/Arial24",     L"data.dat/fonts/Arial24",    L"data.dat/fonts/Arial20",
    L"data.dat/fonts/Arial16",     L"data.dat/fonts/Arial20",    L"data.dat/fonts/MyriadPro31",
    L"data.dat/fonts/Garamond26B", L"data.dat/fonts/Franklin18", L"data.dat/fonts/Cambria18BI",
    L"data.dat/fonts/Franklin21",
};

bool OpenDialog(widget::FrameManager* frames, widget::Frame* dialog, const std::wstring& pictureSet)
{
    if (!dialog)
        return false;
    if (!frames)
    {
        CV_LOG_ERROR(L"The dialog of '%s' is not shown: there is no frame manager", pictureSet);
        delete dialog;
        return false;
    }
    // Init runs before the frame manager sees the dialog, so a failed one can be deleted here with
    // no frame list still holding it. On either failure the caller's pointer is dead once this
    // returns false.
    if (const CVResultEnum r = dialog->Init(); r != CV_OK)
    {
        CV_LOG_ERROR(L"The dialog of '%s' is not shown: it could not be built (code %d)", pictureSet, int(r));
        delete dialog;
        return false;
    }
    frames->AddModalFrame(dialog, true);
    return true;
}

ScenesInfo* GameServices::ScenesTable()
{
    const PlayerState* player = GetPlayerState();
    return player ? player->mScenesInfo : nullptr;
}

QstTotemData* GameServices::TotemRecord()
{
    const PlayerState* player = GetPlayerState();
    return player ? player->mTotemData : nullptr;
}

int GameServices::RandomInt(int n)
{
    if (n <= 0)
        return 0;
    const int value = int(double(n) * double(math::Random<float>()));
    // A draw of 0.5 with n = 5 gives 2.5 and so 2; a draw of exactly 1 gives 5, which is lowered
    // to 4.
    return value >= n ? n - 1 : value;
}

float GameServices::RandomUpTo(float max)
{
    return math::Random<float>(0.0f, max);
}

// The pointer must lead to two floats, lower bound first; it is not checked for null.
float GameServices::RandomInRange(const float* range)
{
    return math::Random<float>(range[0], range[1]);
}

float GameServices::RandomInRange(const std::pair<float, float>& range)
{
    return math::Random<float>(range.first, range.second);
}

float GameServices::RandomBetween(float min, float max)
{
    return math::Random<float>(min, max);
}
