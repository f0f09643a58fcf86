/*
 * Turns elapsed time into decoded video frames written to an image. Open replaces the stream and
 * restarts the clock. Update then adds its time step, works out how many frames are due by now,
 * and pulls frames from the stream until m_frameIndex catches up, converting only the last one.
 * m_finished gates this: it stays true until an Open succeeds and becomes true again when the
 * stream runs out.
 */
#include "Corvane/Core/Video/TheoraVideoPlayer.h"

#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Video/TheoraVideoStream.h"

#include <cmath>
#include <limits>

namespace video
{

TheoraVideoPlayer::TheoraVideoPlayer(TheoraVideoListener* listener) : m_listener(listener) {}

TheoraVideoPlayer::~TheoraVideoPlayer() = default;

CVResultEnum TheoraVideoPlayer::Open(const std::wstring& path)
{
    // The old stream goes first; until this Open succeeds there is nothing to play.
    m_stream = std::make_unique<TheoraVideoStream>();
    // Set before the steps that can fail, so both failure returns below leave Update idle.
    m_finished = true;

    std::unique_ptr<file::FileInfo> info(file::FileManager::Instance()->CreateFileInfo(path));
    base::Stream* source = info ? info->Open() : nullptr;
    if (!source)
        return CV_FAIL;
    // The stream takes over the source even when its Open fails, so it is not deleted here.
    if (const CVResultEnum result = m_stream->Open(source); result != CV_OK)
        return result;

    m_frameTime = m_stream->GetFrameDuration();
    m_elapsed = 0;
    m_frameIndex = 0;
    m_finished = false;
    return CV_OK;
}

int TheoraVideoPlayer::GetWidth() const
{
    return m_stream ? m_stream->GetWidth() : 0;
}

int TheoraVideoPlayer::GetHeight() const
{
    return m_stream ? m_stream->GetHeight() : 0;
}

CVResultEnum TheoraVideoPlayer::Update(float dt, render::DynamicImage& image)
{
    if (!m_stream || m_finished)
        return CV_OK;
    m_elapsed += dt;
    // Clamped so that a long stall cannot overflow the count.
    const float ratio = m_elapsed / m_frameTime;
    // The test is written as !(ratio > 0) so that NaN also gives 0. With 0.04 s frames and 0.1 s
    // elapsed the ratio is 2.5, so two frames are due.
    const uint32_t due = !(ratio > 0) ? 0u
                         : ratio >= float(std::numeric_limits<uint32_t>::max())
                             ? std::numeric_limits<uint32_t>::max()
                             : uint32_t(ratio);
    if (due <= m_frameIndex)
        return CV_OK;
    for (;;)
    {
        if (const CVResultEnum result = m_stream->DecodeNextFrame(m_finished); result != CV_OK)
            return result;
        if (m_finished)
        {
            // The listener may delete this player: nothing of it is touched afterwards.
            if (m_listener)
                m_listener->OnVideoDone(this);
            return CV_OK;
        }
        // In that example frame 0 is only decoded, because later frames are predicted from earlier
        // ones, and frame 1 is shown.
        if (m_frameIndex == due - 1)
            if (const CVResultEnum result = ShowFrame(image); result != CV_OK)
                return result;
        if (++m_frameIndex >= due)
            return CV_OK;
    }
}

CVResultEnum TheoraVideoPlayer::ShowFrame(render::DynamicImage& image)
{
    const int width = image.GetWidth(), height = image.GetHeight();
    if (image.IsLockable())
    {
        int32_t reserved = 0, pitch = 0;
        void* pixels = nullptr;
        if (const CVResultEnum result = image.Lock(&reserved, &pitch, &pixels); result != CV_OK)
            return result;
        m_stream->ConvertToBGRA(pitch, static_cast<uint32_t*>(pixels), width, height);
        return image.UnLock();
    }
    if (width <= 0 || height <= 0)
        return CV_OK;
    const size_t size = size_t(width) * size_t(height);
    // m_scratchSize counts pixels, not bytes.
    if (size > m_scratchSize)
    {
        m_scratch = std::make_unique<uint32_t[]>(size);
        m_scratchSize = size;
    }
    m_stream->ConvertToBGRA(width * 4, m_scratch.get(), width, height);
    return image.Update(m_scratch.get());
}

} // namespace video
