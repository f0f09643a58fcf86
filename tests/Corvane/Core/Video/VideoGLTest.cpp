#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/OSX/GLFixture.h"
#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

using namespace render::test;

// The player against the renderer's own dynamic image on a real OpenGL texture: frames reach the
// screen when the image's texture is drawn.
TEST_F(GLRender, VideoFramesReachADynamicImage)
{
    video::TheoraVideoPlayer player(nullptr);
    ASSERT_EQ(player.Open(video::test::Wide(video::test::FixturePath("steps"))), CV_OK);
    render::DynamicImage* raw = nullptr;
    ASSERT_EQ(render->CreateDynamicImage(player.GetWidth(), player.GetHeight(), &raw), CV_OK);
    std::unique_ptr<render::DynamicImage> image(raw);
    ASSERT_FALSE(image->IsLockable()) << "OpenGL textures take whole uploads";

    const float black[4] = {0, 0, 0, 1};
    for (const auto& [dt, grey] : {std::pair{0.1f, 32}, std::pair{0.2f, 112}}) // frames 1 and 6
    {
        ASSERT_EQ(player.Update(dt, *image), CV_OK);
        BeginFrame(black);
        Quad2D(0, 0, 64, 48, Packed(255, 255, 255, 255), render->GetTexturedShader(), image->GetTexture());
        EndFrame();
        EXPECT_TRUE(Near(Pixel(32, 24), {grey, grey, grey, 255}, 3)) << "grey " << grey;
    }
}

} // namespace
