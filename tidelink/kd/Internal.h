#pragma once

// Pieces the layer's own parts share; outside it only the library's page bridge uses the link rule.

#include "tidelink/kd/kd.h"

#include <string>

class KDWindow;
class KDWebWindow;

namespace kd
{

// Runs the call on the main thread and waits for it (at once when already there). False when the
// main queue is shut and the call did not run; the caller is never left waiting.
bool RunOnMainAndWait(void (*func)(void*), void* arg);

// Frees a thread's event queue when its thread ends; set by the event queue once it exists.
extern void (*g_freeEventQueue)(KDEventQueue* queue);

// The monotonic clock's ratio, reduced by its greatest common divisor.
void ReduceTimebase();
// Stein's binary greatest common divisor; a | b when either is 0.
KDuint32 BinaryGcd(KDuint32 a, KDuint32 b);

} // namespace kd

namespace kd
{

// The web window of the web-view backend, not initialised yet.
KDWebWindow* MakeWebWindow(KDWindow* parent);
// Drops the web views' cached responses; main thread only.
void ClearWebCache();

// Empties the locale cache, so that the next kdGetLocale reads the environment again (tests).
void ForgetLocale();

// Links the desktop may open: http, https and mailto, any case.
bool OpenableScheme(const KDchar* url);

// The file URL a web view shows for a layer path (a folder's ends in "/"); empty when the path
// has no native place.
std::string LayerFileURL(const KDchar* path);

} // namespace kd
