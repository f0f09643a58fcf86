/*
 * Turns the tag of an action element into a new, still unparsed action description.
 * CreateActionData searches the fixed table first and then the kinds added at run time through
 * RegisterActionKind, while GetActionTagNames lists the fixed table alone. The added kinds live in
 * one map shared by the whole program, with no lock around it.
 */
#include "Src/Game/quest/actions/QstActionFactory.h"

#include "Src/Game/quest/actions/QstActionFields.h"
#include "Src/Game/quest/actions/QstActionFlow.h"
#include "Src/Game/quest/actions/QstActionItems.h"
#include "Src/Game/quest/actions/QstActionPresentation.h"
#include "Src/Game/quest/actions/QstActionProgress.h"
#include "Src/Game/quest/actions/QstActionScenes.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <array>
#include <map>

namespace Sexy
{
namespace
{

// Gives each class a plain function of the same signature, so that constructors, which have no
// address, can be stored in the table. The caller receives a raw pointer and has to delete it or
// hand it on.
template <class T> QstActionData* Make(const std::wstring& name)
{
    return new T(name);
}

struct SKind
{
    const char* tag;
    QstActionDataMaker make;
};

// A new built-in kind needs just a row here: the lookup and the list of tag names both take their
// size from this table.
const SKind kKinds[] = {
    {"SetState", &Make<QstActionDataSetState>},
    {"Action", &Make<QstActionsGroupData>},
    {"AddPopupField", &Make<QstActionDataAddPopupField>},
    {"ShowVisibleGroup", &Make<QstActionDataShowVisibleGroup>},
    {"HideVisibleGroup", &Make<QstActionDataHideVisibleGroup>},
    {"ToPool", &Make<QstActionDataToPool>},
    {"Drag", &Make<QstActionDataDrag>},
    {"RemoveFromPool", &Make<QstActionDataRemoveFromPool>},
    {"ToScene", &Make<QstActionDataToScene>},
    {"CheckState", &Make<QstActionDataCheckState>},
    {"ToHOG", &Make<QstActionDataToHOG>},
    {"Wait", &Make<QstActionDataWait>},
    {"AddParticles", &Make<QstActionDataAddParticles>},
    {"Sound", &Make<QstActionDataSound>},
    {"SoundRnd", &Make<QstActionDataSoundRnd>},
    {"RemovePopupField", &Make<QstActionDataRemovePopupField>},
    {"MsgBubble", &Make<QstActionDataMsgBubble>},
    {"MsgBook", &Make<QstActionDataMsgBook>},
    {"ToMovie", &Make<QstActionDataToMovie>},
    {"ToVideo", &Make<QstActionDataToVideo>},
    {"AddProgress", &Make<QstActionDataAddProgress>},
    {"DisablePopupClose", &Make<QstActionDataDisablePopupClose>},
    {"SetMinigameMode", &Make<QstActionDataSetMinigameMode>},
    {"Shake", &Make<QstActionDataShake>},
    {"TextEvent", &Make<QstActionDataTextEvent>},
    {"ClearBlood", &Make<QstActionDataClearBlood>},
    {"ForceHint", &Make<QstActionDataForceHint>},
    {"AddQuest", &Make<QstActionDataAddQuest>},
    {"CompleteQuest", &Make<QstActionDataCompleteQuest>},
    {"AddDialog", &Make<QstActionDataAddDialog>},
    {"AddCoin", &Make<QstActionDataAddCoin>},
    {"MovieMode", &Make<QstActionDataMovieMode>},
    {"Movie", &Make<QstActionDataMovie>},
    {"HogMode", &Make<QstActionDataHogMode>},
    {"EnableTheme", &Make<QstActionDataEnableTheme>},
    {"SetStartDialogText", &Make<QstActionDataSetStartDialogText>},
    {"RemoveDialog", &Make<QstActionDataRemoveDialog>},
    {"EnableTutorial", &Make<QstActionDataEnableTutorial>},
};

// Copies the tags into an array of their own, since a span of names needs them side by side and
// the table has a maker between each two. The array is built on the first call and is static, so
// the returned pointer stays valid.
const char* const* TagNames()
{
    static const auto names = []
    {
        std::array<const char*, std::size(kKinds)> all{};
        for (size_t i = 0; i < std::size(kKinds); ++i)
            all[i] = kKinds[i].tag;
        return all;
    }();
    return names.data();
}

// Created on first use, so a kind can be registered even while other static objects are still
// being set up.
std::map<std::string, QstActionDataMaker>& ExtraKinds()
{
    static std::map<std::string, QstActionDataMaker> kinds;
    return kinds;
}

} // namespace

QstActionData* CreateActionData(const std::string& tag, const std::wstring& name)
{
    // Compares text exactly, including case. As the table comes first, a kind registered as "Wait"
    // would never be reached.
    for (const SKind& kind : kKinds)
        if (tag == kind.tag)
            return kind.make(name);
    auto it = ExtraKinds().find(tag);
    // An unknown tag gives null, which the caller must be ready for.
    return it == ExtraKinds().end() ? nullptr : it->second(name);
}

std::span<const char* const> GetActionTagNames()
{
    return {TagNames(), std::size(kKinds)};
}

void RegisterActionKind(const std::string& tag, QstActionDataMaker maker)
{
    // Registering a tag twice keeps the later maker.
    ExtraKinds()[tag] = maker;
}

void UnregisterActionKind(const std::string& tag)
{
    // Does nothing for an absent tag, and built-in kinds cannot be removed this way.
    ExtraKinds().erase(tag);
}

} // namespace Sexy
