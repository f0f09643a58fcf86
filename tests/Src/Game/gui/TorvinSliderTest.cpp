#include "SkinTest.h"

namespace skin_test
{
namespace
{

// A slider on an open screen, reporting what its listener hears.
class SliderSkin : public Skin, public widget::SliderListener
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        screen = Open(0);
        slider = new TorvinSlider(game);
        slider->SetSliderListener(this);
        ASSERT_EQ(
            slider->InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/dot_in", L"scroll/dot_in"),
            CV_OK);
        ASSERT_EQ(screen->AddWidget(slider, nullptr), CV_OK);
        heard.clear();
    }
    CVResultEnum OnSliderValueChanged(widget::Slider*, float value) override
    {
        heard.push_back({true, value});
        return CV_OK;
    }
    CVResultEnum OnSliderValueChanging(widget::Slider*, float value) override
    {
        heard.push_back({false, value});
        return CV_OK;
    }
    size_t Commits() const
    {
        size_t n = 0;
        for (const Heard& h : heard)
            n += h.committed;
        return n;
    }
    float DotX() const { return slider->GetDotHolder()->GetPosition().x; }
    // Scene x of a holder x: the control sits at the centre of its pictures, x 504.
    static float SceneX(float x) { return 504.0f + x; }

    struct Heard
    {
        bool committed;
        float value;
    };
    Screen* screen = nullptr;
    TorvinSlider* slider = nullptr;
    std::vector<Heard> heard;
};

TEST_F(SliderSkin, AfterInitTheDotSitsAtTheRightLimitWithTheMaximum)
{
    // Line 208 wide from x -104, dot 20 wide: limits half the dot in from the line's ends.
    EXPECT_FLOAT_EQ(slider->GetLeftLimit(), -94.0f);
    EXPECT_FLOAT_EQ(slider->GetRightLimit(), 102.0f);
    EXPECT_FLOAT_EQ(DotX(), 102.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(slider->GetDotHolder()->GetPosition().y, 0.0f);
    EXPECT_TRUE(slider->IsKindOf(widget::Slider::GetTypeIdStatic()));

    TorvinSlider fresh(game);
    fresh.SetSliderListener(this);
    ASSERT_EQ(fresh.InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/dot_in", L""), CV_OK);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_TRUE(heard[0].committed);
    EXPECT_FLOAT_EQ(heard[0].value, 1.0f);
}

TEST_F(SliderSkin, APressOnTheLineGlidesTheDotThereWithOneCommit)
{
    // From the left end, a press 100 px right: 0.5 s at 200 px/s, eased at both ends.
    ASSERT_EQ(slider->SetValue(0.0f, true), CV_OK);
    ASSERT_FLOAT_EQ(DotX(), -94.0f);
    const float target = 6.0f;
    struct Case
    {
        const char* what;
        int releaseAfter; // frames after the press
        float dragTo;     // holder x the pointer moves to during the glide; NAN for none
        float releaseAt;  // holder x of the release; NAN: where the dot is
        float finalX;
    };
    // After the glide the release commits the place under the pointer, during it the glide's target.
    for (const Case& c : {Case{"released during the glide", 10, NAN, NAN, target},
                          Case{"released after the glide", 40, NAN, 30.0f, 30.0f},
                          Case{"released during the glide elsewhere", 10, NAN, 60.0f, target},
                          Case{"dragged during the glide", 10, 50.0f, NAN, 50.0f}})
    {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(slider->SetValue(0.0f, true), CV_OK);
        heard.clear();
        frames.OnMouseMove({SceneX(target), 305});
        frames.OnMouseDown({SceneX(target), 305}, input::MOUSE_LEFT);
        EXPECT_TRUE(slider->IsGliding());
        std::vector<float> xs;
        for (int i = 1; i <= 40; ++i)
        {
            if (i == 5 && !std::isnan(c.dragTo))
                frames.OnMouseDrag({SceneX(c.dragTo), 305});
            ASSERT_EQ(frames.Update(kStep), CV_OK);
            xs.push_back(DotX());
            if (i == c.releaseAfter)
                frames.OnMouseUp({SceneX(std::isnan(c.releaseAt) ? DotX() : c.releaseAt), 305},
                                 input::MOUSE_LEFT);
        }
        EXPECT_FALSE(slider->IsGliding());
        EXPECT_FALSE(slider->IsDragging());
        EXPECT_FLOAT_EQ(DotX(), c.finalX);
        // Eased: slow start, a quarter of the way at a third of the time, halfway at half of it.
        if (std::isnan(c.dragTo))
        {
            EXPECT_NEAR(xs[9] + 94.0f, 100.0f * 0.25f, 0.5f);
            EXPECT_NEAR(xs[14] + 94.0f, 50.0f, 0.5f);
            EXPECT_LT(xs[28], target);
            EXPECT_FLOAT_EQ(xs[29], target);
        }
        for (size_t i = 1; i < xs.size(); ++i)
            EXPECT_GE(xs[i], xs[i - 1]);
        ASSERT_EQ(Commits(), 1u);
        EXPECT_TRUE(heard.back().committed);
        EXPECT_NEAR(heard.back().value, (c.finalX + 94.0f) / 196.0f, 1e-5f);
        EXPECT_GT(heard.size(), 20u);
        EXPECT_NEAR(slider->GetValue(), (c.finalX + 94.0f) / 196.0f, 1e-5f);
    }
}

TEST_F(SliderSkin, DraggingTheDotFollowsThePointerClampedAndShrinksTheDot)
{
    // The press 3 px right of the dot's centre: the dot does not jump under the pointer.
    const float grab = SceneX(102.0f) + 3.0f;
    frames.OnMouseMove({grab, 305});
    frames.OnMouseDown({grab, 305}, input::MOUSE_LEFT);
    EXPECT_FALSE(slider->IsGliding());
    EXPECT_TRUE(slider->IsDragging());
    EXPECT_FLOAT_EQ(DotX(), 102.0f);
    Run(3);
    EXPECT_NEAR(slider->GetPressFade(), 0.5f, 1e-4f);
    Run(3);
    EXPECT_NEAR(slider->GetDotHolder()->GetScale().x, 0.95f, 1e-5f);

    struct Step
    {
        float pointerX; // scene x
        float dotX;
        float value;
    };
    for (const Step& s : {Step{grab - 98.0f, 4.0f, 0.5f}, Step{grab - 500.0f, -94.0f, 0.0f},
                          Step{grab + 500.0f, 102.0f, 1.0f}})
    {
        SCOPED_TRACE(s.pointerX);
        frames.OnMouseDrag({s.pointerX, 305});
        EXPECT_FLOAT_EQ(DotX(), s.dotX);
        ASSERT_FALSE(heard.empty());
        EXPECT_FALSE(heard.back().committed);
        EXPECT_FLOAT_EQ(heard.back().value, s.value);
    }
    frames.OnMouseUp({grab - 500.0f, 305}, input::MOUSE_LEFT);
    ASSERT_EQ(Commits(), 1u);
    EXPECT_FLOAT_EQ(heard.back().value, 0.0f);
    EXPECT_FLOAT_EQ(slider->GetValue(), 0.0f);
    Run(6);
    EXPECT_FLOAT_EQ(slider->GetDotHolder()->GetScale().x, 1.0f);
}

TEST_F(SliderSkin, EqualLimitsKeepTheDotAtTheLeftAndTheValueAtTheMinimum)
{
    // A line as wide as the dot plus two: no room between the limits.
    TorvinSlider narrow(game);
    narrow.SetSliderListener(this);
    ASSERT_EQ(narrow.InitFromPsd(container.get(), L"scroll/short_line", L"scroll/dot_in", L""), CV_OK);
    ASSERT_FLOAT_EQ(narrow.GetLeftLimit(), narrow.GetRightLimit());
    EXPECT_FLOAT_EQ(narrow.GetDotHolder()->GetPosition().x, narrow.GetLeftLimit());
    EXPECT_FLOAT_EQ(narrow.ValueAt(narrow.GetLeftLimit()), 0.0f);
    EXPECT_FALSE(std::isnan(narrow.ValueAt(narrow.GetLeftLimit() + 5)));

    // Equal minimum and maximum: the dot at the left limit.
    ASSERT_EQ(slider->SetMinValue(1.0f, true), CV_OK);
    EXPECT_FLOAT_EQ(DotX(), slider->GetLeftLimit());
}

TEST_F(SliderSkin, ASliderWithoutItsPicturesIsReported)
{
    const size_t logged = log.entries.size();
    TorvinSlider broken(game);
    EXPECT_NE(broken.InitFromPsd(container.get(), L"scroll/sound_line", L"scroll/none", L""), CV_OK);
    EXPECT_TRUE(Logged(logged, L"scroll/none"));
    EXPECT_EQ(broken.Update(kStep), CV_OK);
    TorvinSlider empty(game);
    EXPECT_NE(empty.InitFromPsd(container.get(), L"", L"", L""), CV_OK);
    EXPECT_EQ(empty.Update(kStep), CV_OK);
}

} // namespace
} // namespace skin_test
