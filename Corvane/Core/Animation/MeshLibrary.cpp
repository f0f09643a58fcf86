/*
 * Loads mesh pieces that share one index array and one vertex array. The stream is read in the
 * order indices, vertices, pieces, version. A piece points at its slice of the shared arrays
 * instead of copying it, and its indices are rewritten in place to count from its own first
 * vertex. Only after a complete read are the pictures created, one per distinct name, and given to
 * the pieces as plain pointers. Pieces are therefore usable only while the library keeps its
 * arrays and textures; a failure once the stream is open drops all of them.
 */
#include "Corvane/Core/Animation/MeshLibrary.h"

#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Resource/ResourceManager.h"

#include <cstring>

namespace lightwave
{
namespace
{

using animation::detail::BytesLeft;
using animation::detail::ReadFloat;
using animation::detail::ReadString;
using animation::detail::ReadWord;

// Two empty strings and four words.
constexpr uint64_t kMinMeshRecord = 2 * 4 + 4 * 4;
// Five floats of four bytes: x, y, z, u and v.
constexpr uint32_t kVertexRecord = 20;

std::wstring Wide(const std::string& s)
{
    return base::StringToWString(s, base::STRING_MODE_BYTES);
}

} // namespace

// [SECTION] MeshLW

CVResultEnum MeshLW::Read(base::Stream* stream, uint16_t* indices, uint32_t indexCount,
                          render::SVertex2D* vertices, uint32_t vertexCount)
{
    std::string texture;
    if (!ReadString(stream, name) || !ReadString(stream, texture))
        return CV_FAIL;
    textureName = Wide(texture);
    uint32_t vertexStart = 0, vertices_ = 0, indexStart = 0, indices_ = 0;
    if (!ReadWord(stream, vertexStart) || !ReadWord(stream, vertices_) || !ReadWord(stream, indexStart) ||
        !ReadWord(stream, indices_))
        return CV_FAIL;
    // A piece must lie inside the library's arrays and index only its own vertices; anything else
    // would draw memory past the arrays.
    if (uint64_t(vertexStart) + vertices_ > vertexCount || uint64_t(indexStart) + indices_ > indexCount)
        return CV_FAIL;
    uint16_t* own = indices + indexStart;
    for (uint32_t i = 0; i < indices_; ++i)
    {
        // Stored indices count from 1 over the whole library. With vertexStart 100 and 4 vertices,
        // a stored 101 becomes 0 and 104 becomes 3. A stored 100 wraps round to 65535, so the
        // single test below catches indices on either side of the piece's range.
        const uint16_t local = uint16_t(own[i] - vertexStart - 1);
        if (local >= vertices_)
            return CV_FAIL;
        own[i] = local;
    }
    // The library frees these arrays, so the piece is marked as not owning them.
    mesh.ownsArrays = false;
    mesh.indexCount = indices_;
    mesh.indices = indices_ ? own : nullptr;
    mesh.vertexCount = vertices_;
    mesh.vertices = vertices_ ? vertices + vertexStart : nullptr;
    return CV_OK;
}

// [SECTION] MeshLibrary

MeshLibrary::MeshLibrary() = default;

// A library is unloaded before the manager deletes it; the owning map only guards a half-made one.
MeshLibrary::~MeshLibrary() = default;

CVResultEnum MeshLibrary::RemoveFromManager()
{
    return resource::RemoveFromManagerAs(this);
}

// The result points into m_meshes and lasts only until the next read or unload replaces the
// pieces. Where names repeat, the first piece is found.
MeshLW* MeshLibrary::FindMesh(const std::string& name)
{
    for (MeshLW& mesh : m_meshes)
        if (mesh.name == name)
            return &mesh;
    return nullptr;
}

CVResultEnum MeshLibrary::Read(base::Stream* stream)
{
    // Set only when a piece fails, which lets DoLoad tell a bad piece from a bad count or version.
    // Clearing it keeps an earlier failure out of the next message.
    m_badPiece.clear();
    uint32_t n = 0;
    if (!ReadWord(stream, n) || uint64_t(n) * 4 > BytesLeft(stream))
        return CV_FAIL;
    // At least one element is allocated, so the pointer is not null even for an empty library.
    m_indices.reset(new uint16_t[n ? n : 1]);
    m_indexCount = n;
    {
        std::unique_ptr<uint32_t[]> words(new uint32_t[n ? n : 1]);
        if (n && stream->Read(words.get(), n * 4) != n * 4)
            return CV_FAIL;
        // Only the low 16 bits are kept, which is enough because the rebasing in MeshLW::Read
        // works modulo 65536. A word of 70001 is kept as 4465, and with vertexStart 70000 it still
        // becomes local index 0.
        for (uint32_t i = 0; i < n; ++i)
            m_indices[i] = uint16_t(words[i]);
    }

    uint32_t v = 0;
    if (!ReadWord(stream, v) || uint64_t(v) * kVertexRecord > BytesLeft(stream))
        return CV_FAIL;
    m_vertices.reset(new render::SVertex2D[v ? v : 1]());
    m_vertexCount = v;
    for (uint32_t i = 0; i < v; ++i)
    {
        render::SVertex2D& vertex = m_vertices[i];
        if (!ReadFloat(stream, vertex.x) || !ReadFloat(stream, vertex.y) || !ReadFloat(stream, vertex.z) ||
            !ReadFloat(stream, vertex.u) || !ReadFloat(stream, vertex.v))
            return CV_FAIL;
        vertex.w = 1.0f;
        vertex.diffuse = 0xFFFFFFFFu;
        vertex.specular = 0xFFFFFFFFu;
        // The stored v runs the other way: 0.25 in the file becomes 0.75 here.
        vertex.v = 1.0f - vertex.v;
    }

    uint32_t m = 0;
    if (!ReadWord(stream, m) || uint64_t(m) * kMinMeshRecord > BytesLeft(stream))
        return CV_FAIL;
    m_meshes.assign(m, MeshLW());
    for (size_t i = 0; i < m_meshes.size(); ++i)
    {
        MeshLW& mesh = m_meshes[i];
        if (const CVResultEnum r = mesh.Read(stream, m_indices.get(), n, m_vertices.get(), v); r != CV_OK)
        {
            // The position is given as well as the name, since the name is empty when the record
            // is cut before it.
            m_badPiece = std::to_string(i) + " '" + mesh.name + "'";
            return r;
        }
        // A name already in the map keeps its entry, so pieces with the same picture share one
        // image. The entry stays null until BindTextures fills it.
        m_textures.emplace(mesh.textureName, nullptr);
    }

    uint32_t version = 0;
    // The version comes last in the stream, so it can be tested only after everything before it
    // has been read.
    if (!ReadWord(stream, version) || (version != 2011 && version != 2012))
        return CV_FAIL;
    return CV_OK;
}

CVResultEnum MeshLibrary::BindTextures()
{
    if (!m_render)
        return CV_FAIL;
    const std::wstring folder = file::GetFolderWithoutDrive(m_name) + L"images/";
    for (auto& [name, image] : m_textures)
    {
        if (image)
            continue;
        render::Image* made = nullptr;
        const CVResultEnum r = m_render->CreateImage(folder + file::ToForwardSlashes(name), nullptr, &made);
        // The map entry takes the image before the result is tested, so one handed out by a
        // failing call still has an owner.
        image.reset(made);
        if (r != CV_OK)
        {
            CV_LOG_ERROR(L"Mesh library '%s': cannot make the picture '%s'.", m_name, name);
            return r;
        }
    }
    for (MeshLW& mesh : m_meshes)
    {
        auto it = m_textures.find(mesh.textureName);
        if (it == m_textures.end() || !it->second)
            return CV_FAIL;
        mesh.texture = it->second.get();
    }
    return CV_OK;
}

CVResultEnum MeshLibrary::DoLoad()
{
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(m_name));
    if (!info)
    {
        CV_LOG_ERROR(L"Mesh library '%s' not found.", m_name);
        return CV_FAIL;
    }
    std::unique_ptr<base::Stream> stream(info->Open());
    if (!stream)
    {
        CV_LOG_ERROR(L"Mesh library '%s' cannot be opened.", m_name);
        return CV_FAIL;
    }
    CVResultEnum r = Read(stream.get());
    if (r != CV_OK)
    {
        if (!m_badPiece.empty())
            CV_LOG_ERROR(L"Mesh library '%s': piece %s is cut short, reaches past the library's arrays or "
                         L"indexes past its own vertices.",
                         m_name, Wide(m_badPiece));
        else
            CV_LOG_ERROR(L"Mesh library '%s' is cut short, holds counts it cannot fit or is not of "
                         L"version 2011 or 2012.",
                         m_name);
    }
    else
        r = BindTextures();
    // An unloaded library holds nothing.
    if (r != CV_OK)
        DoUnload();
    return r;
}

CVResultEnum MeshLibrary::DoUnload()
{
    // Pieces go first, as they point into the arrays and textures released after them.
    m_meshes.clear();
    m_indices.reset();
    m_vertices.reset();
    m_indexCount = m_vertexCount = 0;
    m_textures.clear();
    return CV_OK;
}

} // namespace lightwave
