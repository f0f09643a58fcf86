// The main menu board: its picture set and effects, the first-start prompt, the splashes and lights,
// the welcome line, and what it builds when a part of its data is missing.

#include "FakePage.h"
#include "MenuTest.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Corvane/Core/Layer/TextLayer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Platform/OpenGL/PngWrite.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/menus/MainMenu.h"
#include "Src/Game/menus/ProfilesDialog.h"
#include "Src/Game/menus/PromoDisplay.h"
#include "Src/Game/quest/PsdItemImage.h"
#include "Src/Game/story/DialogYesNo.h"
#include "Src/Game/story/ExitDialog.h"
#include "Support/RecordFrame.h"

#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace
{

using menu_test::AddButton;
using test::LayerRow;

// Sixty updates make a second, so a loop of 60 * 10 updates below runs ten seconds of menu time.
constexpr float kFrame = 1.0f / 60.0f;
const char* const kEffects[] = {"vol_2", "water_1", "light_aw_1", "light_aw_2", "fog_1", "light_1", "light_2"};

// Short one-shot effects, so that splashes end within a second; the rest loop.
std::string Effects(const std::string& leftOut = "")
{
    // The atlas is declared 16 by 16, the size of the picture SetUp writes, and the one particle
    // frame covers all of it.
    std::string text = "<?xml version=\"1.0\"?>\n<effects version=\"1\" name=\"menu\">\n"
                       "  <atlas file=\"menu_atlas.png\" width=\"16\" height=\"16\"/>\n";
    for (const char* name : kEffects)
    {
        if (name == leftOut)
            continue;
        // rfind with position 0 is a prefix test, so light_aw_1 and light_aw_2 count as one-shot
        // along with water_1. These get 400 ms and no loop; the others get 2000 ms and loop. The
        // burst of four at time 0 gives an emitter particles from its start, without waiting for
        // the rate of 20.
        const bool once = std::string(name) == "water_1" || std::string(name).rfind("light_aw", 0) == 0;
        text += std::string("  <emitter name=\"") + name + "\" duration=\"" + (once ? "400" : "2000") + "\" loop=\"" +
                (once ? "0" : "1") + "\">\n" +
                "    <particles atlas=\"0\" max=\"8\" rate=\"20\" life=\"300\">\n      <burst at=\"0\" count=\"4\"/>\n"
                "      <frame x=\"0\" y=\"0\" w=\"16\" h=\"16\"/>\n"
                "      <size t=\"0\" v=\"8\"/><color t=\"0\" argb=\"FFFFFFFF\"/>\n"
                "    </particles>\n  </emitter>\n";
    }
    return text + "</effects>\n";
}

using menu_test::MenuLayers;
using menu_test::MenuServices;

// Builds menus over a picture set on disk, a particle system loaded from text and a services
// object, all put in place before Init runs. A test that needs something missing rewrites the set
// or the effects and then calls Open again.
class MainMenuTest : public menu_test::MenuTest
{
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/main_menu_final", MenuLayers()));
        // Opaque white, 16 by 16 pixels with four bytes each.
        std::vector<uint8_t> rgba(16 * 16 * 4, 0xFF);
        ASSERT_TRUE(png::WritePng("menu_atlas.png", 16, 16, rgba));
        LoadEffects(Effects());
        services = std::make_unique<MenuServices>(game);
        // One player, selected: the state in which the menu asks for no name. Tests about first
        // starts overwrite it.
        Slots({L"Ann"}, 0);
    }
    void TearDown() override
    {
        // The menu goes first because its emitters draw from the atlases that DropEffects
        // releases; the base fixture comes last, as it set up the game and renderer that both
        // used.
        menu.reset();
        DropEffects();
        MenuTest::TearDown();
    }
    // The game's particle system, emptied; its atlases are what the emitters draw from.
    static void DropEffects()
    {
        if (render::ParticleSystem* particles = render::ParticleSystem::InstancePtr())
        {
            // The atlases are released while the system still exists. After the delete,
            // LoadEffects counts on Instance() to give it a new, empty system.
            particles->ReleaseAtlases();
            delete particles;
        }
    }
    void LoadEffects(const std::string& text)
    {
        // A menu still open would hold emitters of the system about to be deleted, so references
        // from an earlier Open are dead after this call.
        menu.reset();
        DropEffects();
        render::ParticleSystem* particles = render::ParticleSystem::Instance();
        particles->directory.clear();
        particles->LoadFromMemory(text.c_str(), render);
    }
    MainMenu& Open(GameServices* with = nullptr)
    {
        // The new menu is constructed before the assignment destroys the old one, but Init runs
        // when the old one is gone. A reference returned by an earlier Open must not be used after
        // this.
        menu = std::make_unique<MainMenu>(with ? with : services.get());
        // Stored and not asserted, because several tests open menus whose Init is meant to fail
        // and then go on using them.
        initResult = menu->Init();
        return *menu;
    }
    // The frame's draws of the menu's own hook.
    size_t Drawn()
    {
        // Calls the menu's PreDraw directly inside a recorded frame, so the count leaves out
        // whatever other frames of the game would draw.
        render::test::RecordFrame(*render, [&](render::Graphics& g) { menu->PreDraw(&g, menu->GetLayer()); });
        return render->draws.size();
    }

    std::unique_ptr<MenuServices> services;
    std::unique_ptr<MainMenu> menu;
    CVResultEnum initResult = CV_OK;
};

// The complete case: with all pictures and effects present, Init has to return CV_OK and leave no
// picture, button or emitter empty.
TEST_F(MainMenuTest, ABuiltMenuHasEveryPictureButtonAndEffect)
{
    MainMenu& m = Open();
    EXPECT_EQ(initResult, CV_OK);
    for (int i = 0; i < MainMenu::PICTURE_COUNT; ++i)
        EXPECT_NE(m.GetPicture(MainMenu::Picture(i))->m_texture, nullptr) << i;
    for (int i = 0; i < MainMenu::BUTTON_COUNT; ++i)
        EXPECT_NE(m.GetButton(MainMenu::ButtonKind(i)), nullptr) << i;
    EXPECT_NE(m.GetVolcano(), nullptr);
    EXPECT_NE(m.GetFog(), nullptr);
    EXPECT_NE(m.GetLamp(), nullptr);
    for (int i = 0; i < MainMenu::kLightFlickers; ++i)
        EXPECT_EQ(m.GetFlicker(i)->GetState(), render::ParticleEmitter::STATE_PLAYING) << i;
    // The wandering lights wait for their timers.
    EXPECT_EQ(m.GetLight(0)->GetState(), render::ParticleEmitter::STATE_STOPPED);
    EXPECT_EQ(m.GetName(), "MainMenu");
    EXPECT_EQ(m.GetMusicId(), "MainMenu");
    EXPECT_EQ(m.GetAmbientSoundsId(), "");
    ASSERT_NE(m.GetWelcomeCaption(), nullptr);
    EXPECT_EQ(m.GetWelcomeCaption()->GetText(), L"Ann\n" + lang::Lang::Get(L"Interface", L"MainMenuWelcome"));
    // Seven pictures and the emitters with particles; the splashes come later.
    EXPECT_GE(Drawn(), 7u);
}

TEST_F(MainMenuTest, TheLogoIsThePlayersLanguageOrEnglish)
{
    const struct
    {
        std::wstring language;
        uint32_t colour; // of the logo drawn
        std::wstring layer;
    } cases[] = {{L"de", 0xFF204080u, L"logos/de"}, {L"fr", 0xFF808080u, L"logos/en"}, {L"", 0xFF808080u, L"logos/en"}};
    // "de" has a layer of its own; "fr" has none and the empty language names none, so both must
    // end at logos/en.
    for (const auto& c : cases)
    {
        services->language = c.language;
        MainMenu& m = Open();
        const PsdItemImage* logo = m.GetPicture(MainMenu::PICTURE_LOGO);
        ASSERT_NE(logo->m_texture, nullptr) << c.language;
        // Assigned from the menu's own picture set, so the logo and the expected picture can be
        // compared by texture handle without reading pixels.
        PsdItemImage expected;
        expected.Assign(*m.GetPictureSet(), c.layer);
        EXPECT_EQ(logo->m_texture->GetTexture(), expected.m_texture->GetTexture()) << c.language;
    }
}

// Runs ten seconds, well past the last splash: with k = 19 the expected time is 2.2 + 19 * 0.2 =
// 6.0 s. The remaining four seconds show that the count stays at twenty.
TEST_F(MainMenuTest, SplashesComeEveryFifthOfASecondAfterTwoSecondsUpToTwentyAndMoveOnWhenDone)
{
    MainMenu& m = Open();
    std::vector<float> madeAt;
    std::set<std::pair<float, float>> places;
    float t = 0.0f;
    for (int i = 0; i < 60 * 10; ++i)
    {
        // Taken before the update so that a rise can be dated. Two splashes made in one update
        // would give one entry, and the size check on madeAt would then fail.
        const int before = m.GetSplashCount();
        m.Update(kFrame);
        t += kFrame;
        if (m.GetSplashCount() > before)
            madeAt.push_back(t);
        for (const auto& splash : m.GetSplashes())
        {
            // A splash that finished is placed again in the same update: none is ever left stopped.
            EXPECT_EQ(splash->emitter->GetState(), render::ParticleEmitter::STATE_PLAYING);
            EXPECT_GE(splash->x, 0.0f);
            EXPECT_LT(splash->x, 1024.0f);
            EXPECT_GE(splash->y, 450.0f);
            EXPECT_LT(splash->y, 768.0f);
            // A set keeps distinct places, so a splash that stays put adds nothing. More than 60
            // places from twenty splashes means more than three places per splash on average.
            places.insert({splash->x, splash->y});
        }
    }
    ASSERT_EQ(madeAt.size(), 20u);
    EXPECT_EQ(m.GetSplashCount(), 20);
    EXPECT_EQ(m.GetSplashes().size(), 20u);
    // The tolerance of one and a half frames, 0.025 s, covers the rounding of both sums: the
    // test's own t and the menu's timers move in steps of 1/60 s.
    for (size_t k = 0; k < madeAt.size(); ++k)
        EXPECT_NEAR(madeAt[k], 2.2f + 0.2f * float(k), kFrame * 1.5f) << k;
    // Each splash plays 0.4 s at one and a half times the pace, so it moved several times.
    EXPECT_GT(places.size(), 60u);
    // Every playing splash is drawn, below the pictures.
    EXPECT_GT(Drawn(), 7u);
}

TEST_F(MainMenuTest, TheWanderingLightsStayLeftOrRightOfTheIslandInTheSky)
{
    MainMenu& m = Open();
    int placed[2] = {0, 0};
    // Starts from the positions after Init, so a light that has not been placed yet is not
    // counted.
    math::Point2<float> last[2] = {m.GetLight(0)->GetPosition(), m.GetLight(1)->GetPosition()};
    for (int i = 0; i < 60 * 60; ++i)
    {
        m.Update(kFrame);
        for (int l = 0; l < 2; ++l)
        {
            const math::Point2<float> p = m.GetLight(l)->GetPosition();
            // A placement is recognised by a changed position, since the test has no other sign of
            // it. The comparison can be exact because a light that isn't placed again keeps the
            // same floats.
            if (p.x == last[l].x && p.y == last[l].y)
                continue;
            last[l] = p;
            ++placed[l];
            // Two bands of 350 each, with the island's 350 to 840 left out. The right band runs to
            // 1190, beyond the 1024 wide screen, so a light may be placed out of view.
            const bool left = p.x >= 0.0f && p.x < 350.0f, right = p.x >= 840.0f && p.x < 1190.0f;
            EXPECT_TRUE(left || right) << p.x;
            EXPECT_GE(p.y, 120.0f);
            EXPECT_LT(p.y, 330.0f);
        }
    }
    // The first every 7 s from the start, the second every 10 s from its first second.
    EXPECT_EQ(placed[0], 9);
    // In sixty seconds the second light is placed at about 1, 11, 21, 31, 41 and 51 s, which makes
    // six. The nine of the first are at about 0, 7, 14 and so on up to 56 s.
    EXPECT_EQ(placed[1], 6);
}

TEST_F(MainMenuTest, InTheBackgroundTheAnimationAndTheWelcomeLineStandStill)
{
    MainMenu& m = Open();
    services->inactive = true;
    // The selection changes while the menu is inactive, so a caption that still followed it would
    // already read Bob in the check below.
    Slots({L"Ann", L"Bob"}, 1);
    // Five seconds would be enough for splashes in an active menu, whose first one comes at 2.2 s,
    // so a count of zero shows that the timers really stood still.
    for (int i = 0; i < 60 * 5; ++i)
        m.Update(kFrame);
    EXPECT_EQ(m.GetSplashCount(), 0);
    EXPECT_EQ(m.GetLight(0)->GetState(), render::ParticleEmitter::STATE_STOPPED);
    EXPECT_EQ(m.GetWelcomeCaption()->GetText().substr(0, 4), L"Ann\n");
    services->inactive = false;
    // A single update has to be enough: the caption is brought up to date in the first active
    // frame.
    m.Update(kFrame);
    EXPECT_EQ(m.GetWelcomeCaption()->GetText().substr(0, 4), L"Bob\n");
    // Without a selected player the guest is welcomed.
    Slots({L"Ann"}, -1);
    // A name is set although no slot is selected. The guest text must follow the slot of -1 and
    // not the name.
    game->Player().mPlayerName = L"Ann";
    m.Update(kFrame);
    EXPECT_EQ(m.GetWelcomeCaption()->GetText(), lang::Lang::Get(L"Interface", L"MainMenuWelcomeGuest") + L"\n" +
                                                    lang::Lang::Get(L"Interface", L"MainMenuWelcome"));
}

// The cases separate two kinds of gaps. A missing picture or effect is left out and Init still
// succeeds; a missing set or button picture makes Init fail and stops it at that point, which the
// counts of buttons and emitters make visible.
TEST_F(MainMenuTest, WhatIsMissingIsLoggedLeftOutAndNeverTouched)
{
    // A full menu has 12 emitters: five single ones and seven flickers. Without vol_2 one goes and
    // 11 remain; without light_1 all seven flickers go and five remain. Without water_1 the count
    // stays 12, since splashes are not in it. Without options_ac one button is made before Init
    // stops, and the effects, which come later, are not reached, although the seven pictures are
    // already there.
    const struct
    {
        const char* what;
        std::string picture; // left out of the set ("*": the whole set)
        std::string effect;  // left out of the effects
        bool ok;             // Init's answer
        int buttons;         // made
        int emitters;        // made, splashes aside
        size_t pictures;     // drawn at least
    } cases[] = {
        {"no picture set", "*", "", false, 0, 0, 0},
        {"no island", "island", "", true, 5, 12, 6},
        {"no options over picture", "options_ac", "", false, 1, 0, 7},
        {"no splash effect", "", "water_1", true, 5, 12, 7},
        {"no volcano", "", "vol_2", true, 5, 11, 7},
        {"no flickering light", "", "light_1", true, 5, 5, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The old set is deleted first; otherwise a layer left out now could still be found in the
        // files of the case before.
        std::filesystem::remove_all("data.dat/gui/main_menu_final");
        if (c.picture != "*")
        {
            ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/main_menu_final", MenuLayers(c.picture)));
        }
        LoadEffects(Effects(c.effect));
        // Read after LoadEffects and before Open, so the entries counted below come from this
        // menu.
        const int logged = int(m_log.entries.size());
        MainMenu& m = Open();
        EXPECT_EQ(initResult == CV_OK, c.ok);
        int buttons = 0, emitters = 0;
        for (int i = 0; i < MainMenu::BUTTON_COUNT; ++i)
            buttons += m.GetButton(MainMenu::ButtonKind(i)) ? 1 : 0;
        for (render::ParticleEmitter* e : {m.GetVolcano(), m.GetLight(0), m.GetLight(1), m.GetFog(), m.GetLamp()})
            emitters += e ? 1 : 0;
        for (int i = 0; i < MainMenu::kLightFlickers; ++i)
            emitters += m.GetFlicker(i) ? 1 : 0;
        EXPECT_EQ(buttons, c.buttons);
        EXPECT_EQ(emitters, c.emitters);
        EXPECT_GE(int(m_log.entries.size()), logged + 1);
        // The quotes make the search match the whole name as logged. Each effect is left out in
        // one case only, so lines from earlier cases don't disturb the count of one.
        const std::wstring effect = L"\"" + base::StringToWString(c.effect, 1) + L"\"";
        // Eight seconds reach past the twentieth splash at 6.0 s, and they give a missing effect
        // some 480 updates in which it could be logged again.
        for (int i = 0; i < 60 * 8; ++i)
            m.Update(kFrame);
        // Logged once by name, however long the menu runs.
        if (!c.effect.empty())
        {
            // For light_1 this also means one line for seven flickers that all lack the same
            // effect.
            EXPECT_EQ(CountLog(effect), 1);
        }
        // Splashes come once Init has reached the effects.
        EXPECT_EQ(m.GetSplashCount(), c.effect == "water_1" || !c.ok ? 0 : 20);
        // A lower bound, because emitters and splashes add draws of their own to those of the
        // pictures.
        EXPECT_GE(Drawn(), c.pictures);
        // No result is checked: the calls just have to return. In the case without a picture set
        // no button was made, so the second call passes null as well.
        m.OnButtonClick(nullptr);
        m.OnButtonClick(m.GetPlayButton());
    }
}

// ---- The first start and the buttons, on the game itself

TEST_F(MainMenuTest, WithoutAPlayerTheFirstFrameAsksForANameOnce)
{
    // The suggested name carries the number of the first free slot, counted from one: no players
    // give Player1, and Ann, empty, Cy give Player2. With five names no slot is free, so nothing
    // is asked.
    const struct
    {
        const char* what;
        std::vector<std::wstring> slots;
        int selected;
        std::vector<std::wstring> asked;
    } cases[] = {
        {"a player", {L"Ann"}, 0, {}},
        {"no player at all", {}, -1, {L"Player1"}},
        {"players but none current", {L"Ann", L"", L"Cy"}, -1, {L"Player2"}},
        {"five players, none current", {L"A", L"B", L"C", L"D", L"E"}, -1, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Slots(c.slots, c.selected);
        // The game itself is passed as the services here, because the questions are looked for
        // among its frames.
        MainMenu& m = Open(game);
        // The question belongs to the first update; the two after it would show a second one if
        // the menu asked again.
        for (int i = 0; i < 3; ++i)
            m.Update(kFrame);
        std::vector<std::wstring> asked;
        for (DialogYesNo* question : Questions())
        {
            asked.push_back(question->GetText());
            EXPECT_EQ(question->GetCaption(), lang::Lang::Get(L"Interface", L"CreatePlayer"));
            EXPECT_EQ(question->GetDialogListener(), &m);
            EXPECT_TRUE(question->HasTextLine());
        }
        EXPECT_EQ(asked, c.asked);
        // True for the five full slots too: the menu counts as having prompted even when there was
        // no slot to offer.
        EXPECT_EQ(m.HasPrompted(), c.selected < 0);
        Settle();
        // The questions still name this menu as their listener, so they are removed before the
        // next Open destroys it. It also lets the next case start with no question left over.
        game->GetFrameManager()->RemoveAllFrames(true, true);
        game->GetFrameManager()->Flush();
    }
}

// Walks through one first start: two refused names, a No, a press of Play, and then a name that is
// accepted. The dialog's answers are given by calling the listener methods directly, without a
// dialog on screen.
TEST_F(MainMenuTest, TheFirstStartAnswerMakesThePlayerAndStartsTheirGame)
{
    Slots({L"Bo"}, -1);
    // A plain pointer and not the fixture's menu, because this board is handed to the frame
    // manager and is replaced when play starts. The test doesn't delete it.
    auto* m = new MainMenu(game);
    m->Init();
    game->GetFrameManager()->AddFrame(m, false, true, false);
    // Makes it the current board, so that the check near the end can see it replaced.
    game->mCurrentBoard = m;
    // Refused: empty, and a name already in use.
    for (const wchar_t* refused : {L"", L"Bo"})
    {
        m->OnDialogYes(refused);
        EXPECT_EQ(game->Player().mPlayerSlot, -1) << refused;
        EXPECT_TRUE(game->Player().mPlayerName.empty()) << refused;
    }
    // No: the menu stays without a player, and Play asks again.
    m->OnDialogNo();
    m->OnButtonClick(m->GetPlayButton());
    // Bo holds the first slot, so Player2 is offered. This question reports to the game and not to
    // the menu, unlike the one asked in the first frame.
    ASSERT_EQ(Questions().size(), 1u);
    EXPECT_EQ(Questions()[0]->GetText(), L"Player2");
    EXPECT_EQ(Questions()[0]->GetDialogListener(), game);
    EXPECT_EQ(CountLog(L"Play starts"), 0);

    // The last call on m: it starts play, which replaces the board. After this the pointer is
    // compared but not followed.
    m->OnDialogYes(L"Ann");
    EXPECT_EQ(game->Player().mPlayerName, L"Ann");
    // Slots count from zero, so the slot after Bo's is 1, while the name offered for it was
    // Player2.
    EXPECT_EQ(game->Player().mPlayerSlot, 1);
    EXPECT_TRUE(game->Player().mSlotUsed[1]);
    EXPECT_EQ(Prof::Instance()->GetPlayerName(), L"Ann");
    EXPECT_EQ(game->mStartScene, L"cabin_2048");
    // Play starts on the start scene; the menu goes.
    EXPECT_EQ(CountLog(L"Play starts on \"cabin_2048\""), 1);
    // The cast makes this a comparison of board pointers, by address alone.
    EXPECT_NE(game->mCurrentBoard, static_cast<widget::BaseBoard*>(m));
    // The new player reaches the disk with the next save, not here.
    EXPECT_EQ(ProfilesOnDisk().find("Ann"), std::string::npos);
}

TEST_F(MainMenuTest, TheButtonsOpenTheirScreens)
{
    MainMenu& m = Open(game);
    m.Update(kFrame);
    EXPECT_TRUE(Questions().empty());
    // Exit asks first, on the game's frames; without its pictures it is not shown at all.
    const auto exitDialogs = [&]
    {
        int n = 0;
        // An added frame waits in the manager's pending list until Flush, so a dialog can be
        // counted right after the click. The cast picks out exit dialogs among whatever else is
        // waiting.
        for (const auto& add : game->GetFrameManager()->GetPendingAdds())
            n += dynamic_cast<ExitDialog*>(add.frame) ? 1 : 0;
        return n;
    };
    m.OnButtonClick(m.GetExitButton());
    // The question pictures have not been written yet, so the click must leave nothing pending;
    // the next click, after they are written, adds the dialog.
    EXPECT_EQ(exitDialogs(), 0);
    ASSERT_TRUE(menu_test::WriteQuestionSet());
    m.OnButtonClick(m.GetExitButton());
    EXPECT_EQ(exitDialogs(), 1);
    Settle();
    game->GetFrameManager()->RemoveAllFrames(true, true);
    // Flush carries out the removal, and no exit dialog is left behind for the second half of the
    // test.
    game->GetFrameManager()->Flush();
    // Welcome: the players dialog, or nothing when it cannot be built.
    ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/profiles_final", {{"back", 0, 0, 600, 500}, {"title", 0, 0, 10, 10},
                                                                   {"buttons/close/close_in", 10, 10, 20, 20},
                                                                   {"buttons/close/close_ac", 10, 10, 20, 20},
                                                                   {"buttons/close/close_pr", 10, 10, 20, 20}}));
    const auto profilesDialogs = [&]
    {
        int n = 0;
        for (const auto& add : game->GetFrameManager()->GetPendingAdds())
            n += dynamic_cast<ProfilesDialog*>(add.frame) ? 1 : 0;
        return n;
    };
    m.OnButtonClick(m.GetWelcomeButton());
    EXPECT_EQ(profilesDialogs(), 1);
    // With the set gone, the next click can't build the dialog. The count stays at 1 because the
    // first dialog is still pending, and the log line tells that the click was handled and
    // refused.
    std::filesystem::remove_all("data.dat/gui/profiles_final");
    m.OnButtonClick(m.GetWelcomeButton());
    EXPECT_EQ(profilesDialogs(), 1);
    EXPECT_EQ(CountLog(L"profiles_final' is not shown"), 1);
}

// The menu's cross-promotion pages, made by the services the menu was given.
class MainMenuPages : public MainMenuTest
{
protected:
    // The makers are set after the base SetUp, which creates the services they are stored in. They
    // run when a menu's Init asks for its pages, and each call overwrites the pointer remembered
    // here, so a test that needs an older page must save it first.
    void SetUp() override
    {
        MainMenuTest::SetUp();
        services->makeMoreGames = [this](tidelink::IGraphicsDevice* d) { return moreGames = Page("more", d); };
        services->makeLanding = [this](tidelink::IGraphicsDevice* d) { return landing = Page("landing", d); };
    }
    menu_test::FakePage* Page(const char* name, tidelink::IGraphicsDevice* device)
    {
        // The page's first reference passes to whoever called the maker; the fixture keeps a bare
        // pointer that is valid until the menu releases the page. No picture is asked for, so
        // these pages make no texture.
        return new menu_test::FakePage(log, name, device, false);
    }
    void Frame()
    {
        // One drawn frame without an Update: the pages are drawn, and a closed landing page is
        // dropped, from PreDraw.
        render::test::RecordFrame(*render, [&](render::Graphics& g) { menu->PreDraw(&g, menu->GetLayer()); });
    }

    // Pages write here when they are destroyed. TearDown resets the menu before the fixture's
    // members go, so the log is still there for them.
    menu_test::FakePage::Log log;
    menu_test::FakePage* moreGames = nullptr;
    menu_test::FakePage* landing = nullptr;
};

TEST_F(MainMenuPages, InitMakesTheDeviceAndBothPagesOverItInTheLogicalScreen)
{
    MainMenu& m = Open();
    ASSERT_EQ(initResult, CV_OK);
    CDisplay* display = m.GetPromoDisplay();
    ASSERT_NE(display, nullptr);
    // The services hold the same pointers as the menu, so other parts of the game can reach the
    // display and the pages while this menu is open.
    EXPECT_EQ(services->mPromoDisplay, display);
    EXPECT_EQ(services->mMoreGamesUI, moreGames);
    EXPECT_EQ(services->mLandingPageUI, landing);
    ASSERT_NE(moreGames, nullptr);
    EXPECT_EQ(moreGames->Device(), display);
    EXPECT_EQ(landing->Device(), display);
    EXPECT_EQ(display->GetViewport(), (tidelink::TViewport{0, 0, 1024, 768}));
    EXPECT_EQ(display->flags & tidelink::IGraphicsDevice::kAnyTextureSize, 0);
    // Both draw every frame, with the frame's graphics set only while they draw.
    render::Graphics* seen = nullptr;
    moreGames->onRender = [&](menu_test::FakePage& page) { seen = static_cast<CDisplay*>(page.Device())->GetGraphics(); };
    Frame();
    Frame();
    // Captured from inside Render. Together with the null after the frame it shows that the
    // graphics pointer is set for the drawing and cleared afterwards.
    EXPECT_NE(seen, nullptr);
    EXPECT_EQ(display->GetGraphics(), nullptr);
    EXPECT_EQ(moreGames->renders, 2);
    EXPECT_EQ(landing->renders, 2);
}

TEST_F(MainMenuPages, AMenuThatFailsEarlierMakesNoPagesAndWithoutPagesNothingIsForwarded)
{
    // Without play_in the buttons fail, and Init stops before it gets to the display and the
    // pages.
    ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/main_menu_final", MenuLayers("play_in")));
    MainMenu& m = Open();
    EXPECT_NE(initResult, CV_OK);
    EXPECT_EQ(m.GetPromoDisplay(), nullptr);
    EXPECT_EQ(log.made, 0);
    // The library made no pages: the menu still draws and takes the mouse.
    services->makeMoreGames = services->makeLanding = nullptr;
    ASSERT_TRUE(menu_test::WriteSet("data.dat/gui/main_menu_final", MenuLayers()));
    // This Open destroys the failed menu, so m is dead from here on.
    MainMenu& full = Open();
    ASSERT_EQ(initResult, CV_OK);
    EXPECT_NE(full.GetPromoDisplay(), nullptr);
    EXPECT_EQ(full.OnWidgetMouseDown({5, 5, 0}, input::MOUSE_LEFT), CV_OK);
    Frame();
    EXPECT_TRUE(log.calls.empty());
}

TEST_F(MainMenuPages, TheLandingPageGoesInTheFrameItReportsClosedOnceOneWasFullyShown)
{
    // A state of 0 means closed only after a 100 has been seen. In the first case frame 2 reaches
    // 100 and frame 4 reports 0, so the page goes in frame 4. A 99 isn't enough, and a 0 before
    // any 100 is a page still loading. If an earlier menu already saw a full page, the first 0
    // closes it, in frame 0.
    const struct
    {
        const char* what;
        bool seenBefore;
        std::vector<int> states; // one per frame
        int releasedIn;          // -1: kept
    } cases[] = {
        {"shown, then closed", false, {0, 40, 100, 60, 0, 0}, 4},
        {"still loading is not closed", false, {0, 0, 0}, -1},
        {"open but never full", false, {30, 99, 0}, -1},
        {"a later menu: closed in its first frame", true, {0, 0}, 0},
        {"a later menu, open", true, {50, 100, 20}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The flag lives in the services and not in the menu, which is how a later menu knows that
        // a page was already shown.
        services->mLandingSeen = c.seenBefore;
        // Restarts the counts for this case. The menu of the case before was reset at its end, so
        // no older page is left to add to them.
        log = {};
        MainMenu& m = Open();
        ASSERT_NE(landing, nullptr);
        int released = -1;
        for (size_t frame = 0; frame < c.states.size(); ++frame)
        {
            // Once the menu has released the page, landing points to a deleted object, so the
            // state is written only while the menu still has it.
            if (m.GetLandingPage())
                landing->state = c.states[frame];
            Frame();
            // Keeps the first frame in which the count is one; later frames see the same count and
            // must not move it.
            if (released < 0 && log.destroyed == 1)
                released = int(frame);
        }
        EXPECT_EQ(released, c.releasedIn);
        const bool gone = c.releasedIn >= 0;
        EXPECT_EQ(m.GetLandingPage() == nullptr, gone);
        EXPECT_EQ(services->mLandingPageUI == nullptr, gone);
        EXPECT_EQ(services->mLandingSeen, c.seenBefore || std::string(c.what) == "shown, then closed");
        // The more-games page stays the menu's until it goes.
        EXPECT_EQ(m.GetMoreGamesPage(), moreGames);
        EXPECT_EQ(moreGames->renders, int(c.states.size()));
        if (!gone)
        {
            // Read only for a page that was kept, as the counter is gone with a released one.
            EXPECT_EQ(landing->renders, int(c.states.size()));
        }
        menu.reset();
        // Two in either case: a landing page released earlier was counted then and must not be
        // released again.
        EXPECT_EQ(log.destroyed, 2);
    }
}

TEST_F(MainMenuPages, PressesAndReleasesReachTheMoreGamesPageThenTheLandingPageInWholePixels)
{
    MainMenu& m = Open();
    // Fractions are cut toward zero, so 10.9 becomes 10 and -3.7 becomes -3, not -4. The move in
    // between must leave no entry, and both mouse buttons are forwarded alike.
    EXPECT_EQ(m.OnWidgetMouseDown({10.9f, 20.2f, 0}, input::MOUSE_LEFT), CV_OK);
    EXPECT_EQ(m.OnWidgetMouseUp({-3.7f, 767.99f, 0}, input::MOUSE_RIGHT), CV_OK);
    EXPECT_EQ(m.OnWidgetMouseMove({40, 40, 0}), CV_OK);
    // Far off any screen, the point still reaches the pages as an int.
    m.OnWidgetMouseDown({3e10f, -3e10f, 0}, input::MOUSE_LEFT);
    // 3e10 doesn't fit an int, and converting it directly would be undefined in C++. The expected
    // values are the limits of int, so the point is clamped before the conversion. The order of
    // the entries also fixes which page hears a call first.
    EXPECT_EQ(log.calls, (std::vector<std::string>{"more press 10,20", "landing press 10,20", "more release -3,767",
                                                   "landing release -3,767", "more press 2147483647,-2147483648",
                                                   "landing press 2147483647,-2147483648"}));
}

// Two menus share one services object for a while. The second overwrites the handles, and the
// first, on its way out, must recognise that they are no longer its own and leave them.
TEST_F(MainMenuPages, TheNextMenuTakesTheHandlesAndEachMenuHandsBackOnlyItsOwn)
{
    auto first = std::make_unique<MainMenu>(services.get());
    ASSERT_EQ(first->Init(), CV_OK);
    // Saved because the second Init overwrites landing. Both pages are alive when they are
    // compared, so different addresses prove different pages.
    menu_test::FakePage* firstLanding = landing;
    // The next board is built before the one it replaces goes.
    auto second = std::make_unique<MainMenu>(services.get());
    ASSERT_EQ(second->Init(), CV_OK);
    ASSERT_NE(landing, firstLanding);
    first.reset();
    // The first menu's two pages are gone and the second menu's two are untouched.
    EXPECT_EQ(log.destroyed, 2);
    EXPECT_EQ(services->mPromoDisplay, second->GetPromoDisplay());
    EXPECT_EQ(services->mMoreGamesUI, moreGames);
    EXPECT_EQ(services->mLandingPageUI, landing);
    second.reset();
    EXPECT_EQ(log.destroyed, 4);
    // Now the handles are the leaving menu's own, so they are cleared and the services keep no
    // pointer to a deleted page or display.
    EXPECT_EQ(services->mPromoDisplay, nullptr);
    EXPECT_EQ(services->mMoreGamesUI, nullptr);
    EXPECT_EQ(services->mLandingPageUI, nullptr);
}

} // namespace
