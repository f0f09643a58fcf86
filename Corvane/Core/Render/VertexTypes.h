#pragma once

#include "Corvane/Core/Math/Matrix4.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Math/Transform.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace render
{

// Colours are four bytes r, g, b, a in memory: r | g << 8 | b << 16 | a << 24 on little-endian.
struct SVertex2D
{
    static constexpr uint32_t kTypeId = 0;
    float x, y, z, w;
    uint32_t diffuse;
    uint32_t specular; // tint weights: red and green bytes
    float u, v;
};

struct SVertexGeom
{
    static constexpr uint32_t kTypeId = 1;
    float x, y, z;
    uint32_t diffuse;
};

struct SVertexRT
{
    static constexpr uint32_t kTypeId = 2;
    float x, y, z, w;
    float u, v;
};

static_assert(sizeof(SVertex2D) == 32 && offsetof(SVertex2D, diffuse) == 16 && offsetof(SVertex2D, u) == 24);
static_assert(sizeof(SVertexGeom) == 16 && offsetof(SVertexGeom, diffuse) == 12);
static_assert(sizeof(SVertexRT) == 24 && offsetof(SVertexRT, u) == 16);

enum EVertexUsage : uint32_t
{
    VERTEX_USAGE_POSITION3 = 0,
    VERTEX_USAGE_POSITION4 = 1,
    VERTEX_USAGE_NORMAL = 2,
    VERTEX_USAGE_DIFFUSE = 3,
    VERTEX_USAGE_SPECULAR = 4,
    VERTEX_USAGE_TEXCOORD = 5,
};

struct tagElementTypeInfo
{
    uint32_t elementCount;
    uint32_t elementType; // an OpenGL type code
    bool normalised;
};

template <typename T> const tagElementTypeInfo& GetTypeInfo();

struct tagVertexVarInfo
{
    std::string name;
    uint32_t elementCount = 0;
    uint32_t size = 0;
    uint32_t offset = 0;
    uint32_t elementType = 0;
    uint32_t usage = 0;
};

struct tagVertexTuTvVarInfo
{
    uint32_t elementCount = 0;
    uint32_t offset = 0;
};

struct tagVertexTypeInfo
{
    uint32_t id = 0;
    uint32_t firstCacheSize = 0;
    uint32_t addedCacheSize = 0;
    uint32_t stride = 0;
    tagVertexVarInfo position;
    std::vector<tagVertexVarInfo> components;
    std::vector<tagVertexTuTvVarInfo> texCoordSets;

    bool HasCache() const { return firstCacheSize != 0 || addedCacheSize != 0; }
};

// Describes and registers the three vertex layouts with the ids 0, 1, 2. Runs once; every
// renderer calls it before it makes its caches, so no static-initialisation order is relied on.
void RegisterVertexTypes();

// Transforms the positions of count vertices in place, stepping by the description's stride.
void TransformVertices(void* vertices, const tagVertexTypeInfo& info, uint32_t count,
                       const math::Transform3D& t);

// The registered description of a vertex structure.
template <typename V> const tagVertexTypeInfo& GetVertexTypeInfo();

} // namespace render
