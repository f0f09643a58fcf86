/*
 * Checks how the totem record is written to and read from the player store, and which artefact
 * numbers it accepts. Record builds a record from a list of placed artefact numbers and PlacedOf
 * turns one back into such a list, so expectations read {0, 9} instead of ten booleans. The store
 * tests begin with LoadStore, which gives them a known player file.
 */
#include "ProgressTest.h"

#include "Src/Game/progress/QstTotemData.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace progress_test
{
namespace
{

using Placed = std::vector<int>;

// Each number indexes the flag array directly, so it must lie from 0 to kArtefactCount - 1.
QstTotemData Record(const Placed& placed, bool opened)
{
    QstTotemData totem;
    for (int n : placed)
        totem.m_placed[n] = true;
    totem.m_isOpened = opened;
    return totem;
}

Placed PlacedOf(const QstTotemData& totem)
{
    Placed placed;
    for (int i = 0; i < QstTotemData::kArtefactCount; ++i)
        if (totem.m_placed[i])
            placed.push_back(i);
    return placed;
}

using QstTotemDataTest = ProgressTest;

TEST_F(QstTotemDataTest, SavesTenFlagsAndTheOpenedFlag)
{
    LoadStore({});
    EXPECT_TRUE(Record({}, false).Save());
    EXPECT_EQ(m_prof.GetString("Main", "Totem"), "0,0,0,0,0,0,0,0,0,0");
    EXPECT_EQ(m_prof.GetString("Main", "TotemOpen"), "0");
    EXPECT_TRUE(Record({0, 9}, true).Save());
    EXPECT_EQ(m_prof.GetString("Main", "Totem"), "1,0,0,0,0,0,0,0,0,1");
    EXPECT_EQ(m_prof.GetString("Main", "TotemOpen"), "1");
}

TEST_F(QstTotemDataTest, LoadsWhatTheStoreHolds)
{
    const struct
    {
        const char* what;
        std::optional<std::string> totem, open;
        Placed placed;
        bool opened;
    } cases[] = {
        // The record starts with artefact 5 placed and the totem open, to see what is kept.
        {"no Totem: nothing changes, not even the opened flag", std::nullopt, "0", {5}, true},
        {"no Totem with TotemOpen 1", std::nullopt, "1", {5}, true},
        {"three tokens with blanks", " 1 , 1\t, 0 ", "1", {0, 1}, true},
        {"twelve tokens: the first ten count", "0,0,0,0,0,0,0,0,0,1,1,1", "1", {9}, true},
        {"Totem without TotemOpen locks", "1", std::nullopt, {0}, false},
        {"TotemOpen other than 1 locks", "1,0,1", "yes", {0, 2}, false},
        {"junk tokens read as not placed", "x,1,,2,1", "1", {1, 4}, true},
        {"empty Totem clears the flags", "", "0", {}, false},
    };
    for (const auto& c : cases)
    {
        // An absent optional leaves the key out of the file, which differs from an empty value:
        // without Totem the record keeps artefact 5, with an empty Totem it loses it.
        std::vector<Stored> values;
        if (c.totem)
            values.push_back({"Main", "Totem", *c.totem});
        if (c.open)
            values.push_back({"Main", "TotemOpen", *c.open});
        LoadStore(values);
        QstTotemData totem = Record({5}, true);
        // Load returns true even when Totem is missing, so its result does not tell whether the
        // record changed.
        EXPECT_TRUE(totem.Load()) << c.what;
        EXPECT_EQ(PlacedOf(totem), c.placed) << c.what;
        EXPECT_EQ(totem.m_isOpened, c.opened) << c.what;
    }
}

TEST_F(QstTotemDataTest, PlacesOnlyArtefactNumbersZeroToNine)
{
    QstTotemData totem;
    EXPECT_TRUE(totem.SetPlaced(0, L"sun"));
    EXPECT_TRUE(totem.SetPlaced(9, L"totem"));
    EXPECT_TRUE(m_log.entries.empty());
    // The number comes from a scene file: out of range it would write past the flags.
    EXPECT_FALSE(totem.SetPlaced(12, L"beach:shell"));
    EXPECT_FALSE(totem.SetPlaced(-1, L"beach:stone"));
    EXPECT_EQ(PlacedOf(totem), (Placed{0, 9}));
    // Each refused call logs one entry, in call order, and the entry holds the name passed along
    // with the number.
    ASSERT_EQ(m_log.entries.size(), 2u);
    EXPECT_NE(m_log.entries[0].find(L"beach:shell"), std::wstring::npos) << m_log.entries[0];
    EXPECT_NE(m_log.entries[1].find(L"beach:stone"), std::wstring::npos) << m_log.entries[1];

    totem.m_isOpened = true;
    totem.Reset();
    EXPECT_EQ(PlacedOf(totem), Placed{});
    EXPECT_FALSE(totem.m_isOpened);
}

} // namespace
} // namespace progress_test
