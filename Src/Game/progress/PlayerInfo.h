#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Sexy
{

// A progress record kept in the player store; Save only fills the store, writing it to disk is
// the caller's Prof::Save.
class PlayerInfoBase
{
public:
    virtual ~PlayerInfoBase() = default;
    virtual void Save() = 0;
    virtual void Load() = 0;
};

struct SNotebookDataPart
{
    // One journal record: its id (never holding a comma, the store's separator) and the pages it fills.
    struct SNoteRec
    {
        std::string mId;
        int mPages = 0;

        bool operator==(const SNoteRec&) const = default;
    };
};

struct SGemData
{
    bool mCleared = false;

    bool operator==(const SGemData&) const = default;
};

// What the player has of one story part: its journal records and its cleared spots.
struct SInterfaceDataCluster
{
    // Appends a record; an id that is empty or holds a comma could not be read back (it would
    // shift every later record of the part), so it is refused with an error line.
    bool AddNote(const std::string& id, int pages);

    bool operator==(const SInterfaceDataCluster&) const = default;

    // In the order the records were added.
    std::vector<SNotebookDataPart::SNoteRec> mNotes;
    // The journal spread to open at.
    uint32_t mNotebookPage = 0;
    // A record was added since the journal window was last built.
    bool mNotebookNew = false;
    // Carried from load to save.
    bool mNotebookFlag = false;
    std::map<int, SGemData> mSpots;
    bool mMedal = false;
};

// The current player's progress record: story and tutorial flags, the tutorial steps reached,
// the progress counter and, per story part (a scene's inventory pool name), the journal records
// and cleared spots. The game state owns the one record of the process.
class PlayerInfo : public PlayerInfoBase
{
public:
    // The part's data, made empty on first use.
    SInterfaceDataCluster& GetInterfaceDataCluster(const std::wstring& part) { return mParts[part]; }

    // Puts every stored field into the player store.
    void Save() override;
    // Reads them back; missing keys and bad numbers read as empty, 0 or false. IsExpertMode keeps
    // its value when the player has no such key, IsTutorialStarted is never read.
    void Load() override;

    // One progress part more (1 / "ProgressParts"/"Game" of the configuration, read once), then
    // the record is saved and the store written to disk.
    void AddProgressPart();

    float mTimePlayed = 0.0f;
    // By part name; a std::map so that parts keep their addresses and sort by wide name.
    std::map<std::wstring, SInterfaceDataCluster> mParts;
    float mProgress = 0.0f;
    bool mIsGameComplete = false;
    bool mIsShowTutorial = false;
    // Tutorial step reached, by scene name (UTF-8).
    std::map<std::string, uint32_t> mCurTutor;
    bool mTutorialAlbumThumb = false;
    bool mTutorialAlbumPlay = false;
    bool mSkipTutorialAsk = false;
    bool mIsMedalonComplete = false;
    bool mIsWasMedalonCompleteAction = false;
    bool mIsFirstVideoPlay = false;
    bool mIsExpertMode = false;
    // Not stored.
    bool mIsCasualHintSparks = true;
    bool mIsExpertHintSparks = false;
    bool mIsTutorialDialogComplete = false;
    // Written, never read back.
    bool mIsTutorialStarted = false;

private:
    // 0 until AddProgressPart has read the configuration.
    int m_progressParts = 0;
};

} // namespace Sexy
