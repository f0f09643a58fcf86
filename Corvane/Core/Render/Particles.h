#pragma once

#include "Corvane/Core/Base/Result.h"
#include "Corvane/Core/Base/Singletone.h"
#include "Corvane/Core/Math/AABB.h"
#include "Corvane/Core/Math/Color.h"
#include "Corvane/Core/Math/Point.h"
#include "Corvane/Core/Render/DrawParam.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace render
{

class Render;
class Image;

// One playing instance of an effect's emitter, copied from a prototype of the particle system.
// It owns its runtime emitter. States: 0 stopped, 1 playing, 2 interrupted (no new particles while
// the live ones finish).
class ParticleEmitter : public GraphicsFriend
{
public:
    enum EState : int32_t
    {
        STATE_STOPPED = 0,
        STATE_PLAYING = 1,
        STATE_INTERRUPTED = 2,
    };

    // What a render reports: the particles drawn and, when asked for, the boxes of their vertices
    // before and after the draw command's transform.
    struct RenderInfo
    {
        uint32_t count = 0;
        math::AABB* localBox = nullptr;
        math::AABB* transformedBox = nullptr;
    };

    // A prototype over a runtime emitter handle.
    ParticleEmitter(int32_t handle, std::string fileName, bool hasAtlas);
    // A new instance: the runtime emitter is duplicated and the copy starts stopped.
    ParticleEmitter(const ParticleEmitter& other);
    ParticleEmitter& operator=(const ParticleEmitter&) = delete;
    ~ParticleEmitter();

    // Advances a playing or interrupted emitter by t seconds; a finished one stops.
    void Update(double t);
    void Restart();
    void SetState(int32_t state);
    // Draws the current particles, one indexed draw per rendered list; command (optional) is the
    // draw wrapper whose transform applies. The graphics' blend mode is restored on every path.
    CVResultEnum Render(Graphics* graphics, DrawParam* command, RenderInfo* info);

    math::Point2<float> GetPosition() const;
    // With mode set, the live particles move along with the emitter.
    void SetPosition(const math::Point2<float>& position, uint8_t mode);
    void SetDirection(float degrees);
    // 0 once, 1 loop, 2 hold; other modes play once.
    void SetLoopMode(int32_t mode);
    void SetRandomMode(bool on);

    int32_t GetState() const { return m_state; }
    int32_t GetHandle() const { return m_handle; }
    const std::string& GetFileName() const { return m_fileName; }
    bool HasAtlas() const { return m_hasAtlas; }
    bool IsRestartPending() const { return m_restartPending; }
    void SetRestartPending(bool pending) { m_restartPending = pending; }

private:
    // Restarts the runtime emitter at the start of its visible interval, or at time 0.
    void RestartRuntime();
    // Moves the runtime emitter to its visible interval unless a restart is due anyway.
    void EnterInterval(bool always);
    CVResultEnum DrawLists(Graphics* graphics, DrawParam* command, RenderInfo* info, uint32_t& drawn);
    // The runtime's next quads, transformed, into a mapped vertex piece.
    CVResultEnum WriteQuads(DrawParam* command, RenderInfo* info, bool white, const math::Color& colour,
                            SVertex2D* out, uint32_t quads);
    CVResultEnum WriteQuadsInPasses(DrawParam* command, RenderInfo* info, bool white, const math::Color& colour,
                                    SVertex2D* out, uint32_t quads);

    int32_t m_handle = 0;
    std::string m_fileName;
    bool m_hasAtlas = false;
    bool m_restartPending = false;
    int32_t m_state = STATE_STOPPED;
};

// The particle effects: the prototype emitters of every loaded effect file by bare emitter name,
// and one image per static atlas of those files, in load order (the runtime's lists index it).
// The game's resource loading and the layers, scenes and windows that make emitters call it, on the
// main thread only.
class ParticleSystem : public base::Singletone<ParticleSystem>
{
public:
    ParticleSystem();
    // Deletes the prototypes; the atlas images are ReleaseAtlases' task, while the device lives:
    // any left by then are not freed.
    ~ParticleSystem() override;

    // Loads directory + name through the file manager, as given or with ".ptc" appended.
    void Load(const std::string& name, render::Render* render);
    // A whole effect file followed by a zero byte.
    void LoadFromMemory(const char* text, render::Render* render);
    void LoadEffectFile(int32_t file, render::Render* render);
    void LoadFolder(int32_t file, const char* folder);
    ParticleEmitter* LoadEmitter(int32_t file, const char* name);

    // A new emitter (the caller's) copied from the prototype of that name; null when none.
    ParticleEmitter* CreateEmitter(const std::string& name) const;
    const ParticleEmitter* GetPrototype(const std::string& name) const;
    size_t GetPrototypeCount() const { return m_emitters.size(); }

    // Deletes the atlas images, before the device goes.
    void ReleaseAtlases();
    // Null where an atlas image could not be made.
    const std::vector<std::unique_ptr<Image>>& GetAtlases() const { return m_atlases; }

    // 0 keeps each emitter's own setting, 1 switches interpolation on, any other value off.
    void SetInterpolationMode(int32_t mode) { m_interpolationMode = mode; }
    int32_t GetInterpolationMode() const { return m_interpolationMode; }
    // The loop mode given to every emitter as it loads.
    void SetLoopMode(int32_t mode) { m_loopMode = mode; }
    int32_t GetLoopMode() const { return m_loopMode; }

    // Prefix of effect-file and atlas paths.
    std::string directory;

private:
    std::map<std::string, std::unique_ptr<ParticleEmitter>> m_emitters;
    std::vector<std::unique_ptr<Image>> m_atlases;
    int32_t m_interpolationMode = 1;
    int32_t m_loopMode = 0;
};

// The draw payload of an emitter (Graphics::DrawParticles).
class DrawParticlesParam : public GraphicsFriend
{
public:
    DrawParticlesParam(Graphics* graphics, ParticleEmitter* emitter_)
        : GraphicsFriend(graphics), emitter(emitter_)
    {
    }

    CVResultEnum Draw(DrawParam* wrapper);

    ParticleEmitter* emitter = nullptr;
    int32_t* countOut = nullptr;
    math::AABB* localBoxOut = nullptr;
    math::AABB* transformedBoxOut = nullptr;
};

} // namespace render
