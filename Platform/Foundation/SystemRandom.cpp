/*
 * Fills a buffer from the kernel's random source, looping until the whole count is written.
 */
#include "Platform/Foundation/SystemRandom.h"

#include <sys/random.h>

#include <cerrno>

int SecRandomCopyBytes(void* /*generator*/, size_t count, void* bytes)
{
    auto* out = static_cast<unsigned char*>(bytes);
    while (count > 0)
    {
        const ssize_t n = getrandom(out, count, 0);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return -1;
        }
        // A large request can come back short, so the next call goes on from here.
        out += n;
        count -= static_cast<size_t>(n);
    }
    return 0;
}
