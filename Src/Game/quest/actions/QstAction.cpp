#include "Src/Game/quest/actions/QstAction.h"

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
        writer.SetWString("caller", m_caller->GetName());
    return true;
}

} // namespace Sexy
