/*
 * Runs HTTP requests through libcurl, blocking the caller. A request message is handed to a
 * stream, and opening the stream performs the whole transfer: callbacks collect the headers into a
 * response message and the body into the stream's memory. Reading afterwards only copies from that
 * buffer and does not wait on the network. Messages are reference counted because a stream holds
 * its request and response alongside the caller. Connection and DNS caches, limits and the abort
 * counter are shared by the whole process.
 */
#include "Platform/CFNetwork/CFNetwork.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <utility>

struct CFHTTPMessage
{
    // Starts at 1 for the creator; a stream and each copied response property add one. Atomic so
    // that holders on different threads can release without a lock; the other fields have no such
    // protection.
    std::atomic<int> refs{1};
    std::string method;
    std::string url;
    std::vector<std::pair<std::string, std::string>> headers;
    std::vector<uint8_t> body;
    // Kept apart from an empty body: a GET whose body was set to zero bytes still goes out with a
    // body length of 0.
    bool hasBody = false;
    int status = 0;
};

struct CFReadStream
{
    CFHTTPMessageRef request;
    CFHTTPMessageRef response = nullptr;
    bool redirect = false;
    bool persistent = false;
    bool failed = false;
    bool opened = false;
    std::vector<uint8_t> body;
    size_t readAt = 0;
    uint64_t abortGeneration = 0;
    size_t maxBody = 0;
    bool tooLarge = false;
};

namespace
{

std::atomic<uint64_t> g_abortGeneration{0};

std::mutex g_settingsMutex;
CFNetworkLimits g_limits;
std::string g_caFile;

// The connection cache every transfer shares.
struct Shared
{
    CURLSH* share = nullptr;
    std::mutex locks[CURL_LOCK_DATA_LAST];
};

// Built once, on first use, and never freed, so a transfer still running at exit keeps valid
// locks. libcurl names the kind of data it wants to lock, and each kind has its own mutex.
Shared& TheShared()
{
    static Shared* shared = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        auto* s = new Shared;
        s->share = curl_share_init();
        curl_share_setopt(s->share, CURLSHOPT_LOCKFUNC, +[](CURL*, curl_lock_data data, curl_lock_access, void* user) {
            static_cast<Shared*>(user)->locks[data].lock();
        });
        curl_share_setopt(s->share, CURLSHOPT_UNLOCKFUNC, +[](CURL*, curl_lock_data data, void* user) {
            static_cast<Shared*>(user)->locks[data].unlock();
        });
        curl_share_setopt(s->share, CURLSHOPT_USERDATA, s);
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
        curl_share_setopt(s->share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
        return s;
    }();
    return *shared;
}

// Accepts letters, digits and the listed punctuation. Spaces, colons and line breaks fail, so a
// method or header name cannot spill into the rest of the request.
bool IsToken(const std::string& text)
{
    if (text.empty())
        return false;
    for (unsigned char c : text)
    {
        if (!std::isalnum(c) && !std::strchr("!#$%&'*+-.^_`|~", c))
            return false;
    }
    return true;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Called by libcurl for each piece of body. The size is tested before appending: with a limit of
// 100 and 90 bytes held, 10 more are taken but 11 end the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* stream = static_cast<CFReadStream*>(user);
    const size_t bytes = size * count;
    if (stream->body.size() + bytes > stream->maxBody)
    {
        stream->tooLarge = true;
        return 0; // fails the transfer
    }
    stream->body.insert(stream->body.end(), data, data + bytes);
    return bytes;
}

// Called by libcurl once per header line. "HTTP/1.1 404 Not Found" has its first space at 8, so
// atoi starts at "404" and stops at the next space. Ignored lines still return their full size, as
// any other count would fail the transfer.
size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* response = static_cast<CFHTTPMessage*>(user);
    const size_t bytes = size * count;
    std::string line(data, bytes);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new response (after a redirect or a 100): only the last one counts.
        response->headers.clear();
        const size_t space = line.find(' ');
        response->status = space == std::string::npos ? 0 : std::atoi(line.c_str() + space + 1);
        return bytes;
    }
    const size_t colon = line.find(':');
    if (colon != std::string::npos && colon > 0)
    {
        size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        response->headers.emplace_back(line.substr(0, colon), line.substr(start));
    }
    return bytes;
}

// libcurl polls this during a transfer, and a nonzero return aborts it. Only inequality matters,
// so one increment stops every transfer that recorded the older value.
int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* stream = static_cast<CFReadStream*>(user);
    return g_abortGeneration.load() != stream->abortGeneration ? 1 : 0;
}

} // namespace

CFHTTPMessageRef CFHTTPMessageCreateRequest(const std::string& method, const std::string& url)
{
    if (!IsToken(method) || url.empty() || url.find_first_of("\r\n") != std::string::npos)
        return nullptr;
    auto* message = new CFHTTPMessage;
    message->method = method;
    message->url = url;
    return message;
}

// Replaces a field whose name matches in any case and keeps the first spelling: setting "accept"
// after "Accept" changes the value but still sends "Accept".
bool CFHTTPMessageSetHeaderFieldValue(CFHTTPMessageRef message, const std::string& name, const std::string& value)
{
    if (!message || !IsToken(name) || value.find_first_of("\r\n") != std::string::npos)
        return false;
    for (auto& header : message->headers)
    {
        if (EqualIgnoringCase(header.first, name))
        {
            header.second = value;
            return true;
        }
    }
    message->headers.emplace_back(name, value);
    return true;
}

void CFHTTPMessageSetBody(CFHTTPMessageRef message, std::vector<uint8_t> body)
{
    if (!message)
        return;
    message->body = std::move(body);
    message->hasBody = true;
}

int CFHTTPMessageGetResponseStatusCode(CFHTTPMessageRef message)
{
    return message ? message->status : 0;
}

// Gives the first match when a response repeats a field. A null value pointer makes this a plain
// presence test.
bool CFHTTPMessageCopyHeaderFieldValue(CFHTTPMessageRef message, const std::string& name, std::string* value)
{
    if (!message)
        return false;
    for (const auto& header : message->headers)
    {
        if (EqualIgnoringCase(header.first, name))
        {
            if (value)
                *value = header.second;
            return true;
        }
    }
    return false;
}

CFReadStreamRef CFReadStreamCreateForHTTPRequest(CFHTTPMessageRef request)
{
    if (!request)
        return nullptr;
    ++request->refs;
    auto* stream = new CFReadStream;
    stream->request = request;
    return stream;
}

void CFReadStreamSetProperty(CFReadStreamRef stream, CFStringRef property, bool value)
{
    if (!stream || !property)
        return;
    if (std::strcmp(property, kCFStreamPropertyHTTPShouldAutoredirect) == 0)
        stream->redirect = value;
    else if (std::strcmp(property, kCFStreamPropertyHTTPAttemptPersistentConnection) == 0)
        stream->persistent = value;
}

// Works once per stream: a second call returns false and leaves the first result alone. Properties
// must be set beforehand, as they are read only here.
bool CFReadStreamOpen(CFReadStreamRef stream)
{
    if (!stream || stream->opened)
        return false;
    stream->opened = true;
    CFNetworkLimits limits;
    std::string caFile;
    {
        std::lock_guard<std::mutex> lock(g_settingsMutex);
        limits = g_limits;
        caFile = g_caFile;
    }
    Shared& shared = TheShared();
    CURL* curl = curl_easy_init();
    if (!curl)
    {
        stream->failed = true;
        return false;
    }
    CFHTTPMessageRef request = stream->request;
    auto* response = new CFHTTPMessage;
    stream->maxBody = limits.maxBodyBytes;
    // Taken before the transfer starts, so an abort that came earlier does not fail this one.
    stream->abortGeneration = g_abortGeneration.load();

    curl_easy_setopt(curl, CURLOPT_URL, request->url.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, stream->redirect ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!caFile.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, limits.connectSeconds);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, limits.totalSeconds);
    curl_easy_setopt(curl, CURLOPT_FORBID_REUSE, stream->persistent ? 0L : 1L);
    curl_easy_setopt(curl, CURLOPT_SHARE, shared.share);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, OnBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, stream);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, OnHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, response);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, OnProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, stream);

    if (request->method == "GET" && !request->hasBody)
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    else if (request->method == "HEAD")
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    else
    {
        // libcurl does not copy POSTFIELDS, so the request's body must not change until the
        // transfer ends. Setting it also makes the request a POST, which is why other methods then
        // put their own name back: a PUT with 5 bytes stays a PUT.
        if (request->method == "POST" || request->hasBody)
        {
            // A POST that was never written still sends its (empty) body.
            curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request->body.size()));
            curl_easy_setopt(curl, CURLOPT_POSTFIELDS, request->body.empty() ? "" : reinterpret_cast<const char*>(request->body.data()));
        }
        if (request->method != "POST")
            curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, request->method.c_str());
    }
    // The list has to outlive the perform call, since libcurl keeps only the pointer. Each append
    // copies its string, so the temporaries may go.
    curl_slist* headers = nullptr;
    for (const auto& header : request->headers)
        headers = curl_slist_append(headers, (header.first + ": " + header.second).c_str());
    // No "Expect: 100-continue" pause before a body.
    headers = curl_slist_append(headers, "Expect:");
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);

    const CURLcode result = curl_easy_perform(curl);
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);

    // Once a status line has arrived the response is kept, even if the transfer then failed, for
    // example on an oversized body. Without one the caller finds no response at all.
    if (response->status != 0)
        stream->response = response;
    else
        CFRelease(response);
    if (result != CURLE_OK)
    {
        stream->failed = true;
        // Nothing of a failed transfer is kept.
        std::vector<uint8_t>().swap(stream->body);
        return false;
    }
    return true;
}

// Hands out the buffered body from readAt on. With 10 bytes held, reads of size 6 return 6, then
// 4, then 0.
long CFReadStreamRead(CFReadStreamRef stream, uint8_t* buffer, long size)
{
    if (!stream || stream->failed || !stream->opened || size < 0)
        return -1;
    const size_t left = stream->body.size() - stream->readAt;
    const size_t n = std::min(left, static_cast<size_t>(size));
    if (n)
        std::memcpy(buffer, stream->body.data() + stream->readAt, n);
    stream->readAt += n;
    return static_cast<long>(n);
}

CFHTTPMessageRef CFReadStreamCopyProperty(CFReadStreamRef stream, CFStringRef property)
{
    if (!stream || !property || std::strcmp(property, kCFStreamPropertyHTTPResponseHeader) != 0 || !stream->response)
        return nullptr;
    ++stream->response->refs;
    return stream->response;
}

void CFRelease(CFHTTPMessageRef message)
{
    if (message && --message->refs == 0)
        delete message;
}

void CFRelease(CFReadStreamRef stream)
{
    if (!stream)
        return;
    CFRelease(stream->request);
    CFRelease(stream->response);
    delete stream;
}

// Byte 0xE9 splits into 14 and 9 and becomes "%E9". As '%' passes through, escaped text is not
// escaped twice. The range test comes first because strchr would match a zero byte to the
// terminator.
std::string CFURLCreateStringByAddingPercentEscapes(const std::string& text)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text)
    {
        if (c <= 0x20 || c >= 0x7F || std::strchr("\"<>\\^{|}`", c))
        {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
        else
            out += static_cast<char>(c);
    }
    return out;
}

// Running transfers stop when libcurl next calls OnProgress. Those opened later record the new
// value and run normally.
void CFNetworkAbortAllTransfers()
{
    ++g_abortGeneration;
}

void CFNetworkSetLimitsForTesting(const CFNetworkLimits& limits)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_limits = limits;
}

void CFNetworkSetCertificateAuthorityForTesting(const std::string& file)
{
    std::lock_guard<std::mutex> lock(g_settingsMutex);
    g_caFile = file;
}
