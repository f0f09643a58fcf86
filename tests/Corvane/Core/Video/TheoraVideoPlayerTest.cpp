/*
 * Plays Theora videos through the player and checks which frame reaches the image at which time,
 * and when the end is reported. Time is handed to Update as a step in seconds, with no sleeping,
 * so exact tick numbers can be expected. Update decodes what is due and writes it into a
 * FakeImage, whose texture counts uploads and locks and tells from its pixels which step it shows.
 * The end comes back through a listener, which counts calls so that a second report would be
 * noticed. The later tests cover failed opens, image failures, damaged files, data packs and files
 * from another encoder.
 */
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/TempTree.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"
#include "VideoTestSupport.h"
#include "Support/NeedsTool.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{

using namespace video::test;

class DoneCounter : public video::TheoraVideoListener
{
public:
    void OnVideoDone(video::TheoraVideoPlayer* player) override
    {
        ++calls;
        last = player;
    }
    int calls = 0;
    video::TheoraVideoPlayer* last = nullptr;
};

// Frees the player from inside the callback, as the game does.
class DeletingListener : public video::TheoraVideoListener
{
public:
    // Runs inside the player's own Update, so after this call Update must not touch the player's
    // members again. Clearing the pointer is what tells the test loop to stop.
    void OnVideoDone(video::TheoraVideoPlayer* player) override
    {
        ++calls;
        EXPECT_EQ(player, owned);
        delete player;
        owned = nullptr;
    }
    video::TheoraVideoPlayer* owned = nullptr;
    int calls = 0;
};

constexpr float kTick = 1.0f / 60.0f;

// Which frame of a 25 fps video is shown at which of the 1/60 s ticks, and when the end is reported.
TEST(TheoraVideoPlayer, PacesA25FpsVideoAt60Hz)
{
    DoneCounter done;
    video::TheoraVideoPlayer player(&done);
    ASSERT_EQ(player.Open(Wide(FixturePath("steps"))), CV_OK);
    ASSERT_EQ(player.GetWidth(), 64);
    ASSERT_EQ(player.GetHeight(), 48);
    EXPECT_EQ(player.GetFrameTime(), 0.04f);
    FakeImage target(64, 48);

    // Frame k is due once (k + 1) x 0.04 s have passed.
    const std::vector<std::pair<int, int>> expected = {{3, 0},  {5, 1},  {8, 2},   {10, 3},
                                                       {12, 4}, {15, 5}, {17, 6},  {20, 7},
                                                       {22, 8}, {24, 9}, {27, 10}, {29, 11}};
    // Pairs of tick and shown step. Frame 0 is due at 0.04 s, which is 2.4 ticks, so it appears at
    // tick 3; frame 11 is due at 0.48 s, 28.8 ticks, so at tick 29.
    std::vector<std::pair<int, int>> shown;
    int doneAt = 0;
    for (int tick = 1; tick <= 40; ++tick)
    {
        // Comparing the upload count before and after finds the ticks that brought a new frame; a
        // repeated upload of the same frame would add a pair and fail the comparison.
        const int uploads = target.texture->updates;
        ASSERT_EQ(player.Update(kTick, target.image), CV_OK) << "tick " << tick;
        if (target.texture->updates != uploads)
            shown.emplace_back(tick, target.texture->ShownStep());
        // Keeps the first tick only. The end is noticed when a thirteenth frame falls due: 13 x
        // 0.04 s is 31.2 ticks, so tick 32, and the eight ticks left would reveal a second report.
        if (done.calls && !doneAt)
            doneAt = tick;
    }
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(doneAt, 32) << "the thirteenth frame would be due at 0.52 s";
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(done.last, &player);
    EXPECT_TRUE(player.IsFinished());
    EXPECT_EQ(target.texture->ShownStep(), 11) << "the image keeps the last frame";
}

TEST(TheoraVideoPlayer, OneUpdateDecodesEveryDueFrameAndShowsTheLast)
{
    struct Case
    {
        float dt;
        int uploads, shownStep, decoded, done;
    };
    // Columns after the step are uploads, shown step (-1 for none), decoded frames and end
    // reports. In 0.3 s seven frames fall due (0.3 / 0.04 = 7.5), the last being frame 6. In 10 s
    // 250 would be due but the file has 12, so the end is reported and nothing is uploaded.
    const Case cases[] = {
        {0.01f, 0, -1, 0, 0}, // less than a frame time: nothing happens
        {0.1f, 1, 1, 2, 0},   // frames 0 and 1 are due; only 1 is converted and uploaded
        {0.3f, 1, 6, 7, 0},
        {10.0f, 0, -1, 12, 1}, // the data ends before the last due frame
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.dt);
        DoneCounter done;
        video::TheoraVideoPlayer player(&done);
        ASSERT_EQ(player.Open(Wide(FixturePath("steps"))), CV_OK);
        FakeImage target(64, 48);
        EXPECT_EQ(player.Update(c.dt, target.image), CV_OK);
        EXPECT_EQ(target.texture->updates, c.uploads);
        if (c.shownStep >= 0)
        {
            EXPECT_EQ(target.texture->ShownStep(), c.shownStep);
        }
        else
        {
            EXPECT_EQ(target.texture->At(0, 0), FakeVideoTexture::kUnwritten);
        }
        EXPECT_EQ(done.calls, c.done);
        // The stream is asked only in the rows where the video goes on; the decoded column plays
        // no part in the 10 s row.
        if (!c.done)
        {
            EXPECT_EQ(player.GetStream()->GetDecodedFrameCount(), c.decoded);
        }
    }
}

TEST(TheoraVideoPlayer, DoneIsReportedOnceAndLaterUpdatesDoNothing)
{
    for (const char* name : {"steps", "steps_audio"})
    {
        SCOPED_TRACE(name);
        DoneCounter done;
        video::TheoraVideoPlayer player(&done);
        ASSERT_EQ(player.Open(Wide(FixturePath(name))), CV_OK);
        FakeImage target(64, 48);
        // 100 ticks are about 1.67 s, far beyond the end at 0.52 s, so most of these updates reach
        // a finished player.
        for (int tick = 0; tick < 100; ++tick)
            EXPECT_EQ(player.Update(kTick, target.image), CV_OK);
        EXPECT_EQ(done.calls, 1);
        EXPECT_EQ(target.texture->updates, 12);
        EXPECT_EQ(player.Update(1.0f, target.image), CV_OK);
        EXPECT_EQ(target.texture->updates, 12);
        EXPECT_EQ(done.calls, 1);
    }
}

TEST(TheoraVideoPlayer, ListenerMayDeleteThePlayer)
{
    DeletingListener listener;
    listener.owned = new video::TheoraVideoPlayer(&listener);
    ASSERT_EQ(listener.owned->Open(Wide(FixturePath("steps"))), CV_OK);
    FakeImage target(64, 48);
    // The pointer is checked before each update because the listener clears it in the middle of
    // one.
    for (int tick = 0; tick < 100 && listener.owned; ++tick)
        listener.owned->Update(kTick, target.image);
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.owned, nullptr);
}

TEST(TheoraVideoPlayer, NothingPlaysWithoutASuccessfulOpen)
{
    // One counter serves all three players, so the zero checked further down covers each of them.
    DoneCounter done;
    FakeImage target(64, 48);
    video::TheoraVideoPlayer fresh(&done);
    EXPECT_EQ(fresh.GetWidth(), 0);
    EXPECT_EQ(fresh.GetHeight(), 0);
    EXPECT_EQ(fresh.Update(1.0f, target.image), CV_OK);

    video::TheoraVideoPlayer failed(&done);
    EXPECT_EQ(failed.Open(L"no/such/video.ogv"), CV_FAIL);
    EXPECT_EQ(failed.Open(Wide(FixturePath("audio_only"))), CV_FAIL);
    EXPECT_EQ(failed.Update(1.0f, target.image), CV_OK);
    EXPECT_EQ(failed.GetFrameTime(), 0.06f) << "a failed Open changes nothing of the clock";

    // A player that was playing and then fails to open another file stops; it is not left waiting
    // on a stream that is gone.
    video::TheoraVideoPlayer reopened(&done);
    ASSERT_EQ(reopened.Open(Wide(FixturePath("steps"))), CV_OK);
    // Moves the clock to 0.1 s and uploads once, so there is old state that the failed and the
    // later successful Open must drop.
    EXPECT_EQ(reopened.Update(0.1f, target.image), CV_OK);
    EXPECT_EQ(reopened.Open(L"no/such/video.ogv"), CV_FAIL);
    EXPECT_TRUE(reopened.IsFinished());
    const int uploads = target.texture->updates;
    for (int tick = 0; tick < 100; ++tick)
        EXPECT_EQ(reopened.Update(kTick, target.image), CV_OK);
    EXPECT_EQ(target.texture->updates, uploads);
    EXPECT_EQ(done.calls, 0);

    // And a new successful Open starts over.
    ASSERT_EQ(reopened.Open(Wide(FixturePath("steps"))), CV_OK);
    // From a clock at zero only frame 0 is due at 0.05 s. Had the earlier 0.1 s been kept, 0.15 s
    // would have made frame 2 the last one due.
    EXPECT_EQ(reopened.Update(0.05f, target.image), CV_OK);
    EXPECT_EQ(target.texture->ShownStep(), 0);
}

// The image the player writes into: lockable or not, smaller or larger than the coded frame.
TEST(TheoraVideoPlayer, WritesIntoTheImageWithoutOverrunningIt)
{
    struct Case
    {
        const char* what;
        int width, height;
        bool lockable;
        int pitchPixels;
    };
    const Case cases[] = {
        {"exact, uploaded", 64, 32, false, 0},   {"exact, locked with a wider pitch", 64, 32, true, 70},
        {"smaller, uploaded", 20, 10, false, 0}, {"smaller, locked", 20, 10, true, 24},
        {"larger, uploaded", 80, 40, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        video::TheoraVideoPlayer player(nullptr);
        ASSERT_EQ(player.Open(Wide(FixturePath("odd_size"))), CV_OK); // coded 64 x 32
        FakeImage target(c.width, c.height, c.lockable, c.pitchPixels);
        ASSERT_EQ(player.Update(0.05f, target.image), CV_OK);
        // A frame reaches the image by one way only: written straight into a lockable texture,
        // with one unlock for its lock, or uploaded once.
        EXPECT_EQ(target.texture->updates, c.lockable ? 0 : 1);
        EXPECT_EQ(target.texture->locks, c.lockable ? 1 : 0);
        EXPECT_EQ(target.texture->unlocks, c.lockable ? 1 : 0);
        // Walks the pitch instead of the width, so the padding at the end of each locked row
        // (columns 64 to 69 for a pitch of 70) is checked too.
        const int pitch = target.texture->pitchPixels;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < pitch; ++x)
            {
                const uint32_t p = target.texture->At(x, y);
                // Only the overlap of image and coded frame gets pixels: 20 x 10 in the smaller
                // image, 64 x 32 in the larger. The converter sets alpha to 255, which tells a
                // written pixel from an untouched or blank one.
                if (x < std::min(c.width, 64) && y < std::min(c.height, 32))
                    ASSERT_EQ(p >> 24, 255u) << x << "," << y;
                else if (c.lockable)
                    ASSERT_EQ(p, FakeVideoTexture::kUnwritten) << x << "," << y;
                else
                    ASSERT_EQ(p, 0u) << x << "," << y << ": outside the frame the upload is blank";
            }
    }
}

TEST(TheoraVideoPlayer, ImageFailuresAreReturnedWithoutAdvancing)
{
    struct Case
    {
        const char* what;
        bool lockable;
        // A pointer to a member, so that each row names the failure flag to switch on and off in
        // its own texture.
        bool FakeVideoTexture::*failure;
    };
    const Case cases[] = {
        {"update", false, &FakeVideoTexture::failUpdate},
        {"lock", true, &FakeVideoTexture::failLock},
        {"unlock", true, &FakeVideoTexture::failUnlock},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        video::TheoraVideoPlayer player(nullptr);
        ASSERT_EQ(player.Open(Wide(FixturePath("steps"))), CV_OK);
        FakeImage target(64, 48, c.lockable);
        target.texture->*c.failure = true;
        // 0.05 s makes just frame 0 due, so the failure hits the first frame.
        EXPECT_EQ(player.Update(0.05f, target.image), CV_FAIL);
        EXPECT_EQ(player.GetFrameIndex(), 0u);
        target.texture->*c.failure = false;
        // The failed frame was consumed: the next one due is decoded and shown.
        EXPECT_EQ(player.Update(0.0f, target.image), CV_OK);
        // The clock still stands at 0.05 s, so a step of 0 is enough for another try. The stream
        // has moved on to its second frame while the index counts only the one that was shown,
        // hence step 1 with index 1.
        EXPECT_EQ(player.GetFrameIndex(), 1u);
        EXPECT_EQ(target.texture->ShownStep(), 1);
    }
}

TEST(TheoraVideoPlayer, DamagedFilesEndTheVideoOnce)
{
    TempTree tree;
    const std::string motion = ReadBytes(FixturePath("motion"));
    WriteBytes("cut.ogv", motion.substr(0, motion.size() * 2 / 3));
    WriteBytes("damaged.ogv", WithDamagedPages(motion, motion.size() / 2, true));
    for (const char* name : {"cut.ogv", "damaged.ogv"})
    {
        SCOPED_TRACE(name);
        DoneCounter done;
        video::TheoraVideoPlayer player(&done);
        ASSERT_EQ(player.Open(Wide(name)), CV_OK);
        FakeImage target(64, 48);
        // The results of the updates are left unchecked here; what counts is that some frames
        // appear and that the end is still reported, once.
        for (int tick = 0; tick < 200; ++tick)
            player.Update(kTick, target.image);
        EXPECT_EQ(done.calls, 1);
        EXPECT_GT(target.texture->updates, 0);
        EXPECT_LE(target.texture->updates, 24);
    }

    // With a frame rate numerator of 0 no frame time can be worked out, so Open has to refuse the
    // file.
    WriteBytes("no_rate.ogv", WithIdHeaderField(ReadBytes(FixturePath("steps")), kFpsNumeratorOffset, 0));
    video::TheoraVideoPlayer player(nullptr);
    EXPECT_EQ(player.Open(L"no_rate.ogv"), CV_FAIL);
}

TEST(TheoraVideoPlayer, PlaysFromInsideADataPack)
{
    TempTree tree;
    std::filesystem::create_directories("src/video");
    std::filesystem::copy_file(FixturePath("steps_audio"), "src/video/01_Intro.ogv");
    const std::string command = std::string(CVPACK_TOOL) + " src data.dat.dat > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    // Maps the path prefix, slash included, to the pack file, so that the Open below finds the
    // video inside it.
    file::FileManager::Instance()->archives[L"data.dat/"] = L"data.dat.dat";

    DoneCounter done;
    video::TheoraVideoPlayer player(&done);
    ASSERT_EQ(player.Open(L"data.dat/video/01_Intro.ogv"), CV_OK);
    FakeImage target(player.GetWidth(), player.GetHeight());
    // A tick is shorter than a frame time, so no two frames fall due together and each of the
    // twelve is shown, in order.
    std::vector<int> steps;
    for (int tick = 0; tick < 60 && !done.calls; ++tick)
    {
        const int uploads = target.texture->updates;
        player.Update(kTick, target.image);
        if (target.texture->updates != uploads)
            steps.push_back(target.texture->ShownStep());
    }
    EXPECT_EQ(steps, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    EXPECT_EQ(done.calls, 1);
    // The file manager is shared by the whole process, so the mapping must not stay behind for
    // later tests.
    file::FileManager::Instance()->archives.clear();
}

TEST(TheoraVideoPlayer, PlaysAnotherEncodersFile)
{
    CORVANE_NEEDS_TOOL(std::system("command -v ffmpeg > /dev/null 2>&1") == 0, "ffmpeg");
    TempTree tree;
    // 2 s at 25 frames per second give the 50 uploads expected below.
    const std::string encode =
        "ffmpeg -v error -y -f lavfi -i testsrc2=size=320x240:rate=25 -t 2 -c:v libtheora out.ogv";
    ASSERT_EQ(std::system(encode.c_str()), 0) << encode;
    DoneCounter done;
    video::TheoraVideoPlayer player(&done);
    ASSERT_EQ(player.Open(L"out.ogv"), CV_OK);
    FakeImage target(player.GetWidth(), player.GetHeight());
    int ticks = 0;
    // The limit ends the loop should the end never be reported.
    while (!done.calls && ticks < 1000)
    {
        ASSERT_EQ(player.Update(kTick, target.image), CV_OK);
        ++ticks;
    }
    EXPECT_EQ(done.calls, 1);
    EXPECT_EQ(target.texture->updates, 50);
    // The end is noticed when a 51st frame falls due: 51 x 0.04 s = 2.04 s, or 122.4 ticks, so
    // tick 123.
    EXPECT_EQ(ticks, 123) << "51 frame times of 0.04 s at 60 Hz";
}

} // namespace
