#pragma once

#include "Corvane/Core/Layer/Layer.h"

namespace render
{
class ParticleEmitter;
}

namespace layer
{

// A layer that draws one particle emitter, always alpha-blended (the additive flag is not used).
// It has no content of its own, so it is never hit. The emitter is the layer's to delete only when
// it was handed over as owned.
class ParticlesLayer : public Layer
{
public:
    ParticlesLayer() = default;
    ~ParticlesLayer() override;

    CVResultEnum Draw(render::Graphics* graphics) override;

    // Deletes a previously owned emitter (unless it is the same one).
    void SetEmitter(render::ParticleEmitter* emitter, bool owns);
    render::ParticleEmitter* GetEmitter() const { return m_emitter; }
    bool OwnsEmitter() const { return m_ownsEmitter; }

private:
    render::ParticleEmitter* m_emitter = nullptr;
    bool m_ownsEmitter = false;
};

} // namespace layer
