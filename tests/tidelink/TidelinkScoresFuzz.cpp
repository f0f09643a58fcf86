// libFuzzer target for the score service's replies: the records of a list and the one record of
// an upload, read from the text as the requests read it.
#include "tidelink/Scores.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A reply ends at its first zero byte, as the fetch hands it over.
    const char* text = reinterpret_cast<const char*>(data);
    const auto* zero = static_cast<const char*>(std::memchr(text, 0, size));
    const size_t length = zero ? static_cast<size_t>(zero - text) : size;

    std::vector<char> owned(text, text + length); // exactly the bytes: a read past them is caught
    tidelink::CScoreText list(owned.data(), owned.size());
    std::vector<tidelink::TScore> records;
    tidelink::ReadScoreRecords(list, records);
    for (const tidelink::TScore& score : records)
        if (std::strlen(score.shortText) >= sizeof score.shortText || std::strlen(score.longText) >= sizeof score.longText)
            __builtin_trap();
    if (records.size() > tidelink::kMaxScoreRecords)
        __builtin_trap();

    tidelink::CScoreText upload(owned.data(), owned.size());
    tidelink::TScore result;
    tidelink::ReadScore(upload, result);
    char line[1024];
    while (tidelink::ReadScoreLine(upload, line))
        if (std::strlen(line) >= sizeof line)
            __builtin_trap();
    return 0;
}
