#pragma once

// The client of the online score board: uploads a score or asks for scores with a GET to the
// score service, fetched on the worker, and reads the plain-text reply into records. The base
// address is TIDELINK_SCORE_URL (environment first, then the installation's setting), checked as
// the service address is; without one every request fails at once.
//
// Reply: records of four lines each (number, short text, number, long text), every line ended by
// a line feed, the last one too; a carriage return before the line feed is dropped.

#include "tidelink/Worker.h"

#include <atomic>
#include <string>
#include <vector>

namespace tidelink
{

// One record as the service sends it; what the numbers and texts mean is the service's.
struct TScore
{
    KDuint32 first = 0;
    KDuint32 second = 0;
    char shortText[128] = {};
    char longText[256] = {};
};

// The requests' public faces: AddRef, Release and GetState (0 idle, 1 loading, 2 done, 3 failed)
// of every request, then their own.
class IScoreUpload : public IRequest
{
public:
    // The record the service answered, once done; else null. Lives as long as the request.
    virtual const TScore* GetResult() = 0;
};

class IScoreList : public IRequest
{
public:
    // Read only once the state is 2.
    virtual KDuint32 GetCount() = 0;
    virtual const TScore* GetAt(KDuint32 index) = 0;
};

// Every request comes back started with one reference the caller owns and releases.
class ILeaderBoard
{
public:
    virtual unsigned long AddRef() = 0;
    virtual unsigned long Release() = 0;
    virtual const char* GetLobby() = 0;
    // Null without a name; email and meta may be null.
    virtual IScoreUpload* UploadScore(KDuint32 score, const char* name, const char* email, const char* meta) = 0;
    // Null without a name.
    virtual IScoreList* GetScores(const char* name) = 0;
    virtual IScoreList* GetTopScores(KDuint32 from, KDuint32 count) = 0;

protected:
    virtual ~ILeaderBoard() = default;
};

// A reply being read line by line. Ended is set once a read reached the end of the text.
class CScoreText
{
public:
    CScoreText(const char* text, KDsize size) : m_at(text), m_end(text + size) {}
    bool AtEnd() const { return m_at == m_end; }
    bool Ended() const { return m_ended; }

private:
    friend bool ReadScoreLine(CScoreText& text, char (&line)[1024]);
    const char* m_at;
    const char* m_end;
    bool m_ended = false;
};

// False when the text was already at its end. Otherwise the next line without its line feed and
// one trailing carriage return; a line longer than 1023 characters keeps its first 1023 and is
// still consumed whole, so the records after it stay in step.
bool ReadScoreLine(CScoreText& text, char (&line)[1024]);
// Four line reads into the record's fields; a text too long for its field leaves it empty.
void ReadScore(CScoreText& text, TScore& score);

// A list keeps at most this many records: the reply is the service's, its length is not.
constexpr KDuint32 kMaxScoreRecords = 1000;

// The whole records of a reply, appended; a final record the text ended in is dropped.
void ReadScoreRecords(CScoreText& text, std::vector<TScore>& records);

class CScoreUpload final : public CFetchJob, public IScoreUpload
{
public:
    unsigned long AddRef() override { return CFetchJob::AddRef(); }
    unsigned long Release() override { return CFetchJob::Release(); }
    int GetState() override { return CFetchJob::GetState(); }
    const TScore* GetResult() override;

protected:
    bool OnData(const char* data) override;

private:
    TScore m_result;
    bool m_hasResult = false;
};

class CScoreList final : public CFetchJob, public IScoreList
{
public:
    unsigned long AddRef() override { return CFetchJob::AddRef(); }
    unsigned long Release() override { return CFetchJob::Release(); }
    int GetState() override { return CFetchJob::GetState(); }
    KDuint32 GetCount() override;
    const TScore* GetAt(KDuint32 index) override;

protected:
    bool OnData(const char* data) override;

private:
    std::vector<TScore> m_records;
};

class CLeaderBoard final : public ILeaderBoard
{
public:
    CLeaderBoard(const char* game, const char* lobby) : m_game(game), m_lobby(lobby) {}

    unsigned long AddRef() override { return ++m_refs; }
    unsigned long Release() override;
    const char* GetLobby() override { return m_lobby.c_str(); }
    IScoreUpload* UploadScore(KDuint32 score, const char* name, const char* email, const char* meta) override;
    IScoreList* GetScores(const char* name) override;
    IScoreList* GetTopScores(KDuint32 from, KDuint32 count) override;

private:
    ~CLeaderBoard() override = default;

    std::atomic<unsigned long> m_refs{1};
    std::string m_game;
    std::string m_lobby;
};

} // namespace tidelink
