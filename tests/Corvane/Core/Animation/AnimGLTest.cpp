/*
 * Draws a library mesh and then a whole scene through the GL renderer and compares single pixels
 * with the expected colours. Draw wraps one layer tree in a frame that starts black, so an
 * uncovered pixel reads black. The same scene layer is then posed at two times, and the pixel
 * where its cards overlap shows which one was drawn last.
 */
#include "Corvane/Core/Render/OSX/GLFixture.h"

#include "Corvane/Core/Animation/MeshLWLayer.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Render/Graphics.h"

#include "AnimTestSupport.h"

namespace animation::test
{
namespace
{

using render::test::GLRender;
using render::test::Near;

class AnimGL : public GLRender
{
protected:
    void Draw(layer::Layer& l)
    {
        const float black[4] = {0, 0, 0, 1};
        BeginFrame(black);
        {
            render::Graphics g(render.get());
            ASSERT_EQ(l.DrawTree(&g), CV_OK);
        }
        EndFrame();
    }
};

TEST_F(AnimGL, AMeshTakesItsLayersColourAndItsScenesDepthOrder)
{
    CVResultEnum r;
    {
        resource::ResPtr<AnimData> cross = LoadFixture<AnimData>("cross.scn", render.get(), &r);
        ASSERT_EQ(r, CV_OK);
        lightwave::MeshLibrary* cards = cross->GetLibraries().at("cards").Get();

        // A white picture multiplied by orange: the colour's channels reach the device in their order.
        layer::MeshLWLayer white(cards->FindMesh("W"));
        white.SetScale(4, 4, 1);
        white.SetPosition(100, 100, 0);
        white.SetColor(1.0f, 0.5f, 0.0f);
        Draw(white);
        // Green is 255 * 0.5 = 127.5, so about 128 is expected; with red and blue swapped, red
        // would read 0.
        EXPECT_TRUE(Near(Pixel(120, 120), {255, 128, 0, -1}));
        EXPECT_TRUE(Near(Pixel(95, 95), {0, 0, 0, -1}));

        layer::SceneLWLayer scene;
        ASSERT_EQ(scene.SetAnimData(cross), CV_OK);
        struct Shot
        {
            float seconds;
            render::test::RGBA overlap;
        };
        // The overlap goes from red at 1 s to blue at 3 s while (20, 20) stays red and (60, 60)
        // blue: the cards keep their places and swap their order.
        for (const Shot& shot : {Shot{1.0f, {255, 0, 0, -1}}, Shot{3.0f, {0, 0, 255, -1}}})
        {
            SCOPED_TRACE(shot.seconds);
            ASSERT_EQ(scene.SetTime(shot.seconds), CV_OK);
            Draw(scene);
            EXPECT_TRUE(Near(Pixel(40, 40), shot.overlap));
            EXPECT_TRUE(Near(Pixel(20, 20), {255, 0, 0, -1}));
            EXPECT_TRUE(Near(Pixel(60, 60), {0, 0, 255, -1}));
        }
    }
}

} // namespace
} // namespace animation::test
