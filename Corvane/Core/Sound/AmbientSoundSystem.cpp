/*
 * Keeps named themes of background sounds and plays them through SoundSystem. Load builds the
 * themes from XML, where a sound's own parameters fall back on its theme's and those on fixed
 * defaults. PlayTheme and StopTheme only set the active flag, the timers and the fades; Update,
 * called with the time passed, starts sounds and drops finished ones. m_themes owns the themes,
 * while m_active holds plain pointers into it, so a theme must stay in m_themes as long as it is
 * active. The ranges are drawn from afresh whenever a value is needed.
 */
#include "Corvane/Core/Sound/AmbientSoundSystem.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/FileManager.h"
#include "Corvane/Core/File/XmlFile.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Platform/Foundation/SimulatedTime.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{

// An element's text, or null when the element is missing or holds none.
const char* TextOf(const tinyxml2::XMLElement* element)
{
    const char* text = element ? element->GetText() : nullptr;
    return text && *text ? text : nullptr;
}

// The fallback is copied as a range, not as a drawn value, so a sound that inherits from its theme
// still draws for itself.
TRandomValue ReadParam(const tinyxml2::XMLElement& parent, const char* name, const TRandomValue& fallback)
{
    const char* text = TextOf(parent.FirstChildElement(name));
    if (!text)
        return fallback;
    TRandomValue value;
    value.Init(text);
    return value;
}

} // namespace

void TRandomValue::Init(const char* text)
{
    // Only the first slash splits, and atof stops at the first character it cannot use: "1/2/3"
    // gives min 1 and max 2. Text that starts with no number reads as 0.
    const char* slash = std::strchr(text, '/');
    if (!slash)
    {
        min = max = float(std::atof(text));
        return;
    }
    min = float(std::atof(std::string(text, slash).c_str()));
    max = float(std::atof(slash + 1));
}

float TRandomValue::Draw() const
{
    // f runs from 0 to 0.9999 in steps of 0.0001. For "10/20" and a rand() of 12500, f is 0.25 and
    // the result 12.5.
    const double f = (std::rand() % 10000) / 10000.0;
    return float(min + (max - min) * f);
}

TSoundParams TSoundParams::ThemeDefaults()
{
    TSoundParams p;
    p.Volume = {1.0f, 1.0f};
    p.Delay = {0.0f, 0.0f};
    p.Pause = {10.0f, 10.0f};
    p.Pan = {0.0f, 0.0f};
    return p;
}

void TSoundParams::Init(const tinyxml2::XMLElement& element, const TSoundParams& defaults)
{
    Volume = ReadParam(element, "Volume", defaults.Volume);
    Delay = ReadParam(element, "Delay", defaults.Delay);
    Pause = ReadParam(element, "Pause", defaults.Pause);
    Pan = ReadParam(element, "Pan", defaults.Pan);
}

// Defined here because the header only declares Sound, and the unique_ptr member needs the full
// type to delete it.
TAmbientSound::TAmbientSound() = default;
TAmbientSound::~TAmbientSound() = default;

void TAmbientSound::Init(const tinyxml2::XMLElement& element, const TSoundParams& themeParams)
{
    // File elements without text are skipped, so the list can stay empty. A file listed twice is
    // chosen twice as often.
    for (const tinyxml2::XMLElement* file = element.FirstChildElement("File"); file;
         file = file->NextSiblingElement("File"))
        if (const char* text = TextOf(file))
            files.emplace_back(text);
    params.Init(element, themeParams);
}

// The pause is counted from the start of a sound, not from its end. With a pause of 10 s and a
// sound of 25 s, the timer runs out at 10 and 20 while the sound still plays and is just set
// again; the next start comes at about 30.
void TAmbientSound::Update(float dt, const std::string& soundDirectory, float ambientVolume, bool mayStart)
{
    timer -= dt;
    if (mayStart && timer <= 0)
    {
        if (!current)
        {
            // The test for an empty list also keeps the remainder from dividing by zero.
            const std::string file = files.empty() ? std::string() : files[size_t(std::rand()) % files.size()];
            // Directory and file name are joined as they are, so the directory text has to end
            // with its own separator.
            current.reset(SoundSystem::Instance()->CreateSound(soundDirectory + file));
            currentVolume = params.Volume.Draw();
            current->SetVolume(currentVolume * ambientVolume, 0);
            current->SetPan(params.Pan.Draw());
            current->Play();
        }
        timer = params.Pause.Draw();
    }
    // This also runs right after a start: a sound without a channel, or one started at ambient
    // volume 0, goes in the same call and the next try waits for the pause. It ends fade-outs too,
    // once the slide has reached 0.
    if (current && !(current->IsPlaying() && current->GetVolume() != 0))
        current.reset();
}

void TAmbientTheme::Init(const tinyxml2::XMLElement& element)
{
    // The theme's own parameters come first, since the sounds below take them as their defaults.
    params.Init(element, TSoundParams::ThemeDefaults());
    for (const tinyxml2::XMLElement* s = element.FirstChildElement("Sound"); s; s = s->NextSiblingElement("Sound"))
    {
        auto sound = std::make_unique<TAmbientSound>();
        sound->Init(*s, params);
        sounds.push_back(std::move(sound));
    }
}

unsigned AmbientSoundSystem::RandomSeed()
{
    return foundation::IsSimulatedTime() ? 1u : unsigned(std::time(nullptr));
}

AmbientSoundSystem::AmbientSoundSystem() = default;

AmbientSoundSystem::~AmbientSoundSystem() = default;

// Themes hold Sound objects, which use the sound system's channels and event queue until they are
// deleted.
std::vector<base::SingletoneBase*> AmbientSoundSystem::GetDependedList()
{
    return {SoundSystem::Instance()};
}

// Adds to what is already loaded. A theme whose name exists is skipped, never replaced, so the
// pointers in m_active stay valid across a second load.
void AmbientSoundSystem::Load(const std::wstring& path)
{
    tinyxml2::XMLDocument doc;
    const char* failure = nullptr;
    switch (file::LoadXmlDocument(*file::FileManager::Instance(), path, doc))
    {
    case file::EXmlLoad::Loaded:
        break;
    case file::EXmlLoad::Missing:
        failure = "file not found";
        break;
    case file::EXmlLoad::Unreadable:
        failure = "file cannot be read";
        break;
    case file::EXmlLoad::ParseError:
        // The text belongs to doc, which lives until the message below is logged.
        failure = doc.ErrorStr();
        break;
    }
    const tinyxml2::XMLElement* root = failure ? nullptr : doc.FirstChildElement("AmbientSound");
    if (!failure && !root)
        failure = "no AmbientSound element";
    if (failure)
    {
        CV_LOG_ERROR(L"ambient themes not loaded from %s: %s", path,
                     base::StringToWString(failure, base::STRING_MODE_UTF8));
        return;
    }

    if (const char* dir = TextOf(root->FirstChildElement("AmbientSoundDir")))
        m_soundDirectory = dir;
    for (const tinyxml2::XMLElement* t = root->FirstChildElement("Theme"); t; t = t->NextSiblingElement("Theme"))
    {
        const char* name = t->Attribute("name");
        if (!name || !*name || m_themes.count(name))
            continue;
        auto theme = std::make_unique<TAmbientTheme>();
        theme->name = name;
        theme->Init(*t);
        m_themes.emplace(name, std::move(theme));
    }
}

void AmbientSoundSystem::PlayTheme(const std::string& name, const std::string& key)
{
    const auto it = m_themes.find(name);
    if (it == m_themes.end())
        return;
    if (sound::IsTracing())
        CV_LOG(L"ambient start %s", base::StringToWString(name, base::STRING_MODE_UTF8));
    TAmbientTheme& theme = *it->second;
    theme.active = true;
    // Delay sets the wait before the first start, Pause each wait after it. With a delay of 0 the
    // sound starts at the next Update.
    for (auto& s : theme.sounds)
        s->timer = s->params.Delay.Draw();
    m_active[key] = &theme;
}

// The entry stays in m_active, because Update must go on visiting the theme to drop its sounds
// when they have faded.
void AmbientSoundSystem::StopTheme(const std::string& key)
{
    const auto it = m_active.find(key);
    if (it == m_active.end())
        return;
    TAmbientTheme& theme = *it->second;
    if (sound::IsTracing())
        CV_LOG(L"ambient stop %s", base::StringToWString(theme.name, base::STRING_MODE_UTF8));
    theme.active = false;
    for (auto& s : theme.sounds)
        if (s->current)
            s->current->SetVolume(0, 1.0f);
}

void AmbientSoundSystem::Update(float dt)
{
    // Runs even when no theme is active, as music switches and the ends of one-shot sounds wait in
    // the same queue.
    SoundSystem::Instance()->Update();
    for (auto it = m_active.begin(); it != m_active.end();)
    {
        TAmbientTheme& theme = *it->second;
        bool anySound = false;
        for (auto& s : theme.sounds)
        {
            // A theme fading out starts nothing new; its playing sounds only run out.
            s->Update(dt, m_soundDirectory, m_volume, theme.active);
            anySound = anySound || s->current;
        }
        // A stopped theme stays until its last sound has faded and gone.
        if (!theme.active && !anySound)
            it = m_active.erase(it);
        else
            ++it;
    }
}

void AmbientSoundSystem::SetVolume(float volume)
{
    if (sound::IsTracing())
        CV_LOG(L"volume ambient %g", volume);
    m_volume = volume;
    // Scales the drawn volume, not the channel's present one, so changes do not add up: a drawn
    // 0.5 gives 0.2 at ambient 0.4 and 0.5 again at ambient 1.
    for (auto& [key, theme] : m_active)
        for (auto& s : theme->sounds)
            if (s->current)
                s->current->SetVolume(s->currentVolume * volume, 0);
}
