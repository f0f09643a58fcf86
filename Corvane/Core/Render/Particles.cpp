/*
 * Plays and draws particle effects on top of the Magic runtime. The particle system opens an
 * effect file, keeps one prototype emitter per name and one image per static atlas, and hands out
 * copies of the prototypes. An emitter maps its three states to runtime calls, and Update advances
 * it until the runtime reports the end. Drawing walks the runtime's rendered lists, picks each
 * list's atlas by index, and writes transformed quads into pieces of the shared vertex cache. The
 * atlas order must therefore match the runtime's numbering, and atlases must be loaded before
 * their emitters can show.
 */
#include "Corvane/Core/Render/Particles.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Shader.h"
#include "Platform/Magic/magic.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace render
{

// [SECTION] ParticleEmitter

ParticleEmitter::ParticleEmitter(int32_t handle, std::string fileName, bool hasAtlas)
    : m_handle(handle), m_fileName(std::move(fileName)), m_hasAtlas(hasAtlas)
{
}

// Duplicating the handle gives each object a runtime emitter of its own, so no two destructors
// unload the same one. The copy starts stopped even when its source is playing, but it inherits a
// pending restart.
ParticleEmitter::ParticleEmitter(const ParticleEmitter& other)
    : GraphicsFriend(other), m_handle(Magic_DuplicateEmitter(other.m_handle)), m_fileName(other.m_fileName),
      m_hasAtlas(other.m_hasAtlas), m_restartPending(other.m_restartPending), m_state(STATE_STOPPED)
{
}

ParticleEmitter::~ParticleEmitter()
{
    Magic_UnloadEmitter(m_handle);
}

void ParticleEmitter::RestartRuntime()
{
    if (Magic_IsInterval1(m_handle))
        Magic_EmitterToInterval1(m_handle, 1.0f, nullptr);
    else
        Magic_Restart(m_handle);
}

void ParticleEmitter::Restart()
{
    // Rewinds first because SetState returns at once for an emitter that is already playing and
    // would not move it.
    RestartRuntime();
    m_restartPending = false;
    SetState(STATE_PLAYING);
}

void ParticleEmitter::EnterInterval(bool always)
{
    // With a restart pending the move is skipped, since the next Update repositions the emitter
    // anyway. Otherwise a start from the stopped state forces the move, and other changes make it
    // only when the emitter is outside its interval.
    if (!m_restartPending && (always || !Magic_InInterval(m_handle)))
        Magic_EmitterToInterval1(m_handle, 1.0f, nullptr);
}

void ParticleEmitter::SetState(int32_t state)
{
    if (state == m_state)
        return;
    switch (state)
    {
    case STATE_STOPPED:
        // An interrupted emitter is left to finish its particles; it simply no longer draws.
        if (m_state != STATE_INTERRUPTED)
            Magic_Stop(m_handle);
        break;
    case STATE_PLAYING:
        // Resuming an interrupted emitter has to lift the interrupt, or no new particles would
        // appear.
        if (Magic_IsInterrupt(m_handle))
            Magic_SetInterrupt(m_handle, false);
        EnterInterval(m_state == STATE_STOPPED);
        break;
    case STATE_INTERRUPTED:
        EnterInterval(m_state == STATE_STOPPED);
        Magic_SetInterrupt(m_handle, true);
        break;
    default:
        break;
    }
    m_state = state;
}

void ParticleEmitter::Update(double t)
{
    if (m_state != STATE_PLAYING && m_state != STATE_INTERRUPTED)
        return;
    // This also returns an interrupted emitter to playing, because Restart ends in that state.
    if (m_restartPending)
        Restart();
    // With interpolation the runtime advances by the real time in milliseconds, so 0.016 s becomes
    // 16. Without it, each call advances by the runtime's own update step, whatever t is.
    const double time = Magic_IsInterpolationMode(m_handle) ? t * 1000.0 : Magic_GetUpdateTime(m_handle);
    // A nonzero result means the effect goes on. Zero means it has finished, and the state is then
    // set directly to stopped.
    if (Magic_Update(m_handle, time))
        return;
    if (m_state != STATE_INTERRUPTED)
        Magic_Stop(m_handle);
    m_state = STATE_STOPPED;
}

math::Point2<float> ParticleEmitter::GetPosition() const
{
    MAGIC_POSITION p{0, 0};
    Magic_GetEmitterPosition(m_handle, &p);
    return {p.x, p.y};
}

void ParticleEmitter::SetPosition(const math::Point2<float>& position, uint8_t mode)
{
    // The mode is set before the position because it governs how the move that follows treats live
    // particles.
    Magic_SetEmitterPositionMode(m_handle, mode != 0);
    const MAGIC_POSITION p{position.x, position.y};
    Magic_SetEmitterPosition(m_handle, &p);
}

void ParticleEmitter::SetDirection(float degrees)
{
    Magic_SetEmitterDirection(m_handle, &degrees);
}

void ParticleEmitter::SetLoopMode(int32_t mode)
{
    Magic_SetLoopMode(m_handle, mode >= 3 ? 0 : mode);
}

void ParticleEmitter::SetRandomMode(bool on)
{
    Magic_SetRandomMode(m_handle, on);
}

namespace
{

// The runtime's 0xAARRGGBB times the graphics colour, packed as the front end packs colours.
uint32_t ParticleColour(uint32_t argb, const math::Color& tint)
{
    // Channels are scaled to 0..1 and multiplied by the tint: a red byte of 0xFF under a tint of
    // 0.5 gives 0.5.
    const math::Color c{float((argb >> 16) & 0xFFu) / 255.0f * tint.r,
                        float((argb >> 8) & 0xFFu) / 255.0f * tint.g, float(argb & 0xFFu) / 255.0f * tint.b,
                        float(argb >> 24) / 255.0f * tint.a};
    return PackColor(c);
}

// The same under a white graphics colour, where every channel comes back unchanged: r and b swap.
uint32_t ParticleColourWhite(uint32_t argb)
{
    // Green and alpha stay in place: 0xFF112233 becomes 0xFF332211. Integer work alone spares the
    // float conversion for each quad.
    return (argb & 0xFF00FF00u) | ((argb >> 16) & 0xFFu) | ((argb & 0xFFu) << 16);
}

// Bounds the arrays on the stack: 32 quads, or 128 vertices, at a time. A piece of 70 quads is
// handled as 32, 32 and 6.
constexpr uint32_t kQuadBatch = 32;

// The quads of a frame are written once and read only by the device: stores that bypass the cache
// spare the read of every line they fill.
struct VertexWriter
{
    explicit VertexWriter(SVertex2D* out) : v(out)
    {
#if defined(__SSE2__)
        // Streaming stores fault on an address that is not 16-byte aligned. Each vertex takes 32
        // bytes, so testing the first address settles it for all that follow; an unaligned buffer
        // gets ordinary writes.
        stream = reinterpret_cast<uintptr_t>(out) % 16 == 0;
#endif
    }
    ~VertexWriter()
    {
#if defined(__SSE2__)
        // Streaming stores are weakly ordered. The fence, run as the writer goes out of scope at
        // the end of WriteQuads, orders them before the stores that come after, such as those of
        // the draw.
        if (stream)
            _mm_sfence();
#endif
    }
    void Put(float x, float y, uint32_t diffuse, float u, float tv)
    {
#if defined(__SSE2__)
        if (stream)
        {
            float* f = &v->x;
            // The intrinsic takes its highest lane first, so memory receives x, y, 0, 1.
            _mm_stream_ps(f, _mm_set_ps(1.0f, 0.0f, y, x));
            // The texture coordinates are passed as raw bits so that they share one store with the
            // two integer colours; nothing is converted.
            _mm_stream_ps(f + 4, _mm_castsi128_ps(_mm_set_epi32(int(std::bit_cast<uint32_t>(tv)),
                                                                int(std::bit_cast<uint32_t>(u)),
                                                                int(0xFFFFFFFFu), int(diffuse))));
            ++v;
            return;
        }
#endif
        *v++ = {x, y, 0, 1, diffuse, 0xFFFFFFFFu, u, tv};
    }

    SVertex2D* v;
    bool stream = false;
};

void MergeInto(math::AABB* box, const SVertex2D* v, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        box->Merge(math::Point3(v[i].x, v[i].y, 0.0f));
}

} // namespace

CVResultEnum ParticleEmitter::Render(Graphics* graphics, DrawParam* command, RenderInfo* info)
{
    SetGraphics(graphics);
    // Read before DrawLists, which switches the blend mode for each list.
    const int32_t blendMode = int32_t(graphics->GetState().blendMode);
    uint32_t drawn = 0;
    const CVResultEnum r = DrawLists(graphics, command, info, drawn);
    graphics->SetBlendMode(blendMode);
    if (r != CV_OK)
        return r;
    // Written only on success: after a failure the caller's count is unchanged, even if some
    // pieces were already drawn.
    if (info)
        info->count = drawn;
    return CV_OK;
}

CVResultEnum ParticleEmitter::DrawLists(Graphics* graphics, DrawParam* command, RenderInfo* info,
                                        uint32_t& drawn)
{
    ShaderTextured* shader = graphics->GetTexturedShader();
    if (!shader)
        return CV_FAIL;
    SetShaderImpl(shader->GetImpl());
    CVResultEnum r;
    if ((r = SetShaderProjection(shader)) != CV_OK)
        return r;
    if (info)
    {
        // Both boxes are emptied before the early returns, so an emitter with nothing to draw
        // reports empty boxes, not stale ones.
        if (info->localBox)
            *info->localBox = math::AABB::Empty();
        if (info->transformedBox)
            *info->transformedBox = math::AABB::Empty();
    }
    if (m_state == STATE_STOPPED || !Magic_InInterval(m_handle))
        return CV_OK;
    // The calls that fetch quads name neither emitter nor list, so they depend on the runtime's
    // current one. No other emitter's lists may be started until this loop ends.
    MAGIC_RENDERING list{};
    Magic_CreateFirstRenderedParticlesList(m_handle, &list);
    if (list.count <= 0)
        return CV_OK;

    auto* vertexCache = m_render->GetVertexCache<SVertex2D>();
    IndexBufferImpl* quadIndices = m_render->GetQuadIndexBuffer();
    if (!vertexCache || !quadIndices)
        return CV_FAIL;
    const std::vector<std::unique_ptr<Image>>& atlases = ParticleSystem::Instance()->GetAtlases();
    const math::Color& colour = graphics->GetColor();
    // Exactly white is the common case that allows the cheaper colour conversion.
    const bool white = colour.r == 1.0f && colour.g == 1.0f && colour.b == 1.0f && colour.a == 1.0f;
    for (; list.count > 0; Magic_CreateNextRenderedParticlesList(&list))
    {
        // A list over an atlas that failed to load, or one the atlas list does not have, is left out.
        if (list.atlas < 0 || size_t(list.atlas) >= atlases.size() || !atlases[size_t(list.atlas)])
            continue;
        graphics->SetBlendMode(list.additive ? BLEND_ADDITIVE : BLEND_ALPHA);
        if ((r = shader->SetTexture(atlases[size_t(list.atlas)].get())) != CV_OK)
            return r;
        // In pieces as large as the caches' buffers have room for: no list is too long to draw.
        for (uint32_t left = uint32_t(list.count); left > 0;)
        {
            SVertex2D* v = nullptr;
            BufferDrawInfo<VertexBuffer<SVertex2D>> piece;
            // A draw cannot use more quads than the shared index buffer describes, and the cache
            // may then grant less than was asked. With 500 quads left and indices for 300, 1200
            // vertices are requested; a grant of 1000 holds 250 quads and leaves 250 for the next
            // round.
            const uint32_t wanted = std::min(left, m_render->GetQuadIndexQuads());
            if ((r = vertexCache->GetNextPointerUpTo(4 * wanted, 4, &v, &piece)) != CV_OK)
                return r;
            const uint32_t quads = piece.count / 4;
            if ((r = WriteQuads(command, info, white, colour, v, quads)) != CV_OK)
                return r;
            SetVertexBuffer(piece.holder->GetImpl());
            SetIndexBuffer(quadIndices);
            // State is applied after the buffers are set, so that the draw uses this piece's
            // vertices.
            if ((r = ApplyState()) != CV_OK || (r = m_render->DrawQuads(piece.first, quads)) != CV_OK)
                return r;
            drawn += quads;
            left -= quads;
        }
    }
    return CV_OK;
}

CVResultEnum ParticleEmitter::WriteQuads(DrawParam* command, RenderInfo* info, bool white,
                                         const math::Color& colour, SVertex2D* out, uint32_t quads)
{
    PointTransform commandStage, worldStage;
    // Both transforms are tested before any quad is fetched. Fetching moves the runtime on, so the
    // fallback must begin with the first quad still unread.
    if ((command && !command->GetPointTransform(commandStage)) || !m_graphics->GetPointTransform(worldStage))
        return WriteQuadsInPasses(command, info, white, colour, out, quads);
    // One pass: each corner goes through the wrapper, the world transform and the pixel-centre offset
    // and is written to the mapped buffer once, which is never read back (it may be uncached device
    // memory). The runtime fills a batch of quads per call.
    math::AABB* localBox = info ? info->localBox : nullptr;
    math::AABB* transformedBox = info ? info->transformedBox : nullptr;
    // The common draw, untransformed and without boxes, runs a loop of its own.
    const bool plain = !localBox && !transformedBox && commandStage.IsIdentity() && worldStage.IsIdentity();
    MAGIC_PARTICLE_VERTEXES quadsIn[kQuadBatch];
    VertexWriter writer(out);
    for (uint32_t first = 0; first < quads; first += kQuadBatch)
    {
        const uint32_t n = std::min(kQuadBatch, quads - first);
        // Continues where the previous call stopped, also across pieces of the same list, so
        // exactly n quads must be taken here.
        Magic_GetNextParticlesVertexes(quadsIn, int(n));
        for (uint32_t k = 0; k < n; ++k)
        {
            const MAGIC_PARTICLE_VERTEXES& q = quadsIn[k];
            const uint32_t diffuse = white ? ParticleColourWhite(q.color) : ParticleColour(q.color, colour);
            for (int c = 0; c < 4; ++c)
            {
                float x = q.vertex[c].x, y = q.vertex[c].y;
                if (!plain)
                {
                    // The order of the steps defines the boxes: the local one sees raw runtime
                    // positions, the transformed one sees them after the command's transform but
                    // before the world transform.
                    if (localBox)
                        localBox->Merge(math::Point3(x, y, 0.0f));
                    commandStage.Apply(x, y);
                    if (transformedBox)
                        transformedBox->Merge(math::Point3(x, y, 0.0f));
                    worldStage.Apply(x, y);
                }
                // The offset comes last, so it is applied in final coordinates and does not show
                // in either box.
                writer.Put(x - kPixelCentreOffset, y - kPixelCentreOffset, diffuse, q.vertex[c].u, q.vertex[c].v);
            }
        }
    }
    return CV_OK;
}

CVResultEnum ParticleEmitter::WriteQuadsInPasses(DrawParam* command, RenderInfo* info, bool white,
                                                 const math::Color& colour, SVertex2D* out, uint32_t quads)
{
    // A wrapper or world transform without a point form: the batch is built in local memory, then
    // each stage runs over it, then it is copied out once.
    const tagVertexTypeInfo& type = GetVertexTypeInfo<SVertex2D>();
    MAGIC_PARTICLE_VERTEXES quadsIn[kQuadBatch];
    // Transforms may read vertices back, which is fine in local memory but not in the mapped
    // buffer.
    SVertex2D batch[4 * kQuadBatch];
    CVResultEnum r;
    for (uint32_t first = 0; first < quads; first += kQuadBatch)
    {
        const uint32_t n = std::min(kQuadBatch, quads - first);
        Magic_GetNextParticlesVertexes(quadsIn, int(n));
        for (uint32_t k = 0; k < n; ++k)
        {
            const MAGIC_PARTICLE_VERTEXES& q = quadsIn[k];
            const uint32_t diffuse = white ? ParticleColourWhite(q.color) : ParticleColour(q.color, colour);
            for (int c = 0; c < 4; ++c)
                batch[4 * k + uint32_t(c)] = {q.vertex[c].x, q.vertex[c].y, 0, 1, diffuse, 0xFFFFFFFFu,
                                              q.vertex[c].u, q.vertex[c].v};
        }
        const uint32_t count = 4 * n;
        if (info && info->localBox)
            MergeInto(info->localBox, batch, count);
        if (command && (r = command->TransformVerts(batch, type, count)) != CV_OK)
            return r;
        if (info && info->transformedBox)
            MergeInto(info->transformedBox, batch, count);
        // The world transform and the pixel-centre offset come after both boxes are merged, which
        // gives the same results as the single-pass path.
        if ((r = TransformVerts(batch, type, count)) != CV_OK ||
            (r = OffsetVerts(batch, type, count)) != CV_OK)
            return r;
        // Four vertices per quad: the second batch, with first at 32, lands at vertex 128.
        std::copy(batch, batch + count, out + 4 * first);
    }
    return CV_OK;
}

// [SECTION] ParticleSystem

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem()
{
    // Giving up the pointers keeps the vector from running the image destructors at a time when
    // the device may be gone.
    for (std::unique_ptr<Image>& atlas : m_atlases)
        static_cast<void>(atlas.release());
}

void ParticleSystem::Load(const std::string& name, render::Render* render)
{
    const std::wstring path = base::StringToWString(directory + name, base::STRING_MODE_UTF8);
    static const wchar_t* const kExtensions[] = {L"", L".ptc"};
    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(path, kExtensions, 2));
    std::unique_ptr<base::Stream> stream(info ? info->Open() : nullptr);
    info.reset();
    if (!stream)
    {
        CV_LOG_ERROR(L"Cannot open the particle effect file '%s'.", path);
        return;
    }
    const uint32_t size = stream->GetSize();
    // The runtime reads the text up to a zero byte.
    std::vector<char> buffer(size_t(size) + 1, '\0');
    // A short read counts as failure, so a truncated effect is never handed to the runtime.
    if (stream->Read(buffer.data(), size) != size)
    {
        CV_LOG_ERROR(L"Cannot read the particle effect file '%s'.", path);
        return;
    }
    LoadFromMemory(buffer.data(), render);
}

void ParticleSystem::LoadFromMemory(const char* text, render::Render* render)
{
    // Null text becomes handle 0, which LoadEffectFile rejects with a log entry.
    LoadEffectFile(text ? Magic_OpenFileInMemory(text) : 0, render);
}

void ParticleSystem::LoadEffectFile(int32_t file, render::Render* render)
{
    if (file < 1)
    {
        CV_LOG_ERROR(L"The particle effect file was rejected.");
        return;
    }
    LoadFolder(file, "");
    const int32_t atlasCount = Magic_GetStaticAtlasCount(file);
    for (int32_t i = 0; i < atlasCount; ++i)
    {
        MAGIC_STATIC_ATLAS atlas{};
        // Stays null when the atlas is unknown, has no file name or there is no renderer, yet
        // still takes a slot. If the runtime's index is 5 and the list holds 3 images, slots 3 and
        // 4 are filled with null and this image lands at 5.
        Image* image = nullptr;
        const bool known = Magic_GetStaticAtlas(file, i, &atlas) == MAGIC_SUCCESS;
        if (known && atlas.file && render)
            render->CreateImage(base::StringToWString(directory + atlas.file, base::STRING_MODE_BYTES),
                                nullptr, &image);
        // The runtime numbers atlases over every file it opened: when files were opened elsewhere,
        // or the list was released, the gap is left empty so that its rendered lists find this one.
        if (known && atlas.index > int32_t(m_atlases.size()))
            m_atlases.resize(size_t(atlas.index));
        // Kept even when null, so that the indices of later atlases stay right.
        m_atlases.emplace_back(image);
    }
}

// Walks the effect's folder tree depth first, loading emitters and descending into subfolders.
// Emitters are stored by bare name, so equal names in different folders share one entry and the
// last one loaded stays.
void ParticleSystem::LoadFolder(int32_t file, const char* folder)
{
    Magic_SetCurrentFolder(file, folder);
    MAGIC_FIND_DATA find{};
    for (const char* name = Magic_FindFirst(file, &find, MAGIC_FOLDER | MAGIC_EMITTER); name;
         name = Magic_FindNext(file, &find))
    {
        // The name lives in the find record's cursor; the recursion moves the cursor on.
        const std::string entry = name;
        if (find.emitter)
            LoadEmitter(file, entry.c_str());
        else
            LoadFolder(file, entry.c_str());
    }
    // Undoes the descent, so that the caller's search goes on in its own folder.
    Magic_SetCurrentFolder(file, "..");
}

// The map owns the prototype, so the returned pointer is valid only until an emitter of the same
// name is loaded or the system is destroyed.
ParticleEmitter* ParticleSystem::LoadEmitter(int32_t file, const char* name)
{
    const int32_t handle = Magic_LoadEmitter(file, name);
    if (handle == 0)
        return nullptr;
    const char* fileName = Magic_GetFileName(file);
    // The file name is kept only when the runtime says the file carries textures; otherwise it is
    // left empty.
    auto prototype = std::make_unique<ParticleEmitter>(
        handle, fileName && Magic_HasTextures(file) == 1 ? std::string(fileName) : std::string(),
        Magic_GetStaticAtlasCount(file) > 0);
    if (m_interpolationMode != 0)
        Magic_SetInterpolationMode(handle, m_interpolationMode == 1);
    Magic_SetLoopMode(handle, m_loopMode);
    // Taken before the move below, which leaves the local pointer null.
    ParticleEmitter* result = prototype.get();
    // A later emitter of the same name replaces the earlier one.
    m_emitters[name] = std::move(prototype);
    return result;
}

ParticleEmitter* ParticleSystem::CreateEmitter(const std::string& name) const
{
    const ParticleEmitter* prototype = GetPrototype(name);
    return prototype ? new ParticleEmitter(*prototype) : nullptr;
}

const ParticleEmitter* ParticleSystem::GetPrototype(const std::string& name) const
{
    const auto it = m_emitters.find(name);
    return it == m_emitters.end() ? nullptr : it->second.get();
}

void ParticleSystem::ReleaseAtlases()
{
    // Emitters may outlive the images: DrawLists then finds their atlas index out of range and
    // skips those lists.
    m_atlases.clear();
}

// [SECTION] Drawing through the front end

CVResultEnum DrawParticlesParam::Draw(DrawParam* wrapper)
{
    // Nothing to draw counts as success, and the caller's count and boxes are left untouched.
    if (!emitter || !m_graphics)
        return CV_OK;
    ParticleEmitter::RenderInfo info;
    info.localBox = localBoxOut;
    info.transformedBox = transformedBoxOut;
    if (const CVResultEnum r = emitter->Render(m_graphics, wrapper, &info); r != CV_OK)
        return r;
    if (countOut)
        *countOut = int32_t(info.count);
    return CV_OK;
}

DrawUntransformedParam<DrawParticlesParam> Graphics::DrawParticles(ParticleEmitter* emitter)
{
    // Only packs the pointers; the emitter is not rendered until the payload's Draw runs, so it
    // has to live until then.
    return DrawUntransformedParam<DrawParticlesParam>(DrawParticlesParam(this, emitter));
}

} // namespace render
