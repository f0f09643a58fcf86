#pragma once

// The layer's stream objects: every open file is a reference-counted KDFile, whatever lies behind
// it. A stream is born with one reference, held by whoever made it; kdFclose closes it and drops
// that reference. Operations a kind of stream does not support answer with the defaults below.

#include "tidelink/kd/RefCount.h"
#include "tidelink/kd/kd.h"

#define KD_SEEK_SET 0
#define KD_SEEK_CUR 1
#define KD_SEEK_END 2

#define KD_ISDIR_MODE 0x4000u
#define KD_ISREG_MODE 0x8000u

struct KDStat
{
    KDmode st_mode;
    KDoff st_size;
    KDtime st_mtime;
};

struct KDFile : kd::RefCount
{
    KDFile() = default;
    ~KDFile() override = default;

    virtual KDFile* Clone() { return nullptr; }
    // Finishes the stream's work; it stays alive until its last reference goes.
    virtual KDint Close() { return Flush(); }
    virtual KDint Flush() { return 0; }
    // Flush, and for a native file its bytes onto the disk too.
    virtual KDint Sync() { return Flush(); }
    // Whole items read or written.
    virtual KDsize Read(void* /*buffer*/, KDsize /*size*/, KDsize /*count*/) { return 0; }
    virtual KDsize Write(const void* /*buffer*/, KDsize /*size*/, KDsize /*count*/) { return 0; }
    virtual KDint Getc();
    virtual KDint Putc(KDint byte);
    // Reads a line (carriage returns skipped, the newline kept); null at once for size 0 or at end.
    virtual KDchar* Gets(KDchar* buffer, KDsize size);
    virtual KDint Eof() { return 0; }
    virtual KDint Error() { return 0; }
    virtual void ClearErr() {}
    virtual KDint Seek(KDoff /*offset*/, KDint /*origin*/) { return 0; }
    virtual KDoff Tell() { return 0; }
    virtual KDint Stat(KDStat* /*st*/) { return -1; }
    // A native descriptor whose bytes from *offset on are the stream's, or -1.
    virtual KDint GetDescriptor(KDoff* /*offset*/, KDoff* /*size*/) { return -1; }
    // Length readable bytes from offset, or null; the default is a heap copy that Unmap frees.
    virtual void* Map(KDoff offset, KDsize length);
    virtual void Unmap(void* pointer, KDsize length);
    virtual KDssize GetHeader(const KDchar* /*name*/, KDchar* /*buffer*/, KDsize /*size*/) { return -1; }
    virtual KDint SetHeader(const KDchar* /*name*/, const KDchar* /*value*/, KDsize /*length*/) { return -1; }
};

KDint kdFclose(KDFile* file);
KDint kdFflush(KDFile* file);
// A whole-file save writes a temporary file, syncs it and renames it over the old one.
KDint kdFsync(KDFile* file);
KDsize kdFread(void* buffer, KDsize size, KDsize count, KDFile* file);
KDsize kdFwrite(const void* buffer, KDsize size, KDsize count, KDFile* file);
KDint kdGetc(KDFile* file);
KDint kdPutc(KDint c, KDFile* file);
KDchar* kdFgets(KDchar* buffer, KDsize buflen, KDFile* file);
KDint kdFEOF(KDFile* file);
KDint kdFerror(KDFile* file);
void kdClearerr(KDFile* file);
KDint kdFseek(KDFile* file, KDoff offset, KDint origin);
KDoff kdFtell(KDFile* file);
KDint kdFstat(KDFile* file, KDStat* buf);
// Stats the stream, stores its size and maps it whole; null when Stat fails.
void* kdFmap(KDFile* file, KDsize* size);
void kdFunmap(KDFile* file, void* pointer);
KDssize kdFileGetHeader(KDFile* file, const KDchar* name, KDchar* buffer, KDsize size);
KDint kdFileSetHeader(KDFile* file, const KDchar* name, const KDchar* value, KDsize length);

namespace kd
{

// Bytes in memory the stream owns (kdMalloc'd; Close frees them, the destructor does not).
class KDMemoryStream : public KDFile
{
public:
    // Takes over data (may be null for an empty stream) of size bytes.
    KDMemoryStream(void* data, KDuint32 size) : m_data(static_cast<KDuint8*>(data)), m_size(size) {}

    KDint Close() override;
    KDsize Read(void* buffer, KDsize size, KDsize count) override;
    // Grows the buffer to fit; on overflow or a failed allocation -1 items (all bits set) and
    // KD_ENOMEM, with the bytes and position unchanged.
    KDsize Write(const void* buffer, KDsize size, KDsize count) override;
    KDint Eof() override { return m_position >= m_size; }
    KDint Seek(KDoff offset, KDint origin) override;
    KDoff Tell() override { return m_position; }
    KDint Stat(KDStat* st) override;
    void* Map(KDoff offset, KDsize length) override;
    void Unmap(void* /*pointer*/, KDsize /*length*/) override {}

    const KDuint8* data() const { return m_data; }
    KDuint32 size() const { return m_size; }

protected:
    KDuint8* m_data;
    KDuint32 m_size;
    KDuint32 m_position = 0;
};

// A window [start, end) onto another stream, of which it holds one reference. An end of INT64_MAX
// leaves the window open-ended.
class KDRangeStream : public KDFile
{
public:
    // Takes over one reference of inner and seeks it to start.
    KDRangeStream(KDFile* inner, KDoff start, KDoff end);
    ~KDRangeStream() override;

    KDFile* Clone() override;
    KDint Close() override { return m_inner->Close(); }
    KDint Flush() override { return m_inner->Flush(); }
    KDint Sync() override { return m_inner->Sync(); }
    KDsize Read(void* buffer, KDsize size, KDsize count) override;
    KDsize Write(const void* buffer, KDsize size, KDsize count) override;
    KDint Getc() override;
    KDint Putc(KDint byte) override;
    KDchar* Gets(KDchar* buffer, KDsize size) override;
    KDint Eof() override;
    KDint Error() override { return m_inner->Error(); }
    void ClearErr() override { m_inner->ClearErr(); }
    KDint Seek(KDoff offset, KDint origin) override;
    KDoff Tell() override { return m_inner->Tell() - m_start; }
    KDint Stat(KDStat* st) override;
    KDint GetDescriptor(KDoff* offset, KDoff* size) override;
    void* Map(KDoff offset, KDsize length) override;
    void Unmap(void* pointer, KDsize length) override { m_inner->Unmap(pointer, length); }
    KDssize GetHeader(const KDchar* name, KDchar* buffer, KDsize size) override
    {
        return m_inner->GetHeader(name, buffer, size);
    }
    KDint SetHeader(const KDchar* name, const KDchar* value, KDsize length) override
    {
        return m_inner->SetHeader(name, value, length);
    }

private:
    // Bytes left before the end, 0 when at or past it.
    KDoff Left();
    // The whole items of size bytes, of count asked, that fit before the end.
    KDsize Items(KDsize size, KDsize count);

    KDFile* m_inner;
    KDoff m_start;
    KDoff m_end;
};

} // namespace kd
