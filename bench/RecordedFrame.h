#pragma once

#include "Corvane/Core/Render/Graphics.h"
#include "Support/FakeRender.h"

#include <functional>

namespace bench
{

// One frame on the recording renderer: the draws are replayed and kept in render.draws.
inline void RecordedFrame(render::test::FakeRender& render, const std::function<void(render::Graphics&)>& draw)
{
    render.draws.clear();
    render.BeginScene();
    {
        render::Graphics g(&render);
        draw(g);
    }
    render.EndScene();
    render.ExecuteCommandBuffer();
}

} // namespace bench
