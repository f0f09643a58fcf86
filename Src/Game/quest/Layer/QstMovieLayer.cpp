/*
 * Plays a scene file once inside a quest scene and reports its end. Parsing stores the name, the
 * drawing order and the end group; showing the layer, or restoring one saved while playing, loads
 * the scene and starts it, and updates advance it until the end time stops it and runs the group.
 * The description holds the scene layer and the resume time, so copies of a runtime layer drive
 * the same scene, while the ended mark belongs to the runtime layer. The game-wide movie flag goes
 * up when play starts and must come down on every way out: the normal end, a release while
 * playing, and a restore as ended.
 */
#include "Src/Game/quest/Layer/QstMovieLayer.h"

#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Base/StringConv.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Resource/ResourceManager.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/Layer/QstAnimLayer.h"
#include "Src/Game/quest/Layer/QstLayerAnchor.h"
#include "Src/Game/quest/QstXmlElement.h"

namespace Sexy
{
namespace
{

// The middle of the logical screen: a movie's scene is laid out around it.
constexpr float kMovieOriginX = 512.0f;
constexpr float kMovieOriginY = 384.0f;

void SetMoviePlaying(GameServices* services, bool playing)
{
    // Without services there is no flag to keep, and the movie plays all the same.
    if (services)
        services->mMoviePlaying = playing;
}

} // namespace

// [SECTION] the description

QstMovieLayerData::~QstMovieLayerData()
{
    m_isLoaded = false;
    // The call is made here because the base destructor can no longer reach this class's override.
    DoReleaseResources();
}

std::wstring QstMovieLayerData::GetFilePath() const
{
    return L"data.dat/movie/" + m_movieName + L".scn";
}

bool QstMovieLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadWString("movie_name", m_movieName) || !element.CheckDataName("movie_name", m_movieName))
        return false;
    if (m_movieName.empty())
        return element.ReportError("Attribute \"movie_name\" not found");
    SLayerAnchor anchor;
    if (!ReadLayerAnchor(element, anchor))
        return false;
    // When a helper stops the parse, answer holds what to return, so a stop need not mean an
    // error.
    bool answer = false;
    if (!ReadAlignLayer(element, layers, "movie", m_posX, m_posY, answer))
        return answer;
    // A movie takes no part in its state's bounding rectangle, even when it is not read.
    if (m_listener)
        m_listener->DoLayerIgnoreBRect();
    m_isIgnoreBRect = true;
    SLoadLayerData* record = FindAnchorRecord(element, layers, anchor, answer);
    if (!record)
        return answer;
    m_zOrder = AttachToAnchor(*record, anchor.direction, fieldLayer);
    // This point is for the caller; DoLoadResources places the scene at the fixed origin instead.
    if (position)
        *position = {m_posX, m_posY};
    m_isDisabled = true;
    m_isMouseVisible = false;
    // The name may stay empty, in which case End runs no group.
    m_endGroupName = ReadLayerEndGroup(element, m_listener, L"_OnMovieEnd");
    return true;
}

void QstMovieLayerData::DoLoadResources()
{
    if (m_isSceneMade)
        return;
    m_sceneData = resource::ResourceManager::Instance()->Get<animation::AnimData>(GetFilePath());
    if (!m_sceneData)
    {
        CV_LOG_ERROR(L"Movie \"%s\" cannot be loaded", GetFilePath());
        return;
    }
    // The manager may hand out data that is already loaded; then neither the renderer nor the file
    // is touched again.
    if (!m_sceneData->IsLoaded())
    {
        m_sceneData->SetRender(Services() ? Services()->Renderer() : nullptr);
        if (m_sceneData->Load() != CV_OK)
        {
            CV_LOG_ERROR(L"Movie \"%s\" cannot be loaded", GetFilePath());
            return;
        }
    }
    // The scene stays in a local until it accepts the data, so a failure leaves m_sceneLayer null,
    // which is what the runtime layer tests for.
    auto scene = std::make_unique<layer::SceneLWLayer>();
    if (scene->SetAnimData(m_sceneData) != CV_OK)
    {
        CV_LOG_ERROR(L"Movie \"%s\" cannot be played", GetFilePath());
        return;
    }
    scene->SetPosition(kMovieOriginX, kMovieOriginY);
    m_sceneLayer = std::move(scene);
    m_isSceneMade = true;
}

void QstMovieLayerData::DoReleaseResources()
{
    if (!m_sceneLayer)
        return;
    // Otherwise the flag would outlive the movie and the close-ups would ignore clicks for good.
    if (m_sceneLayer->IsPlaying())
        SetMoviePlaying(Services(), false);
    m_sceneLayer->RemoveAllChildren(true, true);
    m_sceneLayer.reset();
    // This lets DoLoadResources build a new scene. m_isLoaded is not cleared here, and
    // EnsureLoaded does nothing until whoever releases the resources has cleared it.
    m_isSceneMade = false;
}

// [SECTION] the runtime layer

QstMovieLayer::QstMovieLayer(QstLayerListener* listener, QstMovieLayerData* data)
    : QstLayer(listener, data), m_movieData(data)
{
}

QstLayer* QstMovieLayer::Duplicate()
{
    // The copy shares the description but starts with m_isEnded false, because the copy
    // constructor does not carry that mark over.
    return new QstMovieLayer(*this);
}

void QstMovieLayer::EnsureLoaded()
{
    if (m_movieData->m_isSceneMade || m_data->m_isLoaded)
        return;
    // Set before the attempt, so that a file that fails to load is not tried and logged again at
    // each show.
    m_data->m_isLoaded = true;
    m_data->DoLoadResources();
}

// Needs an existing scene layer and a resume time already set; both callers see to that first.
void QstMovieLayer::Play()
{
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    scene->SetTime(m_movieData->m_resumeTime);
    scene->SetPlaying(true);
    SetMoviePlaying(Services(), true);
}

void QstMovieLayer::End()
{
    m_movieData->GetSceneLayer()->SetPlaying(false);
    // Marked before the group runs: if its actions show this layer again or call CreateActionEnd,
    // both return at once and the group is not run twice.
    m_isEnded = true;
    if (m_listener && !m_movieData->m_endGroupName.empty())
        m_listener->DoLayerRunAction(m_movieData->m_endGroupName);
    // The flag is still up while the group's actions run, and the layer must outlive them because
    // it is used here afterwards.
    SetMoviePlaying(Services(), false);
}

void QstMovieLayer::DoShow()
{
    // The alpha is not snapped: a movie changes it only through immediate visibility changes.
    if (m_isEnded)
        return;
    EnsureLoaded();
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    if (!scene)
        return;
    // A show starts from the beginning of the scene and replaces a resume time read from a
    // profile.
    m_movieData->m_resumeTime = scene->GetStartTime();
    Play();
}

void QstMovieLayer::DoUpdate(float dt)
{
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    if (!scene)
        return;
    scene->Update(dt);
    if (m_isEnded)
    {
        // Loaded again after a release, an ended movie stands at its last pose.
        if (!scene->IsPlaying() && scene->GetTime() < scene->GetEndTime())
            scene->SetTime(scene->GetEndTime());
        return;
    }
    // The test is at or past the end because a frame's step need not land exactly on it.
    if (scene->GetTime() >= scene->GetEndTime())
        End();
}

// Takes the same way out as a movie that ran through, end group included. A movie that is not
// playing is left alone, so one that was not started runs no group.
void QstMovieLayer::CreateActionEnd()
{
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    if (!scene || m_isEnded || !scene->IsPlaying())
        return;
    scene->SetTime(scene->GetEndTime());
    End();
}

void QstMovieLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& /*transform*/,
                           TModGraph* /*mesh*/)
{
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    if (!scene)
        return;
    scene->DrawTree(graphics);
    // The scene's own drawing may leave another blend mode behind, which the layers drawn next
    // would inherit.
    graphics->SetBlendMode(render::BLEND_ALPHA);
}

void QstMovieLayer::DoGetAvailSteps(SAvailClicks& clicks, bool /*allow*/, int depth,
                                    QstFieldItemLayer* fieldLayer)
{
    if (!m_isEnded)
        AddLayerClickStep(clicks, depth, fieldLayer, false);
}

bool QstMovieLayer::DoSaveToProfile(QstXmlElement& writer)
{
    const layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    writer.SetInt("play", scene && scene->IsPlaying() ? 1 : 0);
    // Kept without the scene layer too: a released movie that ended must not play again.
    if (m_isEnded)
        writer.SetInt("end", 1);
    // A time of 0 is left out when a scene exists; the reader then keeps the resume time it
    // already has.
    if (!scene)
        writer.SetInt("frame", 0);
    else if (scene->GetTime() != 0.0f)
        writer.SetFloat("frame", scene->GetTime());
    return true;
}

bool QstMovieLayer::DoLoadFromProfile(QstXmlElement& reader)
{
    layer::SceneLWLayer* scene = m_movieData->GetSceneLayer();
    // The presence of the attribute decides, not its value, and play and frame are then ignored.
    if (reader.HasAttribute("end"))
    {
        // The restore may have shown the state first, which started the movie again.
        if (scene && scene->IsPlaying())
        {
            // End is not used here, since it would run the end group again.
            scene->SetPlaying(false);
            scene->SetTime(scene->GetEndTime());
            SetMoviePlaying(Services(), false);
        }
        m_isEnded = true;
        return true;
    }
    if (reader.HasAttribute("frame") && !reader.ReadFloat("frame", m_movieData->m_resumeTime))
        return false;
    if (!reader.HasAttribute("play"))
        return true;
    // A movie saved while not playing forgets its frame: play 1 with frame 3.5 resumes at 3.5, but
    // play 0 with frame 3.5 goes back to 0.
    if (reader.GetInt("play", 0) != 1)
    {
        m_movieData->m_resumeTime = 0.0f;
        return true;
    }
    EnsureLoaded();
    // A scene that cannot be loaded does not fail the restore; the movie just does not play.
    if (m_movieData->GetSceneLayer())
        Play();
    return true;
}

} // namespace Sexy
