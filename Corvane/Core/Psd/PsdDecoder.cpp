/*
 * Opens a document from a path or from memory, runs it through five reading stages and hands a
 * loaded Context to the caller. Both ways in meet in LoadOpened, which owns the context from then
 * on and either publishes or deletes it. The stages share one stream and each goes on where the
 * last one stopped, so their order is fixed. ctx.stage drives the loop and also selects the status
 * for malformed data.
 */
#include "Corvane/Core/Psd/Psd.h"

#include "Corvane/Core/Psd/PsdReader.h"

#include <cstdint>
#include <cstdio>
#include <limits>

namespace psd
{

namespace
{

constexpr int STAGE_DONE = 5;

// Positions and sizes inside the decoder are 32-bit in the format; larger files are refused.
constexpr int64_t MAX_FILE_SIZE = std::numeric_limits<int32_t>::max();

int RunStage(Context& ctx)
{
    switch (ctx.stage)
    {
    case 0:
        return ReadHeader(ctx);
    case 1:
        return ReadColorModeData(ctx);
    case 2:
        return ReadImageResources(ctx);
    case 3:
        return ReadLayerAndMaskInfo(ctx);
    default:
        return ReadImageData(ctx);
    }
}

// A header-only load jumps from stage 0 straight to STAGE_DONE, so the loop ends without touching
// the later sections.
int NextStage(const Context& ctx)
{
    if (ctx.stage == 0 && ctx.loadKind == LOAD_HEADER)
        return STAGE_DONE;
    return ctx.stage + 1;
}

// Runs the stages on a context whose file is open; takes ownership of the context.
int LoadOpened(Context** out, Context* ctx, ELoadKind kind)
{
    ctx->loadKind = kind;
    ctx->stage = 0;

    int status = STATUS_OK;
    if (ctx->fileSize == 0)
        status = STATUS_PREMATURE_END;
    else if (ctx->fileSize > MAX_FILE_SIZE)
        status = STATUS_NOT_SUPPORTED;
    while (status == STATUS_OK && ctx->stage < STAGE_DONE)
    {
        status = RunStage(*ctx);
        // Has to run before the stage advances: the general format error becomes one of the
        // current stage, STATUS_HEADER_FORMAT for stage 0, one less for stage 1, down to four less
        // for stage 4.
        if (status == STATUS_FORMAT)
            status = STATUS_HEADER_FORMAT - ctx->stage;
        if (status == STATUS_OK)
            ctx->stage = NextStage(*ctx);
    }
    if (status != STATUS_OK)
    {
        delete ctx;
        *out = nullptr;
        return status;
    }
    // A loaded context is returned with its stream closed. The destructor calls CloseStream again
    // later, so a change to that function must allow for repeated calls.
    CloseStream(*ctx);
    *out = ctx;
    return STATUS_OK;
}

} // namespace

Context::~Context()
{
    CloseStream(*this);
}

int LoadByKind(Context** out, const char* path, ELoadKind kind)
{
    if (!out)
        return STATUS_NO_OUTPUT;
    if (!path)
        return STATUS_CANNOT_OPEN;
    // Answered before a context exists, so there is nothing to free on this path.
    if (kind == LOAD_EXIF)
        return LoadExif();
    auto* ctx = new (std::nothrow) Context();
    if (!ctx)
        return STATUS_NO_MEMORY;
    ctx->path = path;
    ctx->file = FileOpen(path);
    if (!ctx->file)
    {
        delete ctx;
        return STATUS_CANNOT_OPEN;
    }
    ctx->fileSize = FileSize(ctx->file);
    return LoadOpened(out, ctx, kind);
}

int LoadFromMemory(Context** out, const void* bytes, size_t size, ELoadKind kind)
{
    if (!out)
        return STATUS_NO_OUTPUT;
    if (kind == LOAD_EXIF)
        return LoadExif();
    auto* ctx = new (std::nothrow) Context();
    if (!ctx)
        return STATUS_NO_MEMORY;
    ctx->path = "";
    if (!OpenMemory(*ctx, bytes, size))
    {
        delete ctx;
        return STATUS_CANNOT_OPEN;
    }
    return LoadOpened(out, ctx, kind);
}

int Load(Context** out, const char* path)
{
    return LoadByKind(out, path, LOAD_ALL);
}

int LoadHeader(Context** out, const char* path)
{
    return LoadByKind(out, path, LOAD_HEADER);
}

int LoadLayers(Context** out, const char* path)
{
    return LoadByKind(out, path, LOAD_LAYERS);
}

int LoadMerged(Context** out, const char* path)
{
    return LoadByKind(out, path, LOAD_MERGED);
}

int LoadThumbnail(Context** out, const char* path)
{
    return LoadByKind(out, path, LOAD_THUMBNAIL);
}

int LoadExif()
{
    return STATUS_NOT_SUPPORTED;
}

int Free(Context* context)
{
    if (!context)
        return STATUS_NO_OUTPUT;
    delete context;
    return STATUS_OK;
}

int ReadHeader(Context& ctx)
{
    uint8_t b[26];
    if (ReadBytes(ctx, b, sizeof b) != int64_t(sizeof b))
        return STATUS_PREMATURE_END;
    auto u16 = [&b](int at) { return uint16_t(b[at] << 8 | b[at + 1]); };
    auto u32 = [&b](int at)
    { return uint32_t(b[at]) << 24 | uint32_t(b[at + 1]) << 16 | uint32_t(b[at + 2]) << 8 | b[at + 3]; };

    if (u32(0) != FourCC("8BPS"))
        return STATUS_BAD_SIGNATURE;
    if (u16(4) != 1)
        return STATUS_BAD_VERSION;
    Header& h = ctx.header;
    h.channels = u16(12);
    ctx.colorChannelCount = int16_t(h.channels);
    // Height comes before width in the file. Both stay unsigned for the range test below, so that
    // 0x80000000 fails as too large instead of passing as a negative number.
    const uint32_t height = u32(14);
    const uint32_t width = u32(18);
    h.height = int32_t(height);
    h.width = int32_t(width);
    h.depth = u16(22);
    h.mode = int32_t(u16(24));
    // Later sizes multiply these; out-of-range values are a damaged header, not a picture.
    if (h.channels > MAX_CHANNELS || height > uint32_t(MAX_DIMENSION) || width > uint32_t(MAX_DIMENSION))
        return STATUS_FORMAT;
    if (h.depth != 1 && h.depth != 8 && h.depth != 16)
        return STATUS_BAD_DEPTH;
    // Leaves modes 0 to 4 and 7 to 9.
    if (h.mode == 5 || h.mode == 6 || h.mode > 9)
        return STATUS_BAD_COLOR_MODE;
    return STATUS_OK;
}

} // namespace psd
