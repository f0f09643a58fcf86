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
    if (m_ownsEmitter && m_emitter != emitter)
        delete m_emitter;
    m_emitter = emitter;
    m_ownsEmitter = owns;
}

CVResultEnum ParticlesLayer::Draw(render::Graphics* graphics)
{
    if (!m_emitter)
        return CV_OK;
    detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(render::BLEND_ALPHA);
    graphics->DrawParticles(m_emitter);
    return CV_OK;
}

} // namespace layer
