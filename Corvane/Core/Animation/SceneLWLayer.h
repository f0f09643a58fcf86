#pragma once

#include "Corvane/Core/Animation/AnimController.h"
#include "Corvane/Core/Animation/AnimData.h"
#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Resource/ResPtr.h"

#include <memory>
#include <vector>

namespace layer
{

// Plays an animation data: one object layer per object (a mesh layer for objects with a mesh),
// linked as the file's parents say, posed by the data's channels on the layer's own clock, and
// drawn back to front by world depth.
//
// Ownership: the scene layer makes its object layers and their animations and deletes them with a
// new data and at its end: the animations always, the layers that are still in its subtree. A user
// may instead remove and delete the subtree first (a movie does); layers taken out of the subtree
// without being deleted are the taker's. It shares the data.
class SceneLWLayer : public Layer
{
public:
    SceneLWLayer();
    ~SceneLWLayer() override;

    // Builds the object layers of a loaded data and poses them at time 0. The layers and
    // animations of an earlier data are removed and deleted first. An object whose parent index is
    // past the object count, or whose parent chain runs in a circle, hangs below the scene layer.
    CVResultEnum SetAnimData(const resource::ResPtr<animation::AnimData>& data);
    CVResultEnum SetTime(float time);
    float GetTime() const { return m_clock->GetTime(); }
    float GetStartTime() const { return m_data ? m_data->GetStartTime() : 0.0f; }
    float GetEndTime() const { return m_data ? m_data->GetEndTime() : 0.0f; }
    void SetPlaying(bool playing) { m_playing = playing; }
    bool IsPlaying() const { return m_playing; }
    // While playing: the clock moves by dt (without bound) and the objects take their pose.
    CVResultEnum Update(float dt);

    // Draws the object layers' own content sorted by world z, ascending; skips those with an
    // effective alpha of 0 or below or a world z above 0. Ignores its own visibility and delegates.
    CVResultEnum DrawTree(render::Graphics* graphics) override;

    const std::vector<Layer*>& GetObjectLayers() const { return m_objectLayers; }
    const resource::ResPtr<animation::AnimData>& GetAnimData() const { return m_data; }

private:
    void DeleteObjects();

    resource::ResPtr<animation::AnimData> m_data;
    std::unique_ptr<animation::TimeController> m_clock;
    std::unique_ptr<animation::AnimController> m_anims;
    bool m_playing = false;
    // By object index until the first draw sorts them by depth.
    std::vector<Layer*> m_objectLayers;
    // The layers it made, for deleting those still in its subtree.
    std::vector<Layer*> m_owned;
};

} // namespace layer
