#include "Corvane/Core/Render/Mesh.h"

#include "Corvane/Core/Render/Graphics.h"

#include <cstring>
#include <vector>

namespace render
{

CVResultEnum DrawMeshParam::DrawMesh(DrawParam* wrapper)
{
    if (!m_graphics || !mesh || !mesh->vertexCount || !mesh->indexCount)
        return CV_OK;
    auto* vertexCache = m_render->GetVertexCache<SVertex2D>();
    IndexCache16* indexCache = m_render->GetIndexCache16();
    if (!vertexCache || !indexCache)
        return CV_FAIL;

    // Transformed in a scratch copy and written to the mapped pieces once: mapped device memory is
    // slow to read back. Drawing runs on the main thread only; the copy keeps its capacity.
    static std::vector<SVertex2D> scratch;
    const uint32_t n = mesh->vertexCount;
    scratch.assign(mesh->vertices, mesh->vertices + n);
    SVertex2D* v = scratch.data();
    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();
    CVResultEnum r;
    if ((r = wrapper->TransformVerts(v, type, n)) != CV_OK || (r = TransformVerts(v, type, n)) != CV_OK)
        return r;
    // The renderer's colour word order (see PackColor), so a mesh takes a colour as images do.
    const uint32_t diffuse = PackColor(m_graphics->GetColor());
    const uint32_t specular = PackTint(m_graphics->tint);
    for (uint32_t i = 0; i < n; ++i)
    {
        v[i].z = 0.0f;
        v[i].w = 1.0f;
        v[i].diffuse = diffuse;
        v[i].specular = specular;
    }
    if ((r = OffsetVerts(v, type, n)) != CV_OK)
        return r;

    SVertex2D* mappedVertices = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> vertexPiece;
    uint16_t* mappedIndices = nullptr;
    BufferDrawInfo<IndexBuffer<unsigned short>> indexPiece;
    if ((r = vertexCache->GetNextPointerOnePiece(n, &mappedVertices, &vertexPiece)) != CV_OK ||
        (r = indexCache->GetNextPointerOnePiece(mesh->indexCount, &mappedIndices, &indexPiece)) != CV_OK)
        return r;
    std::memcpy(mappedVertices, v, size_t(n) * sizeof(SVertex2D));
    for (uint32_t i = 0; i < mesh->indexCount; ++i)
        mappedIndices[i] = uint16_t(mesh->indices[i] + vertexPiece.first);

    SetVertexBuffer(vertexPiece.holder->GetImpl());
    SetIndexBuffer(indexPiece.holder->GetImpl());
    if ((r = ApplyState()) != CV_OK)
        return r;
    return m_render->DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, indexPiece.first, mesh->indexCount / 3,
                                          vertexPiece.first, vertexPiece.count);
}

} // namespace render
