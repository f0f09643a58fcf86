#include "SkinTest.h"

namespace skin_test
{
namespace
{

// The block font in the tooltip's and the banner's slots: 'a' advances 10, a line is 20 high.
class TextSkin : public Skin
{
protected:
    void SetUp() override
    {
        Skin::SetUp();
        const std::wstring blocks =
            base::StringToWString(std::string(CORVANE_FONT_FIXTURES_DIR) + "/blocks", 1);
        for (int slot : {3, 9, 10})
            ASSERT_EQ(game->LoadFont(blocks, 0.0f, game->mFonts[slot]), CV_OK);
        Pointer(100, 300);
    }
    void TearDown() override
    {
        for (int slot : {3, 9, 10})
            game->mFonts[slot] = {};
        Skin::TearDown();
    }
    static void Pointer(int x, int y)
    {
        game->mPointerPos[0] = x;
        game->mPointerPos[1] = y;
    }
    template <class T> static void Updates(T& display, int count)
    {
        for (int i = 0; i < count; ++i)
            display.Update(kStep);
    }
};

TEST_F(TextSkin, TheTooltipSlidesInOnceAndEndsAtTheScreensRightEdge)
{
    struct Case
    {
        const char* what;
        int pointerX;
        std::wstring text;
        int boxWidth;
        int firstX; // after one update: pointer + 10 - slide (1/6) * 10, or the clamp
        int restingX;
    };
    const Case cases[] = {
        {"in the open", 100, L"aaaa", 64, 109, 100},
        {"at the right edge", 900, std::wstring(29, L'a'), 314, 1024 - 314, 1024 - 314},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Sexy::ToolTip tip(game);
        Pointer(c.pointerX, 300);
        tip.Show(c.text);
        EXPECT_EQ(tip.GetText(), c.text);
        EXPECT_EQ(tip.GetBoxWidth(), c.boxWidth);
        EXPECT_EQ(tip.GetTextHeight(), 20);
        tip.Update(kStep);
        EXPECT_EQ(tip.GetX(), c.firstX);
        // y: pointer + 40 - slide * (20 + 45), truncated.
        EXPECT_EQ(tip.GetY(), 340 - 10);
        Updates(tip, 5);
        EXPECT_FLOAT_EQ(tip.GetSlide(), 1.0f);
        EXPECT_EQ(tip.GetX(), c.restingX);
        // At rest the box's bottom edge (y + 4 + 20) lies one pixel above the pointer.
        EXPECT_EQ(tip.GetY(), 300 - 25);
        EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
        render::Graphics graphics(game->GetRender());
        tip.Draw(&graphics);
    }
}

TEST_F(TextSkin, TheTooltipHidesAfterThreeSecondsUnlessAskedAgain)
{
    Sexy::ToolTip tip(game);
    tip.Show(L"key");
    Updates(tip, 170);
    // The same text again restarts the delay and keeps no pending text.
    tip.Show(L"key");
    EXPECT_TRUE(tip.GetPendingText().empty());
    Updates(tip, 170);
    EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
    Updates(tip, 20);
    EXPECT_NEAR(tip.GetOpacity(), 0.0f, 1e-5f);

    // Another text: the old one fades out first, then the new one comes in its place.
    tip.Show(L"box");
    Updates(tip, 7);
    EXPECT_EQ(tip.GetText(), L"box");
    Updates(tip, 6);
    EXPECT_NEAR(tip.GetOpacity(), 1.0f, 1e-5f);
}

TEST_F(TextSkin, TheBannerSlidesDownStaysItsReadingTimeAndSlidesUp)
{
    Sexy::MessageBubble banner({false, 0, 1024, 0, 0, 202, 0, 202, 8}, {1, 1, 1, 1}, game);
    EXPECT_EQ(banner.GetLayoutWidth(), 620);
    // Twenty characters: 2.1 s.
    banner.Show(std::wstring(20, L'a'));
    EXPECT_FLOAT_EQ(banner.GetShowTime(), 2.1f);
    // The first update takes the text, then it comes down at 300 px/s (5 a frame) to its height of 20.
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_DOWN);
    EXPECT_EQ(banner.GetBannerHeight(), 20);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);
    Updates(banner, 1);
    EXPECT_NEAR(banner.GetSlide(), 5.0f, 1e-3f);
    Updates(banner, 3);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 20.0f);
    // Fully down, it stays 2.1 s (126 frames, give or take the sum of the steps).
    int shown = 0;
    while (banner.GetState() == Sexy::MessageBubble::STATE_SHOWING && shown < 1000)
    {
        Updates(banner, 1);
        ++shown;
    }
    EXPECT_GE(shown, 126);
    EXPECT_LE(shown, 128);
    // Up at 500 px/s.
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_UP);
    Updates(banner, 2);
    EXPECT_NEAR(banner.GetSlide(), 20.0f - 2 * 500.0f / 60, 1e-3f);
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);
    EXPECT_TRUE(banner.GetText().empty());
}

TEST_F(TextSkin, TheBannerTakesRepeatsHidesAndEmptyTexts)
{
    Sexy::MessageBubble banner({false, 0, 1024, 0, 0, 202, 0, 202, 8}, {1, 1, 1, 1}, game);
    // Idle: an empty text and a hide change nothing.
    banner.Show(L"");
    banner.Hide();
    Updates(banner, 10);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    EXPECT_FLOAT_EQ(banner.GetSlide(), 0.0f);

    banner.Show(L"welcome", 0, 0, 5.0f);
    Updates(banner, 6);
    ASSERT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);
    EXPECT_TRUE(banner.IsCovering(500, 20));
    EXPECT_FALSE(banner.IsCovering(500, 21));
    // The same text while it shows: nothing pending, it stays.
    banner.Show(L"welcome");
    EXPECT_TRUE(banner.GetPendingText().empty());
    Updates(banner, 10);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_SHOWING);

    // A hide: up at once.
    banner.Hide();
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_UP);
    // The same text while it slides up comes down again.
    banner.Show(L"welcome");
    EXPECT_EQ(banner.GetPendingText(), L"welcome");
    Updates(banner, 3);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_IDLE);
    Updates(banner, 1);
    EXPECT_EQ(banner.GetState(), Sexy::MessageBubble::STATE_DOWN);
    EXPECT_EQ(banner.GetText(), L"welcome");
    // Eased: a quarter of the way down is less than a quarter of the height.
    Updates(banner, 1);
    EXPECT_LT(banner.GetOffset(), banner.GetSlide());
    render::Graphics graphics(game->GetRender());
    banner.Draw(&graphics);
}

} // namespace
} // namespace skin_test
