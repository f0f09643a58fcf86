#pragma once

#include "Src/Game/quest/actions/QstAction.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <string>

namespace Sexy
{

// A running action that calls its description once and is done.
template <class Data> class QstActionOneShot : public QstAction
{
public:
    QstActionOneShot(Data* data, QstActor* actor, QstItem* caller) : QstAction(data, actor, caller) {}

    void DoStart() override
    {
        static_cast<Data*>(m_data)->Run(m_actor, m_caller);
        m_isDone = true;
    }
};

// A description whose run is one call of Derived::Run(actor, caller) and whose hit test is a
// fixed, never conditional code; kinds with outputs override the hit test.
template <class Derived, int Code> class QstActionDataOneShot : public QstActionData
{
public:
    using QstActionData::QstActionData;

    int DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut, std::wstring* /*targetOut*/,
                  bool* /*forceHintOut*/, bool* /*videoOut*/) override
    {
        if (conditionalOut)
            *conditionalOut = false;
        return Code;
    }
    QstAction* DoCreateAction(QstActor* actor, QstItem* caller, const QstRunActionCallback& /*run*/,
                              bool /*createChildren*/) override
    {
        return new QstActionOneShot<Derived>(static_cast<Derived*>(this), actor, caller);
    }
};

} // namespace Sexy
