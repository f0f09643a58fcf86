/*
 * Keeps a tree of layers and carries drawing, transforms, alpha and bounding boxes through it.
 * Transforms and alpha flow downwards: a layer combines its own values with the results stored in
 * its parent, so ancestors must be updated first, the order that DrawTree and FromRoot keep. Boxes
 * flow upwards: UpdateBBoxTree gathers the children's boxes and turns the sum into a box in the
 * parent's space. Linking or unlinking a child recomputes nothing at once; it sets flags that the
 * next update acts on.
 */
#include "Corvane/Core/Layer/Layer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace layer
{
namespace
{

// Angles up to this size count as no rotation.
constexpr float kRotationTolerance = 2e-4f;

bool Turned(float angle)
{
    return std::fabs(angle) > kRotationTolerance;
}

void EraseFirst(Layer::Children& children, const Layer* child)
{
    auto it = std::find(children.begin(), children.end(), child);
    if (it != children.end())
        children.erase(it);
}

} // namespace

// Unlinks in both directions without deleting the children, and flags the parent so that its
// subtree box stops counting this layer.
Layer::~Layer()
{
    if (m_parent)
    {
        EraseFirst(m_parent->m_children, this);
        m_parent->m_childrenChanged = true;
    }
    for (Layer* child : m_children)
        child->m_parent = nullptr;
}

CVResultEnum Layer::Draw(render::Graphics*)
{
    return CV_OK;
}

bool Layer::IsPixelTransparent(const math::Point2<float>&)
{
    return true;
}

bool Layer::HitTestPoint(const math::Point3&)
{
    return false;
}

// [SECTION] Tree

Layer* Layer::AddChild(Layer* child)
{
    Adopt(child);
    m_children.push_back(child);
    return child;
}

Layer* Layer::InsertChild(Layer* child, size_t index)
{
    // Adopting first takes the child out of its old list, so with children A, B, C, inserting A at
    // 2 finds B, C and gives B, C, A.
    Adopt(child);
    assert(index <= m_children.size() && "InsertChild past the end");
    index = std::min(index, m_children.size());
    m_children.insert(m_children.begin() + std::ptrdiff_t(index), child);
    return child;
}

void Layer::Adopt(Layer* child)
{
    if (child->m_parent)
    {
        EraseFirst(child->m_parent->m_children, child);
        child->m_parent->m_childrenChanged = true;
    }
    // The subtree box must take the child in even when nothing inside the child changed.
    m_childrenChanged = true;
    // The child's world matrix may still hold the old parent's part, so it must be rebuilt even if
    // its own transform was never set.
    if (m_transformSet)
        child->m_parentChanged = true;
    child->m_parent = this;
}

void Layer::RemoveChild(Layer* child)
{
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it == m_children.end())
        return;
    // Cleared only once the child was found in this list, so a layer that belongs to another
    // parent keeps its link.
    child->m_parent = nullptr;
    m_children.erase(it);
    m_childrenChanged = true;
}

void Layer::RemoveAllChildren(bool recursive, bool deleteChildren)
{
    // Taken out first, so that nothing a child's destructor does reaches the list being walked.
    Children children;
    children.swap(m_children);
    m_childrenChanged = true;
    for (Layer* child : children)
    {
        // The child's subtree goes first, because its destructor only detaches children. Without
        // recursion a deleted child's own children survive it, without a parent.
        if (recursive)
            child->RemoveAllChildren(true, deleteChildren);
        child->m_parent = nullptr;
        if (deleteChildren)
            delete child;
    }
}

Layer* Layer::GetRoot() const
{
    if (!m_parent)
        return nullptr;
    Layer* root = m_parent;
    while (root->m_parent)
        root = root->m_parent;
    return root;
}

// [SECTION] Drawing

CVResultEnum Layer::DrawTree(render::Graphics* graphics)
{
    if (!m_visible)
        return CV_OK;
    if (!m_preDraw.IsEmpty())
        if (const CVResultEnum r = m_preDraw(graphics, this); r != CV_OK)
            return r;
    UpdateWorldTransform();
    UpdateAlpha();
    if (const CVResultEnum r = Draw(graphics); r != CV_OK)
        return r;
    // By index: a delegate or a draw may change the list.
    for (size_t i = 0; i < m_children.size(); ++i)
        if (const CVResultEnum r = m_children[i]->DrawTree(graphics); r != CV_OK)
            return r;
    // Reached only when everything above returned CV_OK, so it cannot be relied on to undo what
    // the pre-draw delegate did.
    return m_postDraw.IsEmpty() ? CV_OK : m_postDraw(graphics, this);
}

CVResultEnum Layer::DrawSelf(render::Graphics* graphics)
{
    UpdateWorldTransform();
    UpdateAlpha();
    return Draw(graphics);
}

// [SECTION] Transforms and alpha

void Layer::UpdateWorldTransform()
{
    if (!m_transformSet && !m_parentChanged)
        return;
    // The local steps run in the same order as in ComputeParentBBox: scale, rotation, position.
    // The parent's matrix comes last and is taken as stored, so the parent must already be up to
    // date.
    m_worldTransform.Reset();
    if (m_scale.x != 1.0f || m_scale.y != 1.0f || m_scale.z != 1.0f)
        m_worldTransform.Scale(m_scale.x, m_scale.y, m_scale.z);
    if (m_rotation.x != 0.0f || m_rotation.y != 0.0f || m_rotation.z != 0.0f)
        m_worldTransform.Rotate(m_rotation.x, m_rotation.y, m_rotation.z);
    if (m_position.x != 0.0f || m_position.y != 0.0f || m_position.z != 0.0f)
        m_worldTransform.Translate(m_position.x, m_position.y, m_position.z);
    if (m_parent)
        m_worldTransform.Apply(m_parent->m_worldTransform);
    m_transformSet = true;
    for (Layer* child : m_children)
        child->m_parentChanged = true;
    m_parentChanged = false;
}

namespace
{

using Step = void (Layer::*)();

// The step on the root first, then down the ancestor chain to the layer.
void FromRoot(Layer* layer, Step step)
{
    // The walk goes upwards but each step reads its parent's result, so the chain is gathered
    // first and run backwards.
    std::vector<Layer*> chain;
    for (Layer* l = layer; l; l = l->GetParent())
        chain.push_back(l);
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        ((*it)->*step)();
}

void DepthFirst(Layer* layer, Step step)
{
    (layer->*step)();
    for (Layer* child : layer->GetChildren())
        DepthFirst(child, step);
}

void Refresh(Layer* layer, Step step, bool withChildren)
{
    FromRoot(layer, step);
    if (withChildren)
        for (Layer* child : layer->GetChildren())
            DepthFirst(child, step);
}

} // namespace

void Layer::UpdateTransformsFromRoot()
{
    FromRoot(this, &Layer::UpdateWorldTransform);
}

void Layer::UpdateSubtreeTransforms()
{
    DepthFirst(this, &Layer::UpdateWorldTransform);
}

void Layer::RefreshTransforms(bool withChildren)
{
    Refresh(this, &Layer::UpdateWorldTransform, withChildren);
}

// Passed alpha is what a non-inheriting child multiplies with, and such a child hands it on
// unchanged. With alpha 0.5 on a root, an inheriting child and a grandchild, the grandchild's
// effective alpha is 0.5 * 0.25 = 0.125 when it inherits and 0.5 * 0.5 = 0.25 when not.
void Layer::UpdateAlpha()
{
    if (m_inheritAlpha)
    {
        m_passedAlpha = m_alpha;
        m_effectiveAlpha = m_alpha * (m_parent ? m_parent->m_effectiveAlpha : 1.0f);
    }
    else
    {
        m_passedAlpha = m_parent ? m_parent->m_passedAlpha : 1.0f;
        m_effectiveAlpha = m_passedAlpha * m_alpha;
    }
}

void Layer::UpdateAlphaFromRoot()
{
    FromRoot(this, &Layer::UpdateAlpha);
}

void Layer::UpdateSubtreeAlpha()
{
    DepthFirst(this, &Layer::UpdateAlpha);
}

void Layer::RefreshAlpha(bool withChildren)
{
    Refresh(this, &Layer::UpdateAlpha, withChildren);
}

// [SECTION] Boxes

bool Layer::UpdateBBoxTree()
{
    // Starts from the link flag, since a removed child is no longer there to report a change.
    bool unchanged = !m_childrenChanged;
    m_childrenChanged = false;
    if (m_hasContent && !m_contentBoxValid)
    {
        UpdateContentBBox();
        m_contentBoxValid = true;
        unchanged = false;
    }
    // Each child is visited even after a change is known, because the call also brings that
    // child's own boxes up to date.
    for (Layer* child : m_children)
        if (child->UpdateBBoxTree())
            unchanged = false;
    if (unchanged)
    {
        // With the same contents but stale boxes, the subtree box is kept and only the
        // parent-space box is recomputed.
        if (m_boxesValid)
            return false;
    }
    else
    {
        m_subtreeBox = math::AABB::Empty();
        for (const Layer* child : m_children)
            m_subtreeBox.Merge(child->m_parentBox);
        if (m_hasContent)
            m_subtreeBox.Merge(m_contentBox);
    }
    ComputeParentBBox();
    m_boxesValid = true;
    return true;
}

void Layer::ComputeParentBBox()
{
    // The FLT_MAX ends of an empty box are markers; scaling or turning them would give a box that
    // no longer counts as empty.
    if (m_subtreeBox.IsEmpty())
    {
        m_parentBox = math::AABB::Empty();
        return;
    }
    math::AABB box = m_subtreeBox;
    for (int axis = 0; axis < 3; ++axis)
    {
        const float s = m_scale[axis];
        if (s == 1.0f)
            continue;
        box.min[axis] *= s;
        box.max[axis] *= s;
        // A mirroring scale swaps the ends; the box must stay ordered to contain anything.
        if (box.min[axis] > box.max[axis])
            std::swap(box.min[axis], box.max[axis]);
    }
    if (IsTilted())
    {
        math::Matrix4 rotation;
        rotation.SetRotation(m_rotation);
        math::AABB turned = math::AABB::Empty();
        for (int i = 0; i < 8; ++i)
        {
            math::Point3 corner = box.GetCorner(i);
            rotation.TransformPoint(corner);
            turned.Merge(corner);
        }
        box = turned;
    }
    else if (Turned(m_rotation.z))
    {
        const float c = std::cos(m_rotation.z), s = std::sin(m_rotation.z);
        // The turn leaves z alone, so four corners cover each pairing of x and y ends and both z
        // ends. A box of x 0..10 and y 0..4 under a quarter turn becomes x -4..0 and y 0..10.
        const math::Point3 corners[4] = {{box.min.x, box.min.y, box.min.z},
                                         {box.max.x, box.min.y, box.min.z},
                                         {box.max.x, box.max.y, box.max.z},
                                         {box.min.x, box.max.y, box.max.z}};
        math::AABB turned = math::AABB::Empty();
        for (const math::Point3& p : corners)
            turned.Merge(math::Point3(p.x * c - p.y * s, p.x * s + p.y * c, p.z));
        box = turned;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        const float p = m_position[axis];
        if (p != 0.0f)
        {
            box.min[axis] += p;
            box.max[axis] += p;
        }
    }
    m_parentBox = box;
}

// [SECTION] Points

bool Layer::IsTilted() const
{
    return Turned(m_rotation.x) || Turned(m_rotation.y);
}

math::Point3 Layer::ParentToLocal(const math::Point3& point) const
{
    // Undoes LocalToParent in reverse order: position, rotation, scale. With position (10, 0), a
    // quarter turn and scale 2, the point (10, 6) becomes (0, 6), then (6, 0), then (3, 0).
    math::Point3 p = point - m_position;
    if (Turned(m_rotation.z))
    {
        const float c = std::cos(m_rotation.z), s = std::sin(m_rotation.z);
        p = {p.x * c + p.y * s, p.y * c - p.x * s, p.z};
    }
    for (int axis = 0; axis < 3; ++axis)
        if (m_scale[axis] != 1.0f)
            p[axis] /= m_scale[axis];
    return p;
}

math::Point3 Layer::LocalToParent(const math::Point3& point) const
{
    math::Point3 p = point;
    for (int axis = 0; axis < 3; ++axis)
        if (m_scale[axis] != 1.0f)
            p[axis] *= m_scale[axis];
    if (Turned(m_rotation.z))
    {
        const float c = std::cos(m_rotation.z), s = std::sin(m_rotation.z);
        p = {p.x * c - p.y * s, p.x * s + p.y * c, p.z};
    }
    return p + m_position;
}

void Layer::SceneToLocal(const Layer* layer, const math::Point3& point, math::Point3& out)
{
    math::Point3 p = point;
    for (const Layer* l = layer; l; l = l->m_parent)
        if (!l->IsTilted())
            p = l->ParentToLocal(p);
    out = p;
}

// Reads the stored world matrices, so both must be up to date. Equal depths give false both ways,
// as a sort predicate requires.
bool Layer::CompareDepth(const Layer* a, const Layer* b)
{
    math::Point3 pa, pb;
    a->m_worldTransform.TransformPoint(math::Point3(), pa);
    b->m_worldTransform.TransformPoint(math::Point3(), pb);
    return pa.z < pb.z;
}

} // namespace layer
