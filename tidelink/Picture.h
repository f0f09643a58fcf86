#pragma once

// Images of the native pages. A picture turns one image file into the device's textures: one
// texture when the device takes any size, else power-of-two tiles that together cover the image,
// and draws any part of it through the overlapping tiles. An animation is a list of pictures named
// by a pattern "prefix*suffix:ms"; a still image is an animation of one frame. Pictures keep their
// textures until they are released, set again or destroyed; the device must outlive them.

#include "tidelink/PageInterface.h"

#include <memory>
#include <string>
#include <vector>

namespace tidelink
{

struct STile
{
    KDint32 x;
    KDint32 y;
    KDint32 width;
    KDint32 height;
    void* texture = nullptr;
};

// The tiles (position and size inside the image, no texture) that cover width x height.
std::vector<STile> PowerOfTwoTiles(KDint32 width, KDint32 height);

class CPicture
{
public:
    CPicture() = default;
    CPicture(const CPicture&) = delete;
    CPicture& operator=(const CPicture&) = delete;
    virtual ~CPicture();

    // Releases what was loaded and remembers device and path; nothing is read yet.
    void Set(IGraphicsDevice* device, const char* path);
    void Release();
    // True when the picture has tiles afterwards. A file that does not open or decode leaves it
    // empty with one log line.
    bool Load();
    // The width x height part at (srcX, srcY) drawn with its corner at (x, y).
    void Draw(KDint32 x, KDint32 y, KDint32 srcX, KDint32 srcY, KDint32 width, KDint32 height,
              KDuint32 colour) const;

    // The width x height rectangle at (x, y) filled with copies of the source part, row by row; the
    // last column and row are cut to fit.
    void DrawTiled(KDint32 x, KDint32 y, KDint32 width, KDint32 height, KDint32 srcX, KDint32 srcY, KDint32 srcWidth,
                   KDint32 srcHeight, KDuint32 colour) const;

    KDint32 Width() const { return m_width; }
    KDint32 Height() const { return m_height; }
    const std::string& Path() const { return m_path; }
    const std::vector<STile>& Tiles() const { return m_tiles; }

private:
    IGraphicsDevice* m_device = nullptr;
    std::string m_path;
    KDint32 m_width = 0;
    KDint32 m_height = 0;
    std::vector<STile> m_tiles;
};

class CAnimation
{
public:
    CAnimation() = default;
    CAnimation(const CAnimation&) = delete;
    CAnimation& operator=(const CAnimation&) = delete;
    virtual ~CAnimation() = default;

    // Replaces the frames by those the name finds (set, not loaded: the caller queues them).
    // False, with a log line, when none was found.
    bool Load(IGraphicsDevice* device, const char* name);
    void Clear();
    // The frame timer: at most one frame forward per call.
    void Update();
    // The timer from now on; the first frame shows again.
    void Restart();

    // The current frame, or an empty picture when there are none.
    const CPicture& Current() const;
    CPicture* Frame(size_t index) { return m_frames[index].get(); }
    size_t FrameCount() const { return m_frames.size(); }
    size_t CurrentIndex() const { return m_current; }
    KDint32 FrameTime() const { return m_frameTime; }
    KDint64 Elapsed() const { return m_elapsed; }

private:
    KDint64 m_lastTime = 0;
    KDint64 m_elapsed = 0;
    size_t m_current = 0;
    std::vector<std::unique_ptr<CPicture>> m_frames;
    KDint32 m_frameTime = 0;
};

} // namespace tidelink
