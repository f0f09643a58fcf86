#pragma once

// The publisher's platform layer: a small runtime of free kd* functions the cross-promotion
// library is written against. Results are 0 for success and -1 or null for failure, with a
// per-thread last error (kdGetError). Memory handed across this interface comes from kdMalloc and
// goes back through kdFree. Nothing throws.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

typedef int8_t KDint8;
typedef uint8_t KDuint8;
typedef int16_t KDint16;
typedef uint16_t KDuint16;
typedef int32_t KDint32;
typedef uint32_t KDuint32;
typedef int64_t KDint64;
typedef uint64_t KDuint64;
typedef int32_t KDint;
typedef uint32_t KDuint;
typedef char KDchar;
typedef float KDfloat32;
typedef size_t KDsize;
typedef ptrdiff_t KDssize;
typedef uintptr_t KDuintptr;
typedef KDint KDboolean;
typedef KDint64 KDtime;
typedef KDuint64 KDust;
typedef KDint64 KDoff;
typedef KDuint32 KDmode;

#define KD_TRUE 1
#define KD_FALSE 0

// ---- Errors ---------------------------------------------------------------------------------

#define KD_EACCES 1
#define KD_EADDRINUSE 2
#define KD_EADDRNOTAVAIL 3
#define KD_EAFNOSUPPORT 4
#define KD_EAGAIN 5
#define KD_EALREADY 6
#define KD_EBADF 7
#define KD_EBUSY 8
#define KD_ECONNREFUSED 9
#define KD_ECONNRESET 10
#define KD_EDEADLK 11
#define KD_EDESTADDRREQ 12
#define KD_EEXIST 13
#define KD_EFBIG 14
#define KD_EHOSTUNREACH 15
#define KD_EHOST_NOT_FOUND 16
#define KD_EINVAL 17
#define KD_EIO 18
#define KD_EILSEQ 19
#define KD_EISCONN 20
#define KD_EISDIR 21
#define KD_EMFILE 22
#define KD_ENAMETOOLONG 23
#define KD_ENOENT 24
#define KD_ENOMEM 25
#define KD_ENOSPC 26
#define KD_ENOSYS 27
#define KD_ENOTCONN 28
#define KD_ENO_DATA 29
#define KD_ENO_RECOVERY 30
#define KD_EOPNOTSUPP 31
#define KD_EOVERFLOW 32
#define KD_EPERM 33
#define KD_ERANGE 35
#define KD_ETIMEDOUT 36
#define KD_ETRY_AGAIN 37

void kdSetError(KDint error);
KDint kdGetError(void);
// Maps errno into the last error when result is non-zero; returns result unchanged.
KDint kdSetErrorFromErrno(KDint result);
// "" for 0, "Unknown error" outside 0..37, null for the unassigned 34.
const KDchar* kdStrerror(KDint error);

// ---- Start, stop, attributes ----------------------------------------------------------------

#define KD_ATTRIB_VENDOR 39
#define KD_ATTRIB_VERSION 40
#define KD_ATTRIB_PLATFORM 41
#define KD_ATTRIB_SCREEN_WIDTH 43
#define KD_ATTRIB_SCREEN_HEIGHT 44
#define KD_ATTRIB_SCREEN_RESOLUTION 45
#define KD_ATTRIB_PHYSICAL_MEMORY 46

void kdInitialize(void);
void kdShutdown(void);
// 1 between kdInitialize and kdShutdown.
KDint kdIsRunning(void);
// The host owns the process entry here, so this is always 0.
KDint kdIsMainRunning(void);
// Runs what the main queue holds, else waits up to 10 ms for work; 1 only when a stop was asked.
KDint kdPumpRunLoop(void);
[[noreturn]] void kdExit(KDint status);

KDint kdQueryAttribi(KDint attribute, KDint* value);
const KDchar* kdQueryAttribcv(KDint attribute);

// ---- Per-thread state -----------------------------------------------------------------------

struct KDThread;
struct KDEventQueue;

// One per thread that ever called into the layer; owned by the layer, freed when its thread ends.
struct KDThreadState
{
    KDThreadState* next;
    KDThread* thread;
    KDint lastError;
    void* tls;
    KDEventQueue* eventQueue;
};

KDThreadState* kdGetThreadState(void);
KDThreadState* kdFindThreadState(KDThread* thread);
void* kdGetTLS(void);
void kdSetTLS(void* ptr);

// ---- Log ------------------------------------------------------------------------------------

// Writes the text to standard error as it stands, then hands it to the log hook.
void kdLogMessage(const KDchar* string);
// Formatted through the layer's own engine into 4096 bytes (longer output is cut).
KDint kdLogMessagefKHR(const KDchar* format, ...);
KDint kdLogMessagefvKHR(const KDchar* format, va_list ap);
// The log hook: a line starting "fatal error" ends the process with status -1.
void kdFatalErrorCallback(const KDchar* string);

// ---- Threads and synchronisation ------------------------------------------------------------

struct KDThreadAttr;
struct KDThreadMutex;
struct KDThreadCond;
struct KDThreadSem;
struct KDThreadMutexAttr;
struct KDThreadCondAttr;

#define KD_THREAD_CREATE_JOINABLE 0
#define KD_THREAD_CREATE_DETACHED 1

KDThreadAttr* kdThreadAttrCreate(void);
KDint kdThreadAttrFree(KDThreadAttr* attr);
KDint kdThreadAttrSetDetachState(KDThreadAttr* attr, KDint detachstate);
KDint kdThreadAttrSetStackSize(KDThreadAttr* attr, KDsize stacksize);

KDThread* kdThreadCreate(const KDThreadAttr* attr, void* (*start_routine)(void*), void* arg);
[[noreturn]] void kdThreadExit(void* retval);
KDint kdThreadJoin(KDThread* thread, void** retval);
KDint kdThreadDetach(KDThread* thread);
KDThread* kdThreadSelf(void);
KDint kdThreadEqual(KDThread* a, KDThread* b);
void kdThreadYield(void);
// Names the calling thread (at most 15 characters are kept).
KDint kdThreadSetName(const KDchar* name);

// A static record: KDThreadOnce once = KD_THREAD_ONCE_INIT;
struct KDThreadOnce
{
    void* reserved;
    KDint32 state; // 0 not run, 1 running, 2 done
};
#define KD_THREAD_ONCE_INIT {nullptr, 0}
KDint kdThreadOnce(KDThreadOnce* once_control, void (*init_routine)(void));

KDThreadMutex* kdThreadMutexCreate(const KDThreadMutexAttr* mutexattr);
// -1 when the mutex is held (it then stays usable), else frees it and returns 0.
KDint kdThreadMutexFree(KDThreadMutex* mutex);
KDint kdThreadMutexLock(KDThreadMutex* mutex);
KDint kdThreadMutexUnlock(KDThreadMutex* mutex);

KDThreadCond* kdThreadCondCreate(const KDThreadCondAttr* attr);
KDint kdThreadCondFree(KDThreadCond* cond);
KDint kdThreadCondSignal(KDThreadCond* cond);
KDint kdThreadCondBroadcast(KDThreadCond* cond);
KDint kdThreadCondWait(KDThreadCond* cond, KDThreadMutex* mutex);

KDThreadSem* kdThreadSemCreate(KDuint value);
KDint kdThreadSemFree(KDThreadSem* sem);
KDint kdThreadSemWait(KDThreadSem* sem);
KDint kdThreadSemPost(KDThreadSem* sem);

// Queues the call on the main thread's queue and returns at once.
KDint kdDispatchMainAsync(void* arg, void (*func)(void*));
// Non-zero on the main thread's queue.
KDint kdIsMainQueue(void);

// ---- Events, timers and callbacks ------------------------------------------------------------

#define KD_EVENT_TIMER 42
#define KD_EVENT_QUIT 43
#define KD_EVENT_INPUT 56
#define KD_EVENT_INPUT_POINTER 57

#define KD_TIMER_ONESHOT 61
#define KD_TIMER_PERIODIC_AVERAGE 62
#define KD_TIMER_PERIODIC_MINIMUM 63

// Pointer state indices: 0x4000 + 8 x pointer + word (1 x, 2 y, 3 select); the word 1 index of a
// pointer event is a move, word 3 a button, word 4 the wheel.
#define KD_IOGROUP_POINTER 0x4000
#define KD_INPUT_POINTER_X (KD_IOGROUP_POINTER + 1)
#define KD_INPUT_POINTER_Y (KD_IOGROUP_POINTER + 2)
#define KD_INPUT_POINTER_SELECT (KD_IOGROUP_POINTER + 3)
#define KD_INPUT_POINTER_WHEEL (KD_IOGROUP_POINTER + 4)
// Keys: 0x40000000 + the Windows-style virtual-key code; characters 0x40000100 + the code.
#define KD_IOGROUP_KEYS 0x40000000
#define KD_IOGROUP_CHARS 0x40000100
#define KD_IOGROUP_GAMEKEYS 0x1000
#define KD_INPUT_GAMEKEYS_UP (KD_IOGROUP_GAMEKEYS + 1)
#define KD_INPUT_GAMEKEYS_LEFT (KD_IOGROUP_GAMEKEYS + 2)
#define KD_INPUT_GAMEKEYS_RIGHT (KD_IOGROUP_GAMEKEYS + 3)
#define KD_INPUT_GAMEKEYS_DOWN (KD_IOGROUP_GAMEKEYS + 4)
#define KD_INPUT_GAMEKEYS_FIRE (KD_IOGROUP_GAMEKEYS + 5)
#define KD_INPUT_GAMEKEYS_A (KD_IOGROUP_GAMEKEYS + 6)
#define KD_INPUT_GAMEKEYS_B (KD_IOGROUP_GAMEKEYS + 7)
#define KD_INPUT_GAMEKEYS_C (KD_IOGROUP_GAMEKEYS + 8)
#define KD_INPUT_GAMEKEYS_D (KD_IOGROUP_GAMEKEYS + 9)
// The main window's own state word (reads 0; writes do nothing).
#define KD_STATE_MAIN_WINDOW 0x50000100

struct KDEventInput
{
    KDint32 index;
    KDint32 value; // 1 pressed, 0 released, 2 a character
    KDint32 flags; // carried from the input record
    KDint32 unused;
};

struct KDEventInputPointer
{
    KDint32 index;
    KDint32 select; // button state, or the wheel's value
    KDint32 x;
    KDint32 y;
};

// Made zeroed by kdCreateEvent; a posted event belongs to the queue, which frees it with kdFree.
struct KDEvent
{
    KDust timestamp; // 0: stamped when queued
    KDint32 type;
    void* userptr;
    union
    {
        KDEventInput input;
        KDEventInputPointer inputpointer;
        KDint32 words[4];
    } data;
    KDEvent* next; // the queue's links while queued
    KDEvent* prev;
};

struct KDTimer;
typedef void(KDCallbackFunc)(const KDEvent* event);

// The calling thread's queue, made on first use (null when memory is short).
KDEventQueue* kdGetEventQueue(void);
KDEvent* kdCreateEvent(void);
// Queues on the calling thread's queue: 0.
KDint kdPostEvent(KDEvent* event);
// Queues on the thread's queue: 0; -1 with KD_EINVAL, the event freed, for a thread that never
// used the layer.
KDint kdPostThreadEvent(KDEvent* event, KDThread* thread);
// A newer timer event, or pointer move of one pointer, replaces the queued older one.
void kdQueueEvent(KDEventQueue* queue, KDEvent* event);
// Fires due timers and hands queued events to their callbacks: -1 when nothing is queued after
// that, else 0 (events without a callback stay queued).
KDint kdPumpEvents(void);
// The oldest event no callback took (valid until the next call), or null once the time-out in
// nanoseconds passed; the largest value waits for ever.
const KDEvent* kdWaitEvent(KDust timeout);
// A function is added (the latest matching wins; type 0 and user pointer 0 match anything); null
// removes the first record of that type and user pointer: -1 when there is none.
KDint kdInstallCallback(KDCallbackFunc* func, KDint eventtype, void* eventuserptr);
// A quit event ends the process with status 0; other events are left alone.
void kdDefaultEvent(const KDEvent* event);
void kdSetEventUserptr(void* userptr);
// A timer of the calling thread firing every interval nanoseconds (once for KD_TIMER_ONESHOT) as a
// KD_EVENT_TIMER event with the user pointer; null for a negative interval.
KDTimer* kdSetTimer(KDint64 interval, KDint periodic, void* eventuserptr);
// -1 for null; else stops and frees the timer (which must be the calling thread's): 0.
KDint kdCancelTimer(KDTimer* timer);
// The queue's load counter (open web windows and loading pages add to it).
KDint kdGetEventQueueLoad(void);
void kdAddEventQueueLoad(KDint delta);
// The load counter plus 1 while events are queued, 0 when none is.
KDint kdGetEventLoad(void);

KDint kdStateGeti(KDint startidx, KDuint numidxs, KDint32* buffer);
KDint kdStateGetl(KDint startidx, KDuint numidxs, KDint64* buffer);
KDint kdStateGetf(KDint startidx, KDuint numidxs, KDfloat32* buffer);
KDint kdOutputSeti(KDint startidx, KDuint numidxs, const KDint32* buffer);
KDint kdOutputSetf(KDint startidx, KDuint numidxs, const KDfloat32* buffer);

// One input record of the layer's main window, the form kdTranslateInputEvent reads.
struct KDInputRecord
{
    KDint32 kind;    // 0 key down, 1 key up, 2 character, 3 button down, 4 button up, 5 move, 6 wheel
    KDint32 pointer; // 0..4
    KDint32 select;  // the pressed buttons (3-5), the wheel's value (6)
    KDint16 x;       // from the content area's top-left
    KDint16 y;
    KDuint32 code;   // the key code of Platform/AppKit's KeyCodes (0, 1), the character (2)
    KDint32 flags;   // carried along in key and character events
};

// A new event for the record, its user pointer the first argument, or null (an unknown kind or
// key, a pointer number past 4). A game key's own event is posted at once.
KDEvent* kdTranslateInputEvent(void* userptr, const KDInputRecord* record);

// ---- Time -----------------------------------------------------------------------------------

struct KDTm
{
    KDint32 tm_sec;
    KDint32 tm_min;
    KDint32 tm_hour;
    KDint32 tm_mday;
    KDint32 tm_mon;
    KDint32 tm_year;
    KDint32 tm_wday;
    KDint32 tm_yday;
};

// Monotonic nanoseconds; needs kdInitialize.
KDust kdGetTimeUST(void);
KDtime kdTime(KDtime* timep);
KDTm* kdGmtime_r(const KDtime* timep, KDTm* result);
KDTm* kdLocaltime_r(const KDtime* timep, KDTm* result);
KDust kdUSTAtEpoch(void);

// ---- Memory ---------------------------------------------------------------------------------

void* kdMalloc(KDsize size);
void kdFree(void* ptr);
void* kdRealloc(void* ptr, KDsize size);

// ---- Characters ------------------------------------------------------------------------------

// Latin-1 byte tests; anything outside 0..255 answers 0, and the case mappers return it as is.
KDint kdIsalnum(KDint c);
KDint kdIsalpha(KDint c);
KDint kdIsdigit(KDint c);
KDint kdIsxdigit(KDint c);
KDint kdIsupper(KDint c);
KDint kdIslower(KDint c);
KDint kdIsspace(KDint c);
KDint kdIsblank(KDint c);
KDint kdIscntrl(KDint c);
KDint kdIsprint(KDint c);
KDint kdIspunct(KDint c);
KDint kdIsgraph(KDint c);
KDint kdIsascii(KDint c);
KDint kdToupper(KDint c);
KDint kdTolower(KDint c);

// ---- Strings and memory ---------------------------------------------------------------------

// Bounded copies: 0, or KD_EINVAL (appends: KD_ERANGE) with the buffer left as documented.
KDint kdStrcpy_s(KDchar* buf, KDsize buflen, const KDchar* src);
KDint kdStrncpy_s(KDchar* buf, KDsize buflen, const KDchar* src, KDsize srclen);
KDint kdStrncat_s(KDchar* buf, KDsize buflen, const KDchar* src, KDsize srcmaxlen);
// *buflen in: buffer size; out: length + 1, or the buffer size when smaller. Size 0 only asks.
KDint kdCopyOut(KDchar* buf, KDsize* buflen, const KDchar* text, KDsize textlen);

KDsize kdStrlen(const KDchar* str);
KDsize kdStrnlen(const KDchar* str, KDsize maxlen);
KDint kdStrcmp(const KDchar* str1, const KDchar* str2);
KDint kdStrncmp(const KDchar* str1, const KDchar* str2, KDsize maxlen);
KDchar* kdStrchr(const KDchar* str, KDint ch);
KDchar* kdStrpbrk(const KDchar* str, const KDchar* accept);
KDchar* kdStrtok(KDchar* str, const KDchar* delim);
KDchar* kdStrstr(const KDchar* str, const KDchar* pattern);
KDint kdStrcasecmp(const KDchar* str1, const KDchar* str2);
KDint kdStrncasecmp(const KDchar* str1, const KDchar* str2, KDsize maxlen);

void* kdMemchr(const void* src, KDint byte, KDsize len);
KDint kdMemcmp(const void* src1, const void* src2, KDsize len);
void* kdMemcpy(void* buf, const void* src, KDsize len);
void* kdMemmove(void* buf, const void* src, KDsize len);
void* kdMemset(void* buf, KDint byte, KDsize len);
void kdMemswap(void* a, void* b, KDsize len);
void* kdMemmem(const void* haystack, KDsize haystacklen, const void* needle, KDsize needlelen);

// ---- Numbers --------------------------------------------------------------------------------

long kdStrtol(const KDchar* s, KDchar** endptr, KDint base);
unsigned long kdStrtoul(const KDchar* s, KDchar** endptr, KDint base);
KDfloat32 kdStrtof(const KDchar* s, KDchar** endptr);
// The length written, or -1 when the text and its zero byte do not fit (at most 12 bytes used).
KDssize kdLtostr(KDchar* buffer, KDsize buflen, KDint number);
KDssize kdUltostr(KDchar* buffer, KDsize buflen, KDuint number, KDint base);
// "%.9g"; the formatter's result.
KDssize kdFtostr(KDchar* buffer, KDsize buflen, KDfloat32 number);

KDint kdAbs(KDint i);
KDint kdRand(void);
void kdQsort(void* base, KDsize nmemb, KDsize size, KDint (*compar)(const void*, const void*));

KDfloat32 kdAcosf(KDfloat32 x);
KDfloat32 kdAsinf(KDfloat32 x);
KDfloat32 kdAtanf(KDfloat32 x);
KDfloat32 kdAtan2f(KDfloat32 y, KDfloat32 x);
KDfloat32 kdCosf(KDfloat32 x);
KDfloat32 kdSinf(KDfloat32 x);
KDfloat32 kdTanf(KDfloat32 x);
KDfloat32 kdExpf(KDfloat32 x);
KDfloat32 kdLogf(KDfloat32 x);
KDfloat32 kdPowf(KDfloat32 x, KDfloat32 y);
KDfloat32 kdSqrtf(KDfloat32 x);
KDfloat32 kdCeilf(KDfloat32 x);
KDfloat32 kdFloorf(KDfloat32 x);
KDfloat32 kdFmodf(KDfloat32 x, KDfloat32 y);
KDfloat32 kdFabsf(KDfloat32 x);
KDfloat32 kdInvsqrtf(KDfloat32 x);
// Half away from zero; NaN and infinities unchanged.
KDfloat32 kdRoundf(KDfloat32 x);
KDfloat32 kdInfinity(void);

KDuint32 kdHtonl(KDuint32 hostlong);
KDuint16 kdHtons(KDuint16 hostshort);
KDuint32 kdNtohl(KDuint32 netlong);
KDuint16 kdNtohs(KDuint16 netshort);

// ---- KDString -------------------------------------------------------------------------------

// An immutable text with a reference count: 0 wraps caller memory (not owned), -1 is allocated but
// not sealed yet, 1 or more is a heap string with that many holders. The empty string is null.
struct KDString
{
    const KDchar* chars;
    KDuint32 length;
    KDint32 refs;
};

KDint kdStringAlloc(KDsize length, KDchar** chars, KDString** string);
KDint kdStringSeal(KDString* string, KDString** out);
KDint kdStringCreate(const KDchar* chars, KDsize length, KDString** out);
KDint kdStringWrap(const KDchar* chars, KDsize length, KDString* storage, KDString** out);
KDint kdStringRetain(KDString* string, KDString** out);
KDint kdStringRelease(KDString* string);
void kdStringFree(KDString* string);
KDsize kdStringLength(const KDString* string);
const KDchar* kdStringChars(const KDString* string, KDsize* length);
KDint kdStringIsEmpty(const KDString* string);
KDint kdStringHasZero(const KDString* string, KDint* out);
KDint kdStringCompare(const KDString* a, const KDString* b, KDint* out);
KDint kdStringCopyOut(const KDString* string, KDchar* buf, KDsize* buflen);

// ---- Environment, locale, random bytes, links -------------------------------------------------

// The environment first, then the platform's own value (kdGetEnvironmentProperty).
const KDchar* kdGetenv(const KDchar* name);
// KD_APP_ID, KD_APP_NAME, KD_APP_PATH, KD_DATA_PATH, KD_CACHE_PATH, KD_ATTRIB_PLATFORM and the
// bundle's information entries; null for anything the platform does not know.
const KDchar* kdGetEnvironmentProperty(const KDchar* name);
// "name=value"; the text is copied.
KDint kdPutenv(const KDchar* string);
// "en", "pt_BR", ...: at most five characters; never null.
const KDchar* kdGetLocale(void);
KDint kdCryptoRandom(KDuint8* buffer, KDsize count);
// Opens a web or mail link on the main thread (other threads wait); -1 with KD_EINVAL for any
// other scheme.
KDint kdOpenURL(const KDchar* url);

// ---- Stubs of the socket and name-lookup group: they do nothing and answer 0 or null ----------

struct KDSocket;
struct KDSockaddr;
struct KDInAddr
{
    KDuint32 s_addr;
};

KDint kdNameLookup(KDint af, const KDchar* hostname, void* eventuserptr);
void kdNameLookupCancel(void* eventuserptr);
KDSocket* kdSocketCreate(KDint type, void* eventuserptr);
KDint kdSocketClose(KDSocket* socket);
KDint kdSocketBind(KDSocket* socket, const KDSockaddr* addr, KDboolean reuse);
KDint kdSocketGetName(KDSocket* socket, KDSockaddr* addr);
KDint kdSocketConnect(KDSocket* socket, const KDSockaddr* addr);
KDint kdSocketListen(KDSocket* socket, KDint backlog);
KDSocket* kdSocketAccept(KDSocket* socket, KDSockaddr* addr, void* eventuserptr);
KDint kdSocketSend(KDSocket* socket, const void* buf, KDint len);
KDint kdSocketSendTo(KDSocket* socket, const void* buf, KDint len, const KDSockaddr* addr);
KDint kdSocketRecv(KDSocket* socket, void* buf, KDint len);
KDint kdSocketRecvFrom(KDSocket* socket, void* buf, KDint len, KDSockaddr* addr);
KDuint32 kdInetAton(const KDchar* cp, KDuint32* inp);
const KDchar* kdInetNtop(KDuint af, const void* src, KDchar* dst, KDsize cnt);
