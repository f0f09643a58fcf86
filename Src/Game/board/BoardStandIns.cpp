/*
 * Draws a simple modal box with lines of text and passes a mouse release to a handler given at
 * construction. The frame covers the whole scene rectangle, so a release outside the visible box
 * counts too. The handler decides what the point means, either by itself or with the help of Band.
 * MakeQuestionStandIn builds the yes/no form on top of this, and closing drops the handler before
 * the frame is removed.
 */
#include "Src/Game/board/BoardStandIns.h"

#include "Corvane/Core/Layer/RectHitLayer.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"

#include <algorithm>

namespace
{

constexpr float kShade = 0.6f;
constexpr float kBoxWidth = 400.0f, kBoxHeight = 90.0f, kBoxTop = 600.0f;
constexpr int kDefaultFont = 9;

} // namespace

StandInFrame::StandInFrame(std::vector<std::wstring> lines, ReleaseHandler onRelease, GameServices* services)
    : WidgetHitTestListener(this), m_lines(std::move(lines)), m_onRelease(std::move(onRelease)), m_services(services)
{
    SetListener(this, true);
    if (layer::RectHitLayer* hit = GetHitLayer())
        hit->SetHitTestListener(this);
    // Without services no hit rectangle is set here, and PreDraw stops after the box because it
    // has no font.
    if (m_services)
    {
        const framework::ScreenRect rect = m_services->SceneRect();
        SetHitRect(float(rect.x), float(rect.y), float(rect.width), float(rect.height));
    }
}

int StandInFrame::Band(int y, int n) const
{
    const HitRect rect = GetHitRect();
    if (n <= 1 || rect.height <= 0.0f)
        return 0;
    // With a top of 0, a height of 900 and n = 3, y = 650 gives band 2. y = 900 would give 3 and
    // is clamped to 2. The test above keeps a zero height and an empty range away from this line.
    return std::clamp(int((float(y) - rect.y) * float(n) / rect.height), 0, n - 1);
}

CVResultEnum StandInFrame::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    // A small box low in the middle: what the screen shows around it stays as it was.
    const HitRect rect = GetHitRect();
    // Centred across, but a fixed distance below the top: a frame 1200 wide starting at 0 puts the
    // box at x = 400.
    const float x = rect.x + (rect.width - kBoxWidth) / 2, y = rect.y + kBoxTop;
    graphics->SetColor(0.0f, 0.0f, 0.0f, kShade);
    graphics->FillRect(x, y, kBoxWidth, kBoxHeight);
    render::Font* font = m_services ? m_services->mFonts[kDefaultFont].Get() : nullptr;
    if (!font || m_lines.empty())
        return CV_OK;
    // The graphics is shared with whatever is drawn next, so its font is put back at the end.
    render::Font* previous = std::exchange(graphics->font, font);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The lines share the box height evenly: two lines get 45 each, with their centres at 22.5 and
    // 67.5.
    const float band = kBoxHeight / float(m_lines.size());
    for (size_t i = 0; i < m_lines.size(); ++i)
    {
        auto draw = graphics->DrawText(m_lines[i], kBoxWidth).Translate2D(x + kBoxWidth / 2, y + band * (float(i) + 0.5f));
        draw->alignX = 2;
        draw->alignY = 2;
    }
    graphics->font = previous;
    return CV_OK;
}

CVResultEnum StandInFrame::OnWidgetMouseUp(const math::Point3& point, input::MouseButton /*button*/)
{
    // A copy: the handler may delete the frame's owner, which forgets the handler.
    if (ReleaseHandler handler = m_onRelease)
        handler(*this, int(point.x), int(point.y));
    return CV_OK;
}

void StandInFrame::CloseAndDelete()
{
    // The removal is deferred, so a release may still arrive; with no handler it does nothing.
    m_onRelease = nullptr;
    if (widget::FrameManager* frames = GetFrameManager())
        frames->RemoveFrame(this, true, true);
}

// Gives a new frame that the caller must add to a frame manager or delete. The handler closes
// nothing itself, so the answers have to.
StandInFrame* MakeQuestionStandIn(const std::wstring& text, std::function<void()> yes, std::function<void()> no,
                                  GameServices* services)
{
    return new StandInFrame({text, L"Yes            No"},
                            [yes = std::move(yes), no = std::move(no)](StandInFrame& frame, int x, int /*y*/)
                            {
                                const widget::Frame::HitRect rect = frame.GetHitRect();
                                // The middle itself counts as no: in a frame 1000 wide from 0, x =
                                // 499 is yes and x = 500 is no.
                                const auto& answer = float(x) < rect.x + rect.width / 2 ? yes : no;
                                if (answer)
                                    answer();
                            },
                            services);
}
