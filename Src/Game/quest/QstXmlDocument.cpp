/*
 * Guards and wraps TinyXML for quest text. Parsing first measures the nesting with a light scan
 * that needs no recursion, and hands the text to TinyXML only when it is within the limit.
 * Printing goes through TinyXML's own printer.
 */
#include "Src/Game/quest/QstXmlDocument.h"

#include "Corvane/Core/Base/Format.h"

#include <tinyxml.h>

#include <cstring>

namespace Sexy
{
namespace
{

// The position after the first occurrence of the end text at or after from, or the text's end.
size_t After(const std::string& text, size_t from, const char* end)
{
    const size_t at = text.find(end, from);
    return at == std::string::npos ? text.size() : at + std::strlen(end);
}

} // namespace

int QuestXmlDepth(const std::string& text, int limit)
{
    int depth = 0, deepest = 0;
    size_t i = 0;
    // For "<a><b/><c></c></a>" the depth goes to 1 at a, stays there for b, and reaches 2 at c, so
    // the answer is 2. Once the limit is passed, the result is limit + 1 and the rest is not
    // scanned.
    while (i < text.size() && deepest <= limit)
    {
        const size_t open = text.find('<', i);
        if (open == std::string::npos)
            break;
        const char next = open + 1 < text.size() ? text[open + 1] : '\0';
        if (text.compare(open, 4, "<!--") == 0)
            i = After(text, open + 4, "-->");
        else if (text.compare(open, 9, "<![CDATA[") == 0)
            i = After(text, open + 9, "]]>");
        else if (next == '?')
            i = After(text, open + 2, "?>");
        else if (next == '!')
            i = After(text, open + 2, ">");
        else if (next == '/')
        {
            // Stray closing tags must not push the depth below zero, or they would hide the same
            // amount of real nesting later.
            if (depth > 0)
                --depth;
            i = After(text, open + 2, ">");
        }
        else
        {
            // An opening tag: up to its '>' outside quotes; "/>" closes it at once.
            size_t j = open + 1;
            char quote = 0;
            for (; j < text.size(); ++j)
            {
                const char c = text[j];
                if (quote)
                {
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '"' || c == '\'')
                    quote = c;
                else if (c == '>')
                    break;
            }
            const bool selfClosing = j < text.size() && text[j - 1] == '/';
            if (!selfClosing && ++depth > deepest)
                deepest = depth;
            // For an unfinished tag j is the text's size, so this goes past the end and the loop
            // stops.
            i = j + 1;
        }
    }
    return deepest;
}

bool ParseQuestXml(TiXmlDocument& document, const std::string& text, std::string& error)
{
    // Must come before Parse, which is where the deep recursion would happen.
    if (QuestXmlDepth(text, kMaxQuestXmlDepth) > kMaxQuestXmlDepth)
    {
        error = base::StrFormat("Elements nest deeper than %d levels", kMaxQuestXmlDepth);
        return false;
    }
    document.Parse(text.c_str());
    if (!document.Error())
        return true;
    error = base::StrFormat("%s (row %d, column %d)", document.ErrorDesc(), document.ErrorRow(),
                            document.ErrorCol());
    return false;
}

std::string PrintQuestXml(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    printer.SetIndent("    ");
    printer.SetLineBreak("\n");
    document.Accept(&printer);
    return printer.CStr();
}

} // namespace Sexy
