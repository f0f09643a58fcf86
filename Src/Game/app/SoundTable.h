#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

class Sound;

// The interface and effect sounds by short name ("buttonPress", a minigame's effect, a video's
// accompanying sound), read from "res/sounds.ini" lines of the form name = file. Each file gets one
// Sound on its first play and keeps it: playing a name again restarts that channel, so a file never
// overlaps itself, and names of the same file share it. The table owns the sounds until
// DeleteSounds; files are under "data.dat/sound/".
// The game, its widgets, the quest engine and the screens call it, on the main thread only.
class SoundTable
{
public:
    static constexpr const wchar_t* kFileName = L"res/sounds.ini";
    static constexpr const wchar_t* kSoundFolder = L"data.dat/sound/";

    // The one table, made on first use and kept to the very end.
    static SoundTable* Instance();

    // Adds the entries of the file (a later line replaces an earlier one of the same name); a
    // missing or empty file adds nothing.
    void Load(const std::wstring& path = kFileName);
    // Adds the entries of the file's text (byte-order mark already dropped); lines that give no
    // sound are logged under the source's name.
    void Parse(const std::string& text, const std::wstring& source = kFileName);

    // The file's sound, made by the sound system on first use and kept even when the file did
    // not load (such a sound plays nothing).
    Sound* GetSound(const std::wstring& fileName);
    // Restarts the name's channel at the sound system's effects volume, whatever volume is given;
    // volume exactly 0 without force, or an unknown name, plays nothing and gives null.
    Sound* Play(const std::wstring& name, double volume = -1.0, bool force = false);
    // Pauses the name's channel when it was ever played.
    void Pause(const std::wstring& name);
    // Deletes every sound; called once at exit.
    void DeleteSounds();

    // Empty when the name is not listed.
    std::wstring GetFileName(const std::wstring& name) const;
    const std::map<std::wstring, std::wstring>& GetNames() const { return m_names; }
    const std::map<std::wstring, std::unique_ptr<Sound>>& GetSounds() const { return m_sounds; }

    // Told of every name asked to play, listed or not (tests listen here).
    std::function<void(const std::wstring&)> onPlay;

private:
    SoundTable();
    // Never runs (the one table is kept to the very end); the sounds go through DeleteSounds, while
    // the sound system lives.
    ~SoundTable();

    std::map<std::wstring, std::wstring> m_names;
    std::map<std::wstring, std::unique_ptr<Sound>> m_sounds;
};

// The same table, set while the game starts.
extern SoundTable* gSoundTable;
