#pragma once

#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Src/Game/app/BaseBoard.h"
#include "Src/Game/quest/TutorialRecord.h"

#include <functional>

class GameServices;

class TorvinSwitchButton;

namespace file
{
class ImageContainer;
}

namespace Sexy
{

// The speech box of one tutorial step: the back centred on the step's box centre with the step's
// text, the step's arrow, and a tick box for skipping the tutorial, all from the picture set
// "data.dat/gui/tutorial". It puts itself on the game's screen; only the tick boxes take the
// pointer, so the scene under the box still gets its clicks.
class TutorialBox : public widget::Frame, public widget::WidgetListener, public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kPictureSet = L"data.dat/gui/tutorial";

    // Without its picture set the box shows the step's arrow alone.
    // The services (not owned) give the game's screen; null takes those the game handed the game state.
    // onSkipAll ends every tutorial; the manager that shows the box hands it.
    explicit TutorialBox(const TutorialRecord* step, GameServices* services = nullptr,
                         std::function<void()> onSkipAll = {});
    // Off the screen; ticked, it ends every tutorial.
    ~TutorialBox() override;
    TutorialBox(const TutorialBox&) = delete;
    TutorialBox& operator=(const TutorialBox&) = delete;

    // A click on the shown tick box switches to the other one.
    CVResultEnum OnButtonClick(widget::Button* button) override;

    const TutorialRecord* GetStep() const { return m_step; }
    bool IsSkip() const { return m_skip; }
    // As the player's click on the tick box leaves it.
    void SetSkip(bool skip);
    // Forgets the tick, so deleting the box afterwards ends nothing.
    void Withdraw();

    layer::ImageLayer* GetBack() const { return m_back.layer; }
    layer::TextLayer* GetText() const { return m_text.layer; }
    layer::TextLayer* GetSkipLabel() const { return m_skipLabel.layer; }
    TorvinSwitchButton* GetTickedBox() const { return m_ticked; }
    TorvinSwitchButton* GetUntickedBox() const { return m_unticked; }

private:
    void Build();
    TorvinSwitchButton* MakeTickBox(const wchar_t* normal, const wchar_t* over, const wchar_t* on,
                                    const math::Point3& offset);

    file::ImageContainer* m_pictureSet = nullptr;
    const TutorialRecord* m_step;
    GameServices* m_services;
    std::function<void()> m_onSkipAll;
    bool m_skip = false;
    CreatedLayer<layer::ImageLayer> m_back;
    CreatedLayer<layer::TextLayer> m_text;
    CreatedLayer<layer::TextLayer> m_skipLabel;
    TorvinSwitchButton* m_ticked = nullptr;
    TorvinSwitchButton* m_unticked = nullptr;
};

} // namespace Sexy
