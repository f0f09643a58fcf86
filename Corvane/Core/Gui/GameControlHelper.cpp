/*
 * Loads named pictures as image layers and hangs them in a layer tree with a chosen hit behaviour.
 * Init or InitFromPsd comes first, because it sets the container, the listener, the owner and the
 * default parent that later calls read. AddLayer and AddLayerBehind then run CreateLayer, which
 * goes through the shared ImageLayerSource, make the position relative, and pass the layer to
 * Attach. From Attach on, the layer belongs to m_createdLayers and goes with the helper.
 */
#include "Corvane/Core/Gui/GameControlHelper.h"

#include "Corvane/Core/Base/ImageInfo.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Gui/ImageLayerSource.h"
#include "Corvane/Core/Layer/ImageLayer.h"
#include "Corvane/Core/Psd/ImageContainer.h"
#include "Corvane/Core/Widget/Widget.h"

namespace gui
{

// The parent holds a pointer to the layer in its child list, so the layer is removed from there
// before the delete. unique_ptr does not call its deleter on null, hence no check.
void DetachAndDeleteLayer::operator()(layer::Layer* layer) const
{
    if (layer::Layer* parent = layer->GetParent())
        parent->RemoveChild(layer);
    delete layer;
}

GameControlHelper::~GameControlHelper()
{
    // The layers go before the trap listener and the container they may use.
    m_createdLayers.clear();
    m_trapListener.reset();
    if (m_ownsContainer)
        delete m_container;
}

CVResultEnum GameControlHelper::InitFromPsd(const std::wstring& containerName, widget::Widget* owner,
                                            layer::HitTestListener* listener, layer::Layer* parent,
                                            bool ownsContainer)
{
    // On failure m_container is left null, while the owner, listener and parent keep their earlier
    // values.
    m_container = file::FileManager::Instance()->OpenImageContainer(containerName);
    if (!m_container)
        return CV_FAIL;
    return Init(m_container, owner, listener, parent, ownsContainer);
}

CVResultEnum GameControlHelper::Init(file::ImageContainer* container, widget::Widget* owner,
                                     layer::HitTestListener* listener, layer::Layer* parent, bool ownsContainer)
{
    m_container = container;
    m_ownsContainer = ownsContainer;
    m_layerListener = listener;
    m_ownerWidget = owner;
    // An explicit parent wins over the owner's layer. With neither, the default parent is null and
    // layers attached without a parent are owned but stay out of the tree.
    m_defaultParent = parent ? parent : (owner ? owner->GetLayer() : nullptr);
    return CV_OK;
}

widget::TrapHitTestListener* GameControlHelper::GetTrapHitTestListener()
{
    // The listener is bound to the owner known at the first call, so Init has to run before it.
    if (!m_trapListener)
        m_trapListener = std::make_unique<widget::TrapHitTestListener>(m_ownerWidget);
    return m_trapListener.get();
}

CVResultEnum GameControlHelper::CreateLayer(const std::wstring& name, PictureRect* rect, layer::Layer** out)
{
    ImageLayerSource* source = GetImageLayerSource();
    if (!source)
        return CV_FAIL;
    layer::ImageLayer* imageLayer = nullptr;
    base::ImageInfo info;
    if (const CVResultEnum r = source->LoadImageLayer(name, m_container, &imageLayer, true, &info); r != CV_OK)
        return r;
    imageLayer->SetHitTestListener(m_layerListener);
    // Both rect and out are written on success alone; after an error the caller's values are
    // unchanged.
    if (rect)
        *rect = {info.x, info.y, info.width, info.height};
    *out = imageLayer;
    return CV_OK;
}

// HIT_MODE_TRAP replaces the listener that CreateLayer set, and HIT_MODE_KEEP matches neither
// branch and changes nothing.
CVResultEnum GameControlHelper::Attach(layer::Layer* layer, int hitMode, layer::Layer* parent, bool behind)
{
    if (hitMode == HIT_MODE_NONE)
        layer->SetHitTestable(false);
    else if (hitMode == HIT_MODE_TRAP)
        layer->SetHitTestListener(GetTrapHitTestListener());
    m_createdLayers.emplace_back(layer);
    if (layer::Layer* to = parent ? parent : m_defaultParent)
    {
        // Index 0 puts the layer before its siblings, which places it behind them.
        if (behind)
            to->InsertChild(layer, 0);
        else
            to->AddChild(layer);
    }
    return CV_OK;
}

CVResultEnum GameControlHelper::AttachLayer(layer::Layer* layer, int hitMode, layer::Layer* parent)
{
    return Attach(layer, hitMode, parent, false);
}

CVResultEnum GameControlHelper::AttachLayerBehind(layer::Layer* layer, int hitMode, layer::Layer* parent)
{
    return Attach(layer, hitMode, parent, true);
}

CVResultEnum GameControlHelper::Add(const std::wstring& name, int hitMode, layer::Layer* parent, layer::Layer** out,
                                    bool behind)
{
    layer::Layer* created = nullptr;
    if (const CVResultEnum r = CreateLayer(name, nullptr, &created); r != CV_OK)
        return r;
    // Relative to the default parent even when another parent is given: callers rely on it.
    if (m_defaultParent)
    {
        // With the created layer at (120, 80) and the default parent at (100, 50) the layer moves
        // to (20, 30).
        const math::Point3 relative = created->GetPosition() - m_defaultParent->GetPosition();
        if (relative != created->GetPosition())
            created->SetPosition(relative);
    }
    if (const CVResultEnum r = Attach(created, hitMode, parent, behind); r != CV_OK)
        return r;
    if (out)
        *out = created;
    return CV_OK;
}

CVResultEnum GameControlHelper::AddLayer(const std::wstring& name, int hitMode, layer::Layer* parent,
                                         layer::Layer** out)
{
    return Add(name, hitMode, parent, out, false);
}

CVResultEnum GameControlHelper::AddLayerBehind(const std::wstring& name, int hitMode, layer::Layer* parent,
                                               layer::Layer** out)
{
    return Add(name, hitMode, parent, out, true);
}

} // namespace gui
