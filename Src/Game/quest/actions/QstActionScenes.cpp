/*
 * Reads and runs the actions that change scenes, enter hidden-object scenes, play movies and
 * videos, or switch the movie and hidden-object modes. DoParce fills the fields, and the hit
 * tests, scene links and hidden-object lists are answered from them without running anything. Run
 * then makes one call on the actor. Actions with something to do afterwards build a child group
 * while parsing, register it, and pass its name to the actor, not a pointer.
 */
#include "Src/Game/quest/actions/QstActionScenes.h"

#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Base/ValChain.h"
#include "Src/Game/quest/QstActor.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/actions/QstActionsGroupData.h"
#include "Src/Game/util/GameUtil.h"

namespace Sexy
{

// [SECTION] ToScene

bool QstActionDataToScene::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element) || !element.ReadWString("scene_name", m_sceneName))
        return false;
    // Optional: an empty name means no list, and DoHitTest and Run both work from this same field.
    m_listName = element.GetWString("romashka_name", L"");
    return true;
}

int QstActionDataToScene::DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut,
                                    std::wstring* targetOut, bool* /*forceHintOut*/, bool* /*videoOut*/)
{
    if (conditionalOut)
        *conditionalOut = false;
    if (targetOut)
        *targetOut = m_sceneName;
    return m_listName.empty() ? kHitExit : kHitSceneAtList;
}

void QstActionDataToScene::DoGetSceneLinks(std::set<std::wstring>& links)
{
    // The links are a set, so several actions leading to the same scene leave one entry.
    links.insert(m_sceneName);
}

void QstActionDataToScene::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->ToScene(m_sceneName, m_listName);
}

// [SECTION] ToHOG

bool QstActionDataToHOG::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    m_winGroupName = m_name + L"_WinHOG";
    m_winGroup = QstActionsGroupData::Create(element, m_winGroupName, true);
    // Numbering starts at 1 and must have no gaps: with item1, item2 and item4, two items are kept
    // and item4 is not looked at. An empty value ends the list in the same way.
    for (int n = 1;; ++n)
    {
        const std::string item = element.GetString(("item" + std::to_string(n)).c_str(), "");
        if (item.empty())
            break;
        m_items.push_back(item);
    }
    if (m_items.empty())
        return element.ReportError("No one item found (name=\"" + base::WStringToString(m_name, 1) + "\")");
    if (!element.ReadString("scene_name", m_sceneName))
        return false;
    m_noToPool = element.GetBool("no_to_pool", false);
    if (!element.ReadString("hog_item", m_hogItem))
        return false;
    m_stateFly.clear();
    // The attribute may be missing, which leaves the field empty, but once it is present a failed
    // read fails the whole parse.
    if (element.HasAttribute("state_fly"))
        return element.ReadString("state_fly", m_stateFly);
    return true;
}

void QstActionDataToHOG::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_winGroup, reg);
}

void QstActionDataToHOG::DoEnumHogs(std::vector<SHogData>& hogs)
{
    hogs.push_back({m_sceneName, m_hogItem});
}

void QstActionDataToHOG::Run(QstActor* actor, QstItem* caller)
{
    // The caller goes along as its plain name, or as empty text when there is none; the playback
    // actions send the full name instead.
    actor->ToHOG(m_sceneName, m_items, caller ? caller->GetName() : std::wstring(), m_winGroupName, m_hogItem,
                 m_noToPool, m_stateFly);
}

// [SECTION] ToMovie and ToVideo

bool QstActionDataPlayback::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element) ||
        !element.ReadWString(m_isVideo ? "video_name" : "movie_name", m_pictureName))
        return false;
    // A video may do without a next scene, and DoHitTest then answers differently; for a movie a
    // missing one fails the parse.
    if (m_isVideo)
        m_nextScene = element.GetWString("next_scene", L"");
    else if (!element.ReadWString("next_scene", m_nextScene))
        return false;
    m_soundName = element.GetString("sound_name", "");
    // Only the presence counts, so hand_cursor="0" turns it on as well.
    m_handCursor = element.HasAttribute("hand_cursor");
    const QstXmlElement onDone = element.FirstChild("OnDone");
    if (onDone.IsNull())
        return element.ReportError("Tag OnDone not found");
    m_doneGroupName = m_name + L"_OnDone";
    // The group is built from the OnDone child, whereas ToHOG and Movie build theirs from the
    // action's own element.
    m_doneGroup = QstActionsGroupData::Create(onDone, m_doneGroupName, true);
    return true;
}

int QstActionDataPlayback::DoHitTest(QstActor* /*actor*/, std::wstring& /*fieldOut*/, bool* conditionalOut,
                                     std::wstring* targetOut, bool* /*forceHintOut*/, bool* videoOut)
{
    if (conditionalOut)
        *conditionalOut = false;
    // A movie named "a" gives "movie_a", not its next scene; a video without a next scene gives an
    // empty target.
    if (targetOut)
        *targetOut = m_isVideo ? m_nextScene : L"movie_" + m_pictureName;
    if (videoOut)
        *videoOut = true;
    // Tested before the hand cursor, so a video that leads to a scene counts as an exit even with
    // hand_cursor set. A movie skips this test although it has a next scene.
    if (m_isVideo && !m_nextScene.empty())
        return kHitExit;
    return m_handCursor ? kHitUseful : kHitExit;
}

void QstActionDataPlayback::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_doneGroup, reg);
}

void QstActionDataPlayback::Run(QstActor* actor, QstItem* caller)
{
    const std::wstring reference = caller ? caller->GetFullName() : std::wstring();
    if (m_isVideo)
        actor->ToVideo(m_pictureName, reference, m_doneGroupName, m_nextScene, m_soundName);
    else
        actor->ToMovie(m_pictureName, reference, m_doneGroupName, m_nextScene, m_soundName);
}

// [SECTION] Movie

bool QstActionDataMovie::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element) || !element.ReadString("movie_name", m_movieName))
        return false;
    m_doneGroupName = m_name + L"_OnDoneMovie";
    m_doneGroup = QstActionsGroupData::Create(element, m_doneGroupName, true);
    return true;
}

void QstActionDataMovie::DoRecursiveRegActionData(const QstRegActionCallback& reg)
{
    RegisterWithGroup(this, m_doneGroup, reg);
}

void QstActionDataMovie::Run(QstActor* actor, QstItem* caller)
{
    // The caller itself is passed here, not its name as in the playback actions.
    actor->Movie(base::StringToWString(m_movieName, base::STRING_MODE_UTF8), m_doneGroupName, caller);
}

// [SECTION] MovieMode

bool QstActionDataMovieMode::DoParce(const QstXmlElement& element)
{
    std::string set;
    if (!QstActionData::DoParce(element) || !element.ReadString("set", set))
        return false;
    // The comparison is exact, so "On" or "true" ends in the error below.
    if (set == "on" || set == "1")
        m_cinema = true;
    else if (set == "off" || set == "0")
        m_cinema = false;
    else
        return element.ReportError("attribute \"set\" must be \"on\" or \"1\" or \"off\" or \"0\"");
    return true;
}

void QstActionDataMovieMode::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->MovieMode(m_cinema);
}

// [SECTION] HogMode

bool QstActionDataHogMode::DoParce(const QstXmlElement& element)
{
    if (!QstActionData::DoParce(element))
        return false;
    const std::string pos = element.GetString("pos", "");
    // A missing position is no error: both coordinates keep their initial 0.
    if (pos.empty())
        return true;
    base::basic_val_chain<char> chain(pos, ',');
    std::string part;
    // The parts are taken in the order x, y: "120,45" gives 120 and 45, while "120" sets x and
    // leaves y at 0.
    for (int* coordinate : {&m_x, &m_y})
        if (chain.get(&part))
            *coordinate = TextToInt(part.c_str());
    return true;
}

void QstActionDataHogMode::Run(QstActor* actor, QstItem* /*caller*/)
{
    actor->HogMode(float(m_x), float(m_y));
}

} // namespace Sexy
