#pragma once

#include "tidelink/Context.h"
#include "tidelink/Worker.h"
#include "tidelink/kd/KdFolders.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <string>

// The platform layer over folders of the test's own, with no service address unless a test sets
// one; a context a test started is stopped again.
class TidelinkFolders : public KdFolders
{
protected:
    void SetUp() override
    {
        for (const char* name : {"TIDELINK_SERVICE_URL", "KD_UDID", "KD_UDID_LEGACY"})
            unsetenv(name);
        KdFolders::SetUp();
    }

    void TearDown() override
    {
        if (tidelink::Context().started)
            tidelink::StopContext();
        for (const char* name : {"TIDELINK_SERVICE_URL", "KD_UDID", "KD_UDID_LEGACY"})
            unsetenv(name);
        KdFolders::TearDown();
    }

    std::string DataFile(const std::string& name) const { return dataPath() + "/" + name; }

    static bool Exists(const std::string& path) { return std::filesystem::exists(path); }

    static std::string Slurp(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "(none)";
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
};

// Whether text has the form: '#' a digit, 'x' a lower-case hexadecimal digit, 'v' one of 8, 9, a,
// b, anything else itself.
inline bool HasForm(const std::string& text, const std::string& form)
{
    if (text.size() != form.size())
        return false;
    for (size_t i = 0; i < form.size(); ++i)
    {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        const bool fits = form[i] == '#'   ? digit
                          : form[i] == 'x' ? digit || (c >= 'a' && c <= 'f')
                          : form[i] == 'v' ? std::strchr("89ab", c) != nullptr && c
                                           : c == form[i];
        if (!fits)
            return false;
    }
    return true;
}

inline const char* const kUuidForm = "xxxxxxxx-xxxx-4xxx-vxxx-xxxxxxxxxxxx";

// Waits until every job queued on the worker before it has run: the queue is first in, first out.
inline void Drain(tidelink::CWorker& worker)
{
    struct SFence final : tidelink::IJob
    {
        KDThreadSem* done = kdThreadSemCreate(0);
        ~SFence() override { kdThreadSemFree(done); }
        void Run() override { kdThreadSemPost(done); }
        void Cancel() override { kdThreadSemPost(done); }
    } fence;
    if (worker.Enqueue(&fence, true))
        kdThreadSemWait(fence.done);
}
