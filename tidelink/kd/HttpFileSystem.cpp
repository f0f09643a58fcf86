/*
 * Opens paths that begin with the mount's scheme as HTTP requests and presents each one as a
 * memory stream. Open turns the mode into a request method and hands the message to the stream,
 * which gathers written bytes as the request body. Flush sends the request once, then replaces
 * both the body and the message with those of the response. Reading, seeking and header lookups go
 * through Flush first, so headers and body must be set before any of them.
 */
#include "tidelink/kd/KDFileSystem.h"

#include "Platform/CFNetwork/CFNetwork.h"

#include <cstring>
#include <new>
#include <string>

namespace
{

// One HTTP request as a stream: writes collect the body; the first Flush, Read, Eof, Seek, Stat,
// GetHeader or Close sends it, and the response body is then read like memory.
class KDHttpStream final : public kd::KDMemoryStream
{
public:
    // The stream takes over the caller's reference to the request and releases whichever message
    // it holds at the end.
    explicit KDHttpStream(CFHTTPMessageRef request) : KDMemoryStream(nullptr, 0), m_message(request) {}
    ~KDHttpStream() override { CFRelease(m_message); }

    KDsize Write(const void* buffer, KDsize size, KDsize count) override
    {
        return m_sent ? 0 : KDMemoryStream::Write(buffer, size, count);
    }

    KDint Flush() override
    {
        if (m_sent)
            return m_error;
        m_sent = true;
        if (m_size != 0)
        {
            // The collected body is copied into the message first, because the same memory stream
            // then receives the response.
            CFHTTPMessageSetBody(m_message, std::vector<uint8_t>(m_data, m_data + m_size));
            KDMemoryStream::Close();
        }
        CFReadStreamRef stream = CFReadStreamCreateForHTTPRequest(m_message);
        CFReadStreamSetProperty(stream, kCFStreamPropertyHTTPAttemptPersistentConnection, true);
        CFReadStreamSetProperty(stream, kCFStreamPropertyHTTPShouldAutoredirect, true);
        if (!CFReadStreamOpen(stream))
            m_error = KD_EIO;
        else
        {
            uint8_t chunk[4096];
            for (;;)
            {
                const long n = CFReadStreamRead(stream, chunk, sizeof chunk);
                if (n < 0)
                {
                    m_error = KD_EIO;
                    break;
                }
                if (n == 0)
                    break;
                // The base Write is called by name: this class's own Write stores nothing once
                // m_sent is set.
                if (KDMemoryStream::Write(chunk, 1, static_cast<KDsize>(n)) != static_cast<KDsize>(n))
                {
                    m_error = KD_EIO;
                    break;
                }
            }
            // Rewinds, so that the first Read starts at the beginning of the body and not behind
            // it.
            KDMemoryStream::Seek(0, KD_SEEK_SET);
        }
        if (CFHTTPMessageRef response = CFReadStreamCopyProperty(stream, kCFStreamPropertyHTTPResponseHeader))
        {
            m_status = CFHTTPMessageGetResponseStatusCode(response);
            // Every status from 400 up, 404 and 500 alike, becomes KD_ENOENT unless a transfer
            // error came first.
            if (m_status >= 400 && m_error == 0)
                m_error = KD_ENOENT;
            // The response takes the place of the request, so header lookups read the response and
            // the destructor has one message to release.
            CFRelease(m_message);
            m_message = response;
        }
        CFRelease(stream);
        if (m_error != 0)
        {
            // A failed request reads as nothing, never as a part of a body.
            KDMemoryStream::Close();
            kdSetError(m_error);
        }
        return m_error;
    }

    KDsize Read(void* buffer, KDsize size, KDsize count) override
    {
        return Flush() != 0 ? 0 : KDMemoryStream::Read(buffer, size, count);
    }
    KDint Eof() override { return Flush() != 0 ? 0 : KDMemoryStream::Eof(); }
    KDint Seek(KDoff offset, KDint origin) override
    {
        return Flush() != 0 ? -1 : KDMemoryStream::Seek(offset, origin);
    }
    KDint Stat(KDStat* st) override { return Flush() != 0 ? -1 : KDMemoryStream::Stat(st); }
    KDint Error() override { return m_error; }
    void ClearErr() override { m_error = 0; }

    KDssize GetHeader(const KDchar* name, KDchar* buffer, KDsize size) override
    {
        // The status is asked for by the name value 1, which is no text.
        if (reinterpret_cast<uintptr_t>(name) == 1)
        {
            // The result is ignored on purpose: the status of a failed request can still be read,
            // and it is 0 when no response arrived.
            Flush();
            if (!buffer || size < sizeof(KDint32))
                return -1;
            const KDint32 status = m_status;
            std::memcpy(buffer, &status, sizeof status);
            return sizeof status;
        }
        // Headers of an error response such as a 404 stay readable; the lookup fails only when
        // there was no status at all.
        if (!name || (Flush() != 0 && m_status == 0))
            return -1;
        std::string value;
        if (!CFHTTPMessageCopyHeaderFieldValue(m_message, name, &value))
            return -1;
        // A null buffer asks for the length, which leaves out the zero byte: a value of 5
        // characters needs a buffer of 6.
        if (!buffer)
            return static_cast<KDssize>(value.size());
        if (value.size() + 1 > size)
            return -1;
        std::memcpy(buffer, value.c_str(), value.size() + 1);
        return static_cast<KDssize>(value.size());
    }

    KDint SetHeader(const KDchar* name, const KDchar* value, KDsize length) override
    {
        // Once sent, m_message may be the response, so headers can no longer be set.
        if (m_sent || !name || !value)
            return -1;
        return CFHTTPMessageSetHeaderFieldValue(m_message, name, std::string(value, length)) ? 0 : -1;
    }

    KDint Close() override
    {
        // Closing sends a request that nothing has triggered yet, so a body that was only written
        // still goes out.
        Flush();
        KDMemoryStream::Close();
        return 0;
    }

private:
    CFHTTPMessageRef m_message;
    KDint m_error = 0;
    KDint m_status = 0;
    bool m_sent = false;
};

class HttpFileSystem final : public KDFileSystem
{
public:
    using KDFileSystem::KDFileSystem;

    KDFile* Open(const KDchar* path, const KDchar* mode) override
    {
        if (!path || !mode || std::strncmp(path, m_mount->scheme, std::strlen(m_mount->scheme)) != 0)
            return nullptr;
        const char* method = mode;
        // "r" gives GET and "r+" gives POST; a mode without 'r', such as "PUT", is itself used as
        // the method.
        if (std::strchr(mode, 'r'))
            method = std::strchr(mode, '+') ? "POST" : "GET";
        const std::string url = CFURLCreateStringByAddingPercentEscapes(path);
        CFHTTPMessageRef request = CFHTTPMessageCreateRequest(method, url);
        if (!request)
        {
            kdSetError(KD_EINVAL);
            return nullptr;
        }
        auto* stream = new (std::nothrow) KDHttpStream(request);
        if (!stream)
        {
            // No stream exists to take over the request, so it is released here.
            CFRelease(request);
            kdSetError(KD_ENOMEM);
        }
        return stream;
    }
};

} // namespace

KDint kdHttpFileSystemInit(KDMount* mount)
{
    mount->scheme = "http";
    auto* fs = new (std::nothrow) HttpFileSystem(mount);
    if (!fs)
        return KD_ENOMEM;
    mount->fs = fs;
    return 0;
}

void kdHttpAbortAll(void)
{
    CFNetworkAbortAllTransfers();
}
