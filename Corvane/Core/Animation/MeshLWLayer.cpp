/*
 * Draws a mesh piece in one call: it guards the graphics state, sets blend mode, texture and
 * projection, then issues the draw command and returns its result.
 */
#include "Corvane/Core/Animation/MeshLWLayer.h"

#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Layer/DrawState.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Mesh.h"
#include "Corvane/Core/Render/Shader.h"

namespace layer
{

CVResultEnum MeshLWLayer::Draw(render::Graphics* graphics)
{
    if (!m_mesh || !graphics)
        return CV_OK;
    SetGraphics(graphics);
    // A named local lives until the function returns, so it spans the early returns and the draw;
    // an unnamed temporary would end on this line.
    const detail::DrawState state(graphics, *this);
    graphics->SetBlendMode(IsAdditive() ? render::BLEND_ADDITIVE : render::BLEND_ALPHA);

    render::ShaderTextured* shader = graphics->GetTexturedShader();
    if (!shader)
        return CV_FAIL;
    CVResultEnum r;
    if ((r = shader->SetTexture(m_mesh->texture)) != CV_OK || (r = SetShaderProjection(shader)) != CV_OK)
        return r;
    SetShaderImpl(shader->GetImpl());

    // Drawn here rather than when the wrapper goes, so that a failure reaches the caller.
    render::DrawUntransformedParam<render::DrawMeshParam> command(render::DrawMeshParam(graphics, &m_mesh->mesh),
                                                                   false);
    return command->DrawMesh(&command);
}

} // namespace layer
