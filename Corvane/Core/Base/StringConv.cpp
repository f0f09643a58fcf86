/*
 * Converts between byte strings and wide strings by a mode number; UTF-8 goes through the utf8
 * library, the byte modes through plain casts. The two public directions pick a helper by mode,
 * and ConvertString chains them through a wide string when the bytes have to change. Malformed
 * text is repaired rather than reported: a strict pass runs first, and its exception leads to a
 * second pass over a cleaned copy. The functions share no state.
 */
#include "Corvane/Core/Base/StringConv.h"

#include <utf8.h>

#include <iterator>

namespace base
{
namespace
{

constexpr wchar_t kReplacement = 0xFFFD;

std::wstring BytesToWide(const std::string& text)
{
    // The cast through signed char gives the same result whatever the sign of plain char: 0xE9
    // becomes -23, which is 0xFFE9 in a 16-bit wchar_t. WideToBytes keeps the low byte and so gets
    // 0xE9 back.
    std::wstring out(text.size(), L'\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<wchar_t>(static_cast<signed char>(text[i]));
    return out;
}

std::string WideToBytes(const std::wstring& text)
{
    std::string out(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        out[i] = static_cast<char>(static_cast<unsigned int>(text[i]) & 0xFFu);
    return out;
}

bool IsAscii(const char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

std::wstring Utf8ToWide(const char* begin, const char* end)
{
    const size_t n = static_cast<size_t>(end - begin);
    std::wstring out;
    if (IsAscii(begin, n))
    {
        out.resize(n);
        for (size_t i = 0; i < n; ++i)
            out[i] = static_cast<wchar_t>(begin[i]);
        return out;
    }
    // UTF-16 needs no more units than UTF-8 has bytes (four bytes give two units), so n is enough
    // for well-formed text.
    out.reserve(n);
    try
    {
        utf8::utf8to16(begin, end, std::back_inserter(out));
    }
    catch (const utf8::exception&)
    {
        std::string clean;
        utf8::replace_invalid(begin, end, std::back_inserter(clean));
        // The failed pass may already have appended the characters before the bad sequence.
        out.clear();
        utf8::utf8to16(clean.begin(), clean.end(), std::back_inserter(out));
    }
    return out;
}

bool IsLead(unsigned int u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}

bool IsTrail(unsigned int u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

std::string WideToUtf8(const std::wstring& text)
{
    std::string out;
    out.reserve(text.size());
    try
    {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(out));
        return out;
    }
    catch (const utf8::exception&)
    {
    }
    // Pair what pairs, replace each lone surrogate.
    std::wstring clean;
    clean.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        // D83D followed by DE00 is kept as a pair, and ++i steps over the trail; D83D followed by
        // 0041 gives FFFD, then 0041.
        const unsigned int u = static_cast<unsigned int>(text[i]) & 0xFFFFu;
        if (IsLead(u) && i + 1 < text.size() && IsTrail(static_cast<unsigned int>(text[i + 1]) & 0xFFFFu))
        {
            clean.push_back(static_cast<wchar_t>(u));
            clean.push_back(static_cast<wchar_t>(static_cast<unsigned int>(text[++i]) & 0xFFFFu));
        }
        else if (IsLead(u) || IsTrail(u))
            clean.push_back(kReplacement);
        else
            clean.push_back(static_cast<wchar_t>(u));
    }
    out.clear();
    utf8::utf16to8(clean.begin(), clean.end(), std::back_inserter(out));
    return out;
}

std::string CutAtNul(std::string text)
{
    const size_t nul = text.find('\0');
    if (nul != std::string::npos)
        text.resize(nul);
    return text;
}

} // namespace

std::wstring StringToWString(const std::string& text, int mode)
{
    switch (mode)
    {
    case STRING_MODE_BYTES:
    case STRING_MODE_BYTES2:
        return BytesToWide(text);
    case STRING_MODE_UTF8:
        return Utf8ToWide(text.data(), text.data() + text.size());
    case STRING_MODE_SYSTEM:
    {
        // The cut comes before decoding, so malformed bytes after the NUL have no effect. No
        // character is split, since a zero byte is not part of a longer UTF-8 sequence.
        const size_t nul = text.find('\0');
        const size_t n = nul == std::string::npos ? text.size() : nul;
        return Utf8ToWide(text.data(), text.data() + n);
    }
    default:
        return {};
    }
}

std::string WStringToString(const std::wstring& text, int mode)
{
    switch (mode)
    {
    case STRING_MODE_BYTES:
    case STRING_MODE_BYTES2:
        return WideToBytes(text);
    case STRING_MODE_UTF8:
        return WideToUtf8(text);
    case STRING_MODE_SYSTEM:
        return CutAtNul(WideToUtf8(text));
    default:
        return {};
    }
}

std::string ConvertString(const std::string& text, int fromMode, int toMode)
{
    // Unknown modes are not sorted out yet: 7 to 0 or 7 to 7 copies, while 1 to 7 falls through to
    // the empty result at the end.
    if (fromMode == STRING_MODE_BYTES || toMode == STRING_MODE_BYTES || fromMode == toMode)
        return text;
    const bool fromByteLike = fromMode == STRING_MODE_SYSTEM || fromMode == STRING_MODE_BYTES2;
    const bool toByteLike = toMode == STRING_MODE_SYSTEM || toMode == STRING_MODE_BYTES2;
    if (fromMode == STRING_MODE_UTF8 && toByteLike)
        return WStringToString(StringToWString(text, STRING_MODE_UTF8), toMode);
    if (fromByteLike && toMode == STRING_MODE_UTF8)
        return WStringToString(StringToWString(text, fromMode), STRING_MODE_UTF8);
    if (fromByteLike && toByteLike)
        return text;
    return {};
}

std::string NSStringToString(const std::string& platformString)
{
    return platformString;
}

std::string StringToNSString(const std::string& utf8)
{
    if (utf8::is_valid(utf8.begin(), utf8.end()))
        return utf8;
    std::string clean;
    utf8::replace_invalid(utf8.begin(), utf8.end(), std::back_inserter(clean));
    return clean;
}

} // namespace base
