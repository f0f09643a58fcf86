#pragma once

#include "Corvane/Core/Math/Point.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>

namespace Sexy
{

class QstFieldLayer;
class QstLayerDataListener;
class QstXmlElement;

// Where a layer placed next to a picture layer goes in the drawing order: insert_after puts it
// above the anchor, insert_before below it.
struct SLayerAnchor
{
    std::wstring name;
    // +1 for insert_after, -1 for insert_before.
    int direction = 1;
};

// Reads insert_after and insert_before; exactly one must be given. Both or neither: the element's
// report, and its answer is returned (false while a scene file is read).
bool ReadLayerAnchor(const QstXmlElement& element, SLayerAnchor& anchor);
// Adds the top-left corner of the align_layer picture layer, when the element names one, to x and
// y. A name the pictures do not have: the element's report "Psd layer \"<name>\" for <what> pos
// not found" into reportAnswer, and false.
bool ReadAlignLayer(const QstXmlElement& element, SLoadLayers& layers, const char* what, float& x, float& y,
                    bool& reportAnswer);
// The anchor's record, or the element's report "Psd layer \"<name>\"not found" and null.
SLoadLayerData* FindAnchorRecord(const QstXmlElement& element, SLoadLayers& layers,
                                 const SLayerAnchor& anchor, bool& reportAnswer);
// The drawing order next to the anchor, counting the quest layers already attached to it, and
// the field layer attached to it.
int AttachToAnchor(SLoadLayerData& record, int direction, QstFieldLayer* fieldLayer);
// The whole placement of a layer at a point next to a picture layer: the anchor, the align layer
// added to x and y, the drawing order next to the anchor with the field layer attached there, and
// the point as the position. False at the first report, whose answer goes to reportAnswer.
bool ReadAnchoredPoint(const QstXmlElement& element, SLoadLayers& layers, const char* what, float& x, float& y,
                       int& zOrder, math::Point2<float>* position, QstFieldLayer* fieldLayer, bool& reportAnswer);
// When the element has children and there is a listener: the action group made from them under
// the owner's description plus the suffix, registered with the listener; its name, else empty.
std::wstring ReadLayerEndGroup(const QstXmlElement& element, QstLayerDataListener* listener,
                               const wchar_t* suffix);

} // namespace Sexy
