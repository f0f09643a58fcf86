/*
 * Plays sounds by name through two maps: m_names leads from a name to a file name, and m_sounds
 * from a file name to the loaded sound. Load or Parse fills the first, and GetSound fills the
 * second on first use, so names that share a file share one sound. A name must be listed before
 * Play or Pause can find it.
 */
#include "Src/Game/app/SoundTable.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileUtils.h"
#include "Corvane/Core/File/Path.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Src/Game/util/GameUtil.h"

SoundTable* gSoundTable = nullptr;

SoundTable::SoundTable() = default;
SoundTable::~SoundTable() = default;

SoundTable* SoundTable::Instance()
{
    // Never destroyed: the game deletes the sounds from its own destructor, which runs with the
    // singletons at exit, after every function-local static made since their registration is gone.
    static SoundTable* const table = new SoundTable;
    return table;
}

void SoundTable::Load(const std::wstring& path)
{
    Parse(file::ReadTextFile(path), path);
}

void SoundTable::Parse(const std::string& text, const std::wstring& source)
{
    Sexy::ForEachTableEntry(text, source, [this](const std::string& name, const std::string& file) {
        const std::wstring key = base::StringToWString(name, base::STRING_MODE_UTF8);
        const bool again = m_names.count(key) != 0;
        m_names[key] = base::StringToWString(file, base::STRING_MODE_UTF8);
        // The text returned describes a repeated name; an empty one means there is nothing to
        // report.
        return again ? "'" + name + "' is listed again; this line replaces the earlier one" : std::string();
    });
}

Sound* SoundTable::GetSound(const std::wstring& fileName)
{
    auto it = m_sounds.find(fileName);
    if (it != m_sounds.end())
        return it->second.get();
    const std::wstring path = file::JoinDataName(kSoundFolder, fileName, kFileName);
    Sound* sound = path.empty() ? nullptr
                                : SoundSystem::Instance()->CreateSound(base::WStringToString(path, base::STRING_MODE_UTF8));
    // A failed load is stored as null too, so the same file is not tried again until DeleteSounds
    // empties the map.
    m_sounds[fileName].reset(sound);
    return sound;
}

Sound* SoundTable::Play(const std::wstring& name, double volume, bool force)
{
    if (volume == 0.0 && !force)
        return nullptr;
    // Called before the lookup, so the hook also hears names that are not listed or whose sound
    // cannot be loaded.
    if (onPlay)
        onPlay(name);
    auto it = m_names.find(name);
    if (it == m_names.end())
        return nullptr;
    Sound* sound = GetSound(it->second);
    if (!sound)
        return nullptr;
    sound->SetVolume(SoundSystem::Instance()->GetSoundVolume(), 0.0f);
    sound->Play(true);
    return sound;
}

void SoundTable::Pause(const std::wstring& name)
{
    auto it = m_names.find(name);
    if (it == m_names.end())
        return;
    // Looks in the map directly instead of calling GetSound, so pausing never loads a file; the
    // null test covers stored failures.
    auto loaded = m_sounds.find(it->second);
    if (loaded != m_sounds.end() && loaded->second)
        loaded->second->Pause();
}

void SoundTable::DeleteSounds()
{
    // Pointers handed out by GetSound and Play are dead after this. The names stay, so a later
    // Play loads its sound afresh.
    m_sounds.clear();
}

std::wstring SoundTable::GetFileName(const std::wstring& name) const
{
    auto it = m_names.find(name);
    return it == m_names.end() ? std::wstring() : it->second;
}
