// Child process of the log tests: logs through the standard-output sink and exits, so that the
// bytes up to the footer written at exit can be compared.
#include "Corvane/Core/Base/Log.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

// Constructed before any singleton, so destroyed after the main log: its statement is dropped.
struct AfterExit
{
    ~AfterExit() { CV_LOG(L"after the log is gone\n"); }
} g_afterExit;

class App : public base::Singletone<App>
{
public:
    ~App() override { CV_LOG(L"~App"); }
};

class Late : public base::Singletone<Late>
{
public:
    ~Late() override { CV_LOG_ERROR("~Late %d", 2); }
};

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "stdout";
    App::Instance();
    if (mode == "closed")
        ::close(STDOUT_FILENO);
    base::MainLog::Instance()->AddPlainTextLog(new base::LogNSLog(mode == "nslog"));
    if (mode == "flood")
    {
        const std::string line(200, 'x');
        for (int i = 0; i < 20000; ++i)
            CV_LOG("%s %d", line, i);
        std::fputs("survived\n", stderr);
        return 0;
    }
    CV_LOG(L"Data path: %s", std::string("/tmp/d\xC3\xA9"));
    CV_LOG("Input: %d\n", 5);
    CV_LOG_ERROR(L"%s and %s", L"a");
    Late::Instance();
    return 0;
}
