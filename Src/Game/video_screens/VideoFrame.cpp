/*
 * Plays one video as a frame and hands the story on when it ends. The constructor opens the
 * player, makes the picture it decodes into, and silences music and ambient sound; Update then
 * advances the player, subtitles and skip caption, and PreDraw draws them. The player's end
 * callback, a skip and a video that cannot play all meet in the OnVideoDone without arguments,
 * where mDone lets the ending through once. The destructor sets the volumes again.
 */
#include "Src/Game/video_screens/VideoFrame.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Render/Image.h"
#include "Corvane/Core/Render/Render.h"
#include "Corvane/Core/Sound/AmbientSoundSystem.h"
#include "Corvane/Core/Sound/SoundSystem.h"
#include "Corvane/Core/Widget/FrameManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/app/SoundTable.h"
#include "Src/Game/app/Subtitles.h"
#include "Src/Game/gui/GButton.h"
#include "Src/Game/progress/GameControllerCommon.h"
#include "Src/Game/progress/PlayerState.h"
#include "Src/Game/progress/ScenesInfo.h"
#include "Src/Game/quest/QstGameControllerScene.h"
#include "Src/Game/quest/QstScene.h"
#include "Src/Game/quest/StoreAll.h"

VideoFrame::VideoFrame(render::Render* render, const std::wstring& videoName, const std::wstring& nextScene,
                       const std::wstring& itemName, const std::wstring& doneGroup, const std::wstring& sceneName,
                       const std::wstring& soundName, GameServices* services)
    : m_services(services ? services : Sexy::GameControllerCommon::Services()),
      m_player(std::make_unique<video::TheoraVideoPlayer>(this)),
      m_nextScene(nextScene),
      m_itemName(itemName),
      m_doneGroup(doneGroup),
      m_sceneName(sceneName),
      m_soundName(soundName)
{
    const std::wstring path = kFolder + videoName;
    if (m_player->Open(path) == CV_OK)
    {
        // m_image takes the picture only on success. Otherwise whatever the call left in the
        // pointer is deleted, which is harmless for null, as when there is no render.
        render::DynamicImage* image = nullptr;
        if (render && render->CreateDynamicImage(m_player->GetWidth(), m_player->GetHeight(), &image) == CV_OK)
            m_image.reset(image);
        else
            delete image;
    }
    // The picture is made only after a successful Open, so this one test covers both. Code that
    // dereferences m_image relies on it.
    m_playable = m_image != nullptr;
    // Nothing to show: the frame ends at its first update, so the story still goes on.
    if (!m_playable)
        CV_LOG_ERROR(L"The video '%s' cannot be played; it ends at once", path);

    SetListener(this, true);
    SetOwner(this);
    if (layer::Layer* l = GetLayer())
        l->SetHitTestListener(static_cast<widget::WidgetHitTestListener*>(this));

    m_subtitles = video_screen::LoadSubtitles(SubtitlesPath(videoName));
    m_skip.Create(this, this, L"the video", m_services);

    // The volumes are taken from the player's settings, not from the sound systems. Without a
    // player state both stay at 1.0, and the destructor sets that.
    if (const PlayerState* player = m_services ? m_services->GetPlayerState() : nullptr)
    {
        mSavedAmbientVolume = player->mAmbientVolume;
        mSavedMusicVolume = player->mMusicVolume;
    }
    AmbientSoundSystem::Instance()->SetVolume(0.0f);
    SoundSystem::Instance()->SetMusicVolume(0.0f);

    if (m_playable)
        m_player->Update(0.05f, *m_image);
}

VideoFrame::~VideoFrame()
{
    // The done group ran at the end; it is not asked for a second time here.
    AmbientSoundSystem::Instance()->SetVolume(mSavedAmbientVolume);
    SoundSystem::Instance()->SetMusicVolume(mSavedMusicVolume);
    m_subtitles.reset();
    // The player goes before the picture it decodes into.
    m_player.reset();
    m_image.reset();
    // Release looks for the button among this frame's children, so it has to run here, while the
    // widget base still exists.
    m_skip.Release(this);
}

std::wstring VideoFrame::SubtitlesPath(const std::wstring& videoName)
{
    // The name is cut at its first dot; without one, find gives npos and the whole name stays:
    // "intro" becomes data.dat/video/intro.txt.
    return kFolder + videoName.substr(0, videoName.find(L'.')) + L".txt";
}

CVResultEnum VideoFrame::PreDraw(render::Graphics* graphics, layer::Layer* /*layer*/)
{
    if (!graphics)
        return CV_OK;
    // The order sets what lies on top: picture, subtitles, caption. After a failed open the
    // picture is null, which DrawPicture accepts.
    video_screen::DrawPicture(graphics, m_image.get());
    if (m_subtitles)
        m_subtitles->Draw(graphics);
    m_skip.Draw(graphics, m_services);
    return CV_OK;
}

CVResultEnum VideoFrame::Update(float dt)
{
    // In the background everything stands still and goes on where it stopped.
    if (m_services && m_services->IsInactive())
        return CV_OK;
    // The removal is deferred, so updates may still come after the end; they must not move the
    // player on.
    if (mDone)
        return CV_OK;
    // This has to come before the player's update, which dereferences m_image.
    if (!m_playable)
        return OnVideoDone();
    m_player->Update(dt, *m_image);
    if (m_subtitles)
        m_subtitles->Update(dt);
    m_skip.Update(dt);
    return CV_OK;
}

CVResultEnum VideoFrame::OnWidgetMouseMove(const math::Point3& point)
{
    m_skip.OnMouseMove(point);
    return CV_OK;
}

CVResultEnum VideoFrame::OnWidgetMouseDown(const math::Point3& point, input::MouseButton /*button*/)
{
    // This press and the click heard by OnButtonClick may both call Skip; mDone keeps the ending
    // to one run.
    if (m_skip.Takes(point))
        Skip();
    return CV_OK;
}

CVResultEnum VideoFrame::OnButtonClick(widget::Button* button)
{
    if (m_skip.IsButton(button))
        Skip();
    return CV_OK;
}

void VideoFrame::Skip()
{
    // Only a skip pauses the sound here; a video that reaches its end leaves it alone.
    SoundTable::Instance()->Pause(m_soundName);
    OnVideoDone();
}

void VideoFrame::OnVideoDone(video::TheoraVideoPlayer* /*player*/)
{
    OnVideoDone();
}

CVResultEnum VideoFrame::OnVideoDone()
{
    if (mDone)
        return CV_OK;
    // Set before the work below, so a call that leads back here returns at the test above.
    mDone = true;
    // Deferred: this runs inside the frame's own update or input, which go on on a live object.
    if (widget::FrameManager* frames = GetFrameManager())
        frames->RemoveFrame(this, true, true);

    Sexy::QstGameControllerScene* controller = Sexy::QstGameControllerScene::Instance();
    Sexy::QstScene* scene = nullptr;
    // A scene given by name wins over the controller's current level. With neither, scene stays
    // null: a done group is then logged and left out, but the next scene still follows.
    if (!m_sceneName.empty())
        scene = Sexy::StoreAll::Instance()->GetLevel(m_sceneName);
    else if (!controller->GetLevelName().empty())
        scene = controller->GetLevel();
    if (!m_doneGroup.empty())
    {
        // The group runs before the next board is made, so the board is built after the group's
        // changes.
        if (scene)
            scene->DoItemRunAction(scene->FindItem(m_itemName), m_doneGroup, true, true, false, true);
        else
            CV_LOG_ERROR(L"The video's done group '%s' has no scene '%s' to run in", m_doneGroup, m_sceneName);
    }

    // An empty name or a single character, such as "0", counts as no next scene.
    if (m_nextScene.size() > 1 && m_services)
    {
        if (ScenesInfo* scenes = m_services->ScenesTable())
            scenes->FollowChapterStart(m_nextScene);
        // An empty list: the scene keeps its own current one.
        if (widget::BaseBoard* board = m_services->MakeGameBoard(m_nextScene, L""))
        {
            // Music and board change together, and only once the new board exists; otherwise both
            // are left as they are.
            m_services->PlaySceneMusic(m_nextScene);
            m_services->SetBoard(board);
        }
    }
    return CV_OK;
}
