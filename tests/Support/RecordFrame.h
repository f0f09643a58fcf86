#pragma once

// One frame drawn on the recording back end: the draws it replays are kept in render.draws.

#include "Corvane/Core/Render/Graphics.h"
#include "Support/FakeRender.h"

#include <gtest/gtest.h>

#include <functional>

namespace render::test
{

inline void RecordFrame(FakeRender& render, const std::function<void(Graphics&)>& draw)
{
    render.draws.clear();
    ASSERT_EQ(render.BeginScene(), CV_OK);
    {
        Graphics g(&render);
        draw(g);
    }
    ASSERT_EQ(render.EndScene(), CV_OK);
    ASSERT_EQ(render.ExecuteCommandBuffer(), CV_OK);
}

} // namespace render::test
