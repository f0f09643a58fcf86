#include "Src/Game/quest/actions/QstActionFactory.h"

#include "Src/Game/quest/actions/QstActionFlow.h"
#include "Src/Game/quest/actions/QstActionItems.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

#include <array>
#include <map>

namespace Sexy
{
namespace
{

template <class T> QstActionData* Make(const std::wstring& name)
{
    return new T(name);
}

struct SKind
{
    const char* tag;
    // Null until the kind is part of the game: such elements are skipped like unknown ones.
    QstActionDataMaker make;
};

const SKind kKinds[] = {
    {"SetState", &Make<QstActionDataSetState>},
    {"Action", &Make<QstActionsGroupData>},
    {"AddPopupField", nullptr},
    {"ShowVisibleGroup", &Make<QstActionDataShowVisibleGroup>},
    {"HideVisibleGroup", &Make<QstActionDataHideVisibleGroup>},
    {"ToPool", &Make<QstActionDataToPool>},
    {"Drag", &Make<QstActionDataDrag>},
    {"RemoveFromPool", &Make<QstActionDataRemoveFromPool>},
    {"ToScene", nullptr},
    {"CheckState", &Make<QstActionDataCheckState>},
    {"ToHOG", nullptr},
    {"Wait", &Make<QstActionDataWait>},
    {"AddParticles", nullptr},
    {"Sound", nullptr},
    {"SoundRnd", nullptr},
    {"RemovePopupField", nullptr},
    {"MsgBubble", nullptr},
    {"MsgBook", nullptr},
    {"ToMovie", nullptr},
    {"ToVideo", nullptr},
    {"AddProgress", nullptr},
    {"DisablePopupClose", nullptr},
    {"SetMinigameMode", nullptr},
    {"Shake", &Make<QstActionDataShake>},
    {"TextEvent", nullptr},
    {"ClearBlood", nullptr},
    {"ForceHint", nullptr},
    {"AddQuest", nullptr},
    {"CompleteQuest", nullptr},
    {"AddDialog", nullptr},
    {"AddCoin", nullptr},
    {"MovieMode", nullptr},
    {"Movie", nullptr},
    {"HogMode", nullptr},
    {"EnableTheme", nullptr},
    {"SetStartDialogText", nullptr},
    {"RemoveDialog", nullptr},
    {"EnableTutorial", nullptr},
};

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

std::map<std::string, QstActionDataMaker>& ExtraKinds()
{
    static std::map<std::string, QstActionDataMaker> kinds;
    return kinds;
}

} // namespace

QstActionData* CreateActionData(const std::string& tag, const std::wstring& name)
{
    for (const SKind& kind : kKinds)
        if (tag == kind.tag)
        {
            if (kind.make)
                return kind.make(name);
            break;
        }
    auto it = ExtraKinds().find(tag);
    return it == ExtraKinds().end() ? nullptr : it->second(name);
}

std::span<const char* const> GetActionTagNames()
{
    return {TagNames(), std::size(kKinds)};
}

void RegisterActionKind(const std::string& tag, QstActionDataMaker maker)
{
    ExtraKinds()[tag] = maker;
}

void UnregisterActionKind(const std::string& tag)
{
    ExtraKinds().erase(tag);
}

} // namespace Sexy
