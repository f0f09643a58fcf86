#include "Src/Game/quest/actions/QstAction.h"

#include "Corvane/Core/Base/Log.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionData.h"

namespace Sexy
{

bool QstAction::DoSaveToProfile(QstXmlElement& writer)
{
    writer.SetWString("action_data", m_data ? m_data->GetName() : std::wstring());
    writer.SetBool("is_done", m_isDone);
    if (m_caller)
        writer.SetWString("caller", m_caller->GetFullName());
    return true;
}

bool QstAction::DoLoadFromProfile(const QstXmlElement& reader, const QstLoadActionCallback& /*load*/)
{
    if (!reader.FirstChild("Action").IsNull())
        CV_LOG_ERROR(L"Saved action \"%s\" holds nested actions, which it does not run; they are dropped",
                     m_data ? m_data->GetName() : std::wstring());
    LoadBase(reader);
    return true;
}

void QstAction::LoadBase(const QstXmlElement& reader)
{
    // An action saved after it finished, before its owner's next pass, comes back finished:
    // otherwise one that finishes only in its start would be kept and saved for ever.
    m_isDone = reader.GetBool("is_done", false);
}

} // namespace Sexy
