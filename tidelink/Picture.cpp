/*
 * Decodes image files into device textures and draws parts of them, either as one texture or as
 * power-of-two tiles. Set only records device and path; Load decodes, uploads and fills the tile
 * list that Draw clips against. CAnimation holds one picture per frame and picks the current one
 * by page time, so Update has to run regularly for it to move. The device is borrowed and must
 * outlive the pictures, since Release hands their textures back to it.
 */
#include "tidelink/Picture.h"

#include "tidelink/Clock.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDImage.h"

#include <algorithm>
#include <cstring>

namespace tidelink
{
namespace
{

// Largest power of two not above n, and 1 for n below 2. Comparing with n / 2 instead of doubling
// first avoids overflow: for 100, p climbs to 64 and stops because 64 > 50.
KDint32 Floor2(KDint32 n)
{
    KDint32 p = 1;
    while (p <= n / 2)
        p *= 2;
    return p;
}

// Opened, probed and decoded to RGBA8888; null (the stream closed) with the message when any step
// fails. A picture the layer can probe but not decode or convert counts as missing: a textureless
// tile would be filled with the draw colour, a white box where the art should be.
// The decoded image may map the stream: the caller frees the image first, then closes the file.
KDImageATX* DecodeRgba(const char* path, KDint32& width, KDint32& height, KDFile*& file)
{
    file = kdFopen(path, "rb");
    if (!file)
    {
        kdLogMessagefKHR("[tidelink] error: unable to open image '%s'\n", path);
        return nullptr;
    }
    KDImageATX* info = kdGetImageInfoFromStreamATX(file);
    if (!info)
    {
        kdFclose(file);
        file = nullptr;
        kdLogMessagefKHR("[tidelink] error: unable to open image '%s'\n", path);
        return nullptr;
    }
    width = kdGetImageIntATX(info, KD_IMAGE_WIDTH_ATX);
    height = kdGetImageIntATX(info, KD_IMAGE_HEIGHT_ATX);
    kdFreeImageATX(info);
    // The probe has read from the stream, so the decoder must start again from the beginning.
    kdFseek(file, 0, KD_SEEK_SET);
    // The check that follows tests height before dividing the data size by it, so a zero height
    // cannot reach the division. Dividing instead of multiplying stride by height also avoids
    // overflow.
    KDImageATX* image = kdGetImageFromStreamATX(file, KD_IMAGE_FORMAT_RGBA8888_ATX, 0);
    // The pixels must be what the probe promised, or the tile copies would read past them.
    if (image && (kdGetImageIntATX(image, KD_IMAGE_WIDTH_ATX) != width ||
                  kdGetImageIntATX(image, KD_IMAGE_HEIGHT_ATX) != height || width <= 0 || height <= 0 ||
                  kdGetImageIntATX(image, KD_IMAGE_STRIDE_ATX) < width * 4 ||
                  kdGetImageIntATX(image, KD_IMAGE_DATASIZE_ATX) / height < kdGetImageIntATX(image, KD_IMAGE_STRIDE_ATX) ||
                  !kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX)))
    {
        kdFreeImageATX(image);
        image = nullptr;
    }
    if (!image)
    {
        kdFclose(file);
        file = nullptr;
        kdLogMessagefKHR("[tidelink] error: unable to load image '%s'\n", path);
    }
    return image;
}

} // namespace

// Covers the area without gaps or overlap, taking off a whole column or row each round. For 5 x 3
// the first column is 4 x 2 and 4 x 1, then 1 x 2 and 1 x 1 fill the last pixel column. A zero or
// negative side gives an empty list.
std::vector<STile> PowerOfTwoTiles(KDint32 width, KDint32 height)
{
    std::vector<STile> tiles;
    KDint32 x = 0, y = 0, w = width, h = height;
    while (w > 0 && h > 0)
    {
        const KDint32 mw = Floor2(w), mh = Floor2(h);
        tiles.push_back({x, y, mw, mh});
        // A wide main tile is followed down the rest of its column, a tall one along its row.
        const bool column = mw >= mh;
        KDint32 at = column ? y + mh : x + mw;
        for (KDint32 left = column ? h - mh : w - mw; left > 0;)
        {
            const KDint32 size = Floor2(left);
            tiles.push_back(column ? STile{x, at, mw, size} : STile{at, y, size, mh});
            at += size;
            left -= size;
        }
        if (column)
        {
            x += mw;
            w -= mw;
        }
        else
        {
            y += mh;
            h -= mh;
        }
    }
    return tiles;
}

CPicture::~CPicture()
{
    Release();
}

// The old textures are released before m_device changes, because they belong to the device that
// made them. Nothing is loaded here.
void CPicture::Set(IGraphicsDevice* device, const char* path)
{
    Release();
    m_device = device;
    m_path = path ? path : "";
}

// Device and path are kept, so Load can follow again.
void CPicture::Release()
{
    for (const STile& tile : m_tiles)
        if (tile.texture && m_device)
            m_device->ReleaseTexture(tile.texture);
    m_tiles.clear();
    m_width = 0;
    m_height = 0;
}

bool CPicture::Load()
{
    Release();
    if (!m_device)
        return false;
    KDint32 width = 0, height = 0;
    KDFile* file = nullptr;
    KDImageATX* image = DecodeRgba(m_path.c_str(), width, height, file);
    if (!image)
        return false;
    const auto* pixels = static_cast<const KDuint8*>(kdGetImagePointerATX(image, KD_IMAGE_POINTER_BUFFER_ATX));
    const KDsize stride = static_cast<KDsize>(kdGetImageIntATX(image, KD_IMAGE_STRIDE_ATX));
    const bool anySize = m_device->flags & IGraphicsDevice::kAnyTextureSize;
    std::vector<STile> tiles;
    // Rows without padding can go to the device straight from the decoded image; padded rows need
    // the copy below even when any size is allowed.
    if (anySize && stride == KDsize(width) * 4)
        tiles.push_back({0, 0, width, height, m_device->CreateTexture(width, height, pixels)});
    else
    {
        tiles = anySize ? std::vector<STile>{{0, 0, width, height, nullptr}} : PowerOfTwoTiles(width, height);
        // The first tile is the largest: one buffer serves them all.
        std::vector<KDuint8> buffer(KDsize(tiles.front().width) * KDsize(tiles.front().height) * 4);
        for (STile& tile : tiles)
        {
            // Rows are packed to the tile's own width, since the device expects no gaps. A tile at
            // (4, 2) starts reading at 2 strides plus 16 bytes.
            const KDsize row = KDsize(tile.width) * 4;
            for (KDint32 r = 0; r < tile.height; ++r)
                std::memcpy(buffer.data() + row * KDsize(r),
                            pixels + stride * KDsize(tile.y + r) + KDsize(tile.x) * 4, row);
            tile.texture = m_device->CreateTexture(tile.width, tile.height, buffer.data());
        }
    }
    // pixels points into the image, so it may be freed only after the last texture is made.
    kdFreeImageATX(image);
    kdFclose(file);
    // A tile the device refused would draw as a filled box; it is left out instead.
    for (const STile& tile : tiles)
        if (tile.texture)
            m_tiles.push_back(tile);
    // A partly refused picture is logged but still counts as loaded; only when no tile is left
    // does the size stay 0 and Load return false.
    if (m_tiles.size() != tiles.size())
        kdLogMessagefKHR("[tidelink] error: unable to load image '%s'\n", m_path.c_str());
    if (!m_tiles.empty())
    {
        m_width = width;
        m_height = height;
    }
    return !m_tiles.empty();
}

void CPicture::Draw(KDint32 x, KDint32 y, KDint32 srcX, KDint32 srcY, KDint32 width, KDint32 height,
                    KDuint32 colour) const
{
    if (!m_device)
        return;
    for (const STile& tile : m_tiles)
    {
        // Intersects the wanted part with the tile. A tile at x 64, 32 wide, and a part from 50,
        // 30 wide, share 64 to 80: that is drawn 14 pixels right of x, from column 0 of the tile,
        // 16 wide.
        const KDint32 left = std::max(tile.x, srcX), right = std::min(tile.x + tile.width, srcX + width);
        const KDint32 top = std::max(tile.y, srcY), bottom = std::min(tile.y + tile.height, srcY + height);
        if (left >= right || top >= bottom)
            continue;
        m_device->Draw(tile.texture, x + std::max(tile.x - srcX, 0), y + std::max(tile.y - srcY, 0), left - tile.x,
                       top - tile.y, right - left, bottom - top, colour);
    }
}

void CPicture::DrawTiled(KDint32 x, KDint32 y, KDint32 width, KDint32 height, KDint32 srcX, KDint32 srcY,
                         KDint32 srcWidth, KDint32 srcHeight, KDuint32 colour) const
{
    // A step of zero or less would keep the loops below from ending.
    if (srcWidth <= 0 || srcHeight <= 0)
        return;
    // Repeats the source part and cuts the last column and row to fit: a width of 25 with a part
    // of 10 draws 10, 10 and 5.
    for (KDint32 top = 0; top < height; top += srcHeight)
        for (KDint32 left = 0; left < width; left += srcWidth)
            Draw(x + left, y + top, srcX, srcY, std::min(srcWidth, width - left), std::min(srcHeight, height - top),
                 colour);
}

// Takes "path" or "path*ext:milliseconds". "star*.png:120" tries "star.png", "star0.png",
// "star1.png" and so on up to 99, at 120 ms a frame. Without a time the star is simply dropped and
// the one file is used. True means that a readable file was found, not that it decodes: frames
// only receive their path here.
bool CAnimation::Load(IGraphicsDevice* device, const char* given)
{
    Clear();
    std::string name = given ? given : "";
    bool timed = false;
    const size_t colon = name.find(':');
    if (colon != std::string::npos)
    {
        m_frameTime = static_cast<KDint32>(std::clamp(kdStrtol(name.c_str() + colon + 1, nullptr, 10), 0L, 0x7FFFFFFFL));
        name.resize(colon);
        timed = true;
    }
    const std::vector<std::string> pieces = Split(name, "*");
    std::vector<std::string> candidates;
    if (timed && pieces.size() >= 2)
    {
        for (int i = -1; i <= 99; ++i)
        {
            const std::string candidate = pieces[0] + (i >= 0 ? std::to_string(i) : "") + pieces[1];
            if (kdAccess(candidate.c_str(), KD_R_OK) != 0)
            {
                // The plain name and number 0 may be missing, so a series can start at 1; the
                // first gap from 1 on ends it.
                if (i > 0)
                    break;
                continue;
            }
            candidates.push_back(candidate);
        }
    }
    else
    {
        std::string joined;
        for (const std::string& piece : pieces)
            joined += piece;
        if (!joined.empty() && kdAccess(joined.c_str(), KD_R_OK) == 0)
            candidates.push_back(joined);
    }
    for (const std::string& candidate : candidates)
    {
        m_frames.push_back(std::make_unique<CPicture>());
        m_frames.back()->Set(device, candidate.c_str());
    }
    if (m_frames.empty())
        kdLogMessagefKHR("[tidelink] error: unable to load animated image '%s'\n", given ? given : "");
    Restart();
    return !m_frames.empty();
}

void CAnimation::Clear()
{
    m_frames.clear();
    m_frameTime = 0;
    m_elapsed = 0;
    m_current = 0;
}

void CAnimation::Restart()
{
    m_lastTime = PageTimeMilliseconds();
    m_elapsed = 0;
    m_current = 0;
}

void CAnimation::Update()
{
    const KDint64 now = PageTimeMilliseconds();
    m_elapsed += now - m_lastTime;
    m_lastTime = now;
    // At most one step per call, with the remainder kept: at 100 ms a frame, 350 ms elapsed moves
    // one frame on and leaves 50. A frame time of 0 holds the first frame.
    if (m_frames.size() >= 2 && m_frameTime > 0 && m_elapsed > m_frameTime)
    {
        m_elapsed %= m_frameTime;
        m_current = (m_current + 1) % m_frames.size();
    }
}

const CPicture& CAnimation::Current() const
{
    // Callers get a valid reference even without frames; the shared empty picture has no tiles, so
    // drawing it does nothing.
    static const CPicture empty;
    return m_frames.empty() ? empty : *m_frames[std::min(m_current, m_frames.size() - 1)];
}

} // namespace tidelink
