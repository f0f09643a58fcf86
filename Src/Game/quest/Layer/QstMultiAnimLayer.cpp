/*
 * Runs a set of flip-books of which the first idles and the others take turns at random. Parsing
 * gathers the frames of each item and makes their positions relative to one common corner, loading
 * fetches their pictures, and a show puts the first item at its first frame. Updates then advance
 * a play clock and an idle clock and choose the current frame, which drawing and hit tests both
 * use. That frame is a pointer into the description's item list, so the list must not change while
 * a runtime layer uses it.
 */
#include "Src/Game/quest/Layer/QstMultiAnimLayer.h"

#include "Corvane/Core/Base/Log.h"
#include "Src/Game/app/GameServices.h"
#include "Src/Game/quest/QstXmlElement.h"

#include <algorithm>

namespace Sexy
{

using namespace QstAnimLayerRoutines;
using Frame = QstMultiAnimLayerRoutines::SAnimFrame;

namespace
{

// The game's generator; a run without a game (the scene tools) takes the first choice each time.
float RandomUpTo(GameServices* services, float max)
{
    return services ? services->RandomUpTo(max) : 0.0f;
}

int RandomInt(GameServices* services, int n)
{
    return services ? services->RandomInt(n) : 0;
}

} // namespace

// [SECTION] the description

QstMultiAnimLayerData::~QstMultiAnimLayerData()
{
    // There is no check for loaded pictures, so ReleaseFrames must accept frames that hold none.
    for (QstMultiAnimItem& item : m_items)
        ReleaseFrames(item.frames);
}

bool QstMultiAnimLayerData::DoParce(const QstXmlElement& element, SLoadLayers& layers, const std::wstring& owner,
                                    math::Point2<float>* position, QstFieldLayer* fieldLayer)
{
    if (!QstLayerData::DoParce(element, layers, owner, position, fieldLayer))
        return false;
    if (!element.ReadFloat("time1", m_time1) || !element.ReadFloat("time2", m_time2))
        return false;
    math::Point2<float> corner(0.0f, 0.0f);
    for (QstXmlElement child = element.FirstChild("AnimItem"); !child.IsNull(); child = child.NextSibling("AnimItem"))
    {
        QstMultiAnimItem item;
        if (!ReadMask(child, item.mask))
            return false;
        // Flags add up over the items: one flagged mask marks the whole layer.
        ApplyNameFlags(MaskForFlags(item.mask));
        // Kept with the item because the pictures are loaded later, when the parser's layers are
        // no longer at hand.
        item.psdName = layers.pictureSetName;
        // The first item alone decides the drawing order and the corner.
        if (m_items.empty())
        {
            SLoadLayerData* begin = layers.records.data();
            SLoadLayerData* end = begin + layers.records.size();
            SLoadLayerData* first = FindLoadLayerDataByMask(begin, end, item.mask);
            if (first != end)
            {
                // Taken before the wrapper is added: a record at z 10 that already holds 2
                // wrappers gives 12, and the next layer attached there gets 13.
                m_zOrder = first->z + int(first->fieldLayers.size());
                if (fieldLayer)
                    first->fieldLayers.push_back(fieldLayer);
                corner = {first->x, first->y};
            }
        }
        CollectFrames(layers, item.mask, item.frames, corner);
        // One item without frames fails the whole element. The unguarded front() calls in
        // BackToIdle and DoUpdate rely on this.
        if (item.frames.empty())
        {
            CV_LOG_ERROR(L"No one layer match mask: \"%s\"", item.mask);
            return false;
        }
        item.loop = child.GetBool("loop", item.loop);
        item.pingPong = child.GetBool("ping_pong", item.pingPong);
        if (child.HasAttribute("anim_frame_time"))
            item.frameTime = CheckedFrameTime(child.GetFloat("anim_frame_time", item.frameTime), item.mask);
        m_items.push_back(std::move(item));
    }
    // Done after the last item is read, so that all items share one origin: with the corner at
    // (200, 150), a frame at (230, 160) becomes (30, 10).
    for (QstMultiAnimItem& item : m_items)
        for (Frame& frame : item.frames)
        {
            frame.x -= corner.x;
            frame.y -= corner.y;
        }
    if (position)
        *position = corner;
    return true;
}

void QstMultiAnimLayerData::DoLoadResources()
{
    for (QstMultiAnimItem& item : m_items)
    {
        if (item.frames.empty())
            break;
        const math::Point2<float> size = LoadFrames(m_listener, item.psdName, item.frames);
        m_width = size.x;
        m_height = size.y;
    }
}

void QstMultiAnimLayerData::DoReleaseResources()
{
    for (QstMultiAnimItem& item : m_items)
        ReleaseFrames(item.frames);
}

// The test is by prefix: the mask "cat_" accepts an item with frames "cat_1" and "cat_2" but not
// one that also has "dog_1". Without items the answer is false.
bool QstMultiAnimLayerData::DoIsInVisibleGroup(const std::wstring& /*name*/, const std::wstring& mask)
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&mask](const QstMultiAnimItem& item)
                       {
                           return std::all_of(item.frames.begin(), item.frames.end(), [&mask](const Frame& f)
                                              { return f.name.compare(0, mask.size(), mask) == 0; });
                       });
}

const std::wstring& QstMultiAnimLayerData::DoGetStringDesc()
{
    // Static, because the caller receives a reference that must outlive the call.
    static const std::wstring kNone;
    return m_items.empty() ? kNone : m_items.front().mask;
}

// [SECTION] the runtime layer

QstMultiAnimLayer::QstMultiAnimLayer(QstLayerListener* listener, QstMultiAnimLayerData* data)
    : QstLayer(listener, data), m_animData(data)
{
}

QstLayer* QstMultiAnimLayer::Duplicate()
{
    // The copy shares the description but not the playback: it is stopped and has no frame until
    // it is shown or restored.
    return new QstMultiAnimLayer(*this);
}

const QstMultiAnimItem* QstMultiAnimLayer::CurrentItem() const
{
    const std::vector<QstMultiAnimItem>& items = m_animData->m_items;
    // A description without items gives null here even at index 0, which is what keeps DoUpdate
    // and DoShow away from an empty list.
    return m_itemIndex >= 0 && size_t(m_itemIndex) < items.size() ? &items[size_t(m_itemIndex)] : nullptr;
}

// Needs at least one item. m_isStopped stays as it is, so the caller decides whether the idle item
// runs.
void QstMultiAnimLayer::BackToIdle()
{
    m_itemIndex = 0;
    m_idleTime = 0.0f;
    m_time = 0.0f;
    m_curFrame = &m_animData->m_items.front().frames.front();
}

void QstMultiAnimLayer::DoUpdate(float dt)
{
    QstLayer::DoUpdate(dt);
    const QstMultiAnimItem* item = CurrentItem();
    // A stopped layer does not count idle time either, so an item 0 that ends without looping
    // before the wait is over holds its frame until the next show.
    if (m_isStopped || !item || item->frames.empty())
        return;
    m_time += dt;
    m_idleTime += dt;

    const std::vector<QstMultiAnimItem>& items = m_animData->m_items;
    // With time1 at 5 the first switch comes after more than 5 seconds, as no extra wait is drawn
    // yet; if 2 is drawn then, the next idle spell lasts 7.
    if (m_itemIndex == 0 && m_idleTime > m_animData->m_time1 + m_animData->m_extraWait)
    {
        // The wait is stored in the description, so runtime layers that share it share the wait as
        // well.
        m_animData->m_extraWait = RandomUpTo(Services(), m_animData->m_time2);
        const int count = int(items.size());
        // Item 0 is kept out of the draw: with 4 items, a draw of 0 to 2 plus 1 gives items 1 to
        // 3. A lone item restarts itself.
        m_itemIndex = count > 1 ? RandomInt(Services(), count - 1) + 1 : 0;
        m_idleTime = 0.0f;
        m_time = 0.0f;
        m_curFrame = &items[size_t(m_itemIndex)].frames.front();
        return;
    }

    const size_t n = item->frames.size();
    const unsigned pass = PassLength(n, item->pingPong);
    unsigned step = StepAt(m_time, item->frameTime, pass);
    // The pass is over. A loop starts again from time 0, and whatever ran over the end is dropped.
    if (step >= pass)
    {
        if (!item->loop)
            m_isStopped = true;
        if (item->loop)
            m_time = 0.0f;
        if (!item->pingPong && m_itemIndex != 0)
        {
            // A played item hands back to the idle one, which runs on when the item looped.
            BackToIdle();
            return;
        }
        // A finished item 0 that neither loops nor swings back holds its last frame, index 3 of 4
        // frames.
        step = item->pingPong || item->loop ? 0 : unsigned(n - 1);
    }
    m_curFrame = &item->frames[FrameOfStep(step, n, item->pingPong)];
}

bool QstMultiAnimLayer::DoSaveToProfile(QstXmlElement& writer)
{
    SavePlay(writer, m_isStopped, m_time);
    return true;
}

bool QstMultiAnimLayer::DoLoadFromProfile(QstXmlElement& reader)
{
    bool hasTime = false;
    if (!LoadPlay(reader, m_isStopped, m_time, hasTime))
        return false;
    // The frame itself is not saved; it is found again from the saved time, and without one the
    // current frame stays.
    const QstMultiAnimItem* item = CurrentItem();
    if (hasTime)
        m_curFrame = item && !item->frames.empty()
                         ? &item->frames[StepAt(m_time, item->frameTime, unsigned(item->frames.size() - 1))]
                         : nullptr;
    return true;
}

void QstMultiAnimLayer::DoDraw(render::Graphics* graphics, const math::Transform2D& transform, TModGraph* /*mesh*/)
{
    // The frame that answers hits is the one the player sees.
    if (m_data->m_isNoDraw || !m_curFrame)
        return;
    DrawFrame(graphics, transform, *m_curFrame, *m_data);
}

void QstMultiAnimLayer::DoShow()
{
    const QstMultiAnimItem* item = CurrentItem();
    if (!item || item->frames.empty())
        return;
    // Restarts a layer that a finished item had stopped. m_idleTime is not reset, so time counted
    // before the show still goes toward the next switch.
    m_isStopped = false;
    m_itemIndex = 0;
    m_curFrame = &m_animData->m_items.front().frames.front();
    m_time = 0.0f;
}

bool QstMultiAnimLayer::DoIsPointVisible(int x, int y)
{
    // The point must lie within the layer and also hit the frame now on display.
    return DoIsContainsPoint(x, y) && FrameHit(m_curFrame, x, y);
}

} // namespace Sexy
