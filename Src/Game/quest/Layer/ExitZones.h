#pragma once

#include "Corvane/Core/Math/Point.h"

#include <list>
#include <map>
#include <string>

namespace render
{
class Graphics;
class Image;
class ParticleEmitter;
} // namespace render

namespace Sexy
{

class QstFieldLayer;
class QstStateListener;

// The exit zones of a close-up: item states with an exit-zone layer, each shown by an arrow while
// the pointer is over it (or the hint lights it) and leading to another scene when pressed.
class ExitZones
{
public:
    struct SZone
    {
        QstStateListener* state = nullptr;
        std::wstring target;
        float alpha = 0.0f;
        float hintTimer = 0.0f;
        bool isAlive = false;
        bool isHovered = false;
    };

    // Takes a copy of the "arrow_over" effect; without the effect the zones draw no particles.
    ExitZones();
    ~ExitZones();
    ExitZones(const ExitZones&) = delete;
    ExitZones& operator=(const ExitZones&) = delete;

    // The states the field's layers report as exits this frame, with the scene each leads to.
    void Synchronize(const std::map<QstStateListener*, std::wstring>& exits);
    // Fades, hint timers and the removal of faded dead zones; then the effect runs.
    void Update(float dt);
    // Marks the zones under the point (within half their diagonal of the centre) or whose state
    // owns the hover layer; true when the point lies within some zone.
    bool HitTest(int x, int y);
    // A press on the first hovered live zone clicks its state, unless a movie plays; false when no
    // live zone is hovered.
    bool Press(bool moviePlaying);
    // The arrows of the hovered and hinted zones; arrow is the game's picture for zones without a
    // layer of their own.
    void Draw(render::Graphics* graphics, render::Image* arrow);
    // Lights the first zone toward that scene for two seconds.
    void HintExitZone(const std::wstring& target);
    // The centre of the first zone toward that scene; (0, 0) when there is none.
    math::Point2<float> GetExitZonePoint(const std::wstring& target) const;
    // The pointer left the field: nothing is hovered, every zone is dead until reported again.
    void MouseLeave();

    bool m_anyHovered = false;
    QstFieldLayer* m_hoverLayer = nullptr;
    std::list<SZone> m_zones;
    render::ParticleEmitter* m_arrowEmitter = nullptr;
};

} // namespace Sexy
