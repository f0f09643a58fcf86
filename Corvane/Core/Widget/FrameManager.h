#pragma once

#include "Corvane/Core/Base/DeferredDelete.h"
#include "Corvane/Core/Base/Task.h"
#include "Corvane/Core/Widget/Widget.h"

#include <utility>
#include <vector>

namespace widget
{

class CursorWidget;

enum EFrameType : int
{
    FRAME_NORMAL = 0,
    FRAME_TOPMOST = 1, // above every normal frame
    FRAME_MODAL = 2,   // above everything; pointer input does not pass below it
};

// The stack of frames on screen, bottom first, kept sorted by type. Routes pointer input from the
// top down (to the capture widget alone while there is a capture), keys to the active frame,
// updates and draws the frames, and applies the additions and removals requested while input or
// updates were being dispatched at its next update, additions first.
//
// Ownership: the manager deletes a frame only when its removal asks for it; frames still listed
// when the manager is destroyed are left alive (and forget the manager). It owns the cursor widget
// when it was set as owned, and the widgets queued with DeleteLater.
class FrameManager : public base::Task, public base::DeferredDeleteManager
{
public:
    struct AddFrameData
    {
        Frame* frame = nullptr;
        EFrameType type = FRAME_NORMAL;
        bool activate = false;
    };
    struct RemoveFrameData
    {
        Frame* frame = nullptr;
        bool deleteFrame = false;
    };
    using FrameEntry = std::pair<Frame*, EFrameType>;

    FrameManager();
    ~FrameManager() override;

    // Deferred: queued for the next update. The same frame may be listed twice.
    CVResultEnum AddFrame(Frame* frame, bool topmost, bool activate, bool deferred);
    // On top of everything, and active.
    CVResultEnum AddModalFrame(Frame* frame, bool deferred);
    // 1 when the frame is not listed (after refreshing the over states).
    CVResultEnum RemoveFrame(Frame* frame, bool deleteFrame, bool deferred);
    CVResultEnum RemoveAllFrames(bool deleteFrames, bool recursive);

    CVResultEnum SetActiveFrame(Frame* frame);
    Frame* GetActiveFrame() const { return m_activeFrame; }
    CVResultEnum SetOverFrame(Frame* frame);
    Frame* GetOverFrame() const { return m_overFrame; }
    bool IsTopmostFrame(const Frame* frame) const;
    bool IsModalFrame(const Frame* frame) const;
    const std::vector<FrameEntry>& GetFrames() const { return m_frames; }

    CVResultEnum SetMouseCapture(const CaptureData& capture);
    // Point and parentSpace of the record stay as they were.
    CVResultEnum ReleaseMouseCapture(bool refreshOver);
    const CaptureData& GetMouseCapture() const { return m_capture; }
    // A move at the last pointer position, so that over states follow layout or capture changes.
    CVResultEnum RefreshMouseOver();

    void SetCursorWidget(CursorWidget* cursor, bool owned);
    CursorWidget* GetCursorWidget() const { return m_cursorWidget; }
    // Stores the position and moves the cursor there, without routing.
    void MoveCursor(const input::Point& point);
    const input::Point& GetLastPoint() const { return m_lastPoint; }

    // Every frame in list order, then the cursor.
    CVResultEnum Draw(render::Graphics* graphics);

    CVResultEnum OnMouseDown(const input::Point& point, input::MouseButton button);
    CVResultEnum OnMouseUp(const input::Point& point, input::MouseButton button);
    CVResultEnum OnMouseDoubleClick(const input::Point& point, input::MouseButton button);
    CVResultEnum OnMouseMove(const input::Point& point);
    CVResultEnum OnMouseDrag(const input::Point& point);
    CVResultEnum OnMouseWheel(const input::Point& point, int16_t delta);
    CVResultEnum OnKeyDown(input::KeyboardButton key);
    CVResultEnum OnKeyUp(input::KeyboardButton key);
    CVResultEnum OnKeyChar(wchar_t unit);
    // The first touch as the left mouse button; an empty list does nothing.
    CVResultEnum OnTouchesBegan(const input::TouchList& touches);
    CVResultEnum OnTouchesMoved(const input::TouchList& touches);
    CVResultEnum OnTouchesEnded(const input::TouchList& touches);
    CVResultEnum OnTouchesCancelled(const input::TouchList& touches);

    // The requests waiting for the next update, in order.
    const std::vector<AddFrameData>& GetPendingAdds() const { return m_addRequests[m_addCollecting]; }
    const std::vector<RemoveFrameData>& GetPendingRemoves() const { return m_removeRequests[m_removeCollecting]; }
    // The queued additions, then the queued removals and the deferred deletions, without an update:
    // what an owner does before it takes the frames down.
    CVResultEnum ApplyPending();

protected:
    // The widget trees and the cursor, then the queued additions, the queued removals and the
    // deferred deletions.
    CVResultEnum DoUpdate(float dt) override;

private:
    enum EEvent
    {
        EVENT_DOWN,
        EVENT_UP,
        EVENT_DOUBLE_CLICK,
        EVENT_MOVE,
        EVENT_DRAG,
        EVENT_WHEEL,
    };
    struct Event
    {
        EEvent kind;
        input::MouseButton button = input::MOUSE_LEFT;
        int16_t delta = 0;
    };

    // The last entry holding frame.
    const FrameEntry* FindFromEnd(const Frame* frame) const;
    CVResultEnum Route(const input::Point& point, const Event& event);
    CVResultEnum DeliverCaptured(const input::Point& point, const Event& event);
    CVResultEnum InsertFrame(Frame* frame, EFrameType type, bool activate);
    CVResultEnum Attach(Frame* frame, bool activate);
    // Ends the capture, without a refresh, when its widget belongs to a frame leaving the list.
    void ReleaseCaptureIn(const Frame* frame);

    Frame* m_activeFrame = nullptr;
    Frame* m_overFrame = nullptr;
    std::vector<FrameEntry> m_frames;
    std::vector<AddFrameData> m_addRequests[2];
    int m_addCollecting = 0;
    std::vector<RemoveFrameData> m_removeRequests[2];
    int m_removeCollecting = 0;
    CaptureData m_capture;
    input::Point m_lastPoint;
    CursorWidget* m_cursorWidget = nullptr;
    bool m_ownsCursor = false;
};

} // namespace widget
