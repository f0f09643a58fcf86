/*
 * Turns calls on an actor into text, so a test can compare what an action did with a plain list of
 * strings. Each override converts its arguments with the short helpers at the end of the class and
 * hands them to Note, which appends one line of the form Operation(arg, arg) to calls. The lines
 * stand in call order, so the sequence of operations can be checked as well as their arguments. No
 * override forwards to the base class, so an action that relies on the effect of one of these
 * operations will not see it here.
 */
#pragma once

// An actor that writes down every operation the actions call, with its arguments, instead of
// carrying it out.

#include "Corvane/Core/Base/StringConv.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstItem.h"

#include <string>
#include <vector>

namespace quest_test
{

class RecordingActor : public Sexy::QstActor
{
public:
    using QstActor::QstActor;

    // Grows by one line per recorded operation and is not emptied here, so a test that reuses the
    // actor finds the lines of earlier actions first.
    std::vector<std::string> calls;

    void SetState(const std::wstring& item, const std::wstring& state, bool immediately) override
    {
        Note("SetState", {T(item), T(state), B(immediately)});
    }
    void UpdatePoolItem(const std::wstring& item) override { Note("UpdatePoolItem", {T(item)}); }
    void SetVisibleGroup(const std::wstring& group, bool show, bool immediately) override
    {
        Note("SetVisibleGroup", {T(group), B(show), B(immediately)});
    }
    void AddDialog(const std::wstring& dialog) override { Note("AddDialog", {T(dialog)}); }
    void PlaySound(const std::wstring& sound) override { Note("PlaySound", {T(sound)}); }
    void AddPopupField(const std::wstring& field) override { Note("AddPopupField", {T(field)}); }
    void DisablePopupClose(const std::wstring& field) override { Note("DisablePopupClose", {T(field)}); }
    void SetMinigameMode(const std::wstring& field, bool isMinigameMode, bool isCanSkip) override
    {
        Note("SetMinigameMode", {T(field), B(isMinigameMode), B(isCanSkip)});
    }
    void RemovePopupField(const std::wstring& field) override { Note("RemovePopupField", {T(field)}); }
    void MsgBubble(const std::wstring& key) override { Note("MsgBubble", {T(key)}); }
    void TextEvent(const std::string& event) override { Note("TextEvent", {event}); }
    void AddCoin(const std::wstring& item, int number) override { Note("AddCoin", {T(item), std::to_string(number)}); }
    void MovieMode(bool on) override { Note("MovieMode", {B(on)}); }
    void HogMode(float x, float y) override { Note("HogMode", {N(x), N(y)}); }
    void EnableTheme(Sexy::QstItem* caller, const std::wstring& dialog, const std::wstring& theme, bool enabled) override
    {
        Note("EnableTheme", {C(caller), T(dialog), T(theme), B(enabled)});
    }
    void SetStartDialogText(Sexy::QstItem* caller, const std::wstring& dialog, const std::wstring& text) override
    {
        Note("SetStartDialogText", {C(caller), T(dialog), T(text)});
    }
    // With no arguments the line is just RemoveDialog().
    void RemoveDialog() override { Note("RemoveDialog", {}); }
    void EnableTutorial(bool enable) override { Note("EnableTutorial", {B(enable)}); }
    void Movie(const std::wstring& movie, const std::wstring& continuation, Sexy::QstItem* caller) override
    {
        Note("Movie", {T(movie), T(continuation), C(caller)});
    }
    void ClearBlood() override { Note("ClearBlood", {}); }
    void MarkBloodCleared(int number, bool showMedal) override
    {
        Note("MarkBloodCleared", {std::to_string(number), B(showMedal)});
    }
    void AddProgress() override { Note("AddProgress", {}); }
    void ToScene(const std::wstring& scene, const std::wstring& list) override { Note("ToScene", {T(scene), T(list)}); }
    void ToVideo(const std::wstring& video, const std::wstring& callerName, const std::wstring& continuation,
                 const std::wstring& nextScene, const std::string& sound) override
    {
        Note("ToVideo", {T(video), T(callerName), T(continuation), T(nextScene), sound});
    }
    void MsgBook(const std::string& id) override { Note("MsgBook", {id}); }
    void ToHOG(const std::string& scene, const std::vector<std::string>& items, const std::wstring& caller,
               const std::wstring& winGroup, const std::string& hogItem, bool noToPool,
               const std::string& stateFly) override
    {
        // The items are joined with a plus sign so that the whole list stays one argument: the
        // items a and b become a+b, and an empty list leaves an empty argument.
        std::string list;
        for (const std::string& item : items)
            list += (list.empty() ? "" : "+") + item;
        Note("ToHOG", {scene, list, T(caller), T(winGroup), hogItem, B(noToPool), stateFly});
    }
    void ToMovie(const std::wstring& movie, const std::wstring& callerName, const std::wstring& continuation,
                 const std::wstring& nextScene, const std::string& sound) override
    {
        Note("ToMovie", {T(movie), T(callerName), T(continuation), T(nextScene), sound});
    }
    void AddQuest(const SQuest& q) override { Note("AddQuest", Quest(q)); }
    void CompleteQuest(const SQuest& q) override { Note("CompleteQuest", Quest(q)); }

private:
    // Wide text is recorded as UTF-8, so expected lines can be written as narrow strings.
    static std::string T(const std::wstring& text) { return base::WStringToString(text, base::STRING_MODE_UTF8); }
    static std::string B(bool value) { return value ? "1" : "0"; }
    // The fraction is cut toward zero: 12.9 is written as 12 and -3.5 as -3, so an expected line
    // must not be rounded.
    static std::string N(float value) { return std::to_string(int(value)); }
    // The name is taken while the call runs, so the record keeps no pointer to the caller; a null
    // caller is written as a dash.
    static std::string C(Sexy::QstItem* caller) { return caller ? T(caller->GetFullName()) : "-"; }
    // AddQuest and CompleteQuest share this field order, so for the same quest their lines differ
    // only in the operation name, and a reordering changes the expected text of both.
    static std::vector<std::string> Quest(const SQuest& q)
    {
        return {q.id, T(q.textKey), T(q.captionKey), T(q.text), T(q.caption), B(q.complete), T(q.continuation),
                C(q.caller), B(q.visible)};
    }
    // Nothing is escaped: an argument that itself holds a comma and a space reads like two, and an
    // empty one shows as nothing between the separators, as in X(a, , b).
    void Note(const char* operation, const std::vector<std::string>& args)
    {
        std::string line = std::string(operation) + "(";
        for (size_t i = 0; i < args.size(); ++i)
            line += (i ? ", " : "") + args[i];
        calls.push_back(line + ")");
    }
};

} // namespace quest_test
