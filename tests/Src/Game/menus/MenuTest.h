#pragma once

// What the menu tests share: the game object with a recording renderer, a frame manager and a
// player store of their own, the log, and picture-set writers.

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DialogYesNo;
class Game;

namespace menu_test
{

// Button pictures: prefix + in, ac, pr at the rectangle.
void AddButton(std::vector<test::LayerRow>& rows, const std::string& prefix, int x, int y, int w, int h,
               const std::string& leftOut = "");
bool WriteSet(const std::string& folder, std::vector<test::LayerRow> rows);
// The question dialog's set (which the exit question shares): back, text, yes and no.
bool WriteQuestionSet();

class MenuTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    int CountLog(const std::wstring& part) const;
    // The questions waiting to be shown, oldest first.
    std::vector<DialogYesNo*> Questions() const;
    // Every pending frame shown and the deferred removals done.
    void Settle();
    // The slots: names of used slots, "" for a free one; the first name is the current player.
    void Slots(const std::vector<std::wstring>& names, int selected);
    // profiles.xml as the player store reads it now.
    std::string ProfilesOnDisk() const { return m_data.ReadProfiles(); }

    UserDataTree m_data;
    LogCapture m_log;
    Game* game = nullptr;
    render::test::FakeRender* render = nullptr;
};

} // namespace menu_test
