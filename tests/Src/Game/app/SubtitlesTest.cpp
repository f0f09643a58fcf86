/*
 * Checks how subtitle text becomes timed lines, which line is current as the clock moves, how
 * opaque a line is at a given moment and where it is anchored. Parsing goes from whole strings to
 * a table of expected fields. The timing test keeps one object through rising clock values, so
 * each step builds on the one before. The fade and anchor checks fill items by hand and need
 * neither text nor clock.
 */
#include "Src/Game/app/Subtitles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

struct Line
{
    float start;
    float end;
    int x, y, width;
    int red, green, blue;
    std::string id;
};

const std::string kWhite = "255,255,255, 0,1.5, 0,4, 112,600,800,0, intro_1,";
// Start and end each take two fields, minutes then seconds, so 1,0.5 is expected as 60.5. The 7
// before the id is a field that no expectation compares.
const std::string kRed = "200,10,20, 0,2, 1,0.5, 10,20,300,7, intro_2,";

} // namespace

TEST(SubtitlesParse, RecordsReadTheSameInEveryLayoutTheFileMayHave)
{
    const Line white{1.5f, 4.0f, 112, 600, 800, 255, 255, 255, "intro_1"};
    const Line red{2.0f, 60.5f, 10, 20, 300, 200, 10, 20, "intro_2"};
    const struct
    {
        const char* name;
        std::string text;
        std::vector<Line> want;
    } cases[] = {
        {"one record", kWhite, {white}},
        // The line break after the last comma starts no record.
        {"records on their own lines", kWhite + "\n" + kRed + "\n", {white, red}},
        {"CRLF after the last record", kWhite + "\r\n" + kRed + "\r\n\r\n", {white, red}},
        {"CRLF line ends", kWhite + "\r\n" + kRed, {white, red}},
        {"stray commas between records", ",," + kWhite + " , ,\t," + kRed + ",,", {white, red}},
        {"tabs and spaces around fields", "\t255 ,255,\t255,0 , 1.5,0,4,112,600,800,0,\tintro_1 \t,", {white}},
        // Without the comma after its id the text id runs on into the next record's fields.
        {"no comma after the id", "255,255,255,0,1.5,0,4,112,600,800,0,intro_1 255,1",
         {{1.5f, 4.0f, 112, 600, 800, 255, 255, 255, "intro_1 255"}, {0, 0, 0, 0, 0, 1, 0, 0, ""}}},
        {"a record cut short", kWhite + "9,8,7,0,1", {white, {1.0f, 0, 0, 0, 0, 9, 8, 7, ""}}},
        {"empty", "", {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::vector<SubtitlesItem> got = Subtitles::Parse(c.text);
        // A wrong count has to stop the test here, because the loop below indexes the expected
        // lines by the size of the result.
        ASSERT_EQ(got.size(), c.want.size());
        for (size_t i = 0; i < got.size(); ++i)
        {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(got[i].start, c.want[i].start);
            EXPECT_FLOAT_EQ(got[i].end, c.want[i].end);
            EXPECT_EQ(got[i].x, c.want[i].x);
            EXPECT_EQ(got[i].y, c.want[i].y);
            EXPECT_EQ(got[i].width, c.want[i].width);
            EXPECT_EQ(got[i].red, c.want[i].red);
            EXPECT_EQ(got[i].green, c.want[i].green);
            EXPECT_EQ(got[i].blue, c.want[i].blue);
            EXPECT_EQ(got[i].id, c.want[i].id);
        }
    }
}

TEST(SubtitlesTiming, TheCurrentLineFollowsTheClockAndKeepsTheLastOneBetweenLines)
{
    Subtitles subtitles;
    // The second line overlaps the first; the third comes after a gap.
    subtitles.SetText("1,1,1,0,1,0,3,0,0,10,0,a, 1,1,1,0,2,0,4,0,0,10,0,b, 1,1,1,0,6,0,7,0,0,10,0,c,");
    const struct
    {
        float to;
        int current;
    } steps[] = {{0.5f, -1}, {1.5f, 0}, {2.5f, 0}, {3.5f, 1}, {5.0f, 1}, {6.5f, 2}, {8.0f, 2}};
    for (const auto& s : steps)
    {
        // Update takes a step, not a time, so the step is the target less the present clock: 1.0
        // to go from 0.5 to 1.5.
        subtitles.Update(s.to - subtitles.GetClock());
        EXPECT_EQ(subtitles.GetCurrent(), s.current) << "at " << s.to;
    }
}

TEST(SubtitlesTiming, LinesFadeHalfASecondAtBothEndsAndShortOnesNeverReachFullOpacity)
{
    SubtitlesItem long_line;
    long_line.start = 1.5f;
    long_line.end = 4.0f;
    SubtitlesItem short_line;
    short_line.start = 1.0f;
    short_line.end = 1.6f;
    // The fade-in is judged first. The short line lasts 0.6 s: at 1.49 it has 0.49 / 0.5 = 0.98,
    // and at 1.5 it drops to the fade-out's 0.1 / 0.5 = 0.2.
    const struct
    {
        const SubtitlesItem* line;
        float clock;
        float alpha;
    } cases[] = {{&long_line, 1.5f, 0.0f}, {&long_line, 1.75f, 0.5f}, {&long_line, 2.0f, 1.0f},
                 {&long_line, 3.0f, 1.0f}, {&long_line, 3.75f, 0.5f}, {&long_line, 4.0f, 0.0f},
                 {&short_line, 1.25f, 0.5f}, {&short_line, 1.49f, 0.98f}, {&short_line, 1.5f, 0.2f},
                 {&short_line, 1.6f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(Subtitles::Alpha(*c.line, c.clock), c.alpha, 1e-4f) << c.clock;

    SubtitlesItem box;
    box.x = 112;
    box.y = 600;
    box.width = 800;
    int x = 0;
    int y = 0;
    // The anchor is the middle of the box's top edge: 112 + 800 / 2 = 512.
    Subtitles::Anchor(box, x, y);
    EXPECT_EQ(x, 512);
    EXPECT_EQ(y, 600);
    box.width = 801;
    box.x = -11;
    // 801 / 2 is cut to 400, and -11 + 400 gives 389.
    Subtitles::Anchor(box, x, y);
    EXPECT_EQ(x, 389) << "the half is an integer";
}

TEST(SubtitlesFile, AMissingFileLoadsNothingAndAnEmptyOneHasNoLines)
{
    Subtitles missing(L"data.dat/video/no_such.txt");
    EXPECT_FALSE(missing.IsLoaded());
    EXPECT_FALSE(missing.HasLines());
    missing.Update(1.0f);
    EXPECT_EQ(missing.GetClock(), 0.0f) << "a clock that is not loaded stands still";

    Subtitles empty;
    empty.SetText(" , ,");
    EXPECT_TRUE(empty.IsLoaded());
    EXPECT_FALSE(empty.HasLines());
}
