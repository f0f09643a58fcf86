#include "Corvane/Core/Render/Mesh.h"

#include "Corvane/Core/Render/Graphics.h"

#include <cstring>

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
    SVertex2D* v = nullptr;
    BufferDrawInfo<VertexBuffer<SVertex2D>> vertexPiece;
    uint16_t* index = nullptr;
    BufferDrawInfo<IndexBuffer<unsigned short>> indexPiece;
    if (const CVResultEnum r = vertexCache->GetNextPointerOnePiece(mesh->vertexCount, &v, &vertexPiece); r != CV_OK)
        return r;
    if (const CVResultEnum r = indexCache->GetNextPointerOnePiece(mesh->indexCount, &index, &indexPiece);
        r != CV_OK)
        return r;

    std::memcpy(v, mesh->vertices, size_t(mesh->vertexCount) * sizeof(SVertex2D));
    for (uint32_t i = 0; i < mesh->indexCount; ++i)
        index[i] = uint16_t(mesh->indices[i] + vertexPiece.first);

    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();
    CVResultEnum r;
    if ((r = wrapper->TransformVerts(v, type, mesh->vertexCount)) != CV_OK ||
        (r = TransformVerts(v, type, mesh->vertexCount)) != CV_OK)
        return r;
    // The renderer's colour word order (see PackColor), so a mesh takes a colour as images do.
    const uint32_t diffuse = PackColor(m_graphics->GetColor());
    const uint32_t specular = PackTint(m_graphics->tint);
    for (uint32_t i = 0; i < mesh->vertexCount; ++i)
    {
        v[i].z = 0.0f;
        v[i].w = 1.0f;
        v[i].diffuse = diffuse;
        v[i].specular = specular;
    }
    if ((r = OffsetVerts(v, type, mesh->vertexCount)) != CV_OK)
        return r;
    SetVertexBuffer(vertexPiece.holder->GetImpl());
    SetIndexBuffer(indexPiece.holder->GetImpl());
    if ((r = ApplyState()) != CV_OK)
        return r;
    return m_render->DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, indexPiece.first, mesh->indexCount / 3,
                                          vertexPiece.first, vertexPiece.count);
}

} // namespace render
