/*
 * Checks how close-up fields show and work their close and skip buttons, and how a minigame field
 * starts, counts down to its skip, wins and keeps its state in a profile. A fixture writes the
 * interface frame and a picture, then builds a scene around the fields a test passes as XML. The
 * tests drive a field by hand: load its resources, show it, update it or send it mouse calls,
 * release it; the buttons exist between the load and the release. State is turned into text and
 * back, so that a test can carry it into a newly built scene.
 */
#include "QuestTest.h"

#include "Corvane/Core/File/IniXml.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/Layer/QstFieldMinigame.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <tinyxml.h>

#include <memory>

namespace
{

using namespace Sexy;

using RunScene = quest_test::RunRecordingScene;

// A layer belongs to the field whose mask begins its name, so "mg/back" and "mg/piece" go to a
// field with the mask "mg/". The fixture owns the scene that was loaded last, and the fields and
// buttons reached through it live no longer than that scene.
class CloseUps : public quest_test::QuestTest
{
protected:
    CloseUps()
    {
        // The interface set is opened once per process: open this test's own.
        GameControllerCommon::Instance()->DeletePictureSets();
        // The close picture at (700, 600), 40 by 30 pixels, is what the expected button positions
        // below are worked out from: half its size, (20, 15), leads from its corner to its centre.
        EXPECT_TRUE(test::WriteLayerFolder("data.dat/gui/interface_final",
                                           {{"closeup_frame/frame", 0, 0, 600, 400, 0},
                                            {"closeup_frame/close/in", 700, 600, 40, 30, 1, 0xFFFF0000u},
                                            {"closeup_frame/close/ac", 700, 600, 40, 30, 2, 0xFF00FF00u}}));
        WritePicture("room", {{"main/bg", 0, 0, 1024, 768, 0},
                              {"desk/back", 300, 200, 400, 300, 1},
                              {"box/back", 100, 100, 200, 100, 2},
                              {"door_gadalka/back", 100, 100, 200, 100, 3},
                              {"mg/back", 200, 150, 500, 400, 4},
                              {"mg/piece", 250, 160, 20, 20, 5},
                              {"plain/back", 200, 150, 500, 400, 6}});
    }
    ~CloseUps() override { GameControllerCommon::Instance()->DeletePictureSets(); }

    // Builds a new scene and destroys the one before it, so field and button pointers taken from
    // an earlier Load must not be used afterwards. The main field is put in front of the given
    // ones. A failed Init is reported, but the scene is returned all the same.
    RunScene* Load(const std::string& fields)
    {
        WriteScene("room", "<Scene ambient_sounds=\"x\"><Field name=\"main\" mask=\"main/\"/>" + fields + "</Scene>");
        scene = std::make_unique<RunScene>(L"room");
        EXPECT_TRUE(scene->Init()) << scene->GetLoadError();
        return scene.get();
    }
    QstField* Field(const wchar_t* name) const { return scene->GetField(name); }
    // Null means either that no field has this name or that the field is not a minigame; a test
    // that must tell the two apart also asks Field.
    QstFieldMinigame* Minigame(const wchar_t* name) const { return dynamic_cast<QstFieldMinigame*>(Field(name)); }

    // The field's state element as text.
    static std::string Save(QstField& field)
    {
        // The writer starts without an element and gets one when something is written, so an empty
        // result means that the field saved nothing. The element is the caller's to delete. Stream
        // printing leaves out line breaks and indents, which keeps the text easy to search.
        QstXmlElement writer("Field", {});
        EXPECT_TRUE(field.SaveToProfile(writer));
        if (!writer.GetElement())
            return "";
        TiXmlPrinter printer;
        printer.SetStreamPrinting();
        writer.GetElement()->Accept(&printer);
        delete writer.GetElement();
        return printer.CStr();
    }
    static bool Restore(QstField& field, const std::string& text)
    {
        // The element passed on points into this document, so the document has to stay alive until
        // LoadFromProfile returns.
        TiXmlDocument document;
        document.Parse(text.c_str());
        return field.LoadFromProfile(QstXmlElement(document.RootElement(), {}));
    }

    std::unique_ptr<RunScene> scene;
};

// Two things decide whether the button shows: what kind of field it is, and whether closing was
// switched off later. All four fields are opened with the same Open(true), so the differences come
// from the type, the name and the DisableClose call.
TEST_F(CloseUps, TheCloseButtonFollowsWhetherTheFieldMayClose)
{
    Load("<Field name=\"desk\" mask=\"desk/\" type=\"closeup\"/>"
         "<Field name=\"box\" mask=\"box/\"/>"
         "<Field name=\"door_gadalka\" mask=\"door_gadalka/\" type=\"closeup\"/>"
         "<Field name=\"plain\" mask=\"plain/\" type=\"closeup\"/>");
    struct Case
    {
        const wchar_t* field;
        bool disable;
        bool closeShown;
    } cases[] = {
        {L"desk", false, true},          // a closable close-up
        {L"box", false, false},          // no type
        {L"door_gadalka", false, false}, // the doors never close
        {L"plain", true, false},         // DisableClose
    };
    for (const Case& c : cases)
    {
        QstField* field = Field(c.field);
        ASSERT_NE(field, nullptr);
        field->LoadResources();
        field->Open(true);
        field->Show();
        if (c.disable)
            field->DisableClose();
        // The first button of the set is the close button and the second is the skip button. Both
        // are built even when they stay hidden, so the size is 2 in all rows and a hidden button
        // shows in m_isVisible alone.
        ASSERT_EQ(field->m_buttons[0].size(), 2u);
        EXPECT_EQ(field->m_buttons[0][0]->m_isVisible, c.closeShown) << field->GetName();
        EXPECT_FALSE(field->m_buttons[0][1]->m_isVisible) << "no skip button on a plain close-up";
        field->ReleaseResources();
        EXPECT_TRUE(field->m_buttons[0].empty());
    }

    // A saved CloseHidden keeps the button away after the next load.
    QstField* desk = Field(L"desk");
    // The state is restored while the desk has no buttons, because the loop above released them.
    // The flag therefore has to be kept in the field and applied when LoadResources builds the new
    // button.
    EXPECT_TRUE(Restore(*desk, "<Field CloseHidden=\"1\"/>"));
    desk->LoadResources();
    EXPECT_FALSE(desk->m_buttons[0][0]->m_isVisible);
    desk->ReleaseResources();
}

// With the desk's corner at (300, 200), the button picture lands at x = 700 - 169 + 300 - 257 =
// 574 and y = 670 + 200 - 129 = 741. Adding half of 40 by 30 gives the centre (594, 756), where
// the mouse calls below are aimed.
TEST_F(CloseUps, TheCloseButtonSitsByTheRectangleAndClosesOnARelease)
{
    Load("<Field name=\"desk\" mask=\"desk/\" type=\"closeup\"/>");
    QstField* desk = scene->AddPopupField(L"desk", false, true);
    ASSERT_NE(desk, nullptr);
    desk->LoadResources();
    const FieldButton* close = desk->m_buttons[0][0].get();
    // Construction place (700 + 2 * -82 - 5, 600 + 70), moved by the rectangle less (257, 129).
    EXPECT_EQ(close->m_x + close->m_normalOffsetX, 700 - 169 + 300 - 257);
    EXPECT_EQ(close->m_y + close->m_normalOffsetY, 670 + 200 - 129);
    const math::Point2<float> centre = desk->GetCloseButtonCenter();
    const int cx = int(centre.x), cy = int(centre.y);
    EXPECT_EQ(cx, 700 - 169 + 300 - 257 + 20);
    EXPECT_EQ(cy, 670 + 200 - 129 + 15);

    // Press, move off, release: nothing. Press and release on it: the field fades out.
    desk->MouseMove(cx, cy);
    EXPECT_TRUE(close->m_isOver);
    desk->MouseDown(cx, cy, 0, 1);
    EXPECT_TRUE(close->m_isPressed);
    desk->MouseMove(10, 10);
    desk->MouseUp(10, 10, 0, 1);
    EXPECT_EQ(desk->m_fadeTarget, 1.0f);
    desk->MouseMove(cx, cy);
    desk->MouseDown(cx, cy, 0, 1);
    desk->MouseUp(cx, cy, 0, 1);
    EXPECT_EQ(desk->m_fadeTarget, 0.0f);
    desk->ReleaseResources();

    // A frameless field's hint target is the fixed point.
    Load("<Field name=\"desk\" mask=\"desk/\" type=\"closeup\" border=\"0\"/>");
    // The second Load has destroyed the first scene, so desk and close are dangling from here on
    // and the field is looked up by name again.
    Field(L"desk")->LoadResources();
    const math::Point2<float> fixed = Field(L"desk")->GetCloseButtonCenter();
    EXPECT_EQ(fixed.x, 512.0f);
    EXPECT_EQ(fixed.y, 650.0f);
    Field(L"desk")->ReleaseResources();
}

// A type of "minigame" and one of "safe_mg" both give a QstFieldMinigame, while "closeup" gives a
// field that the cast rejects. The win group is named after the field, so "mg" gets "mg_OnWin".
TEST_F(CloseUps, TheFactoryMakesTheBaseForEveryMinigameType)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"><OnWin><Fake/></OnWin></Field>"
         "<Field name=\"box\" mask=\"box/\" type=\"safe_mg\" message=\"safe_msg\"><OnWin><Fake/></OnWin></Field>"
         "<Field name=\"plain\" mask=\"plain/\" type=\"closeup\"/>");
    ASSERT_NE(Minigame(L"mg"), nullptr);
    EXPECT_EQ(Minigame(L"mg")->m_messageKey, L"minigame") << "no message: the type is the key";
    ASSERT_NE(Minigame(L"box"), nullptr);
    EXPECT_EQ(Minigame(L"box")->m_messageKey, L"safe_msg");
    EXPECT_EQ(Minigame(L"plain"), nullptr);
    EXPECT_NE(Field(L"plain"), nullptr);
    EXPECT_EQ(Minigame(L"mg")->m_onWinGroup, L"mg_OnWin");
}

TEST_F(CloseUps, TheSkipLengthComesFromTheAttributeTheConfigurationOrTwoMinutes)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"/>"
         "<Field name=\"box\" mask=\"box/\" type=\"minigame\" skip_time=\"30\"><OnWin/></Field>");
    EXPECT_EQ(Minigame(L"mg")->m_skipTime, 120.0f);
    EXPECT_EQ(Minigame(L"box")->m_skipTime, 30.0f);
    EXPECT_EQ(Minigame(L"mg")->m_onWinGroup, L"") << "a missing OnWin is reported and tolerated";

    g_gameIni.SetValue("MinigameSkipTime", "Game", "45");
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"/>"
         "<Field name=\"box\" mask=\"box/\" type=\"minigame\" skip_time=\"30\"/>");
    // The configuration is shared by the whole process, so 120 is put back for later tests. This
    // happens before the checks, which still expect 45: the length is taken while the scene loads
    // and is not read again.
    g_gameIni.SetValue("MinigameSkipTime", "Game", "120");
    EXPECT_EQ(Minigame(L"mg")->m_skipTime, 45.0f);
    EXPECT_EQ(Minigame(L"box")->m_skipTime, 30.0f);
}

// The second OnWinMinigame must not run the group again, hence a single entry in runs.
// CheatWinMinigame still works after the win and with the minigame mode off; it clears
// m_isStarted, and without that flag the field writes no state.
TEST_F(CloseUps, AMinigameWinsOnceAndSkipsOnce)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"5\"><OnWin><Fake/></OnWin></Field>");
    QstFieldMinigame* mg = Minigame(L"mg");
    mg->OnWinMinigame();
    mg->OnWinMinigame();
    EXPECT_EQ(scene->runs, (std::vector<std::wstring>{L"mg_OnWin"}));
    EXPECT_TRUE(mg->m_isWon);

    EXPECT_TRUE(mg->IsMinigameMode());
    // The addresses are compared because the method returns a reference to the field's own text
    // while the mode is on. With the mode off it answers an empty text instead.
    EXPECT_EQ(&mg->GetMinigameMessage(), &mg->m_minigameMessage);
    mg->SetMinigameMode(false, false);
    EXPECT_TRUE(mg->GetMinigameMessage().empty());

    mg->Show();
    EXPECT_TRUE(mg->m_isStarted);
    EXPECT_TRUE(mg->CheatWinMinigame());
    EXPECT_TRUE(mg->m_isSkipped);
    EXPECT_FALSE(mg->m_isStarted) << "a skipped minigame saves no state of its own";
    EXPECT_EQ(Save(*mg), "");
}

TEST_F(CloseUps, TheSkipButtonCountsDownAndAPressSkips)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"5\"><OnWin/></Field>");
    QstFieldMinigame* mg = Minigame(L"mg");
    scene->AddPopupField(L"mg", false, true);
    mg->LoadResources();
    mg->Show();
    FieldButton* skip = mg->GetSkipButton();
    ASSERT_NE(skip, nullptr);
    EXPECT_TRUE(skip->m_isVisible);
    // The close button covers the skip button (a hidden one too): move it away.
    mg->m_buttons[0][0]->Move(-2000, 0);
    // A point five pixels inside the picture's corner. It is worked out after the load, since the
    // button takes its final place there.
    const int x = skip->m_x + skip->m_normalOffsetX + 5, y = skip->m_y + skip->m_normalOffsetY + 5;

    // 150 steps of 1/60 second are 2.5 of the 5 seconds, so the progress is 0.5. The 160 steps
    // further down bring the total to 310, about 5.17 seconds, which is past the end.
    for (int i = 0; i < 150; ++i)
        mg->Update(1.0f / 60);
    EXPECT_NEAR(skip->m_progress, 0.5f, 0.01f);
    mg->MouseMove(x, y);
    mg->MouseDown(x, y, 0, 1);
    mg->MouseUp(x, y, 0, 1);
    EXPECT_FALSE(mg->m_isSkipped) << "not ready: the press is swallowed";
    for (int i = 0; i < 160; ++i)
        mg->Update(1.0f / 60);
    EXPECT_TRUE(skip->IsReady());
    mg->MouseMove(x, y);
    mg->MouseDown(x, y, 0, 1);
    mg->MouseUp(x, y, 0, 1);
    EXPECT_TRUE(mg->m_isSkipped);
    mg->ReleaseResources();
}

TEST_F(CloseUps, AHalfRunCountdownGoesOnAfterASavedState)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"10\"><OnWin/></Field>");
    QstFieldMinigame* mg = Minigame(L"mg");
    EXPECT_EQ(Save(*mg), "") << "never shown: nothing of its own";
    mg->LoadResources();
    mg->Show();
    for (int i = 0; i < 240; ++i)
        mg->Update(1.0f / 60);
    const std::string saved = Save(*mg);
    // The saved skip_time is the time already run, not the full length that the scene's attribute
    // of the same name gives: 240 / 60 = 4 seconds. Only the first digit is matched, because
    // summed floats may print as 4 with a fraction.
    EXPECT_NE(saved.find("skip_time=\"4"), std::string::npos) << saved;
    EXPECT_NE(saved.find("tutor=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("is_minigame_mode=\"1\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("is_want_skip_button=\"1\""), std::string::npos) << saved;
    mg->ReleaseResources();

    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"10\"><OnWin/></Field>");
    mg = Minigame(L"mg");
    EXPECT_TRUE(Restore(*mg, saved));
    mg->LoadResources();
    mg->Show();
    mg->Update(1.0f / 60);
    // 4 saved seconds plus one step make about 4.017 of 10, so 0.4 within the tolerance; a
    // countdown started anew would be near 0. The length itself must stay 10 and not take the
    // saved 4.
    EXPECT_NEAR(mg->GetSkipButton()->m_progress, 0.4f, 0.01f) << "the countdown goes on, not anew";
    EXPECT_EQ(mg->m_skipTime, 10.0f);
    mg->ReleaseResources();

    // Without is_want_skip_button the skip wish follows the loaded mode.
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"><OnWin/></Field>");
    mg = Minigame(L"mg");
    EXPECT_TRUE(Restore(*mg, "<Field is_minigame_mode=\"0\"/>"));
    EXPECT_FALSE(mg->m_isSkipWanted);
    EXPECT_FALSE(mg->m_isMinigameMode);
}

// The minigame's own state survives restarts whether or not it is shown again before the next
// save, and whether or not its buttons are there when the save comes.
TEST_F(CloseUps, TheMinigameStateSurvivesTwoRoundTrips)
{
    // Nothing but the saved text passes from one trip to the next, as Load builds a new scene. No
    // Update runs during the trips either, so the 4 seconds must come out just as they went in.
    const std::string xml = "<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"10\"><OnWin/></Field>";
    const struct
    {
        const char* what;
        bool shownAgain;
        bool released;  // the resources go before each save
        bool modeOff;   // SetMinigameMode(false, false) before the first save
    } cases[] = {
        {"shown again, loaded", true, false, false},
        {"shown again, released", true, true, false},
        {"not shown again, loaded", false, false, false},
        {"not shown again, released", false, true, false},
        {"mode off, not shown again", false, true, true},
        {"mode off, shown again", true, false, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string mode = std::string("is_minigame_mode=\"") + (c.modeOff ? "0" : "1") + "\"";
        Load(xml);
        QstFieldMinigame* mg = Minigame(L"mg");
        mg->LoadResources();
        mg->Show();
        for (int i = 0; i < 240; ++i)
            mg->Update(1.0f / 60);
        if (c.modeOff)
            mg->SetMinigameMode(false, false);
        if (c.released)
            mg->ReleaseResources();
        std::string saved = Save(*mg);
        if (!c.released)
            mg->ReleaseResources();
        for (int trip = 1; trip <= 2; ++trip)
        {
            SCOPED_TRACE(trip);
            // This checks the text that the previous save produced: the first game's on trip 1,
            // and on trip 2 that of a field which was itself restored. The checks after the loop
            // cover the text of the second trip.
            EXPECT_NE(saved.find("skip_time=\"4"), std::string::npos) << saved;
            EXPECT_NE(saved.find(mode), std::string::npos) << saved;
            Load(xml);
            mg = Minigame(L"mg");
            ASSERT_TRUE(Restore(*mg, saved));
            EXPECT_EQ(mg->IsMinigameMode(), !c.modeOff);
            // False just for rows that are neither shown again nor saved with resources present.
            // Those fields never get buttons during a trip, so the time must be kept in the field
            // itself.
            const bool loaded = c.shownAgain || !c.released;
            if (loaded)
                mg->LoadResources();
            if (c.shownAgain)
                mg->Show();
            if (loaded && c.released)
                mg->ReleaseResources();
            saved = Save(*mg);
            if (loaded && !c.released)
                mg->ReleaseResources();
        }
        EXPECT_NE(saved.find("skip_time=\"4"), std::string::npos) << saved;
        EXPECT_NE(saved.find(mode), std::string::npos) << saved;
    }
}

// With a length of 0 there is no fraction of the countdown to measure, so a single update has to
// make the button ready.
TEST_F(CloseUps, AZeroLengthCountdownIsReadyAtOnce)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\" skip_time=\"0\"><OnWin/></Field>");
    QstFieldMinigame* mg = Minigame(L"mg");
    mg->LoadResources();
    mg->Show();
    mg->Update(1.0f / 60);
    EXPECT_TRUE(mg->GetSkipButton()->IsReady());
    mg->ReleaseResources();
}

TEST_F(CloseUps, PuzzlesTakeTheirPictureLayers)
{
    Load("<Field name=\"mg\" mask=\"mg/\" type=\"minigame\"><OnWin/></Field>");
    SLoadLayers layers;
    layers.records.push_back({L"mg/piece", 500, 250, 160, 20, 20});
    QstFieldMinigame* mg = Minigame(L"mg");
    SMGImg* image = mg->AddImage(layers, L"piece", true);
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(layers.records[0].used);
    EXPECT_EQ(image->name, L"mg/piece");
    EXPECT_EQ(image->secondName, L"mg/piece");
    EXPECT_EQ(image->z, 500);
    EXPECT_EQ(image->x, 250.0f);
    // The same record is taken a second time although it is already marked as used. The failed
    // lookup after it adds nothing, which is why three calls leave two images.
    EXPECT_NE(mg->AddImage(layers, L"mg/piece", false), nullptr) << "an absolute name";
    EXPECT_EQ(mg->AddImage(layers, L"none", true), nullptr);
    EXPECT_EQ(mg->m_images.size(), 2u);
}

} // namespace
