/*
 * Places a quest layer in the drawing order beside a picture layer and registers the actions
 * nested in its element. ReadAnchoredPoint runs the steps in order: read the anchor, shift the
 * point by the align layer, find the anchor's record, then attach. Failures come back as false or
 * null, with the report's own answer passed separately in reportAnswer.
 */
#include "Src/Game/quest/Layer/QstLayerAnchor.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"

namespace Sexy
{

bool ReadLayerAnchor(const QstXmlElement& element, SLayerAnchor& anchor)
{
    const std::wstring after = element.GetWString("insert_after", std::wstring());
    const std::wstring before = element.GetWString("insert_before", std::wstring());
    if (!after.empty() && !before.empty())
        return element.ReportError("Use only one of \"insert_after\" and \"insert_before\" attributes");
    if (after.empty() && before.empty())
        return element.ReportError("\"insert_after\" and \"insert_before\" attributes not found");
    // Exactly one name is set from here on, so testing one settles both. An empty attribute counts
    // as absent.
    anchor.name = after.empty() ? before : after;
    anchor.direction = after.empty() ? -1 : 1;
    return true;
}

bool ReadAlignLayer(const QstXmlElement& element, SLoadLayers& layers, const char* what, float& x, float& y,
                    bool& reportAnswer)
{
    const std::wstring align = element.GetWString("align_layer", std::wstring());
    if (align.empty())
        return true;
    // The point is an offset from that picture's corner: (10, 5) with a record at (200, 100)
    // becomes (210, 105). Without align_layer it stays as it is.
    const SLoadLayerData* record = FindLoadLayerData(layers, align);
    if (!record)
    {
        reportAnswer = element.ReportError("Psd layer \"" + base::WStringToString(align, 1) + "\" for " +
                                           what + " pos not found");
        return false;
    }
    x += record->x;
    y += record->y;
    return true;
}

SLoadLayerData* FindAnchorRecord(const QstXmlElement& element, SLoadLayers& layers,
                                 const SLayerAnchor& anchor, bool& reportAnswer)
{
    // Null is the sign of failure; reportAnswer is written only then.
    SLoadLayerData* record = FindLoadLayerData(layers, anchor.name);
    if (!record)
        reportAnswer =
            element.ReportError("Psd layer \"" + base::WStringToString(anchor.name, 1) + "\"not found");
    return record;
}

int AttachToAnchor(SLoadLayerData& record, int direction, QstFieldLayer* fieldLayer)
{
    // With z 50 and two layers attached, direction 1 gives 52 and -1 gives 48. One count serves
    // both sides and is read before this layer joins it.
    const int zOrder = record.z + direction * int(record.fieldLayers.size());
    if (fieldLayer)
        record.fieldLayers.push_back(fieldLayer);
    return zOrder;
}

bool ReadAnchoredPoint(const QstXmlElement& element, SLoadLayers& layers, const char* what, float& x, float& y,
                       int& zOrder, math::Point2<float>* position, QstFieldLayer* fieldLayer, bool& reportAnswer)
{
    SLayerAnchor anchor;
    // A failed ReadLayerAnchor has itself answered false, so this preset is the right answer on
    // that path too.
    reportAnswer = false;
    if (!ReadLayerAnchor(element, anchor))
        return false;
    if (!ReadAlignLayer(element, layers, what, x, y, reportAnswer))
        return false;
    SLoadLayerData* record = FindAnchorRecord(element, layers, anchor, reportAnswer);
    if (!record)
        return false;
    // Attaching comes last, so a failed lookup leaves no field layer on a record. By then x and y
    // may already be shifted, but zOrder and position are written only on success.
    zOrder = AttachToAnchor(*record, anchor.direction, fieldLayer);
    if (position)
        *position = {x, y};
    return true;
}

std::wstring ReadLayerEndGroup(const QstXmlElement& element, QstLayerDataListener* listener,
                               const wchar_t* suffix)
{
    // An empty name tells the caller that there is no group to run.
    if (!listener || element.FirstChild().IsNull())
        return std::wstring();
    QstActionsGroupData* group =
        QstActionsGroupData::Create(element, listener->DoGetLayerOwnerDesc() + suffix, false);
    const std::wstring name = group->GetName();
    // Hands the group's action data to the listener through DoLayerRegActionData; afterwards the
    // caller knows the group only by the returned name.
    group->DoRecursiveRegActionData(
        QstRegActionCallback(new base::MemberDelegate1<QstLayerDataListener, bool, QstActionData*>(
            listener, &QstLayerDataListener::DoLayerRegActionData)));
    return name;
}

} // namespace Sexy
