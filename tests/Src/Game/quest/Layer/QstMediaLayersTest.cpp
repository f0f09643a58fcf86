/*
 * Checks movies, videos and random sounds as quest layers, first alone and then inside a loaded
 * scene. XML is read into a description, a runtime layer takes the description over, a change from
 * hidden to shown starts it, and DoUpdate moves it to its end, where the end action group is run
 * through the owner. All movies share one game-wide flag that says one is playing, so end,
 * release, restore and deletion each have to give it back. Saved state goes through small XML
 * elements that a second layer reads.
 */
#include "QuestTest.h"

#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstMovieLayer.h"
#include "Src/Game/quest/Layer/QstSoundLayer.h"
#include "Src/Game/quest/Layer/QstVideoLayer.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionData.h"
#include "Support/FakeRender.h"

#include <tinyxml.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace
{

using namespace Sexy;
using quest_test::Element;
using quest_test::Frame;
using quest_test::QuestTest;
using quest_test::TheGame;
using quest_test::TheRender;

// A saved layer element: written by a layer, then read back by another.
struct Saved
{
    // The writer begins without an element. One appears only when a layer writes something, which
    // a test uses to tell that nothing was saved.
    Saved() : writer("Layer", QstXmlErrorCallback()) {}
    // The element made while writing is deleted here, because the writer does not do it; deleting
    // null is harmless when nothing was written.
    ~Saved() { delete writer.GetElement(); }
    std::string Attribute(const char* name) const
    {
        const char* text = writer.GetElement() ? writer.GetElement()->Attribute(name) : nullptr;
        return text ? text : "<none>";
    }
    // Looks at the writer's element without copying it, so a reader is usable only as long as this
    // object lives.
    QstXmlElement Reader() const { return QstXmlElement(writer.GetElement(), QstXmlErrorCallback()); }
    QstXmlElement writer;
};

// The owner of the layers under test: "box.play", recording the groups it is asked to run and
// keeping the descriptions registered with it.
struct Owner : QstLayerListener, QstLayerDataListener
{
    // The item and state name that end groups are built from: "box.play" gives
    // "box.play_OnMovieEnd".
    std::wstring DoGetLayerOwnerDesc() override { return L"box.play"; }
    bool DoLayerRegActionData(QstActionData* data) override
    {
        // Takes ownership of the description, and the true below tells the caller that it was
        // accepted.
        registered.emplace_back(data);
        return true;
    }
    render::Image* DoLayerTakeTexture(const std::wstring&) override { return nullptr; }
    // Only notes the name and runs nothing, so a test can count how often a group was asked for.
    void DoLayerRunAction(const std::wstring& group) override { runs.push_back(group); }
    std::vector<std::wstring> Registered() const
    {
        std::vector<std::wstring> names;
        for (const auto& d : registered)
            names.push_back(d->GetName());
        return names;
    }

    std::vector<std::unique_ptr<QstActionData>> registered;
    std::vector<std::wstring> runs;
};

// A close-up's pictures: box/lid already holds one quest layer.
struct Pictures
{
    Pictures()
    {
        // After the name come the z-order and the position, then the size. The expected positions
        // rest on these corners: (100, 50) for back and (120, 60) for lid.
        table.records.push_back({L"box/back", 500, 100, 50, 200, 100});
        table.records.push_back({L"box/lid", 600, 120, 60, 50, 40});
        // The lid holds one layer, so a new one after it gets 600 + 1 and one before it 600 - 1,
        // while the empty back gives exactly 500. The table points into this same object, so a
        // copied Pictures would point at the old one's member.
        table.records[1].fieldLayers.push_back(&earlier);
    }
    QstFieldLayer earlier{nullptr};
    SLoadLayers table;
};

// Reads one element into a description of the kind; the runtime layer owns it.
template <class Data> struct Read
{
    // The description is made with new and not deleted here, so a test has to give it to a layer.
    // That layer, declared after the Read, is destroyed first.
    Read(Owner& owner, const std::string& xml) : element(xml), data(new Data(&owner, 0))
    {
        // The read writes the layer's position into position and may enter field in the picture
        // table, so all of these have to live as long as the Read itself.
        ok = data->DoParce(element.View(), pictures.table, L"", &position, &field);
    }
    Element element;
    Pictures pictures;
    QstFieldLayer field{nullptr};
    math::Point2<float> position{0.0f, 0.0f};
    Data* data;
    bool ok = false;
};

// The x of the first vertex of each replayed draw, rounded.
std::vector<int> DrawnX()
{
    std::vector<int> xs;
    // Draws without vertices are skipped. Adding 0.5 undoes the half-pixel shift of the replayed
    // vertices, so the results are plain screen positions.
    for (const auto& d : TheRender().draws)
        if (!d.vertices.empty())
            xs.push_back(int(std::lround(d.vertices[0].x + 0.5f)));
    return xs;
}

// The box the replayed draws cover: left, top, right, bottom.
std::vector<int> DrawnBox()
{
    // The limits start inside out, so the first vertex replaces all four. If nothing was drawn,
    // the result is an impossible box with left far beyond right, which cannot match an expected
    // one.
    float l = 1e9f, t = 1e9f, r = -1e9f, b = -1e9f;
    for (const auto& d : TheRender().draws)
        for (const auto& v : d.vertices)
        {
            l = std::min(l, v.x + 0.5f), t = std::min(t, v.y + 0.5f);
            r = std::max(r, v.x + 0.5f), b = std::max(b, v.y + 0.5f);
        }
    return {int(std::lround(l)), int(std::lround(t)), int(std::lround(r)), int(std::lround(b))};
}

void Draw(QstLayer& layer, const math::Transform2D& transform)
{
    // No distortion mesh is passed. When Frame returns, the draws can be read from TheRender.
    Frame([&](render::Graphics& g) { layer.DoDraw(&g, transform, nullptr); });
}

// Hidden, then shown: the show that starts a layer.
void Show(QstLayer& layer)
{
    // A layer is made shown, and showing it again would change nothing. The hide comes first so
    // that the second call is a real change, and both are immediate so no fade is left over.
    layer.SetVisible(false, true);
    layer.SetVisible(true, true);
}

class MediaLayers : public QuestTest
{
protected:
    MediaLayers()
    {
        namespace fs = std::filesystem;
        // Makes data.dat as well, which the recursive copy of the movie folder below needs as its
        // parent.
        fs::create_directories("data.dat/video");
        fs::copy(QUEST_MOVIE_FIXTURES_DIR "/movie", "data.dat/movie", fs::copy_options::recursive);
        fs::copy_file(QUEST_VIDEO_FIXTURE, "data.dat/video/clip.ogv");
        // The game object is shared between tests, so the flag is put into a known state before
        // each one.
        gGame->mMoviePlaying = false;
    }
    ~MediaLayers() override
    {
        // Runs after the test body has destroyed its layers. A flag still set, or an animation
        // still in the resource manager, means that a movie did not let go of what it took.
        EXPECT_FALSE(gGame->mMoviePlaying) << "the movie flag outlived the movies";
        EXPECT_EQ(resource::ResourceManager::Instance()->GetCount<animation::AnimData>(), 0u);
    }
    // Counts the log entries that contain the text anywhere, so tests need not repeat whole
    // messages.
    size_t LogLinesWith(const std::wstring& text) const
    {
        return size_t(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                                    [&](const std::wstring& e)
                                    { return e.find(text) != std::wstring::npos; }));
    }

    Owner m_owner;
    quest_test::FakeActionKind m_fake;
};

// ---- movies

TEST_F(MediaLayers, MovieReadingPlacesItNextToItsAnchor)
{
    const struct
    {
        const char* xml;
        bool ok;
        std::vector<std::string> reports;
        // One away from the anchor's 600 for the lid, which already holds a layer, and the
        // anchor's own 500 for the back, which holds none.
        int zOrder;
        // Stays (0, 0) unless align_layer names a picture layer; the lid then gives its corner
        // (120, 60). The anchor named by insert_after sets only the order.
        float x, y;
    } cases[] = {
        {"<Movie movie_name=\"tiny\" insert_after=\"box/lid\"/>", true, {}, 601, 0, 0},
        {"<Movie movie_name=\"tiny\" insert_before=\"box/lid\"/>", true, {}, 599, 0, 0},
        {"<Movie movie_name=\"tiny\" insert_before=\"box/back\"/>", true, {}, 500, 0, 0},
        {"<Movie movie_name=\"tiny\" insert_after=\"box/lid\" align_layer=\"box/lid\"/>",
         true,
         {},
         601,
         120,
         60},
        {"<Movie insert_after=\"box/lid\"/>", false, {"Attribute \"movie_name\" not found"}, 0, 0, 0},
        {"<Movie movie_name=\"/etc/tiny\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"movie_name\" names \"/etc/tiny\", which leaves the game's data"},
         0,
         0,
         0},
        {"<Movie movie_name=\"\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"movie_name\" not found"},
         0,
         0,
         0},
        {"<Movie movie_name=\"tiny\" insert_after=\"box/lid\" insert_before=\"box/back\"/>",
         false,
         {"Use only one of \"insert_after\" and \"insert_before\" attributes"},
         0,
         0,
         0},
        {"<Movie movie_name=\"tiny\"/>",
         false,
         {"\"insert_after\" and \"insert_before\" attributes not found"},
         0,
         0,
         0},
        {"<Movie movie_name=\"tiny\" insert_after=\"box/lid\" align_layer=\"box/gone\"/>",
         false,
         {"Psd layer \"box/gone\" for movie pos not found"},
         0,
         0,
         0},
        {"<Movie movie_name=\"tiny\" insert_after=\"box/gone\"/>",
         false,
         {"Psd layer \"box/gone\"not found"},
         0,
         0,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Read<QstMovieLayerData> read(m_owner, c.xml);
        // Made even when the read failed, since this layer is what deletes the description.
        QstMovieLayer layer(&m_owner, read.data);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.element.reports, c.reports);
        // Whether the anchor was found or not, the movie stays out of bounding rectangles.
        if (c.ok || c.reports.front().find("Psd layer \"box/gone\"not") == 0)
        {
            // Taking front() of the reports is valid here: it is reached only for rows that
            // failed, and each of those expects one report.
            EXPECT_TRUE(read.data->DoIsIgnoreBRect());
        }
        if (!c.ok)
            continue;
        EXPECT_EQ(read.data->m_zOrder, c.zOrder);
        EXPECT_EQ(read.position.x, c.x);
        EXPECT_EQ(read.position.y, c.y);
        // A movie takes no clicks: it is disabled and not seen by the mouse, although its own
        // point test below says yes to every point.
        EXPECT_TRUE(read.data->m_isDisabled);
        EXPECT_FALSE(read.data->m_isMouseVisible);
        EXPECT_FALSE(read.data->DoIsInVisibleGroup(L"g", L"box/"));
        EXPECT_EQ(read.data->DoGetStringDesc(), L"tiny");
        EXPECT_EQ(read.data->GetFilePath(), L"data.dat/movie/tiny.scn");
        EXPECT_TRUE(layer.DoIsPointVisible(-5, 9000));
        EXPECT_TRUE(read.data->m_endGroupName.empty()) << "no children, no end group";
    }
}

// The group's name is the owner's name with "_OnMovieEnd" added. The group is registered first,
// then each child under that name with a two-digit number from 00.
TEST_F(MediaLayers, MovieEndGroupIsNamedAfterItsOwner)
{
    Read<QstMovieLayerData> read(
        m_owner, "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"><Fake/><Fake/></Movie>");
    QstMovieLayer layer(&m_owner, read.data);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.data->m_endGroupName, L"box.play_OnMovieEnd");
    EXPECT_EQ(m_owner.Registered(),
              (std::vector<std::wstring>{L"box.play_OnMovieEnd", L"box.play_OnMovieEnd_00",
                                         L"box.play_OnMovieEnd_01"}));
}

TEST_F(MediaLayers, MoviePlaysOnceToItsEndAndDrawsAroundTheScreenCentre)
{
    Read<QstMovieLayerData> read(m_owner,
                                 "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"><Fake/></Movie>");
    QstMovieLayer layer(&m_owner, read.data);
    ASSERT_TRUE(read.ok);
    // Never shown: nothing is loaded, nothing moves.
    layer.DoUpdate(5.0f);
    EXPECT_EQ(read.data->GetSceneLayer(), nullptr);

    Show(layer);
    ASSERT_NE(read.data->GetSceneLayer(), nullptr);
    EXPECT_TRUE(read.data->m_isLoaded);
    EXPECT_TRUE(read.data->GetSceneLayer()->IsPlaying());
    EXPECT_TRUE(gGame->mMoviePlaying);

    // Cards b (z -2, x +10) and a (z -1, x -30) around (512, 384), back to front, whatever the
    // field's transform says.
    math::Transform2D elsewhere;
    // Moved and scaled on purpose. The cards must still land at 512 + 10 = 522 and 512 - 30 = 482,
    // with the farther card drawn first.
    elsewhere.Translate(300.0f, 200.0f);
    elsewhere.Scale(2.0f, 2.0f);
    Draw(layer, elsewhere);
    EXPECT_EQ(DrawnX(), (std::vector<int>{522, 482}));

    // Three steps of 0.25 s reach 0.75 of the movie's one second. The fourth, after the loop,
    // reaches 1.0, which ends it, frees the flag and runs the group within the same update.
    for (int update = 1; update <= 3; ++update)
    {
        layer.DoUpdate(0.25f);
        EXPECT_FALSE(layer.IsEnded()) << update;
        EXPECT_TRUE(gGame->mMoviePlaying) << update;
    }
    layer.DoUpdate(0.25f);
    EXPECT_TRUE(layer.IsEnded());
    EXPECT_FALSE(gGame->mMoviePlaying);
    EXPECT_EQ(m_owner.runs, (std::vector<std::wstring>{L"box.play_OnMovieEnd"}));
    for (int i = 0; i < 3; ++i)
        layer.DoUpdate(0.25f);
    // Hiding and showing would start a movie that had not ended. For an ended one the player stays
    // at its last time, 1.0, and the group is not run a second time.
    Show(layer);
    layer.DoUpdate(0.25f);
    EXPECT_EQ(m_owner.runs.size(), 1u) << "the end group runs once and an ended movie is not started again";
    EXPECT_FALSE(gGame->mMoviePlaying);
    EXPECT_EQ(read.data->GetSceneLayer()->GetTime(), 1.0f);
}

TEST_F(MediaLayers, MovieEndsAtOnceWhenItsCloseUpHides)
{
    Read<QstMovieLayerData> read(m_owner,
                                 "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"><Fake/></Movie>");
    QstMovieLayer layer(&m_owner, read.data);
    // Not playing yet: left as it is.
    layer.CreateActionEnd();
    EXPECT_FALSE(layer.IsEnded());
    Show(layer);
    layer.DoUpdate(0.25f);
    // While the movie plays, the same call jumps from 0.25 to the end at 1.0 and gives the flag
    // back. Repeating it, or updating afterwards, must not run the group again.
    layer.CreateActionEnd();
    EXPECT_TRUE(layer.IsEnded());
    EXPECT_FALSE(gGame->mMoviePlaying);
    EXPECT_EQ(read.data->GetSceneLayer()->GetTime(), 1.0f);
    layer.CreateActionEnd();
    layer.DoUpdate(0.25f);
    EXPECT_EQ(m_owner.runs, (std::vector<std::wstring>{L"box.play_OnMovieEnd"}));
}

TEST_F(MediaLayers, MovieStateSavedMidPlayResumesAtItsFrame)
{
    Saved saved;
    {
        Read<QstMovieLayerData> read(m_owner, "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"/>");
        QstMovieLayer layer(&m_owner, read.data);
        Show(layer);
        // Half of the movie. The time is saved as "0.5" with play set, and no end attribute is
        // written while the movie still runs.
        layer.DoUpdate(0.5f);
        ASSERT_TRUE(layer.DoSaveToProfile(saved.writer));
        EXPECT_EQ(saved.Attribute("play"), "1");
        EXPECT_EQ(saved.Attribute("frame"), "0.5");
        EXPECT_EQ(saved.Attribute("end"), "<none>");
    }
    EXPECT_FALSE(gGame->mMoviePlaying) << "deleting a playing movie gives the flag back";

    Read<QstMovieLayerData> read(m_owner, "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"/>");
    QstMovieLayer layer(&m_owner, read.data);
    QstXmlElement reader = saved.Reader();
    // There is no Show before it: loading the saved state is enough to load the movie, put it at
    // 0.5 and start it, which also takes the flag.
    ASSERT_TRUE(layer.DoLoadFromProfile(reader));
    ASSERT_NE(read.data->GetSceneLayer(), nullptr);
    EXPECT_EQ(read.data->GetSceneLayer()->GetTime(), 0.5f);
    EXPECT_TRUE(read.data->GetSceneLayer()->IsPlaying());
    EXPECT_TRUE(gGame->mMoviePlaying);
    // Half a second is left, so the first quarter must not end it and the second must. A movie
    // started over would still be running after both.
    layer.DoUpdate(0.25f);
    EXPECT_FALSE(layer.IsEnded());
    layer.DoUpdate(0.25f);
    EXPECT_TRUE(layer.IsEnded()) << "the rest of the movie, not all of it";
}

TEST_F(MediaLayers, MovieThatEndedStaysEndedAcrossSavesAndReleases)
{
    const struct
    {
        const char* what;
        bool release;
        // One update of 2 s runs past the one-second movie and the saved time is 2, not cut to 1.
        // With the resources released there is no player left to give a time, and "0" is written.
        const char* frame;
    } cases[] = {{"saved as it ended", false, "2"}, {"saved after its resources went", true, "0"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Saved saved;
        {
            Read<QstMovieLayerData> read(m_owner, "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"/>");
            auto* layer = new QstMovieLayer(&m_owner, read.data);
            QstFieldLayer field(layer);
            Show(*layer);
            layer->DoUpdate(2.0f);
            ASSERT_TRUE(layer->IsEnded());
            // The end has to be remembered by the layer itself, since the player that reached it
            // is deleted by the release.
            if (c.release)
            {
                field.ReleaseResources();
                EXPECT_EQ(read.data->GetSceneLayer(), nullptr);
                // Requested again: the movie stands at its end instead of starting over.
                field.LoadResources();
                Show(*layer);
                layer->DoUpdate(0.1f);
                EXPECT_FALSE(gGame->mMoviePlaying);
                EXPECT_EQ(read.data->GetSceneLayer()->GetTime(), 1.0f);
                // Released again, so that the save below happens without a player and has to take
                // the end from the layer.
                field.ReleaseResources();
            }
            ASSERT_TRUE(layer->DoSaveToProfile(saved.writer));
            EXPECT_EQ(saved.Attribute("play"), "0");
            EXPECT_EQ(saved.Attribute("end"), "1");
            EXPECT_EQ(saved.Attribute("frame"), c.frame);
        }
        // Restored where the state shows it again first, as a scene's restore does.
        Read<QstMovieLayerData> read(m_owner, "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"/>");
        QstMovieLayer layer(&m_owner, read.data);
        // The show starts the new movie and takes the flag. The load after it has to stop that
        // movie again, which is why both the end and the flag are checked.
        Show(layer);
        ASSERT_TRUE(gGame->mMoviePlaying);
        QstXmlElement reader = saved.Reader();
        ASSERT_TRUE(layer.DoLoadFromProfile(reader));
        EXPECT_TRUE(layer.IsEnded());
        EXPECT_FALSE(gGame->mMoviePlaying);
        Show(layer);
        layer.DoUpdate(0.5f);
        EXPECT_FALSE(gGame->mMoviePlaying);
    }
    EXPECT_TRUE(m_owner.runs.empty()) << "the movies had no end group";
}

TEST_F(MediaLayers, ReleasingAPlayingMovieGivesTheMovieFlagBack)
{
    Read<QstMovieLayerData> read(m_owner,
                                 "<Movie movie_name=\"tiny\" insert_after=\"box/lid\"><Fake/></Movie>");
    auto* layer = new QstMovieLayer(&m_owner, read.data);
    QstFieldLayer field(layer);
    Show(*layer);
    ASSERT_TRUE(gGame->mMoviePlaying);
    // Losing its resources is not an end: the flag comes back and the player is gone, but the end
    // group must not run, not even at the long update that follows.
    field.ReleaseResources();
    EXPECT_FALSE(gGame->mMoviePlaying);
    EXPECT_EQ(read.data->GetSceneLayer(), nullptr);
    layer->DoUpdate(2.0f);
    EXPECT_TRUE(m_owner.runs.empty());
}

TEST_F(MediaLayers, MovieThatCannotLoadDrawsNothingAndNeverEnds)
{
    // Three ways to fail: a file cut short, a movie whose library is absent and a name without a
    // file. Each must look the same from outside.
    for (const char* name : {"truncated", "lost_library", "missing"})
    {
        SCOPED_TRACE(name);
        // The log is shared by the three rounds, so each one counts from where it found it.
        const size_t before = LogLinesWith(L"cannot be loaded");
        Read<QstMovieLayerData> read(m_owner, std::string("<Movie movie_name=\"") + name +
                                                  "\" insert_after=\"box/lid\"><Fake/></Movie>");
        auto* layer = new QstMovieLayer(&m_owner, read.data);
        QstFieldLayer field(layer);
        Show(*layer);
        EXPECT_EQ(read.data->GetSceneLayer(), nullptr);
        EXPECT_TRUE(read.data->m_isLoaded) << "not tried again until released";
        EXPECT_FALSE(gGame->mMoviePlaying);
        EXPECT_EQ(LogLinesWith(L"cannot be loaded"), before + 1);
        // Shown, updated and told to end, the movie must neither log again nor count as ended. The
        // loaded flag holds further attempts back until a release clears it.
        Show(*layer);
        layer->DoUpdate(5.0f);
        layer->CreateActionEnd();
        EXPECT_FALSE(layer->IsEnded());
        Draw(*layer, math::Transform2D());
        EXPECT_TRUE(TheRender().draws.empty());
        EXPECT_EQ(LogLinesWith(L"cannot be loaded"), before + 1);
        // After a release the next show tries again.
        field.ReleaseResources();
        Show(*layer);
        EXPECT_EQ(LogLinesWith(L"cannot be loaded"), before + 2);
        Saved saved;
        layer->DoSaveToProfile(saved.writer);
        EXPECT_EQ(saved.Attribute("play"), "0");
        EXPECT_EQ(saved.Attribute("end"), "<none>");
    }
    EXPECT_TRUE(m_owner.runs.empty());
}

// ---- videos

TEST_F(MediaLayers, VideoReadingTakesItsPlaceAndScale)
{
    const struct
    {
        const char* xml;
        bool ok;
        std::vector<std::string> reports;
        int zOrder;
        // The x and y attributes are added to the corner of align_layer when there is one: 10 +
        // 100 = 110 and 20 + 50 = 70 with the back. The scales are 1 when left out.
        float x, y, sx, sy;
    } cases[] = {
        {"<Video video_name=\"clip.ogv\" x=\"10\" y=\"20\" insert_after=\"box/lid\"/>",
         true,
         {},
         601,
         10,
         20,
         1,
         1},
        {"<Video video_name=\"clip.ogv\" x=\"10\" y=\"20\" scale_x=\"2\" scale_y=\"0.5\" "
         "insert_before=\"box/lid\"/>",
         true,
         {},
         599,
         10,
         20,
         2,
         0.5f},
        {"<Video video_name=\"clip.ogv\" x=\"10\" y=\"20\" insert_after=\"box/lid\" "
         "align_layer=\"box/back\"/>",
         true,
         {},
         601,
         110,
         70,
         1,
         1},
        {"<Video video_name=\"../../outside/clip.ogv\" x=\"1\" y=\"2\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"video_name\" names \"../../outside/clip.ogv\", which leaves the game's data"},
         0,
         0,
         0,
         0,
         0},
        {"<Video x=\"1\" y=\"2\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"video_name\" not found"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" y=\"2\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"x\" not found"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" x=\"1\" insert_after=\"box/lid\"/>",
         false,
         {"Attribute \"y\" not found"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" x=\"1\" y=\"2\" insert_after=\"box/lid\" "
         "insert_before=\"box/lid\"/>",
         false,
         {"Use only one of \"insert_after\" and \"insert_before\" attributes"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" x=\"1\" y=\"2\"/>",
         false,
         {"\"insert_after\" and \"insert_before\" attributes not found"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" x=\"1\" y=\"2\" insert_after=\"box/lid\" align_layer=\"box/gone\"/>",
         false,
         {"Psd layer \"box/gone\" for video pos not found"},
         0,
         0,
         0,
         0,
         0},
        {"<Video video_name=\"clip.ogv\" x=\"1\" y=\"2\" insert_after=\"box/gone\"/>",
         false,
         {"Psd layer \"box/gone\"not found"},
         0,
         0,
         0,
         0,
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Read<QstVideoLayerData> read(m_owner, c.xml);
        QstVideoLayer layer(&m_owner, true, read.data);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.element.reports, c.reports);
        if (!c.ok)
            continue;
        EXPECT_EQ(read.data->m_zOrder, c.zOrder);
        EXPECT_EQ(read.position.x, c.x);
        EXPECT_EQ(read.position.y, c.y);
        EXPECT_EQ(read.data->m_xScale, c.sx);
        EXPECT_EQ(read.data->m_yScale, c.sy);
        EXPECT_EQ(read.data->DoGetStringDesc(), L"clip.ogv");
        EXPECT_FALSE(read.data->DoIsInVisibleGroup(L"g", L""));
        // No point belongs to a video, while a movie claims every point.
        EXPECT_FALSE(layer.DoIsPointVisible(0, 0));
        EXPECT_TRUE(layer.IsPlaying());
    }
    // The end group works as for movies, with "_OnVideoDone" as its ending and the first child
    // numbered 00.
    Read<QstVideoLayerData> read(m_owner,
                                 "<Video video_name=\"clip.ogv\" x=\"0\" y=\"0\" insert_after=\"box/lid\">"
                                 "<Fake/></Video>");
    QstVideoLayer layer(&m_owner, false, read.data);
    EXPECT_EQ(read.data->m_endGroupName, L"box.play_OnVideoDone");
    EXPECT_EQ(m_owner.Registered(),
              (std::vector<std::wstring>{L"box.play_OnVideoDone", L"box.play_OnVideoDone_00"}));
}

TEST_F(MediaLayers, VideoPlaysWhereTheSceneFilePlacesItAndEndsOnce)
{
    Read<QstVideoLayerData> read(m_owner, "<Video video_name=\"clip.ogv\" x=\"10\" y=\"20\" scale_x=\"2\" "
                                          "scale_y=\"0.5\" insert_after=\"box/lid\"><Fake/></Video>");
    auto* layer = new QstVideoLayer(&m_owner, false, read.data);
    // Copied by hand, as no scene is there to place the layer.
    layer->m_x = read.position.x;
    layer->m_y = read.position.y;
    QstFieldLayer field(layer);
    field.LoadResources();
    ASSERT_NE(read.data->GetPlayer(), nullptr);
    // The size comes from the opened video, before its first frame is decoded, and is the unscaled
    // one.
    EXPECT_EQ(read.data->m_width, 64.0f);
    EXPECT_EQ(read.data->m_height, 48.0f);

    // The field's transform has its origin at the centre of the layer's box.
    math::Transform2D centre;
    // Half of 64 by 48 added to the place (10, 20). The centre uses the unscaled size, although
    // the picture is drawn scaled.
    centre.Translate(10.0f + 32.0f, 20.0f + 24.0f);
    Draw(*layer, centre);
    EXPECT_TRUE(TheRender().draws.empty()) << "nothing before the first frame";
    // Hidden, it does not advance.
    layer->SetVisible(false, true);
    layer->DoUpdate(0.1f);
    EXPECT_EQ(read.data->GetPlayer()->GetFrameIndex(), 0u);
    // Shown again, since a hidden video stands still: the update just before this left it at frame
    // 0.
    layer->SetVisible(true, true);
    layer->DoUpdate(0.1f);
    EXPECT_GT(read.data->GetPlayer()->GetFrameIndex(), 0u);
    Draw(*layer, centre);
    // The scale works from the top left corner and not from the centre: 64 * 2 = 128 to the right
    // of 10 and 48 * 0.5 = 24 below 20.
    EXPECT_EQ(DrawnBox(), (std::vector<int>{10, 20, 10 + 128, 20 + 24}));
    EXPECT_EQ(TheRender().draws.front().texture, read.data->GetImage()->GetTexture());

    // Ten frames at 25 a second: over after 0.4 s.
    for (int i = 0; i < 10; ++i)
        layer->DoUpdate(0.04f);
    EXPECT_FALSE(layer->IsPlaying());
    EXPECT_EQ(m_owner.runs, (std::vector<std::wstring>{L"box.play_OnVideoDone"}));
    layer->DoUpdate(1.0f);
    Draw(*layer, centre);
    EXPECT_TRUE(TheRender().draws.empty()) << "an ended video draws nothing";
    EXPECT_EQ(m_owner.runs.size(), 1u);
}

TEST_F(MediaLayers, VideoKeepsItsPlayFlagInTheSceneState)
{
    Read<QstVideoLayerData> read(m_owner,
                                 "<Video video_name=\"clip.ogv\" x=\"0\" y=\"0\" insert_after=\"box/lid\"/>");
    QstVideoLayer layer(&m_owner, false, read.data);
    // The saved attribute is the opposite of the field: a video that is not stopped writes "1".
    const struct
    {
        bool stopped;
        const char* saved;
    } writes[] = {{false, "1"}, {true, "0"}};
    for (const auto& w : writes)
    {
        layer.m_isStopped = w.stopped;
        Saved saved;
        ASSERT_TRUE(layer.DoSaveToProfile(saved.writer));
        EXPECT_EQ(saved.Attribute("is_play"), w.saved);
    }
    // An element without is_play leaves the field as it was, so it is tried from both values. With
    // the attribute, the starting value is the opposite of the result, so the read has to change
    // it.
    const struct
    {
        const char* xml;
        bool before, after;
    } reads[] = {
        {"<Layer is_play=\"1\"/>", true, false},
        {"<Layer is_play=\"0\"/>", false, true},
        {"<Layer/>", true, true},
        {"<Layer/>", false, false},
    };
    for (const auto& r : reads)
    {
        SCOPED_TRACE(r.xml);
        Element e(r.xml);
        layer.m_isStopped = r.before;
        QstXmlElement view = e.View();
        ASSERT_TRUE(layer.DoLoadFromProfile(view));
        EXPECT_EQ(layer.m_isStopped, r.after);
    }
    // A stopped video does not play when shown.
    layer.m_isStopped = true;
    // Loaded by hand, so that the frame index of 0 below comes from the stopped flag and not from
    // a missing player.
    read.data->DoLoadResources();
    Show(layer);
    layer.DoUpdate(1.0f);
    EXPECT_EQ(read.data->GetPlayer()->GetFrameIndex(), 0u);
    EXPECT_TRUE(m_owner.runs.empty());
}

TEST_F(MediaLayers, VideoThatCannotBeOpenedLogsOnceAndNeverEnds)
{
    // Begins with the mark of an Ogg page, so it fails further on than a file that is absent.
    TempTree::Write("data.dat/video/broken.ogv", "OggS and nothing more");
    for (const char* name : {"gone.ogv", "broken.ogv"})
    {
        SCOPED_TRACE(name);
        const size_t before = LogLinesWith(L"cannot be opened");
        Read<QstVideoLayerData> read(m_owner,
                                     std::string("<Video video_name=\"") + name +
                                         "\" x=\"0\" y=\"0\" insert_after=\"box/lid\"><Fake/></Video>");
        auto* layer = new QstVideoLayer(&m_owner, false, read.data);
        QstFieldLayer field(layer);
        // Each round asks for the load directly and then updates by a second. Only the first
        // attempt may log, and the video never reaches an end, so its group must not run.
        for (int i = 0; i < 3; ++i)
        {
            read.data->DoLoadResources();
            layer->DoUpdate(1.0f);
        }
        EXPECT_EQ(read.data->GetPlayer(), nullptr);
        EXPECT_EQ(LogLinesWith(L"cannot be opened"), before + 1);
        EXPECT_TRUE(layer->IsPlaying()) << "it never ends";
        Draw(*layer, math::Transform2D());
        EXPECT_TRUE(TheRender().draws.empty());
    }
    EXPECT_TRUE(m_owner.runs.empty());
}

// ---- random sounds

TEST_F(MediaLayers, RandomSoundReadingKeepsTheNamedSounds)
{
    const struct
    {
        const char* xml;
        bool ok;
        std::vector<std::string> reports;
        // Only Sound children with a sound_name are kept, in their order. The Other element and
        // the nameless Sound are passed over without a report. The bytes C3 A4 are UTF-8 and come
        // out as the one letter U+00E4.
        std::vector<std::wstring> names;
    } cases[] = {
        {"<SoundRnd time1=\"2\" time2=\"1\"><Sound sound_name=\"drip\"/><Other sound_name=\"x\"/>"
         "<Sound/><Sound sound_name=\"w\xC3\xA4ve\"/></SoundRnd>",
         true,
         {},
         {L"drip", L"w\u00e4ve"}},
        {"<SoundRnd time1=\"2\" time2=\"1\"/>", true, {}, {}},
        {"<SoundRnd time2=\"1\"><Sound sound_name=\"drip\"/></SoundRnd>",
         false,
         {"Attribute \"time1\" not found"},
         {}},
        {"<SoundRnd time1=\"1\"/>", false, {"Attribute \"time2\" not found"}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.xml);
        Read<QstMultiSoundLayerData> read(m_owner, c.xml);
        QstMultiSoundLayer layer(&m_owner, read.data);
        EXPECT_EQ(read.ok, c.ok);
        EXPECT_EQ(read.element.reports, c.reports);
        if (!c.ok)
            continue;
        EXPECT_EQ(read.data->m_soundNames, c.names);
        EXPECT_EQ(read.data->DoGetStringDesc(), c.names.empty() ? L"" : c.names.front());
        // The picture's first layer takes it, above what it holds.
        EXPECT_EQ(read.data->m_zOrder, 500);
        EXPECT_EQ(read.pictures.table.records[0].fieldLayers, (std::vector<QstFieldLayer*>{&read.field}));
        EXPECT_EQ(read.position.x, 0.0f);
        EXPECT_FALSE(layer.DoIsPointVisible(0, 0));
        EXPECT_FALSE(read.data->DoIsInVisibleGroup(L"g", L""));
    }
    // Without pictures it is read all the same.
    Element e("<SoundRnd time1=\"2\" time2=\"1\"/>");
    SLoadLayers empty;
    // Here the description is a local without a runtime layer. With no pictures and no field to
    // enter, the read has to succeed and simply skip the placing.
    QstMultiSoundLayerData data(&m_owner, 0);
    EXPECT_TRUE(data.DoParce(e.View(), empty, L"", nullptr, nullptr));
}

TEST_F(MediaLayers, RandomSoundStepsThroughItsListAfterAFixedWait)
{
    Read<QstMultiSoundLayerData> read(m_owner,
                                      "<SoundRnd time1=\"2\" time2=\"0\"><Sound sound_name=\"a\"/>"
                                      "<Sound sound_name=\"b\"/><Sound sound_name=\"c\"/></SoundRnd>");
    QstMultiSoundLayer layer(&m_owner, read.data);
    // Nothing moves before DoShow: a new layer is stopped, so its index stays 0 whatever time
    // passes.
    layer.DoUpdate(1.0f);
    EXPECT_EQ(layer.m_soundIndex, 0) << "created stopped";
    layer.DoShow();
    std::vector<int> indices;
    // The wait is 0 before the first step, so one second is enough. After that the count goes 1,
    // 2, 3, and only 3 is more than 2 s, so each index stays for three updates and wraps from 2 to
    // 0.
    for (int i = 0; i < 10; ++i)
    {
        layer.DoUpdate(1.0f);
        indices.push_back(layer.m_soundIndex);
    }
    // The first update steps at once; then a step whenever more than 2 s were counted.
    EXPECT_EQ(indices, (std::vector<int>{1, 1, 1, 2, 2, 2, 0, 0, 0, 1}));

    // A copy shares the wait: its step draws the wait the original compares against.
    std::unique_ptr<QstLayer> copy(layer.Duplicate());
    auto* twin = static_cast<QstMultiSoundLayer*>(copy.get());
    EXPECT_EQ(twin->m_soundIndex, 0);
    EXPECT_TRUE(twin->m_isStopped);
    // Changes the description that both layers use, but the new value counts only when the next
    // wait is drawn.
    read.data->m_time1 = 5.0f;
    twin->DoShow();
    // 2.5 s is more than the 2 s still in force, so the twin steps and draws the new wait of 5 s
    // into the shared description.
    twin->DoUpdate(2.5f);
    EXPECT_EQ(twin->m_soundIndex, 1);
    EXPECT_EQ(read.data->m_nextSwitch, 5.0f);
    // The original had just stepped and counts 2.5 s as well. Against its old wait of 2 s it would
    // step now; against the twin's 5 s it stays.
    layer.DoUpdate(2.5f);
    EXPECT_EQ(layer.m_soundIndex, 1) << "the original now waits the copy's 5 s";
}

TEST_F(MediaLayers, RandomSoundWaitsStayWithinTheirBounds)
{
    // A fixed seed makes the drawn waits the same on each run.
    TheGame()->SeedRandom(31);
    Read<QstMultiSoundLayerData> read(m_owner, "<SoundRnd time1=\"1\" time2=\"0.5\"><Sound sound_name=\"a\"/>"
                                               "<Sound sound_name=\"b\"/></SoundRnd>");
    QstMultiSoundLayer layer(&m_owner, read.data);
    layer.DoShow();
    const float dt = 0.01f;
    // Uses up the immediate first step, so the counting below starts at the beginning of a full
    // wait.
    layer.DoUpdate(dt);
    float counted = 0.0f, shortest = 1e9f, longest = 0.0f;
    int steps = 0, last = layer.m_soundIndex;
    // 30 s in all. With waits of at most about 1.5 s that makes at least 19 steps, comfortably
    // above the 15 asked for.
    for (int i = 0; i < 3000; ++i)
    {
        layer.DoUpdate(dt);
        counted += dt;
        if (layer.m_soundIndex == last)
            continue;
        EXPECT_EQ(layer.m_soundIndex, 1 - last) << "two names alternate";
        last = layer.m_soundIndex;
        shortest = std::min(shortest, counted), longest = std::max(longest, counted);
        counted = 0.0f;
        ++steps;
    }
    EXPECT_GT(steps, 15);
    EXPECT_GE(shortest, 1.0f);
    // A step comes only at the first update past the wait, so the count may exceed the longest
    // wait, 1 + 0.5 s, by one dt; the second dt leaves room for rounding.
    EXPECT_LE(longest, 1.5f + 2 * dt);
    EXPECT_GT(longest - shortest, 0.1f) << "the extra wait is drawn anew";
}

TEST_F(MediaLayers, RandomSoundSavesWhetherItRunsAndItsTime)
{
    Read<QstMultiSoundLayerData> read(m_owner, "<SoundRnd time1=\"5\" time2=\"0\"/>");
    QstMultiSoundLayer layer(&m_owner, read.data);
    {
        Saved saved;
        ASSERT_TRUE(layer.DoSaveToProfile(saved.writer));
        EXPECT_EQ(saved.writer.GetElement(), nullptr) << "stopped at time 0 writes nothing";
    }
    // An empty list never steps.
    layer.DoShow();
    // More than the wait of 5 s, yet with no names neither the index nor the time moves.
    layer.DoUpdate(10.0f);
    EXPECT_EQ(layer.m_soundIndex, 0);
    EXPECT_EQ(layer.m_time, 0.0f);

    read.data->m_soundNames = {L"a", L"b"};
    // The first update with names steps at once and sets the time back to 0. The next adds 1.5 s,
    // below the wait of 5 s, so 1.5 is what gets saved.
    layer.DoUpdate(0.5f);
    layer.DoUpdate(1.5f);
    Saved saved;
    ASSERT_TRUE(layer.DoSaveToProfile(saved.writer));
    EXPECT_EQ(saved.Attribute("play"), "1");
    EXPECT_EQ(saved.Attribute("time"), "1.5");

    // Has its own empty description, so what it shows afterwards can only come from the saved
    // element.
    QstMultiSoundLayer restored(&m_owner, new QstMultiSoundLayerData(&m_owner, 0));
    QstXmlElement reader = saved.Reader();
    ASSERT_TRUE(restored.DoLoadFromProfile(reader));
    EXPECT_FALSE(restored.m_isStopped);
    EXPECT_EQ(restored.m_time, 1.5f);
    // It is loaded into a layer that is running, so the missing play attribute has to stop it.
    Element stopped("<Layer time=\"0.25\" idx=\"0\"/>");
    QstXmlElement view = stopped.View();
    ASSERT_TRUE(restored.DoLoadFromProfile(view));
    EXPECT_TRUE(restored.m_isStopped) << "only the presence of play counts";
    EXPECT_EQ(restored.m_time, 0.25f);
}

// A plain sound needs only its name. Unlike a random sound it enters no picture's list, and its
// copy shares the description.
TEST_F(MediaLayers, PlainSoundLayerNamesOneSound)
{
    Read<QstSoundLayerData> read(m_owner, "<Sound sound=\"bell\"/>");
    QstSoundLayer layer(&m_owner, read.data);
    EXPECT_TRUE(read.ok);
    EXPECT_EQ(read.data->DoGetStringDesc(), L"bell");
    EXPECT_TRUE(read.data->DoIsIgnoreBRect());
    EXPECT_TRUE(read.pictures.table.records[0].fieldLayers.empty()) << "it takes no picture layer";
    EXPECT_FALSE(layer.DoIsPointVisible(0, 0));
    std::unique_ptr<QstLayer> copy(layer.Duplicate());
    EXPECT_EQ(copy->GetData(), read.data);
    Read<QstSoundLayerData> missing(m_owner, "<Sound/>");
    QstSoundLayer other(&m_owner, missing.data);
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.element.reports, (std::vector<std::string>{"Attribute \"sound\" not found"}));
}

// ---- inside a scene

TEST_F(MediaLayers, StateElementsMakeMoviesVideosAndRandomSounds)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/door", 100, 200, 50, 80, 1}});
    WriteScene("hall",
               "<Scene ambient_sounds=\"x\"><Item name=\"tv\"><State name=\"normal\" image=\"main/door\">"
               "<Movie movie_name=\"tiny\" insert_after=\"main/door\"><Fake/></Movie>"
               "<Video video_name=\"clip.ogv\" x=\"5\" y=\"6\" insert_before=\"main/door\"/>"
               "<SoundRnd time1=\"1\" time2=\"1\"><Sound sound_name=\"hum\"/></SoundRnd>"
               "</State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
    QstScene scene(L"hall");
    ASSERT_TRUE(scene.Init()) << scene.GetLoadError();
    QstItemState* state = scene.GetItem(L"tv")->GetState(L"normal");
    // The door picture comes first, then the three children in the order of the file, which is why
    // the walk below starts at the second layer.
    ASSERT_EQ(state->m_layers.size(), 4u);
    auto it = std::next(state->m_layers.begin());
    EXPECT_NE(dynamic_cast<QstMovieLayer*>((*it++)->GetLayer()), nullptr);
    EXPECT_NE(dynamic_cast<QstVideoLayer*>((*it++)->GetLayer()), nullptr);
    EXPECT_NE(dynamic_cast<QstMultiSoundLayer*>((*it)->GetLayer()), nullptr);
    // The movie takes the whole state out of bounding rectangles.
    EXPECT_TRUE(state->m_isIgnoreBRect);
    EXPECT_EQ(state->GetBRect(), SRect{});
    // The scene knows the end group under item and state, "tv.normal", with the ending added.
    EXPECT_NE(scene.GetActionData(L"tv.normal_OnMovieEnd"), nullptr);
}

TEST_F(MediaLayers, AMovieTheItemStartsWithWaitsForItsStateToBeEnteredOrASavedPlay)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0},
                          {"set/back", 100, 100, 300, 200, 1},
                          {"set/tv", 150, 150, 50, 40, 2}});
    WriteScene("hall",
               "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\"/>"
               "<Field name=\"set\" mask=\"set/\" type=\"1\"><Item name=\"tv\"><State name=\"normal\" "
               "image=\"set/tv\"><Movie movie_name=\"tiny\" insert_after=\"set/tv\"/></State></Item></Field>"
               "</Scene>");
    const struct
    {
        const char* what;
        // Put into the element with idx "1", the movie's place in the state after the picture at
        // 0.
        const char* saved; // the movie's saved layer, or none
        bool playing;
        // Only the row saved while playing moves: 0.5 from the save and 0.25 from the first update
        // give 0.75.
        float time;
        bool replays; // the state left and entered again plays it from its start (not once it ended)
    } cases[] = {
        {"a fresh scene", nullptr, false, 0.0f, true},
        {"saved before it started", "play=\"0\" frame=\"0\"", false, 0.0f, true},
        {"saved playing", "play=\"1\" frame=\"0.5\"", true, 0.75f, false},
        {"saved ended", "play=\"0\" end=\"1\" frame=\"1\"", false, 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        QstScene scene(L"hall");
        ASSERT_TRUE(scene.Init()) << scene.GetLoadError();
        QstItem* tv = scene.GetItem(L"tv");
        QstItemState* state = tv->GetState(L"normal");
        ASSERT_EQ(state->m_layers.size(), 2u);
        auto* movie = dynamic_cast<QstMovieLayer*>(state->m_layers.back()->GetLayer());
        ASSERT_NE(movie, nullptr);
        if (c.saved)
        {
            Element e(std::string("<State><Layer ") + c.saved + " idx=\"1\"/></State>");
            // Only this state is restored, with no scene profile involved. Of the saved rows, just
            // the one with play set starts the movie.
            ASSERT_TRUE(state->LoadFromProfile(e.View()));
        }
        scene.GetField(L"main")->Update(0.25f);
        scene.GetField(L"set")->Update(0.25f);
        // May be null, since a movie that has not been started need not be loaded; the check below
        // covers that.
        const layer::SceneLWLayer* player = movie->m_movieData->GetSceneLayer();
        EXPECT_EQ(player && player->IsPlaying(), c.playing);
        EXPECT_EQ(gGame->mMoviePlaying, c.playing);
        if (c.playing)
        {
            EXPECT_FLOAT_EQ(player->GetTime(), c.time);
        }
        // Enough to finish the movie that stood at 0.75, while one that waits must still not have
        // started. So at this point the ended rows are those that do not replay.
        scene.GetField(L"set")->Update(1.0f);
        EXPECT_EQ(movie->IsEnded(), !c.replays);
        EXPECT_FALSE(gGame->mMoviePlaying);

        // Leaving the state and coming back enters it properly, which starts a waiting movie from
        // 0 and leaves an ended one alone.
        ASSERT_TRUE(tv->SetState(L"off", true));
        ASSERT_TRUE(tv->SetState(L"normal", true));
        // Fetched again, because entering the state may have loaded the movie only now.
        player = movie->m_movieData->GetSceneLayer();
        EXPECT_EQ(gGame->mMoviePlaying, c.replays);
        if (gGame->mMoviePlaying)
        {
            EXPECT_FLOAT_EQ(player->GetTime(), 0.0f);
            scene.GetField(L"set")->Update(1.0f);
            EXPECT_TRUE(movie->IsEnded());
            EXPECT_FALSE(gGame->mMoviePlaying);
        }
    }
}

TEST_F(MediaLayers, AMovieStillToWatchOffersItsStatesClickToTheHint)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/tv", 100, 200, 50, 80, 1}});
    const struct
    {
        const char* what;
        const char* state;
        // Seconds played before the hint is asked. With 0 the state is not entered again and the
        // movie still waits; 2 is past the end of the movie.
        float played;
        // One step as long as the movie has not ended, also for a state without any click actions,
        // and none afterwards.
        size_t steps;
        const wchar_t* popup;
        const wchar_t* target;
    } cases[] = {
        {"waiting, opens a close-up", "<OnClick><Fake hit=\"5\" text=\"set\"/></OnClick>", 0.0f, 1, L"set",
         L""},
        {"playing, leads away", "<OnClick><Fake hit=\"1\" scene=\"yard\"/></OnClick>", 0.5f, 1, L"", L"yard"},
        {"whatever the hit code", "", 0.5f, 1, L"", L""},
        {"ended", "<OnClick><Fake hit=\"5\" text=\"set\"/></OnClick>", 2.0f, 0, L"", L""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        WriteScene("hall", std::string("<Scene ambient_sounds=\"x\"><Item name=\"tv\"><State name=\"normal\">"
                                       "<Movie movie_name=\"tiny\" insert_after=\"main/tv\"/>") +
                               c.state + "</State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
        QstScene scene(L"hall");
        ASSERT_TRUE(scene.Init()) << scene.GetLoadError();
        QstItem* tv = scene.GetItem(L"tv");
        // The state has no image, so the movie is its first layer.
        QstFieldItemLayer* fieldLayer = tv->GetState(L"normal")->m_layers.front();
        if (c.played > 0.0f)
        {
            // Entered again, the start state plays its movie.
            tv->SetState(L"off", true);
            tv->SetState(L"normal", true);
            scene.GetField(L"main")->Update(c.played);
        }
        SAvailClicks clicks;
        SAvailUses uses;
        // The last argument comes back as the depth of the step, which is why 3 is expected below.
        fieldLayer->DoGetAvailSteps({}, clicks, uses, true, 3);
        ASSERT_EQ(clicks.size(), c.steps);
        EXPECT_TRUE(uses.empty());
        if (!c.steps)
            continue;
        const SAvailClick& step = clicks.front();
        EXPECT_TRUE(step.layerClick);
        EXPECT_EQ(step.layer, fieldLayer);
        EXPECT_EQ(step.state, scene.GetItem(L"tv")->GetState(L"normal"));
        EXPECT_EQ(step.popupField, c.popup);
        EXPECT_EQ(step.targetScene, c.target);
        EXPECT_EQ(step.depth, 3);
    }

    // A state with no_hint offers nothing, and a movie has no force_hint.
    WriteScene("hall",
               "<Scene ambient_sounds=\"x\"><Item name=\"tv\"><State name=\"normal\" no_hint=\"1\">"
               "<Movie movie_name=\"tiny\" insert_after=\"main/tv\"/><OnClick><Fake hit=\"3\"/></OnClick>"
               "</State></Item><Field name=\"main\" mask=\"main/\"/></Scene>");
    // The state has a click action and a waiting movie, which would give a step above, so only
    // no_hint can account for the empty list.
    QstScene quiet(L"hall");
    ASSERT_TRUE(quiet.Init());
    SAvailClicks clicks;
    SAvailUses uses;
    quiet.GetItem(L"tv")->GetState(L"normal")->m_layers.front()->DoGetAvailSteps({}, clicks, uses, true, 0);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(MediaLayers, SceneStateKeepsTheMovieFrameAndItsEnd)
{
    WritePicture("hall", {{"main/bg", 0, 0, 1024, 768, 0}, {"main/tv", 100, 200, 50, 80, 1}});
    WriteScene("hall",
               "<Scene ambient_sounds=\"x\"><Item name=\"tv\"><State name=\"normal\" image=\"main/tv\"/>"
               "<State name=\"play\"><Movie movie_name=\"tiny\" insert_after=\"main/tv\"/></State></Item>"
               "<Field name=\"main\" mask=\"main/\"/></Scene>");
    // The profile is one shared object. It is emptied here against leftovers from other tests and
    // again at the end, so this scene's state does not reach later ones.
    Prof::Instance()->Clear();
    // The cast is not checked at run time and relies on the scene text above, where the movie is
    // the only child of the "play" state.
    const auto movieOf = [](QstScene& scene)
    {
        return static_cast<QstMovieLayer*>(
            scene.GetItem(L"tv")->GetState(L"play")->m_layers.front()->GetLayer());
    };
    const auto sceneTime = [&](QstScene& scene)
    { return movieOf(scene)->m_movieData->GetSceneLayer()->GetTime(); };
    {
        QstScene scene(L"hall");
        ASSERT_TRUE(scene.Init());
        scene.GetItem(L"tv")->SetState(L"play", true);
        ASSERT_TRUE(gGame->mMoviePlaying);
        // Moves the movie alone to the middle, so the saved frame is exactly 0.5. The scene is
        // destroyed at the end of the block, which has to free the flag.
        movieOf(scene)->DoUpdate(0.5f);
        scene.SaveToProfile();
    }
    EXPECT_FALSE(gGame->mMoviePlaying);
    {
        // Restored, the state shows again (which starts the movie) and then the layer resumes.
        QstScene scene(L"hall");
        ASSERT_TRUE(scene.Init());
        scene.LoadFromProfile();
        EXPECT_EQ(scene.GetItem(L"tv")->GetStateName(), L"play");
        EXPECT_EQ(sceneTime(scene), 0.5f);
        EXPECT_TRUE(gGame->mMoviePlaying);
        // The other half: 0.5 restored and 0.5 added reach the end only if the saved frame was
        // used.
        movieOf(scene)->DoUpdate(0.5f);
        EXPECT_TRUE(movieOf(scene)->IsEnded());
        // The scene gives its pictures back before it is saved, as the oldest of three does.
        scene.LoadResources();
        // Deletes the player before the save, so the end written to the profile has to come from
        // the layer. The last scene then reads it back as ended with the flag free.
        scene.ReleaseResources();
        scene.SaveToProfile();
    }
    QstScene scene(L"hall");
    ASSERT_TRUE(scene.Init());
    scene.LoadFromProfile();
    EXPECT_TRUE(movieOf(scene)->IsEnded());
    EXPECT_FALSE(gGame->mMoviePlaying) << "an ended movie is not played again";
    Prof::Instance()->Clear();
}

} // namespace
