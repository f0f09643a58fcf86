#pragma once

#include "Src/Game/quest/actions/QstActionOneShot.h"

#include <string>
#include <vector>

namespace Sexy
{

// "Sound": plays "sound_name" of the sound table once; an empty or unknown name plays nothing.
class QstActionDataSound : public QstActionDataOneShot<QstActionDataSound, kHitCommentOnly>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::string m_soundName;
};
using QstActionSound = QstActionOneShot<QstActionDataSound>;

// "SoundRnd": plays one of its "Sound" children's names, each with the same chance.
class QstActionDataSoundRnd : public QstActionDataOneShot<QstActionDataSoundRnd, kHitCommentOnly>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    // A child without "sound_name" has nothing to play and is left out with a line.
    bool DoParce(const QstXmlElement& element) override;
    // An empty list plays nothing.
    void Run(QstActor* actor, QstItem* caller);

    std::vector<std::string> m_soundNames;
};
using QstActionSoundRnd = QstActionOneShot<QstActionDataSoundRnd>;

// "MsgBubble": the banner shows the text of "text" in the language section "MsgBubble".
class QstActionDataMsgBubble : public QstActionDataOneShot<QstActionDataMsgBubble, kHitCommentOnly>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    // Only a bubble without a text would want generated hint ids.
    bool DoIsWantGenerateHintIds(QstActor* actor, QstItem* item, QstItemState* state) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_textId;
};
using QstActionMsgBubble = QstActionOneShot<QstActionDataMsgBubble>;

// "MsgBook": the journal record "record", once.
class QstActionDataMsgBook : public QstActionDataOneShot<QstActionDataMsgBook, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::string m_recordId;
};
using QstActionMsgBook = QstActionOneShot<QstActionDataMsgBook>;

// "TextEvent": a named event for the current scene.
class QstActionDataTextEvent : public QstActionDataOneShot<QstActionDataTextEvent, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    std::string m_event;
};
using QstActionTextEvent = QstActionOneShot<QstActionDataTextEvent>;

// "ClearBlood": a cleared blood spot "num" or, with "show_medal", the medal; exactly one of them.
class QstActionDataClearBlood : public QstActionData
{
public:
    using QstActionData::QstActionData;

    bool DoParce(const QstXmlElement& element) override;
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& run,
                              bool createChildren) override;

    // -1 for none.
    int m_spot = -1;
    bool m_showMedal = false;
};

// Clears the scene's blood at its start and records the spot in its first update, also when it
// was saved in between and restored.
class QstActionClearBlood : public QstAction
{
public:
    using QstAction::QstAction;

    void DoStart() override;
    void DoUpdate(float dt) override;
};

// "ForceHint": does nothing, but its group is offered to the hint system.
class QstActionDataForceHint : public QstActionDataOneShot<QstActionDataForceHint, kHitNothing>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void Run(QstActor* /*actor*/, QstItem* /*caller*/) {}
};
using QstActionForceHint = QstActionOneShot<QstActionDataForceHint>;

// "AddParticles": names an effect ("pos" is accepted); nothing is shown.
class QstActionDataAddParticles : public QstActionDataOneShot<QstActionDataAddParticles, kHitNothing>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* /*actor*/, QstItem* /*caller*/) {}

    std::string m_particlesName;
};
using QstActionAddParticles = QstActionOneShot<QstActionDataAddParticles>;

} // namespace Sexy
