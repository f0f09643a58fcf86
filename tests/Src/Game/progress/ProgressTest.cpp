/*
 * Builds a profiles.xml text from a flat list of stored values and resets the process's player
 * store around each test. LoadStore writes the text first, then empties the store under a blank
 * player name and only then loads, so what a test reads comes from the file just written.
 */
#include "ProgressTest.h"

#include <map>

namespace progress_test
{

std::string ProfilesText(const std::string& player, const std::vector<Stored>& values)
{
    std::string text =
        "<Profiles currentProfile=\"" + player + "\">\n    <Profile name=\"" + player + "\">\n";
    // Sections in the order they first appear.
    std::vector<std::string> sections;
    // Sections are collected before anything is written because the values may interleave them: a,
    // b, a gives one section a with both its values, then b.
    for (const Stored& v : values)
        if (std::find(sections.begin(), sections.end(), v.section) == sections.end())
            sections.push_back(v.section);
    for (const std::string& section : sections)
    {
        text += "        <Section name=\"" + section + "\">\n";
        for (const Stored& v : values)
            if (v.section == section)
                text += "            <ProfileData key=\"" + v.key + "\" value=\"" + v.value + "\"/>\n";
        text += "        </Section>\n";
    }
    return text + "    </Profile>\n</Profiles>\n";
}

ProgressTest::ProgressTest()
{
    // The store is the process's one: forget the player of an earlier test.
    m_prof.RenameProfile(L"");
    m_prof.Clear();
}

ProgressTest::~ProgressTest()
{
    m_prof.Clear();
}

void ProgressTest::LoadStore(const std::vector<Stored>& values, const std::string& player)
{
    m_data.WriteProfiles(ProfilesText(player, values));
    m_prof.RenameProfile(L"");
    m_prof.Clear();
    m_prof.Load();
}

} // namespace progress_test
