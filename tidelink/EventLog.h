#pragma once

// The event log: short events in a call form such as "active(true)", handed to the pages, printed
// and appended with a UTC time stamp to "data/tidelink.log". The report job moves that file to
// "data/tidelink.log.0" and posts it to the service; an event starting "!" asks for a report at
// once.

#include "tidelink/Context.h"

namespace tidelink
{

// Usable from any thread; only the owner thread's events reach the pages.
void LogEvent(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Queues the report job unless it is queued already.
void QueueReport();

// Splits "name(a, 'b, c')" into its name and at most ten arguments: quotes keep spaces and commas
// and are dropped. The texts live in storage (at least as long as the event); the entry after the
// last argument has a null name. Returns the count.
int SplitEvent(const char* event, char* storage, KDsize storageSize, const char*& name, TEventArg (&args)[11]);

// The rotated backlog never grows past this: the oldest whole lines go first.
constexpr KDsize kMaxReportBacklog = 1u << 20;

} // namespace tidelink
