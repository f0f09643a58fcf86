/*
 * Turns a loaded scene into plain text, one line per record, with nested records indented.
 * DescribeScene walks the picture layers, the items with their states, layers and uses, then the
 * fields, lists, dialogues, events and actions, and returns the whole as one string. The helpers
 * before it turn wide names, numbers and runtime layers into the words of those lines. A field
 * layer without a runtime layer is still listed, with default values in place of what cannot be
 * read.
 */
#include "Src/Game/quest/QstSceneReport.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstField.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstImageLayer.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/Layer/QstMovieLayer.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"
#include "Src/Game/quest/Layer/QstParticlesLayer.h"
#include "Src/Game/quest/Layer/QstSoundLayer.h"
#include "Src/Game/quest/Layer/QstTextLayer.h"
#include "Src/Game/quest/Layer/QstVideoLayer.h"
#include "Src/Game/quest/QstDlg.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstItemState.h"
#include "Src/Game/quest/QstRomashka.h"
#include "Src/Game/quest/QstScene.h"

#include <sstream>

namespace Sexy
{
namespace
{

std::string U(const std::wstring& text)
{
    return base::WStringToString(text, 1);
}

// A default stream writes up to six significant digits and no trailing zeros: 12.0f gives "12" and
// 0.25f gives "0.25", where std::to_string would give "12.000000".
std::string Num(float v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

// Joins the names of the flags that hold with commas, for instance "fx,hidden". The word "none"
// stands for two cases: no flag holds, or the layer has no runtime layer to ask.
std::string LayerFlags(const QstFieldLayer& layer)
{
    std::string flags;
    auto add = [&flags](bool on, const char* name)
    {
        if (!on)
            return;
        if (!flags.empty())
            flags += ',';
        flags += name;
    };
    const QstLayer* runtime = layer.GetLayer();
    if (!runtime)
        return "none";
    const QstLayerData& data = *runtime->m_data;
    // Some flags name what is absent: fx, brect and hidden are written when the tested value is
    // false.
    add(!data.m_isMouseVisible, "fx");
    add(data.m_isNoDraw, "hide");
    add(data.m_isDisabled, "disabled");
    add(data.m_isDrawOnTop, "ontop");
    add(!data.m_isIgnoreBRect, "brect");
    add(!runtime->IsVisible(), "hidden");
    const auto* itemLayer = dynamic_cast<const QstFieldItemLayer*>(&layer);
    // The cast gives null for a layer of another class, so the pointer is tested before the member
    // is read.
    add(itemLayer && itemLayer->m_isNeverDrawn, "exit");
    return flags.empty() ? "none" : flags;
}

// The first match wins, so a class derived from another one tested here has to come before its
// base. A null layer fails every cast and is called "other".
const char* LayerKind(const QstLayer* layer)
{
    if (dynamic_cast<const QstSeaLayer*>(layer))
        return "sea";
    if (dynamic_cast<const QstImageLayer*>(layer))
        return "image";
    if (dynamic_cast<const QstBRectLayer*>(layer))
        return "brect";
    if (dynamic_cast<const QstAnimLayer*>(layer))
        return "anim";
    if (dynamic_cast<const QstMultiAnimLayer*>(layer))
        return "multianim";
    if (dynamic_cast<const QstParticlesLayer*>(layer))
        return "particles";
    if (dynamic_cast<const QstTextLayer*>(layer))
        return "text";
    if (dynamic_cast<const QstMovieLayer*>(layer))
        return "movie";
    if (dynamic_cast<const QstVideoLayer*>(layer))
        return "video";
    if (dynamic_cast<const QstMultiSoundLayer*>(layer))
        return "soundrnd";
    return "other";
}

// Where the layer stands and how it draws: descriptive name, z, position, flags.
std::string Placement(const QstFieldLayer& layer)
{
    // Without a runtime layer the position is written as 0,0, the same as for a layer that stands
    // there; flags=none then goes with it.
    const QstLayer* runtime = layer.GetLayer();
    return U(layer.GetStringDesc()) + " z=" + std::to_string(layer.GetZOrder()) +
           " at=" + Num(runtime ? runtime->m_x : 0.0f) + "," + Num(runtime ? runtime->m_y : 0.0f) +
           " flags=" + LayerFlags(layer);
}

} // namespace

std::string DescribeScene(QstScene& scene)
{
    std::ostringstream out;
    // The distortion is written as 1 or 0 for present or not. Wide strings have to go through U
    // before they reach this narrow stream, while m_exitScene is narrow already.
    out << "scene " << U(scene.GetName()) << " ambient=" << scene.m_ambientSounds << " hog=" << scene.m_isHog
        << " exit_scene=" << scene.m_exitScene << " distortion=" << (scene.m_distortion != nullptr) << "\n";
    out << "picture " << U(scene.m_pictureSetName) << " layers=" << scene.m_pictureLayers.records.size()
        << "\n";
    for (const SLoadLayerData& record : scene.m_pictureLayers.records)
        out << "layer " << U(record.name) << " z=" << record.z << " rect=" << Num(record.x) << ","
            << Num(record.y) << "," << Num(record.width) << "," << Num(record.height)
            << (record.used ? " used" : "") << "\n";
    // Within a group the lines follow the order of the container, so a change of container type
    // can reorder the text.
    for (const auto& [name, item] : scene.m_items)
    {
        out << "item " << U(name) << " start=" << U(item->m_startStateName) << "\n";
        for (const auto& [stateName, state] : item->m_states)
        {
            out << "  state " << U(stateName) << " layers=" << state->m_layers.size()
                << " click=" << U(state->m_onClickGroup) << " complete=" << U(state->m_onCompleteGroup)
                << " no_hint=" << state->m_noHint << (state->m_exitZone ? " exit" : "") << "\n";
            for (const QstFieldItemLayer* layer : state->m_layers)
                out << "    slayer " << Placement(*layer) << " kind=" << LayerKind(layer->GetLayer()) << "\n";
            for (const SUseStruct& use : state->m_uses)
                out << "    use " << U(use.targetItem) << "." << U(use.targetItemState)
                    << " action=" << U(use.action) << " no_hint=" << use.noHint << "\n";
        }
    }
    for (const auto& [name, field] : scene.m_fields)
    {
        out << "field " << U(name) << " mask=" << U(field->m_mask) << " border=" << field->m_isBordered
            << " layers=" << field->m_layers.size() << " groups=" << field->m_visibleGroups.size() << "\n";
        // The list holds base class pointers, so a cast finds the item layers, which get the word
        // item at the end of their line.
        for (const auto& layer : field->m_layers)
            out << "  flayer " << Placement(*layer)
                << (dynamic_cast<const QstFieldItemLayer*>(layer.get()) ? " item" : "") << "\n";
    }
    // These layers are given as a number, apart from the ones listed under their fields.
    out << "loose_layers " << scene.m_fieldLayers.size() << "\n";
    for (const auto& [name, list] : scene.m_romashkas)
        out << "list " << U(name) << " entries=" << list->m_items.size()
            << " complete=" << U(list->m_completeGroup) << "\n";
    for (const auto& [name, dialog] : scene.m_dialogs)
        out << "dialog " << U(name) << "\n";
    out << "events enter=" << U(scene.m_onEnterGroup) << " complete_load=" << U(scene.m_onCompleteLoadGroup)
        << " leave=" << U(scene.m_onLeaveGroup) << " photo_done=" << U(scene.m_onPhotoDoneGroup) << "\n";
    // Written like an item's uses, but at the outer level and without no_hint.
    for (const SUseStruct& use : scene.m_avatarUses)
        out << "avatar_use " << U(use.targetItem) << "." << U(use.targetItemState)
            << " action=" << U(use.action) << "\n";
    for (const auto& [name, data] : scene.m_actionData)
        out << "action " << U(name) << "\n";
    out << "popups " << scene.m_popupFields.size() << "\n";
    return out.str();
}

} // namespace Sexy
