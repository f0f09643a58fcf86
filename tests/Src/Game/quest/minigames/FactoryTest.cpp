/*
 * Checks which class the scene builds for each type string, and what message key the new field
 * gets. Each case builds a scene around one field called "mg" and looks at the harness's field
 * pointer, which stays null when the result is not a minigame. The layer tables are empty, so the
 * tests also show that a puzzle object is made without any of its pictures.
 */
#include "MinigameHarness.h"

#include "Corvane/Core/Base/StringConv.h"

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

#include <functional>

namespace
{

using namespace Sexy;
using minigame_test::MinigameTest;

using Factory = MinigameTest;

TEST_F(Factory, EachTypeMakesItsPuzzleTheRestThePlainBaseOrNothing)
{
    struct Case
    {
        const char* type;
        std::function<bool(QstFieldMinigame*)> is; // null: a plain close-up, no minigame
        bool plainBase;
    };
    // The typeid comparison asks for exactly the base class. A dynamic_cast would also accept each
    // puzzle derived from it and could not tell them apart.
    const auto base = [](QstFieldMinigame* f) { return typeid(*f) == typeid(QstFieldMinigame); };
    // The table covers three outcomes: a puzzle class, the plain base for "minigame", and no
    // minigame for the rest. "35_MG" stands beside "35_mg" to show that upper and lower case
    // matter. The last column is false in every row, so none of these types may log the "no puzzle
    // yet" line.
    const Case cases[] = {
        {"35_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_35*>(f) != nullptr; }, false},
        {"mg_intercom", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_intercom*>(f) != nullptr; }, false},
        {"mg_cash", [](QstFieldMinigame* f) { return dynamic_cast<CashGame*>(f) != nullptr; }, false},
        {"fish_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_fish*>(f) != nullptr; }, false},
        {"37_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_37*>(f) != nullptr; }, false},
        {"safe_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_safe*>(f) != nullptr; }, false},
        {"scales_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_scales*>(f) != nullptr; }, false},
        {"statue_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_statue*>(f) != nullptr; }, false},
        {"minigame", base, false},
        {"mg_cogwheel", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_cogwheel*>(f) != nullptr; }, false},
        {"mg_antenna", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_antenna*>(f) != nullptr; }, false},
        {"guitar_mg", [](QstFieldMinigame* f) { return dynamic_cast<QstMG_guitar*>(f) != nullptr; }, false},
        {"mg_chip", [](QstFieldMinigame* f) { return dynamic_cast<GateGame*>(f) != nullptr; }, false},
        {"35_MG", nullptr, false},
        {"closeup", nullptr, false},
        {"", nullptr, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // The log is emptied before each build, so a line from an earlier type cannot count for
        // this one.
        m_log.entries.clear();
        Build(c.type, {});
        // The field is looked up by name in the scene, because an unknown type must still leave an
        // ordinary field there even though no minigame exists.
        QstField* plain = scene->GetField(L"mg");
        ASSERT_NE(plain, nullptr) << "the scene keeps the field";
        if (!c.is)
        {
            EXPECT_EQ(field, nullptr);
            continue;
        }
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(c.is(field));
        EXPECT_EQ(field->m_messageKey, base::StringToWString(c.type, 1)) << "no message: the type is the key";
        // Said once per type and process: this test is the only one that builds these types.
        const std::wstring line = L"Minigame \"" + base::StringToWString(c.type, 1) +
                                  L"\" has no puzzle yet: the field plays as a plain minigame";
        EXPECT_EQ(Logged(line), c.plainBase);
    }
}

TEST_F(Factory, TheMessageKeyIsTheSceneFilesTextWidenedOnce)
{
    for (const char* type : {"mg_cash", "35_mg", "mg_chip"})
    {
        // The two bytes c3 a9 are the UTF-8 form of one letter, so nine bytes must become eight
        // wide characters. Converting byte by byte, or a second time, would give two characters in
        // place of the one and fail the comparison.
        Build(type, {}, "message=\"caf\xc3\xa9_msg\"");
        ASSERT_NE(field, nullptr);
        EXPECT_EQ(field->m_messageKey, L"caf\u00e9_msg") << type;
    }
}

TEST_F(Factory, APuzzleWithoutItsWinGroupKeepsTheReport)
{
    // The last argument leaves the win group out of the scene text. The puzzle must still be made,
    // with m_onWinGroup empty.
    Build("mg_intercom", {}, "", false);
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->m_onWinGroup.empty());
    // The scene still loads (Build checks Init); the report stays the scene's last one.
}

} // namespace
