/*
 * Checks a button made of three pictures that is uncovered by a countdown before it can be used.
 * Make builds the button from a picture set written by the fixture, and tests set its flags
 * directly in place of mouse events. Update advances the countdown, the readiness and the alphas,
 * and Draw shows what they allow; Spans measures the draws by their left and right edges, so
 * partly uncovered pictures can be checked by width.
 */
#include "QuestTest.h"

#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Support/FakeRender.h"

#include <algorithm>
#include <memory>

namespace
{

using quest_test::Frame;
using quest_test::TheGame;
using quest_test::TheRender;
using Sexy::FieldButton;

const wchar_t kIn[] = L"closeup_frame/close/in";
const wchar_t kAc[] = L"closeup_frame/close/ac";

class FieldButtonTest : public quest_test::QuestTest
{
protected:
    FieldButtonTest()
    {
        TheGame();
        // The over picture reaches further up-left than the normal one, so it sets the box corner.
        WritePicture("iface", {{"closeup_frame/close/in", 700, 600, 40, 30, 0, 0xFFFF0000u},
                               {"closeup_frame/close/ac", 695, 598, 50, 34, 1, 0xFF00FF00u},
                               {"clear", 10, 10, 8, 8, 2, 0x00000000u}});
        set = std::make_unique<PsdItemSet>(L"data.dat/scenes/iface");
    }

    std::unique_ptr<FieldButton> Make(const std::wstring& normal = kIn, const std::wstring& over = kAc,
                                      const std::wstring& down = kIn)
    {
        return std::make_unique<FieldButton>(nullptr, FieldButton::kSkipId, set.get(), normal, over, down, -82, 0);
    }

    // The left and right x of every draw's vertices, in order.
    static std::vector<std::pair<float, float>> Spans(const FieldButton& button)
    {
        // The frame has to be drawn before the draw records are read. There is one span for each
        // draw, so the number of spans also tells how many pictures were shown.
        Frame([&](render::Graphics& g) { button.Draw(&g); });
        std::vector<std::pair<float, float>> spans;
        for (const auto& draw : TheRender().draws)
        {
            float lo = 1e9f, hi = -1e9f;
            for (const auto& v : draw.vertices)
            {
                lo = std::min(lo, v.x);
                hi = std::max(hi, v.x);
            }
            spans.emplace_back(lo, hi);
        }
        return spans;
    }

    std::unique_ptr<PsdItemSet> set;
};

TEST_F(FieldButtonTest, TheBoxHoldsThePicturesAndSitsByTheFrameMargins)
{
    auto button = Make();
    // The box runs from 0 to the furthest picture edge: 695 + 50 = 745 across, from the over
    // picture, against 740 for the normal one. Down it is 598 + 34 = 632 against 630.
    EXPECT_EQ(button->m_width, 745);
    EXPECT_EQ(button->m_height, 632);
    // The box corner is the smallest of 0 and the pictures' corners.
    EXPECT_EQ(button->m_normalOffsetX, 700);
    EXPECT_EQ(button->m_normalOffsetY, 600);
    EXPECT_EQ(button->m_overOffsetX, 695);
    EXPECT_EQ(button->m_overOffsetY, 598);
    EXPECT_EQ(button->m_x, 2 * -82 - 5);
    EXPECT_EQ(button->m_y, 70);
    EXPECT_TRUE(button->IsReady());
}

TEST_F(FieldButtonTest, TheCountdownUncoversThePictureAndReadiesAtOne)
{
    auto button = Make();
    // Progress is elapsed time over the countdown, so 60 updates of 1 s out of 120 give 0.5, and
    // 20 of the normal picture's 40 pixels are shown.
    button->SetCountdown(120.0f);
    button->m_isOver = true;
    for (int i = 0; i < 60; ++i)
        button->Update(1.0f);
    EXPECT_FLOAT_EQ(button->m_progress, 0.5f);
    EXPECT_FALSE(button->IsReady());
    EXPECT_EQ(button->m_overAlpha, 0.0f); // not lit before it is ready

    const float left = float(button->m_x + button->m_normalOffsetX);
    auto spans = Spans(*button);
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_NEAR(spans[0].first, left, 1.0f);
    EXPECT_NEAR(spans[0].second - spans[0].first, 20.0f, 1.0f);

    // These bring the elapsed time to 119 s, leaving 1 s for the steps of 0.1. The step count may
    // be off by one because sums of 0.1 are not exact, and the limit of 20 ends the loop if the
    // button never becomes ready.
    for (int i = 0; i < 59; ++i)
        button->Update(1.0f);
    int steps = 0;
    while (!button->IsReady() && steps < 20)
    {
        button->Update(0.1f);
        ++steps;
    }
    EXPECT_NEAR(steps, 10, 1);
    // Lit from the update that readies it, at 3 per second.
    EXPECT_NEAR(button->m_overAlpha, 0.3f, 1e-5f);
    // The whole normal picture, 40 wide, is drawn first, and the over picture, 50 wide, comes on
    // top of it.
    spans = Spans(*button);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_NEAR(spans[0].second - spans[0].first, 40.0f, 1.0f);
    EXPECT_NEAR(spans[1].second - spans[1].first, 50.0f, 1.0f);
}

TEST_F(FieldButtonTest, AZeroCountdownIsReadyAtOnce)
{
    auto button = Make();
    button->SetCountdown(0.0f);
    EXPECT_FALSE(button->IsReady());
    // Readiness is worked out in Update and not in SetCountdown, so even a zero countdown needs
    // one update.
    button->Update(1.0f / 60);
    EXPECT_TRUE(button->IsReady());
}

TEST_F(FieldButtonTest, TheCountdownRunsOnlyWhileVisibleAndTheButtonFades)
{
    auto button = Make();
    button->SetCountdown(10.0f);
    button->m_isVisible = false;
    // Alpha moves by 1 per second: a quarter second hidden takes it from 1 to 0.75, and a quarter
    // second visible brings it back. The elapsed time stands still meanwhile and resumes from
    // where it was.
    button->Update(0.25f);
    EXPECT_EQ(button->m_elapsed, 0.0f);
    EXPECT_FLOAT_EQ(button->m_alpha, 0.75f);
    EXPECT_TRUE(Spans(*button).empty());
    button->m_isVisible = true;
    button->Update(0.25f);
    EXPECT_FLOAT_EQ(button->m_elapsed, 0.25f);
    EXPECT_FLOAT_EQ(button->m_alpha, 1.0f);
}

TEST_F(FieldButtonTest, PressedAndOverWeighsTheDownPicture)
{
    auto button = Make();
    button->m_isOver = true;
    button->m_isPressed = true;
    for (int i = 0; i < 40; ++i)
        button->Update(1.0f / 60);
    EXPECT_FLOAT_EQ(button->m_downAlpha, 1.0f);
    // Fully down: only the down picture is drawn.
    auto spans = Spans(*button);
    ASSERT_EQ(spans.size(), 1u);
    button->m_isOver = false;
    // The down weight needs both flags, so it falls once the pointer is off the button even though
    // it is still pressed. At 3 per second, 0.2 s takes it from 1 to 0.4.
    button->Update(0.2f);
    EXPECT_NEAR(button->m_downAlpha, 0.4f, 1e-5f);
}

TEST_F(FieldButtonTest, HitsOnlyOpaquePixelsOfTheNormalPicture)
{
    auto button = Make();
    // This picture is fully transparent, so its corner must not hit although it lies inside the
    // picture's rectangle.
    auto clear = Make(L"clear", L"clear", L"clear");
    const int x = button->m_x + button->m_normalOffsetX, y = button->m_y + button->m_normalOffsetY;
    EXPECT_TRUE(button->HitTest(x, y));
    EXPECT_TRUE(button->HitTest(x + 39, y + 29));
    // Column 40 and column -1 are outside the normal picture but inside the over picture, which
    // starts 5 pixels further left and ends 5 further right. The hit area does not grow with the
    // over picture.
    EXPECT_FALSE(button->HitTest(x + 40, y));
    EXPECT_FALSE(button->HitTest(x - 1, y));
    EXPECT_FALSE(clear->HitTest(clear->m_x + clear->m_normalOffsetX, clear->m_y + clear->m_normalOffsetY));
}

TEST_F(FieldButtonTest, MissingPicturesAreLeftOut)
{
    // A name the set does not hold leaves a null picture that adds nothing to the box, and
    // updating, drawing and hit testing must all cope with that.
    auto button = Make(L"closeup_frame/none", L"closeup_frame/none", L"closeup_frame/none");
    EXPECT_EQ(button->m_normalImage, nullptr);
    EXPECT_EQ(button->m_width, 0);
    EXPECT_FALSE(button->HitTest(button->m_x, button->m_y));
    button->m_isOver = true;
    button->Update(1.0f);
    EXPECT_TRUE(Spans(*button).empty());

    // Without a picture set the button can still be made; it simply has no pictures and cannot be
    // hit.
    FieldButton noSet(nullptr, FieldButton::kCloseId, nullptr, kIn, kAc, kIn, -82, 0);
    EXPECT_EQ(noSet.m_normalImage, nullptr);
    EXPECT_FALSE(noSet.HitTest(0, 0));
}

} // namespace
