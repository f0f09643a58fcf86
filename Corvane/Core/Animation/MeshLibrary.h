#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Render/Mesh.h"
#include "Corvane/Core/Resource/Resource.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace render
{
class Image;
class Render;
} // namespace render

namespace lightwave
{

// A named piece of a mesh library: a triangle list whose indices count from the piece's first
// vertex, pointing into the library's arrays, and the picture it is drawn with. Lives as long as
// the loaded library.
class MeshLW
{
public:
    MeshLW() = default;
    MeshLW(const MeshLW& other) = default;
    MeshLW& operator=(const MeshLW& other) = default;

    // One mesh record over the library's arrays of indexCount indices and vertexCount vertices;
    // 0, or 1 when the stream ends early or the piece does not lie inside the arrays.
    CVResultEnum Read(base::Stream* stream, uint16_t* indices, uint32_t indexCount, render::SVertex2D* vertices,
                      uint32_t vertexCount);

    std::string name;
    std::wstring textureName;
    render::Mesh2D mesh;
    render::Image* texture = nullptr;
};

// A mesh library file (".lib"): one index and one vertex array shared by named pieces, each drawn
// with a picture from the "images/" folder beside the file. A named resource; the renderer must be
// set before it loads.
class MeshLibrary : public resource::Resource
{
public:
    MeshLibrary();
    ~MeshLibrary() override;

    CVResultEnum RemoveFromManager() override;

    CVResultEnum SetRender(render::Render* render)
    {
        m_render = render;
        return CV_OK;
    }
    // The first piece of that name, or null.
    MeshLW* FindMesh(const std::string& name);
    // The file format; 0, or 1 for a cut file, a count the file cannot hold, a piece outside the
    // arrays or a version other than 2011 and 2012.
    CVResultEnum Read(base::Stream* stream);
    // Makes one image per distinct texture name and gives every piece its image.
    CVResultEnum BindTextures();

    render::Render* GetRender() const { return m_render; }
    const std::vector<MeshLW>& GetMeshes() const { return m_meshes; }
    const std::map<std::wstring, std::unique_ptr<render::Image>>& GetTextures() const { return m_textures; }
    uint32_t GetIndexCount() const { return m_indexCount; }
    uint32_t GetVertexCount() const { return m_vertexCount; }
    const uint16_t* GetIndices() const { return m_indices.get(); }
    const render::SVertex2D* GetVertices() const { return m_vertices.get(); }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    render::Render* m_render = nullptr;
    std::unique_ptr<uint16_t[]> m_indices;
    uint32_t m_indexCount = 0;
    std::unique_ptr<render::SVertex2D[]> m_vertices;
    uint32_t m_vertexCount = 0;
    std::vector<MeshLW> m_meshes;
    // Owned images.
    std::map<std::wstring, std::unique_ptr<render::Image>> m_textures;
    // The piece a failed read stopped at (index and name), for the log.
    std::string m_badPiece;
};

} // namespace lightwave
