// Each thread's event queue: events posted from any thread under the queue's mutex, timers and
// callbacks that only the owning thread touches, and the translation of the main window's input.
#include "tidelink/kd/Internal.h"
#include "tidelink/kd/kd.h"

#include "Platform/AppKit/KeyCodes.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

// Makes an event queue for a thread on first need and runs the loop that drains it. Posting stamps
// an event, frees queued ones it supersedes and appends it. kdPumpEvents turns due timers into
// events and hands matching ones to callbacks; kdWaitEvent pumps until an event is left or time
// runs out, then returns a copy. A posted event belongs to the queue, and whoever unlinks it frees
// it. kdTranslateInputEvent builds events from raw input and keeps the pointer words that
// kdStateGeti reads.
struct KDTimer
{
    KDust interval;
    KDint kind;
    void* userptr;
    KDust last;
    bool fired; // a one-shot timer that fired stays listed, not firing, until kdCancelTimer frees it
};

namespace
{

struct Callback
{
    KDCallbackFunc* func;
    KDint type;
    void* userptr;
};

// The pump's wait for new events, between looks at the timers.
constexpr auto kPumpSlice = std::chrono::milliseconds(10);

} // namespace

struct KDEventQueue
{
    // Newest last; searched from the newest, as a list that takes new records at its front.
    std::vector<Callback> callbacks;
    void* userptr = nullptr;
    std::atomic<KDint> load{0};
    std::mutex mutex; // guards the event list
    std::condition_variable posted;
    // The copy kdWaitEvent hands out, so its result stays valid only until the next event is taken
    // on this thread.
    KDEvent current{};
    // The events' own links (the event record carries them) hold the queued events.
    KDEvent* head = nullptr;
    KDEvent* tail = nullptr;
    // In the order they were set; the handles callers hold point into these.
    std::vector<std::unique_ptr<KDTimer>> timers;
};

namespace
{

// Guards making a thread's queue, which another thread's post may do first.
std::mutex& QueueCreation()
{
    // Never deleted, so a thread that still posts while static objects are destroyed at exit finds
    // a live mutex.
    static std::mutex* mutex = new std::mutex;
    return *mutex;
}

void FreeQueue(KDEventQueue* queue)
{
    for (KDEvent* event = queue->head; event;)
    {
        KDEvent* next = event->next;
        kdFree(event);
        event = next;
    }
    delete queue;
}

// Null when the thread has no state or the allocation fails, so callers must check. The lock keeps
// the owner and a posting thread from each making a queue and losing one.
KDEventQueue* QueueOf(KDThreadState* state)
{
    if (!state)
        return nullptr;
    std::lock_guard<std::mutex> lock(QueueCreation());
    if (!state->eventQueue)
    {
        state->eventQueue = new (std::nothrow) KDEventQueue;
        kd::g_freeEventQueue = FreeQueue;
    }
    return state->eventQueue;
}

// The caller holds the queue's mutex. A missing neighbour means the event was first or last, so
// head or tail is changed instead. The event itself is not freed.
void Unlink(KDEventQueue* queue, KDEvent* event)
{
    (event->prev ? event->prev->next : queue->head) = event->next;
    (event->next ? event->next->prev : queue->tail) = event->prev;
    event->next = event->prev = nullptr;
}

// Tells whether a newly posted event makes a queued one pointless. Moves sit at word 1 of each
// pointer's eight: offset 17 gives 17 % 8 = 1 and may be replaced, while a select at offset 19
// gives 3 and stays. Timer events with the same userptr collapse into one, so a slow thread does
// not pile them up.
bool Replaces(const KDEvent* newer, const KDEvent* older)
{
    if (newer->type != older->type || newer->userptr != older->userptr ||
        newer->data.words[0] != older->data.words[0])
        return false;
    if (newer->type == KD_EVENT_TIMER)
        return true;
    // Only moves: a lost press or release would leave a button held.
    return newer->type == KD_EVENT_INPUT_POINTER &&
           (static_cast<KDuint32>(newer->data.inputpointer.index) - KD_IOGROUP_POINTER) % 8 == 1;
}

// The newest matching callback wins. Type 0 takes events of any type and a null userptr takes any
// userptr. The result points into the vector, so it must not be used after the list changes.
const Callback* CallbackFor(const KDEventQueue* queue, const KDEvent* event)
{
    for (auto c = queue->callbacks.rbegin(); c != queue->callbacks.rend(); ++c)
    {
        if ((c->type == 0 || c->type == event->type) && (!c->userptr || c->userptr == event->userptr))
            return &*c;
    }
    return nullptr;
}

// A late pump fires a timer once, not once per missed interval: with 10 ms and a pump 35 ms after
// the last firing, one event is queued and the next is due 10 ms from now. If no event can be
// allocated, that firing is dropped.
void FireTimers(KDEventQueue* queue)
{
    const KDust now = kdGetTimeUST();
    for (const std::unique_ptr<KDTimer>& timer : queue->timers)
    {
        if (timer->fired || now - timer->last < timer->interval)
            continue;
        if (KDEvent* event = kdCreateEvent())
        {
            event->type = KD_EVENT_TIMER;
            event->userptr = timer->userptr;
            kdQueueEvent(queue, event);
        }
        timer->last = now;
        if (timer->kind == KD_TIMER_ONESHOT)
            timer->fired = true;
    }
}

// ---- Input translation ----

// Five pointers of eight words; only the translation writes them.
std::atomic<KDint32> g_pointerState[5 * 8];

struct KeyRow
{
    KDuint16 code;
    KDint32 virtualKey;
};

// The Windows-style virtual-key code of each platform key code that has one.
const KeyRow kKeys[] = {
    {kKeyCodeReturn, 0x0D},      {kKeyCodeEscape, 0x1B},      {kKeyCodeBackspace, 0x08},
    {kKeyCodeTab, 0x09},         {kKeyCodeSpace, 0x20},       {kKeyCodeMinus, 0xBD},
    {kKeyCodeEquals, 0xBB},      {kKeyCodeLeftBracket, 0xDB}, {kKeyCodeRightBracket, 0xDD},
    {kKeyCodeBackslash, 0xDC},   {kKeyCodeSemicolon, 0xBA},   {kKeyCodeApostrophe, 0xDE},
    {kKeyCodeComma, 0xBC},       {kKeyCodePeriod, 0xBE},      {kKeyCodeSlash, 0xBF},
    {kKeyCodeHome, 0x24},        {kKeyCodePageUp, 0x21},      {kKeyCodeDelete, 0x2E},
    {kKeyCodeEnd, 0x23},         {kKeyCodePageDown, 0x22},    {kKeyCodeRight, 0x27},
    {kKeyCodeLeft, 0x25},        {kKeyCodeDown, 0x28},        {kKeyCodeUp, 0x26},
};

// -1 for a key without a counterpart.
KDint32 VirtualKey(KDuint32 code)
{
    // The letter, digit and F-key ranges rely on the platform codes being consecutive: kKeyCodeA +
    // 2 gives 0x43. Digit 0 is tested apart from 1 to 9, and the remaining keys come from the
    // table.
    if (code >= kKeyCodeA && code <= kKeyCodeZ)
        return static_cast<KDint32>(0x41 + code - kKeyCodeA);
    if (code >= kKeyCodeDigit1 && code <= kKeyCodeDigit9)
        return static_cast<KDint32>(0x31 + code - kKeyCodeDigit1);
    if (code == kKeyCodeDigit0)
        return 0x30;
    if (code >= kKeyCodeF1 && code <= kKeyCodeF8)
        return static_cast<KDint32>(0x70 + code - kKeyCodeF1);
    for (const KeyRow& row : kKeys)
    {
        if (row.code == code)
            return row.virtualKey;
    }
    return -1;
}

// The game key of a virtual key, or 0.
KDint32 GameKey(KDint32 virtualKey)
{
    // The position sets the result, so the order matters: 38, the code kKeys gives for Up, is
    // first and yields KD_IOGROUP_GAMEKEYS + 1.
    static const KDint32 keys[] = {38, 37, 39, 40, 32, 90, 88, 67, 86};
    for (KDint32 i = 0; i < 9; ++i)
    {
        if (keys[i] == virtualKey)
            return KD_IOGROUP_GAMEKEYS + 1 + i;
    }
    return 0;
}

} // namespace

KDEventQueue* kdGetEventQueue(void)
{
    return QueueOf(kdGetThreadState());
}

KDEvent* kdCreateEvent(void)
{
    auto* event = static_cast<KDEvent*>(kdMalloc(sizeof(KDEvent)));
    if (!event)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    // The zeroed timestamp is what makes kdQueueEvent stamp the event at posting.
    std::memset(event, 0, sizeof *event);
    return event;
}

// Takes ownership of the event in every case, even when there is no queue to put it in. Callers
// must not touch it afterwards, since another post may free it at once.
void kdQueueEvent(KDEventQueue* queue, KDEvent* event)
{
    if (!event)
        return;
    if (!queue)
    {
        kdFree(event);
        return;
    }
    if (event->timestamp == 0)
        event->timestamp = kdGetTimeUST();
    {
        std::lock_guard<std::mutex> lock(queue->mutex);
        for (KDEvent* older = queue->head; older;)
        {
            // Read before Unlink clears the links and kdFree releases the record.
            KDEvent* next = older->next;
            if (Replaces(event, older))
            {
                Unlink(queue, older);
                kdFree(older);
            }
            older = next;
        }
        event->next = nullptr;
        event->prev = queue->tail;
        (queue->tail ? queue->tail->next : queue->head) = event;
        queue->tail = event;
    }
    queue->posted.notify_all();
}

KDint kdPostEvent(KDEvent* event)
{
    kdQueueEvent(kdGetEventQueue(), event);
    return 0;
}

// May make the target thread's queue before that thread has asked for it. The event is consumed on
// failure too.
KDint kdPostThreadEvent(KDEvent* event, KDThread* thread)
{
    KDThreadState* state = kdFindThreadState(thread);
    if (!state)
    {
        kdFree(event);
        kdSetError(KD_EINVAL);
        return -1;
    }
    kdQueueEvent(QueueOf(state), event);
    return 0;
}

// Returns -1 when nothing was queued, and 0 otherwise, even if callbacks then took every event.
// Events without a callback stay in the queue for kdWaitEvent.
KDint kdPumpEvents(void)
{
    kdPumpRunLoop();
    KDEventQueue* queue = kdGetEventQueue();
    if (!queue)
        return -1;
    // Must run before the lock is taken, because kdQueueEvent locks the same non-recursive mutex.
    FireTimers(queue);
    std::unique_lock<std::mutex> lock(queue->mutex);
    if (!queue->head)
        return -1;
    for (KDEvent* event = queue->head; event;)
    {
        const Callback* callback = CallbackFor(queue, event);
        if (!callback)
        {
            event = event->next;
            continue;
        }
        Unlink(queue, event);
        KDCallbackFunc* func = callback->func;
        // Without the lock: the callback may post to this queue.
        lock.unlock();
        func(event);
        lock.lock();
        kdFree(event);
        // The list may have changed while the lock was released, so the scan starts again from the
        // oldest event. An event posted by the callback is therefore handled in this same pump if
        // a callback matches it.
        event = queue->head;
    }
    return 0;
}

// A timeout of 0 pumps once and takes what is there. The result can be null before the timeout
// when callbacks consumed all that was queued.
const KDEvent* kdWaitEvent(KDust timeout)
{
    KDEventQueue* queue = kdGetEventQueue();
    if (!queue)
        return nullptr;
    const KDust start = kdGetTimeUST();
    while (kdPumpEvents() == -1)
    {
        const KDust waited = kdGetTimeUST() - start;
        if (waited >= timeout)
            break;
        // Off the main thread the run loop does not wait: wait here for a post, a slice at a time.
        std::unique_lock<std::mutex> lock(queue->mutex);
        // A 25 ms timeout is waited in slices of about 10, 10 and 5 ms, so timers are looked at in
        // between. The head is checked under the lock, so a post made since the pump is not slept
        // through.
        const auto slice = std::min<KDust>(timeout - waited, std::chrono::nanoseconds(kPumpSlice).count());
        if (!queue->head)
            queue->posted.wait_for(lock, std::chrono::nanoseconds(slice));
    }
    std::lock_guard<std::mutex> lock(queue->mutex);
    KDEvent* oldest = queue->head;
    if (!oldest)
        return nullptr;
    Unlink(queue, oldest);
    queue->current = *oldest;
    kdFree(oldest);
    return &queue->current;
}

// A null func removes the newest entry whose type and userptr are exactly equal; here 0 and null
// are no wildcards. Installing the same callback twice needs two removals.
KDint kdInstallCallback(KDCallbackFunc* func, KDint eventtype, void* eventuserptr)
{
    KDEventQueue* queue = kdGetEventQueue();
    if (!queue)
        return -1;
    std::vector<Callback>& callbacks = queue->callbacks;
    if (func)
    {
        try
        {
            callbacks.push_back(Callback{func, eventtype, eventuserptr});
        }
        catch (const std::bad_alloc&)
        {
            kdSetError(KD_ENOMEM);
            return -1;
        }
        return 0;
    }
    for (auto c = callbacks.rbegin(); c != callbacks.rend(); ++c)
    {
        if (c->type == eventtype && c->userptr == eventuserptr)
        {
            // A reverse iterator's base lies one past its element, so it is advanced first. For
            // the last of three entries, c.base() is end() while next(c).base() is entry 2 itself.
            callbacks.erase(std::next(c).base());
            return 0;
        }
    }
    return -1;
}

void kdDefaultEvent(const KDEvent* event)
{
    if (event && event->type == KD_EVENT_QUIT)
        kdExit(0);
}

void kdSetEventUserptr(void* userptr)
{
    if (KDEventQueue* queue = kdGetEventQueue())
        queue->userptr = userptr;
}

KDTimer* kdSetTimer(KDint64 interval, KDint periodic, void* eventuserptr)
{
    KDEventQueue* queue = kdGetEventQueue();
    if (!queue || interval < 0)
    {
        kdSetError(KD_EINVAL);
        return nullptr;
    }
    try
    {
        // Each timer has its own allocation, so the handle stays valid when the vector grows.
        // Setting the last firing to now puts the first event a full interval away.
        queue->timers.push_back(std::make_unique<KDTimer>(
            KDTimer{static_cast<KDust>(interval), periodic, eventuserptr, kdGetTimeUST(), false}));
    }
    catch (const std::bad_alloc&)
    {
        kdSetError(KD_ENOMEM);
        return nullptr;
    }
    return queue->timers.back().get();
}

KDint kdCancelTimer(KDTimer* timer)
{
    if (!timer)
        return -1;
    // Only a timer of this thread's list: another thread's is still fired there, and one whose
    // thread has ended was freed with its queue.
    KDEventQueue* queue = kdGetEventQueue();
    // The handle is only compared, not dereferenced. An event the timer has already queued stays
    // queued.
    if (!queue || std::erase_if(queue->timers, [timer](const std::unique_ptr<KDTimer>& t) { return t.get() == timer; }) == 0)
    {
        kdSetError(KD_EINVAL);
        return -1;
    }
    return 0;
}

KDint kdGetEventQueueLoad(void)
{
    KDEventQueue* queue = kdGetEventQueue();
    return queue ? queue->load.load() : 0;
}

void kdAddEventQueueLoad(KDint delta)
{
    if (KDEventQueue* queue = kdGetEventQueue())
        queue->load += delta;
}

KDint kdGetEventLoad(void)
{
    KDEventQueue* queue = kdGetEventQueue();
    if (!queue)
        return 0;
    std::lock_guard<std::mutex> lock(queue->mutex);
    return queue->head ? queue->load.load() + 1 : 0;
}

KDint kdStateGeti(KDint startidx, KDuint numidxs, KDint32* buffer)
{
    if (!buffer)
        return 0;
    for (KDuint i = 0; i < numidxs; ++i)
    {
        // Widened so that a start near the top of the int range cannot overflow. Words for indexes
        // outside both cases keep what the caller had in them.
        const KDint64 index = static_cast<KDint64>(startidx) + i;
        if (index >= KD_IOGROUP_POINTER && index < KD_IOGROUP_POINTER + 5 * 8)
            buffer[i] = g_pointerState[index - KD_IOGROUP_POINTER].load();
        else if (index == KD_STATE_MAIN_WINDOW)
            buffer[i] = 0;
    }
    return static_cast<KDint>(numidxs);
}

KDint kdStateGetl(KDint, KDuint, KDint64*)
{
    return 0;
}

KDint kdStateGetf(KDint, KDuint, KDfloat32*)
{
    return 0;
}

KDint kdOutputSeti(KDint /*startidx*/, KDuint numidxs, const KDint32* /*buffer*/)
{
    // Only the main window's own word is taken, and the main window does nothing with it.
    return static_cast<KDint>(numidxs);
}

KDint kdOutputSetf(KDint, KDuint, const KDfloat32*)
{
    return 0;
}

// Kinds 0 and 1 are key down and up, 2 a character, 3 and 4 a select change, 5 a move and 6 the
// wheel. The returned event is not queued and belongs to the caller; null means the record has no
// event.
KDEvent* kdTranslateInputEvent(void* userptr, const KDInputRecord* record)
{
    if (!record)
        return nullptr;
    const KDint32 kind = record->kind;
    KDEvent* event = nullptr;
    if (kind >= 3 && kind <= 6)
    {
        if (record->pointer < 0 || record->pointer > 4)
            return nullptr;
        // Pointer 2 starts at word 16, so its x, y and select go to words 17, 18 and 19.
        const KDint32 base = 8 * record->pointer;
        if (!(event = kdCreateEvent()))
            return nullptr;
        event->type = KD_EVENT_INPUT_POINTER;
        KDEventInputPointer& p = event->data.inputpointer;
        if (kind == 6)
        {
            p.index = KD_INPUT_POINTER_WHEEL;
            p.select = record->select;
        }
        else if (kind == 5)
            p.index = KD_INPUT_POINTER_X + base;
        else
        {
            p.index = KD_INPUT_POINTER_SELECT + base;
            p.select = record->select;
            g_pointerState[base + 3] = record->select;
        }
        p.x = record->x;
        p.y = record->y;
        g_pointerState[base + 1] = p.x;
        g_pointerState[base + 2] = p.y;
    }
    else if (kind == 2)
    {
        if (!(event = kdCreateEvent()))
            return nullptr;
        event->type = KD_EVENT_INPUT;
        event->data.input = {static_cast<KDint32>(KD_IOGROUP_CHARS + record->code), 2, record->flags, 0};
    }
    else if (kind == 0 || kind == 1)
    {
        const KDint32 key = VirtualKey(record->code);
        if (key < 0 || !(event = kdCreateEvent()))
            return nullptr;
        event->type = KD_EVENT_INPUT;
        event->data.input = {KD_IOGROUP_KEYS + key, kind == 0 ? 1 : 0, record->flags, 0};
        // A game key yields two events: this one is posted to the calling thread's queue at once,
        // while the key's own event is returned. If the second cannot be allocated, the key event
        // still goes out.
        if (const KDint32 game = GameKey(key))
        {
            if (KDEvent* gameEvent = kdCreateEvent())
            {
                gameEvent->type = KD_EVENT_INPUT;
                gameEvent->userptr = userptr;
                gameEvent->data.input = event->data.input;
                gameEvent->data.input.index = game;
                kdPostEvent(gameEvent);
            }
        }
    }
    if (event)
        event->userptr = userptr;
    return event;
}
