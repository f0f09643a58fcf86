/*
 * Relays a signal from station to station while the player turns satellites by eighths of a
 * circle. Parce creates the stations in solution order, start first and goal last, each aimed at
 * its successor, and the first Update scrambles the satellites. GetBeamLength traces a beam and
 * stores the station it meets in next; PassSignal follows those links from the start and marks
 * what it reaches as active. Indicators run parallel to the stations and rise while theirs is
 * active, so a fully lit last one means the goal is reached and wins.
 */
#include "Src/Game/quest/minigames/QstMG_antenna.h"

#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace Sexy
{

namespace
{

constexpr double kTwoPi = 6.2831854820251465;
constexpr double kHalfPi = 1.5707963705062866;
constexpr float kPi = 3.14159265f;

float CentreX(const SMGImg* picture)
{
    return picture->x + 0.5f * picture->width;
}

float CentreY(const SMGImg* picture)
{
    return picture->y + 0.5f * picture->height;
}

void DrawCentred(render::Graphics* graphics, const SMGImg* picture, float radians, float x, float y)
{
    // The start has neither picture and the goal has no inactive one, so a null picture is a
    // normal case here.
    if (!picture || !picture->texture)
        return;
    const float hw = float(picture->texture->GetWidth()) / 2, hh = float(picture->texture->GetHeight()) / 2;
    graphics->DrawImage(picture->texture).Translate2D(-hw, -hh).Rotate2D(radians).Translate2D(x, y);
}

} // namespace

// Finds the angle whose beam direction (-sin, -cos) points at the target. A point straight to the
// right gives a = pi/2 and angle -pi/2, so the beam leaves along (1, 0).
void QstMG_antennaStatelite::TurnToward(float px, float py)
{
    const double dx = double(px) - double(x), dy = double(py) - double(y);
    const double r = std::sqrt(dx * dx + dy * dy);
    if (r == 0.0)
        return;
    const double s = dx / r;
    double a;
    // asin and acos each cover just half a circle, so the quadrant picks the formula; together
    // they give a clockwise angle from up, between 0 and a full turn.
    if (dx >= 0.0)
        a = dy < 0.0 ? std::asin(s) : std::acos(-dy / r);
    else
        a = dy < 0.0 ? std::asin(s) + kTwoPi : std::acos(s) + kHalfPi;
    angle = float(-a);
}

QstMG_antenna::QstMG_antenna(QstScene* scene, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstFieldMinigame(scene, pictureSet, messageKey)
{
}

QstMG_antenna::~QstMG_antenna() = default;

bool QstMG_antenna::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    if (!QstFieldMinigame::Parce(element, layers))
        return false;
    // Without an obstacles image a beam ends at its first step.
    m_obstacles = AddImage(layers, L"mini_game/_obstacles_hide", true);
    SMGImg* inactive = AddImage(layers, L"mini_game/sattelite_inactive", true);
    SMGImg* active = AddImage(layers, L"mini_game/sattelite_active", true);
    SMGImg* wave = AddImage(layers, L"mini_game/wave", true);
    // The stations take their centres from these, the lamp and the lights show the signal.
    std::vector<std::wstring> names = {L"mini_game/_start_point_hide"};
    for (int i = 1; i <= kSatelliteCount; ++i)
        names.push_back(L"mini_game/sattelites_hide/" + std::to_wstring(i));
    names.push_back(L"mini_game/persei_ac");
    for (int i = 1; i <= kSatelliteCount + 1; ++i)
        names.push_back(L"indicator/" + std::to_wstring(i));
    names.push_back(L"indicator/lamp");
    std::vector<SMGImg*> pictures;
    if (!AddRequiredImages(layers, names, pictures))
        return false;
    // Adding a station first aims the previous one at it, so after loading the beams describe the
    // solved path. The goal, added last, is never aimed.
    const auto append = [&](const SMGImg* at, bool fixed) {
        if (!m_stations.empty())
            m_stations.back()->TurnToward(CentreX(at), CentreY(at));
        auto station = std::make_unique<QstMG_antennaStatelite>();
        station->wave = wave;
        station->listener = this;
        station->fixed = fixed;
        station->x = CentreX(at);
        station->y = CentreY(at);
        m_stations.push_back(std::move(station));
        return m_stations.back().get();
    };
    append(pictures[0], true);
    for (int i = 1; i <= kSatelliteCount; ++i)
    {
        QstMG_antennaStatelite* satellite = append(pictures[size_t(i)], false);
        satellite->inactivePicture = inactive;
        satellite->activePicture = active;
    }
    AddImage(layers, L"mini_game/_goal_point_hide", true);
    append(pictures[kSatelliteCount + 1], true)->activePicture = AddImage(layers, L"mini_game/persei_ac", true);
    // The list holds 16 station pictures and then 16 indicator pictures. Indicator i therefore
    // belongs to station i, and the lamp at the end belongs to the goal.
    for (size_t i = kSatelliteCount + 2; i < pictures.size(); ++i)
        m_indicators.push_back({pictures[i], 0.0f});
    return true;
}

// Walks along the beam in unit steps until it meets a station, an obstacle or the limit, and
// returns the steps taken. It also sets station->next, which stays null when the beam is blocked.
float QstMG_antenna::GetBeamLength(QstMG_antennaStatelite* station)
{
    // Zero doubles as the mark for a beam not traced yet, so PassSignal traces a dark station
    // again when the signal reaches it.
    if (!station->active || station == m_stations.back().get())
        return 0.0f;
    const render::Image* image = m_obstacles ? m_obstacles->texture : nullptr;
    // A straight beam inside the board is never longer than its width plus its height.
    const int limit = image ? image->GetWidth() + image->GetHeight() : 1;
    const float sx = std::sin(station->angle), sy = std::cos(station->angle);
    int t = 1;
    for (;; ++t)
    {
        const float px = station->x - sx * float(t), py = station->y - sy * float(t);
        // Clears the link of an earlier trace, which may no longer hold at the present angle.
        station->next = nullptr;
        for (const auto& other : m_stations)
            if (other.get() != station && std::hypot(other->x - px, other->y - py) < kCatch)
            {
                station->next = other.get();
                break;
            }
        // Must come before the pixel lookup: without an obstacles image the limit is 1, so the
        // loop leaves here and never touches the null picture.
        if (station->next || t >= limit)
            break;
        const int ix = int(px - m_obstacles->x), iy = int(py - m_obstacles->y);
        if (ix <= 0 || iy <= 0 || ix >= image->GetWidth() || iy >= image->GetHeight() || image->IsPointVisible(ix, iy))
            break;
    }
    return float(t);
}

void QstMG_antenna::PassSignal()
{
    QstMG_antennaStatelite* station = m_stations.empty() ? nullptr : m_stations.front().get();
    // Stopping at an active station ends the walk when beams form a loop.
    while (station && !station->active)
    {
        // Set before tracing, because GetBeamLength returns 0 for an inactive station.
        station->active = true;
        if (station->beamLength == 0.0f)
            station->beamLength = GetBeamLength(station);
        // A turning station lights up itself but passes nothing on until it stops.
        if (station->turning)
            break;
        station = station->next;
    }
}

void QstMG_antenna::UpdateSignal()
{
    // The walk takes active to mean already visited, so the old marks must go first.
    for (const auto& station : m_stations)
        station->active = false;
    PassSignal();
}

void QstMG_antenna::OnStateliteTurning(QstMG_antennaStatelite* station)
{
    if (station->active)
        UpdateSignal();
}

bool QstMG_antenna::MouseDown(int x, int y, int button, int clickCount)
{
    for (const auto& station : m_stations)
    {
        if (std::hypot(station->x - float(x), station->y - float(y)) >= kReach || station->turning || station->fixed)
            continue;
        station->turning = true;
        // The turn covers 45 degrees; at kTurnSpeed it takes about 0.39 seconds, during which
        // further clicks on the station are ignored.
        station->targetAngle = station->angle + kEighth;
        PlaySound(L"true_signal");
    }
    return QstFieldMinigame::MouseDown(x, y, button, clickCount);
}

void QstMG_antenna::Update(float dt)
{
    QstFieldMinigame::Update(dt);
    if (m_isFirstFrame && !m_stations.empty())
    {
        SeedScramble();
        for (size_t i = 0; i + 1 < m_stations.size(); ++i)
        {
            QstMG_antennaStatelite* station = m_stations[i].get();
            // Whole eighths keep the solution within reach of clicks: a draw of 3 adds 135
            // degrees, and five more clicks complete the circle.
            if (!station->fixed)
                station->angle += float(std::rand() % 8) * kEighth;
            // No station is active yet, so this yields 0 and leaves the beams marked as untraced;
            // UpdateSignal then traces those the signal reaches.
            station->beamLength = GetBeamLength(station);
        }
        UpdateSignal();
        m_stations.front()->beamLength = GetBeamLength(m_stations.front().get());
        UpdateSignal();
    }
    m_isFirstFrame = false;
    for (size_t i = 0; i < m_stations.size(); ++i)
    {
        QstMG_antennaStatelite* station = m_stations[i].get();
        station->wavePhase += dt;
        if (station->turning)
        {
            math::Approach(station->angle, kTurnSpeed * dt, station->targetAngle);
            // Darkens the stations behind a lit one as it turns. The trace that follows refreshes
            // the length for the new angle, or resets it to 0 if the station is dark.
            OnStateliteTurning(station);
            station->beamLength = GetBeamLength(station);
            if (station->angle == station->targetAngle)
            {
                // Cleared before the signal is passed, or PassSignal would stop at this station
                // again.
                station->turning = false;
                UpdateSignal();
            }
        }
        // A level needs one second from dark to full and falls as fast, so the goal must stay lit
        // that long.
        if (i < m_indicators.size())
            math::Approach(m_indicators[i].level, dt, station->active ? 1.0f : 0.0f);
    }
    // Without indicators (a board that could not be built) there is no lamp to win by.
    if (m_indicators.empty() || m_indicators.back().level != 1.0f)
        return;
    // This point is reached on each frame while the lamp is full; the flag keeps the sound from
    // repeating.
    if (!m_isWon)
        PlaySound(L"sputnik_win");
    OnWinMinigame();
}

void QstMG_antenna::Draw(render::Graphics* graphics)
{
    QstFieldMinigame::Draw(graphics);
    // Read before the loops below overwrite the colour; the indicators are faded by it.
    const float fade = graphics->GetColor().a;
    for (const auto& station : m_stations)
    {
        DrawCentred(graphics, station->active ? station->activePicture : station->inactivePicture, station->angle,
                    station->x, station->y);
        if (!station->active)
            continue;
        const float length = station->beamLength;
        const float sx = std::sin(station->angle), sy = std::cos(station->angle);
        // The fraction of the phase places the first wave: phase 2.4 starts at 12, then 42, 72 and
        // so on. Waves thus move 30 units a second, and the wrap does not show.
        for (float m = (station->wavePhase - std::trunc(station->wavePhase)) * kWaveStep; m < length; m += kWaveStep)
        {
            // Opacity is 0 at both ends of the beam and 1 in its middle, so waves fade in and out
            // instead of popping.
            graphics->SetColor(1.0f, 1.0f, 1.0f, std::sin(m * kPi / length));
            DrawCentred(graphics, station->wave, station->angle + kPi / 2, station->x - m * sx, station->y - m * sy);
        }
        graphics->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
    }
    for (const TIndikator& indicator : m_indicators)
    {
        graphics->SetColor(1.0f, 1.0f, 1.0f, indicator.level * fade);
        DrawPicture(graphics, indicator.picture);
    }
}

} // namespace Sexy
