#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <memory>
#include <string>

namespace render
{
class ParticleEmitter;
}

namespace Sexy
{

// A particle effect of the game's particle system at a point of the scene, drawn between the
// picture layers next to its anchor. The description holds no resources.
class QstParticlesLayerData : public QstLayerData
{
public:
    QstParticlesLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}

    // The Particles element: effect name, point, anchor (insert_after or insert_before, exactly
    // one), start_time and align_layer. The layer is never clicked.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override {}
    void DoReleaseResources() override {}
    // Only the unnamed group: a particles layer never joins a named one.
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    const std::wstring& DoGetStringDesc() override { return m_particlesName; }

    std::wstring m_particlesName;
    float m_posX = 0.0f;
    float m_posY = 0.0f;
    // Seconds the effect is run ahead when it is made.
    float m_startTime = 0.0f;
};

// The running effect. It owns its emitter, which runs whether the layer is shown or not; an effect
// the particle system lacks leaves the layer without one, drawing nothing.
class QstParticlesLayer : public QstLayer
{
public:
    // With defer false the emitter is made at once; readers pass true and the emitter comes with
    // DoDataInitialized, once the position is known.
    QstParticlesLayer(QstLayerListener* listener, bool defer, QstParticlesLayerData* data);
    ~QstParticlesLayer() override;

    // A copy with an emitter of its own at the copy's position.
    QstLayer* Duplicate() override;
    // Follows the layer's position, then runs the effect on.
    void DoUpdate(float dt) override;
    void DoDataInitialized() override { CreateEmitter(); }
    // The particles at their own scene positions in the graphics colour; neither the layer's
    // colour, fade nor transform reaches them.
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    bool DoIsPointVisible(int, int) override { return false; }

    // A new emitter of the effect at the layer's position, looping, run ahead by the start time
    // and playing; none when the particle system has no such effect.
    void CreateEmitter();

    QstParticlesLayerData* m_particlesData;
    std::unique_ptr<render::ParticleEmitter> m_emitter;

protected:
    QstParticlesLayer(const QstParticlesLayer& other);
};

} // namespace Sexy
