/*
 * Puts the game into a known state for a menu test and takes it down again afterwards. Before a
 * test the stores and slots are emptied, a new frame manager is installed, and the scene and
 * language files are written. Afterwards the frames are removed before their manager is dropped.
 * Picture sets are first built as rows of layers and then written in one go, so a test can leave
 * out a single picture.
 */
#include "MenuTest.h"

#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"
#include "Corvane/Core/File/Profiles.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/Game.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"
#include "Src/Game/story/DialogYesNo.h"

#include <algorithm>
#include <memory>

namespace menu_test
{

void AddButton(std::vector<test::LayerRow>& rows, const std::string& prefix, int x, int y, int w, int h,
               const std::string& leftOut)
{
    // The left-out name is compared with the whole layer name, so "exit_ac" drops one state of one
    // button and keeps its other two.
    for (const char* state : {"in", "ac", "pr"})
        if (prefix + state != leftOut)
            rows.push_back({prefix + state, x, y, w, h});
}

bool WriteSet(const std::string& folder, std::vector<test::LayerRow> rows)
{
    // The index follows the place in the list and overwrites what a row carried, so a left-out
    // picture leaves no gap in the numbering.
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i].ind = int(i);
    return test::WriteLayerFolder(folder, rows);
}

std::vector<test::LayerRow> MenuLayers(const std::string& leftOut)
{
    std::vector<test::LayerRow> rows;
    const std::vector<std::pair<std::string, test::LayerRow>> pictures = {
        {"back", {"back", 0, 0, 1024, 768}},          {"island", {"island", 100, 200, 800, 300}},
        {"front", {"front", 0, 600, 1024, 168}},      {"fog", {"fog", 0, 400, 1024, 100}},
        {"light", {"light", 300, 350, 100, 100}},     {"logo_back", {"logo_back", 312, 60, 400, 140}},
        {"logos/en", {"logos/en", 400, 100, 200, 40}}, {"logos/de", {"logos/de", 400, 100, 200, 40, 0, 0xFF204080u}}};
    for (const auto& [name, row] : pictures)
        if (name != leftOut)
            rows.push_back(row);
    // The tops run 300, 380, 460, 540 and 620, so the 60 high buttons do not overlap and the last
    // ends at 680, within the 768 high back.
    int y = 300;
    for (const char* button : {"welcome_", "options_", "bonus_", "exit_", "play_"})
    {
        AddButton(rows, button, 800, y, 200, 60, leftOut);
        y += 80;
    }
    return rows;
}

render::Image* MenuServices::LoadImage(const std::wstring& name, file::Container* container)
{
    return m_game->LoadImage(name, container);
}

widget::FrameManager* MenuServices::Frames() const
{
    return m_game->Frames();
}

PlayerState* MenuServices::GetPlayerState()
{
    return &m_game->Player();
}

bool WriteQuestionSet()
{
    std::vector<test::LayerRow> rows = {{"back", 0, 0, 560, 260}, {"text", 30, 24, 500, 80}};
    AddButton(rows, "yes/changemode_", 90, 180, 150, 56);
    AddButton(rows, "no/changemode_", 320, 180, 150, 56);
    return WriteSet("data.dat/gui/dialog_yes_no_final", rows);
}

void MenuTest::SetUp()
{
    game = dynamic_cast<Game*>(app::Application::Instance());
    ASSERT_NE(game, nullptr);
    // TearDown leaves the renderer in place, so later tests find the one installed here.
    if (!game->GetRender())
    {
        auto fake = std::make_unique<render::test::FakeRender>();
        ASSERT_EQ(fake->InitDefault(), CV_OK);
        game->SetRender(std::move(fake));
    }
    // Null when the test gave the game a real renderer.
    render = dynamic_cast<render::test::FakeRender*>(game->GetRender());
    file::RegisterImageContainers();
    // With both stores deleted, the next Instance() call starts without the players of the test
    // before.
    delete Prof::InstancePtr();
    delete file::Profiles::InstancePtr();
    game->SetFrameManager(std::make_unique<widget::FrameManager>());
    gGameConfig.Load(L"res/no_configuration.xml");
    game->mStartScene.clear();
    game->mInactive = false;
    Slots({}, -1);
    Sexy::GameControllerCommon::Instance()->mIsLoaded = false;
    *Sexy::GameControllerCommon::GetPlayerInfo() = Sexy::PlayerInfo();
    ASSERT_TRUE(test::WriteLayerFolder("data.dat/scenes/cabin_2048", {{"main/bg", 0, 0, 1024, 768, 0}}));
    std::string texts;
    // Each text is its id plus " text", as in "CreatePlayer text", so captions differ and a
    // question can be traced back to its id.
    for (const char* id : {"CreatePlayer", "RenamePlayer", "DeletePlayer", "ExitCaption", "MainMenuWelcome",
                           "MainMenuWelcomeGuest", "EmptyPlayer", "Profiles"})
        texts += std::string("<T id=\"") + id + "\">" + id + " text</T>";
    TempTree::Write("res/en_lang.xml", "<Lang><Interface>" + texts + "</Interface></Lang>");
    lang::Lang::Instance()->Load(L"res/en_lang.xml");
    TempTree::Write("data.dat/scenes/cabin_2048.xml", "<Scene><Field name=\"main\" mask=\"main/\"/></Scene>");
}

void MenuTest::TearDown()
{
    if (widget::FrameManager* frames = game->GetFrameManager())
    {
        // Frames still waiting to be added are brought in first, so that the removal reaches them
        // too.
        Settle();
        frames->RemoveAllFrames(true, true);
        frames->Flush();
    }
    game->mCurrentBoard = game->mNextBoard = nullptr;
    game->mMenuFrame = nullptr;
    game->SetFrameManager(nullptr);
    game->mInactive = false;
    Sexy::GameControllerCommon::Instance()->ReleaseLevel();
    Sexy::StoreAll::Instance()->ReleaseAll();
    Slots({}, -1);
    delete lang::Lang::InstancePtr();
}

int MenuTest::CountLog(const std::wstring& part) const
{
    return int(std::count_if(m_log.entries.begin(), m_log.entries.end(),
                             [&](const std::wstring& e) { return e.find(part) != std::wstring::npos; }));
}

std::vector<DialogYesNo*> MenuTest::Questions() const
{
    std::vector<DialogYesNo*> out;
    // Only frames not yet settled are looked at, so a question must be collected before the next
    // Settle().
    for (const auto& add : game->GetFrameManager()->GetPendingAdds())
        if (auto* dialog = dynamic_cast<DialogYesNo*>(add.frame))
            out.push_back(dialog);
    return out;
}

void MenuTest::Settle()
{
    game->GetFrameManager()->Update(0.0f);
    game->GetFrameManager()->Flush();
}

// The index alone decides the current player; it must be below kMaxSlots, and a negative one means
// none. With the names Ann, "" and Cy and the index 2, slots 0 and 2 are used, slot 1 is free and
// Cy is current. Slots past the end of the list become free, and names past kMaxSlots are ignored.
void MenuTest::Slots(const std::vector<std::wstring>& names, int selected)
{
    PlayerState& player = game->Player();
    for (int i = 0; i < PlayerState::kMaxSlots; ++i)
    {
        const bool used = i < int(names.size()) && !names[size_t(i)].empty();
        player.mSlotUsed[i] = used;
        player.mPlayerNames[i] = used ? names[size_t(i)] : std::wstring();
    }
    player.mSlotCount = PlayerState::kMaxSlots;
    player.mPlayerSlot = selected;
    player.mPlayerName = selected >= 0 ? player.mPlayerNames[selected] : std::wstring();
}

} // namespace menu_test
