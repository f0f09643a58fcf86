#pragma once

#include "Corvane/Core/Video/TheoraVideoPlayer.h"
#include "Corvane/Core/Widget/Button.h"
#include "Corvane/Core/Widget/Frame.h"
#include "Corvane/Core/Widget/Widget.h"
#include "Src/Game/video_screens/VideoSkipCaption.h"

#include <memory>
#include <string>

class GameServices;
class Subtitles;

namespace render
{
class DynamicImage;
class Render;
}

// A story video in the middle of play, above the board: "data.dat/video/" + name over the whole
// screen with its subtitles and the "Skip" caption, music and ambient sound silent while it runs.
// Its end (the stream's, or a skip) comes once: the frame goes, the done group runs in the scene
// on the item, and a next scene gets a new board. A video that does not open ends at the first
// update the same way, so that the story goes on. The volumes, the background flag, the caption's
// font and the next board come from the game's services (without them, the game state's).
class VideoFrame : public widget::Frame,
                   public widget::WidgetListener,
                   public widget::WidgetHitTestListener,
                   public video::TheoraVideoListener,
                   public widget::ButtonListener
{
public:
    static constexpr const wchar_t* kFolder = L"data.dat/video/";

    VideoFrame(render::Render* render, const std::wstring& videoName, const std::wstring& nextScene,
               const std::wstring& itemName, const std::wstring& doneGroup, const std::wstring& sceneName,
               const std::wstring& soundName, GameServices* services = nullptr);
    ~VideoFrame() override;
    VideoFrame(const VideoFrame&) = delete;
    VideoFrame& operator=(const VideoFrame&) = delete;

    // "a.b.ogv" has "data.dat/video/a.txt".
    static std::wstring SubtitlesPath(const std::wstring& videoName);

    CVResultEnum PreDraw(render::Graphics* graphics, layer::Layer* layer) override;
    CVResultEnum Update(float dt) override;
    CVResultEnum OnWidgetMouseDown(const math::Point3& point, input::MouseButton button) override;
    CVResultEnum OnWidgetMouseMove(const math::Point3& point) override;
    void OnVideoDone(video::TheoraVideoPlayer* player) override;
    CVResultEnum OnButtonClick(widget::Button* button) override;
    // The end handling, once.
    CVResultEnum OnVideoDone();

    const std::wstring& GetNextScene() const { return m_nextScene; }
    const std::wstring& GetItemName() const { return m_itemName; }
    const std::wstring& GetDoneGroup() const { return m_doneGroup; }
    const std::wstring& GetSceneName() const { return m_sceneName; }
    bool IsDone() const { return mDone; }
    bool IsPlayable() const { return m_playable; }
    const Subtitles* GetSubtitles() const { return m_subtitles.get(); }
    const VideoSkipCaption& GetSkip() const { return m_skip; }
    const video::TheoraVideoPlayer* GetPlayer() const { return m_player.get(); }
    render::DynamicImage* GetImage() const { return m_image.get(); }
    float GetSavedAmbientVolume() const { return mSavedAmbientVolume; }
    float GetSavedMusicVolume() const { return mSavedMusicVolume; }

private:
    void Skip();

    GameServices* m_services;
    std::unique_ptr<render::DynamicImage> m_image;
    std::unique_ptr<video::TheoraVideoPlayer> m_player;
    std::wstring m_nextScene;
    std::wstring m_itemName;
    std::wstring m_doneGroup;
    std::wstring m_sceneName;
    std::unique_ptr<Subtitles> m_subtitles;
    std::wstring m_soundName;
    bool mDone = false;
    // The video opened and has a picture to decode into.
    bool m_playable = false;
    VideoSkipCaption m_skip;
    float mSavedAmbientVolume = 1.0f;
    float mSavedMusicVolume = 1.0f;
};
