#include "SkinTest.h"

namespace skin_test
{
namespace
{

TEST_F(Skin, ADialogIgnoresThePlayerWhileItShowsAndFromCloseOn)
{
    Screen* screen = Open(0.5f);
    gui::GButton* button = nullptr;
    ASSERT_EQ(CreateGButton(screen, game, &button, L"x/", L""), CV_OK);
    EXPECT_TRUE(button->IsDisabled());

    // The pointer rests on the button from the start; a click while the dialog slides in is lost.
    Click(130, 115);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);

    // The effect ends after 0.5 s: the button under the still pointer lights up by itself.
    Run(29);
    EXPECT_TRUE(screen->IsDisabled());
    Run(2);
    EXPECT_FALSE(screen->IsDisabled());
    EXPECT_EQ(button->GetState(), widget::Button::STATE_OVER);
    Run(20);
    EXPECT_NEAR(button->GetOverFade(), 1.0f, 1e-4f);

    Click(130, 115);
    EXPECT_EQ(clicks, 1);

    // Closing: nothing reacts while the hide effect still draws the dialog.
    ASSERT_EQ(screen->Close(true), CV_OK);
    EXPECT_TRUE(button->IsDisabled());
    Click(130, 115);
    Run(10);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(frames.GetFrames().size(), 1u);
    Run(30);
    EXPECT_TRUE(frames.GetFrames().empty());
}

TEST_F(Skin, ADialogWithoutEffectsIsUsableAtOnce)
{
    Screen* screen = Open(0);
    EXPECT_FALSE(screen->IsDisabled());
    gui::GButton* button = nullptr;
    ASSERT_EQ(CreateGButton(screen, game, &button, L"x/", L""), CV_OK);
    Click(130, 115);
    EXPECT_EQ(clicks, 1);
}

} // namespace
} // namespace skin_test
