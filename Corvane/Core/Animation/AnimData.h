#pragma once

#include "Corvane/Core/Animation/Envelope.h"
#include "Corvane/Core/Animation/MeshLibrary.h"
#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Stream.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Corvane/Core/Resource/Resource.h"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace render
{
class Render;
}

namespace animation
{

class AnimData;

// The channels of an object, in file order.
enum EChannel : uint32_t
{
    CHANNEL_POSITION_X = 0,
    CHANNEL_POSITION_Y = 1,
    CHANNEL_POSITION_Z = 2,
    CHANNEL_HEADING = 3, // rotation about y
    CHANNEL_PITCH = 4,   // rotation about x
    CHANNEL_BANK = 5,    // rotation about z
    CHANNEL_SCALE_X = 6,
    CHANNEL_SCALE_Y = 7,
    CHANNEL_SCALE_Z = 8,
    CHANNEL_DISSOLVE = 9,
    CHANNEL_COUNT = 10,
};

// One animated object of a scene: its channels, optional colour envelopes (red, green, blue,
// tint amount) and optional mesh. Owned by its AnimData; the mesh belongs to a library the data
// holds.
class AnimObjectData
{
public:
    explicit AnimObjectData(AnimData* owner_) : owner(owner_) {}

    // One object record; 0, or 1 at the first field the stream cannot give.
    CVResultEnum Read(base::Stream* stream);
    // Whether the object names a mesh ("null" and "screen_res" libraries and "null" meshes do not).
    bool NamesMesh() const;

    AnimData* owner;
    std::string name;
    std::string libraryName;
    std::string meshName;
    bool hasParent = false;
    uint32_t parentIndex = 0;
    bool additive = false;
    bool ownAlpha = false;
    bool hasColor = false;
    std::unique_ptr<std::array<Envelope, 4>> colorEnvelopes;
    Envelope channels[CHANNEL_COUNT];
    lightwave::MeshLW* mesh = nullptr;
};

// A keyframed scene read from an animation file (".scn"): named objects with their channels and
// the mesh libraries their meshes come from. A named resource; the renderer must be set before it
// loads, for the libraries' textures.
class AnimData : public resource::Resource
{
public:
    AnimData() = default;
    ~AnimData() override;

    CVResultEnum RemoveFromManager() override;

    // The file format; 0, or 1 when the stream ends early or holds a count it cannot fit.
    CVResultEnum Read(base::Stream* stream);

    void SetRender(render::Render* render) { m_render = render; }
    render::Render* GetRender() const { return m_render; }
    const std::string& GetSceneName() const { return m_sceneName; }
    uint32_t GetObjectCount() const { return uint32_t(m_objects.size()); }
    // The index must be below the count.
    AnimObjectData* GetObject(uint32_t index) const { return m_objects[index].get(); }
    // The first object of that name, or null.
    AnimObjectData* FindObject(const std::string& name) const;
    float GetStartTime() const { return m_startTime; }
    float GetEndTime() const { return m_endTime; }
    const std::map<std::string, resource::ResPtr<lightwave::MeshLibrary>>& GetLibraries() const
    {
        return m_libraries;
    }

protected:
    CVResultEnum DoLoad() override;
    CVResultEnum DoUnload() override;

private:
    CVResultEnum BindMeshes();

    render::Render* m_render = nullptr;
    std::string m_sceneName;
    float m_startTime = 0;
    float m_endTime = 0;
    std::vector<std::unique_ptr<AnimObjectData>> m_objects;
    std::map<std::string, resource::ResPtr<lightwave::MeshLibrary>> m_libraries;
};

namespace detail
{
// A string as stored: a 32-bit byte count, then the bytes. A count past the stream's end fails.
bool ReadString(base::Stream* stream, std::string& out);
} // namespace detail

} // namespace animation
