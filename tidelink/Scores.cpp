/*
 * Builds the GET addresses for sending or querying scores, starts them as requests and turns the
 * text that comes back into records. A board call encodes its texts and hands them to Started,
 * which gives back a request object; that object's OnData later parses the reply through ReadScore
 * and ReadScoreLine. These share one CScoreText, whose position moves with each line and whose
 * ended flag tells a whole record from a cut one.
 */
#include "tidelink/Scores.h"

#include "tidelink/Config.h"
#include "tidelink/Context.h"
#include "tidelink/kd/KDFormat.h"

#include <cstdarg>
#include <cstring>

namespace tidelink
{
namespace
{

// Null becomes an empty string, so an upload without email or meta still fills its place in the
// query.
std::string Encoded(const char* text)
{
    char buffer[1024];
    UrlEncode(buffer, text ? text : "", sizeof buffer);
    return buffer;
}

KDuint32 Number(const char* line)
{
    // Where unsigned long has 64 bits, a number too big for the field is held at the maximum
    // instead of wrapping: 4294967296 gives 4294967295, not 0.
    const unsigned long value = kdStrtoul(line, nullptr, 10);
    return value > 0xFFFFFFFFul ? 0xFFFFFFFFu : static_cast<KDuint32>(value);
}

// Starts the request at the score service's path, or fails it at once when this installation has
// no score service.
template <class TRequest>
TRequest* Started(const char* format, ...)
{
    auto* request = new TRequest;
    char base[1024];
    ResolveScoreAddress(base, sizeof base);
    if (!base[0])
    {
        // The caller still gets an object with its one reference, so it learns of the failure from
        // the request's state and releases it as usual.
        request->FailAtOnce();
        return request;
    }
    char path[1024];
    va_list ap;
    va_start(ap, format);
    // The encoded arguments are temporaries of the calling expression and die when it ends, so
    // they are copied into the path here and no pointer to them is kept.
    kdVsnprintfKHR(path, sizeof path, format, ap);
    va_end(ap);
    char url[1024];
    kdSnprintfKHR(url, sizeof url, "%s%s", base, path);
    request->Start(url);
    return request;
}

} // namespace

bool ReadScoreLine(CScoreText& text, char (&line)[1024])
{
    line[0] = '\0';
    if (text.m_at == text.m_end)
    {
        text.m_ended = true;
        return false;
    }
    const char* from = text.m_at;
    const auto* feed = static_cast<const char*>(std::memchr(from, '\n', static_cast<size_t>(text.m_end - from)));
    const char* to = feed ? feed : text.m_end;
    // A last line without a feed is still returned but marks the text ended: "7\nab" gives "7",
    // then "ab" with the flag set. When the text closes with a feed, only the read after the last
    // line sets the flag.
    text.m_at = feed ? feed + 1 : text.m_end;
    if (!feed)
        text.m_ended = true;
    KDsize length = static_cast<KDsize>(to - from);
    if (length > sizeof line - 1)
        length = sizeof line - 1;
    std::memcpy(line, from, length);
    if (length > 0 && line[length - 1] == '\r')
        --length;
    line[length] = '\0';
    return true;
}

void ReadScore(CScoreText& text, TScore& score)
{
    char line[1024];
    if (ReadScoreLine(text, line))
        score.first = Number(line);
    if (ReadScoreLine(text, line))
        kdStrcpy_s(score.shortText, sizeof score.shortText, line);
    if (ReadScoreLine(text, line))
        score.second = Number(line);
    if (ReadScoreLine(text, line))
        kdStrcpy_s(score.longText, sizeof score.longText, line);
}

const TScore* CScoreUpload::GetResult()
{
    return GetState() == kDone && m_hasResult ? &m_result : nullptr;
}

bool CScoreUpload::OnData(const char* data)
{
    CScoreText text(data, std::strlen(data));
    TScore score;
    ReadScore(text, score);
    // Four lines that each end in a feed leave the flag clear. With three, the fourth read sets
    // it, nothing is stored, and GetResult stays null even in the done state.
    if (!text.Ended())
    {
        m_result = score;
        m_hasResult = true;
    }
    return true;
}

KDuint32 CScoreList::GetCount()
{
    return static_cast<KDuint32>(m_records.size());
}

const TScore* CScoreList::GetAt(KDuint32 index)
{
    return index < m_records.size() ? &m_records[index] : nullptr;
}

void ReadScoreRecords(CScoreText& text, std::vector<TScore>& records)
{
    while (!text.Ended())
    {
        TScore score;
        ReadScore(text, score);
        // After the last whole record the text is at its end but not yet marked ended, so one more
        // round reads nothing and leaves here; an empty reply goes the same way.
        if (text.Ended())
            break;
        // Tested only once a further whole record was read, so a reply of exactly 1000 records is
        // kept without the log line.
        if (records.size() >= kMaxScoreRecords)
        {
            kdLogMessagefKHR("[tidelink] score list cut at %u records\n", kMaxScoreRecords);
            break;
        }
        records.push_back(score);
    }
}

bool CScoreList::OnData(const char* data)
{
    CScoreText text(data, std::strlen(data));
    ReadScoreRecords(text, m_records);
    return true;
}

unsigned long CLeaderBoard::Release()
{
    // The count goes into a local because the member no longer exists after the delete.
    const unsigned long left = --m_refs;
    if (left == 0)
        delete this;
    return left;
}

IScoreUpload* CLeaderBoard::UploadScore(KDuint32 score, const char* name, const char* email, const char* meta)
{
    if (!name)
        return nullptr;
    return Started<CScoreUpload>("upload_score.php?game=%s&lobby=%s&name=%s&score=%u&email=%s&meta=%s",
                                 Encoded(m_game.c_str()).c_str(), Encoded(m_lobby.c_str()).c_str(),
                                 Encoded(name).c_str(), score, Encoded(email).c_str(), Encoded(meta).c_str());
}

IScoreList* CLeaderBoard::GetScores(const char* name)
{
    if (!name)
        return nullptr;
    return Started<CScoreList>("get_scores.php?game=%s&lobby=%s&name=%s", Encoded(m_game.c_str()).c_str(),
                               Encoded(m_lobby.c_str()).c_str(), Encoded(name).c_str());
}

IScoreList* CLeaderBoard::GetTopScores(KDuint32 from, KDuint32 count)
{
    return Started<CScoreList>("get_scores_top.php?game=%s&lobby=%s&from=%u&count=%u", Encoded(m_game.c_str()).c_str(),
                               Encoded(m_lobby.c_str()).c_str(), from, count);
}

} // namespace tidelink
