/*
 * Reads and skips the typed key and value trees of descriptors. For each item a walk takes the key
 * and type, then either a callback consumes the value or SkipDescriptorValue steps over it by its
 * type, which keeps the position on item boundaries. The state they share is the context's read
 * position and readLimit, which DescriptorHasMore compares before each further item. ReadGradient
 * and ReadPattern report failed allocations through a captured status, because the callback's bool
 * just says whether the value was used.
 */
#include "Corvane/Core/Psd/PsdDescriptor.h"

#include "Corvane/Core/Psd/PsdReader.h"

#include <algorithm>
#include <limits>

namespace psd
{

namespace
{

// Real descriptors nest a few levels; deeper nesting is a damaged block, not a picture.
constexpr int MAX_DEPTH = 32;

// Gives up on the rest of the block without an error status. DescriptorHasMore is false
// afterwards, so the item loops of all the callers end too, and what was read up to here is kept.
void EndWalk(Context& ctx)
{
    SkipTo(ctx, ctx.readLimit);
}

void SkipUnicode(Context& ctx)
{
    // Widened before doubling: 0x80000000 units are 4294967296 bytes, which would wrap to 0 in 32
    // bits.
    SkipBytes(ctx, int64_t(uint32_t(ReadInt(ctx))) * 2);
}

// A 32-bit count of UTF-16 units kept as raw bytes, bounded by the block.
int ReadRawUnicode(Context& ctx, Array<uint8_t>& out)
{
    const int64_t units = uint32_t(ReadInt(ctx));
    // A damaged count cannot ask for more memory than the block has left: 1000000 units with 40
    // bytes remaining allocate and read 40 bytes.
    const int64_t kept =
        std::min<int64_t>(units * 2, std::max<int64_t>(0, ctx.readLimit - ctx.bytesConsumed));
    if (!out.Allocate(size_t(kept)))
        return STATUS_NO_MEMORY;
    ReadBytes(ctx, out.Data(), kept);
    return STATUS_OK;
}

void SkipReference(Context& ctx)
{
    const uint32_t count = uint32_t(ReadInt(ctx));
    for (uint32_t i = 0; i < count && DescriptorHasMore(ctx); ++i)
    {
        switch (uint32_t(ReadInt(ctx)))
        {
        case FourCC("Clss"):
            SkipUnicode(ctx);
            SkipDescriptorId(ctx);
            break;
        case FourCC("Enmr"):
            SkipUnicode(ctx);
            SkipDescriptorId(ctx);
            SkipDescriptorId(ctx);
            SkipDescriptorId(ctx);
            break;
        case FourCC("name"):
            SkipUnicode(ctx);
            break;
        case FourCC("prop"):
            SkipUnicode(ctx);
            SkipDescriptorId(ctx);
            SkipDescriptorId(ctx);
            break;
        case FourCC("rele"):
            SkipUnicode(ctx);
            SkipDescriptorId(ctx);
            ReadInt(ctx);
            break;
        case FourCC("Idnt"):
        case FourCC("indx"):
            ReadInt(ctx);
            break;
        default:
            break;
        }
    }
}

void SkipList(Context& ctx, int depth)
{
    const uint32_t count = uint32_t(ReadInt(ctx));
    // List elements carry a type but no key, so the type is read directly and no id is skipped
    // first. The depth grows here because lists may hold lists.
    for (uint32_t i = 0; i < count && DescriptorHasMore(ctx); ++i)
        SkipDescriptorValue(ctx, uint32_t(ReadInt(ctx)), depth + 1);
}

// A list of objects; fn reads each one's items.
template <typename T, typename Fn> int ReadObjectList(Context& ctx, Array<T>& out, Fn fn)
{
    // The count is taken as 16-bit.
    const int count = uint16_t(ReadInt(ctx));
    // An element takes at least the 4 bytes of its type, so 100 bytes left can hold 25 elements at
    // most, whatever the count says.
    const int64_t bounded =
        std::min<int64_t>(count, std::max<int64_t>(0, ctx.readLimit - ctx.bytesConsumed) / 4);
    if (!out.Allocate(size_t(bounded)))
        return STATUS_NO_MEMORY;
    for (T& element : out)
    {
        if (!DescriptorHasMore(ctx))
            break;
        const uint32_t type = uint32_t(ReadInt(ctx));
        if (type != FourCC("Objc"))
        {
            // The slot of a value that is no object stays as Allocate left it, so positions in out
            // still match positions in the list.
            SkipDescriptorValue(ctx, type);
            continue;
        }
        WalkObject(ctx,
                   [&](const DescriptorKey& key, uint32_t itemType) { return fn(element, key, itemType); });
    }
    return STATUS_OK;
}

// Consumes the value whatever its type, returning 0 for one that is no number. Callers can
// therefore report the item as used; a further skip would run into the next item.
int32_t ReadLongOrDouble(Context& ctx, uint32_t type)
{
    if (type == FourCC("long"))
        return ReadInt(ctx);
    if (type == FourCC("doub"))
        return DoubleToInt(ReadDouble(ctx));
    if (type == FourCC("UntF"))
        return ReadUnitDouble(ctx);
    SkipDescriptorValue(ctx, type);
    return 0;
}

// The location and midpoint items every gradient stop has; false for other keys.
bool ReadStopPosition(Context& ctx, const DescriptorKey& key, uint32_t type, int32_t& location,
                      int32_t& midpoint)
{
    if (key.code == FourCC("Lctn"))
        location = ReadLongOrDouble(ctx, type);
    else if (key.code == FourCC("Mdpn"))
        midpoint = ReadLongOrDouble(ctx, type);
    else
        return false;
    return true;
}

} // namespace

int32_t ReadDescriptorCount(Context& ctx)
{
    return ReadInt(ctx);
}

bool DescriptorHasMore(const Context& ctx)
{
    // The file size is tested as well, since a damaged block length can reach past the end of the
    // file.
    return ctx.bytesConsumed < ctx.readLimit && ctx.bytesConsumed < ctx.fileSize;
}

DescriptorKey ReadDescriptorKey(Context& ctx)
{
    DescriptorKey key;
    const uint32_t length = uint32_t(ReadInt(ctx));
    if (length == 0)
    {
        key.code = uint32_t(ReadInt(ctx));
        return key;
    }
    // One byte of text is left for the terminator. What lies beyond 255 bytes is skipped, so that
    // the next read starts at the item's type.
    const int64_t kept = std::min<int64_t>(length, 255);
    const int64_t got = std::max<int64_t>(0, ReadBytes(ctx, key.text, kept));
    key.text[got] = 0;
    SkipBytes(ctx, int64_t(length) - kept);
    return key;
}

void SkipDescriptorName(Context& ctx)
{
    SkipUnicode(ctx);
}

void SkipDescriptorId(Context& ctx)
{
    const uint32_t length = uint32_t(ReadInt(ctx));
    // Length 0 announces a four-character code, so 4 bytes follow rather than none.
    SkipBytes(ctx, length == 0 ? 4 : int64_t(length));
}

uint32_t ReadDescriptorColor(Context& ctx)
{
    // An RGB colour object with the items red, green and blue in this order; keys and types are
    // not checked.
    SkipDescriptorName(ctx);
    SkipDescriptorId(ctx);
    ReadInt(ctx); // item count
    int32_t rgb[3];
    for (int32_t& component : rgb)
    {
        SkipDescriptorId(ctx);
        ReadInt(ctx);
        // The fraction is cut off and the low byte kept when packing: 127.9 becomes 127.
        component = DoubleToInt(ReadDouble(ctx));
    }
    return 0xFF000000u | uint32_t(rgb[0] & 0xFF) << 16 | uint32_t(rgb[1] & 0xFF) << 8 |
           uint32_t(rgb[2] & 0xFF);
}

void SkipDescriptor(Context& ctx, int depth)
{
    // An object inside an object costs two levels, one here and one in SkipDescriptorValue, while
    // a list costs one. Starting from a value at depth 0, nested objects arrive here at depths 1,
    // 3, 5 and so on, so 16 of them fit and the seventeenth ends the walk.
    if (depth > MAX_DEPTH)
    {
        EndWalk(ctx);
        return;
    }
    SkipDescriptorName(ctx);
    SkipDescriptorId(ctx);
    const uint32_t count = uint32_t(ReadInt(ctx));
    for (uint32_t i = 0; i < count && DescriptorHasMore(ctx); ++i)
    {
        SkipDescriptorId(ctx);
        SkipDescriptorValue(ctx, uint32_t(ReadInt(ctx)), depth + 1);
    }
}

void SkipDescriptorValue(Context& ctx, uint32_t type, int depth)
{
    if (depth > MAX_DEPTH)
    {
        EndWalk(ctx);
        return;
    }
    // A value carries no overall length, so each case must consume its exact size or the next key
    // is read from the wrong place. "UntF", for instance, is a 4-byte unit and an 8-byte double,
    // hence 12.
    switch (type)
    {
    case FourCC("Objc"):
    case FourCC("GlbO"):
        SkipDescriptor(ctx, depth + 1);
        break;
    case FourCC("type"):
    case FourCC("GlbC"):
        SkipUnicode(ctx);
        SkipDescriptorId(ctx);
        break;
    case FourCC("TEXT"):
        SkipUnicode(ctx);
        break;
    case FourCC("UntF"):
        SkipBytes(ctx, 12);
        break;
    case FourCC("doub"):
    case FourCC("comp"):
        SkipBytes(ctx, 8);
        break;
    case FourCC("VlLs"):
        SkipList(ctx, depth);
        break;
    case FourCC("alis"):
    case FourCC("tdta"):
    case FourCC("Pth "):
        // The unsigned cast keeps a length with the top bit set from turning into a negative skip.
        SkipBytes(ctx, uint32_t(ReadInt(ctx)));
        break;
    case FourCC("bool"):
        SkipBytes(ctx, 1);
        break;
    case FourCC("enum"):
        SkipDescriptorId(ctx);
        SkipDescriptorId(ctx);
        break;
    case FourCC("long"):
        SkipBytes(ctx, 4);
        break;
    case FourCC("UnFl"):
        ReadInt(ctx); // unit
        SkipBytes(ctx, int64_t(uint32_t(ReadInt(ctx))) * 8);
        break;
    case FourCC("obj "):
        SkipReference(ctx);
        break;
    default:
        EndWalk(ctx);
        break; // its size is unknown: nothing after it can be trusted
    }
}

int32_t DoubleToInt(double v)
{
    // Converting a double that does not fit is undefined, so such values give 0. The bounds are
    // exclusive, and the negated test also catches NaN, for which both comparisons are false.
    if (!(v > double(std::numeric_limits<int32_t>::min()) && v < double(std::numeric_limits<int32_t>::max())))
        return 0;
    return int32_t(v);
}

int32_t ReadUnitDouble(Context& ctx, uint32_t* unit)
{
    const uint32_t u = uint32_t(ReadInt(ctx));
    if (unit)
        *unit = u;
    return DoubleToInt(ReadDouble(ctx));
}

int32_t ReadGradientType(Context& ctx)
{
    SkipDescriptorId(ctx); // type id
    const DescriptorKey value = ReadDescriptorKey(ctx);
    // A value stored as a string has code 0 and takes the default, like an unknown code.
    switch (value.code)
    {
    case FourCC("Rdl "):
        return 1;
    case FourCC("Angl"):
        return 2;
    case FourCC("Rflc"):
        return 3;
    case FourCC("Dmnd"):
        return 4;
    default:
        return 0;
    }
}

int ReadGradient(Context& ctx, Gradient& out)
{
    int status = STATUS_OK;
    WalkObject(
        ctx,
        [&](const DescriptorKey& key, uint32_t type)
        {
            // After a failure the remaining items are refused and skipped by their type, so a
            // later success cannot replace the status.
            if (status != STATUS_OK)
                return false;
            switch (key.code)
            {
            case FourCC("Clrs"):
                // The type is tested before the value is touched. Returning false after reading
                // part of it would make WalkItems skip a second time, starting from the middle of
                // the value.
                if (type != FourCC("VlLs"))
                    return false;
                status = ReadObjectList(
                    ctx, out.colorStops,
                    [&](GradientColorStopDesc& s, const DescriptorKey& k, uint32_t t)
                    {
                        switch (k.code)
                        {
                        case FourCC("Clr "):
                            if (t != FourCC("Objc"))
                                return false;
                            s.color = ReadDescriptorColor(ctx);
                            return true;
                        case FourCC("Type"):
                        {
                            if (t != FourCC("enum"))
                                return false;
                            SkipDescriptorId(ctx);
                            const uint32_t value = ReadDescriptorKey(ctx).code;
                            // Codes other than these two, and string values, count as 0.
                            s.colorType = value == FourCC("BckC") ? 1 : value == FourCC("UsrS") ? 2 : 0;
                            return true;
                        }
                        default:
                            return ReadStopPosition(ctx, k, t, s.location, s.midpoint);
                        }
                    });
                return true;
            case FourCC("Trns"):
                if (type != FourCC("VlLs"))
                    return false;
                status =
                    ReadObjectList(ctx, out.transparencyStops,
                                   [&](GradientTransparencyStopDesc& s, const DescriptorKey& k, uint32_t t)
                                   {
                                       switch (k.code)
                                       {
                                       case FourCC("Opct"):
                                           s.opacity = ReadLongOrDouble(ctx, t);
                                           return true;
                                       default:
                                           return ReadStopPosition(ctx, k, t, s.location, s.midpoint);
                                       }
                                   });
                return true;
            case FourCC("Intr"):
                out.smoothness = ReadLongOrDouble(ctx, type);
                return true;
            case FourCC("Nm  "):
                if (type != FourCC("TEXT"))
                    return false;
                status = ReadRawUnicode(ctx, out.name);
                return true;
            default:
                return false; // "GrdF" and the rest are skipped by their type
            }
        });
    return status;
}

int ReadPattern(Context& ctx, Pattern& out)
{
    int status = STATUS_OK;
    WalkObject(ctx,
               [&](const DescriptorKey& key, uint32_t type)
               {
                   if (status != STATUS_OK || type != FourCC("TEXT"))
                       return false;
                   if (key.code == FourCC("Idnt"))
                   {
                       const uint32_t units = uint32_t(ReadInt(ctx));
                       // 256 units fill identifier up to the byte that holds the terminator. An
                       // identifier of 300 units stores 256 and skips the other 44, which are 88
                       // bytes.
                       const uint32_t kept = std::min<uint32_t>(units, 256);
                       for (uint32_t i = 0; i < kept; ++i)
                           out.identifier[i] = char(uint16_t(ReadShort(ctx)) & 0xFF);
                       out.identifier[kept] = 0;
                       SkipBytes(ctx, (int64_t(units) - kept) * 2);
                       return true;
                   }
                   if (key.code == FourCC("Nm  "))
                   {
                       status = ReadRawUnicode(ctx, out.name);
                       return true;
                   }
                   return false;
               });
    return status;
}

} // namespace psd
