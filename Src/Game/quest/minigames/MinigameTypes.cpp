// The puzzle of each minigame type a scene file names.

#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/minigames/CashGame.h"
#include "Src/Game/quest/minigames/GateGame.h"
#include "Src/Game/quest/minigames/QstMG_35.h"
#include "Src/Game/quest/minigames/QstMG_37.h"
#include "Src/Game/quest/minigames/QstMG_antenna.h"
#include "Src/Game/quest/minigames/QstMG_cogwheel.h"
#include "Src/Game/quest/minigames/QstMG_fish.h"
#include "Src/Game/quest/minigames/QstMG_guitar.h"
#include "Src/Game/quest/minigames/QstMG_intercom.h"
#include "Src/Game/quest/minigames/QstMG_safe.h"
#include "Src/Game/quest/minigames/QstMG_scales.h"
#include "Src/Game/quest/minigames/QstMG_statue.h"

#include <set>
#include <string>
#include <type_traits>

namespace Sexy
{

namespace
{

// The puzzle types of scene files with the puzzle each makes; a row without one makes the plain
// base until its puzzle is built.
using MakePuzzle = QstFieldMinigame* (*)(QstFieldHost*, PsdItemSet*, const std::string& message);

// Each instantiation is an ordinary function matching MakePuzzle, so one table can build classes
// whose constructors differ. The object comes from a bare new and nothing here keeps it, so
// ownership passes to the caller.
template <class Puzzle> QstFieldMinigame* Make(QstFieldHost* host, PsdItemSet* set, const std::string& message)
{
    // Decided at compile time for each Puzzle. The branch not taken is discarded, so a class that
    // accepts just a wide key still compiles although the narrow call would not fit it.
    if constexpr (std::is_constructible_v<Puzzle, QstFieldHost*, PsdItemSet*, const std::string&>)
        return new Puzzle(host, set, message); // takes the narrow key and widens it itself
    else
        return new Puzzle(host, set, base::StringToWString(message, 1));
}

struct PuzzleType
{
    const char* type;
    MakePuzzle make;
};

// Names are compared whole and case-sensitively. The "mg" part stands in front in some and behind
// in others, so a new row must copy the scene file's spelling exactly.
constexpr PuzzleType kPuzzleTypes[] = {
    {"mg_cogwheel", Make<QstMG_cogwheel>}, {"mg_intercom", Make<QstMG_intercom>}, {"scales_mg", Make<QstMG_scales>},
    {"safe_mg", Make<QstMG_safe>},          {"fish_mg", Make<QstMG_fish>},         {"statue_mg", Make<QstMG_statue>},
    {"mg_antenna", Make<QstMG_antenna>},    {"guitar_mg", Make<QstMG_guitar>},     {"37_mg", Make<QstMG_37>},
    {"35_mg", Make<QstMG_35>},              {"mg_cash", Make<CashGame>},           {"mg_chip", Make<GateGame>}};

} // namespace

QstFieldMinigame* QstFieldMinigame::Create(const QstXmlElement& element, QstFieldHost* host, PsdItemSet* pictureSet)
{
    const std::string type = element.GetString("type", "");
    std::string message = element.GetString("message", "");
    // A scene without a message of its own uses the type as key: type "mg_cash" alone gives the
    // message "mg_cash".
    if (message.empty())
        message = type;
    if (type == "minigame")
        return new QstFieldMinigame(host, pictureSet, base::StringToWString(message, 1));
    for (const PuzzleType& puzzle : kPuzzleTypes)
        if (type == puzzle.type)
        {
            if (puzzle.make)
                return puzzle.make(host, pictureSet, message);
            // The set outlives the call and insert reports true just for a new name, so a type is
            // logged once however often its scene loads.
            static std::set<std::string> reported;
            if (reported.insert(type).second)
                CV_LOG("Minigame \"%s\" has no puzzle yet: the field plays as a plain minigame", type.c_str());
            return new QstFieldMinigame(host, pictureSet, base::StringToWString(message, 1));
        }
    // Null marks a type that is not listed, unlike a listed row without a maker, which still
    // yields a playable field.
    return nullptr;
}

} // namespace Sexy
