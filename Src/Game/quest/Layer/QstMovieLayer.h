#pragma once

#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Animation/SceneLWLayer.h"
#include "Corvane/Core/Resource/ResPtr.h"
#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"

#include <memory>
#include <string>

namespace Sexy
{

// A movie: an animated scene "data.dat/movie/<name>.scn" placed in the drawing order next to a
// picture layer and played once. The description keeps the animation data from its first load
// until it is destroyed, and owns the scene layer that plays it while its resources are loaded.
class QstMovieLayerData : public QstLayerData
{
public:
    QstMovieLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstMovieLayerData() override;

    // The Movie element: movie_name, the anchor, align_layer and the end group.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    // Loads the data with the game's renderer and makes the scene layer posed at time 0, placed at
    // the middle of the screen; a file that cannot be loaded leaves no scene layer.
    void DoLoadResources() override;
    // Deletes the scene layer; the data stays. A movie still playing no longer holds the game's
    // movie flag.
    void DoReleaseResources() override;
    bool DoIsInVisibleGroup(const std::wstring&, const std::wstring&) override { return false; }
    const std::wstring& DoGetStringDesc() override { return m_movieName; }

    // "data.dat/movie/" + name + ".scn".
    std::wstring GetFilePath() const;
    layer::SceneLWLayer* GetSceneLayer() const { return m_sceneLayer.get(); }

    std::wstring m_movieName;
    float m_posX = 0.0f;
    float m_posY = 0.0f;
    resource::ResPtr<animation::AnimData> m_sceneData;
    std::unique_ptr<layer::SceneLWLayer> m_sceneLayer;
    std::wstring m_endGroupName;
    bool m_isSceneMade = false;
    // Where the movie starts or resumes, in seconds of its scene.
    float m_resumeTime = 0.0f;
};

// The movie as it plays in a scene: started when it is shown, stopped at its end time, when its
// end group runs once. It is saved as playing (with its time) or ended; an ended movie is never
// started again, whether or not its resources were released in between.
class QstMovieLayer : public QstLayer
{
public:
    QstMovieLayer(QstLayerListener* listener, QstMovieLayerData* data);

    QstLayer* Duplicate() override;
    // Jumps a playing movie to its end (the close-up it is in was hidden).
    void CreateActionEnd() override;
    void DoUpdate(float dt) override;
    // play (1 while playing), end (1 once ended), frame (the scene time, when not 0).
    bool DoSaveToProfile(QstXmlElement& writer) override;
    // An ended movie stays ended; a playing one resumes at its saved frame.
    bool DoLoadFromProfile(QstXmlElement& reader) override;
    // In screen coordinates, whatever the field's transform and the layer's fade.
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    void DoShow() override;
    bool DoIsPointVisible(int, int) override { return true; }
    virtual bool DoIsIgnoreBRect() const { return true; }

    // While it is still to watch: the click of the item's current state, at the front.
    void DoGetAvailSteps(SAvailClicks& clicks, bool allow, int depth, QstFieldItemLayer* fieldLayer) override;
    bool DoHasStepsWhileDisabled() const override { return true; }

    bool IsEnded() const { return m_isEnded; }

    QstMovieLayerData* m_movieData;
    bool m_isEnded = false;

protected:
    QstMovieLayer(const QstMovieLayer& other) : QstLayer(other), m_movieData(other.m_movieData) {}

private:
    // Stops the scene, marks the movie ended, runs the end group and gives the movie flag back.
    void End();
    // Loads the resources once while they are neither loaded nor tried since the last release.
    void EnsureLoaded();
    // Plays from the resume time and takes the game's movie flag.
    void Play();
};

} // namespace Sexy
