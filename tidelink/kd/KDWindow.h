#pragma once

// The layer's windows: KDWindow (the main window, web windows) and KDWebWindow (a web page), both
// reference-counted. Their objects belong to the main thread; a window made on another thread is
// handed out as a proxy that sends every call to the main queue (setters return at once, getters
// wait), so any thread may use the handle it got. Rectangles are in points, y growing down from the
// top-left of the host's content area.

#include "tidelink/kd/kd.h"

#include <atomic>

struct KDPoint
{
    KDfloat32 x;
    KDfloat32 y;
};

struct KDSize
{
    KDfloat32 width;
    KDfloat32 height;
};

struct KDRect
{
    KDPoint origin;
    KDSize size;
};

// Every operation answers 0 or a layer error code, unless it says otherwise.
class KDWindow
{
public:
    // The new count; at 0 the object is gone.
    virtual KDint32 AddRef() = 0;
    virtual KDint32 Release() = 0;

    virtual KDint Init(void* eventuserptr) = 0;
    virtual KDint Realize(void** nativeView) = 0;
    virtual KDint Close() = 0;
    virtual void* GetEventUserPtr() = 0;
    virtual void* GetNativeView() = 0;
    virtual KDint GetSize(KDSize* size) = 0;
    virtual KDint SetSize(KDSize size) = 0;
    virtual KDint GetPosition(KDPoint* position) = 0;
    virtual KDint SetPosition(KDPoint position) = 0;
    virtual KDint GetCursor(KDint32* cursor) = 0;
    virtual KDint SetCursor(KDint32 cursor) = 0;
    virtual KDint SetCursorName(KDString* name) = 0;
    // A new string for the caller to release.
    virtual KDint GetCaption(KDString** caption) = 0;
    virtual KDint SetCaption(KDString* caption) = 0;
    virtual KDint GetVisibility(KDboolean* visible) = 0;
    virtual KDint SetVisibility(KDboolean visible) = 0;
    virtual KDint GetFocus(KDboolean* focus) = 0;
    virtual KDint SetFocus(KDboolean focus) = 0;
    virtual KDint GetReserved(KDint32* value) = 0;
    virtual KDint SetReserved(KDint32 value) = 0;
    virtual KDint GetAutoresizing(KDuint32* mask) = 0;
    virtual KDint SetAutoresizing(KDuint32 mask) = 0;

protected:
    virtual ~KDWindow() = default;
};

class KDWebWindow;
// Asked before every navigation, on the main thread: non-zero cancels it.
typedef KDint32 (*KDWebWindowCallback)(KDWebWindow* window, const KDchar* url, void* userptr);

class KDWebWindow : public virtual KDWindow
{
public:
    virtual KDint SetCallback(KDWebWindowCallback callback, void* userptr) = 0;
    virtual KDint IsLoading(KDboolean* loading) = 0;
    virtual KDint SetScrolling(KDboolean scrolling) = 0;
    virtual KDint IsProgressShown(KDboolean* shown) = 0;
    virtual KDint ShowProgress(KDboolean show) = 0;
    virtual KDint LoadHTML(KDString* html) = 0;
    virtual KDint GetLocation(KDString** location) = 0;
    virtual KDint LoadURL(KDString* url) = 0;
    virtual KDint CanGoBack(KDboolean* can) = 0;
    virtual KDint GoBack() = 0;
    virtual KDint CanGoForward(KDboolean* can) = 0;
    virtual KDint GoForward() = 0;
    // result null: no result wanted.
    virtual KDint EvaluateScript(KDString* script, KDString** result) = 0;
    virtual KDint GetHostSize(KDSize* size) = 0;
};

#define KD_WINDOWPROPERTY_SIZE 66
#define KD_WINDOWPROPERTY_VISIBILITY 67
#define KD_WINDOWPROPERTY_FOCUS 68
#define KD_WINDOWPROPERTY_CAPTION 69
#define KD_WINDOWPROPERTY_POSITION 100
#define KD_WINDOWPROPERTY_CURSOR 101
#define KD_WINDOWPROPERTY_AUTORESIZING 103
#define KD_WEBWINDOWPROPERTY_CANGOBACK 201
#define KD_WEBWINDOWPROPERTY_CANGOFORWARD 202
#define KD_WEBWINDOWPROPERTY_SCROLLING 203
#define KD_WEBWINDOWPROPERTY_LOADING 204
#define KD_WEBWINDOWPROPERTY_LOCATION 205
#define KD_WEBWINDOWPROPERTY_TITLE 207
#define KD_WEBWINDOWPROPERTY_PROGRESS 208
#define KD_WEBWINDOWPROPERTY_HOSTSIZE 209

// 0, or -1 with the last error set; the creating functions give null instead.
KDWindow* kdCreateWindow(void* display, void* config, void* eventuserptr);
KDint kdDestroyWindow(KDWindow* window);
KDint kdRealizeWindow(KDWindow* window, void** nativewindow);
KDint kdSetWindowPropertybv(KDWindow* window, KDint pname, const KDboolean* param);
KDint kdSetWindowPropertyiv(KDWindow* window, KDint pname, const KDint32* param);
KDint kdSetWindowPropertycv(KDWindow* window, KDint pname, const KDchar* param);
KDint kdGetWindowPropertybv(KDWindow* window, KDint pname, KDboolean* param);
KDint kdGetWindowPropertyiv(KDWindow* window, KDint pname, KDint32* param);
// *size in: the buffer's capacity; out: the text's length + 1. Capacity 0 only asks.
KDint kdGetWindowPropertycv(KDWindow* window, KDint pname, KDchar* param, KDsize* size);
KDint kdGetWindowReserved(KDWindow* window, KDint32* value);
KDint kdSetWindowReserved(KDWindow* window, KDint32 value);

KDWebWindow* kdCreateWebWindow(KDWindow* parent);
KDint kdDestroyWebWindow(KDWebWindow* window);
KDint kdRealizeWebWindow(KDWebWindow* window, KDWindow** handle);
KDint kdSetWebWindowPropertybv(KDWebWindow* window, KDint pname, const KDboolean* param);
KDint kdSetWebWindowPropertyiv(KDWebWindow* window, KDint pname, const KDint32* param);
KDint kdSetWebWindowPropertycv(KDWebWindow* window, KDint pname, const KDchar* param);
KDint kdGetWebWindowPropertybv(KDWebWindow* window, KDint pname, KDboolean* param);
KDint kdGetWebWindowPropertyiv(KDWebWindow* window, KDint pname, KDint32* param);
KDint kdGetWebWindowPropertycv(KDWebWindow* window, KDint pname, KDchar* param, KDsize* size);
KDint kdWebWindowLoadHTML(KDWebWindow* window, const KDchar* html);
KDint kdWebWindowLoadURL(KDWebWindow* window, const KDchar* url);
KDint kdWebWindowGoBack(KDWebWindow* window);
KDint kdWebWindowGoForward(KDWebWindow* window);
// With result: *result points at the text, valid until this thread's next call asking for one.
KDint kdWebWindowEvaluateScript(KDWebWindow* window, const KDchar* script, const KDchar** result);
KDint kdWebWindowInstallCallback(KDWebWindow* window, KDWebWindowCallback callback, void* userptr);
// Drops every cached response of the web views.
KDint kdWebWindowClearCache(void);

// A modal box with up to 8 buttons (the list ends at a null entry), shown on the main thread; a
// caller on another thread waits for the answer. The index of the pressed button, or -1.
KDint kdShowMessageBox(const KDchar* title, const KDchar* message, const KDchar* const* buttons);

namespace kd
{

// Every slot answers "not supported" (KD_EOPNOTSUPP), GetReserved 0; the count starts at 1.
class KDWindowBase : public virtual KDWindow
{
public:
    KDint32 AddRef() override;
    KDint32 Release() override;

    KDint Init(void* eventuserptr) override;
    KDint Realize(void** nativeView) override;
    KDint Close() override { return 0; }
    void* GetEventUserPtr() override { return m_eventUserPtr; }
    void* GetNativeView() override { return nullptr; }
    KDint GetSize(KDSize*) override { return KD_EOPNOTSUPP; }
    KDint SetSize(KDSize) override { return KD_EOPNOTSUPP; }
    KDint GetPosition(KDPoint*) override { return KD_EOPNOTSUPP; }
    KDint SetPosition(KDPoint) override { return KD_EOPNOTSUPP; }
    KDint GetCursor(KDint32*) override { return KD_EOPNOTSUPP; }
    KDint SetCursor(KDint32) override { return KD_EOPNOTSUPP; }
    KDint SetCursorName(KDString*) override { return KD_EOPNOTSUPP; }
    KDint GetCaption(KDString**) override { return KD_EOPNOTSUPP; }
    KDint SetCaption(KDString*) override { return KD_EOPNOTSUPP; }
    KDint GetVisibility(KDboolean*) override { return KD_EOPNOTSUPP; }
    KDint SetVisibility(KDboolean) override { return KD_EOPNOTSUPP; }
    KDint GetFocus(KDboolean*) override { return KD_EOPNOTSUPP; }
    KDint SetFocus(KDboolean) override { return KD_EOPNOTSUPP; }
    KDint GetReserved(KDint32* value) override;
    KDint SetReserved(KDint32) override { return KD_EOPNOTSUPP; }
    KDint GetAutoresizing(KDuint32*) override { return KD_EOPNOTSUPP; }
    KDint SetAutoresizing(KDuint32) override { return KD_EOPNOTSUPP; }

protected:
    ~KDWindowBase() override = default;

    void* m_eventUserPtr = nullptr;

private:
    std::atomic<KDint32> m_refs{1};
};

// Makes the web window of kdCreateWebWindow on the main thread: the web view's own, or a test's
// stand-in; without one no web window can be made.
extern KDWebWindow* (*g_makeWebWindow)(KDWindow* parent);

// Shows the box of kdShowMessageBox on the main thread and answers the pressed button's index: the
// platform's alert, or a test's stand-in; null logs the box and answers its first button.
extern KDint (*g_runAlert)(const KDString* title, const KDString* message, const KDString* const* buttons,
                           KDint count);

} // namespace kd
