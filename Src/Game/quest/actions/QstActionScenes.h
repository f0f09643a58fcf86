#pragma once

#include "Src/Game/quest/actions/QstActionOneShot.h"

#include <set>
#include <string>
#include <vector>

namespace Sexy
{

class QstActionsGroupData;

// "ToScene": leaves for "scene_name", optionally at its hidden-object list "romashka_name".
class QstActionDataToScene : public QstActionDataOneShot<QstActionDataToScene, kHitExit>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    // The scene as target; 7 with a list, else 1.
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void DoGetSceneLinks(std::set<std::wstring>& links) override;
    void Run(QstActor* actor, QstItem* caller);

    std::wstring m_sceneName;
    std::wstring m_listName;
};
using QstActionToScene = QstActionOneShot<QstActionDataToScene>;

// "ToHOG": the way into a hidden-object scene with the items item1, item2 ...; its own children
// form "<name>_WinHOG".
class QstActionDataToHOG : public QstActionDataOneShot<QstActionDataToHOG, kHitEnterHog>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    void DoEnumHogs(std::vector<SHogData>& hogs) override;
    void Run(QstActor* actor, QstItem* caller);

    std::string m_sceneName;
    std::vector<std::string> m_items;
    std::wstring m_winGroupName;
    QstActionsGroupData* m_winGroup = nullptr;
    bool m_noToPool = false;
    std::string m_hogItem;
    std::string m_stateFly;
};
using QstActionToHOG = QstActionOneShot<QstActionDataToHOG>;

// "ToMovie" and "ToVideo": a picture to play ("movie_name" or "video_name"), the scene after it
// ("next_scene", required for movies only), a sound, the "<name>_OnDone" group from the required
// OnDone child and the hand_cursor presence flag. The game plays videos; the actor's movie hook
// does nothing.
class QstActionDataPlayback : public QstActionDataOneShot<QstActionDataPlayback, kHitExit>
{
public:
    QstActionDataPlayback(std::wstring name, bool isVideo)
        : QstActionDataOneShot(std::move(name)), m_isVideo(isVideo)
    {
    }

    bool DoParce(const QstXmlElement& element) override;
    // A video, with a target: the next scene for videos (1 with one, else 3 with hand_cursor,
    // else 1), "movie_" + the name for movies (3 with hand_cursor, else 1).
    int DoHitTest(QstActor* actor, std::wstring& fieldOut, bool* conditionalOut, std::wstring* targetOut,
                  bool* forceHintOut, bool* videoOut) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    // Passes the caller as "scene:item", or empty without one.
    void Run(QstActor* actor, QstItem* caller);

    const bool m_isVideo;
    std::wstring m_pictureName;
    std::wstring m_nextScene;
    std::string m_soundName;
    std::wstring m_doneGroupName;
    QstActionsGroupData* m_doneGroup = nullptr;
    bool m_handCursor = false;
};

class QstActionDataToMovie : public QstActionDataPlayback
{
public:
    explicit QstActionDataToMovie(std::wstring name) : QstActionDataPlayback(std::move(name), false) {}
};
using QstActionToMovie = QstActionOneShot<QstActionDataPlayback>;

class QstActionDataToVideo : public QstActionDataPlayback
{
public:
    explicit QstActionDataToVideo(std::wstring name) : QstActionDataPlayback(std::move(name), true) {}
};
using QstActionToVideo = QstActionOneShot<QstActionDataPlayback>;

// "Movie": ends the inventory's drag before a movie in the scene; its own children form
// "<name>_OnDoneMovie", which only a run by name starts.
class QstActionDataMovie : public QstActionDataOneShot<QstActionDataMovie, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void DoRecursiveRegActionData(const QstRegActionCallback& reg) override;
    void Run(QstActor* actor, QstItem* caller);

    std::string m_movieName;
    std::wstring m_doneGroupName;
    QstActionsGroupData* m_doneGroup = nullptr;
};
using QstActionMovie = QstActionOneShot<QstActionDataMovie>;

// "MovieMode": "set" is exactly "on" or "1" (cinema mode) or "off" or "0".
class QstActionDataMovieMode : public QstActionDataOneShot<QstActionDataMovieMode, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    bool m_cinema = false;
};
using QstActionMovieMode = QstActionOneShot<QstActionDataMovieMode>;

// "HogMode": the hidden-object panel flies in at "pos" (x, y); what cannot be read is 0.
class QstActionDataHogMode : public QstActionDataOneShot<QstActionDataHogMode, kHitUseful>
{
public:
    using QstActionDataOneShot::QstActionDataOneShot;

    bool DoParce(const QstXmlElement& element) override;
    void Run(QstActor* actor, QstItem* caller);

    int m_x = 0;
    int m_y = 0;
};
using QstActionHogMode = QstActionOneShot<QstActionDataHogMode>;

} // namespace Sexy
