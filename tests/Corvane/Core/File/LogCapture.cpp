#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/File/FileTestSupport.h"

namespace
{

// Registered once with the main log; it forwards to whichever capture is alive.
class Forward : public base::LogOutput
{
public:
    void Write(const std::wstring& text) override
    {
        if (current)
            current->entries.push_back(text);
    }
    static inline LogCapture* current = nullptr;
};

} // namespace

LogCapture::LogCapture()
{
    static const bool registered = []
    {
        base::MainLog::Get()->AddPlainTextLog(new Forward);
        return true;
    }();
    (void)registered;
    Forward::current = this;
}

LogCapture::~LogCapture()
{
    Forward::current = nullptr;
}
