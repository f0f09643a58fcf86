/*
 * Writes whole strings straight to the output descriptors, past any stdio buffer, and keeps a
 * vanished reader from ending the process.
 */
#include "Platform/Foundation/ProcessOutput.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace
{

void WriteAll(int fd, const std::string& bytes)
{
    const char* p = bytes.data();
    size_t left = bytes.size();
    while (left > 0)
    {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            return; // EPIPE and the like: the text is lost, nothing else to do
        }
        // A pipe may take just part of the bytes; the rest goes out in the next round.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace

bool StandardOutputIsOpen()
{
    // F_GETFD reads the descriptor's flags and changes nothing, so it serves as a probe.
    return ::fcntl(STDOUT_FILENO, F_GETFD) != -1;
}

void WriteToStandardOutput(const std::string& bytes)
{
    WriteAll(STDOUT_FILENO, bytes);
}

void WriteToStandardError(const std::string& bytes)
{
    WriteAll(STDERR_FILENO, bytes);
}

void IgnoreBrokenPipes()
{
    struct sigaction current = {};
    // Passing no new action only queries. Once the signal is ignored, a write to a closed pipe
    // returns EPIPE instead.
    if (sigaction(SIGPIPE, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
    {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGPIPE, &ignore, nullptr);
    }
}
