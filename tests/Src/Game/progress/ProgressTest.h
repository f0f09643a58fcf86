#pragma once

// What the progress tests share: a private user-data folder whose profiles.xml the test writes,
// with the process's player store reset to take the file's current player.

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/UserDataTree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace progress_test
{

// One stored value: section, key, value.
struct Stored
{
    std::string section;
    std::string key;
    std::string value;
};

// A profiles.xml with one player holding the values, in the order given.
std::string ProfilesText(const std::string& player, const std::vector<Stored>& values);

class ProgressTest : public ::testing::Test
{
protected:
    ProgressTest();
    ~ProgressTest() override;

    // Writes the player's profiles.xml and loads the player store from it.
    void LoadStore(const std::vector<Stored>& values, const std::string& player = "Tess");

    UserDataTree m_data;
    Prof& m_prof = *Prof::Instance();
    LogCapture m_log;
};

} // namespace progress_test
