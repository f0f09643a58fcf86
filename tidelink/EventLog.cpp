/*
 * Formats events into single lines, offers them to the page listeners, prints them and appends
 * them to a log file that a worker job later uploads. LogEvent writes under logLock and opens the
 * log when it is needed; the job closes the log under the same lock, moves its text to the backlog
 * and posts that without the lock, so logging goes on during an upload. The backlog is deleted
 * after a JSON answer, so a failed upload is carried into the next report.
 */
#include "tidelink/EventLog.h"

#include "tidelink/Json.h"
#include "tidelink/Worker.h"
#include "tidelink/kd/KDFileSystem.h"
#include "tidelink/kd/KDFormat.h"

#include <cstring>
#include <string>

namespace tidelink
{
namespace
{

const char* const kLogPath = "data/tidelink.log";
const char* const kBacklogPath = "data/tidelink.log.0";
constexpr KDsize kEventSize = 2048;
constexpr int kMaxArguments = 10;

// Appends the fresh log to the backlog; past the bound, the oldest whole lines go.
bool AppendToBacklog(const std::string& fresh)
{
    KDStat st{};
    const KDsize old = kdStat(kBacklogPath, &st) == 0 ? static_cast<KDsize>(st.st_size) : 0;
    // With 1,000,000 old bytes, 40,000 fresh ones still fit under 1,048,576 and are appended;
    // 60,000 would not fit and take the rewriting path below.
    if (old + fresh.size() <= kMaxReportBacklog)
    {
        KDFile* file = kdFopen(kBacklogPath, "a");
        if (!file)
            return false;
        // True must mean that write, flush and close all succeeded, because Rotate deletes the
        // fresh log on it.
        bool ok = kdFwrite(fresh.data(), 1, fresh.size(), file) == fresh.size() && kdFflush(file) == 0;
        ok = kdFclose(file) == 0 && ok;
        return ok;
    }
    std::string all;
    ReadWholeFile(kBacklogPath, all);
    all += fresh;
    // The search starts one byte before the part that may stay. For 1,060,000 bytes that is index
    // 11,423: a line break right there leaves exactly 1,048,576 bytes, a later one leaves fewer.
    const auto lineEnd = all.find('\n', all.size() - kMaxReportBacklog - 1);
    const std::string kept = lineEnd == std::string::npos ? std::string() : all.substr(lineEnd + 1);
    kdLogMessagefKHR("[tidelink] report backlog cut from %zu to %zu bytes\n", all.size(), kept.size());
    return WriteFileThroughTemp(kBacklogPath, kept);
}

// Moves the current log to the end of the backlog; the next event opens a fresh log.
void Rotate()
{
    SContext& c = Context();
    // Held from the close to the delete: an event logged in between would reopen the file and be
    // deleted with it.
    kdThreadMutexLock(c.logLock);
    if (c.log)
    {
        kdFclose(c.log);
        c.log = nullptr;
    }
    std::string fresh;
    if (ReadWholeFile(kLogPath, fresh) && AppendToBacklog(fresh))
    {
        kdLogMessagefKHR("[tidelink] logged %u bytes\n", static_cast<KDuint>(fresh.size()));
        kdDelete(kLogPath);
    }
    kdThreadMutexUnlock(c.logLock);
}

// A token is sent back in every later report and kept in the settings file, whose references are
// expanded from the environment when it is read: one holding a reference would send local values.
std::string KeptToken(const std::string& token)
{
    if (token.find("${") == std::string::npos)
        return token;
    kdLogMessagefKHR("[tidelink] warning: the report token holds a reference and is dropped\n");
    return std::string();
}

std::string Encoded(const char* text)
{
    char buffer[1024];
    UrlEncode(buffer, text, sizeof buffer);
    return buffer;
}

// Posts the backlog; true once the service answered with JSON.
bool Upload(const void* body, KDsize size)
{
    SContext& c = Context();
    LockConfig();
    const std::string token = c.settings["token"];
    CommitConfig(false);
    char url[1024];
    kdSnprintfKHR(url, sizeof url, "%sservice/report.php?game=%s&udid=%s&token=%s", c.ids[kIdBaseAddress],
                  Encoded(c.ids[kIdGame]).c_str(), Encoded(c.ids[kIdDevice]).c_str(), Encoded(token.c_str()).c_str());
    if (c.legacyId)
    {
        kdStrncat_s(url, sizeof url, "&ldid=", 6);
        const std::string legacy = Encoded(c.legacyId);
        kdStrncat_s(url, sizeof url, legacy.c_str(), sizeof url - std::strlen(url) - 1);
    }
    KDFile* request = kdFopen(url, "r+");
    if (!request)
        return false;
    std::string reply;
    if (kdFwrite(body, 1, size, request) == size)
    {
        char chunk[4096];
        for (KDsize n; (n = kdFread(chunk, 1, sizeof chunk, request)) > 0;)
            reply.append(chunk, n);
    }
    kdFclose(request);
    // Parsing starts at the first brace, so text before the object is skipped.
    const auto brace = reply.find('{');
    ConfigMap answer;
    if (brace == std::string::npos || !ParseJsonObject(reply.data() + brace, reply.size() - brace, answer))
    {
        kdLogMessagefKHR("[tidelink] report not delivered\n");
        return false;
    }
    LockConfig();
    bool changed = false;
    SetConfigValue(changed, "token", KeptToken(answer["token"]).c_str());
    CommitConfig(changed);
    kdLogMessagefKHR("[tidelink] reported %u bytes\n", static_cast<KDuint>(size));
    return true;
}

class CReportJob final : public IJob
{
public:
    void Run() override
    {
        // Rotate takes logLock without testing it, so a missing lock has to end the job here.
        if (!Context().logLock)
            return;
        Rotate();
        // Without a service the backlog only stays, bounded, for a later build that has one.
        if (!Context().ids[kIdBaseAddress][0])
            return;
        KDFile* backlog = kdFopen(kBacklogPath, "r");
        if (!backlog)
            return;
        KDsize size = 0;
        void* body = kdFmap(backlog, &size);
        bool delivered = false;
        if (body && size > 0)
            delivered = Upload(body, size);
        if (body)
            kdFunmap(backlog, body);
        kdFclose(backlog);
        if (delivered)
            kdDelete(kBacklogPath);
    }
    void Cancel() override {}
};

CReportJob g_reportJob;

const char* const kArgumentNames[kMaxArguments] = {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"};

} // namespace

// The event "pay('a, b', 3)" gives the name "pay", the arguments "a, b" and "3", and the count 2.
// Brackets are matched from the outside, first "(" and last ")", so brackets within an argument
// stay part of its text.
int SplitEvent(const char* event, char* storage, KDsize storageSize, const char*& name, TEventArg (&args)[11])
{
    for (auto& arg : args)
        arg[0] = arg[1] = nullptr;
    name = storage;
    if (storageSize == 0)
        return 0;
    kdStrncpy_s(storage, storageSize, event, storageSize - 1);
    char* open = std::strchr(storage, '(');
    char* close = std::strrchr(storage, ')');
    if (!open || !close || close < open)
    {
        storage[std::strcspn(storage, "\r\n")] = '\0';
        return 0;
    }
    *open = '\0';
    *close = '\0';
    // Arguments are copied down in place: every byte written stands for one read, so the writer
    // never passes the reader.
    char* out = open + 1;
    bool quoted = false;
    bool inArgument = false;
    int count = 0;
    for (const char* in = open + 1; in < close; ++in)
    {
        const char c = *in;
        if (c == '\'')
        {
            quoted = !quoted;
            continue;
        }
        if (c == ' ' || c == ',')
        {
            if (inArgument && quoted)
                *out++ = c;
            else if (inArgument)
            {
                *out++ = '\0';
                inArgument = false;
            }
            continue;
        }
        if (!inArgument)
        {
            // Past ten arguments nothing more is stored, though their text is still copied. The
            // eleventh entry thus keeps its null name as the end mark, and the returned count is
            // cut to ten.
            if (count < kMaxArguments)
            {
                args[count][0] = kArgumentNames[count];
                args[count][1] = out;
            }
            ++count;
            inArgument = true;
        }
        *out++ = c;
    }
    if (inArgument)
        *out = '\0';
    return count < kMaxArguments ? count : kMaxArguments;
}

void LogEvent(const char* format, ...)
{
    char event[kEventSize];
    va_list ap;
    va_start(ap, format);
    const KDint length = kdVsnprintfKHR(event, sizeof event, format, ap);
    va_end(ap);
    if (length <= 0 || !event[0])
        return;
    // One line per event: a line break from outside text inside it would forge a line of its own.
    for (char* p = event; *p; ++p)
    {
        // A break at the very end is kept as the line's own end: "a\nb\n" becomes "a b\n".
        if ((*p == '\n' || *p == '\r') && p[1])
            *p = ' ';
    }

    KDtime now = kdTime(nullptr);
    KDTm tm{};
    char stamp[32] = "";
    if (kdGmtime_r(&now, &tm))
        kdSnprintfKHR(stamp, sizeof stamp, "%04u-%02u-%02u %02u:%02u:%02u GMT", tm.tm_year + 1900u, tm.tm_mon + 1u,
                      static_cast<KDuint>(tm.tm_mday), static_cast<KDuint>(tm.tm_hour),
                      static_cast<KDuint>(tm.tm_min), static_cast<KDuint>(tm.tm_sec));

    SContext& c = Context();
    // The listener list belongs to the owner thread.
    if (IsOwnerThread() && !c.listeners.empty())
    {
        char storage[kEventSize];
        const char* name = nullptr;
        TEventArg args[11];
        const int count = SplitEvent(event, storage, sizeof storage, name, args);
        // The listeners are called before logLock is taken, so a listener may log an event itself.
        // It must not change the list meanwhile, as the loop walks the vector directly.
        for (IContextListener* listener : c.listeners)
            listener->OnEvent(name, args, count);
    }
    kdLogMessagefKHR("[tidelink] %s", event);
    if (!c.logLock)
        return;
    kdThreadMutexLock(c.logLock);
    // Rotate leaves the log closed, so the first event after it starts a new file here. If the
    // file cannot be opened, the event has still been printed.
    if (!c.log)
        c.log = kdFopen(kLogPath, "a");
    if (c.log)
    {
        kdFprintfKHR(c.log, "[%s] %s", stamp, event);
        kdFflush(c.log);
    }
    // The job runs on the worker and waits in Rotate until logLock is released, so this event is
    // in the file before it is moved.
    if (event[0] == '!')
        QueueReport();
    kdThreadMutexUnlock(c.logLock);
}

void QueueReport()
{
    if (CWorker* worker = Context().worker)
        worker->Enqueue(&g_reportJob, false);
}

} // namespace tidelink
