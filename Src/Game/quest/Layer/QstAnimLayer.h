#pragma once

#include "Src/Game/quest/Layer/QstLayer.h"
#include "Src/Game/quest/Layer/QstLayerData.h"
#include "Src/Game/quest/SLoadLayerData.h"

#include <string>
#include <vector>

namespace render
{
class Image;
}

namespace Sexy
{

namespace QstAnimLayerRoutines
{

// One frame of a flip-book: a picture layer of the scene's picture set and its place inside the
// layer's box. The picture belongs to the description that holds the frame; null until loaded or
// when it could not be had.
struct SAnimFrame
{
    std::wstring name;
    render::Image* image = nullptr;
    float x = 0.0f;
    float y = 0.0f;
};

// The frame time read from an element: zero, negative or no number is one frame per update (1/60
// s), logged once with the mask, so that the stepping never divides by it.
float CheckedFrameTime(float seconds, const std::wstring& mask);

// Steps in one pass over n frames: forward and back with ping-pong (0 … n-1 … 0), else forward.
unsigned PassLength(size_t n, bool pingPong);
// Whole steps in time at the frame time, saturated at limit (a step count past the limit is only
// ever compared with it).
unsigned StepAt(float time, float frameTime, unsigned limit);
// The frame a step inside the pass shows: with ping-pong the steps past the last frame run back.
unsigned FrameOfStep(unsigned step, size_t n, bool pingPong);

// Appends a frame for every record from first on whose name begins with the mask, marks them
// used and lowers corner to the smallest left and top seen.
template <class Frame>
void CollectFrames(SLoadLayers& layers, const std::wstring& mask, std::vector<Frame>& frames,
                   math::Point2<float>& corner);
// Takes each frame's picture from the owner (logging the ones it has not) and answers the size of
// the union of the frames' boxes; a frame without picture counts 0 x 0 at its offset.
template <class Frame>
math::Point2<float> LoadFrames(QstLayerDataListener* owner, const std::wstring& psdName,
                               std::vector<Frame>& frames);
template <class Frame> void ReleaseFrames(std::vector<Frame>& frames);
// The frame's picture tested at the point of the layer's box, moved by the frame's offset.
bool FrameHit(const SAnimFrame* frame, int x, int y);
// The required anim_mask: a missing one is reported as missing, an empty one as empty.
bool ReadMask(const QstXmlElement& element, std::wstring& mask);
// The saved play state: play="1" while running, time when not 0.
void SavePlay(QstXmlElement& writer, bool stopped, float time);
// Reads it back: stopped unless play is there (whatever its value); hasTime tells whether a time
// was read (a time that is no time, or below 0, is 0). False when the time cannot be read.
bool LoadPlay(const QstXmlElement& reader, bool& stopped, float& time, bool& hasTime);
// The mask without one trailing '/', as the name flags read it.
std::wstring MaskForFlags(const std::wstring& mask);
// Draws the frame of a layer whose box is width x height, the box centred on the transform's
// origin, in the graphics colour times the layer colour.
void DrawFrame(render::Graphics* graphics, const math::Transform2D& transform, const SAnimFrame& frame,
               const QstLayerData& data);

} // namespace QstAnimLayerRoutines

// A flip-book over the picture layers whose names begin with the mask, in picture-set order, with
// the action group written inside its element run at the end of every pass. Owns the frames'
// pictures while loaded.
class QstAnimLayerData : public QstLayerData
{
public:
    using SAnimFrame = QstAnimLayerRoutines::SAnimFrame;

    QstAnimLayerData(QstLayerDataListener* listener, int zOrder) : QstLayerData(listener, zOrder) {}
    ~QstAnimLayerData() override;

    // The Anim element: the mask and its frames, the play attributes and the end group.
    bool DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                 math::Point2<float>* position, QstFieldLayer* fieldLayer) override;
    void DoLoadResources() override;
    void DoReleaseResources() override;
    // All frames begin with the mask; only some of them is logged as an error and answers false.
    bool DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask) override;
    const std::wstring& DoGetStringDesc() override { return m_mask; }

    std::wstring m_psdName;
    std::wstring m_mask;
    std::vector<SAnimFrame> m_frames;
    float m_frameTime = 0.05f;
    bool m_isLoop = false;
    bool m_isPingPong = false;
    bool m_isForceHint = false;
    bool m_isOver = false;
    // Empty when the element holds no actions.
    std::wstring m_endGroupName;
};

// The running flip-book: made stopped without a frame, every show restarts it from frame 0.
class QstAnimLayer : public QstLayer
{
public:
    QstAnimLayer(QstLayerListener* listener, QstAnimLayerData* data);

    QstLayer* Duplicate() override;
    void DoUpdate(float dt) override;
    // play="1" while running, time when not 0.
    bool DoSaveToProfile(QstXmlElement& writer) override;
    bool DoLoadFromProfile(QstXmlElement& reader) override;
    void DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* mesh) override;
    // Restarts; the alpha is left to fade in.
    void DoShow() override;
    bool DoIsPointVisible(int x, int y) override;
    // While it runs and does not loop: the click of the item's current state, at the front.
    void DoGetAvailSteps(std::list<SAvailClick>& clicks, bool allow, int depth,
                         QstFieldItemLayer* fieldLayer) override;

    QstAnimLayerData* m_animData;
    const QstAnimLayerData::SAnimFrame* m_curFrame = nullptr;
    float m_time = 0.0f;
    bool m_isStopped = true;

protected:
    QstAnimLayer(const QstAnimLayer& other) : QstLayer(other), m_animData(other.m_animData) {}
};

// The state's click step for a layer that plays: as the field item layer lists the state's own
// click, marked as the layer's, whatever the hit code. Nothing when the state has no_hint and
// force is false.
void AddLayerClickStep(std::list<SAvailClick>& clicks, int depth, QstFieldItemLayer* fieldLayer, bool force);

} // namespace Sexy
