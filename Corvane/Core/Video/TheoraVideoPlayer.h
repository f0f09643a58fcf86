#pragma once

#include "Corvane/Core/Base/NoCopy.h"
#include "Corvane/Core/Base/Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace render
{
class DynamicImage;
}

namespace video
{

class TheoraVideoPlayer;
class TheoraVideoStream;

class TheoraVideoListener
{
public:
    virtual ~TheoraVideoListener() = default;
    // The video has no more frames. Called once per played video from inside Update; the listener
    // may delete the player here.
    virtual void OnVideoDone(TheoraVideoPlayer* player) = 0;
};

// Plays an Ogg Theora file once into a dynamic image, paced by the time the caller passes to
// Update: frame k is shown once (k + 1) frame times have passed since Open. Audio is ignored.
class TheoraVideoPlayer : public base::NoCopy
{
public:
    explicit TheoraVideoPlayer(TheoraVideoListener* listener);
    ~TheoraVideoPlayer();

    // Opens the file through the file manager and reads its headers; 1 when it is missing or has
    // no readable Theora stream. A failed Open leaves the player finished, so Update does nothing.
    CVResultEnum Open(const std::wstring& path);

    // Advances the clock and writes the last due frame into the image (clipped to the image). Frames
    // due but not shown are decoded only. 0, or the first failure of the decoder or the image.
    CVResultEnum Update(float dt, render::DynamicImage& image);

    // The coded frame size, the size the image should have; 0 before the first Open.
    int GetWidth() const;
    int GetHeight() const;

    bool IsFinished() const { return m_finished; }
    float GetFrameTime() const { return m_frameTime; }
    uint32_t GetFrameIndex() const { return m_frameIndex; }
    const TheoraVideoStream* GetStream() const { return m_stream.get(); }

private:
    CVResultEnum ShowFrame(render::DynamicImage& image);

    TheoraVideoListener* m_listener;
    std::unique_ptr<TheoraVideoStream> m_stream;
    float m_frameTime = 0.06f;
    float m_elapsed = 0;
    uint32_t m_frameIndex = 0;
    bool m_finished = true;
    // For images that cannot be locked: one frame of pixels, grown only when an image is larger.
    std::unique_ptr<uint32_t[]> m_scratch;
    size_t m_scratchSize = 0;
};

} // namespace video
