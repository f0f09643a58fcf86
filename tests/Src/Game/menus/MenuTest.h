#pragma once

// What the menu tests share: the game object with a recording renderer, a frame manager and a
// player store of their own, the log, and picture-set writers.

#include "Corvane/Core/File/FileTestSupport.h"
#include "Corvane/Core/File/UserDataTree.h"
#include "Src/Game/app/GameServices.h"
#include "Support/FakeRender.h"
#include "Support/LayerFolder.h"

#include <gtest/gtest.h>

#include <functional>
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
// The main menu's set: seven pictures, a German logo in its own colour and the five buttons; a
// layer or button picture named by leftOut is left out.
std::vector<test::LayerRow> MenuLayers(const std::string& leftOut = "");
// The question dialog's set (which the exit question shares): back, text, yes and no.
bool WriteQuestionSet();

// The game's players and screens, but a language of the test's, its own background flag and, when
// the test gives them, its own cross-promotion pages.
class MenuServices : public GameServices
{
public:
    using PageMaker = std::function<tidelink::IMoreGamesUI*(tidelink::IGraphicsDevice*)>;

    explicit MenuServices(Game* game) : m_game(game) {}
    render::Image* LoadImage(const std::wstring& name, file::Container* container) override;
    widget::FrameManager* Frames() const override;
    PlayerState* GetPlayerState() override;
    bool IsInactive() const override { return inactive; }
    std::wstring Language() const override { return language; }
    void ShowQuestion(const std::wstring& caption, const std::wstring& text, bool, DialogYesNoListener*,
                      bool) override
    {
        questions.push_back(caption + L":" + text);
    }
    tidelink::IMoreGamesUI* CreateMoreGamesPage(tidelink::IGraphicsDevice* device) override
    {
        return makeMoreGames ? makeMoreGames(device) : nullptr;
    }
    tidelink::IMoreGamesUI* CreateLandingPage(tidelink::IGraphicsDevice* device) override
    {
        return makeLanding ? makeLanding(device) : nullptr;
    }

    bool inactive = false;
    std::wstring language = L"en";
    std::vector<std::wstring> questions;
    PageMaker makeMoreGames;
    PageMaker makeLanding;

protected:
    Game* m_game;
};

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
