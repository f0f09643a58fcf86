/*
 * Converts a player's progress record to and from text values in Prof: numbers, "1" or "0" flags
 * and comma-separated lists. Save fills Prof's values and leaves the file to Prof::Save; Load
 * clears the tutorial steps and the parts before reading them. A part has its own Notebook and
 * Heart value, found through the names listed in Parts, and one list reader splits them all.
 * AddProgressPart raises the progress and goes on to write the file.
 */
#include "Src/Game/progress/PlayerInfo.h"

#include "Corvane/Core/Base/Format.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/File/Prof.h"

#include <cstdlib>
#include <set>

namespace Sexy
{
namespace
{

const char* const kMain = "Main";
const int kDefaultProgressParts = 22;

// The flags of "Main" that are written and read alike, in the order they are written.
struct StoredFlag
{
    const char* key;
    bool PlayerInfo::*field;
};
// Two tables, because IsExpertMode and CurTutor are written between them; IsExpertMode also reads
// differently when its key is absent.
const StoredFlag kLeadingFlags[] = {
    {"IsGameComplete", &PlayerInfo::mIsGameComplete},
    {"IsShowTutorial", &PlayerInfo::mIsShowTutorial},
};
const StoredFlag kTrailingFlags[] = {
    {"TutorialAlbumThumb", &PlayerInfo::mTutorialAlbumThumb},
    {"TutorialAlbumPlay", &PlayerInfo::mTutorialAlbumPlay},
    {"SkipTutorialAsk", &PlayerInfo::mSkipTutorialAsk},
    {"IsMedalonComplete", &PlayerInfo::mIsMedalonComplete},
    {"IsWasMedalonCompleteAction", &PlayerInfo::mIsWasMedalonCompleteAction},
    {"IsFirstVideoPlay", &PlayerInfo::mIsFirstVideoPlay},
    {"IsTutorialDialogComplete", &PlayerInfo::mIsTutorialDialogComplete},
};

const char* Flag(bool value)
{
    return value ? "1" : "0";
}

// A missing key or a text other than "1" reads as false.
bool ReadFlag(const Prof& prof, const char* key)
{
    return prof.HasValue(kMain, key) && prof.GetString(kMain, key) == "1";
}

// A stored list: its items trimmed, empty ones included.
class StoredList
{
public:
    explicit StoredList(const std::string& text) : m_chain(text, ',') {}

    bool Next(std::string& item) { return m_chain.get(&item); }
    // The next item as atoi reads it; 0 when none is left.
    int Number()
    {
        std::string item;
        return m_chain.get(&item) ? std::atoi(item.c_str()) : 0;
    }

private:
    base::basic_val_chain<char> m_chain;
};

std::string Utf8(const std::wstring& text)
{
    return base::WStringToString(text, base::STRING_MODE_UTF8);
}

// "3,1,0,intro,2" gives page 3, new set, flag clear and one record "intro" with 2 pages. Records
// are appended, so the part must come in without any.
void LoadNotebook(const std::string& value, SInterfaceDataCluster& part)
{
    StoredList list(value);
    part.mNotebookPage = static_cast<uint32_t>(list.Number());
    part.mNotebookNew = list.Number() == 1;
    part.mNotebookFlag = list.Number() == 1;
    std::string id;
    while (list.Next(id))
    {
        if (id.empty())
            continue;
        SNotebookDataPart::SNoteRec note;
        note.mId = id;
        note.mPages = list.Number();
        part.mNotes.push_back(note);
    }
}

// "1,4,1,7,0" gives the medal, spot 4 cleared and spot 7 not. An empty value leaves the part
// untouched.
void LoadHeart(const std::string& value, SInterfaceDataCluster& part)
{
    if (value.empty())
        return;
    StoredList list(value);
    part.mMedal = list.Number() != 0;
    std::string spot;
    while (list.Next(spot))
    {
        if (spot.empty())
            continue;
        SGemData& gem = part.mSpots[std::atoi(spot.c_str())];
        gem.mCleared = list.Number() != 0;
    }
}

} // namespace

// The comma separates items in the stored list, so an id holding one would read back as two items.
// A duplicate id is not refused.
bool SInterfaceDataCluster::AddNote(const std::string& id, int pages)
{
    if (id.empty() || id.find(',') != std::string::npos)
    {
        CV_LOG_ERROR("Journal record \"%s\" not added: a record id must be non-empty and hold no comma", id);
        return false;
    }
    mNotes.push_back({id, pages});
    return true;
}

void PlayerInfo::Save()
{
    Prof* prof = Prof::Instance();
    // %g keeps six significant digits: 12345.678 is stored as 12345.7.
    prof->SetValue("Levels", "TimePlayed", base::StrFormat("%g", double(mTimePlayed)));

    std::string parts;
    for (const auto& [name, part] : mParts)
    {
        // The same UTF-8 name keys Notebook and Heart and is listed in Parts, where a comma inside
        // it would split it in two.
        const std::string key = Utf8(name);
        std::string notebook =
            base::StrFormat("%d,%d,%d", part.mNotebookPage, int(part.mNotebookNew), int(part.mNotebookFlag));
        for (const SNotebookDataPart::SNoteRec& note : part.mNotes)
        {
            // Only a record put in past AddNote can hold a comma; written, it would shift the rest.
            if (note.mId.empty() || note.mId.find(',') != std::string::npos)
            {
                CV_LOG_ERROR(
                    "Journal record \"%s\" not saved: a record id must be non-empty and hold no comma",
                    note.mId);
                // Skips the id and its page count together, so the pairs after it stay aligned.
                continue;
            }
            notebook += base::StrFormat(",%s,%d", note.mId, note.mPages);
        }
        prof->SetValue("Notebook", key, notebook);

        std::string heart = base::StrFormat("%d", int(part.mMedal));
        for (const auto& [spot, gem] : part.mSpots)
            heart += base::StrFormat(",%d,%d", spot, int(gem.mCleared));
        prof->SetValue("Heart", key, heart);

        if (!parts.empty())
            parts += ',';
        parts += key;
    }

    prof->SetValue(kMain, "Progress", base::StrFormat("%g", double(mProgress)));
    prof->SetValue(kMain, "Parts", parts);
    for (const StoredFlag& flag : kLeadingFlags)
        prof->SetValue(kMain, flag.key, Flag(this->*flag.field));
    prof->SetValue(kMain, "IsExpertMode", Flag(mIsExpertMode));
    // Each entry brings its own leading comma, as in ",intro,2"; Load skips the empty first item.
    std::string tutor;
    for (const auto& [scene, step] : mCurTutor)
        tutor += base::StrFormat(",%s,%d", scene, step);
    prof->SetValue(kMain, "CurTutor", tutor);
    for (const StoredFlag& flag : kTrailingFlags)
        prof->SetValue(kMain, flag.key, Flag(this->*flag.field));
    prof->SetValue(kMain, "IsTutorialStarted", Flag(mIsTutorialStarted));
}

void PlayerInfo::Load()
{
    Prof* prof = Prof::Instance();
    mTimePlayed = prof->GetFloat("Levels", "TimePlayed");
    mProgress = prof->GetFloat(kMain, "Progress");
    for (const StoredFlag& flag : kLeadingFlags)
        this->*flag.field = ReadFlag(*prof, flag.key);
    // Without a stored value the current setting stays, whereas the flags in the tables turn
    // false.
    if (prof->HasValue(kMain, "IsExpertMode"))
        mIsExpertMode = prof->GetString(kMain, "IsExpertMode") == "1";

    // Emptied even when no list is stored, so that steps from before the load do not remain.
    mCurTutor.clear();
    if (prof->HasValue(kMain, "CurTutor"))
    {
        StoredList list(prof->GetString(kMain, "CurTutor"));
        std::string scene;
        while (list.Next(scene))
        {
            if (scene.empty())
                continue;
            const uint32_t step = static_cast<uint32_t>(list.Number());
            mCurTutor.emplace(scene, step);
        }
    }
    for (const StoredFlag& flag : kTrailingFlags)
        this->*flag.field = ReadFlag(*prof, flag.key);

    mParts.clear();
    if (prof->HasValue(kMain, "Parts"))
    {
        StoredList list(prof->GetString(kMain, "Parts"));
        std::set<std::string> read;
        std::string name;
        while (list.Next(name))
        {
            // A part listed twice would append its records twice.
            if (name.empty() || !read.insert(name).second)
                continue;
            SInterfaceDataCluster& part =
                GetInterfaceDataCluster(base::StringToWString(name, base::STRING_MODE_UTF8));
            LoadNotebook(prof->GetString("Notebook", name), part);
            LoadHeart(prof->GetString("Heart", name), part);
        }
    }
}

// m_progressParts is 0 until the first call reads the setting, and the count is kept from then on.
void PlayerInfo::AddProgressPart()
{
    if (m_progressParts == 0)
    {
        m_progressParts = g_gameIni.GetInt("ProgressParts", "Game", kDefaultProgressParts);
        // Zero would make the division below infinite, and a negative count would lower the
        // progress.
        if (m_progressParts <= 0)
        {
            CV_LOG("Warning: ProgressParts/Game is %d; counting %d progress parts instead", m_progressParts,
                   kDefaultProgressParts);
            m_progressParts = kDefaultProgressParts;
        }
    }
    // With 22 parts each call adds about 0.0455, so 22 calls bring the progress from 0 to about 1.
    mProgress += 1.0f / float(m_progressParts);
    // Save must come first: Prof::Save writes the values it has put there. The scenes table is not
    // saved here, unlike in GameControllerBase::SaveToProfile.
    Save();
    Prof::Instance()->Save();
}

} // namespace Sexy
