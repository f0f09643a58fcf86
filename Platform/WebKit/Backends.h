#pragma once

// What the backends share and what the front end asks of each.

#include "Platform/WebKit/WebView.h"

namespace webkit
{

// The parent's content rectangle while it is still one of the application's windows, else zero.
NSRect ParentContentRect(NSWindow* parent);
// One "webkit: ..." line on the error output.
void Log(const std::string& line);

namespace headless
{
std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent);
std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& opener);
void ClearCache();
} // namespace headless

#if CORVANE_HAVE_WEBKITGTK
namespace gtk
{
// Opens the display; false when GTK cannot run here.
bool Init();
std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent);
std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& opener);
void ClearCache();
// Lowers or raises every host window (modal boxes come in front of them while lowered).
void KeepHostsAbove(bool above);
} // namespace gtk
#endif

} // namespace webkit
