// Routing and updating 10 frames of 100 buttons each (a 10 x 10 grid of 40 x 20 buttons with gaps
// between them): a mouse move that hits no button in any frame, so that every frame tests all of its
// buttons; a move that passes the nine upper frames and switches the over button in the bottom
// one; and one frame manager update over the 1,000 widgets. The peer is the floor of the same
// search: a flat scan of the 1,000 rectangles.

#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/FrameManager.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

constexpr int kFrames = 10, kColumns = 10, kRows = 10;
constexpr float kWidth = 40, kHeight = 20, kStepX = 50, kStepY = 30;

float Origin(int frame)
{
    return float(frame) * 0.5f;
}

struct GridButton
{
    widget::Button button;
    widget::ButtonMediator mediator;
};

// Frame f's grid starts at (f / 2, f / 2): the frames overlap, their buttons nearly line up.
struct Screen
{
    widget::FrameManager manager;
    std::vector<std::unique_ptr<widget::Frame>> frames;
    std::vector<std::unique_ptr<GridButton>> buttons;

    Screen()
    {
        for (int f = 0; f < kFrames; ++f)
        {
            frames.push_back(std::make_unique<widget::Frame>());
            widget::Frame* frame = frames.back().get();
            for (int i = 0; i < kColumns * kRows; ++i)
            {
                auto b = std::make_unique<GridButton>();
                auto* layer = new layer::RectHitLayer;
                layer->SetRect(0, 0, kWidth, kHeight);
                layer->SetPosition(Origin(f) + float(i % kColumns) * kStepX, Origin(f) + float(i / kColumns) * kStepY);
                b->button.SetLayer(layer, true, false);
                b->mediator.SetButton(&b->button, false);
                layer->SetHitTestListener(&b->mediator);
                frame->AddWidget(&b->button);
                buttons.push_back(std::move(b));
            }
            manager.AddFrame(frame, false, false, false);
        }
    }
    ~Screen()
    {
        manager.RemoveAllFrames(false, false);
        for (auto& f : frames)
            f->RemoveAllWidgets(false, false);
    }
};

void BM_WidgetMoveMissingEveryButton(benchmark::State& state)
{
    Screen screen;
    // In the gap right of column 4 and below row 4 of every frame's grid.
    const input::Point gap{45 + kStepX * 4, 25 + kStepY * 4};
    screen.manager.OnMouseMove(gap);
    if (screen.manager.GetOverFrame())
        state.SkipWithError("the point hits a button");
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.manager.OnMouseMove(gap));
    state.counters["widgets"] = double(screen.buttons.size());
}
BENCHMARK(BM_WidgetMoveMissingEveryButton);

void BM_WidgetMoveSwitchingTheBottomButton(benchmark::State& state)
{
    Screen screen;
    // The bottom grid starts at (0, 0), the next one at (0.5, 0.5): these hit the bottom frame's
    // buttons 0 and 1 only.
    const input::Point points[2] = {{0.25f, 0.25f}, {50.25f, 0.25f}};
    screen.manager.OnMouseMove(points[0]);
    if (screen.manager.GetOverFrame() != screen.frames[0].get())
        state.SkipWithError("the point misses the bottom frame's button");
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.manager.OnMouseMove(points[i ^= 1]));
}
BENCHMARK(BM_WidgetMoveSwitchingTheBottomButton);

void BM_WidgetFrameManagerUpdate(benchmark::State& state)
{
    Screen screen;
    for (auto _ : state)
        benchmark::DoNotOptimize(screen.manager.Update(1.0f / 60));
    state.counters["widgets"] = double(screen.buttons.size());
}
BENCHMARK(BM_WidgetFrameManagerUpdate);

void BM_WidgetPeerFlatRectScan(benchmark::State& state)
{
    struct Rect
    {
        float x, y, w, h;
    };
    std::vector<Rect> rects;
    for (int f = 0; f < kFrames; ++f)
        for (int i = 0; i < kColumns * kRows; ++i)
            rects.push_back({Origin(f) + float(i % kColumns) * kStepX, Origin(f) + float(i / kColumns) * kStepY,
                             kWidth, kHeight});
    volatile float x = 45 + kStepX * 4, y = 25 + kStepY * 4;
    for (auto _ : state)
    {
        const float px = x, py = y;
        int hit = -1;
        for (size_t i = rects.size(); i-- > 0;)
            if (px >= rects[i].x && px < rects[i].x + rects[i].w && py >= rects[i].y && py < rects[i].y + rects[i].h)
            {
                hit = int(i);
                break;
            }
        benchmark::DoNotOptimize(hit);
    }
}
BENCHMARK(BM_WidgetPeerFlatRectScan);

} // namespace
