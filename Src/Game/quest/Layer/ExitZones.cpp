/*
 * Keeps a fading arrow for the exits of a close-up and turns a press on one into a click on its
 * item state. Synchronize matches the zones to the exits reported this frame, HitTest marks the
 * hovered ones, Update fades them and removes those that have faded out, and Press and Draw act on
 * the marks. A zone is tied to its exit by the state pointer and goes on using it while it fades,
 * so the state has to outlive the zone.
 */
#include "Src/Game/quest/Layer/ExitZones.h"

#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstStateListener.h"
#include "Src/Game/util/GameUtil.h"

#include <algorithm>
#include <cmath>

namespace Sexy
{

namespace
{

// HitTest and GetExitZonePoint both take their rectangle from here, so the point returned for a
// zone is the centre of the area that reacts to the pointer.
SRect ZoneRect(const QstStateListener* state)
{
    if (QstFieldItemLayer* zone = state->ExitZoneLayer())
    {
        SRect rect;
        zone->GetRect(rect.x, rect.y, rect.width, rect.height);
        return rect;
    }
    return state->GetBRect();
}

math::Point2<float> Centre(const SRect& rect)
{
    return {rect.x + rect.width * 0.5f, rect.y + rect.height * 0.5f};
}

} // namespace

ExitZones::ExitZones()
{
    m_arrowEmitter = render::ParticleSystem::Instance()->CreateEmitter("arrow_over");
    if (!m_arrowEmitter)
        return;
    m_arrowEmitter->SetPosition({0.0f, 0.0f}, 1);
    m_arrowEmitter->SetLoopMode(1);
    m_arrowEmitter->SetState(render::ParticleEmitter::STATE_PLAYING);
}

ExitZones::~ExitZones()
{
    delete m_arrowEmitter;
}

void ExitZones::Synchronize(const std::map<QstStateListener*, std::wstring>& exits)
{
    std::map<QstStateListener*, std::wstring> fresh = exits;
    for (SZone& zone : m_zones)
    {
        // Exits that already have a zone are taken out of the copy, so what is left after the loop
        // is new. A zone whose exit is missing stays in the list as dead, and comes back with its
        // current alpha if the exit is reported again before it has faded.
        auto it = fresh.find(zone.state);
        zone.isAlive = it != fresh.end();
        if (zone.isAlive)
            fresh.erase(it); // the zone keeps its target and its fade
    }
    for (const auto& [state, target] : fresh)
        m_zones.push_back({state, target, 0.0f, 0.0f, true, false});
}

void ExitZones::Update(float dt)
{
    for (auto it = m_zones.begin(); it != m_zones.end();)
    {
        Approach(it->hintTimer, dt, 0.0f);
        // Once m_anyHovered is set, every live zone counts as shown, even those not under the
        // pointer, until MouseLeave clears it.
        const bool shown = it->isAlive && (it->isHovered || m_anyHovered || it->hintTimer != 0.0f);
        // A full fade takes a third of a second: with dt = 0.1 alpha moves by 0.3.
        Approach(it->alpha, 3.0f * dt, shown ? 1.0f : 0.0f);
        // This removes live zones too. A new zone starts unhovered at alpha 0, so unless
        // m_anyHovered is set, HitTest or HintExitZone has to reach it before Update does;
        // otherwise it goes and the next Synchronize adds it afresh.
        if (!shown && it->alpha == 0.0f)
            it = m_zones.erase(it);
        else
            ++it;
    }
    if (m_arrowEmitter)
        m_arrowEmitter->Update(dt);
}

bool ExitZones::HitTest(int x, int y)
{
    bool inside = false;
    bool anyHovered = false;
    for (SZone& zone : m_zones)
    {
        const SRect rect = ZoneRect(zone.state);
        const math::Point2<float> c = Centre(rect);
        const float dx = float(x) - std::trunc(c.x), dy = float(y) - std::trunc(c.y);
        // Compares squared distances to avoid a root. A 60 by 80 zone has a diagonal of 100, so
        // 10000 * 0.25 = 2500 accepts points up to 50 from the centre, a circle that reaches
        // beyond the sides of the rectangle.
        if ((rect.width * rect.width + rect.height * rect.height) * 0.25f >= dx * dx + dy * dy)
        {
            zone.isHovered = true;
            inside = true;
        }
        else
        {
            const auto& layers = zone.state->FieldLayers();
            // A zone hovered only through its layer can be pressed and drawn, but doesn't make
            // HitTest return true.
            zone.isHovered = m_hoverLayer && std::find(layers.begin(), layers.end(), m_hoverLayer) != layers.end();
        }
        anyHovered |= zone.isHovered;
    }
    if (anyHovered)
        m_anyHovered = true;
    return inside;
}

bool ExitZones::Press(bool moviePlaying)
{
    for (SZone& zone : m_zones)
    {
        if (!zone.isHovered || !zone.isAlive)
            continue;
        // During a movie the press still counts as taken, so the caller gets true although nothing
        // was clicked.
        if (!moviePlaying)
            zone.state->Click();
        return true;
    }
    return false;
}

void ExitZones::Draw(render::Graphics* graphics, render::Image* arrow)
{
    for (SZone& zone : m_zones)
    {
        if (!zone.isHovered && zone.hintTimer == 0.0f)
            continue;
        const math::Color saved = graphics->GetColor();
        math::Color colour = saved;
        // The fade multiplies the caller's alpha: 0.5 at half fade draws at 0.25. The saved colour
        // is put back after each zone, so the factors don't build up.
        colour.a = std::clamp(saved.a * std::clamp(zone.alpha, 0.0f, 1.0f), 0.0f, 1.0f);
        graphics->SetColor(colour);
        QstFieldItemLayer* layer = zone.state->ExitZoneLayer();
        if (layer)
        {
            float x, y, w, h;
            layer->GetRect(x, y, w, h);
            const math::Point2<float> c{x + w * 0.5f, y + h * 0.5f};
            if (m_arrowEmitter)
            {
                m_arrowEmitter->SetPosition(c, 1);
                graphics->DrawParticles(m_arrowEmitter);
            }
            if (QstLayer* runtime = layer->GetLayer())
            {
                runtime->m_alpha = colour.a;
                math::Transform2D transform;
                transform.Translate(c.x, c.y);
                runtime->DoDraw(graphics, transform, nullptr);
            }
        }
        else if (arrow)
        {
            const math::Point2<float> c = Centre(zone.state->GetBRect());
            graphics->DrawImage(arrow).Translate2D(c.x - float(arrow->GetWidth() / 2),
                                                   c.y - float(arrow->GetHeight() / 2));
        }
        graphics->SetColor(saved);
    }
}

void ExitZones::HintExitZone(const std::wstring& target)
{
    for (SZone& zone : m_zones)
        if (zone.target == target)
        {
            // Update counts this down to 0, and any other value keeps a live zone shown and drawn
            // without the pointer.
            zone.hintTimer = 2.0f;
            return;
        }
}

math::Point2<float> ExitZones::GetExitZonePoint(const std::wstring& target) const
{
    for (const SZone& zone : m_zones)
        if (zone.target == target)
            return Centre(ZoneRect(zone.state));
    return {0.0f, 0.0f};
}

void ExitZones::MouseLeave()
{
    m_anyHovered = false;
    // A running hint doesn't keep a dead zone shown, so it fades out unless Synchronize revives
    // it.
    for (SZone& zone : m_zones)
        zone.isHovered = zone.isAlive = false;
}

} // namespace Sexy
