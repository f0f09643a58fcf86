/*
 * Provides stream behaviour at three levels: fallback bodies for the byte, line and mapping slots,
 * built on Read, Write, Seek and Eof; C-style functions that forward to the object they are given;
 * and two concrete streams. One of these keeps its bytes in a heap block that grows on writing,
 * the other narrows an inner stream to a window between two offsets. The window stores no
 * position, but works out what is left from the inner stream's Tell, so both move together.
 */
#include "tidelink/kd/KDFile.h"

#include <cstdint>
#include <cstring>

// ---- Default slots ----

KDint KDFile::Getc()
{
    // The unsigned byte keeps 0xFF as 255, distinct from the -1 that means end or failure.
    KDuint8 byte = 0;
    return Read(&byte, 1, 1) == 1 ? byte : -1;
}

KDint KDFile::Putc(KDint byte)
{
    // Only the low eight bits count: 0x141 writes 0x41 and returns 65.
    const auto value = static_cast<KDuint8>(byte);
    return Write(&value, 1, 1) == 1 ? value : -1;
}

KDchar* KDFile::Gets(KDchar* buffer, KDsize size)
{
    if (!buffer || size == 0 || Eof())
        return nullptr;
    KDsize stored = 0;
    // One place is reserved for the ending zero, so a size of 1 yields an empty string.
    while (stored + 1 < size)
    {
        KDchar c = 0;
        if (Read(&c, 1, 1) != 1)
            break;
        // Carriage returns are dropped wherever they stand and use no room: "a\r\n" arrives as
        // "a\n".
        if (c == '\r')
            continue;
        buffer[stored++] = c;
        if (c == '\n')
            break;
    }
    buffer[stored] = '\0';
    return buffer;
}

void* KDFile::Map(KDoff offset, KDsize length)
{
    // The fallback mapping is a private copy: changes to it do not reach the stream, and making it
    // moves the stream position.
    if (Seek(offset, KD_SEEK_SET) != 0)
        return nullptr;
    void* copy = kdMalloc(length ? length : 1);
    if (!copy)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // The whole length is read as one item, so a short read returns 0 and counts as failure.
    if (length != 0 && Read(copy, length, 1) != 1)
    {
        kdFree(copy);
        return nullptr;
    }
    return copy;
}

void KDFile::Unmap(void* pointer, KDsize /*length*/)
{
    // Pairs with the kdMalloc in Map; a class whose Map returns another kind of pointer needs its
    // own Unmap.
    kdFree(pointer);
}

// ---- The stream functions ----

KDint kdFclose(KDFile* file)
{
    if (!file)
    {
        kdSetError(KD_EINVAL);
        return -1;
    }
    // The result is fetched first because the object may be gone after Release.
    const KDint result = file->Close();
    file->Release();
    return result;
}

KDint kdFflush(KDFile* file) { return file->Flush(); }
KDint kdFsync(KDFile* file) { return file->Sync(); }
KDsize kdFread(void* buffer, KDsize size, KDsize count, KDFile* file) { return file->Read(buffer, size, count); }
KDsize kdFwrite(const void* buffer, KDsize size, KDsize count, KDFile* file) { return file->Write(buffer, size, count); }
KDint kdGetc(KDFile* file) { return file->Getc(); }
KDint kdPutc(KDint c, KDFile* file) { return file->Putc(c); }
KDchar* kdFgets(KDchar* buffer, KDsize buflen, KDFile* file) { return file->Gets(buffer, buflen); }
KDint kdFEOF(KDFile* file) { return file->Eof(); }
KDint kdFerror(KDFile* file) { return file->Error(); }
void kdClearerr(KDFile* file) { file->ClearErr(); }
KDint kdFseek(KDFile* file, KDoff offset, KDint origin) { return file->Seek(offset, origin); }
KDoff kdFtell(KDFile* file) { return file->Tell(); }
KDint kdFstat(KDFile* file, KDStat* buf) { return file->Stat(buf); }

void* kdFmap(KDFile* file, KDsize* size)
{
    KDStat st{};
    if (!file || file->Stat(&st) != 0 || st.st_size < 0)
        return nullptr;
    // The size is stored before mapping is tried, so it can be set even when null is returned.
    if (size)
        *size = static_cast<KDsize>(st.st_size);
    return file->Map(0, static_cast<KDsize>(st.st_size));
}

void kdFunmap(KDFile* file, void* pointer)
{
    KDStat st{};
    if (file && file->Stat(&st) == 0)
        file->Unmap(pointer, static_cast<KDsize>(st.st_size));
}

KDssize kdFileGetHeader(KDFile* file, const KDchar* name, KDchar* buffer, KDsize size)
{
    return file->GetHeader(name, buffer, size);
}

KDint kdFileSetHeader(KDFile* file, const KDchar* name, const KDchar* value, KDsize length)
{
    return file->SetHeader(name, value, length);
}

namespace kd
{

// ---- Memory stream ----

KDint KDMemoryStream::Close()
{
    kdFree(m_data);
    // With size and position back at zero, a later Read returns 0 instead of touching the freed
    // block.
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    return 0;
}

KDsize KDMemoryStream::Read(void* buffer, KDsize size, KDsize count)
{
    if (size == 0 || m_position >= m_size)
        return 0;
    const KDsize left = m_size - m_position;
    // Dividing avoids overflow in size * count. With 10 bytes left, size 4 and count 3, all 10
    // bytes are copied and passed over, but 2 whole items are returned.
    const KDsize wanted = count > left / size ? left : size * count;
    std::memcpy(buffer, m_data + m_position, wanted);
    m_position += static_cast<KDuint32>(wanted);
    return wanted / size;
}

KDsize KDMemoryStream::Write(const void* buffer, KDsize size, KDsize count)
{
    // Failure is the largest KDsize, not a short count.
    const KDsize failed = static_cast<KDsize>(-1);
    if (size != 0 && count > SIZE_MAX / size)
    {
        kdSetError(KD_ENOMEM);
        return failed;
    }
    const KDsize bytes = size * count;
    // Position and size are 32 bits wide, so this check keeps the sum below from wrapping.
    if (bytes > UINT32_MAX - m_position)
    {
        kdSetError(KD_ENOMEM);
        return failed;
    }
    const KDuint32 end = m_position + static_cast<KDuint32>(bytes);
    if (end > m_size)
    {
        // The result is held apart so that m_data stays valid if growing fails. Growing may move
        // the block, which ends the use of pointers obtained from Map.
        auto* grown = static_cast<KDuint8*>(kdRealloc(m_data, end));
        if (!grown)
        {
            kdSetError(KD_ENOMEM);
            return failed;
        }
        m_data = grown;
        m_size = end;
    }
    if (bytes)
        std::memcpy(m_data + m_position, buffer, bytes);
    m_position = end;
    return count;
}

KDint KDMemoryStream::Seek(KDoff offset, KDint origin)
{
    KDint64 base = m_position;
    if (origin == KD_SEEK_SET)
        base = 0;
    else if (origin == KD_SEEK_END)
        base = m_size;
    else if (origin != KD_SEEK_CUR)
        return 0;
    // Compared unsigned: a negative target lands far above the size.
    const KDuint64 target = static_cast<KDuint64>(base) + static_cast<KDuint64>(offset);
    // A target equal to the size is allowed, so the next Write appends. Refusing anything beyond
    // keeps position within size, which Read's subtraction relies on, and leaves no gap of unset
    // bytes.
    if (target > m_size)
        return -1;
    m_position = static_cast<KDuint32>(target);
    return 0;
}

KDint KDMemoryStream::Stat(KDStat* st)
{
    if (!st)
        return -1;
    *st = {KD_ISREG_MODE, static_cast<KDoff>(m_size), 0};
    return 0;
}

void* KDMemoryStream::Map(KDoff offset, KDsize length)
{
    // Length is compared with the remainder, not added to offset, which could overflow. For size
    // 10 and offset 6, length 4 passes and 5 fails.
    if (offset < 0 || static_cast<KDuint64>(offset) > m_size || length > m_size - static_cast<KDuint64>(offset))
        return nullptr;
    return m_data + offset;
}

// ---- Range stream ----

KDRangeStream::KDRangeStream(KDFile* inner, KDoff start, KDoff end) : m_inner(inner), m_start(start), m_end(end)
{
    // The inner stream is taken without adding a reference and released in the destructor, so the
    // caller hands over its own.
    m_inner->Seek(m_start, KD_SEEK_SET);
}

KDRangeStream::~KDRangeStream()
{
    m_inner->Release();
}

KDoff KDRangeStream::Left()
{
    const KDoff position = m_inner->Tell();
    return position >= m_end ? 0 : m_end - position;
}

KDFile* KDRangeStream::Clone()
{
    KDFile* clone = m_inner->Clone();
    if (!clone)
        return nullptr;
    // The constructor seeks, so the clone begins at the window's start, not at the current
    // position.
    return new KDRangeStream(clone, m_start, m_end);
}

KDsize KDRangeStream::Items(KDsize size, KDsize count)
{
    const KDoff left = Left();
    if (left == 0 || size == 0)
        return 0;
    // An overflowing product becomes SIZE_MAX and is then cut to the bytes left. With 10 left,
    // size 4 and count 5, the result is 2 items; unlike the memory stream, the odd 2 bytes stay
    // unread.
    const KDuint64 wanted = count > SIZE_MAX / size ? SIZE_MAX : size * count;
    const KDuint64 bytes = wanted < static_cast<KDuint64>(left) ? wanted : static_cast<KDuint64>(left);
    return static_cast<KDsize>(bytes / size);
}

KDsize KDRangeStream::Read(void* buffer, KDsize size, KDsize count)
{
    const KDsize items = Items(size, count);
    return items ? m_inner->Read(buffer, size, items) : 0;
}

KDsize KDRangeStream::Write(const void* buffer, KDsize size, KDsize count)
{
    const KDsize items = Items(size, count);
    return items ? m_inner->Write(buffer, size, items) : 0;
}

KDint KDRangeStream::Getc()
{
    return Left() == 0 ? -1 : m_inner->Getc();
}

KDint KDRangeStream::Putc(KDint byte)
{
    return Left() == 0 ? -1 : m_inner->Putc(byte);
}

KDint KDRangeStream::Eof()
{
    return Left() == 0 ? -1 : m_inner->Eof();
}

KDchar* KDRangeStream::Gets(KDchar* buffer, KDsize size)
{
    const KDoff left = Left();
    if (left == 0 || size == 0)
        return nullptr;
    const KDuint64 room = size - 1;
    // With size 100 and 5 bytes left, the inner stream is offered 6: five characters and the zero.
    return m_inner->Gets(buffer, static_cast<KDsize>((room < static_cast<KDuint64>(left) ? room : left) + 1));
}

KDint KDRangeStream::Seek(KDoff offset, KDint origin)
{
    if (origin == KD_SEEK_SET)
        return m_inner->Seek(m_start + offset, KD_SEEK_SET);
    // An end of INT64_MAX marks an open window, so seeking from the end then uses the inner
    // stream's own end.
    if (origin == KD_SEEK_END && m_end != INT64_MAX)
        return m_inner->Seek(m_end + offset, KD_SEEK_SET);
    return m_inner->Seek(offset, origin);
}

KDint KDRangeStream::Stat(KDStat* st)
{
    const KDint result = m_inner->Stat(st);
    if (result == 0)
    {
        // The bytes of the window that the inner stream holds.
        const KDoff held = st->st_size > m_start ? st->st_size - m_start : 0;
        // For a window from 100 to 150 over 120 bytes, 20 are held, so the size is 20 rather than
        // 50.
        st->st_size = held < m_end - m_start ? held : m_end - m_start;
    }
    return result;
}

KDint KDRangeStream::GetDescriptor(KDoff* offset, KDoff* size)
{
    const KDint fd = m_inner->GetDescriptor(offset, size);
    if (fd >= 0)
    {
        *offset += m_start;
        // Trimmed as in Stat, and the start is added to the inner offset, so nested windows add
        // up.
        const KDoff held = *size > m_start ? *size - m_start : 0;
        *size = held < m_end - m_start ? held : m_end - m_start;
    }
    return fd;
}

void* KDRangeStream::Map(KDoff offset, KDsize length)
{
    // The first two tests keep the difference from being negative before it is cast to unsigned.
    if (offset < 0 || m_start + offset > m_end || static_cast<KDuint64>(m_end - m_start - offset) < length)
        return nullptr;
    return m_inner->Map(m_start + offset, length);
}

} // namespace kd
