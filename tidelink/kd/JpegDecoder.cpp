/*
 * Decodes 8-bit sequential Huffman JPEG data into packed grey or RGB rows, in two stages. Decode
 * walks the marker segments: table segments fill the quantisation and Huffman tables, Frame sizes
 * one plane per component, and Scan decodes block after block into those planes. GetImage then
 * enlarges subsampled planes and converts the colours, so it has to come after Decode, but no
 * longer needs the input data. The segment readers and the bit reader share one cursor, m_pos with
 * m_size bytes left, and m_length counts what remains of the current segment. Errors collect in
 * m_error, which ends the marker loop, with kScanDone as the normal way out.
 */
#include "tidelink/kd/JpegDecoder.h"

#include <algorithm>
#include <cstring>

namespace kd
{

namespace
{

// One entry for each value of the next 16 bits, the longest a code can be, so a single lookup
// finds any code.
constexpr int kTableSize = 65536;

// Turns a coefficient's place in the file into its row-major place in the block: number 2 goes to
// 8, the start of the second row.
const uint8_t kZigZag[64] = {0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
                             41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
                             30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

constexpr int W1 = 2841;
constexpr int W2 = 2676;
constexpr int W3 = 2408;
constexpr int W5 = 1609;
constexpr int W6 = 1108;
constexpr int W7 = 565;

uint8_t Clip(int64_t x) { return x < 0 ? 0 : x > 255 ? 255 : static_cast<uint8_t>(x); }
uint8_t Clamp255(int x) { return static_cast<uint8_t>(std::min(std::max(x, 0), 255)); }

// Far beyond any coefficient of a valid file.
constexpr int64_t kCoefficientLimit = int64_t(1) << 24;

// With coefficients held to this range, the products and sums of both transform passes stay well
// inside 64 bits.
int64_t Bounded(int64_t v) { return std::clamp(v, -kCoefficientLimit, kCoefficientLimit); }

// 64-bit arithmetic: a hostile file's coefficients must not overflow; valid ones give the same
// results as 32 bits would.
void IdctRow(int64_t* x)
{
    // Only the first value is set, as happens in many rows. The full path would give the same: (x
    // * 2048 + 128) >> 8 is x * 8.
    if (!(x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]))
    {
        const int64_t v = x[0] * 8;
        for (int i = 0; i < 8; ++i)
            x[i] = v;
        return;
    }
    // The added 128 is half of 256, so the shifts by 8 at the end round to nearest.
    const int64_t a = x[0] * 2048 + 128;
    const int64_t b = x[4] * 2048;
    int64_t t = W7 * (x[1] + x[7]);
    const int64_t p1 = t + (W1 - W7) * x[1];
    const int64_t p7 = t - (W1 + W7) * x[7];
    t = W3 * (x[5] + x[3]);
    const int64_t p5 = t - (W3 - W5) * x[5];
    const int64_t p3 = t - (W3 + W5) * x[3];
    const int64_t s0 = a + b;
    const int64_t d0 = a - b;
    t = W6 * (x[2] + x[6]);
    const int64_t q6 = t - (W2 + W6) * x[6];
    const int64_t q2 = t + (W2 - W6) * x[2];
    const int64_t e1 = p1 + p5, e4 = p1 - p5, e6 = p7 + p3, e5 = p7 - p3;
    const int64_t f7 = s0 + q2, f8 = s0 - q2, f3 = d0 + q6, f0 = d0 - q6;
    const int64_t g2 = (181 * (e4 + e5) + 128) >> 8;
    const int64_t g4 = (181 * (e4 - e5) + 128) >> 8;
    x[0] = (f7 + e1) >> 8;
    x[1] = (f3 + g2) >> 8;
    x[2] = (f0 + g4) >> 8;
    x[3] = (f8 + e6) >> 8;
    x[4] = (f8 - e6) >> 8;
    x[5] = (f0 - g4) >> 8;
    x[6] = (f3 - g2) >> 8;
    x[7] = (f7 - e1) >> 8;
}

// Second pass, to be run after all eight rows are done. It reads one column of the block and
// writes finished samples down the plane, adding 128 because the coefficients describe values
// centred on 0.
void IdctColumn(const int64_t* block, uint8_t* out, int stride)
{
    int64_t x[8];
    for (int i = 0; i < 8; ++i)
        x[i] = block[i * 8];
    if (!(x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]))
    {
        // A block with just a first coefficient of 80 has 640 across its first row after the row
        // pass; each column then gives (640 + 32) >> 6 = 10, and 138 as the sample.
        const uint8_t v = Clip(((x[0] + 32) >> 6) + 128);
        for (int i = 0; i < 8; ++i)
            out[i * stride] = v;
        return;
    }
    // The factor is 256 here and not 2048, which is why the products below are shifted down by 3
    // to match. 8192 is half of 1 << 14 and rounds the last shift.
    const int64_t a = x[0] * 256 + 8192;
    const int64_t b = x[4] * 256;
    int64_t t = W7 * (x[1] + x[7]) + 4;
    const int64_t p1 = (t + (W1 - W7) * x[1]) >> 3;
    const int64_t p7 = (t - (W1 + W7) * x[7]) >> 3;
    t = W3 * (x[5] + x[3]) + 4;
    const int64_t p5 = (t - (W3 - W5) * x[5]) >> 3;
    const int64_t p3 = (t - (W3 + W5) * x[3]) >> 3;
    const int64_t s0 = a + b;
    const int64_t d0 = a - b;
    t = W6 * (x[2] + x[6]) + 4;
    const int64_t q6 = (t - (W2 + W6) * x[6]) >> 3;
    const int64_t q2 = (t + (W2 - W6) * x[2]) >> 3;
    const int64_t e1 = p1 + p5, e4 = p1 - p5, e6 = p7 + p3, e5 = p7 - p3;
    const int64_t f7 = s0 + q2, f8 = s0 - q2, f3 = d0 + q6, f0 = d0 - q6;
    const int64_t g2 = (181 * (e4 + e5) + 128) >> 8;
    const int64_t g4 = (181 * (e4 - e5) + 128) >> 8;
    const int64_t results[8] = {f7 + e1, f3 + g2, f0 + g4, f8 + e6, f8 - e6, f0 - g4, f3 - g2, f7 - e1};
    for (int i = 0; i < 8; ++i)
        out[i * stride] = Clip((results[i] >> 14) + 128);
}

// The line of a plane enlarged by 2^shift across, nearest neighbour.
void Widen(const uint8_t* __restrict row, uint8_t* __restrict wide, int width, int shift)
{
    if (shift == 1)
    {
        for (int x = 0; x + 1 < width; x += 2)
            wide[x] = wide[x + 1] = row[x >> 1];
        // The loop above writes pairs, so an odd width leaves one sample: with width 5 it fills 0
        // to 3, and wide[4] comes from row[2].
        if (width & 1)
            wide[width - 1] = row[(width - 1) >> 1];
        return;
    }
    for (int x = 0; x < width; ++x)
        wide[x] = row[x >> shift];
}

// YCbCr to RGB in fixed point with 8 fraction bits. Luma 100, blue 128 and red 228 give v = 25728
// and cr = 100, so red is 61628 >> 8 = 240, green 7428 >> 8 = 29 and blue 100. Sums outside a byte
// are clamped.
void ColourRow(const uint8_t* __restrict luma, const uint8_t* __restrict blue, const uint8_t* __restrict red,
               uint8_t* __restrict out, int width)
{
    for (int x = 0; x < width; ++x)
    {
        const int v = (luma[x] << 8) + 128;
        const int cb = blue[x] - 128;
        const int cr = red[x] - 128;
        out[3 * x] = Clamp255((v + 359 * cr) >> 8);
        out[3 * x + 1] = Clamp255((v - 88 * cb - 183 * cr) >> 8);
        out[3 * x + 2] = Clamp255((v + 454 * cb) >> 8);
    }
}

bool PowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

} // namespace

JpegDecoder::JpegDecoder() = default;
JpegDecoder::~JpegDecoder() = default;

// Returns false so that callers can write return Fail(...). A later error replaces an earlier one.
bool JpegDecoder::Fail(int error)
{
    m_error = error;
    return false;
}

// Moves the cursor and keeps the segment count in step, stopping it at 0 because this is also used
// between segments. Nothing moves when too few bytes are left.
bool JpegDecoder::Skip(size_t count)
{
    if (count > m_size)
        return Fail(kSyntax);
    m_pos += count;
    m_size -= count;
    m_length = m_length > count ? m_length - count : 0;
    return true;
}

// Reads a segment's length; m_length is then the bytes after it.
bool JpegDecoder::SegmentLength()
{
    if (m_size < 2)
        return Fail(kSyntax);
    const size_t length = static_cast<size_t>(Get16(m_pos));
    // The length includes its own two bytes, so 17 leaves 15. Since it may not exceed the data
    // left, the segment readers need to check just m_length before they read.
    if (length < 2 || length > m_size)
        return Fail(kSyntax);
    m_length = length;
    return Skip(2);
}

bool JpegDecoder::Frame()
{
    if (!SegmentLength())
        return false;
    if (m_length < 6)
        return Fail(kSyntax);
    if (m_pos[0] != 8)
        return Fail(kUnsupported);
    m_height = Get16(m_pos + 1);
    m_width = Get16(m_pos + 3);
    m_components = m_pos[5];
    if (m_components != 1 && m_components != 3)
        return Fail(kUnsupported);
    if (m_length < size_t(6 + 3 * m_components))
        return Fail(kSyntax);
    // No image without a size: the height from a later marker is not supported.
    if (m_width == 0 || m_height == 0)
        return Fail(kSyntax);
    Skip(6);
    int ssxmax = 0;
    int ssymax = 0;
    for (int i = 0; i < m_components; ++i)
    {
        Component& c = m_comp[i];
        c.id = m_pos[0];
        // Horizontal factor in the high four bits, vertical in the low: 0x21 means 2 across and 1
        // down.
        c.ssx = m_pos[1] >> 4;
        c.ssy = m_pos[1] & 15;
        if (!c.ssx || !c.ssy)
            return Fail(kSyntax);
        // Shifts enlarges planes by doubling, so other factors could not be shown at the right
        // size.
        if (!PowerOfTwo(c.ssx) || !PowerOfTwo(c.ssy))
            return Fail(kUnsupported);
        c.qtable = m_pos[2];
        if (c.qtable > 3)
            return Fail(kSyntax);
        // Noted for ScanHeader, since the quantisation table itself may still follow the frame in
        // the file.
        m_qtUsed |= 1u << c.qtable;
        Skip(3);
        ssxmax = std::max(ssxmax, c.ssx);
        ssymax = std::max(ssymax, c.ssy);
    }
    // With a single component the factors have no other plane to relate to; taking them as 1 makes
    // each unit one 8 x 8 block.
    if (m_components == 1)
        m_comp[0].ssx = m_comp[0].ssy = ssxmax = ssymax = 1;
    m_mbSizeX = ssxmax * 8;
    m_mbSizeY = ssymax * 8;
    // Rounded up to whole units: a width of 100 with units of 16 gives 7.
    m_mbWidth = (m_width + m_mbSizeX - 1) / m_mbSizeX;
    m_mbHeight = (m_height + m_mbSizeY - 1) / m_mbSizeY;
    // Checked before the planes are allocated, so a small file cannot ask for huge ones.
    if (uint32_t(m_width) > kMaxSide || uint32_t(m_height) > kMaxSide ||
        uint64_t(m_width) * m_height * m_components > kMaxPixelBytes)
        return Fail(kNoMemory);
    for (int i = 0; i < m_components; ++i)
    {
        Component& c = m_comp[i];
        // The width is what the picture uses, the stride what the blocks fill. For a width of 101
        // and a half-width plane, the width is 51 while 7 units of 16 give a stride of 56, so
        // blocks at the right edge have room.
        c.width = (m_width * c.ssx + ssxmax - 1) / ssxmax;
        c.height = (m_height * c.ssy + ssymax - 1) / ssymax;
        c.stride = m_mbWidth * m_mbSizeX * c.ssx / ssxmax;
        if ((c.width < 3 && c.ssx != ssxmax) || (c.height < 3 && c.ssy != ssymax))
            return Fail(kUnsupported);
        const uint64_t rows = uint64_t(m_mbHeight) * m_mbSizeY * c.ssy / ssymax;
        // Emptied first so that a second frame segment does not keep old samples; resize fills
        // just the elements it adds. The value 128 is what blocks that are not reached will show.
        c.pixels.clear();
        c.pixels.resize(uint64_t(c.stride) * rows, 128);
    }
    return Skip(m_length);
}

bool JpegDecoder::HuffmanTables()
{
    if (!SegmentLength())
        return false;
    if (m_vlc.empty())
        m_vlc.assign(4 * kTableSize, Code{0, 0});
    while (m_length >= 17)
    {
        const int byte = m_pos[0];
        // Leaves bits 0, 1 and 4 for the table number and class; numbers 2 and 3 are then refused
        // as unsupported.
        if (byte & 0xEC)
            return Fail(kSyntax);
        if (byte & 0x02)
            return Fail(kUnsupported);
        // Folds the class bit down next to the number: 0x00, 0x01, 0x10 and 0x11 become 0, 1, 2
        // and 3. DC tables are thus 0 and 1, AC tables 2 and 3, as ScanHeader expects.
        const int table = (byte | (byte >> 3)) & 3;
        uint8_t counts[16];
        std::memcpy(counts, m_pos + 1, 16);
        Skip(17);
        Code* vlc = m_vlc.data() + table * kTableSize;
        int remain = kTableSize;
        int spread = kTableSize;
        for (int length = 1; length <= 16; ++length)
        {
            // A code of n bits is followed by 16 - n bits of anything, so it fills 2^(16 - n)
            // entries; one of 3 bits fills 8192.
            spread >>= 1;
            const int count = counts[length - 1];
            if (!count)
                continue;
            if (m_length < size_t(count))
                return Fail(kSyntax);
            // Takes off the entries this length will fill before any are written. A negative rest
            // means more codes than 16 bits can tell apart, and writing them would run past the
            // table.
            remain -= count << (16 - length);
            if (remain < 0)
                return Fail(kSyntax);
            for (int i = 0; i < count; ++i)
            {
                const Code code{static_cast<uint8_t>(length), m_pos[i]};
                for (int j = 0; j < spread; ++j)
                    *vlc++ = code;
            }
            Skip(count);
        }
        // Marks the entries no code reaches, which GetVlc reports as an error. Clearing them
        // matters when a table is defined a second time.
        while (remain-- > 0)
            (vlc++)->bits = 0;
    }
    if (m_length)
        return Fail(kSyntax);
    return true;
}

bool JpegDecoder::QuantisationTables()
{
    if (!SegmentLength())
        return false;
    while (m_length >= 65)
    {
        const int table = m_pos[0];
        // Refuses table numbers above 3 and, in the high four bits, tables of 16-bit values.
        if (table & 0xFC)
            return Fail(kSyntax);
        m_qtAvailable |= 1u << table;
        // Kept in the file's order; DecodeBlock therefore indexes it by position and not through
        // kZigZag.
        std::memcpy(m_qtab[table], m_pos + 1, 64);
        Skip(65);
    }
    if (m_length)
        return Fail(kSyntax);
    return true;
}

bool JpegDecoder::RestartInterval()
{
    if (!SegmentLength())
        return false;
    if (m_length < 2)
        return Fail(kSyntax);
    // An interval of 0 means no restart markers, and Scan tests for that.
    m_restartInterval = Get16(m_pos);
    return Skip(m_length);
}

// Returns the next bits without using them up. At most 15 bits are left when more are fetched and
// a pass adds up to 16, so the buffer holds no more than 31.
int JpegDecoder::ShowBits(int bits)
{
    while (m_bufBits < bits)
    {
        if (m_size == 0)
        {
            // Past the end of the data the reader supplies 1 bits and sets no error, so a lookup
            // can still ask for 16 bits when the last code is shorter.
            m_buf = (m_buf << 8) | 0xFF;
            m_bufBits += 8;
            continue;
        }
        const uint8_t byte = *m_pos++;
        --m_size;
        m_bufBits += 8;
        m_buf = (m_buf << 8) | byte;
        if (byte != 0xFF)
            continue;
        if (m_size == 0)
        {
            Fail(kSyntax);
            continue; // the rest reads as 1 bits; the failure ends the scan
        }
        const uint8_t marker = *m_pos++;
        --m_size;
        // After an FF byte, 00 or another FF is dropped and the FF stays as data. The end marker
        // D9 discards the rest of the input, so later reads get 1 bits.
        if (marker == 0xD9)
            m_size = 0;
        else if (marker != 0x00 && marker != 0xFF)
        {
            if ((marker & 0xF8) != 0xD0)
            {
                Fail(kSyntax);
                continue;
            }
            // A restart marker goes into the buffer whole, so that Scan can read it with
            // GetBits(16).
            m_buf = (m_buf << 8) | marker;
            m_bufBits += 8;
        }
    }
    // Bits already used stay above the wanted ones in the buffer; the mask removes them.
    return static_cast<int>((m_buf >> (m_bufBits - bits)) & ((1u << bits) - 1));
}

void JpegDecoder::SkipBits(int bits)
{
    if (m_bufBits < bits)
        ShowBits(bits);
    m_bufBits -= bits;
}

int JpegDecoder::GetBits(int bits)
{
    const int value = ShowBits(bits);
    SkipBits(bits);
    return value;
}

// Looks at 16 bits but uses up just the code's own length. The low four bits of the symbol then
// say how many further bits hold the value; with none the value is 0.
int JpegDecoder::GetVlc(const Code* table, uint8_t* symbol)
{
    const Code& code = table[ShowBits(16)];
    if (!code.bits)
    {
        Fail(kSyntax);
        return 0;
    }
    SkipBits(code.bits);
    if (symbol)
        *symbol = code.symbol;
    const int bits = code.symbol & 15;
    if (!bits)
        return 0;
    int value = GetBits(bits);
    // Values whose top bit is clear stand for negatives: of 3 bits, 5 stays 5, while 2 becomes 2 -
    // 8 + 1 = -5.
    if (value < (1 << (bits - 1)))
        value += (-1 * (1 << bits)) + 1;
    return value;
}

bool JpegDecoder::DecodeBlock(Component& c, uint8_t* out)
{
    const uint8_t* q = m_qtab[c.qtable];
    std::memset(m_block, 0, sizeof m_block);
    // The file holds the difference from the previous block of the same component, so blocks must
    // be decoded in order.
    c.dcpred = static_cast<int>(Bounded(int64_t(c.dcpred) + GetVlc(m_vlc.data() + c.dctable * kTableSize, nullptr)));
    m_block[0] = Bounded(int64_t(c.dcpred) * q[0]);
    int position = 0;
    do
    {
        uint8_t symbol = 0;
        const int value = GetVlc(m_vlc.data() + c.actable * kTableSize, &symbol);
        // Also catches a failure of the first lookup above, since m_error stays set.
        if (m_error)
            return false;
        if (!symbol)
            break;
        if (!(symbol & 0x0F) && symbol != 0xF0)
            return Fail(kSyntax);
        // The high four bits count the zeros before this value: 0x23 at position 0 skips two and
        // lands on 3. 0xF0 moves on by 16 and stores a 0, as its value has no bits.
        position += (symbol >> 4) + 1;
        if (position > 63)
            return Fail(kSyntax);
        m_block[kZigZag[position]] = Bounded(int64_t(value) * q[position]);
    } while (position < 63);
    if (m_error)
        return false;
    // Rows are transformed in place, and the columns then read those results, so all rows have to
    // be finished first.
    for (int row = 0; row < 64; row += 8)
        IdctRow(m_block + row);
    for (int column = 0; column < 8; ++column)
        IdctColumn(m_block + column, out + column, c.stride);
    return true;
}

bool JpegDecoder::ScanHeader()
{
    if (!SegmentLength())
        return false;
    if (m_length < size_t(4 + 2 * m_components))
        return Fail(kSyntax);
    if (m_components == 0)
        return Fail(kSyntax); // a scan before any frame
    // One scan has to carry all the components together; files with a scan for each are not
    // supported.
    if (m_pos[0] != m_components)
        return Fail(kUnsupported);
    Skip(1);
    for (int i = 0; i < m_components; ++i)
    {
        Component& c = m_comp[i];
        if (m_pos[0] != c.id || (m_pos[1] & 0xEE))
            return Fail(kSyntax);
        c.dctable = m_pos[1] >> 4;
        // AC tables live in places 2 and 3 of m_vlc, so 0x11 selects table 1 for DC and 3 for AC.
        c.actable = (m_pos[1] & 1) | 2;
        Skip(2);
    }
    // The scan must cover all 64 coefficients at full precision in one go, which rules out
    // progressive files.
    if (m_pos[0] || m_pos[1] != 63 || m_pos[2])
        return Fail(kUnsupported);
    // A table never defined would decode to noise.
    if (m_qtUsed & ~m_qtAvailable)
        return Fail(kSyntax);
    // Without any Huffman segment the lookups would read an empty vector; zeroed entries make them
    // fail as unknown codes instead.
    if (m_vlc.empty())
        m_vlc.assign(4 * kTableSize, Code{0, 0});
    return Skip(m_length);
}

bool JpegDecoder::Scan()
{
    if (!ScanHeader())
        return false;
    // Set before the first block, so that a scan that breaks off still yields the blocks decoded
    // so far.
    m_decoded = true;
    int restartCount = m_restartInterval;
    int nextRestart = 0;
    for (int mby = 0; mby < m_mbHeight; ++mby)
        for (int mbx = 0; mbx < m_mbWidth; ++mbx)
        {
            for (int i = 0; i < m_components; ++i)
            {
                Component& c = m_comp[i];
                for (int sby = 0; sby < c.ssy; ++sby)
                    for (int sbx = 0; sbx < c.ssx; ++sbx)
                    {
                        // Counts in blocks, then times 8 for samples: in a plane with stride 112
                        // and two blocks down per unit, the second row of units starts at 2 * 112
                        // * 8 = 1792, which is sample row 16.
                        const size_t offset =
                            ((size_t(mby) * c.ssy + sby) * c.stride + size_t(mbx) * c.ssx + sbx) * 8;
                        if (!DecodeBlock(c, c.pixels.data() + offset))
                            return false;
                    }
            }
            // No restart marker is expected after the final unit, even when the interval ends
            // there.
            const bool last = mby == m_mbHeight - 1 && mbx == m_mbWidth - 1;
            if (m_restartInterval && --restartCount == 0 && !last)
            {
                ByteAlign();
                const int marker = GetBits(16);
                // The markers count from 0 to 7 and start over, so one out of turn means that data
                // was lost.
                if (m_error || (marker & 0xFFF8) != 0xFFD0 || (marker & 7) != nextRestart)
                    return Fail(kSyntax);
                nextRestart = (nextRestart + 1) & 7;
                restartCount = m_restartInterval;
                // After a restart the DC differences count from 0 again.
                for (Component& c : m_comp)
                    c.dcpred = 0;
            }
        }
    // Stops the marker loop in Decode, which turns this into kOk; anything after the first
    // complete scan is not read.
    return Fail(kScanDone);
}

int JpegDecoder::Decode(const uint8_t* data, size_t size)
{
    *this = JpegDecoder();
    m_pos = data;
    m_size = size & 0x7FFFFFFF;
    if (!data || m_size < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return m_error = kNotJpeg;
    Skip(2);
    while (!m_error)
    {
        if (m_size < 2 || m_pos[0] != 0xFF)
        {
            Fail(kSyntax);
            break;
        }
        const uint8_t marker = m_pos[1];
        Skip(2);
        switch (marker)
        {
        // The results are ignored here because each handler records its failure in m_error, which
        // the loop tests.
        case 0xC0: Frame(); break;
        case 0xC4: HuffmanTables(); break;
        case 0xDB: QuantisationTables(); break;
        case 0xDD: RestartInterval(); break;
        case 0xDA: Scan(); break;
        case 0xFE: SegmentLength() && Skip(m_length); break;
        default:
            // Application segments are passed over unread, so three components are taken as YCbCr
            // whatever such a segment may say.
            if ((marker & 0xF0) == 0xE0)
                SegmentLength() && Skip(m_length);
            else
                Fail(kUnsupported);
        }
    }
    if (m_error == kScanDone)
        m_error = kOk;
    // Planes without a scan hold nothing but the grey fill, so their memory is given back.
    if (!m_decoded)
        for (Component& c : m_comp)
            c.pixels = {};
    return m_error;
}

bool JpegDecoder::Shifts(const Component& c, int* sx, int* sy)
{
    // Nearest-neighbour enlargement: the plane doubled until it covers the image, read in place.
    *sx = *sy = 0;
    // A size of 0 stays 0 however often it is doubled, and the loops below would not end.
    if (c.width <= 0 || c.height <= 0)
        return Fail(kPlaneTooSmall);
    // A plane 51 wide for an image of 101 is doubled once, to 102, which covers it.
    while ((int64_t(c.width) << *sx) < m_width)
        ++*sx;
    while ((int64_t(c.height) << *sy) < m_height)
        ++*sy;
    return true;
}

bool JpegDecoder::Convert(uint8_t* out)
{
    int sx[3] = {};
    int sy[3] = {};
    for (int i = 0; i < m_components; ++i)
        if (!Shifts(m_comp[i], &sx[i], &sy[i]))
            return false;
    if (m_components == 3)
    {
        // Each plane's row enlarged into a line first, so that the colour loop reads straight lines.
        std::vector<uint8_t> lines(size_t(m_width) * 3);
        for (int y = 0; y < m_height; ++y)
        {
            const uint8_t* line[3];
            for (int i = 0; i < 3; ++i)
            {
                const Component& c = m_comp[i];
                // Dropping the low bits of y repeats each plane row 2^sy times.
                const uint8_t* row = c.pixels.data() + size_t(y >> sy[i]) * c.stride;
                if (sx[i] == 0)
                {
                    // A plane of full width needs no copy and is read where it is.
                    line[i] = row;
                    continue;
                }
                uint8_t* wide = lines.data() + size_t(i) * m_width;
                Widen(row, wide, m_width, sx[i]);
                line[i] = wide;
            }
            ColourRow(line[0], line[1], line[2], out, m_width);
            out += size_t(m_width) * 3;
        }
        return true;
    }
    const Component& grey = m_comp[0];
    for (int y = 0; y < m_height; ++y)
    {
        // Copied row by row because the plane's stride may be wider than the image: a width of 100
        // has a stride of 104.
        const uint8_t* row = grey.pixels.data() + size_t(y >> sy[0]) * grey.stride;
        uint8_t* o = out + size_t(y) * m_width;
        if (sx[0] == 0)
            std::memcpy(o, row, m_width);
        else
            for (int x = 0; x < m_width; ++x)
                o[x] = row[x >> sx[0]];
    }
    return true;
}

// With a destination, which must have room for GetImageSize() bytes, the pixels go there; with
// null they go to a buffer the decoder keeps, converted once and returned again by later calls.
// That pointer is good until the next Decode or the decoder's end.
const uint8_t* JpegDecoder::GetImage(uint8_t* destination)
{
    if (!m_decoded)
    {
        m_error = kNotDecoded;
        return nullptr;
    }
    if (destination)
    {
        if (!m_image.empty())
        {
            std::memcpy(destination, m_image.data(), m_image.size());
            return destination;
        }
        return Convert(destination) ? destination : nullptr;
    }
    if (m_image.empty())
    {
        m_image.resize(GetImageSize());
        if (!Convert(m_image.data()))
        {
            // Emptied again because a buffer with any size counts as a finished image on the next
            // call.
            m_image.clear();
            return nullptr;
        }
    }
    return m_image.data();
}

} // namespace kd
