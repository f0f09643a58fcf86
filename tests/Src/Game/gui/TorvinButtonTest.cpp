#include "SkinTest.h"

namespace skin_test
{
namespace
{

// The state the mediator puts the button in, the frames it is held, then the fades and the scale.
TEST_F(Skin, ATorvinButtonCrossFadesAndShrinksWhilePressed)
{
    TorvinButton button;
    ASSERT_EQ(button.InitFromPsd(container.get(), L"t/in", L"t/ac"), CV_OK);
    EXPECT_TRUE(button.IsKindOf(widget::Button::GetTypeIdStatic()));
    EXPECT_FALSE(button.GetTypeIdVirtual() == widget::Button::GetTypeIdStatic());
    struct Step
    {
        int state, frames;
        float overFade, pressFade, normalAlpha, overAlpha, scale;
    };
    const float halfPressed = 1.0f - 0.05f * 0.5f;
    const Step steps[] = {
        {0, 1, 0, 0, 1, 0, 1},
        // The over picture arrives in a third of a second; the normal one goes only in its last tenth.
        {1, 10, 0.5f, 0, 1, 0.5f, 1},
        {1, 8, 0.9f, 0, 1, 0.9f, 1},
        {1, 2, 1, 0, 0, 1, 1},
        // Held: 95 % after 0.2 s along an eased curve, halfway (in fade) after 0.1 s.
        {2, 6, 1, 0.5f, 0, 1, halfPressed},
        {2, 6, 1, 1, 0, 1, 0.95f},
        // Released over it: back to full size in 0.2 s, still lit.
        {1, 12, 1, 0, 0, 1, 1},
        {0, 20, 0, 0, 1, 0, 1},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message()
                     << "state " << s.state << " over " << s.overFade << " press " << s.pressFade);
        ASSERT_EQ(button.SetButtonState(s.state), CV_OK);
        for (int i = 0; i < s.frames; ++i)
            ASSERT_EQ(button.Update(kStep), CV_OK);
        EXPECT_NEAR(button.GetOverFade(), s.overFade, 1e-4f);
        EXPECT_NEAR(button.GetPressFade(), s.pressFade, 1e-4f);
        EXPECT_NEAR(button.GetStateLayer(TorvinButton::LAYER_NORMAL)->GetAlpha(), s.normalAlpha, 1e-3f);
        EXPECT_NEAR(button.GetStateLayer(TorvinButton::LAYER_OVER)->GetAlpha(), s.overAlpha, 1e-4f);
        EXPECT_NEAR(button.GetScale().x, s.scale, 1e-5f);
        EXPECT_NEAR(button.GetScale().y, s.scale, 1e-5f);
        // Over and pressed: the over picture takes the hits.
        EXPECT_EQ(button.GetStateLayer(TorvinButton::LAYER_OVER)->IsHitTestable(), s.state != 0);
        EXPECT_EQ(button.GetStateLayer(TorvinButton::LAYER_NORMAL)->IsHitTestable(), s.state == 0);
    }
}

TEST_F(Skin, ASwitchButtonThatIsOnShowsItsOnPictureAndIgnoresThePointer)
{
    Screen* screen = Open(0);
    auto* button = new TorvinSwitchButton;
    ASSERT_EQ(button->InitFromPsd(container.get(), L"t/in", L"t/ac", L"t/on", L"t/back"), CV_OK);
    button->SetButtonListener(screen);
    ASSERT_EQ(screen->AddWidget(button, nullptr), CV_OK);
    // The backdrop sits behind the state pictures.
    ASSERT_FALSE(button->GetCreatedLayers().empty());
    EXPECT_EQ(button->GetChildren().front(), button->GetCreatedLayers().front().get());
    EXPECT_FLOAT_EQ(button->GetStateLayer(TorvinSwitchButton::LAYER_ON)->GetAlpha(), 0.0f);
    EXPECT_FLOAT_EQ(button->GetStateLayer(TorvinSwitchButton::LAYER_NORMAL)->GetAlpha(), 1.0f);

    Click(320, 120);
    EXPECT_EQ(clicks, 1);

    button->SetChecked(true);
    struct Step
    {
        int frames;
        float onFade, onAlpha, normalAlpha;
    };
    // On fade at 5 per second: the on picture is opaque from a fade of 0.1, the others fade out
    // over 0.2 s.
    for (const Step& s :
         {Step{1, 1.0f / 12, 10.0f / 12, 11.0f / 12}, Step{1, 1.0f / 6, 1, 5.0f / 6}, Step{10, 1, 1, 0}})
    {
        SCOPED_TRACE(s.onFade);
        frames.OnMouseMove({10, 10});
        for (int i = 0; i < s.frames; ++i)
            ASSERT_EQ(button->Update(kStep), CV_OK);
        EXPECT_NEAR(button->GetOnFade(), s.onFade, 1e-4f);
        EXPECT_NEAR(button->GetStateLayer(TorvinSwitchButton::LAYER_ON)->GetAlpha(), s.onAlpha, 1e-4f);
        EXPECT_NEAR(button->GetStateLayer(TorvinSwitchButton::LAYER_NORMAL)->GetAlpha(), s.normalAlpha,
                    1e-4f);
    }
    // Movement and presses over it change nothing.
    frames.OnMouseMove({320, 120});
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);
    Click(320, 120);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->GetState(), widget::Button::STATE_NORMAL);

    button->SetChecked(false);
    Click(320, 120);
    EXPECT_EQ(clicks, 2);
}

} // namespace
} // namespace skin_test
