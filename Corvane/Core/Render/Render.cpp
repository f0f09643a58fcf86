// The renderer's front half: set-up, resources, recording draws into the command buffer, replay.
//
// Index of this file
//   [SECTION] Set-up and state              projection, start-up, the quad indices, state and target
//   [SECTION] Shaders, textures and images  the built-in shaders and what the renderer creates
//   [SECTION] Recording                     the frame's begin and end, clears
//   [SECTION] Draw calls and batching       draws merged into one pending draw where they continue
//   [SECTION] Flushing the state            what changed since the last draw, as commands
//   [SECTION] Replay                        the command buffer executed on the back end

#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Base/Log.h"

#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Shader.h"
#include "Corvane/Core/Render/Texture.h"
#include "Corvane/Core/File/Container.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Corvane/Core/Render/ResourceTexture.h"

#include <algorithm>
#include <cmath>

namespace render
{

// [SECTION] Set-up and state

void MakeOrthoProjection(float width, float height, bool flip, math::Matrix4& out)
{
    // Maps 0..width and 0..height onto -1..1. With width 800, x = 0 gives -1 and x = 800 gives
    // 2/800*800 - 1 = 1. Unflipped with height 600, y = 0 gives 1 and y = 600 gives -1; flipped,
    // the two swap. Both sizes are divisors and must not be zero.
    out = math::Matrix4();
    out.m[0] = 2.0f / width;
    out.m[5] = (flip ? 2.0f : -2.0f) / height;
    out.m[10] = 1.0f;
    out.m[12] = -1.0f;
    out.m[13] = flip ? -1.0f : 1.0f;
    out.m[14] = 0.0f;
}

Render::Render()
{
    // Done in the constructor, so ahead of Init, which sizes the vertex caches from the type
    // tables.
    RegisterVertexTypes();
}

// What ReleaseResources did not free belongs to a device that is gone by now: not freed here.
Render::~Render()
{
    // release() gives up the pointer without deleting it, where the vector's own destruction would
    // delete the caches. After ReleaseResources the vector is empty and the loop does nothing.
    for (std::unique_ptr<BufferDoubleCacheBase>& cache : m_vertexCaches)
        static_cast<void>(cache.release());
}

// The member hides the free function of the same name, so the call has to be qualified;
// unqualified it would call itself without end.
CVResultEnum Render::MakeOrthoProjection(float width, float height, bool flip, math::Matrix4& out)
{
    render::MakeOrthoProjection(width, height, flip, out);
    return CV_OK;
}

// Assigning a fresh record drops shader, buffers, blending and scissor, and its null target stands
// for the screen. The logical mapping is then put back, because the defaults are scale 1 and
// offset 0.
void Render::ResetToScreen(tagRenderState& state) const
{
    state = tagRenderState();
    state.targetInfo.xScale = m_logicalScale[0];
    state.targetInfo.yScale = m_logicalScale[1];
    state.targetInfo.xOffset = m_logicalOffset[0];
    state.targetInfo.yOffset = m_logicalOffset[1];
}

namespace
{

// Asks the back end for a program through the given creation method, wraps it in a Shader or
// ShaderTextured, and binds its variables.
template <typename S>
CVResultEnum MakeBuiltinShader(Render* render, CVResultEnum (Render::*create)(ShaderImpl**), S** out)
{
    ShaderImpl* program = nullptr;
    const CVResultEnum r = (render->*create)(&program);
    // CV_OK with a null program counts as success and leaves *out as it was. That is how a back
    // end does without the plain program.
    if (r != CV_OK || !program)
        return r;
    *out = new S(program, render);
    (*out)->BindVariables();
    return CV_OK;
}

} // namespace

// Steps run in order and the first error returns at once. What was made up to then stays in the
// members, and ReleaseResources copes with the ones still null.
CVResultEnum Render::Init(app::WindowOSX*, const tagRenderSettings& settings)
{
    CVResultEnum r = MakeBuiltinShader(this, &Render::CreateDefaultGeomShader, &m_geomShader);
    if (r != CV_OK)
        return r;
    if ((r = MakeBuiltinShader(this, &Render::CreateDefaultTexturedShader, &m_texturedShader)) != CV_OK)
        return r;
    if ((r = MakeBuiltinShader(this, &Render::CreateDefaultTintShader, &m_tintShader)) != CV_OK)
        return r;
    // May succeed with m_plainShader still null; GetPlainShader then falls back to the textured
    // one.
    if ((r = MakeBuiltinShader(this, &Render::CreateDefaultPlainShader, &m_plainShader)) != CV_OK)
        return r;

    const auto& infos = GetVertexTypeInfoVec();
    auto& creators = GetBufferDoubleCacheCreatorCont();
    m_vertexCaches.clear();
    // One slot per type id, so that GetVertexCache can index by id. Slots of types without a cache
    // stay null.
    m_vertexCaches.resize(creators.size());
    for (size_t id = 0; id < creators.size(); ++id)
    {
        // Registering a high id stretches both tables, so ids in between can be empty: their
        // creator is null and they are passed over.
        if (id >= infos.size() || !infos[id].HasCache() || !creators[id])
            continue;
        BufferDoubleCacheBase* cache = nullptr;
        r = creators[id]->Create(this, infos[id].firstCacheSize, infos[id].addedCacheSize, &cache);
        // Stored before the result is checked, so a cache handed out is owned even when the
        // creation reports an error.
        m_vertexCaches[id].reset(cache);
        if (r != CV_OK)
            return r;
    }

    // Sizes count indices, not bytes; the element size comes from the buffer's index type.
    if ((r = CreateBufferDoubleCache(this, 10240, 1024, &m_indexCache16)) != CV_OK)
        return r;
    // With 32-bit indices ruled out the pointer stays null, which ForEachCache and
    // ReleaseResources accept.
    if (m_index32Allowed && (r = CreateBufferDoubleCache(this, 61440, 10240, &m_indexCache32)) != CV_OK)
        return r;
    if ((r = CreateQuadIndices()) != CV_OK)
        return r;

    if (settings.ownProjection)
        MakeOrthoProjection(float(settings.width), float(settings.height), false, m_projection);
    else
        m_projection = settings.projection;
    m_logicalScale[0] = settings.logicalXScale;
    m_logicalScale[1] = settings.logicalYScale;
    m_logicalOffset[0] = settings.logicalXOffset;
    m_logicalOffset[1] = settings.logicalYOffset;
    // Has to follow the assignment of the logical scale and offset, which ResetToScreen copies
    // into both records.
    ResetToScreen(m_applied);
    ResetToScreen(m_requested);
    return CV_OK;
}

// Fills one static index buffer shared by the quad draws. Having no vertex type with a cache is no
// error: the buffer stays null and the quad count 0.
CVResultEnum Render::CreateQuadIndices()
{
    // As many quads as the largest cache buffer has vertices for, within the reach of 16-bit indices.
    uint32_t vertices = 0;
    for (const tagVertexTypeInfo& info : GetVertexTypeInfoVec())
        if (info.HasCache())
            vertices = std::max({vertices, info.firstCacheSize, info.addedCacheSize});
    // For a largest cache of 10000 vertices this gives 2500 quads and 15000 indices. The cap of
    // 65536 vertices gives 16384 quads, whose last index is 65535, the highest a 16-bit index can
    // hold.
    const uint32_t quads = std::min<uint32_t>(vertices, 65536) / 4;
    if (quads == 0)
        return CV_OK;
    IndexBufferImpl* impl = nullptr;
    if (const CVResultEnum r = CreateIndexBufferImpl(2, 6 * quads, false, &impl); r != CV_OK)
        return r;
    // Wrapped before the lock, so that if a later step fails the buffer already has an owner and
    // ReleaseResources frees it.
    m_quadIndices = new IndexBuffer<unsigned short>(impl);
    if (const CVResultEnum r = impl->Lock(); r != CV_OK)
        return r;
    auto* index = reinterpret_cast<uint16_t*>(impl->GetData());
    for (uint32_t q = 0; q < quads; ++q, index += 6)
    {
        // Quad 1 starts at vertex 4 and gets 4 5 6 and 4 6 7. The cast loses nothing, because the
        // cap on quads keeps f at 65532 or below.
        const uint16_t f = uint16_t(4 * q);
        const uint16_t quad[6] = {f, uint16_t(f + 1), uint16_t(f + 2), f, uint16_t(f + 2), uint16_t(f + 3)};
        std::copy(quad, quad + 6, index);
    }
    impl->AddFill(6 * quads);
    if (const CVResultEnum r = impl->UnLock(); r != CV_OK)
        return r;
    // Set last: after a failure on the way the count is still 0 and DrawQuads turns down a draw of
    // one or more quads.
    m_quadIndexQuads = quads;
    return CV_OK;
}

// Pointers are nulled as they are deleted, so a second run finds nothing to free and the
// destructor finds no caches to let go.
void Render::ReleaseResources()
{
    delete m_quadIndices;
    m_quadIndices = nullptr;
    m_quadIndexQuads = 0;
    m_vertexCaches.clear();
    delete m_indexCache16;
    m_indexCache16 = nullptr;
    delete m_indexCache32;
    m_indexCache32 = nullptr;
    // Each field through its own type: no aliasing of a ShaderTextured* as a Shader*.
    auto release = [](auto*& shader)
    {
        // UnLoad comes before the delete, while the shader object still exists; a shader that Init
        // did not get to is null and is skipped.
        if (shader)
            shader->UnLoad();
        delete shader;
        shader = nullptr;
    };
    release(m_geomShader);
    release(m_texturedShader);
    release(m_tintShader);
    release(m_plainShader);
}

// When the device is not ready, the commands recorded so far are dropped by rewinding the stream,
// so they are not replayed later.
bool Render::IsReady()
{
    if (DoIsReady())
        return true;
    m_commandBuffer.Seek(0, base::SEEK_FROM_BEGIN);
    // m_clearFlagsAt points into the stream just rewound. Left valid, it would let NoteOpaqueCover
    // overwrite bytes of some other command.
    m_clearRecorded = false;
    return false;
}

// Copies a state block into the requested state and notes whether anything changed; commands are
// written later, by FlushState. The same block address as last time is taken as unchanged, so a
// caller that edits a block in place has to pass force.
CVResultEnum Render::ApplyState(const tagRenderState* state, bool force)
{
    if (state == m_lastStateBlock && !force)
        return CV_OK;
    m_lastStateBlock = state;
    tagRenderState& r = m_requested;
    // The target pointer alone decides here; scale and offset are copied along with a new target.
    if (state->targetInfo.target != r.targetInfo.target)
    {
        r.targetInfo = state->targetInfo;
        m_stateDirty = true;
    }
    // Marks the state dirty just on a real difference, so two blocks with equal contents do not
    // break up a run of merged draws.
    auto take = [this](auto& to, const auto& from)
    {
        if (to != from)
        {
            to = from;
            m_stateDirty = true;
        }
    };
    take(r.shader, state->shader);
    take(r.vertexBuffer, state->vertexBuffer);
    take(r.indexBuffer, state->indexBuffer);
    take(r.blendMode, state->blendMode);
    take(r.scissorEnabled, state->scissorEnabled);
    // The rectangle is compared only while the scissor is on. A different rectangle in a block
    // with the scissor off neither dirties the state nor ends a batch.
    if (state->scissorEnabled)
        for (int i = 0; i < 4; ++i)
            // != is true for an unordered pair, so a NaN always counts as a change.
            take(r.scissorRect[i], state->scissorRect[i]);
    take(r.auxEnabled, state->auxEnabled);
    if (state->auxEnabled)
        take(r.auxValue, state->auxValue);
    take(r.sampling, state->sampling);
    return CV_OK;
}

// Has to be called before the draw it announces, with that draw's target and scissor already
// requested, since both are checked here.
void Render::NoteOpaqueCover(const float pixels[4])
{
    // The colour clear must stay if something was drawn on it, if the scissor could cut the
    // covering draw short, or if that draw goes to another target than the clear did.
    if (!m_clearRecorded || m_drawnSinceClear || !(m_clearFlags & CLEAR_COLOR) || m_requested.scissorEnabled ||
        m_requested.targetInfo.target != m_clearTarget)
        return;
    float width = 0, height = 0;
    if (Texture* target = m_clearTarget)
    {
        width = float(target->GetWidth());
        height = float(target->GetHeight());
    }
    else if (!GetScreenPixelSize(width, height))
        return;
    // Written as a negated "covers", so a NaN edge fails the test and the clear is kept. On a 256
    // by 256 target, 0 0 256 256 covers, while 0 0 255.5 256 does not.
    if (!(pixels[0] <= 0 && pixels[1] <= 0 && pixels[2] >= width && pixels[3] >= height))
        return;
    const uint32_t end = m_commandBuffer.GetPosition();
    // Depth and stencil bits survive: flags 3 become 2, so the depth is still cleared. Flags 1
    // become 0, and the command stays in the stream with nothing to clear.
    m_clearFlags &= ~uint32_t(CLEAR_COLOR);
    // The flags are patched where Clear wrote them, at the same size, and the position then
    // returns to the end so that recording goes on behind the last command.
    m_commandBuffer.Seek(int32_t(m_clearFlagsAt), base::SEEK_FROM_BEGIN);
    m_commandBuffer.Put(m_clearFlags);
    m_commandBuffer.Seek(int32_t(end), base::SEEK_FROM_BEGIN);
}

// Changes the requested state only. The target command is recorded by the next Clear or
// FlushState, so switching there and back without a draw or clear between records nothing.
CVResultEnum Render::SetTarget(const tagRenderTargetInfo& info)
{
    if (info.target != m_requested.targetInfo.target)
    {
        m_requested.targetInfo = info;
        m_stateDirty = true;
    }
    return CV_OK;
}

// [SECTION] Shaders, textures and images

CVResultEnum Render::GetDefaultGeomShader(resource::ResPtr<Shader>& out)
{
    // The renderer keeps ownership and deletes the shader in ReleaseResources, so the handle must
    // not be used after that.
    out.SetUnowned(m_geomShader);
    return CV_OK;
}

CVResultEnum Render::GetDefaultTexturedShader(resource::ResPtr<Shader>& out)
{
    out.SetUnowned(m_texturedShader);
    return CV_OK;
}

CVResultEnum Render::GetDefaultTintShader(resource::ResPtr<Shader>& out)
{
    out.SetUnowned(m_tintShader);
    return CV_OK;
}

// The member pointer picks the kind of storage, which lets render targets and dynamic textures
// share the clean-up on failure.
CVResultEnum Render::CreateSizedTexture(CVResultEnum (Texture::*make)(int32_t, int32_t), int32_t width,
                                        int32_t height, Texture** out)
{
    Texture* texture = nullptr;
    CVResultEnum r = CreateTexture(&texture);
    if (r != CV_OK)
        return r;
    if ((r = (texture->*make)(width, height)) != CV_OK)
    {
        // The half-made texture has no other owner yet. *out is left untouched on each error path.
        delete texture;
        return r;
    }
    *out = texture;
    return CV_OK;
}

CVResultEnum Render::CreateRenderTarget(int32_t width, int32_t height, RenderTarget** out, bool buildProjection)
{
    Texture* texture = nullptr;
    if (const CVResultEnum r = CreateSizedTexture(&Texture::CreateRenderTarget, width, height, &texture); r != CV_OK)
        return r;
    *out = new RenderTarget(texture, buildProjection);
    return CV_OK;
}

CVResultEnum Render::CreateImage(const std::wstring& name, file::Container* container, Image** out,
                                 base::ImageInfo* info)
{
    resource::ResPtr<resource::ResourceTexture> texture =
        resource::ResourceManager::Instance()->Get<resource::ResourceTexture>(ImageKey(name, container));
    if (!texture)
        return CV_FAIL;
    // Renderer and source are set before Load, and again on calls that find the texture already
    // loaded.
    texture->SetRender(this);
    if (container)
        texture->SetSourceContainer(container, name);
    // A second image under the same key finds the shared texture loaded and skips the load.
    if (!texture->IsLoaded())
        if (const CVResultEnum r = texture->Load(); r != CV_OK)
            return r;
    // Created after the last step that can return an error, so a failed load leaves no image to
    // free.
    Image* image = new Image;
    image->SetTexture(texture);
    *out = image;
    if (info)
        *info = *texture;
    return CV_OK;
}

std::wstring Render::ImageKey(const std::wstring& name, file::Container* container)
{
    // No separator is put in: "/data/ui.pak" and "logo.png" give "/data/ui.paklogo.png". The same
    // name in two containers thus gets two keys.
    return container ? container->GetAbsolutPath() + name : name;
}

CVResultEnum Render::CreateDynamicImage(int32_t width, int32_t height, DynamicImage** out)
{
    Texture* texture = nullptr;
    if (const CVResultEnum r = CreateSizedTexture(&Texture::CreateDynamic, width, height, &texture); r != CV_OK)
        return r;
    *out = new DynamicImage(texture);
    return CV_OK;
}

// [SECTION] Recording

CVResultEnum Render::ForEachCache(CVResultEnum (BufferDoubleCacheBase::*operation)())
{
    for (const std::unique_ptr<BufferDoubleCacheBase>& cache : m_vertexCaches)
        if (cache)
            if (const CVResultEnum r = (cache.get()->*operation)(); r != CV_OK)
                return r;
    // Copied into an array of base pointers because the two caches differ in type; the 32-bit one
    // may be null.
    BufferDoubleCacheBase* indexCaches[] = {m_indexCache16, m_indexCache32};
    for (BufferDoubleCacheBase* cache : indexCaches)
        if (cache)
            if (const CVResultEnum r = (cache->*operation)(); r != CV_OK)
                return r;
    return CV_OK;
}

CVResultEnum Render::BeginScene()
{
    // Set before the steps that can fail, so that DiscardFrame after a failed begin still runs
    // EndScene and unlocks the caches.
    m_inScene = true;
    if (!m_commandBuffer.Put(uint32_t(CMD_BEGIN_SCENE)))
        return CV_FAIL;
    // The caches stay locked while the scene is recorded; EndScene unlocks them.
    if (const CVResultEnum r = ForEachCache(&BufferDoubleCacheBase::Lock); r != CV_OK)
        return r;
    if (m_resetStateOnBeginScene)
    {
        // Must happen while m_applied still points at the shader, since the next call wipes the
        // pointer. The mark is meant to get its variables sent again.
        if (m_applied.shader)
            m_applied.shader->SetChanged(true);
        ForgetRecordedState();
        // Called directly while recording, not through the command stream.
        return DoResetRenderState();
    }
    return CV_OK;
}

// Clearing m_lastStateBlock makes the next ApplyState compare in full even for the same block. A
// requested value equal to its default still produces no command on its own, which is why
// DiscardFrame also sets m_rebindAllPending.
void Render::ForgetRecordedState()
{
    ResetToScreen(m_applied);
    ResetToScreen(m_requested);
    m_lastStateBlock = nullptr;
    m_recordedTarget = nullptr;
    m_stateDirty = true;
}

void Render::DiscardFrame()
{
    if (m_inScene)
        EndScene(); // unlocks the caches; what it records is dropped below
    m_commandBuffer.Seek(0, base::SEEK_FROM_BEGIN);
    m_clearRecorded = false;
    // EndScene may have returned before its flush when an unlock failed, so a draw can still be
    // pending here. It belongs to the dropped frame and must not reach the next one.
    m_pendingType = PRIMITIVE_NONE;
    m_pendingFirst = m_pendingCount = m_pendingMinIndex = m_pendingVertexCount = 0;
    // Variables recorded into the dropped stream were never applied: each program sends all again.
    for (ShaderImpl* program : m_shaderImpls)
        program->SetAllVariablesChanged();
    ForgetRecordedState();
    // The device holds whatever the last replayed frame left bound, not the reset values.
    m_rebindAllPending = true;
}

CVResultEnum Render::EndScene()
{
    m_inScene = false;
    if (const CVResultEnum r = ForEachCache(&BufferDoubleCacheBase::UnLock); r != CV_OK)
        return r;
    // The last draw is still held back for merging and has to enter the stream before the
    // end-of-scene command.
    if (const CVResultEnum r = FlushPendingDraw(); r != CV_OK)
        return r;
    return m_commandBuffer.Put(uint32_t(CMD_END_SCENE)) ? CV_OK : CV_FAIL;
}

// Only queued here; the picture is presented when ExecuteCommandBuffer replays the stream.
CVResultEnum Render::Present()
{
    return m_commandBuffer.Put(uint32_t(CMD_PRESENT)) ? CV_OK : CV_FAIL;
}

// The screen has an opcode of its own without an operand. Callers update m_recordedTarget
// themselves once this has succeeded.
CVResultEnum Render::RecordTarget(Texture* target)
{
    if (target)
        return m_commandBuffer.Put(uint32_t(CMD_SET_RENDER_TARGET)) && m_commandBuffer.PutPointer(target)
                   ? CV_OK
                   : CV_FAIL;
    return m_commandBuffer.Put(uint32_t(CMD_SET_SCREEN_TARGET)) ? CV_OK : CV_FAIL;
}

CVResultEnum Render::Clear(uint32_t flags, const float color[4], float depth, uint32_t stencil)
{
    // The pending draw was issued before the clear. Recorded after it, the draw would show on top
    // of the cleared surface, or land in the wrong target.
    if (const CVResultEnum r = FlushPendingDraw(); r != CV_OK)
        return r;
    Texture* target = m_requested.targetInfo.target;
    // A clear needs the right target but no shader or buffers, so just the target is recorded
    // instead of a full FlushState.
    if (target != m_recordedTarget)
    {
        if (const CVResultEnum r = RecordTarget(target); r != CV_OK)
            return r;
        m_recordedTarget = target;
        // m_applied still names the old target. The next FlushState therefore sees a target change
        // and does the rebinding tied to it, without recording the target a second time.
        m_stateDirty = true;
    }
    CommandBuffer& s = m_commandBuffer;
    m_clearRecorded = true;
    m_drawnSinceClear = false;
    m_clearTarget = target;
    m_clearFlags = flags;
    // The flags follow the 4-byte opcode: a clear starting at position 100 has them at 104.
    m_clearFlagsAt = s.GetPosition() + uint32_t(sizeof(uint32_t));
    // Replay reads the operands back in this order: flags, four colour floats (16 bytes), depth,
    // stencil.
    const bool ok = s.Put(uint32_t(CMD_CLEAR)) && s.Put(flags) && s.Write(color, 16) == 16 && s.Put(depth) &&
                    s.Put(stencil);
    return ok ? CV_OK : CV_FAIL;
}

// [SECTION] Draw calls and batching

namespace
{

// Vertices per primitive of the list types; strips and fans never merge.
uint32_t VerticesPerPrimitive(uint32_t type)
{
    switch (type)
    {
    case PRIMITIVE_POINT_LIST:
        return 1;
    case PRIMITIVE_LINE_LIST:
        return 2;
    case PRIMITIVE_TRIANGLE_LIST:
        return 3;
    default:
        return 0;
    }
}

} // namespace

// A changed shader variable counts as well: merged draws share one set of variables, so a draw
// with new values cannot join the pending one.
bool Render::StateChangeDue() const
{
    return m_stateDirty || (m_requested.shader && m_requested.shader->IsChanged());
}

bool Render::ContinuesPending(bool indexed, uint32_t type, uint32_t first) const
{
    const uint32_t k = VerticesPerPrimitive(type);
    // Two pending triangles from vertex 0 end at 0 + 3 * 2 = 6, so a triangle list starting at 6
    // continues them and one at 9 does not. The test of k keeps out strips and fans, for which a
    // repeated first vertex would otherwise match.
    return m_pendingIndexed == indexed && m_pendingType == type && m_pendingCount && k &&
           first == m_pendingFirst + k * m_pendingCount && !StateChangeDue();
}

CVResultEnum Render::StartPending(bool indexed, uint32_t type, uint32_t first, uint32_t count)
{
    // From here on NoteOpaqueCover leaves the clear alone. Merged draws need not set this, because
    // Clear flushes the pending draw and the next one comes through here.
    m_drawnSinceClear = true;
    const bool due = StateChangeDue();
    // The old draw belongs to the state already recorded, so it goes into the stream ahead of the
    // new state's commands.
    if (const CVResultEnum r = FlushPendingDraw(); r != CV_OK)
        return r;
    if (due)
        if (const CVResultEnum r = FlushState(); r != CV_OK)
            return r;
    // Reached only when the state was recorded. If FlushState fails, the new draw is left out and
    // nothing is pending.
    m_pendingIndexed = indexed;
    m_pendingType = type;
    m_pendingFirst = first;
    m_pendingCount = count;
    return CV_OK;
}

// The count is in primitives, not vertices. The draw is held back, so an error in recording it
// shows up at a later flush.
CVResultEnum Render::DrawPrimitive(uint32_t type, uint32_t firstVertex, uint32_t count)
{
    if (ContinuesPending(false, type, firstVertex))
    {
        m_pendingCount += count;
        return CV_OK;
    }
    return StartPending(false, type, firstVertex, count);
}

CVResultEnum Render::DrawIndexedPrimitive(uint32_t type, uint32_t firstIndex, uint32_t count,
                                          uint32_t minIndex, uint32_t vertexCount)
{
    if (ContinuesPending(true, type, firstIndex))
    {
        m_pendingCount += count;
        const uint32_t mergedMin = std::min(m_pendingMinIndex, minIndex);
        // The merged draw spans both vertex ranges: 0..4 and 4..8 give first 0 and count 8, while
        // 0..4 and 12..16 give count 16, gap included. The end is worked out before
        // m_pendingMinIndex changes, because it needs the old value.
        const uint32_t end = std::max(m_pendingMinIndex + m_pendingVertexCount, minIndex + vertexCount);
        m_pendingMinIndex = mergedMin;
        m_pendingVertexCount = end - mergedMin;
        return CV_OK;
    }
    if (const CVResultEnum r = StartPending(true, type, firstIndex, count); r != CV_OK)
        return r;
    // Stored after StartPending, whose flush of the previous draw sets both fields to zero.
    m_pendingMinIndex = minIndex;
    m_pendingVertexCount = vertexCount;
    return CV_OK;
}

CVResultEnum Render::DrawQuads(uint32_t firstVertex, uint32_t quads)
{
    if (firstVertex % 4 != 0 || firstVertex / 4 + quads > m_quadIndexQuads)
        return CV_FAIL;
    // Three quads from vertex 8 become 6 triangles from index 12 over vertices 8 to 19. A
    // following piece at vertex 20 starts at index 30 = 12 + 3 * 6, so it merges with them.
    return DrawIndexedPrimitive(PRIMITIVE_TRIANGLE_LIST, QuadFirstIndex(firstVertex), 2 * quads, firstVertex,
                                4 * quads);
}

CVResultEnum Render::FlushPendingDraw()
{
    bool ok = true;
    if (m_pendingCount)
    {
        CommandBuffer& s = m_commandBuffer;
        if (m_pendingIndexed)
        {
            // Taken from the applied state, because the requested one may already name the buffer
            // of the next draw. Without an index buffer the size falls back to 2 bytes.
            const uint32_t indexSize = m_applied.indexBuffer ? m_applied.indexBuffer->GetElementSize() : 2;
            ok = s.Put(uint32_t(CMD_DRAW_INDEXED)) && s.Put(m_pendingType) && s.Put(indexSize) &&
                 s.Put(m_pendingFirst) && s.Put(m_pendingCount) && s.Put(m_pendingMinIndex) &&
                 s.Put(m_pendingVertexCount);
        }
        else
            ok = s.Put(uint32_t(CMD_DRAW)) && s.Put(m_pendingType) && s.Put(m_pendingFirst) &&
                 s.Put(m_pendingCount);
    }
    // Cleared even when writing failed, so the same draw is not recorded again by the next flush.
    m_pendingType = PRIMITIVE_NONE;
    m_pendingFirst = m_pendingCount = m_pendingMinIndex = m_pendingVertexCount = 0;
    return ok ? CV_OK : CV_FAIL;
}

// [SECTION] Flushing the state

namespace
{

bool RectDiffers(const float a[4], const float b[4])
{
    // A NaN is unequal to itself, so a rectangle holding one counts as different and is sent
    // again.
    for (int i = 0; i < 4; ++i)
        if (!(a[i] == b[i]))
            return true;
    return false;
}

} // namespace

// Writes the difference between applied and requested state, updating the applied record as the
// commands go in. The caller must have flushed the pending draw first.
CVResultEnum Render::FlushState()
{
    CommandBuffer& s = m_commandBuffer;
    tagRenderState& a = m_applied;
    const tagRenderState& q = m_requested;
    if (m_stateDirty)
    {
        const bool targetChanged = a.targetInfo.target != q.targetInfo.target;
        // Some back ends lose bindings when the target changes and say so through these flags;
        // after a discarded frame the device's bindings are unknown. Either way equal values are
        // sent again.
        const bool rebindAll = (targetChanged && m_rebindAllOnTargetChange) || m_rebindAllPending;
        const bool rebindScissor = (targetChanged && m_rebindScissorOnTargetChange) || m_rebindAllPending;
        const bool buffersDue =
            a.vertexBuffer != q.vertexBuffer || a.indexBuffer != q.indexBuffer || rebindAll;
        // The scissor enable step leaves the applied flag equal to the requested one.
        const bool scissorRectDue =
            (q.scissorEnabled && RectDiffers(a.scissorRect, q.scissorRect)) || rebindAll || rebindScissor;
        // Everything that can fail is settled before the first opcode, so that a failed draw leaves
        // only whole commands in the stream and the applied state as it was.
        if (buffersDue && !q.vertexBuffer)
        {
            CV_LOG_ERROR(L"A draw without a vertex buffer was left out.");
            // m_stateDirty stays set, so the next draw comes back here and succeeds once a vertex
            // buffer is requested.
            return CV_FAIL;
        }
        int32_t pixels[4] = {0, 0, 0, 0};
        // Also converted with the scissor off when a rebind is due, since the rectangle is then
        // sent regardless.
        if (scissorRectDue)
            if (const CVResultEnum r = LogicalToPixelRect(q.scissorRect, pixels); r != CV_OK)
                return r;

        // Skipped when a Clear has already recorded this target.
        if (q.targetInfo.target != m_recordedTarget)
            if (const CVResultEnum r = RecordTarget(q.targetInfo.target); r != CV_OK)
                return r;
        a.targetInfo = q.targetInfo;
        m_recordedTarget = q.targetInfo.target;

        if (a.shader != q.shader || rebindAll)
        {
            if (!s.Put(uint32_t(CMD_SET_SHADER)) || !s.PutPointer(q.shader))
                return CV_FAIL;
            // In a full rebind both pointers can be the same shader, which then gets OnUnbind
            // followed by OnBind.
            if (a.shader)
                a.shader->OnUnbind();
            if (q.shader)
                q.shader->OnBind();
            a.shader = q.shader;
        }

        if (buffersDue)
        {
            // Buffers of one vertex type share a declaration, so switching between them sends just
            // the buffer. The applied buffer is read here and must still be alive.
            if (!a.vertexBuffer || a.vertexBuffer->GetVertexTypeId() != q.vertexBuffer->GetVertexTypeId())
                if (!s.Put(uint32_t(CMD_SET_VERTEX_DECLARATION)) || !s.Put(q.vertexBuffer->GetVertexTypeId()))
                    return CV_FAIL;
            if (!s.Put(uint32_t(CMD_SET_VERTEX_BUFFER)) || !s.PutPointer(q.vertexBuffer))
                return CV_FAIL;
            a.vertexBuffer = q.vertexBuffer;
            if (!s.Put(uint32_t(CMD_SET_INDEX_BUFFER)) || !s.PutPointer(q.indexBuffer))
                return CV_FAIL;
            a.indexBuffer = q.indexBuffer;
        }

        if (a.blendMode != q.blendMode || rebindAll)
        {
            if (!s.Put(uint32_t(CMD_SET_BLEND_MODE)) || !s.Put(q.blendMode))
                return CV_FAIL;
            a.blendMode = q.blendMode;
        }

        if (a.scissorEnabled != q.scissorEnabled || rebindAll || rebindScissor)
        {
            // Stored as one byte because Replay reads a uint8_t; the two widths must agree or the
            // following opcodes are misread.
            if (!s.Put(uint32_t(CMD_ENABLE_SCISSOR)) || !s.Put(uint8_t(q.scissorEnabled)))
                return CV_FAIL;
            a.scissorEnabled = q.scissorEnabled;
        }

        if (scissorRectDue)
        {
            if (!s.Put(uint32_t(CMD_SET_SCISSOR_RECT)) || s.Write(pixels, sizeof(pixels)) != sizeof(pixels))
                return CV_FAIL;
            // The logical rectangle is kept, not the pixels, because the next comparison is made
            // against a logical one.
            std::copy(q.scissorRect, q.scissorRect + 4, a.scissorRect);
        }

        if (a.auxEnabled != q.auxEnabled || (q.auxEnabled && a.auxValue != q.auxValue) || rebindAll)
        {
            if (!s.Put(uint32_t(CMD_SET_AUX_STATE)) || !s.Put(uint8_t(q.auxEnabled)))
                return CV_FAIL;
            // The value follows only an enabled byte; Replay makes the same choice when reading.
            if (q.auxEnabled && !s.Put(q.auxValue))
                return CV_FAIL;
            a.auxEnabled = q.auxEnabled;
            a.auxValue = q.auxValue;
        }

        // Belongs to the context, not to a target: only a device of unknown state needs it again.
        if (a.sampling != q.sampling || m_rebindAllPending)
        {
            if (!s.Put(uint32_t(CMD_SET_SAMPLING)) || !s.Put(q.sampling))
                return CV_FAIL;
            a.sampling = q.sampling;
        }
        // Cleared after the last write, so a flush that returned early is tried again with the
        // rebind request intact.
        m_stateDirty = false;
        m_rebindAllPending = false;
    }

    // Outside the dirty block, because variables can change while the rest of the state stays the
    // same. It follows the shader command, so the program is bound before its variables are
    // applied.
    if (q.shader && q.shader->IsChanged())
    {
        if (!s.Put(uint32_t(CMD_SHADER_VARIABLES)) || !s.PutPointer(q.shader))
            return CV_FAIL;
        // The variables lie directly behind the pointer. ReadVariablesAndApply has to consume
        // exactly what is written here, or Replay takes leftover bytes for an opcode.
        return q.shader->WriteChangedVariables(&s);
    }
    return CV_OK;
}

// [SECTION] Replay

CVResultEnum Render::ExecuteCommandBuffer()
{
    // Marks where Replay stops, as its loop has no other regular way out.
    if (!m_commandBuffer.Put(uint32_t(CMD_END)))
        return CV_FAIL;
    m_commandBuffer.Seek(0, base::SEEK_FROM_BEGIN);
    m_deviceInScene = false;
    const CVResultEnum r = Replay();
    // A replay that failed inside a scene still ends it: the device scene holds the context lock.
    if (r != CV_OK && m_deviceInScene)
    {
        m_deviceInScene = false;
        DoEndScene();
    }
    // Also after an error: the next frame must not append to a half-read one.
    m_commandBuffer.Seek(0, base::SEEK_FROM_BEGIN);
    // The recorded position of the clear's flags means nothing once the stream is rewound.
    m_clearRecorded = false;
    return r;
}

CVResultEnum Render::Replay()
{
    CommandBuffer& s = m_commandBuffer;
    // Reads one operand of type T and hands it to a device operation; a short read fails.
    auto with = [&]<typename T, typename A>(CVResultEnum (Render::*op)(A))
    {
        T value{};
        if (!s.Get(value))
            return CV_FAIL;
        // The cast turns the stored type into the operation's parameter type, such as a byte into
        // a bool.
        return (this->*op)(A(value));
    };
    auto withPointer = [&]<typename T>(CVResultEnum (Render::*op)(T*))
    {
        T* value = nullptr;
        if (!s.GetPointer(value))
            return CV_FAIL;
        return (this->*op)(value);
    };
    for (;;)
    {
        // Preset so that a read which stores nothing ends the replay.
        uint32_t op = CMD_END;
        s.Get(op);
        CVResultEnum r = CV_OK;
        switch (op)
        {
        case CMD_CLEAR:
        {
            uint32_t flags, stencil;
            float color[4], depth;
            if (!s.Get(flags) || s.Read(color, 16) != 16 || !s.Get(depth) || !s.Get(stencil))
                return CV_FAIL;
            r = DoClear(flags, color, depth, stencil);
            break;
        }
        case CMD_BEGIN_SCENE:
            r = DoBeginScene();
            // Stays false when the begin failed, so ExecuteCommandBuffer does not end a scene that
            // was not opened.
            m_deviceInScene = r == CV_OK;
            break;
        case CMD_END_SCENE:
            // Cleared first, so that a failing DoEndScene is not called a second time by
            // ExecuteCommandBuffer.
            m_deviceInScene = false;
            r = DoEndScene();
            break;
        case CMD_PRESENT:
            r = DoPresent();
            break;
        case CMD_SET_RENDER_TARGET:
            r = withPointer(&Render::DoSetRenderTarget);
            break;
        case CMD_SET_SCREEN_TARGET:
            r = DoSetRenderTarget(nullptr);
            break;
        case CMD_SET_SHADER:
            r = withPointer(&Render::DoSetShader);
            break;
        case CMD_SHADER_VARIABLES:
        {
            ShaderImpl* shader = nullptr;
            // Unlike when setting a shader, null is an error here: the program itself has to read
            // its variables from the stream.
            if (!s.GetPointer(shader) || !shader)
                return CV_FAIL;
            r = shader->ReadVariablesAndApply(&s);
            break;
        }
        case CMD_SET_VERTEX_DECLARATION:
            // The stored type is named explicitly because it cannot be deduced from the operation,
            // whose parameter type may differ from it.
            r = with.template operator()<uint32_t>(&Render::DoSetVertexDeclaration);
            break;
        case CMD_SET_VERTEX_BUFFER:
            r = withPointer(&Render::DoSetVertexBuffer);
            break;
        case CMD_SET_INDEX_BUFFER:
            r = withPointer(&Render::DoSetIndexBuffer);
            break;
        case CMD_SET_BLEND_MODE:
            r = with.template operator()<uint32_t>(&Render::DoSetBlendMode);
            break;
        case CMD_ENABLE_SCISSOR:
            r = with.template operator()<uint8_t>(&Render::DoEnableScissor);
            break;
        case CMD_SET_SCISSOR_RECT:
        {
            int32_t rect[4];
            if (s.Read(rect, sizeof(rect)) != sizeof(rect))
                return CV_FAIL;
            r = DoSetScissorRect(rect[0], rect[1], rect[2], rect[3]);
            break;
        }
        case CMD_SET_AUX_STATE:
        {
            // The value stays 0 when the state is off, since no operand was written for it.
            uint8_t enabled, value = 0;
            if (!s.Get(enabled) || (enabled && !s.Get(value)))
                return CV_FAIL;
            r = DoSetAuxState(enabled != 0, value);
            break;
        }
        case CMD_SET_SAMPLING:
            r = with.template operator()<uint8_t>(&Render::DoSetSampling);
            break;
        case CMD_DRAW:
        {
            uint32_t v[3];
            if (s.Read(v, sizeof(v)) != sizeof(v))
                return CV_FAIL;
            r = DoDrawPrimitive(v[0], v[1], v[2]);
            break;
        }
        case CMD_DRAW_INDEXED:
        {
            uint32_t v[6];
            if (s.Read(v, sizeof(v)) != sizeof(v))
                return CV_FAIL;
            // The six words come in FlushPendingDraw's order: type, index size, first index,
            // primitive count, lowest vertex, vertex count.
            r = DoDrawIndexedPrimitive(v[0], v[1], v[2], v[3], v[4], v[5]);
            break;
        }
        case CMD_END:
            return CV_OK;
        default:
            break; // unassigned opcodes carry no operands
        }
        // The first failing operation ends the replay; ExecuteCommandBuffer then drops the rest of
        // the frame by rewinding.
        if (r != CV_OK)
            return r;
    }
}

} // namespace render
