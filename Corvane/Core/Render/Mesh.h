#pragma once

#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/VertexTypes.h"

#include <cstdint>

namespace render
{

// Indexed geometry: vertex and index arrays that the mesh either owns or only points into (the
// pieces of a mesh library share the library's arrays).
template <class V, class I> class Mesh
{
public:
    Mesh() = default;
    ~Mesh() { Free(); }
    // A copy never owns: it points at the same arrays as the source.
    Mesh(const Mesh& other)
        : ownsArrays(false), indexCount(other.indexCount), indices(other.indices),
          vertexCount(other.vertexCount), vertices(other.vertices)
    {
    }
    Mesh& operator=(const Mesh& other)
    {
        if (this != &other)
        {
            Free();
            ownsArrays = false;
            indexCount = other.indexCount;
            indices = other.indices;
            vertexCount = other.vertexCount;
            vertices = other.vertices;
        }
        return *this;
    }

    bool ownsArrays = false;
    uint32_t indexCount = 0;
    I* indices = nullptr;
    uint32_t vertexCount = 0;
    V* vertices = nullptr;

private:
    void Free()
    {
        if (ownsArrays)
        {
            delete[] indices;
            delete[] vertices;
        }
        indices = nullptr;
        vertices = nullptr;
        ownsArrays = false;
    }
};

using Mesh2D = Mesh<SVertex2D, uint16_t>;

// One textured triangle list, copied into the frame's dynamic caches and drawn with the shader the
// caller put into the state record. The vertices take the graphics' transform, colour and tint.
class DrawMeshParam : public GraphicsFriend
{
public:
    DrawMeshParam(Graphics* graphics, const Mesh2D* mesh_) : GraphicsFriend(graphics), mesh(mesh_) {}

    CVResultEnum Draw(DrawParam* wrapper) { return DrawMesh(wrapper); }
    // A failing cache reservation or device call is returned.
    CVResultEnum DrawMesh(DrawParam* wrapper);

    const Mesh2D* mesh = nullptr;
};

} // namespace render
