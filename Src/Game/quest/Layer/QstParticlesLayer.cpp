#include "Src/Game/quest/Layer/QstParticlesLayer.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Particles.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

// ---- the description

bool QstParticlesLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                    math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadWString("particles_name", m_particlesName) || !element.ReadFloat("x", m_posX) ||
        !element.ReadFloat("y", m_posY))
        return false;
    const std::wstring after = element.GetWString("insert_after", std::wstring());
    const std::wstring before = element.GetWString("insert_before", std::wstring());
    m_startTime = element.GetFloat("start_time", 0.0f);
    if (!after.empty() && !before.empty())
        return element.ReportError("Use only one of \"insert_after\" and \"insert_before\" attributes");
    if (after.empty() && before.empty())
        return element.ReportError("\"insert_after\" and \"insert_before\" attributes not found");

    const std::wstring align = element.GetWString("align_layer", std::wstring());
    if (!align.empty())
    {
        const SLoadLayerData* record = FindLoadLayerData(layers, align);
        if (!record)
            return element.ReportError("Psd layer \"" + base::WStringToString(align, 1) +
                                       "\" for particles pos not found");
        m_posX += record->x;
        m_posY += record->y;
    }

    const std::wstring& anchorName = after.empty() ? before : after;
    const int direction = after.empty() ? -1 : 1;
    SLoadLayerData* anchor = FindLoadLayerData(layers, anchorName);
    if (!anchor)
        return element.ReportError("Psd layer \"" + base::WStringToString(anchorName, 1) + "\"not found");
    m_zOrder = anchor->z + direction * int(anchor->fieldLayers.size());
    if (position)
        *position = {m_posX, m_posY};
    if (fieldLayer)
        anchor->fieldLayers.push_back(fieldLayer);
    m_isDisabled = true;
    m_isMouseVisible = false;
    return true;
}

bool QstParticlesLayerData::DoIsInVisibleGroup(const std::wstring& name, const std::wstring& /*mask*/)
{
    return name.empty();
}

// ---- the runtime layer

QstParticlesLayer::QstParticlesLayer(QstLayerListener* listener, bool defer, QstParticlesLayerData* data)
    : QstLayer(listener, data), m_particlesData(data)
{
    if (!defer)
        CreateEmitter();
}

QstParticlesLayer::QstParticlesLayer(const QstParticlesLayer& other)
    : QstLayer(other), m_particlesData(other.m_particlesData)
{
    CreateEmitter();
}

QstParticlesLayer::~QstParticlesLayer() = default;

QstLayer* QstParticlesLayer::Duplicate()
{
    return new QstParticlesLayer(*this);
}

void QstParticlesLayer::CreateEmitter()
{
    m_emitter.reset(render::ParticleSystem::Instance()->CreateEmitter(
        base::WStringToString(m_particlesData->m_particlesName, 1)));
    if (!m_emitter)
        return;
    m_emitter->SetPosition({m_x, m_y}, 1);
    m_emitter->SetLoopMode(2);
    // A new emitter is stopped, and a stopped one does not advance: it plays before it is run
    // ahead, or the start time would be lost.
    m_emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
    m_emitter->Update(0.0);
    m_emitter->Update(m_particlesData->m_startTime);
    m_emitter->SetState(render::ParticleEmitter::STATE_PLAYING);
}

void QstParticlesLayer::DoUpdate(float dt)
{
    if (m_emitter)
    {
        m_emitter->SetPosition({m_x, m_y}, 1);
        m_emitter->Update(dt);
    }
    QstLayer::DoUpdate(dt);
}

void QstParticlesLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& /*transform*/,
                               TModGraph* /*mesh*/)
{
    if (m_data->m_isNoDraw || !m_emitter)
        return;
    graphics->DrawParticles(m_emitter.get());
}

} // namespace Sexy
