#pragma once

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"

#include <cstdio>
#include <string>

// The engine's log entries on the standard error, one line each behind the tool's name, without
// the log's own header and footer.
class StderrLog : public base::LogOutput
{
public:
    explicit StderrLog(const char* tool) : m_tool(tool) {}

    void Write(const std::wstring& text) override
    {
        if (text == base::PlainTextWriter::GetHeader() || text == base::PlainTextWriter::GetFooter())
            return;
        std::string line = base::WStringToString(text, base::STRING_MODE_UTF8);
        while (!line.empty() && line.back() == '\n')
            line.pop_back();
        std::fprintf(stderr, "%s: %s\n", m_tool, line.c_str());
    }

private:
    const char* m_tool;
};
