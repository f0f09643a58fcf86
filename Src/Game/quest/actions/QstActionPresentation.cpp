/*
 * Reads the attributes of the sound, message, text event, blood, hint and particle actions and
 * carries the actions out through the actor. A DoParce runs the base parse first and returns false
 * once a required attribute cannot be read. Most kinds then wait for a one-shot action to call
 * Run, which hands the stored values to the actor. Clearing blood takes two steps instead, so it
 * has its own action with a start and an update.
 */
#include "Src/Game/quest/actions/QstActionPresentation.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{

namespace
{

std::wstring Wide(const std::string& text)
{
    // Sound names are kept as UTF-8 bytes, while PlaySound is given wide text.
    return base::StringToWString(text, base::STRING_MODE_UTF8);
}

} // namespace

// [SECTION] Sound and SoundRnd

bool QstActionDataSound::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadString("sound_name", m_soundName);
}

void QstActionDataSound::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->PlaySound(Wide(m_soundName));
}

bool QstActionDataSoundRnd::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    for (QstXmlElement child = element.FirstChild("Sound"); !child.IsNull(); child = child.NextSibling("Sound"))
    {
        // A child without the attribute costs only itself: the loop goes on and the action still
        // parses.
        if (const char* name = child.GetAttributeText("sound_name", false))
            m_soundNames.emplace_back(name);
        else
            CV_LOG_WARNING(L"SoundRnd \"%s\": a Sound without \"sound_name\" is left out", m_name);
    }
    // True even when no name was kept, so Run has to cope with an empty list.
    return true;
}

void QstActionDataSoundRnd::Run(QstActor* actor, QstItem* /*caller*/)
{
    // Also keeps RandomInt from being asked for a number out of 0, and the index below from
    // reading an empty vector.
    if (m_soundNames.empty())
        return;
    const int count = int(m_soundNames.size());
    GameServices* services = actor ? actor->Services() : nullptr;
    const int pick = services ? services->RandomInt(count) : 0;
    // A pick at or above the count falls back to the first name: with 3 names, 2 plays the third
    // and 3 plays the first. Without services the pick is 0 as well.
    actor->PlaySound(Wide(m_soundNames[size_t(pick < count ? pick : 0)]));
}

// [SECTION] MsgBubble, MsgBook, TextEvent

bool QstActionDataMsgBubble::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadWString("text", m_textId);
}

bool QstActionDataMsgBubble::DoIsWantGenerateHintIds(QstActor* /*actor*/, QstItem* /*item*/,
                                                     QstItemState* /*state*/)
{
    return m_textId.empty();
}

void QstActionDataMsgBubble::Run(QstActor* actor, QstItem* /*caller*/)
{
    // The same empty text that makes DoIsWantGenerateHintIds answer true shows no bubble.
    if (!m_textId.empty())
        actor->MsgBubble(m_textId);
}

bool QstActionDataMsgBook::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadString("record", m_recordId);
}

void QstActionDataMsgBook::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->MsgBook(m_recordId);
}

bool QstActionDataTextEvent::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadString("event", m_event);
}

void QstActionDataTextEvent::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->TextEvent(m_event);
}

// [SECTION] ClearBlood

bool QstActionDataClearBlood::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    // -1 stands for "not given", so a written num="-1" without "show_medal" is refused just like a
    // missing one.
    m_spot = element.GetInt("num", -1);
    m_showMedal = element.GetBool("show_medal", false);
    if (m_spot == -1 && !m_showMedal)
        return element.ReportError("Attribute \"num\" or \"show_medal\" required");
    // A num of 2 together with "show_medal" ends here, so after a successful parse just one of the
    // two fields is set.
    if (m_spot != -1 && m_showMedal)
        return element.ReportError("Attribute \"num\" or \"show_medal\" (just one, not both) required");
    return true;
}

int QstActionDataClearBlood::DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut,
                                       std::wstring* /*targetOut*/, bool* /*forceHintOut*/, bool* /*videoOut*/)
{
    if (conditionalOut)
        *conditionalOut = false;
    return kHitUseful;
}

QstAction* QstActionDataClearBlood::DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback&,
                                                   bool)
{
    return new QstActionClearBlood(this, actor, caller);
}

void QstActionClearBlood::DoStart()
{
    // m_isDone stays false here, because DoUpdate still has to record the result.
    m_actor->ClearBlood();
}

void QstActionClearBlood::DoUpdate(float /*dt*/)
{
    if (m_isDone)
        return;
    const auto* data = static_cast<const QstActionDataClearBlood*>(m_data);
    // For num="2" this passes 2 and false, for the medal -1 and true.
    m_actor->MarkBloodCleared(data->m_spot, data->m_showMedal);
    m_isDone = true;
}

// [SECTION] ForceHint, AddParticles

int QstActionDataForceHint::DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut,
                                      std::wstring* /*targetOut*/, bool* forceHintOut, bool* /*videoOut*/)
{
    // This override replaces the template's hit test completely, so it has to clear the
    // conditional flag itself.
    if (conditionalOut)
        *conditionalOut = false;
    // The flag is what sets this action apart in a hit test, as its code is kHitNothing and its
    // Run is empty.
    if (forceHintOut)
        *forceHintOut = true;
    return kHitNothing;
}

bool QstActionDataAddParticles::DoParce(const QstXmlElement& element)
{
    return QstActionData::DoParce(element) && element.ReadString("particles_name", m_particlesName);
}

} // namespace Sexy
