/*
 * Draws a particle emitter with alpha blending and deletes it at the end if the layer owns it.
 */
#include "Corvane/Core/Layer/ParticlesLayer.h"

#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Render/Particles.h"

namespace layer
{

ParticlesLayer::~ParticlesLayer()
{
    if (m_ownsEmitter)
        delete m_emitter;
}

void ParticlesLayer::SetEmitter(render::ParticleEmitter* emitter, bool owns)
{
    detail::ReplaceOwned(m_emitter, m_ownsEmitter, emitter, owns);
}

CVResultEnum ParticlesLayer::Draw(render::Graphics* graphics)
{
    if (!m_emitter)
        return CV_OK;
    // Built after the emitter check and alive until the return, so the blend mode and the draw
    // fall within its lifetime.
    detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(render::BLEND_ALPHA);
    graphics->DrawParticles(m_emitter);
    return CV_OK;
}

} // namespace layer
