/*
 * Carries what the puzzles share on top of an ordinary field: the win group, the skip countdown,
 * the tutorial text, their pictures and the saved state. Parce reads the win group and the
 * countdown length, LoadResources fetches the textures and sets up the skip button, and Show marks
 * the minigame as started. Only a started minigame writes its own state to the profile. The button
 * counts the time while it exists, and m_skipElapsed holds it in between, so release, load and
 * save must pass the value along.
 */
#include "Src/Game/quest/Layer/QstFieldMinigame.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/File/IniXml.h"
#include "Corvane/Core/Lang/Lang.h"
#include "Corvane/Core/Math/Scalar.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerInfo.h"
#include "Src/Game/quest/Layer/FieldButton.h"
#include "Src/Game/quest/PsdItemSet.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Sexy
{

namespace
{

constexpr float kDefaultSkipTime = 120.0f;

// False without a controller or a player, so the button lock in ButtonDepress then has no effect.
bool IsTutorialOn()
{
    if (!GameControllerCommon::InstancePtr())
        return false;
    const PlayerInfo* player = GameControllerCommon::GetPlayerInfo();
    return player && player->mIsShowTutorial;
}

} // namespace

QstFieldMinigame::QstFieldMinigame(QstFieldHost* host, PsdItemSet* pictureSet, const std::wstring& messageKey)
    : QstField(host, pictureSet), m_messageKey(messageKey)
{
    m_isSkipWanted = true;
    m_minigameMessage = lang::Lang::Get(L"PermanentTutor", messageKey);
}

// Textures normally go with the release; a field deleted while loaded frees them with its images.
QstFieldMinigame::~QstFieldMinigame() = default;

void QstFieldMinigame::ButtonDepress(int id, int clickCount)
{
    // Tested before the lock, so skipping works even while the tutorial holds the other buttons.
    if (id == FieldButton::kSkipId)
    {
        SkipMinigame();
        return;
    }
    if (m_host->FieldButtonsLocked() && IsTutorialOn())
        return;
    QstField::ButtonDepress(id, clickCount);
}

bool QstFieldMinigame::Parce(const QstXmlElement& element, SLoadLayers& layers)
{
    const bool result = QstField::Parce(element, layers);
    // A missing win group is reported but does not fail the read. m_onWinGroup then stays empty
    // and OnWinMinigame runs nothing.
    if (element.FirstChild("OnWin").IsNull())
        element.ReportError("Tag \"OnWin\" not found");
    else
        m_host->FieldRegisterEventGroup(element, "OnWin", m_name + L"_OnWin", m_onWinGroup);
    m_skipTime = g_gameIni.GetFloat("MinigameSkipTime", "Game", kDefaultSkipTime);
    // The element's own value wins over the game setting, which wins over the default: with 90 in
    // the settings, an element saying 30 gets 30, and one without the attribute gets 90.
    m_skipTime = element.GetFloat("skip_time", m_skipTime);
    return result;
}

bool QstFieldMinigame::SaveToProfile(QstXmlElement& element)
{
    if (!QstField::SaveToProfile(element))
        return false;
    // A minigame not started saves without its attributes, and LoadMinigameState takes their
    // absence to mean just that.
    return !m_isStarted || SaveMinigameState(element);
}

bool QstFieldMinigame::LoadFromProfile(const QstXmlElement& element)
{
    return QstField::LoadFromProfile(element) && LoadMinigameState(element);
}

void QstFieldMinigame::LoadResources()
{
    for (SMGImg& image : m_images)
        image.texture.reset(m_host->FieldTakeTexture(image.name));
    QstField::LoadResources();
    // Asked for only after the base has loaded, since the buttons go with each release. A new
    // button gets the full length and then the time already counted.
    if (FieldButton* skip = GetSkipButton())
    {
        skip->SetCountdown(m_skipTime);
        skip->m_elapsed = m_skipElapsed;
    }
}

void QstFieldMinigame::ReleaseResources()
{
    // The buttons go with the release; the countdown goes on where it was at the next load.
    if (const FieldButton* skip = GetSkipButton())
        m_skipElapsed = skip->m_elapsed;
    QstField::ReleaseResources();
    for (SMGImg& image : m_images)
        image.texture.reset();
}

void QstFieldMinigame::Show()
{
    const bool wanted = m_isSkipWanted;
    // Outside minigame mode the wish for a skip button is hidden while the base Show runs, then
    // put back, so that saves and later mode changes see the real value.
    m_isSkipWanted = wanted && m_isMinigameMode;
    QstField::Show();
    m_isSkipWanted = wanted;
    m_isStarted = true;
    if (m_isMinigameMode)
        m_isTutor = true;
}

void QstFieldMinigame::SetMinigameMode(bool mode, bool wantSkip)
{
    m_isMinigameMode = mode;
    m_isSkipWanted = wantSkip;
    if (FieldButton* skip = GetSkipButton())
        skip->m_isVisible = mode && wantSkip;
}

bool QstFieldMinigame::CheatWinMinigame()
{
    SkipMinigame();
    return true;
}

const std::wstring& QstFieldMinigame::GetMinigameMessage()
{
    static const std::wstring empty;
    return IsMinigameMode() ? m_minigameMessage : empty;
}

// Runs the win group and sets m_isWon, which makes later calls return at once.
void QstFieldMinigame::OnWinMinigame()
{
    if (m_isWon)
        return;
    if (!m_onWinGroup.empty())
        m_host->FieldRunGroup(m_onWinGroup);
    m_isWon = true;
}

bool QstFieldMinigame::SaveMinigameState(QstXmlElement& element)
{
    // Without its buttons (resources released) the field keeps the counted time itself.
    const FieldButton* skip = GetSkipButton();
    // In the saved state skip_time holds the seconds already counted, while in the element read by
    // Parce the same name holds the full length.
    element.SetFloat("skip_time", skip ? skip->m_elapsed : m_skipElapsed);
    element.SetBool("tutor", m_isTutor);
    element.SetBool("is_minigame_mode", m_isMinigameMode);
    element.SetBool("is_want_skip_button", m_isSkipWanted);
    return true;
}

bool QstFieldMinigame::LoadMinigameState(const QstXmlElement& element)
{
    // A state of its own was saved once the minigame had been shown: later saves keep it, also
    // before the minigame is shown again.
    for (const char* name : {"skip_time", "tutor", "is_minigame_mode", "is_want_skip_button"})
        if (element.HasAttribute(name))
            m_isStarted = true;
    // The saved seconds are the time already counted: the countdown goes on from there against
    // the configured length instead of starting a new one of that length.
    const float elapsed = element.GetFloat("skip_time", 0.0f);
    m_isTutor = element.GetBool("tutor", m_isTutor);
    m_isMinigameMode = element.GetBool("is_minigame_mode", m_isMinigameMode);
    // When the attribute is absent, the wish follows the mode read just above, so the order of
    // these two lines matters.
    m_isSkipWanted = element.GetBool("is_want_skip_button", m_isMinigameMode);
    // A negative saved value becomes 0. With a length of 120, a saved 45 leaves 75 seconds to
    // wait.
    m_skipElapsed = elapsed > 0.0f ? elapsed : 0.0f;
    if (FieldButton* skip = GetSkipButton())
        skip->m_elapsed = m_skipElapsed;
    return true;
}

void QstFieldMinigame::SkipMinigame()
{
    if (m_isSkipped)
        return;
    m_isSkipped = true;
    // Saves made from now on leave out the minigame state, until Show marks it as started again.
    m_isStarted = false;
    CV_LOG(L"Minigame \"%s\" skipped", m_name);
}

// Pictures found before the missing one stay in images: if the second of three names is missing,
// the list gains one entry and the third is not looked up. Callers must check the result before
// indexing.
bool QstFieldMinigame::AddRequiredImages(SLoadLayers& layers, const std::vector<std::wstring>& names,
                                         std::vector<SMGImg*>& images)
{
    for (const std::wstring& name : names)
    {
        SMGImg* image = AddImage(layers, name, true);
        if (!image)
        {
            CV_LOG(L"Minigame \"%s\": no layer \"%s\" in the picture set; the board stays empty", m_name,
                   m_mask + name);
            m_isBoardEmpty = true;
            return false;
        }
        images.push_back(image);
    }
    return true;
}

void GlideToward(float& value, float target, float dt)
{
    // From 0 to 100 with dt 0.016 the first step is 10 + 1 = 11 and the next 8.9 + 1 = 9.9. The
    // added pixel keeps the end of the glide from crawling.
    const float step = std::max(std::fabs(target - value) / 10.0f, dt) + 1.0f;
    math::Approach(value, step, target);
}

void EaseToward(float& value, float target, float dt)
{
    // The dt floor makes the move finish, since a tenth of the rest alone would never reach the
    // target. From 0 to 1 with dt 0.016 the first step is 0.1, and below 0.16 left each step is
    // 0.016.
    math::Approach(value, std::max(std::fabs(target - value) / 10.0f, dt), target);
}

void DrawPicture(render::Graphics* graphics, const SMGImg* picture, float dx, float dy)
{
    if (picture && picture->texture)
        graphics->DrawImage(picture->texture.get()).Translate2D(picture->x + dx, picture->y + dy);
}

void QstFieldMinigame::PlaySound(const wchar_t* name)
{
    SoundTable::Instance()->Play(name);
}

void QstFieldMinigame::SeedScramble()
{
    // Unset or empty leaves rand() as it is; text that does not start with a number gives seed 0.
    if (const char* seed = std::getenv("CORVANE_MINIGAME_SEED"); seed && *seed)
        std::srand(unsigned(std::strtoul(seed, nullptr, 10)));
}

SMGImg* QstFieldMinigame::AddImage(SLoadLayers& layers, const std::wstring& name, bool relative)
{
    SLoadLayerData* record = FindLoadLayerData(layers, relative ? m_mask + name : name);
    if (!record)
        return nullptr;
    record->used = true;
    m_images.push_back({record->name, record->name, record->x, record->y, record->width, record->height, nullptr,
                        record->z});
    // The pointer stays valid as more pictures are added, because a list does not move its
    // elements. A vector here would break the pointers puzzles keep.
    return &m_images.back();
}

} // namespace Sexy
