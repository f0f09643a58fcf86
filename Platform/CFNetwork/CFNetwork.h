#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The HTTP calls the layers above make, shaped like CFNetwork's: a request message, a read
// stream that runs it (redirects and persistent connections as asked), and the response message.
// Only http and https are spoken, redirects too (at most 10); TLS peers and host names are always
// verified. A transfer fails when it cannot connect within 10 s, moves less than 1 byte/s for
// 20 s, takes over 120 s, or its body passes 32 MiB.

struct CFHTTPMessage;
struct CFReadStream;
using CFHTTPMessageRef = CFHTTPMessage*;
using CFReadStreamRef = CFReadStream*;
using CFStringRef = const char*;

inline constexpr CFStringRef kCFStreamPropertyHTTPShouldAutoredirect = "kCFStreamPropertyHTTPShouldAutoredirect";
inline constexpr CFStringRef kCFStreamPropertyHTTPAttemptPersistentConnection =
    "kCFStreamPropertyHTTPAttemptPersistentConnection";
inline constexpr CFStringRef kCFStreamPropertyHTTPResponseHeader = "kCFStreamPropertyHTTPResponseHeader";

// Null when the method is not a plain token or the URL is empty.
CFHTTPMessageRef CFHTTPMessageCreateRequest(const std::string& method, const std::string& url);
// False (nothing set) when either text holds a line break or the name is not a token.
bool CFHTTPMessageSetHeaderFieldValue(CFHTTPMessageRef message, const std::string& name, const std::string& value);
void CFHTTPMessageSetBody(CFHTTPMessageRef message, std::vector<uint8_t> body);
// 0 for a request.
int CFHTTPMessageGetResponseStatusCode(CFHTTPMessageRef message);
// The header field of that name (any case); false when absent.
bool CFHTTPMessageCopyHeaderFieldValue(CFHTTPMessageRef message, const std::string& name, std::string* value);

CFReadStreamRef CFReadStreamCreateForHTTPRequest(CFHTTPMessageRef request);
void CFReadStreamSetProperty(CFReadStreamRef stream, CFStringRef property, bool value);
// Runs the request; false when it could not be made or did not complete (nothing is readable).
bool CFReadStreamOpen(CFReadStreamRef stream);
// Bytes of the response body: the count read, 0 at the end, -1 when the stream failed.
long CFReadStreamRead(CFReadStreamRef stream, uint8_t* buffer, long size);
// The response message (a new reference), or null before a response came.
CFHTTPMessageRef CFReadStreamCopyProperty(CFReadStreamRef stream, CFStringRef property);

void CFRelease(CFHTTPMessageRef message);
void CFRelease(CFReadStreamRef stream);

// Escapes the bytes that may not stand in a URL (controls, space, '"', '<', '>', '\', '^', '{',
// '|', '}', '`', DEL and every non-ASCII byte); '%', '#' and the reserved characters stay.
std::string CFURLCreateStringByAddingPercentEscapes(const std::string& text);

// Every transfer running now fails at once.
void CFNetworkAbortAllTransfers();

struct CFNetworkLimits
{
    long connectSeconds = 10;
    long lowSpeedSeconds = 20; // under 1 byte/s for this long fails
    long totalSeconds = 120;
    size_t maxBodyBytes = 32u << 20;
};
// Tests shorten the limits; the defaults come back with CFNetworkLimits().
void CFNetworkSetLimitsForTesting(const CFNetworkLimits& limits);
// Tests trust their own certificate authority file; empty goes back to the system's.
void CFNetworkSetCertificateAuthorityForTesting(const std::string& file);
