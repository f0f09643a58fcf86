/*
 * Stacks frames in one list whose end is the top: drawing runs from the front, hit testing from
 * the back. Mouse input passes through one router that moves the cursor, then serves the captured
 * widget or, without one, the frames from the top down until one handles the event or a modal
 * frame stops it. Keys go to the active frame alone. Deferred adds and removes wait in queues
 * until the frames have been updated, so a frame can ask for its own deletion from inside its
 * update.
 */
#include "Corvane/Core/Widget/FrameManager.h"

#include "Corvane/Core/Layer/Layer.h"
#include "Corvane/Core/Widget/CursorWidget.h"
#include "Corvane/Core/Widget/Frame.h"

#include <algorithm>

namespace widget
{

FrameManager::FrameManager() : base::Task(false, false, true, false) {}

FrameManager::~FrameManager()
{
    Flush();
    // Effects tasks clear their dialogs' pointers when they are deleted, so dialogs that live on
    // keep no link to them.
    DeleteTasks();
    if (m_ownsCursor)
        delete m_cursorWidget;
    // Frames still listed outlive the manager; they must not point at it.
    for (const FrameEntry& entry : m_frames)
        entry.first->m_frameManager = nullptr;
}

// [SECTION] The list

CVResultEnum FrameManager::AddFrame(Frame* frame, bool topmost, bool activate, bool deferred)
{
    const EFrameType type = topmost ? FRAME_TOPMOST : FRAME_NORMAL;
    if (deferred)
    {
        // The frame is not checked here; a null one is skipped when the queue is applied.
        m_addRequests[m_addCollecting].push_back({frame, type, activate});
        return CV_OK;
    }
    return InsertFrame(frame, type, activate);
}

CVResultEnum FrameManager::AddModalFrame(Frame* frame, bool deferred)
{
    if (deferred)
    {
        m_addRequests[m_addCollecting].push_back({frame, FRAME_MODAL, true});
        return CV_OK;
    }
    return InsertFrame(frame, FRAME_MODAL, true);
}

CVResultEnum FrameManager::InsertFrame(Frame* frame, EFrameType type, bool activate)
{
    if (!frame)
        return CV_FAIL;
    // The list stays sorted as normal, topmost, modal, so the type of the last entry tells whether
    // a higher group exists. With N1, N2, T1, M1 listed, a normal frame goes in before T1, a
    // topmost one before M1 and a modal one at the end: on top of its own group, below the higher
    // ones.
    const EFrameType last = m_frames.empty() ? FRAME_NORMAL : m_frames.back().second;
    auto firstOf = [this](auto pred)
    { return std::find_if(m_frames.begin(), m_frames.end(), [&](const FrameEntry& e) { return pred(e.second); }); };
    if (type == FRAME_NORMAL && last != FRAME_NORMAL)
        m_frames.insert(firstOf([](EFrameType t) { return t != FRAME_NORMAL; }), {frame, type});
    else if (type == FRAME_TOPMOST && last == FRAME_MODAL)
        m_frames.insert(firstOf([](EFrameType t) { return t == FRAME_MODAL; }), {frame, type});
    else
        m_frames.push_back({frame, type});
    return Attach(frame, activate);
}

CVResultEnum FrameManager::Attach(Frame* frame, bool activate)
{
    // Set before the frame is told, because a dialog that starts its effects on joining needs this
    // pointer to add their task.
    frame->m_frameManager = this;
    if (const CVResultEnum r = frame->SetFrameManager(this); r != CV_OK)
        return r;
    return activate ? SetActiveFrame(frame) : CV_OK;
}

void FrameManager::ReleaseCaptureIn(const Frame* frame)
{
    // No refresh of the over state here: the callers are in the middle of taking the frame out,
    // and a refresh would run listeners on a half-changed list.
    if (m_capture.widget && m_capture.widget->GetFrame() == frame)
        ReleaseMouseCapture(false);
}

CVResultEnum FrameManager::RemoveFrame(Frame* frame, bool deleteFrame, bool deferred)
{
    if (deferred)
    {
        m_removeRequests[m_removeCollecting].push_back({frame, deleteFrame});
        return CV_OK;
    }
    const auto it = std::find_if(m_frames.begin(), m_frames.end(),
                                 [frame](const FrameEntry& e) { return e.first == frame; });
    if (it == m_frames.end())
    {
        // An unknown frame still refreshes the over state, then reports CV_FAIL unless the refresh
        // has an error of its own.
        const CVResultEnum r = RefreshMouseOver();
        return r != CV_OK ? r : CV_FAIL;
    }
    // Cleared directly, without SetActive or SetOverWidget, so the frame's OnSetInactive is not
    // called on removal.
    if (frame == m_overFrame)
        m_overFrame = nullptr;
    if (frame == m_activeFrame)
        m_activeFrame = nullptr;
    if (const CVResultEnum r = frame->SetFrameManager(nullptr); r != CV_OK)
        return r;
    // Kept until the call above is done, so code that runs there can still reach the manager.
    frame->m_frameManager = nullptr;
    ReleaseCaptureIn(frame);
    // The listeners may have changed the list.
    const auto at = std::find_if(m_frames.begin(), m_frames.end(),
                                 [frame](const FrameEntry& e) { return e.first == frame; });
    if (at != m_frames.end())
        m_frames.erase(at);
    // Last, when the list entry and the capture no longer refer to the frame.
    if (deleteFrame)
        DeleteFrame(frame);
    return CV_OK;
}

void FrameManager::DeleteFrame(Frame* frame)
{
    delete frame;
    // A destructor may have asked for the deferred removal of a frame deleted here afterwards (a
    // board taking its top board with it while both go): no request may keep its address.
    for (auto& queue : m_addRequests)
        for (AddFrameData& request : queue)
            if (request.frame == frame)
                request.frame = nullptr;
    // Entries are set to null, not erased, because ApplyRequests may be walking one of these
    // vectors by index right now.
    for (auto& queue : m_removeRequests)
        for (RemoveFrameData& request : queue)
            if (request.frame == frame)
                request.frame = nullptr;
}

CVResultEnum FrameManager::RemoveAllFrames(bool deleteFrames, bool recursive)
{
    // With neither flag the frames are told nothing and the list is just emptied.
    if (deleteFrames || recursive)
    {
        for (size_t i = 0; i < m_frames.size(); ++i)
        {
            Frame* frame = m_frames[i].first;
            // A frame listed twice is handled (and deleted) once.
            const auto earlier = m_frames.begin() + ptrdiff_t(i);
            if (std::find_if(m_frames.begin(), earlier, [frame](const FrameEntry& e) { return e.first == frame; }) !=
                earlier)
                continue;
            if (const CVResultEnum r = frame->SetFrameManager(nullptr); r != CV_OK)
                return r;
            frame->m_frameManager = nullptr;
            ReleaseCaptureIn(frame);
            // The frame's widgets are removed while the frame still exists, and deleted along with
            // it if asked.
            if (recursive)
                if (const CVResultEnum r = frame->RemoveAllWidgets(deleteFrames, true); r != CV_OK)
                    return r;
            if (deleteFrames)
            {
                // The active and over frames are kept for frames that live on, not for deleted ones.
                if (frame == m_activeFrame)
                    m_activeFrame = nullptr;
                if (frame == m_overFrame)
                    m_overFrame = nullptr;
                DeleteFrame(frame);
            }
        }
    }
    // Until here the list may hold addresses of deleted frames; the search for duplicates compares
    // them but does not follow them.
    m_frames.clear();
    return CV_OK;
}

CVResultEnum FrameManager::SetActiveFrame(Frame* frame)
{
    if (frame == m_activeFrame)
        return CV_OK;
    // The old frame is told first. If its hook fails, it remains the active frame and the new one
    // is not touched.
    if (m_activeFrame)
        if (const CVResultEnum r = m_activeFrame->SetActive(false); r != CV_OK)
            return r;
    // Stored before the new frame's hook runs, so the hook already finds itself active.
    m_activeFrame = frame;
    return frame ? frame->SetActive(true) : CV_OK;
}

CVResultEnum FrameManager::SetOverFrame(Frame* frame)
{
    if (frame == m_overFrame)
        return CV_OK;
    // SetOverWidget with null returns before it reports to the manager, so this does not call
    // itself again.
    if (m_overFrame)
        if (const CVResultEnum r = m_overFrame->SetOverWidget(nullptr); r != CV_OK)
            return r;
    m_overFrame = frame;
    return CV_OK;
}

const FrameManager::FrameEntry* FrameManager::FindFromEnd(const Frame* frame) const
{
    // A frame listed twice is judged by its uppermost entry.
    for (auto it = m_frames.rbegin(); it != m_frames.rend(); ++it)
        if (it->first == frame)
            return &*it;
    return nullptr;
}

bool FrameManager::IsTopmostFrame(const Frame* frame) const
{
    const FrameEntry* entry = FindFromEnd(frame);
    return entry && entry->second == FRAME_TOPMOST;
}

bool FrameManager::IsModalFrame(const Frame* frame) const
{
    const FrameEntry* entry = FindFromEnd(frame);
    return entry && entry->second == FRAME_MODAL;
}

// [SECTION] Capture and cursor

CVResultEnum FrameManager::SetMouseCapture(const CaptureData& capture)
{
    // A widget that captures again is not told that it lost the capture; it gets the new data and
    // another SetCaptured(true).
    if (m_capture.widget && m_capture.widget != capture.widget)
        m_capture.widget->SetCaptured(false);
    m_capture = capture;
    if (m_capture.widget)
        m_capture.widget->SetCaptured(true);
    return CV_OK;
}

CVResultEnum FrameManager::ReleaseMouseCapture(bool refreshOver)
{
    if (m_capture.widget)
        m_capture.widget->SetCaptured(false);
    m_capture.widget = nullptr;
    m_capture.layer = nullptr;
    return refreshOver ? RefreshMouseOver() : CV_OK;
}

CVResultEnum FrameManager::RefreshMouseOver()
{
    // Replays the last known point as a move, so the over state follows frames that changed under
    // a resting pointer. It is a full move event: listeners run, and a captured widget receives
    // it.
    return OnMouseMove(m_lastPoint);
}

void FrameManager::SetCursorWidget(CursorWidget* cursor, bool owned)
{
    // Setting the same cursor again does not delete it and changes just the ownership.
    if (m_ownsCursor && m_cursorWidget != cursor)
        delete m_cursorWidget;
    m_cursorWidget = cursor;
    m_ownsCursor = owned;
}

void FrameManager::MoveCursor(const input::Point& point)
{
    // Stored even without a cursor widget, since RefreshMouseOver depends on it.
    m_lastPoint = point;
    if (layer::Layer* l = m_cursorWidget ? m_cursorWidget->GetLayer() : nullptr)
        l->SetPosition(point.x, point.y);
}

CVResultEnum FrameManager::Draw(render::Graphics* graphics)
{
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (const CVResultEnum r = m_frames[i].first->Draw(graphics); r != CV_OK)
            return r;
    if (layer::Layer* l = m_cursorWidget ? m_cursorWidget->GetLayer() : nullptr)
        return l->DrawTree(graphics);
    return CV_OK;
}

// [SECTION] Input

CVResultEnum FrameManager::DeliverCaptured(const input::Point& point, const Event& event)
{
    // A copy: the listener may release or replace the capture while it runs.
    const CaptureData capture = m_capture;
    WidgetListener* listener = capture.widget->GetListener();
    if (!listener)
        return CV_OK;
    // No hit test is made, so the widget gets events wherever the pointer is, with the point
    // converted by the capture's own data.
    const math::Point3 local = capture.ToLocal(point);
    switch (event.kind)
    {
    case EVENT_DOWN:
        return listener->OnCapturedMouseDown(capture, local, event.button);
    case EVENT_UP:
        return listener->OnCapturedMouseUp(capture, local, event.button);
    case EVENT_DOUBLE_CLICK:
        return listener->OnCapturedMouseDoubleClick(capture, local, event.button);
    case EVENT_MOVE:
        return listener->OnCapturedMouseMove(capture, local);
    case EVENT_DRAG:
        return listener->OnCapturedMouseDrag(capture, local);
    case EVENT_WHEEL:
        return listener->OnCapturedMouseWheel(capture, local, event.delta);
    }
    return CV_OK;
}

CVResultEnum FrameManager::Route(const input::Point& point, const Event& event)
{
    // Comes first so that a listener that refreshes the over state during this event uses the
    // current point.
    MoveCursor(point);
    if (m_capture.widget)
        return DeliverCaptured(point, event);

    bool handled = false;
    // By index and checked each step: listeners may add or remove frames at once.
    for (size_t i = m_frames.size(); i > 0;)
    {
        --i;
        // If the top one of four frames removes two, the next index is 2 while the size is 2: that
        // step is skipped and the walk goes on at 1.
        if (i >= m_frames.size())
            continue;
        // A copy, because the type is read again after the listeners ran, when the entry may have
        // moved or gone.
        const auto [frame, type] = m_frames[i];
        CVResultEnum r = CV_OK;
        switch (event.kind)
        {
        case EVENT_DOWN:
            r = frame->HitTestMouseDown(point, event.button, handled);
            break;
        case EVENT_UP:
            r = frame->HitTestMouseUp(point, event.button, handled);
            break;
        case EVENT_DOUBLE_CLICK:
            r = frame->HitTestMouseDoubleClick(point, event.button, handled);
            break;
        case EVENT_MOVE:
            r = frame->HitTestMouseMove(point, handled);
            break;
        case EVENT_DRAG:
            r = frame->HitTestMouseDrag(point, handled);
            break;
        case EVENT_WHEEL:
            r = frame->HitTestMouseWheel(point, event.delta, handled);
            break;
        }
        if (r != CV_OK)
            return r;
        // A modal frame ends the walk even when it did not take the event, which keeps input from
        // the frames below it.
        if (handled || type == FRAME_MODAL)
            break;
    }
    if (handled)
        return CV_OK;

    // A press that nobody took deactivates the active frame, but a modal one keeps the activation
    // and with it the keys.
    if (event.kind == EVENT_DOWN && m_activeFrame)
    {
        if (IsModalFrame(m_activeFrame))
            return CV_OK;
        Frame* frame = m_activeFrame;
        // Cleared before the hook, so a frame that the hook activates is not overwritten
        // afterwards.
        m_activeFrame = nullptr;
        return frame->SetActive(false);
    }
    // The pointer is over nothing now, so the last over widget is told that it was left.
    if ((event.kind == EVENT_MOVE || event.kind == EVENT_DRAG) && m_overFrame)
    {
        Frame* frame = m_overFrame;
        m_overFrame = nullptr;
        return frame->SetOverWidget(nullptr);
    }
    return CV_OK;
}

CVResultEnum FrameManager::OnMouseDown(const input::Point& point, input::MouseButton button)
{
    return Route(point, {EVENT_DOWN, button});
}

CVResultEnum FrameManager::OnMouseUp(const input::Point& point, input::MouseButton button)
{
    return Route(point, {EVENT_UP, button});
}

CVResultEnum FrameManager::OnMouseDoubleClick(const input::Point& point, input::MouseButton button)
{
    return Route(point, {EVENT_DOUBLE_CLICK, button});
}

CVResultEnum FrameManager::OnMouseMove(const input::Point& point)
{
    return Route(point, {EVENT_MOVE});
}

CVResultEnum FrameManager::OnMouseDrag(const input::Point& point)
{
    return Route(point, {EVENT_DRAG});
}

CVResultEnum FrameManager::OnMouseWheel(const input::Point& point, int16_t delta)
{
    // The button just fills its place in the event; the wheel cases read the delta alone.
    return Route(point, {EVENT_WHEEL, input::MOUSE_LEFT, delta});
}

CVResultEnum FrameManager::OnKeyDown(input::KeyboardButton key)
{
    // Without an active frame the key is dropped and counts as success.
    return m_activeFrame ? m_activeFrame->OnKeyDown(key) : CV_OK;
}

CVResultEnum FrameManager::OnKeyUp(input::KeyboardButton key)
{
    return m_activeFrame ? m_activeFrame->OnKeyUp(key) : CV_OK;
}

CVResultEnum FrameManager::OnKeyChar(wchar_t unit)
{
    return m_activeFrame ? m_activeFrame->OnKeyChar(unit) : CV_OK;
}

CVResultEnum FrameManager::OnTouchesBegan(const input::TouchList& touches)
{
    // The first touch of the list stands for the mouse and the others are ignored. An empty list
    // must be caught, since front() on it is undefined.
    return touches.empty() ? CV_OK : OnMouseDown(touches.front().point, input::MOUSE_LEFT);
}

CVResultEnum FrameManager::OnTouchesMoved(const input::TouchList& touches)
{
    // A moving finger is pressed down, so it counts as a drag and not as a plain move.
    return touches.empty() ? CV_OK : OnMouseDrag(touches.front().point);
}

CVResultEnum FrameManager::OnTouchesEnded(const input::TouchList& touches)
{
    return touches.empty() ? CV_OK : OnMouseUp(touches.front().point, input::MOUSE_LEFT);
}

CVResultEnum FrameManager::OnTouchesCancelled(const input::TouchList& touches)
{
    // Handled as a release, so a widget that saw the press also gets its end.
    return OnTouchesEnded(touches);
}

// [SECTION] Update

namespace
{

// Applies a double-buffered request queue: requests made while a vector is processed collect in
// the other one and are applied in the same loop. On an error the failed request is dropped (it
// may be half applied) and the rest wait, in order, ahead of the requests made meanwhile.
template <class Request, class Apply>
CVResultEnum ApplyRequests(std::vector<Request> (&queues)[2], int& collecting, Apply apply)
{
    // With A and B waiting in queue 0, new requests go to queue 1. If A asks for C, queue 0 is
    // finished and cleared, and the loop then finds C in queue 1 and switches back.
    while (!queues[collecting].empty())
    {
        std::vector<Request>& full = queues[collecting];
        // Switched before the first request runs: growing the vector that is being walked could
        // move its elements under the request in use.
        collecting ^= 1;
        for (size_t i = 0; i < full.size(); ++i)
        {
            if (const CVResultEnum r = apply(full[i]); r != CV_OK)
            {
                std::vector<Request>& next = queues[collecting];
                // If B of A, B, C fails after A asked for D, the waiting queue becomes C, D. It is
                // applied by the next call.
                next.insert(next.begin(), full.begin() + ptrdiff_t(i) + 1, full.end());
                full.clear();
                return r;
            }
        }
        full.clear();
    }
    return CV_OK;
}

} // namespace

CVResultEnum FrameManager::DoUpdate(float dt)
{
    // The size is read at each step because an update may add or remove frames at once. An error
    // returns before the queues are applied, so their requests wait for a later update.
    for (size_t i = 0; i < m_frames.size(); ++i)
        if (const CVResultEnum r = m_frames[i].first->UpdateTree(dt); r != CV_OK)
            return r;
    if (m_cursorWidget)
        if (const CVResultEnum r = m_cursorWidget->UpdateTree(dt); r != CV_OK)
            return r;
    return ApplyPending();
}

CVResultEnum FrameManager::ApplyPending()
{
    const auto add = [this](const AddFrameData& request)
    {
        // Null when the frame was deleted while its request waited.
        if (!request.frame)
            return CV_OK;
        switch (request.type)
        {
        // The calls pass false for deferred; with true the request would be queued again and the
        // loop would not end.
        case FRAME_MODAL:
            return AddModalFrame(request.frame, false);
        case FRAME_TOPMOST:
        case FRAME_NORMAL:
            return AddFrame(request.frame, request.type == FRAME_TOPMOST, request.activate, false);
        }
        return CV_OK;
    };
    // Adds come before removes, so a frame added and removed in the same update goes in and out
    // again. The other way round, the removal would fail to find it and the frame would stay.
    if (const CVResultEnum r = ApplyRequests(m_addRequests, m_addCollecting, add); r != CV_OK)
        return r;
    const auto remove = [this](const RemoveFrameData& request)
    { return request.frame ? RemoveFrame(request.frame, request.deleteFrame, false) : CV_OK; };
    // Adds requested while frames are being removed wait for the next update, as the add queue is
    // already done.
    if (const CVResultEnum r = ApplyRequests(m_removeRequests, m_removeCollecting, remove); r != CV_OK)
        return r;
    Flush();
    return CV_OK;
}

} // namespace widget
