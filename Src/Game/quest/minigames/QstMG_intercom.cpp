/*
 * Runs a path puzzle on a fixed network of numbered points, where each point added to the path
 * changes the charge by its value and the charge may not fall below zero. m_path holds the route
 * from the entry, and MouseDown either extends it by a neighbouring point or cuts it back to a
 * point already on it. After each change UpdateChoices recomputes the charge, the possible next
 * points and the target brightness of the lines; Update then fades the lights toward their
 * targets. The puzzle is won when the exit becomes one of the possible next points.
 */
#include "Src/Game/quest/minigames/QstMG_intercom.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Font.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/gui/SkinSupport.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Sexy
{

namespace
{

constexpr int kEntryValue = 5;
constexpr int kHalf = 20;
constexpr int kMainFont = 0;
constexpr float kChargeX = 100.0f;
constexpr float kChargeY = 100.0f;

// The values of points 1 to 49: the red points, then the green ones.
constexpr int kValues[QstMG_intercom::kRedCount + QstMG_intercom::kGreenCount] = {
    -3, -2, -1, -2, -2, -1, -1, -3, -1, -2, -1, -1, -2, -4, -1, -1, -2, -2, -1, -2, -2, -1, -2, -1, -3,
    -1, -1, -2, -2, -2, -1, -1, -1, -4, 5,  3,  2,  3,  3,  2,  4,  3,  3,  3,  3,  5,  2,  1,  2};

// The points each segment "path/N" joins; 0 is the entry, 50 the exit.
constexpr int kWiring[QstMG_intercom::kLineCount][2] = {
    {0, 2},   {1, 2},   {2, 3},   {3, 4},   {4, 36},  {1, 37},  {5, 35},  {35, 6},  {3, 7},   {36, 8},
    {37, 10}, {5, 11},  {6, 7},   {8, 9},   {9, 40},  {9, 29},  {10, 38}, {38, 11}, {11, 12}, {12, 39},
    {10, 15}, {12, 13}, {13, 14}, {40, 14}, {14, 43}, {15, 16}, {16, 41}, {41, 17}, {17, 42}, {15, 20},
    {42, 18}, {43, 19}, {18, 19}, {19, 22}, {20, 44}, {44, 21}, {21, 45}, {18, 23}, {22, 46}, {46, 24},
    {23, 25}, {23, 27}, {24, 28}, {25, 26}, {25, 47}, {26, 47}, {26, 48}, {27, 28}, {28, 29}, {48, 30},
    {27, 31}, {29, 34}, {30, 32}, {30, 49}, {49, 31}, {32, 33}, {33, 34}, {32, 50}, {33, 50}};

// The step is dt, so brightness changes by at most 1 per second and a light takes half a second to
// reach 0.5. blink counts down the seconds left and stops at 0.
void Fade(float& brightness, float target, float& blink, float dt)
{
    math::Approach(brightness, dt, target);
    blink = std::max(blink - dt, 0.0f);
}

// The text with a dark outline of radius 2, then in its colour, centred on (x, y).
void DrawOutlined(render::Graphics* graphics, const GameServices* services, const std::wstring& text, float x,
                  float y, float pulse, const math::Color& colour)
{
    const skin::FontScope font(graphics, services, kMainFont);
    if (!graphics->font)
        return;
    const auto draw = [&](float px, float py) {
        auto call = graphics->DrawText(text);
        call->alignX = 2;
        call->alignY = 2;
        call.Translate2D(px, py);
    };
    graphics->SetColor(0.0f, 0.0f, 0.0f, 0.5f * pulse);
    // Eight half-transparent copies 45 degrees apart form the outline; k = 2, for example, lands 2
    // units to the right. The coloured text must come last to lie on top.
    for (int k = 0; k < 8; ++k)
    {
        const float theta = float(k) * 6.2831852f * 0.125f;
        draw(x + 2.0f * std::sin(theta), y + 2.0f * std::cos(theta));
    }
    graphics->SetColor(colour.r, colour.g, colour.b, pulse);
    draw(x, y);
}

// Opacity of a text for the blink time left. At 0 it is fully visible; at 0.25 the sine is about 1
// and the text vanishes, and at 0.5 it is back, which makes two dips a second.
float Pulse(float blink)
{
    return 1.0f - std::fabs(std::sin(blink * 6.28f));
}

} // namespace

TPoint::TPoint(int pointValue, SMGImg* pointImage, SMGImg* pointLight)
    : image(pointImage), light(pointLight), value(pointValue)
{
}

// The picture's position counts as the centre of a 40 by 40 square: at x = 100 it accepts 80 up to
// but not including 120. The entry and the exit have no picture and so can't be clicked.
bool TPoint::IsHit(int x, int y) const
{
    if (!image)
        return false;
    const float px = image->x, py = image->y;
    return px - kHalf <= float(x) && float(x) < px + kHalf && py - kHalf <= float(y) && float(y) < py + kHalf;
}

void TPoint::Draw(render::Graphics* graphics, float level) const
{
    if (level <= 0.0f || !light || !image || !light->texture)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, level);
    // The light picture is shared by all points of one colour, so it is centred on this point's
    // position and its own is ignored.
    const float w = float(light->texture->GetWidth()), h = float(light->texture->GetHeight());
    graphics->DrawImage(light->texture.get()).Translate2D(image->x - w / 2, image->y - h / 2);
}

void TPoint::DrawValue(render::Graphics* graphics, const GameServices* services) const
{
    if (!image)
        return;
    graphics->SetBlendMode(render::BLEND_ALPHA);
    wchar_t text[16];
    // The format always writes a sign, so 5 shows as "+5" and -3 as "-3".
    std::swprintf(text, 16, L"%+d", value);
    const math::Color colour = value <= 0 ? math::Color{1.0f, 0.0f, 0.0f, 1.0f} : math::Color{0.0f, 1.0f, 0.0f, 1.0f};
    DrawOutlined(graphics, services, text, image->x, image->y, Pulse(blink), colour);
}

TLine::TLine(int from, int to, SMGImg* lineImage) : image(lineImage), a(from), b(to)
{
}

void TLine::Draw(render::Graphics* graphics, float level) const
{
    if (level <= 0.0f || !image || !image->texture)
        return;
    graphics->SetColor(1.0f, 1.0f, 1.0f, level);
    graphics->DrawImage(image->texture.get()).Translate2D(image->x, image->y);
}

QstMG_intercom::QstMG_intercom(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(host, pictureSet, messageKey)
{
    m_isFrameShown = false;
}

QstMG_intercom::~QstMG_intercom() = default;

bool QstMG_intercom::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    SMGImg* greenLight = AddImage(layers, L"green/green_light", true);
    SMGImg* redLight = AddImage(layers, L"red/red_light", true);
    // The position in m_points is the point number used by kWiring, so the entry must go in first,
    // the numbered points in order and the exit last. The entry's value is the charge the player
    // starts with.
    m_points.push_back(std::make_unique<TPoint>(kEntryValue, nullptr, nullptr));
    for (int i = 1; i < kPointCount - 1; ++i)
    {
        const bool red = i <= kRedCount;
        const std::wstring name = (red ? L"red/" : L"green/") + std::to_wstring(i);
        // kValues begins with point 1, hence i - 1.
        m_points.push_back(std::make_unique<TPoint>(kValues[i - 1], AddImage(layers, name, true),
                                                    red ? redLight : greenLight));
    }
    m_points.push_back(std::make_unique<TPoint>(0, nullptr, nullptr));
    for (int n = 1; n <= kLineCount; ++n)
        m_lines.push_back(std::make_unique<TLine>(kWiring[n - 1][0], kWiring[n - 1][1],
                                                  AddImage(layers, L"path/" + std::to_wstring(n), true)));
    m_path = {m_points.front().get()};
    UpdateChoices();
    return true;
}

int QstMG_intercom::IndexOf(const TPoint* point) const
{
    for (size_t i = 0; i < m_points.size(); ++i)
        if (m_points[i].get() == point)
            return int(i);
    return -1;
}

int QstMG_intercom::GetCharge() const
{
    int charge = 0;
    for (const TPoint* point : m_path)
        charge += point->value;
    return charge;
}

// The exit itself is never stepped on: it is enough that the path ends at a point wired to it,
// which is 32 or 33. The answer comes from m_choicePoints, so it is current only after
// UpdateChoices.
bool QstMG_intercom::IsWin() const
{
    return !m_points.empty() &&
           std::find(m_choicePoints.begin(), m_choicePoints.end(), m_points.back().get()) != m_choicePoints.end();
}

// Rebuilds everything that follows from m_path, so it must run after each change to the path. The
// old choices are dimmed before their list is cleared, since afterwards nothing would tell which
// points to reset.
void QstMG_intercom::UpdateChoices()
{
    m_blink = 0.0f;
    for (const auto& line : m_lines)
    {
        line->on = false;
        line->target = 0.0f;
    }
    for (TPoint* point : m_choicePoints)
        point->target = 0.0f;
    m_charge = GetCharge();
    m_choicePoints.clear();
    m_choiceLines.clear();
    if (m_path.empty())
        return;
    const int last = IndexOf(m_path.back());
    for (const auto& line : m_lines)
    {
        if (line->a != last && line->b != last)
            continue;
        TPoint* other = m_points[size_t(line->a == last ? line->b : line->a)].get();
        // A point already on the path is not offered again, so the route can't cross itself.
        if (other->on)
            continue;
        m_choiceLines.push_back(line.get());
        m_choicePoints.push_back(other);
        // Choices glow at half strength; the path itself is lit fully.
        line->target = other->target = 0.5f;
    }
    // Lights the line between each two neighbours on the path. Wiring has no direction, so both
    // orders of the ends are compared. This comes after the choices so that a line found by both
    // passes ends at full strength.
    for (size_t i = 0; i + 1 < m_path.size(); ++i)
    {
        const int p = IndexOf(m_path[i]), q = IndexOf(m_path[i + 1]);
        for (const auto& line : m_lines)
            if ((line->a == p && line->b == q) || (line->a == q && line->b == p))
            {
                line->on = true;
                line->target = 1.0f;
                break;
            }
    }
}

void QstMG_intercom::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    // Lines go first, then the lights of the points, then the values, so that the numbers stay
    // readable on top.
    for (const TLine* line : m_choiceLines)
        line->Draw(graphics, line->brightness);
    for (const auto& line : m_lines)
        line->Draw(graphics, line->brightness);
    for (const auto& point : m_points)
        point->Draw(graphics, point->brightness);
    for (const TPoint* point : m_choicePoints)
        point->DrawValue(graphics, Services());
    if (m_points.empty())
        return;
    DrawOutlined(graphics, Services(), std::to_wstring(m_charge), kChargeX, kChargeY, Pulse(m_blink), {0.0f, 1.0f, 0.0f, 1.0f});
}

void QstMG_intercom::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    m_blink = std::max(m_blink - dt, 0.0f);
    for (const auto& line : m_lines)
        Fade(line->brightness, line->target, line->blink, dt);
    for (const auto& point : m_points)
        Fade(point->brightness, point->target, point->blink, dt);
}

void QstMG_intercom::MouseMove(int x, int y)
{
    QstFieldMinigame::MouseMove(x, y);
}

bool QstMG_intercom::MouseDown(int x, int y, int button, int clickCount)
{
    QstFieldMinigame::MouseDown(x, y, button, clickCount);
    // A finished path is frozen: further clicks neither extend it nor cut it.
    if (IsWin())
        return true;
    for (auto it = m_choicePoints.begin(); it != m_choicePoints.end(); ++it)
    {
        TPoint* point = *it;
        if (!point->IsHit(x, y))
            continue;
        // A charge of exactly 0 is allowed. From 5, points 2, 3 and 4 cost 2, 1 and 2 and leave 0,
        // and point 36 then brings it back to 3. From 0 a red point is refused: its value and the
        // charge blink and the path stays as it was.
        if (point->value + m_charge < 0)
        {
            m_blink = point->blink = kBlinkTime;
            return true;
        }
        // UpdateChoices sets the target of every listed choice to 0, so the chosen point has to
        // leave the list first to keep its full light. The iterator is invalid from here on, which
        // is why the loop is left by returning.
        m_choicePoints.erase(it);
        m_path.push_back(point);
        point->on = true;
        point->target = 1.0f;
        UpdateChoices();
        if (IsWin())
            OnWinMinigame();
        return true;
    }
    for (size_t i = 0; i < m_path.size(); ++i)
    {
        if (!m_path[i]->IsHit(x, y))
            continue;
        // The points behind the clicked one are released before UpdateChoices runs, so the next
        // one can be offered again at once. No charge check is needed, as each shorter path was
        // accepted when it was built.
        for (size_t j = i + 1; j < m_path.size(); ++j)
        {
            m_path[j]->on = false;
            m_path[j]->target = 0.0f;
        }
        m_path.resize(i + 1);
        UpdateChoices();
        return true;
    }
    return true;
}

// Choices are made on the press, so the release does nothing and is not passed to the base class.
void QstMG_intercom::MouseUp(int, int, int, int)
{
}

} // namespace Sexy
