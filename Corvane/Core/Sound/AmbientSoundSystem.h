#pragma once

// Ambient sound themes: named beds of background sounds from "res/ambient.xml" that start at random
// moments with random volume and pan. Draws come from the C library's rand, which the game seeds.
// Main thread only.

#include "Corvane/Core/Base/Singletone.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLElement;
} // namespace tinyxml2

class Sound;

// min + (max - min) * f with f = (rand() % 10000) / 10000.0; min may exceed max.
struct TRandomValue
{
    float min = 0;
    float max = 0;

    // "v" gives min = max = v; "a/b" gives min a and max b, both read with atof.
    void Init(const char* text);
    float Draw() const;
};

struct TSoundParams
{
    TRandomValue Volume;
    TRandomValue Delay;
    TRandomValue Pause;
    TRandomValue Pan;

    // What a theme that gives nothing uses: volume 1, no delay, a pause of 10 s, centred.
    static TSoundParams ThemeDefaults();
    // Reads the children Volume, Delay, Pause and Pan; each one missing (or without text) copies
    // the default's value.
    void Init(const tinyxml2::XMLElement& element, const TSoundParams& defaults);
};

// One sound of a theme: chooses a file at each start and plays at most one Sound at a time.
struct TAmbientSound
{
    TSoundParams params;
    std::vector<std::string> files;
    float timer = 0;
    std::unique_ptr<Sound> current;
    float currentVolume = 0; // drawn for the current sound, before the ambient volume

    TAmbientSound();
    ~TAmbientSound();

    void Init(const tinyxml2::XMLElement& element, const TSoundParams& themeParams);
    // Counts the timer down; at 0 starts a sound unless one still plays, then waits a new pause.
    // A sound that has ended, is paused or has gone silent is dropped. Without mayStart (the theme
    // is fading out) nothing starts.
    void Update(float dt, const std::string& soundDirectory, float ambientVolume, bool mayStart = true);
};

struct TAmbientTheme
{
    std::string name;
    TSoundParams params;
    std::vector<std::unique_ptr<TAmbientSound>> sounds;
    bool active = false;

    void Init(const tinyxml2::XMLElement& element);
};

// Loads the themes, plays and stops them under keys, advances the active ones once per frame and
// applies the ambient volume. Destroyed before the sound system.
// The game and its screens call it, on the main thread only.
class AmbientSoundSystem : public base::Singletone<AmbientSoundSystem>
{
public:
    AmbientSoundSystem();
    ~AmbientSoundSystem() override;

    std::vector<base::SingletoneBase*> GetDependedList() override;

    // The seed for the themes' random choices: the wall clock, or a fixed one in a scripted run on
    // simulated time, so that the run repeats.
    static unsigned RandomSeed();

    // Reads a theme file; a missing or damaged file loads nothing and logs why.
    void Load(const std::wstring& path);
    // Activates a loaded theme under the key (replacing what the key held); an unknown name does
    // nothing. Sounds still playing go on.
    void PlayTheme(const std::string& name, const std::string& key);
    // Fades the theme's sounds out over a second; it leaves the active map once they are gone.
    void StopTheme(const std::string& key);
    // Carries out the sound system's queued events first, then advances every active theme.
    void Update(float dt);
    // Applies v x each playing sound's drawn volume at once, also to themes fading out.
    void SetVolume(float volume);
    float GetVolume() const { return m_volume; }

    // For tests and diagnostics.
    const std::map<std::string, std::unique_ptr<TAmbientTheme>>& GetThemes() const { return m_themes; }
    const std::map<std::string, TAmbientTheme*>& GetActiveThemes() const { return m_active; }
    const std::string& GetSoundDirectory() const { return m_soundDirectory; }

private:
    std::map<std::string, std::unique_ptr<TAmbientTheme>> m_themes;
    std::map<std::string, TAmbientTheme*> m_active;
    std::string m_soundDirectory;
    float m_volume = 1.0f;
};
