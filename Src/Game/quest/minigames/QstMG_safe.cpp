/*
 * Runs a lock of three dials that are turned to four combinations one after another. Moving the
 * pointer picks a dial, dragging turns it by the change in bearing about its centre, and the
 * release sends it to the nearest position. On arrival the dial compares its position with the one
 * for the listener's current step and reports a hit or a miss. A miss can send every dial home,
 * using the same matched and settling flags that otherwise mark a correct dial, so the two flags
 * must be read together. The step advances once all dials show its mark fully lit.
 */
#include "Src/Game/quest/minigames/QstMG_safe.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/minigames/Bearing.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <numbers>

namespace Sexy
{

namespace
{

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kTwoPi = 2.0f * kPi;
// Ten positions of 36 degrees fill the circle, so position 3 stands at 108 degrees.
constexpr float kPositionAngle = kPi / 5.0f;
// Nearer than this along both axes the pointer gives no usable direction.
constexpr float kNearCentre = 0.0002f;

void Wrap(float& angle)
{
    // Brings the angle into the range from 0 up to, but not including, a full turn. The loops also
    // cope with an angle several turns out.
    while (angle >= kTwoPi)
        angle -= kTwoPi;
    while (angle < 0.0f)
        angle += kTwoPi;
}

int PositionOf(float angle)
{
    // Half a position is added so that the cut rounds to the nearest one: 100 degrees gives 118 /
    // 36, position 3. The angle must be wrapped first, since 350 degrees would give 10 and not 0.
    return int((angle + kPi / 10.0f) / kPositionAngle);
}

// The picture turned by the angle about the centre, keeping its offset from it.
void DrawTurned(render::Graphics* graphics, const SMGImg* picture, float angle, float centreX, float centreY)
{
    if (!picture->texture)
        return;
    // The first shift puts the dial's centre at the origin, because the rotation turns about the
    // origin; the last shift puts it back.
    graphics->DrawImage(picture->texture.get())
        .Translate2D(picture->x - centreX, picture->y - centreY)
        .Rotate2D(angle)
        .Translate2D(centreX, centreY);
}

} // namespace

void TQstMG_safeCircle::HoverTest(float x, float y)
{
    const render::Image* texture = picture->texture.get();
    // The test uses the picture as it lies unturned; the dial's angle plays no part in it.
    const bool opaque = texture && texture->IsPointVisible(int(x - picture->x), int(y - picture->y));
    // A matched dial is locked until the step advances, and a moving one cannot be caught on its
    // way.
    hovered = opaque && !settling && !matched;
    lastX = x;
    lastY = y;
}

void TQstMG_safeCircle::Drag(float x, float y)
{
    const float cx = CentreX(), cy = CentreY();
    if (hovered && (std::fabs(x - cx) > kNearCentre || std::fabs(y - cy) > kNearCentre))
    {
        // Only the movement since the last point counts, so the dial does not jump to the pointer
        // when taken. If the bearing passes its own full-turn seam, the difference is a whole turn
        // out and Wrap removes that.
        angle += Bearing(cx, cy, lastX, lastY) - Bearing(cx, cy, x, y);
        Wrap(angle);
    }
    // Kept up to date even when the dial did not turn, so the next step is measured from the
    // latest point.
    lastX = x;
    lastY = y;
}

void TQstMG_safeCircle::Settle()
{
    int k = int(angle / kPositionAngle);
    float rest = angle - float(k) * kPositionAngle;
    // The cast cuts toward zero, so a negative angle would leave a negative remainder; stepping
    // down one position makes it a floor.
    if (rest < 0.0f)
    {
        --k;
        rest += kPositionAngle;
    }
    // An angle of 55 degrees gives k = 1 and a rest of 19, which is past the half of 18, so the
    // target is position 2 at 72 degrees. From 342 degrees up the target is the full turn, which
    // becomes 0 on arrival.
    targetAngle = float(rest >= kPi / 10.0f ? k + 1 : k) * kPositionAngle;
    settling = true;
}

void TQstMG_safeCircle::Update(float dt)
{
    math::Approach(glow, 3.0f * dt, hovered ? 1.0f : 0.0f);
    if (settling)
    {
        EaseToward(angle, targetAngle, dt);
        // The exact comparison relies on the easing ending on the target value itself.
        if (angle == targetAngle)
        {
            Wrap(angle);
            // Cleared before the listener is called: ResetCircles may set it again on this very
            // dial, and clearing it afterwards would cancel the way home.
            settling = false;
            if (matched)
                matched = false; // home after a reset: no check
            else
            {
                const int step = listener->GetStep();
                if (step >= 0 && step < kSteps && PositionOf(angle) == rightPositions[size_t(step)])
                {
                    matched = true;
                    listener->OnCircleMatched();
                }
                else
                    listener->ResetCircles();
            }
        }
    }
    // Read again because a reset just above may have put the step back to 0.
    const int step = listener->GetStep();
    // A mark takes half a second to light fully. The settling test keeps marks dark on dials going
    // home, which also carry the matched flag.
    for (int k = 0; k < kSteps; ++k)
        math::Approach(litAlphas[size_t(k)], 2.0f * dt, matched && !settling && step == k ? 1.0f : 0.0f);
}

void TQstMG_safeCircle::Draw(render::Graphics* graphics)
{
    const float cx = CentreX(), cy = CentreY();
    DrawTurned(graphics, picture, angle, cx, cy);
    if (glow > 0.0f)
    {
        graphics->SetColor(0.2f, 0.2f, 0.2f, glow);
        graphics->SetBlendMode(2);
        DrawTurned(graphics, picture, angle, cx, cy);
        // Colour and blend mode are put back before the lit marks are drawn.
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
        graphics->SetBlendMode(1);
    }
    for (size_t k = 0; k < litPictures.size(); ++k)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, litAlphas[k]);
        DrawTurned(graphics, litPictures[k], angle, cx, cy);
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

QstMG_safe::QstMG_safe(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_safe::~QstMG_safe() = default;

bool QstMG_safe::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    // Indicators 1 to 4; then per dial its picture and its lit marks, step 1 to step 4; the frame.
    std::vector<std::wstring> names;
    wchar_t name[32];
    for (int i = 1; i <= TQstMG_safeCircle::kSteps; ++i)
    {
        std::swprintf(name, 32, L"indicator/0%d", i);
        names.push_back(name);
    }
    for (int d = 1; d <= kDials; ++d)
        for (const wchar_t* format : {L"%d_circle/circle", L"%d_circle/activ_3", L"%d_circle/activ_1",
                                      L"%d_circle/activ_6", L"%d_circle/activ_2"})
        {
            std::swprintf(name, 32, format, d);
            names.push_back(name);
        }
    names.push_back(L"frame");
    std::vector<SMGImg*> pictures;
    // On failure no dial exists yet, and the empty list is what Draw and Update take as a failed
    // build.
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    // The pictures are taken in the order their names were pushed: four indicators, five for each
    // dial, then the frame. A change to one order needs the same change in the other.
    auto next = pictures.begin();
    for (SMGImg*& indicator : m_indicators)
        indicator = *next++;
    for (int d = 0; d < kDials; ++d)
    {
        auto dial = std::make_unique<TQstMG_safeCircle>();
        dial->picture = *next++;
        dial->listener = this;
        dial->litPictures.assign(next, next + TQstMG_safeCircle::kSteps);
        next += TQstMG_safeCircle::kSteps;
        dial->rightPositions.assign(std::begin(kRightPositions[d]), std::end(kRightPositions[d]));
        dial->litAlphas.assign(TQstMG_safeCircle::kSteps, 0.0f);
        m_circles.push_back(std::move(dial));
    }
    m_frame = *next;
    return true;
}

void QstMG_safe::DrawIndicators(render::Graphics* graphics)
{
    for (int i = 0; i < TQstMG_safeCircle::kSteps; ++i)
    {
        const SMGImg* indicator = m_indicators[i];
        graphics->SetColor(1.0f, 1.0f, 1.0f, m_indicatorAlphas[i]);
        if (indicator && indicator->texture)
            graphics->DrawImage(indicator->texture.get()).Translate2D(indicator->x, indicator->y);
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
}

void QstMG_safe::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    if (m_circles.empty())
        return;
    DrawIndicators(graphics);
    for (const auto& dial : m_circles)
        dial->Draw(graphics);
    DrawIndicators(graphics);
    graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    if (m_frame->texture)
        graphics->DrawImage(m_frame->texture.get()).Translate2D(m_frame->x, m_frame->y);
}

void QstMG_safe::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    // An empty board (a failed build) has no lock to open.
    if (m_circles.empty())
        return;
    for (int i = 0; i < TQstMG_safeCircle::kSteps; ++i)
        math::Approach(m_indicatorAlphas[i], 2.0f * dt, m_step > i ? 1.0f : 0.0f);
    for (const auto& dial : m_circles)
        dial->Update(dt);
    // Tested before the step can advance below, so the win runs on the frame after the last
    // combination. Moving on to 5 keeps it from running twice.
    if (m_step == TQstMG_safeCircle::kSteps)
    {
        OnWinMinigame();
        m_step = TQstMG_safeCircle::kSteps + 1;
    }
    // The step is checked first because it is also the index into litAlphas, which holds only four
    // entries.
    if (m_step < TQstMG_safeCircle::kSteps &&
        std::all_of(m_circles.begin(), m_circles.end(),
                    [this](const auto& dial) { return dial->litAlphas[size_t(m_step)] == 1.0f; }))
    {
        ++m_step;
        // After the last step the dials stay matched: nothing can be turned any more.
        if (m_step < TQstMG_safeCircle::kSteps)
            for (const auto& dial : m_circles)
                dial->matched = false;
    }
}

void QstMG_safe::MouseMove(int x, int y)
{
    QstFieldMinigame::MouseMove(x, y);
    // While the button is down the choice stays frozen, so a dial keeps turning even when the
    // pointer leaves it.
    if (!m_released)
        return;
    // Only the first dial taken sees the real point; the corner stands for "none" to the rest.
    float px = float(x), py = float(y);
    for (const auto& dial : m_circles)
    {
        dial->HoverTest(px, py);
        if (dial->hovered)
            px = py = 0.0f;
    }
}

void QstMG_safe::MouseDrag(int x, int y)
{
    if (m_released)
        return;
    for (const auto& dial : m_circles)
        dial->Drag(float(x), float(y));
}

bool QstMG_safe::MouseDown(int x, int y, int button, int clickCount)
{
    if (m_released == 1)
        m_released = 0;
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_safe::MouseUp(int x, int y, int button, int clickCount)
{
    if (m_released == 0)
    {
        m_released = 1;
        // A plain click settles the dial too, so its present position is checked even without a
        // drag.
        for (const auto& dial : m_circles)
            if (dial->hovered)
                dial->Settle();
    }
    QstFieldMinigame::MouseUp(x, y, button, clickCount);
}

void QstMG_safe::ResetCircles()
{
    const bool anyMatched =
        std::any_of(m_circles.begin(), m_circles.end(), [](const auto& dial) { return dial->matched; });
    // On the first step, with no dial matched, there is nothing to lose: the wrong dial stays
    // where it was set.
    if (m_step == 0 && !anyMatched)
        return;
    m_step = 0;
    for (const auto& dial : m_circles)
    {
        // Home the short way, arriving without a check.
        dial->targetAngle = dial->angle > kPi ? kTwoPi : 0.0f;
        // Settling together with matched means going home. It also overrides a dial still on its
        // way to a position, which then arrives without being checked.
        dial->settling = true;
        dial->matched = true;
    }
}

} // namespace Sexy
