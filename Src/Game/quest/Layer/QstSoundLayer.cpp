/*
 * Steps a shown layer through a list of sound names and reads both kinds of sound description from
 * scene XML. DoParce fills the names and the two times, DoShow starts the layer, and DoUpdate
 * moves m_soundIndex on when the wait is over. Index, clocks and stopped flag belong to each
 * layer. The profile keeps the running flag and m_time, not the index or the wait.
 */
#include "Src/Game/quest/Layer/QstSoundLayer.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstLayerAnchor.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

// [SECTION] random sounds

bool QstMultiSoundLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers,
                                     const std::wstring& owner, math::Point2<float>* position,
                                     QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadFloat("time1", m_time1) || !element.ReadFloat("time2", m_time2))
        return false;
    for (QstXmlElement child = element.FirstChild("Sound"); !child.IsNull();
         child = child.NextSibling("Sound"))
    {
        // A Sound without a name names nothing to step to.
        if (const char* name = child.GetAttributeText("sound_name", false))
            m_soundNames.push_back(base::StringToWString(name, base::STRING_MODE_UTF8));
    }
    if (!layers.records.empty())
        m_zOrder = AttachToAnchor(layers.records.front(), 1, fieldLayer);
    return true;
}

const std::wstring& QstMultiSoundLayerData::DoGetStringDesc()
{
    // The result is a reference, so the empty answer needs a string that outlives the call.
    static const std::wstring kNone;
    return m_soundNames.empty() ? kNone : m_soundNames.front();
}

QstMultiSoundLayer::QstMultiSoundLayer(QstLayerListener* listener, QstMultiSoundLayerData* data)
    : QstLayer(listener, data), m_soundData(data)
{
}

QstLayer* QstMultiSoundLayer::Duplicate()
{
    // The copy constructor takes over the base part and the description pointer; the copy starts
    // stopped, at index 0 and time 0.
    return new QstMultiSoundLayer(*this);
}

void QstMultiSoundLayer::DoUpdate(float dt)
{
    QstLayer::DoUpdate(dt);
    if (m_isStopped || m_soundData->m_soundNames.empty())
        return;
    m_time += dt;
    m_switchTime += dt;
    if (m_switchTime <= m_soundData->m_nextSwitch)
        return;
    // With time1 5 and time2 3, a random extra of 1.2 makes the next wait 6.2; without services it
    // is 5.
    m_soundData->m_nextSwitch =
        m_soundData->m_time1 + (Services() ? Services()->RandomUpTo(m_soundData->m_time2) : 0.0f);
    // The index wraps: three names give 0, 1, 2, 0.
    if (++m_soundIndex >= int(m_soundData->m_soundNames.size()))
        m_soundIndex = 0;
    m_switchTime = 0.0f;
    m_time = 0.0f;
}

bool QstMultiSoundLayer::DoSaveToProfile(QstXmlElement& writer)
{
    if (!m_isStopped)
        writer.SetInt("play", 1);
    if (m_time != 0.0f)
        writer.SetFloat("time", m_time);
    return true;
}

bool QstMultiSoundLayer::DoLoadFromProfile(QstXmlElement& reader)
{
    // The presence of play counts, not its value, because DoSaveToProfile leaves it out for a
    // stopped layer.
    m_isStopped = !reader.HasAttribute("play");
    // A missing time is no error, since saving omits it at 0; one that cannot be read fails the
    // load.
    if (reader.HasAttribute("time") && !reader.ReadFloat("time", m_time))
        return false;
    return true;
}

void QstMultiSoundLayer::DoShow()
{
    // The alpha is left alone: nothing of this layer is drawn.
    m_isStopped = false;
    m_soundIndex = 0;
    m_time = 0.0f;
}

// [SECTION] one sound

bool QstSoundLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    return QstLayerData::DoParce(element, layers, owner, position, fieldLayer) &&
           element.ReadWString("sound", m_soundName);
}

QstLayer* QstSoundLayer::Duplicate()
{
    return new QstSoundLayer(*this);
}

} // namespace Sexy
