#pragma once

#include <string>

namespace base
{

// Encoding modes of the byte side of a conversion.
enum EStringMode : int
{
    STRING_MODE_BYTES = 0,  // one character per byte, bytes sign-extended to wide
    STRING_MODE_UTF8 = 1,   // UTF-8 bytes, UTF-16 code units in the wide string
    STRING_MODE_SYSTEM = 2, // the platform's encoding (UTF-8 here), cut at the first NUL
    STRING_MODE_BYTES2 = 3, // as mode 0
};

// Wide strings hold one UTF-16 code unit per element. Malformed UTF-8 and lone surrogates give
// U+FFFD for each bad sequence. Any mode other than 0 to 3 gives an empty string.
std::wstring StringToWString(const std::string& text, int mode);
std::string WStringToString(const std::wstring& text, int mode);

// Re-encodes bytes from one mode to another; mode 0 on either side, or equal modes, copy.
std::string ConvertString(const std::string& text, int fromMode, int toMode);

// The platform's string type is a UTF-8 std::string on this system.
std::string NSStringToString(const std::string& platformString);
// The bytes read as UTF-8; malformed sequences become U+FFFD so the result is always valid UTF-8.
std::string StringToNSString(const std::string& utf8);

} // namespace base
