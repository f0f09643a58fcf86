#include "Corvane/Core/Animation/SceneLWLayer.h"

#include "Corvane/Core/Animation/MeshLWLayer.h"

#include <algorithm>
#include <limits>

namespace layer
{
namespace
{

// Whether object j's parent chain ends at an object without a (valid) parent; a chain longer than
// the object count has run into a circle.
bool ReachesRoot(const animation::AnimData& data, uint32_t j)
{
    const uint32_t count = data.GetObjectCount();
    uint32_t at = j;
    for (uint32_t steps = 0; steps <= count; ++steps)
    {
        const animation::AnimObjectData* object = data.GetObject(at);
        if (!object->hasParent || object->parentIndex >= count)
            return true;
        at = object->parentIndex;
    }
    return false;
}

// World z of the layer's origin; NaN (from a broken file) counts as in front of the screen, so the
// sort keeps a strict order and the layer is not drawn.
float Depth(const Layer* l)
{
    math::Point3 origin;
    l->GetWorldTransform().TransformPoint(math::Point3(), origin);
    return origin.z == origin.z ? origin.z : std::numeric_limits<float>::infinity();
}

} // namespace

SceneLWLayer::SceneLWLayer()
    : m_clock(std::make_unique<animation::TimeController>()),
      m_anims(std::make_unique<animation::AnimController>(m_clock.get()))
{
}

SceneLWLayer::~SceneLWLayer()
{
    DeleteObjects();
}

void SceneLWLayer::DeleteObjects()
{
    // The animations point at the layers, the mesh layers at the data's libraries.
    m_anims->DeleteAll();
    // Only the object layers still in the subtree: one that somebody else deleted (a whole subtree
    // removed with its layers) has left the tree, and its pointer is not followed.
    std::vector<Layer*> below;
    std::vector<Layer*> open(GetChildren().begin(), GetChildren().end());
    while (!open.empty())
    {
        Layer* l = open.back();
        open.pop_back();
        below.push_back(l);
        open.insert(open.end(), l->GetChildren().begin(), l->GetChildren().end());
    }
    std::sort(m_owned.begin(), m_owned.end());
    // A deleted layer leaves its parent's list and frees its children of it, in any order.
    for (Layer* l : below)
        if (std::binary_search(m_owned.begin(), m_owned.end(), l))
            delete l;
    m_owned.clear();
    m_objectLayers.clear();
}

CVResultEnum SceneLWLayer::SetAnimData(const resource::ResPtr<animation::AnimData>& data)
{
    DeleteObjects();
    m_data = data;
    if (!m_data)
        return CV_OK;
    const animation::AnimData& d = *m_data;
    const uint32_t count = d.GetObjectCount();
    m_owned.resize(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        const animation::AnimObjectData* object = d.GetObject(i);
        Layer* l;
        if (object->mesh)
        {
            auto* mesh = new MeshLWLayer(object->mesh);
            mesh->SetTintMode(object->colorEnvelopes != nullptr);
            mesh->SetAdditive(object->additive);
            l = mesh;
        }
        else
            l = new Layer;
        l->SetInheritAlpha(!object->ownAlpha);
        m_owned[i] = l;
        m_anims->Add(new animation::LayerAnim(l, object));
    }
    for (uint32_t j = 0; j < count; ++j)
    {
        const animation::AnimObjectData* object = d.GetObject(j);
        const bool linked = object->hasParent && object->parentIndex < count && ReachesRoot(d, j);
        (linked ? m_owned[object->parentIndex] : static_cast<Layer*>(this))->AddChild(m_owned[j]);
    }
    m_objectLayers = m_owned;
    m_clock->SetTime(0.0f);
    return m_anims->Apply();
}

CVResultEnum SceneLWLayer::SetTime(float time)
{
    m_clock->SetTime(time);
    return m_anims->Apply();
}

CVResultEnum SceneLWLayer::Update(float dt)
{
    if (!m_playing)
        return CV_OK;
    m_clock->UpdateTime(dt);
    return m_anims->Apply();
}

CVResultEnum SceneLWLayer::DrawTree(render::Graphics* graphics)
{
    RefreshTransforms(true);
    RefreshAlpha(true);
    std::sort(m_objectLayers.begin(), m_objectLayers.end(),
              [](const Layer* a, const Layer* b) { return Depth(a) < Depth(b); });
    for (Layer* l : m_objectLayers)
    {
        if (l->GetEffectiveAlpha() <= 0.0f || Depth(l) > 0.0f)
            continue;
        if (const CVResultEnum r = l->Draw(graphics); r != CV_OK)
            return r;
    }
    return CV_OK;
}

} // namespace layer
