#pragma once

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/DrawParam.h"

namespace lightwave
{
class MeshLW;
}

namespace layer
{

// Draws one mesh-library piece through the layer's world transform, in its colour and effective
// alpha, tinted in tint mode and added in additive mode. The piece belongs to its library.
class MeshLWLayer : public Layer, public render::GraphicsFriend
{
public:
    explicit MeshLWLayer(lightwave::MeshLW* mesh = nullptr) : m_mesh(mesh) {}

    // The graphics' shader mode, shader, colour, tint and transform are put back on every path; a
    // failing shader set-up or cache reservation is returned.
    CVResultEnum Draw(render::Graphics* graphics) override;

    void SetMesh(lightwave::MeshLW* mesh) { m_mesh = mesh; }
    lightwave::MeshLW* GetMesh() const { return m_mesh; }

private:
    lightwave::MeshLW* m_mesh;
};

} // namespace layer
