// The 7z reader: the signature header, the header (plain or itself compressed), its streams and
// files, and the decoding of one block through zlib (Deflate) or liblzma (LZMA, LZMA2 and the
// branch and delta filters). Blocks whose coders take several streams (BCJ2) or a password are
// listed but do not open.
#include "tidelink/kd/Archive.h"
#include "tidelink/kd/KDFormat.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace kd
{

namespace
{

constexpr KDuint8 kSignature[6] = {'7', 'z', 0xBC, 0xAF, 0x27, 0x1C};
// Fixed start of an archive: after the signature, a CRC at byte 8 covers bytes 12 to 31, which
// hold the header's offset (12), size (20) and CRC (28). Header and pack offsets count from the
// end of these 32 bytes.
constexpr KDsize kSignatureHeaderSize = 32;
// Reads of the archive are cut into pieces of this size.
constexpr KDsize kReadPiece = 32768;
// More records than this in one header is not an archive anyone made.
constexpr KDuint64 kMostRecords = 1u << 20;

// Tags that introduce the header's sections and fields; kEnd closes a list of them. They are
// compared as full 64-bit numbers, so ReadHeader can use ~0 as a tag that matches none.
enum Property : KDuint64
{
    kEnd = 0x00,
    kHeader = 0x01,
    kArchiveProperties = 0x02,
    kAdditionalStreamsInfo = 0x03,
    kMainStreamsInfo = 0x04,
    kFilesInfo = 0x05,
    kPackInfo = 0x06,
    kUnpackInfo = 0x07,
    kSubStreamsInfo = 0x08,
    kSize = 0x09,
    kCrc = 0x0A,
    kFolder = 0x0B,
    kCodersUnpackSize = 0x0C,
    kNumUnpackStream = 0x0D,
    kEmptyStream = 0x0E,
    kEmptyFile = 0x0F,
    kName = 0x11,
    kMTime = 0x14,
    kEncodedHeader = 0x17,
};

KDuint64 Le64(const KDuint8* p)
{
    return Le32(p) | static_cast<KDuint64>(Le32(p + 4)) << 32;
}

KDuint32 Crc(const KDuint8* data, KDsize size)
{
    return static_cast<KDuint32>(crc32(0, data, static_cast<uInt>(size)));
}

// Reads the header's bytes; any read past the end clears ok and answers 0 from then on.
struct Cursor
{
    // Points into bytes the caller owns; they must outlive the cursor and the pointers Take gives
    // out.
    const KDuint8* p;
    KDsize left;
    bool ok = true;

    KDuint8 Byte()
    {
        if (!ok || left == 0)
            return Fail();
        --left;
        return *p++;
    }
    // The 7z variable-length number: the leading one bits of the first byte count the bytes after.
    KDuint64 Number()
    {
        // The bits of the first byte below its leading ones are the number's highest part. 0x81
        // 0x23 has a single leading one: 0x23 is read as the low byte, then the remaining bit 1 is
        // shifted by 8, giving 0x123. 0xFF takes eight whole bytes and leaves the loop.
        const KDuint8 first = Byte();
        KDuint64 value = 0;
        KDuint8 mask = 0x80;
        for (int i = 0; i < 8; ++i, mask >>= 1)
        {
            if ((first & mask) == 0)
                return value | static_cast<KDuint64>(first & (mask - 1)) << (8 * i);
            value |= static_cast<KDuint64>(Byte()) << (8 * i);
        }
        return value;
    }
    // A count of records that each take at least a bit of what is left.
    KDuint64 Count()
    {
        // Keeps a short broken header from asking for vectors far larger than itself: with 10
        // bytes left, a count above 88 fails. The result is 0 then, so loops and allocations based
        // on it do nothing.
        const KDuint64 n = Number();
        if (n > kMostRecords || n > static_cast<KDuint64>(left) * 8 + 8)
            return Fail();
        return n;
    }
    // Gives out size bytes in place, without a copy. The size is compared as a 64-bit number
    // before it is narrowed, so a huge one cannot wrap. A size of 0 gives the current pointer, not
    // null, which lets ReadFiles accept a property without data.
    const KDuint8* Take(KDuint64 size)
    {
        if (!ok || size > left)
        {
            Fail();
            return nullptr;
        }
        const KDuint8* at = p;
        p += size;
        left -= static_cast<KDsize>(size);
        return at;
    }
    KDuint32 U32()
    {
        const KDuint8* at = Take(4);
        return at ? Le32(at) : 0;
    }
    KDuint64 U64()
    {
        const KDuint8* at = Take(8);
        return at ? Le64(at) : 0;
    }
    // The highest bit comes first: 0xA0 with a count of 3 gives true, false, true. The unused bits
    // of the last byte are dropped. A cursor that has already failed gives an empty vector; one
    // that fails on the way gives the full length with false for the rest.
    std::vector<bool> Bits(KDuint64 count)
    {
        std::vector<bool> bits(ok ? static_cast<KDsize>(count) : 0);
        KDuint8 byte = 0;
        for (KDsize i = 0; i < bits.size() && ok; ++i)
        {
            if (i % 8 == 0)
                byte = Byte();
            bits[i] = (byte & (0x80 >> (i % 8))) != 0;
        }
        return bits;
    }
    // An "all defined" byte, else a bit vector.
    std::vector<bool> Defined(KDuint64 count)
    {
        if (Byte() != 0)
            return std::vector<bool>(ok ? static_cast<KDsize>(count) : 0, true);
        return Bits(count);
    }
    // Setting left to 0 along with ok makes later reads fail too, so callers can run through
    // several reads and test ok once. The 0 returned lets Byte and Count fail in one statement.
    KDuint8 Fail()
    {
        ok = false;
        left = 0;
        return 0;
    }
};

struct Digests
{
    std::vector<bool> defined;
    std::vector<KDuint32> values;
};

// Only defined entries have a value in the data: flags 1, 0, 1 take 8 bytes of CRCs and leave the
// middle value 0. The two vectors have the same length, even when the cursor fails.
Digests ReadDigests(Cursor& c, KDuint64 count)
{
    Digests d;
    d.defined = c.Defined(count);
    d.values.assign(d.defined.size(), 0);
    for (KDsize i = 0; i < d.defined.size() && c.ok; ++i)
    {
        if (d.defined[i])
            d.values[i] = c.U32();
    }
    return d;
}

// A coder as the header states it, before MakeBlock decides whether it can be decoded. The stream
// counts stay 1 unless the coder's flags announce others.
struct RawCoder
{
    std::vector<KDuint8> id;
    std::vector<KDuint8> properties;
    KDuint64 inStreams = 1;
    KDuint64 outStreams = 1;
};

// Streams are numbered through the whole folder, coder after coder: behind a coder with 4 in
// streams, the next coder's first in stream is number 4. A bind pair says that the in stream takes
// its bytes from the out stream named with it.
struct RawFolder
{
    std::vector<RawCoder> coders;
    std::vector<std::pair<KDuint64, KDuint64>> bindPairs; // in index, out index
    std::vector<KDuint64> packed;                         // in indices fed by packed streams
    std::vector<KDuint64> unpackSizes;                    // one per out stream
    // The sum of the coders' outStreams; ReadStreams reads that many unpackSizes for the folder.
    KDuint64 outTotal = 0;
    bool hasCrc = false;
    KDuint32 crc = 0;
};

// folders and unpackStreams run in parallel. sizes, hasCrc and crcs have one entry per unpacked
// stream, folder after folder, which is the order in which ReadHeader deals them out to the files.
struct Streams
{
    KDuint64 packPos = 0;
    std::vector<KDuint64> packSizes;
    std::vector<RawFolder> folders;
    std::vector<KDuint64> unpackStreams; // per folder
    std::vector<KDuint64> sizes;         // per unpacked stream
    std::vector<bool> hasCrc;
    std::vector<KDuint32> crcs;
};

// Reads the coders, then the bindings between them, then which in streams take packed data. On
// false the folder is left half filled, and ReadStreams gives up with it.
bool ReadFolder(Cursor& c, RawFolder& folder)
{
    const KDuint64 coders = c.Count();
    // Together with the limit of 32 streams each way per coder, this keeps a folder's totals at
    // 1024 or less, so neither the sums nor the loops over them can run away.
    if (coders == 0 || coders > 32)
        return false;
    KDuint64 inTotal = 0;
    for (KDuint64 i = 0; i < coders && c.ok; ++i)
    {
        // The low four bits are the length of the id, 0x10 announces stream counts and 0x20
        // properties: 0x23 means three id bytes followed by a length and that many property bytes.
        const KDuint8 flags = c.Byte();
        if (flags & 0x80)
            return false; // alternative methods: never written by any 7z tool
        RawCoder coder;
        const KDuint8* id = c.Take(flags & 0x0F);
        if (id)
            coder.id.assign(id, id + (flags & 0x0F));
        if (flags & 0x10)
        {
            coder.inStreams = c.Number();
            coder.outStreams = c.Number();
            if (coder.inStreams > 32 || coder.outStreams > 32)
                return false;
        }
        if (flags & 0x20)
        {
            const KDuint64 size = c.Number();
            const KDuint8* properties = c.Take(size);
            if (properties)
                coder.properties.assign(properties, properties + size);
        }
        inTotal += coder.inStreams;
        folder.outTotal += coder.outStreams;
        folder.coders.push_back(std::move(coder));
    }
    // Protects the subtraction below: outTotal - 1 pairs are read, so with fewer in streams than
    // that packedCount would wrap.
    if (!c.ok || folder.outTotal == 0 || inTotal + 1 < folder.outTotal)
        return false;
    // One out stream stays unbound as the folder's result, hence one pair fewer than out streams.
    // The out index is not checked here but when MakeBlock follows it.
    for (KDuint64 i = 0; i + 1 < folder.outTotal && c.ok; ++i)
    {
        const KDuint64 in = c.Number();
        const KDuint64 out = c.Number();
        folder.bindPairs.emplace_back(in, out);
    }
    const KDuint64 packedCount = inTotal - folder.bindPairs.size();
    // The header does not write the index of a single packed stream; it is the one in stream that
    // no pair feeds. Two plain coders with the pair in 1, out 0 leave in stream 0.
    if (packedCount == 1)
    {
        for (KDuint64 in = 0; in < inTotal; ++in)
        {
            if (std::none_of(folder.bindPairs.begin(), folder.bindPairs.end(),
                             [in](const auto& pair) { return pair.first == in; }))
            {
                folder.packed.push_back(in);
                break;
            }
        }
    }
    else
    {
        for (KDuint64 i = 0; i < packedCount && c.ok; ++i)
            folder.packed.push_back(c.Number());
    }
    return c.ok && folder.packed.size() == packedCount;
}

// The folder's output: its first out stream that feeds no other coder; outTotal when none.
KDuint64 MainOut(const RawFolder& folder)
{
    for (KDuint64 out = 0; out < folder.outTotal; ++out)
    {
        if (std::none_of(folder.bindPairs.begin(), folder.bindPairs.end(),
                         [out](const auto& pair) { return pair.second == out; }))
            return out;
    }
    return folder.outTotal;
}

// The folder's unpacked size; 0 also when it has no free output or the sizes were cut short.
KDuint64 MainSize(const RawFolder& folder)
{
    const KDuint64 out = MainOut(folder);
    return out < folder.unpackSizes.size() ? folder.unpackSizes[static_cast<KDsize>(out)] : 0;
}

// Takes pack info, folders and sub-streams in this order, each of which may be absent; type
// carries the last tag read from one section to the next. On success the closing kEnd has been
// consumed, so the caller goes on with the tag after it.
bool ReadStreams(Cursor& c, Streams& s)
{
    KDuint64 type = c.Number();
    if (type == kPackInfo)
    {
        s.packPos = c.Number();
        const KDuint64 count = c.Count();
        for (type = c.Number(); type != kEnd && c.ok; type = c.Number())
        {
            if (type == kSize)
            {
                for (KDuint64 i = 0; i < count && c.ok; ++i)
                    s.packSizes.push_back(c.Number());
            }
            else if (type == kCrc)
                ReadDigests(c, count);
            else
                return false;
        }
        // Catches a size list that is absent or given twice; with a count of 0 no list is needed.
        if (s.packSizes.size() != count)
            return false;
        type = c.Number();
    }
    if (type == kUnpackInfo)
    {
        if (c.Number() != kFolder)
            return false;
        const KDuint64 count = c.Count();
        if (c.Byte() != 0)
            return false; // folders kept elsewhere: not written by any 7z tool
        s.folders.resize(static_cast<KDsize>(count));
        for (RawFolder& folder : s.folders)
        {
            if (!ReadFolder(c, folder))
                return false;
        }
        if (c.Number() != kCodersUnpackSize)
            return false;
        // The sizes stand after the last folder, so ReadFolder must have set outTotal for all of
        // them before this loop.
        for (RawFolder& folder : s.folders)
        {
            for (KDuint64 i = 0; i < folder.outTotal && c.ok; ++i)
                folder.unpackSizes.push_back(c.Number());
        }
        for (type = c.Number(); type != kEnd && c.ok; type = c.Number())
        {
            if (type != kCrc)
                return false;
            const Digests d = ReadDigests(c, count);
            // The digests are either empty, after a failed read, or count long, so the index stays
            // within folders.
            for (KDsize i = 0; i < d.defined.size(); ++i)
            {
                s.folders[i].hasCrc = d.defined[i];
                s.folders[i].crc = d.values[i];
            }
        }
        type = c.Number();
    }
    // A folder holds one stream unless the sub-stream section gives another number.
    s.unpackStreams.assign(s.folders.size(), 1);
    if (type == kSubStreamsInfo)
    {
        type = c.Number();
        if (type == kNumUnpackStream)
        {
            KDuint64 total = 0;
            for (KDuint64& n : s.unpackStreams)
            {
                n = c.Number();
                // Cutting each number to one over the limit keeps the sum from overflowing, while
                // a huge number still trips the test below.
                total += std::min(n, kMostRecords + 1);
                if (total > kMostRecords)
                    return false;
            }
            type = c.Number();
        }
        // The sizes of a folder's streams but its last; the last takes what is left.
        for (KDsize f = 0; f < s.folders.size() && c.ok; ++f)
        {
            const RawFolder& folder = s.folders[f];
            if (s.unpackStreams[f] == 0)
                continue;
            KDuint64 sum = 0;
            // The kSize tag stands once before the sizes of all folders, so type is left unchanged
            // through the outer loop. A folder of 100 bytes with three streams has two sizes
            // written, say 30 and 50, and the last stream gets 20.
            for (KDuint64 j = 1; j < s.unpackStreams[f] && type == kSize && c.ok; ++j)
            {
                const KDuint64 size = c.Number();
                if (size > UINT64_MAX - sum)
                    return false;
                s.sizes.push_back(size);
                sum += size;
            }
            // Several streams without written sizes cannot be told apart, so the header is
            // refused.
            if (s.unpackStreams[f] > 1 && type != kSize)
                return false;
            // The test against sum has to come before the subtraction, which would wrap otherwise.
            const KDuint64 total = MainSize(folder);
            if (sum > total)
                return false;
            s.sizes.push_back(total - sum);
        }
        if (type == kSize)
            type = c.Number();
        // One CRC for every stream whose folder does not already give it.
        KDuint64 unknown = 0;
        // ReadDigests needs this exact number as the length of its bit vector. A folder split into
        // several streams counts with all of them even if it has a CRC, as that one covers the
        // joined data.
        for (KDsize f = 0; f < s.folders.size(); ++f)
        {
            if (!(s.unpackStreams[f] == 1 && s.folders[f].hasCrc))
                unknown += s.unpackStreams[f];
        }
        Digests digests;
        // A tag other than kCrc is passed over by the length that follows it.
        for (; type != kEnd && c.ok; type = c.Number())
        {
            if (type == kCrc)
                digests = ReadDigests(c, unknown);
            else
                c.Take(c.Number());
        }
        // Counts only the streams that had no CRC from their folder. If the first folder has one
        // stream with its own CRC and the second has two streams, digests 0 and 1 go to streams 1
        // and 2. Without a digest list those streams are marked as having no CRC.
        KDsize next = 0;
        for (KDsize f = 0; f < s.folders.size(); ++f)
        {
            for (KDuint64 j = 0; j < s.unpackStreams[f]; ++j)
            {
                if (s.unpackStreams[f] == 1 && s.folders[f].hasCrc)
                {
                    s.hasCrc.push_back(true);
                    s.crcs.push_back(s.folders[f].crc);
                    continue;
                }
                const bool known = next < digests.defined.size() && digests.defined[next];
                s.hasCrc.push_back(known);
                s.crcs.push_back(known ? digests.values[next] : 0);
                ++next;
            }
        }
        type = c.Number();
    }
    else
    {
        // Without the section each folder is one stream, so its size and CRC become the stream's.
        for (const RawFolder& folder : s.folders)
        {
            s.sizes.push_back(MainSize(folder));
            s.hasCrc.push_back(folder.hasCrc);
            s.crcs.push_back(folder.crc);
        }
    }
    return c.ok && type == kEnd;
}

// UTF-16LE, zero-terminated, to UTF-8; backslashes become slashes.
bool NextName(Cursor& c, std::string& name)
{
    name.clear();
    for (;;)
    {
        const KDuint8* unit = c.Take(2);
        if (!unit)
            return false;
        KDuint32 code = unit[0] | unit[1] << 8;
        if (code == 0)
            return true;
        if (code >= 0xD800 && code < 0xDC00)
        {
            const KDuint8* low = c.Take(2);
            if (!low)
                return false;
            const KDuint32 second = low[0] | low[1] << 8;
            if (second < 0xDC00 || second >= 0xE000)
                return false;
            // Each half of a surrogate pair carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400
            // + 0x200 = 0x1F600.
            code = 0x10000 + ((code - 0xD800) << 10) + (second - 0xDC00);
        }
        if (code == '\\')
            code = '/';
        if (code < 0x80)
            name += static_cast<char>(code);
        else if (code < 0x800)
        {
            // Six bits go into each following byte: 0xE9 becomes 0xC3 0xA9.
            name += static_cast<char>(0xC0 | code >> 6);
            name += static_cast<char>(0x80 | (code & 0x3F));
        }
        else if (code < 0x10000)
        {
            name += static_cast<char>(0xE0 | code >> 12);
            name += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (code & 0x3F));
        }
        else
        {
            name += static_cast<char>(0xF0 | code >> 18);
            name += static_cast<char>(0x80 | (code >> 12 & 0x3F));
            name += static_cast<char>(0x80 | (code >> 6 & 0x3F));
            name += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
}

// emptyStream, names and times have one entry per file. emptyFile has one per file without data,
// counted in file order, and stays empty when the header does not give it.
struct Files
{
    KDuint64 count = 0;
    std::vector<bool> emptyStream;
    std::vector<bool> emptyFile;
    std::vector<std::string> names;
    std::vector<KDuint64> times;
};

bool ReadFiles(Cursor& c, Files& f)
{
    f.count = c.Count();
    f.emptyStream.assign(static_cast<KDsize>(f.count), false);
    f.times.assign(static_cast<KDsize>(f.count), 0);
    f.names.resize(static_cast<KDsize>(f.count));
    for (KDuint64 type = c.Number(); type != kEnd && c.ok; type = c.Number())
    {
        const KDuint64 size = c.Number();
        const KDuint8* data = c.Take(size);
        if (!data)
            return false;
        // Each property gets a cursor over its own bytes, so one that is read only in part, or
        // skipped, does not shift those after it.
        Cursor p{data, static_cast<KDsize>(size)};
        switch (type)
        {
        case kEmptyStream:
            f.emptyStream = p.Bits(f.count);
            break;
        case kEmptyFile:
            // The length depends on the emptyStream read so far, so that property has to come
            // first; without it the vector is empty.
            f.emptyFile = p.Bits(static_cast<KDuint64>(std::count(f.emptyStream.begin(), f.emptyStream.end(), true)));
            break;
        case kName:
            // A value other than 0 means that the names are stored in another stream, which is not
            // followed.
            if (p.Byte() != 0)
                return false;
            for (std::string& name : f.names)
            {
                if (!NextName(p, name))
                    return false;
            }
            break;
        case kMTime:
        {
            // Files without a defined time keep the 0 set above and take no bytes here.
            const std::vector<bool> defined = p.Defined(f.count);
            if (p.Byte() != 0)
                return false;
            for (KDsize i = 0; i < defined.size() && p.ok; ++i)
            {
                if (defined[i])
                    f.times[i] = p.U64();
            }
            break;
        }
        default:
            break; // attributes, other times, padding: not needed
        }
        // A failure inside the property does not reach the outer cursor, so it has to be tested
        // here.
        if (!p.ok)
            return false;
    }
    return c.ok;
}

// The liblzma filter of a 7z coder id, or LZMA_VLI_UNKNOWN.
lzma_vli LzmaFilter(const std::vector<KDuint8>& id)
{
    struct Row
    {
        std::vector<KDuint8> id;
        lzma_vli filter;
    };
    static const Row rows[] = {
        {{0x03, 0x01, 0x01}, LZMA_FILTER_LZMA1},
        {{0x21}, LZMA_FILTER_LZMA2},
        {{0x03}, LZMA_FILTER_DELTA},
        {{0x03, 0x03, 0x01, 0x03}, LZMA_FILTER_X86},
        {{0x03, 0x03, 0x02, 0x05}, LZMA_FILTER_POWERPC},
        {{0x03, 0x03, 0x04, 0x01}, LZMA_FILTER_IA64},
        {{0x03, 0x03, 0x05, 0x01}, LZMA_FILTER_ARM},
        {{0x03, 0x03, 0x07, 0x01}, LZMA_FILTER_ARMTHUMB},
        {{0x03, 0x03, 0x08, 0x05}, LZMA_FILTER_SPARC},
        {{0x0A}, LZMA_FILTER_ARM64},
    };
    // Ids must agree in their full length, so the one-byte 0x03 is not taken for the start of 0x03
    // 0x01 0x01.
    for (const Row& row : rows)
    {
        if (row.id == id)
            return row.filter;
    }
    return LZMA_VLI_UNKNOWN;
}

// These two do without liblzma: Chain leaves copies out and gives Deflate to zlib. LzmaFilter does
// not know them, so MakeBlock tests for them by name.
const std::vector<KDuint8> kCopy = {0x00};
const std::vector<KDuint8> kDeflate = {0x04, 0x01, 0x08};

// Turns a folder into the chain of coders this reader decodes, or says why it cannot.
SevenZipBlock MakeBlock(const RawFolder& folder, KDoff packOffset, KDuint64 packSize)
{
    // Walks from the folder's output back to its packed stream, so a branch filter over LZMA is
    // listed as filter, then LZMA. liblzma expects that order, with the coder that reads the
    // compressed bytes last. A block is returned even when unsupported is set, which keeps block
    // numbers equal to folder numbers.
    SevenZipBlock block;
    block.packOffset = packOffset;
    block.packSize = packSize;
    const KDuint64 main = MainOut(folder);
    // MainOut gives outTotal when each out stream feeds another coder, and that is past the last
    // size.
    if (main >= folder.unpackSizes.size())
    {
        block.unsupported = "a block without an output";
        return block;
    }
    block.size = folder.unpackSizes[main];
    for (const RawCoder& coder : folder.coders)
    {
        if (coder.inStreams != 1 || coder.outStreams != 1)
        {
            block.unsupported = "a coder of several streams";
            return block;
        }
    }
    // With one stream per coder, coder i reads in stream i and writes out stream i.
    KDuint64 at = main;
    // At most one step per coder, so bindings that lead back to an earlier coder cannot keep the
    // walk going.
    for (KDsize step = 0; step < folder.coders.size(); ++step)
    {
        if (at >= folder.unpackSizes.size())
            break;
        const RawCoder& raw = folder.coders[static_cast<KDsize>(at)];
        SevenZipCoder coder{raw.id, raw.properties, folder.unpackSizes[static_cast<KDsize>(at)]};
        if (raw.id.size() >= 3 && raw.id[0] == 0x06 && raw.id[1] == 0xF1 && raw.id[2] == 0x07)
        {
            block.unsupported = "encryption";
            return block;
        }
        if (raw.id != kCopy && raw.id != kDeflate && LzmaFilter(raw.id) == LZMA_VLI_UNKNOWN)
        {
            block.unsupported = "an unknown coder";
            return block;
        }
        block.coders.push_back(std::move(coder));
        const auto feeds = std::find_if(folder.bindPairs.begin(), folder.bindPairs.end(),
                                        [at](const auto& pair) { return pair.first == at; });
        // Nothing feeds this coder, so its input must be the one packed stream. The step count
        // must also have reached the last coder, or some coder stands outside the chain.
        if (feeds == folder.bindPairs.end())
        {
            if (folder.packed.size() != 1 || folder.packed[0] != at || step + 1 != folder.coders.size())
                block.unsupported = "a coder chain that does not end in its packed stream";
            return block;
        }
        at = feeds->second;
        // The out index comes unchecked from the header and would otherwise be used as a coder's
        // index.
        if (at >= folder.coders.size())
            break;
    }
    // Reached when an index is out of range or when no unbound input was met in as many steps as
    // there are coders.
    block.unsupported = "a coder chain with a loop";
    return block;
}

// One call of a zlib or liblzma stream over the buffers, which it moves on.
template <typename Stream, typename Call>
auto Advance(Stream& s, const KDuint8*& in, KDsize& inLeft, KDuint8*& out, KDsize& outLeft, bool& moved, Call call)
{
    // The cast serves zlib, whose next_in may be declared without const; the input is only read.
    s.next_in = const_cast<decltype(s.next_in)>(in);
    s.avail_in = static_cast<decltype(s.avail_in)>(inLeft);
    s.next_out = out;
    s.avail_out = static_cast<decltype(s.avail_out)>(outLeft);
    const auto status = call();
    // Has to be worked out before inLeft and outLeft take their new values. Step needs it to tell
    // a stream that is waiting from one that is stuck.
    moved = s.avail_in != inLeft || s.avail_out != outLeft;
    in = s.next_in;
    inLeft = s.avail_in;
    out = s.next_out;
    outLeft = s.avail_out;
    return status;
}

// One decoding step over the block's chain: consumes input, fills output.
class Chain
{
public:
    // The flags are set only after a successful start, so a Chain that never started ends neither
    // stream. The filter options go afterwards, with the members.
    ~Chain()
    {
        if (m_lzma)
            lzma_end(&m_lz);
        if (m_zlib)
            inflateEnd(&m_z);
    }

    // Null when the chain can be decoded, else why not.
    const char* Start(const SevenZipBlock& block)
    {
        // Call once, before Step. Copy coders change nothing and are left out; if no other coder
        // remains, both flags stay false and Step copies the bytes.
        std::vector<const SevenZipCoder*> coders;
        for (const SevenZipCoder& coder : block.coders)
        {
            if (coder.id != kCopy)
                coders.push_back(&coder);
        }
        if (coders.empty())
            return block.packSize == block.size ? nullptr : "a copy of another size";
        if (coders.size() == 1 && coders[0]->id == kDeflate)
        {
            // Negative window bits select raw Deflate data, without a zlib header or checksum.
            if (inflateInit2(&m_z, -MAX_WBITS) != Z_OK)
                return "no memory";
            m_zlib = true;
            return nullptr;
        }
        if (coders.size() >= LZMA_FILTERS_MAX)
            return "too many coders";
        for (const SevenZipCoder* coder : coders)
        {
            lzma_filter filter{LzmaFilter(coder->id), nullptr};
            // Deflate combined with another coder ends here, as only a lone one goes to zlib.
            if (filter.id == LZMA_VLI_UNKNOWN)
                return "a coder that does not go with the others";
            const KDuint8* properties = coder->properties.empty() ? nullptr : coder->properties.data();
            if (lzma_properties_decode(&filter, nullptr, properties, coder->properties.size()) != LZMA_OK)
                return "broken coder properties";
            // Takes over the decoded options at once, so that the returns below free them too. The
            // filter keeps a plain pointer to the same options.
            m_options.emplace_back(filter.options);
            m_filters.push_back(filter);
            if (filter.id == LZMA_FILTER_LZMA1 || filter.id == LZMA_FILTER_LZMA2)
            {
                // The dictionary never needs to be larger than what it decodes.
                auto* options = static_cast<lzma_options_lzma*>(filter.options);
                // Limits the memory a header can demand: a stated 64 MiB dictionary for 1 MiB of
                // output is cut to 1 MiB. The lower bound keeps the size valid for liblzma when
                // the output is tiny.
                const KDuint64 enough = std::max<KDuint64>(coder->outSize, LZMA_DICT_SIZE_MIN);
                options->dict_size = static_cast<uint32_t>(std::min<KDuint64>(options->dict_size, enough));
                if (filter.id == LZMA_FILTER_LZMA1)
                {
                    // 7z's LZMA streams end at their stated size, mostly without an end marker.
                    m_filters.back().id = LZMA_FILTER_LZMA1EXT;
                    options->ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
                    // The 64-bit size goes over in two halves: 0x100000002 becomes low 2 and high
                    // 1.
                    options->ext_size_low = static_cast<uint32_t>(coder->outSize);
                    options->ext_size_high = static_cast<uint32_t>(coder->outSize >> 32);
                }
            }
        }
        // liblzma finds the end of the filter list by this entry; it is needed only during the
        // call and is removed on both ways out.
        m_filters.push_back({LZMA_VLI_UNKNOWN, nullptr});
        if (lzma_raw_decoder(&m_lz, m_filters.data()) != LZMA_OK)
        {
            m_filters.pop_back();
            return "a coder chain liblzma does not take";
        }
        m_filters.pop_back();
        m_lzma = true;
        return nullptr;
    }

    // 1 at the end of the data, 0 after progress, -1 for broken data or no progress possible.
    int Step(const KDuint8*& in, KDsize& inLeft, KDuint8*& out, KDsize& outLeft, bool lastInput)
    {
        // Moves in and out forward and lowers both counts. lastInput says that no bytes will
        // follow those in hand.
        bool moved = false;
        if (m_lzma)
        {
            const lzma_ret status = Advance(m_lz, in, inLeft, out, outLeft, moved,
                                            [&] { return lzma_code(&m_lz, lastInput ? LZMA_FINISH : LZMA_RUN); });
            if (status == LZMA_STREAM_END)
                return 1;
            // A call without progress is accepted while more input is to come. With the last input
            // in hand it would repeat for ever, so it counts as broken data.
            return status == LZMA_OK && (moved || !lastInput) ? 0 : -1;
        }
        if (m_zlib)
        {
            const int status = Advance(m_z, in, inLeft, out, outLeft, moved, [&] { return inflate(&m_z, Z_NO_FLUSH); });
            if (status == Z_STREAM_END)
                return 1;
            // Z_BUF_ERROR is not fatal in zlib; it only says that this call could not move, so the
            // progress test decides.
            return (status == Z_OK || status == Z_BUF_ERROR) && (moved || !lastInput) ? 0 : -1;
        }
        const KDsize n = std::min(inLeft, outLeft);
        std::memcpy(out, in, n);
        in += n;
        inLeft -= n;
        out += n;
        outLeft -= n;
        // Ends only when the last packed byte is copied; a full output with input left gives 0,
        // and the caller comes back with new room.
        return lastInput && inLeft == 0 ? 1 : 0;
    }

private:
    lzma_stream m_lz = LZMA_STREAM_INIT;
    z_stream m_z{};
    bool m_lzma = false;
    bool m_zlib = false;
    struct FreeOptions
    {
        void operator()(void* options) const { std::free(options); }
    };
    // What liblzma decoded for each filter (with malloc, no allocator given).
    std::vector<std::unique_ptr<void, FreeOptions>> m_options;
    // The options pointers in here belong to m_options.
    std::vector<lzma_filter> m_filters;
};

} // namespace

// Reads the fixed start, then the header it points to, and fills m_entries and m_blocks; both are
// empty after a failure. The archive is kept, not copied, and must stay open as long as Extract is
// called, which reads the packed data from it.
bool SevenZipArchive::Open(KDFile* archive, const KDchar* label)
{
    m_archive = archive;
    m_label = label ? label : "";
    m_entries.clear();
    m_blocks.clear();
    KDuint8 start[kSignatureHeaderSize];
    if (archive->Seek(0, KD_SEEK_END) != 0 || (m_archiveSize = archive->Tell()) < static_cast<KDoff>(sizeof start) ||
        !ReadAt(archive, 0, start, sizeof start) || std::memcmp(start, kSignature, sizeof kSignature) != 0)
    {
        kdLogMessagefKHR("[system] 7z %s: not a 7z archive\n", m_label.c_str());
        return false;
    }
    const KDuint64 nextOffset = Le64(start + 12);
    const KDuint64 nextSize = Le64(start + 20);
    // Cannot wrap, as the archive has at least 32 bytes by now. An archive of 1000 bytes has room
    // for 968, so a header at offset 900 may take at most 68; the offset is tested first to keep
    // that subtraction from wrapping.
    const KDuint64 room = static_cast<KDuint64>(m_archiveSize) - kSignatureHeaderSize;
    // m_checkHeaderCrcs turns off only the CRC checks of the headers; Extract still checks those
    // of the files.
    if ((m_checkHeaderCrcs && Crc(start + 12, 20) != Le32(start + 8)) || nextOffset > room || nextSize > room - nextOffset ||
        nextSize == 0)
    {
        kdLogMessagefKHR("[system] 7z %s: broken or cut signature header\n", m_label.c_str());
        return false;
    }
    std::vector<KDuint8> header(static_cast<KDsize>(nextSize));
    if (!ReadAt(archive, static_cast<KDoff>(kSignatureHeaderSize + nextOffset), header.data(), header.size()) ||
        (m_checkHeaderCrcs && Crc(header.data(), header.size()) != Le32(start + 28)))
    {
        kdLogMessagefKHR("[system] 7z %s: its header fails its CRC check\n", m_label.c_str());
        return false;
    }
    // ReadHeader can fail after adding blocks or entries, so both lists are emptied again.
    if (!ReadHeader(header))
    {
        m_entries.clear();
        m_blocks.clear();
        return false;
    }
    return true;
}

// Replaces header by its unpacked form until the plain one is reached, then reads its sections and
// builds the blocks and entries. Needs m_archive and m_archiveSize, which Open sets before the
// call.
bool SevenZipArchive::ReadHeader(std::vector<KDuint8>& header)
{
    // A compressed header holds the real one; a tool nests them at most once.
    for (int depth = 0;; ++depth)
    {
        Cursor c{header.data(), header.size()};
        const KDuint64 kind = c.Number();
        if (kind == kHeader)
            break;
        Streams s;
        // Up to four layers are unpacked, at depths 0 to 3; the limit stops a header that keeps
        // leading to another compressed one.
        if (kind != kEncodedHeader || depth == 4 || !ReadStreams(c, s) || s.folders.empty() || s.packSizes.empty())
        {
            kdLogMessagefKHR("[system] 7z %s: broken header\n", m_label.c_str());
            return false;
        }
        const KDuint64 packOffset = kSignatureHeaderSize + s.packPos;
        // packPos is tested by itself first, since adding 32 to a huge value could wrap to a small
        // offset that passes.
        if (s.packPos > static_cast<KDuint64>(m_archiveSize) || packOffset > static_cast<KDuint64>(m_archiveSize) ||
            s.packSizes[0] > static_cast<KDuint64>(m_archiveSize) - packOffset)
        {
            kdLogMessagefKHR("[system] 7z %s: its header lies outside the archive\n", m_label.c_str());
            return false;
        }
        const SevenZipBlock block = MakeBlock(s.folders[0], static_cast<KDoff>(packOffset), s.packSizes[0]);
        // The size is tested before the buffer is allocated. A size of 0 is refused because a
        // header has at least its first tag.
        if (!block.unsupported.empty() || block.size > kArchiveEntryLimit || block.size == 0)
        {
            kdLogMessagefKHR("[system] 7z %s: its header is stored in a way that is not read (%s)\n",
                             m_label.c_str(), block.unsupported.empty() ? "size" : block.unsupported.c_str());
            return false;
        }
        std::vector<KDuint8> decoded(static_cast<KDsize>(block.size));
        if (!Decode(block, 0, decoded.data(), block.size, "its header") ||
            (m_checkHeaderCrcs && s.folders[0].hasCrc && Crc(decoded.data(), decoded.size()) != s.folders[0].crc))
        {
            kdLogMessagefKHR("[system] 7z %s: its compressed header does not decode\n", m_label.c_str());
            return false;
        }
        // The next round makes a new cursor over the swapped-in bytes; c points into the old ones
        // and is not used again.
        header.swap(decoded);
    }
    Cursor c{header.data(), header.size()};
    // Steps over the kHeader tag that ended the loop above.
    c.Number();
    KDuint64 type = c.Number();
    if (type == kArchiveProperties)
    {
        for (type = c.Number(); type != kEnd && c.ok; type = c.Number())
            c.Take(c.Number());
        type = c.Number();
    }
    Streams s;
    if (type == kAdditionalStreamsInfo)
    {
        Streams ignored;
        // After a failed section the tag is set to ~0, which matches no section, so the rest is
        // passed over and the shared test below reports the broken header.
        if (!ReadStreams(c, ignored))
            type = ~KDuint64(0);
        else
            type = c.Number();
    }
    if (type == kMainStreamsInfo)
    {
        if (!ReadStreams(c, s))
            type = ~KDuint64(0);
        else
            type = c.Number();
    }
    Files files;
    if (type == kFilesInfo)
    {
        if (!ReadFiles(c, files))
            type = ~KDuint64(0);
        else
            type = c.Number();
    }
    if (!c.ok || type != kEnd)
    {
        kdLogMessagefKHR("[system] 7z %s: broken header\n", m_label.c_str());
        return false;
    }
    // Tested before the 32 bytes are added, so that packAt cannot wrap.
    if (s.packPos > static_cast<KDuint64>(m_archiveSize))
    {
        kdLogMessagefKHR("[system] 7z %s: packed data lies outside the archive\n", m_label.c_str());
        return false;
    }
    // The blocks, each over its packed streams in order.
    KDuint64 packAt = kSignatureHeaderSize + s.packPos;
    KDsize packIndex = 0;
    for (const RawFolder& folder : s.folders)
    {
        // A folder takes as many packed sizes as it has packed streams, lying one behind the
        // other: folders with 1 and 4 of them use sizes 0 and 1 to 4.
        KDuint64 size = 0;
        for (KDsize i = 0; i < folder.packed.size(); ++i)
        {
            if (packIndex + i >= s.packSizes.size())
            {
                kdLogMessagefKHR("[system] 7z %s: a block without its packed data\n", m_label.c_str());
                return false;
            }
            // Each size is cut to one over the archive's length, so the sum cannot wrap and an
            // oversized stream still fails the test below.
            size += std::min<KDuint64>(s.packSizes[packIndex + i], static_cast<KDuint64>(m_archiveSize) + 1);
        }
        if (packAt > static_cast<KDuint64>(m_archiveSize) || size > static_cast<KDuint64>(m_archiveSize) - packAt)
        {
            kdLogMessagefKHR("[system] 7z %s: packed data lies outside the archive\n", m_label.c_str());
            return false;
        }
        m_blocks.push_back(MakeBlock(folder, static_cast<KDoff>(packAt), size));
        packAt += size;
        packIndex += folder.packed.size();
    }
    // Files with data take the unpacked streams in order, block after block.
    KDsize block = 0;
    // block, inBlock and offset tell where the next file's data starts: its folder, how many of
    // that folder's streams are used up, and the bytes before it. stream counts through all
    // folders, and empty counts the files without data, to index emptyFile.
    KDuint64 inBlock = 0;
    KDuint64 offset = 0;
    KDsize stream = 0;
    KDsize empty = 0;
    m_entries.reserve(static_cast<KDsize>(files.count));
    for (KDsize i = 0; i < files.count; ++i)
    {
        SevenZipEntry entry;
        entry.name = files.names[i];
        entry.time = files.times[i];
        if (files.emptyStream[i])
        {
            // A file without data is a folder unless emptyFile marks it; when that list is absent,
            // all such entries become folders.
            entry.folder = !(empty < files.emptyFile.size() && files.emptyFile[empty]);
            ++empty;
        }
        else
        {
            // A loop rather than a single step, because folders with no streams at all have to be
            // passed over too.
            while (block < m_blocks.size() && inBlock >= s.unpackStreams[block])
            {
                ++block;
                inBlock = 0;
                offset = 0;
            }
            // The header states the number of files and of streams independently, so the files can
            // outnumber the data.
            if (block >= m_blocks.size() || stream >= s.sizes.size())
            {
                kdLogMessagefKHR("[system] 7z %s: more files than data streams\n", m_label.c_str());
                return false;
            }
            entry.block = static_cast<KDint32>(block);
            entry.offset = offset;
            entry.size = s.sizes[stream];
            entry.hasCrc = s.hasCrc[stream];
            entry.crc = s.crcs[stream];
            offset += entry.size;
            ++inBlock;
            ++stream;
        }
        m_entries.push_back(std::move(entry));
    }
    return true;
}

// The buffer returned belongs to the caller, who releases it with kdFree. The entry must come from
// this archive as it is now open, since its block number is used as an index without a check.
KDuint8* SevenZipArchive::Extract(const SevenZipEntry& entry)
{
    const KDchar* name = entry.name.c_str();
    KDuint8* out = EntryBuffer("7z", m_label, entry.name, entry.size);
    if (!out)
        return nullptr;
    bool ok = true;
    if (entry.block >= 0)
    {
        const SevenZipBlock& block = m_blocks[static_cast<KDsize>(entry.block)];
        if (!block.unsupported.empty())
        {
            kdLogMessagefKHR("[system] 7z %s: %s is stored with %s, which is not read\n", m_label.c_str(), name,
                             block.unsupported.c_str());
            ok = false;
        }
        else
            ok = Decode(block, entry.offset, out, entry.size, name);
    }
    // Covers the entry's own bytes only, not the rest of the block. ok is tested first, so a
    // failed decode is not reported a second time.
    if (ok && entry.hasCrc && Crc(out, static_cast<KDsize>(entry.size)) != entry.crc)
    {
        kdLogMessagefKHR("[system] 7z %s: %s fails its CRC check\n", m_label.c_str(), name);
        ok = false;
    }
    if (!ok)
    {
        kdFree(out);
        return nullptr;
    }
    return out;
}

// Decodes the block from its start each time, as the compressed data cannot be entered in the
// middle, and drops the first skip bytes. An entry far into a large block therefore costs the
// decoding of all that lies before it.
bool SevenZipArchive::Decode(const SevenZipBlock& block, KDuint64 skip, KDuint8* out, KDuint64 size,
                             const KDchar* name)
{
    // Written as a subtraction so that huge values cannot wrap; it also guarantees that skip +
    // size below stays within block.size.
    if (skip > block.size || size > block.size - skip)
    {
        kdLogMessagefKHR("[system] 7z %s: %s lies past the end of its block\n", m_label.c_str(), name);
        return false;
    }
    Chain chain;
    if (const char* why = chain.Start(block))
    {
        kdLogMessagefKHR("[system] 7z %s: %s is stored with %s\n", m_label.c_str(), name, why);
        return false;
    }
    std::vector<KDuint8> input(kReadPiece);
    std::vector<KDuint8> scratch(kReadPiece);
    const KDuint8* in = input.data();
    KDsize inLeft = 0;
    KDuint64 packLeft = block.packSize;
    KDuint64 produced = 0;
    // An entry that ends inside its block stops there: skip 40 and size 20 end at byte 60 of 100.
    // One that ends with the block goes on until the chain reports its end, which tests the
    // block's stated size.
    const KDuint64 wanted = skip + size;
    const char* fault = nullptr;
    // Only the first piece is read at a given offset; later ones continue from the file's
    // position, so nothing else may move it during the loop.
    bool positioned = false;
    int status = 0;
    // Past the block's stated size there is room for one byte: any byte there means the size lies.
    while (!fault && status == 0 && (produced < wanted || (wanted == block.size && produced <= block.size)))
    {
        // New bytes are read only when the old ones are used up, since in points into the buffer
        // that the read overwrites.
        if (inLeft == 0 && packLeft > 0)
        {
            const KDsize piece = static_cast<KDsize>(std::min<KDuint64>(packLeft, kReadPiece));
            if (!(positioned ? m_archive->Read(input.data(), piece, 1) == 1
                             : ReadAt(m_archive, block.packOffset, input.data(), piece)))
            {
                fault = "cannot be read";
                break;
            }
            positioned = true;
            packLeft -= piece;
            in = input.data();
            inLeft = piece;
        }
        // Bytes before the entry go to the scratch buffer, the entry's straight into out.
        KDuint8* target;
        KDsize room;
        if (produced < skip)
        {
            target = scratch.data();
            // The room never reaches past skip, so the entry's first byte lands at out[0]. A skip
            // of 100000 takes at least four rounds: three full ones of 32768 and a last one of
            // 1696.
            room = static_cast<KDsize>(std::min<KDuint64>(skip - produced, scratch.size()));
        }
        else if (produced < wanted)
        {
            target = out + (produced - skip);
            room = static_cast<KDsize>(std::min<KDuint64>(wanted - produced, SIZE_MAX));
        }
        else
        {
            target = scratch.data();
            // Here produced equals block.size, so a single byte more is enough to set the fault
            // below.
            room = 1;
        }
        // Step moves these copies on, so room - left is the number of bytes it wrote.
        KDuint8* at = target;
        KDsize left = room;
        status = chain.Step(in, inLeft, at, left, packLeft == 0);
        produced += room - left;
        if (produced > block.size)
            fault = "holds more bytes than its size";
        else if (status < 0)
            fault = "holds broken compressed data";
    }
    // Reached when the chain reports its end before the entry is complete.
    if (!fault && produced < wanted)
        fault = "holds fewer bytes than its size";
    if (fault)
    {
        kdLogMessagefKHR("[system] 7z %s: %s %s\n", m_label.c_str(), name, fault);
        return false;
    }
    return true;
}

} // namespace kd
