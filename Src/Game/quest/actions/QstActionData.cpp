#include "Src/Game/quest/actions/QstActionData.h"

#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{
namespace
{

// Stands in for the registry: takes every description it is handed.
struct SCollector
{
    std::vector<QstActionData*> all;
    bool Take(QstActionData* data)
    {
        all.push_back(data);
        return true;
    }
};

} // namespace

bool QstActionData::DoParce(const QstXmlElement& element)
{
    // GetWString gives the fallback for an empty value as well.
    m_name = element.GetWString("name", m_name);
    return true;
}

void DeleteActionTree(QstActionData* data)
{
    if (!data)
        return;
    SCollector collector;
    data->DoRecursiveRegActionData(QstRegActionCallback(
        new base::MemberDelegate1<SCollector, bool, QstActionData*>(&collector, &SCollector::Take)));
    for (QstActionData* one : collector.all)
        delete one;
}

} // namespace Sexy
