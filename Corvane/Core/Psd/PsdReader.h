#pragma once

// The decoder's input: one 4096-byte buffered reader over C stdio, big-endian typed reads and the
// zip inflate of channel data. Reads never report errors: a short read shows in the count, and the
// typed reads give 0.

#include "Corvane/Core/Psd/Psd.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace psd
{

constexpr int READ_BUFFER_SIZE = 4096;

std::FILE* FileOpen(const char* path);
int64_t FileSize(std::FILE* file);
size_t FileRead(void* buffer, size_t n, std::FILE* file);
void FileSkip(std::FILE* file, int64_t n);
void FileClose(std::FILE* file);

// Opens bytes in memory as the context's file (they must outlive the reading).
bool OpenMemory(Context& ctx, const void* bytes, size_t size);

int64_t ReadBytes(Context& ctx, void* destination, int64_t n);
int64_t SkipBytes(Context& ctx, int64_t n);
bool ReadBool(Context& ctx);
uint8_t ReadByte(Context& ctx);
int16_t ReadShort(Context& ctx);
int32_t ReadInt(Context& ctx);
float ReadFloat(Context& ctx);
double ReadDouble(Context& ctx);
uint32_t ReadColor(Context& ctx);
EBlendMode ReadBlendModeKey(Context& ctx);
void CloseStream(Context& ctx);

// Moves forward to an absolute file position (nothing when already there or past it).
void SkipTo(Context& ctx, int64_t position);
// Bytes from the current position to the end of the file.
int64_t BytesLeftInFile(const Context& ctx);

// Bounds every read and skip to a block of the file while it lives, so a reader that runs past
// its block sees the end of data instead of the next block. Limits nest; the tighter one wins.
class BlockLimit
{
public:
    BlockLimit(Context& ctx, int64_t length);
    ~BlockLimit() { m_ctx.readLimit = m_saved; }
    BlockLimit(const BlockLimit&) = delete;
    BlockLimit& operator=(const BlockLimit&) = delete;

    int64_t Start() const { return m_start; }
    int64_t End() const { return m_end; }
    int64_t Consumed() const { return m_ctx.bytesConsumed - m_start; }
    int64_t Remaining() const { return m_end - m_ctx.bytesConsumed; }

private:
    Context& m_ctx;
    int64_t m_saved;
    int64_t m_start;
    int64_t m_end;
};

constexpr uint32_t FourCC(const char (&s)[5])
{
    return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
           uint32_t(uint8_t(s[3]));
}

int Unzip(const uint8_t* source, size_t sourceLength, uint8_t* destination, size_t destinationLength);
// Inflates, then undoes the horizontal delta of every whole row of rowLength samples.
int UnzipWithPrediction(const uint8_t* source, size_t sourceLength, uint8_t* destination,
                        size_t destinationLength, int32_t rowLength, int depth);

} // namespace psd
