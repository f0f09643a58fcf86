// The window functions, their property ids, the main window (which the game's own window replaces
// here) and the proxies that carry calls made on other threads to the main queue.
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/KDWindow.h"

#include "Platform/AppKit/NSAlert.h"
#include "Platform/WebKit/WebView.h"

#include <memory>
#include <new>
#include <string>
#include <utility>

namespace
{

// Reads the length along with the characters, so text with zero bytes inside is copied whole. When
// kdStringChars gives no characters the result is an empty std::string, because building one from
// a null pointer is not allowed.
std::string TextOf(const KDString* string)
{
    KDsize length = 0;
    const KDchar* chars = kdStringChars(string, &length);
    return chars ? std::string(chars, length) : std::string();
}

KDint RunAlert(const KDString* title, const KDString* message, const KDString* const* buttons, KDint count)
{
    // Keep-above web pages would otherwise cover the box.
    webkit::AlertScope scope;
    // Created after the scope object, so it is destroyed first and the scope covers the alert's
    // whole life, including the modal run.
    NSAlert alert;
    alert.setMessageText(TextOf(title));
    alert.setInformativeText(TextOf(message));
    for (KDint i = 0; i < count; ++i)
        alert.addButtonWithTitle(TextOf(buttons[i]));
    // AppKit numbers the buttons from NSAlertFirstButtonReturn, 1000, in the order they were
    // added. The caller gets an index into its own list: the second button returns 1001, and 1001
    // - 1000 gives 1.
    return static_cast<KDint>(alert.runModal() - NSAlertFirstButtonReturn);
}

} // namespace

namespace kd
{

// The two pointers are hooks that can be replaced or set to null, and their callers test them
// before use. Without a maker kdCreateWebWindow fails with KD_EAGAIN. Without an alert
// kdShowMessageBox writes the text to the log and answers 0.
KDWebWindow* (*g_makeWebWindow)(KDWindow* parent) = MakeWebWindow;
KDint (*g_runAlert)(const KDString* title, const KDString* message, const KDString* const* buttons,
                    KDint count) = RunAlert;

KDint32 KDWindowBase::AddRef()
{
    // fetch_add returns the count from before the addition, so one is added to report the new
    // count.
    return m_refs.fetch_add(1) + 1;
}

KDint32 KDWindowBase::Release()
{
    // The new count comes from the atomic operation itself and not from a second read. If two
    // threads release at the same time, only one of them sees 0, so the object is deleted once.
    // After that no member may be touched, which is why the answer is kept in a local.
    const KDint32 left = m_refs.fetch_sub(1) - 1;
    if (left == 0)
        delete this;
    return left;
}

KDint KDWindowBase::Init(void* eventuserptr)
{
    m_eventUserPtr = eventuserptr;
    return 0;
}

// Callers that only want the window realized may pass null. The base class creates nothing here
// and just hands out what GetNativeView returns.
KDint KDWindowBase::Realize(void** nativeView)
{
    if (nativeView)
        *nativeView = GetNativeView();
    return 0;
}

KDint KDWindowBase::GetReserved(KDint32* value)
{
    if (value)
        *value = 0;
    return 0;
}

} // namespace kd

namespace
{

// The layer's own main window: the game opens its window itself, so this one never comes up.
class KDMainWindowImpl final : public kd::KDWindowBase
{
public:
    // The refusal reaches the caller in two ways. On the main queue kdCreateWindow gets KD_EAGAIN
    // directly, releases the window and returns null. On another thread the proxy has only queued
    // this call, so creation succeeds, and the failure shows later through m_failed.
    KDint Init(void* eventuserptr) override
    {
        m_eventUserPtr = eventuserptr;
        return KD_EAGAIN;
    }
};

// Deleter that lets a unique_ptr own a KDString by giving back its reference instead of calling
// delete.
struct StringRelease
{
    void operator()(KDString* string) const { kdStringRelease(string); }
};

// Sends every call to the main queue: setters are queued and return 0 at once, getters wait for
// the main thread, so they see what this thread set before. Once the queued Init failed, every
// later call does nothing and answers KD_EAGAIN.
class KDWindowProxy : public virtual KDWindow
{
public:
    // The proxy takes a reference of its own. The create functions then drop theirs, which leaves
    // the proxy as the holder that keeps the target alive until the proxy's destructor.
    explicit KDWindowProxy(KDWindow* target) : m_target(target) { m_target->AddRef(); }

    KDint32 AddRef() override { return m_refs.fetch_add(1) + 1; }
    KDint32 Release() override
    {
        const KDint32 left = m_refs.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

    // The 0 returned here means only that Init was queued. Its real result is seen on the main
    // thread, where a failure sets m_failed before any block queued later gets to run.
    KDint Init(void* eventuserptr) override
    {
        return Deferred([this, eventuserptr] {
            if (m_target->Init(eventuserptr) != 0)
                m_failed = true;
        });
    }
    // With an output pointer the call has to wait, since the caller reads the pointer on return.
    // Without one there is nothing to hand back, so it is queued like a setter.
    KDint Realize(void** nativeView) override
    {
        if (!nativeView)
            return Deferred([this] { m_target->Realize(nullptr); });
        return Waiting([&] { return m_target->Realize(nativeView); });
    }
    KDint Close() override
    {
        return Deferred([this] { m_target->Close(); });
    }
    // This getter and the next go straight to the target on the calling thread. They neither wait
    // for queued calls nor look at m_failed.
    void* GetEventUserPtr() override { return m_target->GetEventUserPtr(); }
    void* GetNativeView() override { return m_target->GetNativeView(); }
    KDint GetSize(KDSize* size) override
    {
        return Waiting([&] { return m_target->GetSize(size); });
    }
    KDint SetSize(KDSize size) override
    {
        return Deferred([this, size] { m_target->SetSize(size); });
    }
    KDint GetPosition(KDPoint* position) override
    {
        return Waiting([&] { return m_target->GetPosition(position); });
    }
    KDint SetPosition(KDPoint position) override
    {
        return Deferred([this, position] { m_target->SetPosition(position); });
    }
    KDint GetCursor(KDint32* cursor) override
    {
        return Waiting([&] { return m_target->GetCursor(cursor); });
    }
    KDint SetCursor(KDint32 cursor) override
    {
        return Deferred([this, cursor] { m_target->SetCursor(cursor); });
    }
    KDint SetCursorName(KDString* name) override
    {
        // The target gets the copy made by WithString, not the caller's string, which may be gone
        // by the time the block runs.
        return WithString(name, [this](KDString* s) { m_target->SetCursorName(s); });
    }
    KDint GetCaption(KDString** caption) override
    {
        return Waiting([&] { return m_target->GetCaption(caption); });
    }
    KDint SetCaption(KDString* caption) override
    {
        return WithString(caption, [this](KDString* s) { m_target->SetCaption(s); });
    }
    KDint GetVisibility(KDboolean* visible) override
    {
        return Waiting([&] { return m_target->GetVisibility(visible); });
    }
    KDint SetVisibility(KDboolean visible) override
    {
        return Deferred([this, visible] { m_target->SetVisibility(visible); });
    }
    KDint GetFocus(KDboolean* focus) override
    {
        return Waiting([&] { return m_target->GetFocus(focus); });
    }
    KDint SetFocus(KDboolean focus) override
    {
        return Deferred([this, focus] { m_target->SetFocus(focus); });
    }
    KDint GetReserved(KDint32* value) override
    {
        return Waiting([&] { return m_target->GetReserved(value); });
    }
    KDint SetReserved(KDint32 value) override
    {
        return Deferred([this, value] { m_target->SetReserved(value); });
    }
    KDint GetAutoresizing(KDuint32* mask) override
    {
        return Waiting([&] { return m_target->GetAutoresizing(mask); });
    }
    KDint SetAutoresizing(KDuint32 mask) override
    {
        return Deferred([this, mask] { m_target->SetAutoresizing(mask); });
    }

protected:
    ~KDWindowProxy() override { m_target->Release(); }

    // Runs call on the main thread and waits for its answer; KD_EAGAIN when the main queue is shut.
    template <typename Call>
    KDint Waiting(Call call)
    {
        // The failure flag is read inside the work, so on the main thread, after the blocks queued
        // earlier. A test made before the hop could miss an Init that is still waiting in the
        // queue.
        auto run = [&] { return m_failed ? KD_EAGAIN : call(); };
        if (kdIsMainQueue())
            return run();
        using Run = decltype(run);
        // RunOnMainAndWait takes a plain function and one pointer, so the work and its answer
        // travel in this struct. It can stay on the stack, and the work can capture by reference,
        // because this frame does not return until the main thread is done.
        struct Box
        {
            Run* work;
            KDint result;
        } box{&run, KD_EAGAIN};
        const auto onMain = [](void* arg) {
            auto* b = static_cast<Box*>(arg);
            b->result = (*b->work)();
        };
        if (!kd::RunOnMainAndWait(onMain, &box))
            return KD_EAGAIN;
        return box.result;
    }

    // Queues call for the main thread and returns 0; the block keeps the proxy (and through it the
    // window) alive until it has run.
    template <typename Call>
    KDint Deferred(Call call)
    {
        // Unlike the box in Waiting, the job must outlive this call, so it goes on the heap and
        // the block deletes it. The call has to own what it captures: a reference to a local would
        // dangle once Deferred returns.
        struct Job
        {
            KDWindowProxy* proxy;
            Call call;
        };
        // If the allocation fails, call still owns its captures and frees them on return, so a
        // copied string is not leaked. No reference has been taken at that point either.
        auto* job = new (std::nothrow) Job{this, std::move(call)};
        if (!job)
            return KD_ENOMEM;
        // Must come before the dispatch. The main thread may run the block at once, and its
        // Release would otherwise use up a reference that belongs to someone else.
        AddRef();
        kdDispatchMainAsync(job, [](void* arg) {
            auto* j = static_cast<Job*>(arg);
            // Skipping the call does not skip the cleanup below: the reference and the job are
            // given back in both cases.
            if (!j->proxy->m_failed)
                j->call();
            // May be the last reference, for example when the owner destroyed the window right
            // after queuing a setter. The proxy then dies here on the main thread, so nothing may
            // use it afterwards. Deleting the job only destroys its captures.
            j->proxy->Release();
            delete j;
        });
        // The target's own result is not passed on, so a setter the window rejects still returns 0
        // here.
        return 0;
    }

    // A deferred call with a string argument: the caller's text is copied, it may go at once.
    template <typename Call>
    KDint WithString(KDString* string, Call call)
    {
        // If the copy cannot be made, its code goes back to the caller and nothing is queued.
        KDString* copy = nullptr;
        if (const KDint result = kdStringRetain(string, &copy))
            return result;
        // Released with the queued block, also when the block does not call.
        std::unique_ptr<KDString, StringRelease> owned(copy);
        // Moving the owner into the closure makes the closure movable but not copyable, which is
        // why Deferred moves its argument into the job. Deleting the job then releases the string.
        return Deferred([owned = std::move(owned), call] { call(owned.get()); });
    }

    KDWindow* m_target;
    // Set by the queued Init and read by the later work, both on the main thread. It is never
    // cleared, so a proxy whose Init failed stays dead.
    std::atomic<bool> m_failed{false};

private:
    std::atomic<KDint32> m_refs{1};
};

// Adds the web calls to the proxy with the same two rules: queue what returns nothing, wait for
// what does. KDWindow is a virtual base, so both parents share one KDWindow and the base proxy's
// overrides also serve calls made through KDWebWindow.
class KDWebWindowProxy final : public KDWindowProxy, public KDWebWindow
{
public:
    explicit KDWebWindowProxy(KDWebWindow* web) : KDWindowProxy(web), m_web(web) {}

    KDint SetCallback(KDWebWindowCallback callback, void* userptr) override
    {
        return Deferred([this, callback, userptr] { m_web->SetCallback(callback, userptr); });
    }
    KDint IsLoading(KDboolean* loading) override
    {
        return Waiting([&] { return m_web->IsLoading(loading); });
    }
    KDint SetScrolling(KDboolean scrolling) override
    {
        return Deferred([this, scrolling] { m_web->SetScrolling(scrolling); });
    }
    KDint IsProgressShown(KDboolean* shown) override
    {
        return Waiting([&] { return m_web->IsProgressShown(shown); });
    }
    KDint ShowProgress(KDboolean show) override
    {
        return Deferred([this, show] { m_web->ShowProgress(show); });
    }
    KDint LoadHTML(KDString* html) override
    {
        return WithString(html, [this](KDString* s) { m_web->LoadHTML(s); });
    }
    KDint GetLocation(KDString** location) override
    {
        return Waiting([&] { return m_web->GetLocation(location); });
    }
    KDint LoadURL(KDString* url) override
    {
        return WithString(url, [this](KDString* s) { m_web->LoadURL(s); });
    }
    KDint CanGoBack(KDboolean* can) override
    {
        return Waiting([&] { return m_web->CanGoBack(can); });
    }
    KDint GoBack() override
    {
        return Deferred([this] { m_web->GoBack(); });
    }
    KDint CanGoForward(KDboolean* can) override
    {
        return Waiting([&] { return m_web->CanGoForward(can); });
    }
    KDint GoForward() override
    {
        return Deferred([this] { m_web->GoForward(); });
    }
    // A script without a result pointer is queued with a copy of its text. With one, the caller is
    // held until the script has been evaluated, so its own string and pointer can be used
    // directly.
    KDint EvaluateScript(KDString* script, KDString** result) override
    {
        if (!result)
            return WithString(script, [this](KDString* s) { m_web->EvaluateScript(s, nullptr); });
        return Waiting([&] { return m_web->EvaluateScript(script, result); });
    }
    KDint GetHostSize(KDSize* size) override
    {
        return Waiting([&] { return m_web->GetHostSize(size); });
    }

private:
    // Kept beside m_target because a pointer to a virtual base cannot be turned back with
    // static_cast. It holds no reference of its own: the one on m_target covers the same object.
    KDWebWindow* m_web; // the target, seen as a web window
};

// Parent for web windows created without one. It is set by kdCreateWindow and holds no reference,
// so kdDestroyWindow has to clear it before the window goes.
KDWindow* g_defaultParent = nullptr;

// Window methods return an error code, while most of the C functions below return 0 or -1 and
// leave the code in kdSetError. For example, KD_EINVAL becomes the return value -1 with KD_EINVAL
// stored as the error. Success leaves the stored error as it was.
KDint Report(KDint code)
{
    if (code == 0)
        return 0;
    kdSetError(code);
    return -1;
}

// A text argument as a string around the caller's memory, for the length of the call.
struct Text
{
    Text() = default;
    explicit Text(const KDchar* chars) { Set(chars); }
    // Not copyable, since string is set up together with this object's storage and a copy would
    // keep the pointer belonging to the original.
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;

    void Set(const KDchar* chars)
    {
        // Null text is wrapped with length 0, as kdStrlen cannot take null. If wrapping fails,
        // string is reset to null, so a reused Text does not keep an earlier value.
        if (kdStringWrap(chars, chars ? kdStrlen(chars) : 0, &storage, &string) != 0)
            string = nullptr;
    }
    const KDchar* Chars() const
    {
        const KDchar* chars = kdStringChars(string, nullptr);
        return chars ? chars : "";
    }

    KDString storage{};
    KDString* string = nullptr;
};

// Copies a string the window made into the caller's buffer, then releases it.
KDint CopyOut(KDint code, KDString* text, KDchar* buffer, KDsize* size)
{
    if (code == 0)
        code = kdStringCopyOut(text, buffer, size);
    // Runs for failures too, so callers can hand over the string without checking the code first.
    kdStringRelease(text);
    return Report(code);
}

// The script results of one thread: each thread's text stays until its own next call.
struct ScriptResult
{
    KDString* text = nullptr;
    // Frees the last result when its thread ends, since no further call will come to replace it.
    ~ScriptResult() { kdStringRelease(text); }
};
thread_local ScriptResult t_scriptResult;

} // namespace

KDWindow* kdCreateWindow(void* /*display*/, void* /*config*/, void* eventuserptr)
{
    KDWindow* window = new (std::nothrow) KDMainWindowImpl;
    if (window && !kdIsMainQueue())
    {
        // If the proxy cannot be allocated, the Release below destroys the window and the null
        // pointer leads to the KD_ENOMEM branch. If it can, the same Release just leaves the proxy
        // as the owner.
        KDWindow* proxy = new (std::nothrow) KDWindowProxy(window);
        window->Release();
        window = proxy;
    }
    if (!window)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // With no pointer from the caller, the window itself becomes the user pointer. On another
    // thread that is the proxy, the same pointer the caller receives, and not the window behind
    // it.
    if (const KDint code = window->Init(eventuserptr ? eventuserptr : window))
    {
        window->Release();
        kdSetError(code);
        return nullptr;
    }
    g_defaultParent = window;
    return window;
}

KDint kdDestroyWindow(KDWindow* window)
{
    if (!window)
        return Report(KD_EINVAL);
    const KDint code = window->Close();
    // Cleared while the reference is still held; otherwise the next web window without a parent
    // could be given a destroyed one.
    if (g_defaultParent == window)
        g_defaultParent = nullptr;
    // For a proxy the Close above may still be waiting in the queue. Its block holds a reference,
    // so the window lasts until it has really been closed.
    window->Release();
    return Report(code);
}

KDint kdRealizeWindow(KDWindow* window, void** nativewindow)
{
    return Report(window ? window->Realize(nativewindow) : KD_EINVAL);
}

KDint kdSetWindowPropertybv(KDWindow* window, KDint pname, const KDboolean* param)
{
    if (!window || !param)
        return Report(KD_EINVAL);
    switch (pname)
    {
    case KD_WINDOWPROPERTY_FOCUS: return Report(window->SetFocus(*param));
    case KD_WINDOWPROPERTY_VISIBILITY: return Report(window->SetVisibility(*param));
    default: return Report(KD_EOPNOTSUPP);
    }
}

KDint kdSetWindowPropertyiv(KDWindow* window, KDint pname, const KDint32* param)
{
    if (!window || !param)
        return Report(KD_EINVAL);
    switch (pname)
    {
    // Size and position read two values from param, so the caller must pass an array of at least
    // two. The other properties read only the first.
    case KD_WINDOWPROPERTY_SIZE:
        return Report(window->SetSize({static_cast<KDfloat32>(param[0]), static_cast<KDfloat32>(param[1])}));
    case KD_WINDOWPROPERTY_POSITION:
        return Report(window->SetPosition({static_cast<KDfloat32>(param[0]), static_cast<KDfloat32>(param[1])}));
    case KD_WINDOWPROPERTY_CURSOR: return Report(window->SetCursor(param[0]));
    case KD_WINDOWPROPERTY_AUTORESIZING: return Report(window->SetAutoresizing(static_cast<KDuint32>(param[0])));
    default: return Report(KD_EOPNOTSUPP);
    }
}

KDint kdSetWindowPropertycv(KDWindow* window, KDint pname, const KDchar* param)
{
    if (!window)
        return Report(KD_EINVAL);
    // Null text is not refused here but passed on as a string of length 0. The wrapper ends with
    // this function, which suits the proxies because they copy the text before they return.
    Text text(param);
    switch (pname)
    {
    case KD_WINDOWPROPERTY_CURSOR: return Report(window->SetCursorName(text.string));
    case KD_WINDOWPROPERTY_CAPTION: return Report(window->SetCaption(text.string));
    default: return Report(KD_EOPNOTSUPP);
    }
}

KDint kdGetWindowPropertybv(KDWindow* window, KDint pname, KDboolean* param)
{
    if (!window || !param)
        return Report(KD_EINVAL);
    switch (pname)
    {
    case KD_WINDOWPROPERTY_FOCUS: return Report(window->GetFocus(param));
    case KD_WINDOWPROPERTY_VISIBILITY: return Report(window->GetVisibility(param));
    default: return Report(KD_EOPNOTSUPP);
    }
}

KDint kdGetWindowPropertyiv(KDWindow* window, KDint pname, KDint32* param)
{
    if (!window || !param)
        return Report(KD_EINVAL);
    switch (pname)
    {
    case KD_WINDOWPROPERTY_SIZE:
    {
        KDSize size{};
        const KDint code = window->GetSize(&size);
        if (code == 0)
        {
            // The conversion drops the fraction, so a width of 640.7 is reported as 640. On
            // failure param keeps what the caller had in it.
            param[0] = static_cast<KDint32>(size.width);
            param[1] = static_cast<KDint32>(size.height);
        }
        return Report(code);
    }
    case KD_WINDOWPROPERTY_POSITION:
    {
        KDPoint position{};
        const KDint code = window->GetPosition(&position);
        if (code == 0)
        {
            param[0] = static_cast<KDint32>(position.x);
            param[1] = static_cast<KDint32>(position.y);
        }
        return Report(code);
    }
    case KD_WINDOWPROPERTY_CURSOR: return Report(window->GetCursor(param));
    // The signed and unsigned types of one size may alias each other, so the mask can be written
    // straight into the caller's integer with its bits unchanged.
    case KD_WINDOWPROPERTY_AUTORESIZING: return Report(window->GetAutoresizing(reinterpret_cast<KDuint32*>(param)));
    default: return Report(KD_EOPNOTSUPP);
    }
}

KDint kdGetWindowPropertycv(KDWindow* window, KDint pname, KDchar* param, KDsize* size)
{
    // Only size is required here; a null param is left for kdStringCopyOut to deal with.
    if (!window || !size)
        return Report(KD_EINVAL);
    if (pname != KD_WINDOWPROPERTY_CAPTION)
        return Report(KD_EOPNOTSUPP);
    KDString* caption = nullptr;
    return CopyOut(window->GetCaption(&caption), caption, param, size);
}

KDint kdGetWindowReserved(KDWindow* window, KDint32* value)
{
    return Report(window ? window->GetReserved(value) : KD_EINVAL);
}

KDint kdSetWindowReserved(KDWindow* window, KDint32 value)
{
    return Report(window ? window->SetReserved(value) : KD_EINVAL);
}

KDWebWindow* kdCreateWebWindow(KDWindow* parent)
{
    if (!kd::g_makeWebWindow)
    {
        kdLogMessage("[system] web windows: no web view here\n");
        kdSetError(KD_EAGAIN);
        return nullptr;
    }
    // The maker runs on the calling thread, whichever that is. Only the calls after it, starting
    // with Init, go through the proxy to the main thread.
    KDWebWindow* window = kd::g_makeWebWindow(parent ? parent : g_defaultParent);
    if (window && !kdIsMainQueue())
    {
        KDWebWindow* proxy = new (std::nothrow) KDWebWindowProxy(window);
        window->Release();
        window = proxy;
    }
    if (!window)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // On the main queue this is the window's real answer. Through a proxy it only tells whether
    // Init could be queued, so a later failure shows up in the calls that wait.
    if (const KDint code = window->Init(nullptr))
    {
        window->Release();
        kdSetError(code);
        return nullptr;
    }
    return window;
}

KDint kdDestroyWebWindow(KDWebWindow* window)
{
    return kdDestroyWindow(window);
}

KDint kdRealizeWebWindow(KDWebWindow* window, KDWindow** handle)
{
    if (!window)
        return Report(KD_EINVAL);
    // The handle is the same object seen as a plain window, handed out without a new reference. It
    // is valid only as long as the web window and must not be destroyed separately.
    if (handle)
        *handle = window;
    return Report(window->Realize(nullptr));
}

KDint kdSetWebWindowPropertybv(KDWebWindow* window, KDint pname, const KDboolean* param)
{
    // A null window or param fails these tests and falls through to the plain window function,
    // which answers KD_EINVAL. Property ids not handled here take the same path.
    if (window && param && pname == KD_WEBWINDOWPROPERTY_PROGRESS)
        return Report(window->ShowProgress(*param));
    if (window && param && pname == KD_WEBWINDOWPROPERTY_SCROLLING)
        return Report(window->SetScrolling(*param));
    return kdSetWindowPropertybv(window, pname, param);
}

KDint kdSetWebWindowPropertyiv(KDWebWindow* window, KDint pname, const KDint32* param)
{
    return kdSetWindowPropertyiv(window, pname, param);
}

KDint kdSetWebWindowPropertycv(KDWebWindow* window, KDint pname, const KDchar* param)
{
    return kdSetWindowPropertycv(window, pname, param);
}

KDint kdGetWebWindowPropertybv(KDWebWindow* window, KDint pname, KDboolean* param)
{
    if (window && param)
    {
        switch (pname)
        {
        case KD_WEBWINDOWPROPERTY_CANGOBACK: return Report(window->CanGoBack(param));
        case KD_WEBWINDOWPROPERTY_CANGOFORWARD: return Report(window->CanGoForward(param));
        case KD_WEBWINDOWPROPERTY_LOADING: return Report(window->IsLoading(param));
        case KD_WEBWINDOWPROPERTY_PROGRESS: return Report(window->IsProgressShown(param));
        default: break;
        }
    }
    return kdGetWindowPropertybv(window, pname, param);
}

KDint kdGetWebWindowPropertyiv(KDWebWindow* window, KDint pname, KDint32* param)
{
    // The loading state can be read through this function as well as the boolean one; both end in
    // the same IsLoading call.
    if (window && param && pname == KD_WEBWINDOWPROPERTY_LOADING)
        return Report(window->IsLoading(param));
    if (window && param && pname == KD_WEBWINDOWPROPERTY_HOSTSIZE)
    {
        KDSize size{};
        const KDint code = window->GetHostSize(&size);
        if (code == 0)
        {
            param[0] = static_cast<KDint32>(size.width);
            param[1] = static_cast<KDint32>(size.height);
        }
        return Report(code);
    }
    return kdGetWindowPropertyiv(window, pname, param);
}

KDint kdGetWebWindowPropertycv(KDWebWindow* window, KDint pname, KDchar* param, KDsize* size)
{
    // The title of a web window is its caption, so KD_WEBWINDOWPROPERTY_TITLE and
    // KD_WINDOWPROPERTY_CAPTION both read GetCaption.
    if (window && size && (pname == KD_WEBWINDOWPROPERTY_TITLE || pname == KD_WEBWINDOWPROPERTY_LOCATION))
    {
        KDString* text = nullptr;
        const KDint code = pname == KD_WEBWINDOWPROPERTY_TITLE ? window->GetCaption(&text) : window->GetLocation(&text);
        return CopyOut(code, text, param, size);
    }
    return kdGetWindowPropertycv(window, pname, param, size);
}

KDint kdWebWindowLoadHTML(KDWebWindow* window, const KDchar* html)
{
    Text text(html);
    return Report(window ? window->LoadHTML(text.string) : KD_EINVAL);
}

KDint kdWebWindowLoadURL(KDWebWindow* window, const KDchar* url)
{
    Text text(url);
    return Report(window ? window->LoadURL(text.string) : KD_EINVAL);
}

KDint kdWebWindowGoBack(KDWebWindow* window)
{
    return Report(window ? window->GoBack() : KD_EINVAL);
}

KDint kdWebWindowGoForward(KDWebWindow* window)
{
    return Report(window ? window->GoForward() : KD_EINVAL);
}

KDint kdWebWindowEvaluateScript(KDWebWindow* window, const KDchar* script, const KDchar** result)
{
    if (!window)
        return Report(KD_EINVAL);
    Text text(script);
    if (!result)
        return Report(window->EvaluateScript(text.string, nullptr));
    // Ends the life of the text returned by this thread's previous call. The pointer is cleared at
    // once, so a failing call leaves null behind and not a released string that would be released
    // again.
    kdStringRelease(t_scriptResult.text);
    t_scriptResult.text = nullptr;
    // The address of the thread's slot is taken here, on the calling thread, before any hop. The
    // main thread therefore fills the caller's slot and not its own. On failure the caller's
    // result pointer is left unchanged.
    if (const KDint code = window->EvaluateScript(text.string, &t_scriptResult.text))
        return Report(code);
    const KDchar* chars = kdStringChars(t_scriptResult.text, nullptr);
    *result = chars ? chars : "";
    return 0;
}

KDint kdShowMessageBox(const KDchar* title, const KDchar* message, const KDchar* const* buttons)
{
    constexpr KDint kMostButtons = 8;
    // Holds all the arguments and the answer, so one pointer can carry them to the main thread.
    // The strings wrap the caller's memory without copying, which works because this function
    // waits until the box is closed.
    struct Box
    {
        Text title;
        Text message;
        Text buttons[kMostButtons];
        const KDString* list[kMostButtons] = {};
        KDint count = 0;
        KDint answer = -1;
    } box;
    box.title.Set(title);
    box.message.Set(message);
    // The list ends at its first null entry or after eight buttons, and the rest are ignored. With
    // "Yes", "No" and then null, count becomes 2. A null list gives no buttons at all.
    for (; buttons && box.count < kMostButtons && buttons[box.count]; ++box.count)
    {
        box.buttons[box.count].Set(buttons[box.count]);
        box.list[box.count] = box.buttons[box.count].string;
    }
    const auto run = [](void* arg) {
        auto* b = static_cast<Box*>(arg);
        if (kd::g_runAlert)
        {
            b->answer = kd::g_runAlert(b->title.string, b->message.string, b->list, b->count);
            return;
        }
        kdLogMessagefKHR("[system] message box: %s: %s\n", b->title.Chars(), b->message.Chars());
        b->answer = 0;
    };
    if (kdIsMainQueue())
        run(&box);
    else if (!kd::RunOnMainAndWait(run, &box))
        return Report(KD_EAGAIN);
    // The index of the chosen button, not a status passed through Report: 0 is the first button. A
    // main queue that cannot run the box gives -1 with KD_EAGAIN set.
    return box.answer;
}

KDint kdWebWindowInstallCallback(KDWebWindow* window, KDWebWindowCallback callback, void* userptr)
{
    return Report(window ? window->SetCallback(callback, userptr) : KD_EINVAL);
}

KDint kdWebWindowClearCache(void)
{
    // On the main queue the cache is cleared before the function returns. From another thread the
    // work is only queued, so 0 then means accepted, not finished.
    if (kdIsMainQueue())
    {
        kd::ClearWebCache();
        return 0;
    }
    // The web views belong to the main thread.
    return Report(kdDispatchMainAsync(nullptr, [](void*) { kd::ClearWebCache(); }));
}
