/*
 * Plays a flip-book of picture layers chosen by a name mask, and defines the frame routines that
 * multi-animation layers use too. The description collects the frames while parsing, takes their
 * pictures on load and deletes them on release. The runtime layer holds only a pointer into that
 * frame vector, a time and a stopped flag: DoShow starts a pass, DoUpdate turns time into a step
 * and the step into a frame, and DoDraw paints it. The vector must not grow once a runtime layer
 * points into it, or m_curFrame would dangle.
 */
#include "Src/Game/quest/Layer/QstAnimLayer.h"

#include "Corvane/Core/Base/Log.h"
#include "Corvane/Core/Math/Transform.h"
#include "Corvane/Core/Render/DrawParam.h"
#include "Corvane/Core/Render/Graphics.h"
#include "Corvane/Core/Render/Image.h"
#include "Src/Game/quest/Layer/QstFieldLayer.h"
#include "Src/Game/quest/Layer/QstLayerAnchor.h"
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"
#include "Src/Game/quest/QstHintSteps.h"
#include "Src/Game/quest/QstItem.h"
#include "Src/Game/quest/Layer/QstStateListener.h"
#include "Src/Game/quest/QstXmlElement.h"
#include "Src/Game/quest/SceneTransform.h"
#include "Src/Game/quest/actions/QstActionData.h"

#include <algorithm>
#include <cmath>

namespace Sexy
{

// [SECTION] shared by the animation and multi-animation layers

namespace QstAnimLayerRoutines
{

float CheckedFrameTime(float seconds, const std::wstring& mask)
{
    // Asked as "above 0" so that NaN, which fails the comparison, also ends in the fallback.
    if (seconds > 0.0f)
        return seconds;
    CV_LOG_ERROR(L"Animation \"%s\": frame time %g is not above 0; one frame per update is used", mask,
                 double(seconds));
    return 1.0f / 60.0f;
}

unsigned PassLength(size_t n, bool pingPong)
{
    // The turning frame is not shown twice: 4 frames with ping-pong give 7 steps, 0 1 2 3 2 1 0.
    // Without the test for n, an empty vector would wrap around to a huge count.
    return unsigned(pingPong && n > 0 ? 2 * n - 1 : n);
}

unsigned StepAt(float time, float frameTime, unsigned limit)
{
    // Done in double and saturated: a long time over a short frame would not fit the cast.
    const double steps = std::floor(double(time) / double(frameTime));
    // The negated test catches NaN as well as a negative time.
    if (!(steps >= 0.0))
        return 0;
    // A time of 0.12 at 0.05 per frame is step 2. Reaching the limit means the end of the pass to
    // DoUpdate and the last frame to DoLoadFromProfile.
    return steps >= double(limit) ? limit : unsigned(steps);
}

unsigned FrameOfStep(unsigned step, size_t n, bool pingPong)
{
    const unsigned count = unsigned(n);
    // Without ping-pong the step comes back unchecked, so the caller must keep it below n.
    if (!pingPong || step < count)
        return step;
    const unsigned pass = PassLength(n, true);
    // With 4 frames, step 4 shows frame 7 - 1 - 4 = 2 and step 6 shows frame 0; a step past the
    // pass also gives 0.
    return step < pass ? pass - 1 - step : 0;
}

// The search goes on behind each hit, so the frames keep the order of the records. Marking a
// record used keeps QstField::CreateLayers from making a separate image layer of it. As corner is
// only ever lowered, the caller has to start it at a real record: starting at 0,0 would pin it
// there for frames further right and down.
template <class Frame>
void CollectFrames(SLoadLayers& layers, const std::wstring& mask, std::vector<Frame>& frames,
                   math::Point2<float>& corner)
{
    SLoadLayerData* begin = layers.records.data();
    SLoadLayerData* end = begin + layers.records.size();
    for (SLoadLayerData* r = FindLoadLayerDataByMask(begin, end, mask); r != end;
         r = FindLoadLayerDataByMask(r + 1, end, mask))
    {
        r->used = true;
        Frame frame;
        frame.name = r->name;
        frame.x = r->x;
        frame.y = r->y;
        frames.push_back(frame);
        corner.x = std::min(corner.x, r->x);
        corner.y = std::min(corner.y, r->y);
    }
}

template <class Frame>
math::Point2<float> LoadFrames(QstLayerDataListener* owner, const std::wstring& psdName,
                               std::vector<Frame>& frames)
{
    if (frames.empty())
        return {0.0f, 0.0f};
    // The union starts at the first frame instead of 0,0, so empty space before the frames does
    // not count. Frames of 40 x 30 at 0,0 and 10,5 give 50 x 35.
    float left = frames.front().x, top = frames.front().y, right = left, bottom = top;
    for (Frame& frame : frames)
    {
        // A second load without a release would lose the picture taken before.
        delete frame.image;
        frame.image = owner ? owner->DoLayerTakeTexture(frame.name) : nullptr;
        // A missing picture does not stop the load: the image stays null, and DrawFrame and
        // FrameHit pass over it. The set's name is only used for this message.
        if (!frame.image)
            CV_LOG_ERROR(L"Image not found: \"%s\"", psdName + frame.name);
        const float w = frame.image ? float(frame.image->GetWidth()) : 0.0f;
        const float h = frame.image ? float(frame.image->GetHeight()) : 0.0f;
        left = std::min(left, frame.x);
        top = std::min(top, frame.y);
        right = std::max(right, frame.x + w);
        bottom = std::max(bottom, frame.y + h);
    }
    return {right - left, bottom - top};
}

template <class Frame> void ReleaseFrames(std::vector<Frame>& frames)
{
    for (Frame& frame : frames)
    {
        delete frame.image;
        // The destructor releases again after DoReleaseResources, and LoadFrames deletes what it
        // finds here, so a stale pointer would be freed twice. The frames themselves stay, which
        // keeps m_curFrame valid and lets a later load fill them again.
        frame.image = nullptr;
    }
}

bool FrameHit(const SAnimFrame* frame, int x, int y)
{
    return frame && frame->image && frame->image->IsPointVisible(x - int(frame->x), y - int(frame->y));
}

bool ReadMask(const QstXmlElement& element, std::wstring& mask)
{
    if (!element.HasAttribute("anim_mask"))
        return element.ReadWString("anim_mask", mask);
    mask = element.GetWString("anim_mask", std::wstring());
    return !mask.empty() || element.ReportError("Mask can't by empty");
}

void SavePlay(QstXmlElement& writer, bool stopped, float time)
{
    // Default values are left out, so a layer that was never shown writes nothing.
    if (!stopped)
        writer.SetInt("play", 1);
    if (time != 0.0f)
        writer.SetFloat("time", time);
}

bool LoadPlay(const QstXmlElement& reader, bool& stopped, float& time, bool& hasTime)
{
    stopped = !reader.HasAttribute("play");
    hasTime = reader.HasAttribute("time");
    // Without the attribute, time keeps the value the caller had in it.
    if (!hasTime)
        return true;
    if (!reader.ReadFloat("time", time))
        return false;
    // A damaged or hand-edited state starts the pass again.
    if (!std::isfinite(time) || time < 0.0f)
        time = 0.0f;
    return true;
}

std::wstring MaskForFlags(const std::wstring& mask)
{
    return !mask.empty() && mask.back() == L'/' ? mask.substr(0, mask.size() - 1) : mask;
}

void DrawFrame(render::Graphics* graphics, const math::Transform2D& transform, const SAnimFrame& frame,
               const QstLayerData& data)
{
    if (!frame.image)
        return;
    const math::Color saved = graphics->GetColor();
    const math::Color& own = data.m_color;
    // The fade alpha is not applied: the layer is drawn fully while it fades and goes when the
    // field stops drawing it.
    graphics->SetColor(std::clamp(own.r * saved.r, 0.0f, 1.0f), std::clamp(own.g * saved.g, 0.0f, 1.0f),
                       std::clamp(own.b * saved.b, 0.0f, 1.0f), std::clamp(own.a * saved.a, 0.0f, 1.0f));
    // A scene with a distortion record draws its frames undistorted, as it draws its pictures.
    const float w = float(frame.image->GetWidth()), h = float(frame.image->GetHeight());
    // A turned or scaled frame is placed by its centre, a plain one by its left top corner. In a
    // box 100 wide, a frame 20 wide at x 10 has its centre at 10 + 10 - 50 = -30 from the box
    // centre, and its left edge at 10 - 50 = -40. The box size comes from DoLoadResources, which
    // must have run before.
    if (transform.HasRotation() || transform.HasScale() || transform.IsMatrixMode())
    {
        math::Transform2D at = transform;
        at.Translate((frame.x + w / 2 - data.m_width / 2) * GetSceneZoom(),
                     (frame.y + h / 2 - data.m_height / 2) * GetSceneZoom());
        render::DrawTransform2DParam<render::DrawImageParam> draw(render::DrawImageParam(graphics, frame.image),
                                                                  at);
        draw->alignX = 2;
        draw->alignY = 2;
    }
    else
    {
        const math::Point2<float> centre = transform.GetTranslation();
        render::DrawTranslate2DParam<render::DrawImageParam> draw(render::DrawImageParam(graphics, frame.image),
                                                                  centre.x - data.m_width / 2 + frame.x,
                                                                  centre.y - data.m_height / 2 + frame.y);
    }
    graphics->SetColor(saved);
}

// The templates are defined in this source and only declared in the header, so other sources link
// against these instances. A new frame type needs its own lines here.
template void CollectFrames(SLoadLayers&, const std::wstring&, std::vector<SAnimFrame>&, math::Point2<float>&);
template void CollectFrames(SLoadLayers&, const std::wstring&, std::vector<QstMultiAnimLayerRoutines::SAnimFrame>&,
                            math::Point2<float>&);
template math::Point2<float> LoadFrames(QstLayerDataListener*, const std::wstring&, std::vector<SAnimFrame>&);
template math::Point2<float> LoadFrames(QstLayerDataListener*, const std::wstring&,
                                        std::vector<QstMultiAnimLayerRoutines::SAnimFrame>&);
template void ReleaseFrames(std::vector<SAnimFrame>&);
template void ReleaseFrames(std::vector<QstMultiAnimLayerRoutines::SAnimFrame>&);

} // namespace QstAnimLayerRoutines

using namespace QstAnimLayerRoutines;

void AddLayerClickStep(std::list<SAvailClick>& clicks, int depth, QstFieldItemLayer* fieldLayer, bool force)
{
    QstStateListener* owner = fieldLayer ? fieldLayer->GetState() : nullptr;
    QstItem* item = owner ? owner->GetItem() : nullptr;
    // The layer leads to its item, and the step is then made from the item's current state, which
    // need not be the state that holds this layer. Where a link of that chain is missing, no step
    // is added.
    QstStateListener* state = item ? owner->ItemCurrentState() : nullptr;
    if (!state || (state->IsNoHint() && !force))
        return;
    std::wstring text, name;
    bool forced = false, third = false;
    const int code = state->HitTest(text, &name, &forced, &third);
    SAvailClick step;
    step.field = fieldLayer->GetField();
    step.layer = fieldLayer;
    step.state = state;
    step.item = item;
    // The text is read as a field name only for this code, and the name as a scene only for the
    // exit code; with other codes both results are dropped.
    if (code == kHitOpensField)
        step.popupField = text;
    if (code == kHitExit)
        step.targetScene = name;
    step.noSearch = third;
    step.depth = depth;
    step.layerClick = true;
    step.forced = forced;
    clicks.push_front(step);
}

// [SECTION] the description

QstAnimLayerData::~QstAnimLayerData()
{
    ReleaseFrames(m_frames);
}

// Fails when the base part, the mask or a matching record is missing. The frames end up relative
// to their common corner, and that corner goes out through position as the place of the whole
// layer.
bool QstAnimLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                               math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!ReadMask(element, m_mask))
        return false;
    // Only the name flags see the mask without its slash; m_mask keeps it for matching the
    // records.
    ApplyNameFlags(MaskForFlags(m_mask));
    m_psdName = layers.pictureSetName;

    SLoadLayerData* begin = layers.records.data();
    SLoadLayerData* end = begin + layers.records.size();
    SLoadLayerData* first = FindLoadLayerDataByMask(begin, end, m_mask);
    if (first == end)
    {
        CV_LOG_ERROR(L"No one layer match mask: \"%s\"", m_mask);
        return false;
    }
    // Each layer already waiting at this record raises the order by one: z 5 with two waiting
    // layers gives 7, so animations that begin at the same picture get different orders.
    m_zOrder = first->z + int(first->fieldLayers.size());
    // CreateLayers later finds the layer at this record and takes ownership of it. The other
    // frames' records are only marked used and are skipped there.
    if (fieldLayer)
        first->fieldLayers.push_back(fieldLayer);
    // Frames at 100,50 and 90,60 give the corner 90,50 and the offsets 10,0 and 0,10.
    math::Point2<float> corner(first->x, first->y);
    CollectFrames(layers, m_mask, m_frames, corner);
    for (SAnimFrame& frame : m_frames)
    {
        frame.x -= corner.x;
        frame.y -= corner.y;
    }
    if (position)
        *position = corner;

    m_isLoop = element.GetBool("loop", m_isLoop);
    m_isPingPong = element.GetBool("ping_pong", m_isPingPong);
    if (element.HasAttribute("anim_frame_time"))
        m_frameTime = CheckedFrameTime(element.GetFloat("anim_frame_time", m_frameTime), m_mask);
    m_isForceHint = element.GetBool("force_hint", m_isForceHint);
    // The flag can only switch drawing on top on; when it is false, the base setting stays.
    m_isOver = element.GetBool("over", m_isOver);
    if (m_isOver)
        m_isDrawOnTop = true;

    m_endGroupName = ReadLayerEndGroup(element, m_listener, L"_OnAnimEnd");
    return true;
}

void QstAnimLayerData::DoLoadResources()
{
    if (m_frames.empty())
        return;
    const math::Point2<float> size = LoadFrames(m_listener, m_psdName, m_frames);
    // The size is known only from the loaded pictures, and DrawFrame centres the box by it.
    m_width = size.x;
    m_height = size.y;
}

void QstAnimLayerData::DoReleaseResources()
{
    ReleaseFrames(m_frames);
}

bool QstAnimLayerData::DoIsInVisibleGroup(const std::wstring& name, const std::wstring& mask)
{
    // The group's mask is compared with the start of each frame's name, and all frames have to
    // match: 3 of 5 is logged and counts as not in the group, so a flip-book is never half inside
    // one.
    const size_t matching = size_t(std::count_if(m_frames.begin(), m_frames.end(), [&mask](const SAnimFrame& f)
                                                 { return f.name.compare(0, mask.size(), mask) == 0; }));
    if (matching == m_frames.size())
        return true;
    if (matching > 0)
        CV_LOG_ERROR(L"DoIsInVisibleGroup(theGroupName=\"%s\", theMask=\"%s\") match %d/%d layers for Anim "
                     L"layer (\"%s\")",
                     name, mask, int(matching), int(m_frames.size()), m_frames.front().name);
    return false;
}

// [SECTION] the runtime layer

QstAnimLayer::QstAnimLayer(QstLayerListener* listener, QstAnimLayerData* data)
    : QstLayer(listener, data), m_animData(data)
{
}

QstLayer* QstAnimLayer::Duplicate()
{
    // The copy shares the description but not the play state: it starts stopped, at time 0 and
    // without a frame.
    return new QstAnimLayer(*this);
}

void QstAnimLayer::DoUpdate(float dt)
{
    QstLayer::DoUpdate(dt);
    const std::vector<SAnimFrame>& frames = m_animData->m_frames;
    // A stopped layer keeps its last frame, so a finished animation stays on screen.
    if (m_isStopped || frames.empty())
        return;
    m_time += dt;
    const size_t n = frames.size();
    const unsigned pass = PassLength(n, m_animData->m_isPingPong);
    unsigned step = StepAt(m_time, m_animData->m_frameTime, pass);
    // With 4 frames of 0.05 s and no ping-pong, the pass ends at step 4, after about 0.2 s.
    if (step >= pass)
    {
        // The end group runs after every pass, of a looping animation too, and before the layer's
        // own time and flag are settled below.
        if (m_listener && !m_animData->m_endGroupName.empty())
            m_listener->DoLayerRunAction(m_animData->m_endGroupName);
        if (m_animData->m_isLoop)
        {
            // Time past the end of the pass is dropped.
            m_time = 0.0f;
            step = 0;
        }
        else
        {
            m_isStopped = true;
            // The step is past the pass here and has to come back into range before FrameOfStep.
            // Ping-pong rests on frame 0, where it began, a one-way pass on its last frame.
            step = m_animData->m_isPingPong ? 0 : unsigned(n - 1);
        }
    }
    m_curFrame = &frames[FrameOfStep(step, n, m_animData->m_isPingPong)];
}

bool QstAnimLayer::DoSaveToProfile(QstXmlElement& writer)
{
    SavePlay(writer, m_isStopped, m_time);
    return true;
}

bool QstAnimLayer::DoLoadFromProfile(QstXmlElement& reader)
{
    bool hasTime = false;
    if (!LoadPlay(reader, m_isStopped, m_time, hasTime))
        return false;
    const std::vector<SAnimFrame>& frames = m_animData->m_frames;
    // DoUpdate chooses no frame for a stopped layer, so it is chosen here. The limit is the last
    // index: a finished one-way pass of 4 frames saved its time past the end and gets frame 3
    // back.
    if (hasTime)
        m_curFrame = frames.empty() ? nullptr
                                    : &frames[StepAt(m_time, m_animData->m_frameTime, unsigned(frames.size() - 1))];
    return true;
}

void QstAnimLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* /*mesh*/)
{
    if (m_data->m_isNoDraw || !m_curFrame)
        return;
    DrawFrame(graphics, transform, *m_curFrame, *m_data);
}

void QstAnimLayer::DoShow()
{
    if (m_animData->m_frames.empty())
        return;
    m_isStopped = false;
    // The first frame is set right away, so the layer can be drawn before its next update.
    m_curFrame = &m_animData->m_frames.front();
    m_time = 0.0f;
}

bool QstAnimLayer::DoIsPointVisible(int x, int y)
{
    // The box test comes first, so the picture's pixels are looked up only for points inside the
    // layer.
    return DoIsContainsPoint(x, y) && FrameHit(m_curFrame, x, y);
}

void QstAnimLayer::DoGetAvailSteps(std::list<SAvailClick>& clicks, bool /*allow*/, int depth,
                                   QstFieldItemLayer* fieldLayer)
{
    // A loop does not finish by itself, so it offers no step, not even with force_hint, which only
    // overrides the state's no_hint.
    if (m_isStopped || m_animData->m_isLoop)
        return;
    AddLayerClickStep(clicks, depth, fieldLayer, m_animData->m_isForceHint);
}

} // namespace Sexy
