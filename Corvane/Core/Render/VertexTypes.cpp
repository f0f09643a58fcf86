/*
 * Describes the vertex structures as data and moves vertex positions using those descriptions.
 * RegisterVertexTypes runs a builder for each structure, which collects its fields and passes the
 * result to Render; GetVertexTypeInfo triggers that registration and then looks the description up
 * by kTypeId. TransformVertices needs only the stride and position offset from a description, so
 * it works on any of the layouts. The order of registration matters, because ids are handed out by
 * a counter and must equal the kTypeId constants.
 */
#include "Corvane/Core/Render/VertexTypes.h"

#include "Corvane/Core/Render/Render.h"
#include "Platform/OpenGL/OpenGL.h"

#include <cmath>
#include <cstring>

namespace render
{

template <> const tagElementTypeInfo& GetTypeInfo<math::Point4>()
{
    static const tagElementTypeInfo aInfo{4, GL_FLOAT, false};
    return aInfo;
}

template <> const tagElementTypeInfo& GetTypeInfo<math::Point3>()
{
    static const tagElementTypeInfo aInfo{3, GL_FLOAT, false};
    return aInfo;
}

template <> const tagElementTypeInfo& GetTypeInfo<math::Point2<float>>()
{
    static const tagElementTypeInfo aInfo{2, GL_FLOAT, false};
    return aInfo;
}

template <> const tagElementTypeInfo& GetTypeInfo<unsigned int>()
{
    // A packed colour is described as four normalised bytes, not as one integer, so a byte of 255
    // stands for 1.0.
    static const tagElementTypeInfo aInfo{4, GL_UNSIGNED_BYTE, true};
    return aInfo;
}

namespace
{

uint32_t GetCurVertexTypeId()
{
    // Starts at 0 and grows with each builder made, so even a builder that is never registered
    // uses up an id.
    static uint32_t aVertexTypeId = 0;
    return aVertexTypeId++;
}

// Builds one description step by step, as each vertex structure lists its fields.
class VertexTypeBuilder
{
public:
    VertexTypeBuilder(uint32_t firstCacheSize, uint32_t addedCacheSize, uint32_t stride)
    {
        m_info.id = GetCurVertexTypeId();
        m_info.firstCacheSize = firstCacheSize;
        m_info.addedCacheSize = addedCacheSize;
        m_info.stride = stride;
    }

    template <typename T> VertexTypeBuilder& Add(const char* name, uint32_t offset, uint32_t usage)
    {
        const tagElementTypeInfo& type = GetTypeInfo<T>();
        tagVertexVarInfo var;
        var.name = name;
        var.elementCount = type.elementCount;
        var.size = sizeof(T);
        var.offset = offset;
        var.elementType = type.elementType;
        var.usage = usage;
        m_info.components.push_back(var);
        // The first field added becomes the position whatever its usage, so a structure must list
        // its position first; TransformVertices relies on it.
        if (m_info.components.size() == 1)
            m_info.position = var;
        // Texture coordinates are also kept in a list of their own, in the order they were added.
        if (usage == VERTEX_USAGE_TEXCOORD)
            m_info.texCoordSets.push_back({var.elementCount, var.offset});
        return *this;
    }

    template <typename V> void Register() { Render::RegisterVertexType<V>(m_info); }

private:
    tagVertexTypeInfo m_info;
};

} // namespace

void RegisterVertexTypes()
{
    // The initialiser of a local static runs on the first call only, so repeated calls add no
    // duplicate descriptions. The order of the blocks below gives SVertex2D id 0, SVertexGeom id 1
    // and SVertexRT id 2; a new layout goes at the end.
    static const bool registered = []
    {
        VertexTypeBuilder(40960, 10240, sizeof(SVertex2D))
            .Add<math::Point4>("pos", offsetof(SVertex2D, x), VERTEX_USAGE_POSITION4)
            .Add<unsigned int>("diff", offsetof(SVertex2D, diffuse), VERTEX_USAGE_DIFFUSE)
            .Add<unsigned int>("spec", offsetof(SVertex2D, specular), VERTEX_USAGE_SPECULAR)
            .Add<math::Point2<float>>("tutv", offsetof(SVertex2D, u), VERTEX_USAGE_TEXCOORD)
            .Register<SVertex2D>();
        VertexTypeBuilder(5120, 1024, sizeof(SVertexGeom))
            .Add<math::Point3>("pos", offsetof(SVertexGeom, x), VERTEX_USAGE_POSITION3)
            .Add<unsigned int>("diff", offsetof(SVertexGeom, diffuse), VERTEX_USAGE_DIFFUSE)
            .Register<SVertexGeom>();
        // Both cache sizes are zero, so HasCache is false for this layout.
        VertexTypeBuilder(0, 0, sizeof(SVertexRT))
            .Add<math::Point4>("pos", offsetof(SVertexRT, x), VERTEX_USAGE_POSITION4)
            .Add<math::Point2<float>>("tutv", offsetof(SVertexRT, u), VERTEX_USAGE_TEXCOORD)
            .Register<SVertexRT>();
        return true;
    }();
    (void)registered;
}

namespace
{

bool NearZero(const math::Point3& p)
{
    return std::fabs(p.x) <= 2e-4f && std::fabs(p.y) <= 2e-4f && std::fabs(p.z) <= 2e-4f;
}

// Hands f a copy of each position and writes the result back. Three floats are moved, so the w of
// a four-component position keeps its value. The byte copies avoid reading the raw buffer through
// a Point3 pointer.
template <typename F> void ForEachPosition(void* vertices, const tagVertexTypeInfo& info, uint32_t count, F f)
{
    auto* p = static_cast<uint8_t*>(vertices) + info.position.offset;
    for (uint32_t i = 0; i < count; ++i, p += info.stride)
    {
        math::Point3 q;
        std::memcpy(&q.x, p, 3 * sizeof(float));
        f(q);
        std::memcpy(p, &q.x, 3 * sizeof(float));
    }
}

} // namespace

void TransformVertices(void* vertices, const tagVertexTypeInfo& info, uint32_t count,
                       const math::Transform3D& t)
{
    if (t.IsMatrixMode() || t.HasRotation())
    {
        const math::Matrix4& m = t.GetMatrix();
        ForEachPosition(vertices, info, count, [&](math::Point3& q) { m.TransformPoint(q); });
        return;
    }
    // Component form: near-zero translations are skipped, so the result matches the matrix up to them.
    const math::Point3& translation = t.GetTranslation();
    const math::Point3& post = t.GetPostTranslation();
    // A translation is skipped only if all three components are within 2e-4: (0.0001, 0, 0) is
    // dropped, while (0.0001, 5, 0) is added whole.
    const bool translate = !NearZero(translation), scale = t.HasScale(), postTranslate = !NearZero(post);
    const math::Point3& s = t.GetScale();
    ForEachPosition(vertices, info, count,
                    [&](math::Point3& q)
                    {
                        // The order is translate, scale, translate again. With x = 1, translation
                        // 2, scale 3 and post-translation 4 the result is (1 + 2) * 3 + 4 = 13;
                        // another order gives another position.
                        if (translate)
                            q += translation;
                        if (scale)
                            q = q * s;
                        if (postTranslate)
                            q += post;
                    });
}

template <typename V> const tagVertexTypeInfo& GetVertexTypeInfo()
{
    // Registers first, so the index below is valid even on the first use. The returned reference
    // points into the vector and holds only while the vector does not grow.
    RegisterVertexTypes();
    return Render::GetVertexTypeInfoVec()[V::kTypeId];
}

// The template body is visible only here, so a new vertex structure needs its own instantiation or
// its users will not link.
template const tagVertexTypeInfo& GetVertexTypeInfo<SVertex2D>();
template const tagVertexTypeInfo& GetVertexTypeInfo<SVertexGeom>();
template const tagVertexTypeInfo& GetVertexTypeInfo<SVertexRT>();

std::vector<tagVertexTypeInfo>& Render::GetVertexTypeInfoVec()
{
    // Built on first use, so registration can run during static initialisation too.
    static std::vector<tagVertexTypeInfo> aVertexTypeInfoVec;
    return aVertexTypeInfoVec;
}

BufferDoubleCacheCreatorCont& Render::GetBufferDoubleCacheCreatorCont()
{
    static BufferDoubleCacheCreatorCont aBufferDoubleCacheCreatorCont;
    return aBufferDoubleCacheCreatorCont;
}

} // namespace render
