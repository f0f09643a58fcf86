/*
 * Places a looping particle effect in a quest scene. Parsing reads the effect's name, point and
 * start time and ties the layer to its anchor's drawing order; the runtime layer then makes its
 * own emitter, moves it along with the layer at each update and hands it to the graphics to draw.
 * The emitter takes its position from the layer, so the layer must be placed before the emitter is
 * made.
 */
#include "Src/Game/quest/Layer/QstParticlesLayer.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/quest/Layer/QstLayerAnchor.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

// [SECTION] the description

bool QstParticlesLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                    math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadWString("particles_name", m_particlesName) || !element.ReadFloat("x", m_posX) ||
        !element.ReadFloat("y", m_posY))
        return false;
    m_startTime = element.GetFloat("start_time", 0.0f);
    bool answer = false;
    // On a stop, answer holds the result to return.
    if (!ReadAnchoredPoint(element, layers, "particles", m_posX, m_posY, m_zOrder, position, fieldLayer, answer))
        return answer;
    m_isDisabled = true;
    m_isMouseVisible = false;
    return true;
}

bool QstParticlesLayerData::DoIsInVisibleGroup(const std::wstring& name, const std::wstring& /*mask*/)
{
    return name.empty();
}

// [SECTION] the runtime layer

QstParticlesLayer::QstParticlesLayer(QstLayerListener* listener, bool defer, QstParticlesLayerData* data)
    : QstLayer(listener, data), m_particlesData(data)
{
    if (!defer)
        CreateEmitter();
}

QstParticlesLayer::QstParticlesLayer(const QstParticlesLayer& other)
    : QstLayer(other), m_particlesData(other.m_particlesData)
{
    // The emitter is not copied: the new one begins at the start time, however far the original
    // has run.
    CreateEmitter();
}

// Defined here because deleting the emitter needs its full type, which the header only declares.
QstParticlesLayer::~QstParticlesLayer() = default;

QstLayer* QstParticlesLayer::Duplicate()
{
    return new QstParticlesLayer(*this);
}

void QstParticlesLayer::CreateEmitter()
{
    // Replaces an emitter made earlier, so calling this again restarts the effect.
    m_emitter.reset(render::ParticleSystem::Instance()->CreateEmitter(
        base::WStringToString(m_particlesData->m_particlesName, 1)));
    if (!m_emitter)
        return;
    // Set before the run-ahead, so that particles made during it start from the right place.
    m_emitter->SetPosition({m_x, m_y}, 1);
    m_emitter->SetLoopMode(2);
    // A new emitter is stopped, and a stopped one does not advance: it plays before it is run
    // ahead, or the start time would be lost.
    m_emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    m_emitter->Update(0.0);
    m_emitter->Update(m_particlesData->m_startTime);
    // Set again so that the effect plays on whatever state the run-ahead left it in.
    m_emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
}

void QstParticlesLayer::DoUpdate(float dt)
{
    if (m_emitter)
    {
        // The position goes first, so this step's particles start from it. A move made by the base
        // update below reaches the emitter at the next update.
        m_emitter->SetPosition({m_x, m_y}, 1);
        m_emitter->Update(dt);
    }
    QstLayer::DoUpdate(dt);
}

void QstParticlesLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& /*transform*/,
                               TModGraph* /*mesh*/)
{
    // m_isNoDraw hides the particles, but DoUpdate still runs them on.
    if (m_data->m_isNoDraw || !m_emitter)
        return;
    graphics->DrawParticles(m_emitter.get());
}

} // namespace Sexy
