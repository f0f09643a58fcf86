// The WebKitGTK backend: one transparent, undecorated, keep-above GTK window follows the game's
// window and holds the views; GTK's main context is pumped on every turn of the run loop.
#include "Platform/WebKit/Backends.h"

#include "Platform/AppKit/CocoaCoordinates.h"
#include "Platform/AppKit/NSScreen.h"
#include "Platform/AppKit/NSWindow.h"
#include "Platform/Foundation/NSRunLoop.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

namespace webkit
{
namespace gtk
{
namespace
{

// Forwards console lines of the page to the view's delegate; pages cannot tell it from a console.
constexpr const char* kConsoleScript = R"((function () {
  const post = (text) => { try { window.webkit.messageHandlers.kdconsole.postMessage(text); } catch (e) {} };
  for (const name of ['log', 'info', 'warn', 'error', 'debug']) {
    const original = console[name];
    console[name] = function (...args) { post(args.map(String).join(' ')); return original.apply(console, args); };
  }
})();)";

// Both are made by the first call of Context() and kept until the process ends. ClearCache() reads
// g_context directly, so it has to allow for null as long as no view has been made.
WebKitWebContext* g_context = nullptr;
WebKitWebsiteDataManager* g_dataManager = nullptr;

// Runs what GTK has pending without blocking: FALSE makes an iteration return at once, and the
// loop ends early when one finds nothing to do. Whatever is left after 64 iterations waits for the
// next turn of the run loop.
void Pump()
{
    // Bounded, so that a page that keeps GTK busy cannot hold the game's frame.
    for (int i = 0; i < 64 && g_main_context_iteration(nullptr, FALSE); ++i)
    {
    }
}

// Made on first use, so the storage path in the preferences counts only as it stands when the
// first view is built. Views with a session of their own share this one context, and with it the
// cache that ClearCache() empties.
WebKitWebContext* Context()
{
    if (g_context)
        return g_context;
    const WebPreferences& preferences = StandardPreferences();
    // With no path set, the first null ends the property list at once and WebKit picks its own
    // directories.
    g_dataManager = preferences.localStoragePath.empty()
                        ? webkit_website_data_manager_new(nullptr, nullptr)
                        : webkit_website_data_manager_new("local-storage-directory",
                                                          preferences.localStoragePath.c_str(), nullptr);
    g_context = webkit_web_context_new_with_website_data_manager(g_dataManager);
    return g_context;
}

// Reads the preferences anew for each view with its own session, unlike Context(), so a change
// applies to views made later. The caller owns the returned reference and drops it once the web
// view holds its own.
WebKitSettings* MakeSettings()
{
    const WebPreferences& preferences = StandardPreferences();
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_enable_javascript(settings, preferences.javaScript);
    // One preference governs both kinds of page storage, so they are on or off together.
    webkit_settings_set_enable_html5_local_storage(settings, preferences.localStorage);
    webkit_settings_set_enable_html5_database(settings, preferences.localStorage);
    // A local page reads no other file and reaches no other origin.
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    // Console lines reach the delegate through kConsoleScript and OnConsole(), so WebKit does not
    // print them as well.
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    return settings;
}

class GtkView;
// Holds the live views without owning them; the constructor adds and the destructor removes. The
// vector is never deleted, so a view destroyed while the process exits still finds it.
// GtkHost::follow() walks it to learn which parts of the window to keep.
std::vector<GtkView*>& Views()
{
    static auto* views = new std::vector<GtkView*>;
    return *views;
}

// Wraps one WebKit web view in an overlay that also carries the spinner, and turns the web view's
// signals into delegate calls. Containers are given the overlay, while loading and scripts go to
// the web view. The signal handlers are static and get this as their data, so they must be
// disconnected before the object goes away.
class GtkView final : public WebView
{
public:
    // A view of its own session, or one sharing the opener's (window.open).
    explicit GtkView(const NSRect& frame, GtkView* related = nullptr) : m_frame(frame)
    {
        // The related view has to be named at construction, hence g_object_new. This branch makes
        // no settings or content manager, and m_content stays null.
        if (related)
            m_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", related->m_view, nullptr));
        else
        {
            WebKitUserContentManager* content = webkit_user_content_manager_new();
            // Connected before the handler is registered, so that no message can arrive unheard.
            // The name kdconsole must be the same in the signal detail, in the registration and in
            // kConsoleScript.
            g_signal_connect(content, "script-message-received::kdconsole", G_CALLBACK(OnConsole), this);
            webkit_user_content_manager_register_script_message_handler(content, "kdconsole");
            // Injected at document start, so the console functions are already wrapped when the
            // page's own first script runs, and into all frames, so that lines from embedded pages
            // arrive too.
            WebKitUserScript* script = webkit_user_script_new(kConsoleScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                              WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr,
                                                              nullptr);
            webkit_user_content_manager_add_script(content, script);
            webkit_user_script_unref(script);
            WebKitSettings* settings = MakeSettings();
            m_widget = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", Context(), "settings", settings,
                                               "user-content-manager", content, nullptr));
            // The web view took its own references to both, so these are dropped. m_content stays
            // valid for as long as the web view lives, which the destructor relies on.
            g_object_unref(settings);
            g_object_unref(content);
            m_content = content;
        }
        m_view = WEBKIT_WEB_VIEW(m_widget);
        // New widgets come with a floating reference that the first container would take over.
        // Sinking it makes this object an owner, so the widget outlives its removal from a
        // container until the destructor lets go.
        g_object_ref_sink(m_widget);
        gtk_drag_dest_unset(m_widget);
        gtk_drag_source_unset(m_widget);
        g_signal_connect(m_view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
        g_signal_connect(m_view, "load-changed", G_CALLBACK(OnLoadChanged), this);
        g_signal_connect(m_view, "load-failed", G_CALLBACK(OnLoadFailed), this);
        g_signal_connect(m_view, "notify::title", G_CALLBACK(OnTitle), this);
        g_signal_connect(m_view, "context-menu", G_CALLBACK(OnContextMenu), this);
        g_signal_connect(m_view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
        g_signal_connect(m_view, "create", G_CALLBACK(OnCreate), this);
        g_signal_connect(m_view, "ready-to-show", G_CALLBACK(OnReadyToShow), this);

        m_overlay = gtk_overlay_new();
        g_object_ref_sink(m_overlay);
        gtk_container_add(GTK_CONTAINER(m_overlay), m_widget);
        m_spinner = gtk_spinner_new();
        gtk_widget_set_size_request(m_spinner, 18, 18);
        gtk_widget_set_halign(m_spinner, GTK_ALIGN_CENTER);
        gtk_widget_set_valign(m_spinner, GTK_ALIGN_CENTER);
        // A gtk_widget_show_all() on a container leaves the spinner alone, so that UpdateSpinner()
        // alone decides when it is seen.
        gtk_widget_set_no_show_all(m_spinner, TRUE);
        gtk_overlay_add_overlay(GTK_OVERLAY(m_overlay), m_spinner);
        gtk_widget_set_size_request(m_overlay, static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
        // A new view starts out visible inside its container; whether it reaches the screen then
        // depends on the window that holds it.
        gtk_widget_show(m_widget);
        gtk_widget_show(m_overlay);
        Views().push_back(this);
    }

    ~GtkView() override
    {
        // Off the list first, then deaf to signals, and only then is loading stopped: stopping a
        // running load reports a failure, which would otherwise call the delegate with a view that
        // is half destroyed.
        auto& views = Views();
        views.erase(std::remove(views.begin(), views.end(), this), views.end());
        g_signal_handlers_disconnect_by_data(m_view, this);
        if (m_content)
            g_signal_handlers_disconnect_by_data(m_content, this);
        webkit_web_view_stop_loading(m_view);
        // The overlay is taken out of its window or fixed container while both still exist. The
        // references held here keep both widgets valid through the calls, and are released last.
        if (GtkWidget* parent = gtk_widget_get_parent(m_overlay))
            gtk_container_remove(GTK_CONTAINER(parent), m_overlay);
        gtk_widget_destroy(m_overlay);
        g_object_unref(m_overlay);
        g_object_unref(m_widget);
    }

    GtkWidget* widget() const { return m_overlay; }
    WebKitWebView* view() const { return m_view; }

    void loadHTMLString(const std::string& html) override { webkit_web_view_load_html(m_view, html.c_str(), nullptr); }
    void loadRequest(const std::string& url) override { webkit_web_view_load_uri(m_view, url.c_str()); }
    bool canGoBack() const override { return webkit_web_view_can_go_back(m_view); }
    bool canGoForward() const override { return webkit_web_view_can_go_forward(m_view); }
    void goBack() override { webkit_web_view_go_back(m_view); }
    void goForward() override { webkit_web_view_go_forward(m_view); }
    // Empty when the page has no title, which is different from a title that is an empty string.
    std::optional<std::string> mainFrameTitle() const override
    {
        const gchar* title = webkit_web_view_get_title(m_view);
        return title ? std::optional<std::string>(title) : std::nullopt;
    }
    std::string mainFrameURL() const override
    {
        const gchar* uri = webkit_web_view_get_uri(m_view);
        return uri ? uri : "";
    }
    // Sends the script off without waiting and without a callback; its result and its errors are
    // dropped. Use evaluateScriptForResult() when the answer matters.
    void evaluateScript(const std::string& script) override
    {
        webkit_web_view_evaluate_javascript(m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    }
    // Makes an asynchronous call look synchronous by running GTK's main context until the callback
    // has set done. Other GTK signals are delivered during the wait, so delegate methods can run
    // before this returns. Wait lives on this stack frame, so the function must not leave before
    // the callback has written to it.
    std::optional<std::string> evaluateScriptForResult(const std::string& script) override
    {
        struct Wait
        {
            bool done = false;
            std::optional<std::string> result;
        } wait;
        webkit_web_view_evaluate_javascript(
            m_view, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
            [](GObject* source, GAsyncResult* result, gpointer data) {
                auto* w = static_cast<Wait*>(data);
                GError* error = nullptr;
                JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
                // A script that throws gives no value but an error, and the result stays empty.
                if (value)
                {
                    // Undefined and null count as no result. Other values are turned into text: 1
                    // + 1 gives "2", and an empty string gives a result that is present but empty.
                    if (!jsc_value_is_undefined(value) && !jsc_value_is_null(value))
                    {
                        gchar* text = jsc_value_to_string(value);
                        if (text)
                            w->result = text;
                        g_free(text);
                    }
                    g_object_unref(value);
                }
                if (error)
                    g_error_free(error);
                // Set on both the success and the error path; a path that left it out would keep
                // the loop below waiting for ever.
                w->done = true;
            },
            &wait);
        // The answer comes from the web process; a crashed one answers with an error.
        while (!wait.done)
            g_main_context_iteration(nullptr, TRUE);
        return wait.result;
    }
    // Applied to the current page at once; OnLoadChanged() repeats it for later pages while
    // scrolling is off.
    void setScrollingEnabled(bool enabled) override
    {
        m_scrolling = enabled;
        ApplyScrolling();
    }
    bool scrollingEnabled() const override { return m_scrolling; }
    void setFrame(const NSRect& frame) override;
    NSRect frame() const override { return m_frame; }
    // Only the overlay changes here. The host's window is cut to match by the next follow(), which
    // leaves hidden views out of its shape.
    void setHidden(bool hidden) override
    {
        if (hidden)
            gtk_widget_hide(m_overlay);
        else
            gtk_widget_show(m_overlay);
    }
    bool isHidden() const override { return !gtk_widget_get_visible(m_overlay); }
    void setProgressIndicator(bool present) override
    {
        m_indicator = present;
        UpdateSpinner();
    }
    bool hasProgressIndicator() const override { return m_indicator; }
    // Says what the spinner should show from two independent facts: the caller asked for an
    // indicator, and a load is running. UpdateSpinner() must be called after either one changes.
    bool progressIndicatorVisible() const override { return m_indicator && m_loading; }

private:
    // WebKitGTK has no switch for it: the page's own overflow, set again on every new page.
    void ApplyScrolling()
    {
        // Setting the inline style to an empty string removes it, so the page's own style sheet
        // decides again. Setting it to auto would override a page that hides its overflow itself.
        static const std::string off = "document.documentElement.style.overflow='hidden'";
        static const std::string on = "document.documentElement.style.overflow=''";
        evaluateScript(m_scrolling ? on : off);
    }

    void UpdateSpinner()
    {
        if (progressIndicatorVisible())
        {
            gtk_widget_show(m_spinner);
            gtk_spinner_start(GTK_SPINNER(m_spinner));
        }
        else
        {
            // Stopped as well as hidden, so that no animation goes on behind the page.
            gtk_spinner_stop(GTK_SPINNER(m_spinner));
            gtk_widget_hide(m_spinner);
        }
    }

    // Asks the delegate about navigations. FALSE leaves the decision to WebKit, which is what
    // happens for new windows, for responses and when there is no delegate; TRUE says that it has
    // been made here. The view is not touched after the delegate has answered, only the decision
    // is.
    static gboolean OnDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION || !self->delegate())
            return FALSE;
        WebKitNavigationAction* action =
            webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        const gchar* uri = request ? webkit_uri_request_get_uri(request) : nullptr;
        if (self->delegate()->decidePolicyForNavigation(*self, uri ? uri : ""))
            webkit_policy_decision_use(decision);
        else
            webkit_policy_decision_ignore(decision);
        return TRUE;
    }

    // Keeps the loading state for the spinner and reports start and finish. The steps between
    // them, such as a redirect or the commit, are passed over.
    static void OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        if (event == WEBKIT_LOAD_STARTED)
        {
            self->m_loading = true;
            self->UpdateSpinner();
            if (self->delegate())
                self->delegate()->didStartProvisionalLoad(*self);
        }
        else if (event == WEBKIT_LOAD_FINISHED)
        {
            self->m_loading = false;
            self->UpdateSpinner();
            // A new document starts without the inline style that an earlier one was given. With
            // scrolling on there is nothing to set.
            if (!self->m_scrolling)
                self->ApplyScrolling();
            // WebKit also reports a finish after a failed load. The flag left by OnLoadFailed() is
            // taken and cleared here, so a load that failed gives didFailLoad without a
            // didFinishLoad after it, and the next load starts with a clear flag.
            const bool failed = std::exchange(self->m_failed, false);
            // Last: the delegate may close the view.
            if (self->delegate() && !failed)
                self->delegate()->didFinishLoad(*self);
        }
    }

    // Translates the GLib error into a WebError and hands it to the delegate. The spinner is not
    // handled here, since the finish that follows a failure turns it off in OnLoadChanged().
    static gboolean OnLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar*, GError* error, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        // Built first with a fallback text and, without an error, code 0. The branches below then
        // fill in the domain, and the two known cases also replace the code while keeping this
        // description.
        WebError failure{"", error ? error->code : 0, error && error->message ? error->message : "The page failed."};
        // In the codes the layer knows them by.
        if (error && error->domain == WEBKIT_NETWORK_ERROR && error->code == WEBKIT_NETWORK_ERROR_CANCELLED)
            failure = {kURLErrorDomain, kURLErrorCancelled, failure.description};
        else if (error && error->domain == WEBKIT_POLICY_ERROR &&
                 error->code == WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)
            failure = {kWebKitErrorDomain, kWebKitErrorFrameLoadInterruptedByPolicyChange, failure.description};
        else if (error)
            failure.domain = g_quark_to_string(error->domain);
        // Has to be set before the delegate is called, because the delegate may close the view and
        // the object must not be written to after that.
        self->m_failed = true;
        // No error page of WebKit's own: the delegate decides.
        if (self->delegate())
            self->delegate()->didFailLoad(*self, failure);
        return TRUE;
    }

    // The property also changes when a title is taken away, as when a new page begins; the
    // delegate is called only when there is a title to report.
    static void OnTitle(WebKitWebView*, GParamSpec*, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        if (self->delegate())
            if (const std::optional<std::string> title = self->mainFrameTitle())
                self->delegate()->didReceiveTitle(*self, *title);
    }

    // TRUE tells WebKit that the menu has been dealt with, so none opens.
    static gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer)
    {
        return TRUE;
    }

    // Only alerts reach the delegate. A confirm is answered with false, as if the user had
    // cancelled, and TRUE keeps WebKit from opening a dialog of its own for these and for the
    // other types.
    static gboolean OnScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_ALERT && self->delegate())
            self->delegate()->runJavaScriptAlert(*self, webkit_script_dialog_get_message(dialog));
        else if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM)
            webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
        return TRUE;
    }

    // Answers window.open with the web view the delegate made; null refuses the new window. The
    // web view itself is returned, not the overlay around it, because WebKit loads the new page
    // into it. A view of another backend fails the cast and counts as refused.
    static GtkWidget* OnCreate(WebKitWebView*, WebKitNavigationAction*, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        WebView* opened = self->delegate() ? self->delegate()->createWebView(*self) : nullptr;
        auto* view = dynamic_cast<GtkView*>(opened);
        return view ? GTK_WIDGET(view->m_view) : nullptr;
    }

    // Runs on the new view, once WebKit knows the size the page asked for.
    static void OnReadyToShow(WebKitWebView* view, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        if (!self->delegate())
            return;
        GdkRectangle asked{};
        webkit_window_properties_get_geometry(webkit_web_view_get_window_properties(view), &asked);
        // The size is passed on before the window is shown, and only if both sides were given: a
        // page asking for 640 by 480 leads to webViewSetSize and then webViewShow, one that gives
        // only a width goes straight to webViewShow.
        if (asked.width > 0 && asked.height > 0)
            self->delegate()->webViewSetSize(*self, NSMakeSize(asked.width, asked.height));
        self->delegate()->webViewShow(*self);
    }

    // Receives the single string that kConsoleScript joined from the arguments. The text belongs
    // to this function and is freed after the delegate has returned.
    static void OnConsole(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data)
    {
        auto* self = static_cast<GtkView*>(data);
        JSCValue* value = webkit_javascript_result_get_js_value(result);
        gchar* text = value ? jsc_value_to_string(value) : nullptr;
        if (text && self->delegate())
            self->delegate()->addMessageToConsole(*self, text);
        g_free(text);
    }

    // Used as it stands for the position in GTK's fixed container, so its origin counts from the
    // top left of the host's content, with no flip of the y axis.
    NSRect m_frame;
    GtkWidget* m_widget = nullptr;
    WebKitWebView* m_view = nullptr;
    // Not an owned reference, and null for a view that shares its opener's session.
    WebKitUserContentManager* m_content = nullptr;
    GtkWidget* m_overlay = nullptr;
    GtkWidget* m_spinner = nullptr;
    bool m_scrolling = true;
    bool m_indicator = false;
    bool m_loading = false;
    // Carries a failure from OnLoadFailed() to the finish that comes after it.
    bool m_failed = false;
};

class GtkHost;
// The live hosts, not owned, kept like Views(). The run loop hook and KeepHostsAbove() reach the
// hosts through this list.
std::vector<GtkHost*>& Hosts()
{
    static auto* hosts = new std::vector<GtkHost*>;
    return *hosts;
}

// Paints the window fully clear. The SOURCE operator replaces the pixels, where the default one
// would blend a clear colour over them and change nothing. FALSE lets GTK go on to draw the views
// on top.
gboolean ClearBackground(GtkWidget*, cairo_t* cr, gpointer)
{
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    return FALSE;
}

// One window laid over the whole content area of the parent, with the views at fixed positions
// inside it. follow() does the work of keeping place, visibility and shape in step with the
// parent, and has to run again whenever any of these may have changed.
class GtkHost final : public WebWindow
{
public:
    explicit GtkHost(NSWindow* parent) : m_parent(parent)
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // GTK holds its own reference to a top-level window; this second one keeps the object
        // valid until the destructor has finished with it.
        g_object_ref_sink(m_window);
        gtk_window_set_decorated(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_skip_taskbar_hint(GTK_WINDOW(m_window), TRUE);
        gtk_window_set_skip_pager_hint(GTK_WINDOW(m_window), TRUE);
        gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
        // The keyboard stays with the game: were the host to take it, the game's window would lose
        // the focus and the game would take itself for inactive while a page shows over it.
        gtk_window_set_accept_focus(GTK_WINDOW(m_window), FALSE);
        gtk_window_set_focus_on_map(GTK_WINDOW(m_window), FALSE);
        // Keeps GTK from painting the theme's background, which would cover what lies below before
        // ClearBackground() runs.
        gtk_widget_set_app_paintable(m_window, TRUE);
        // An alpha channel is needed for clear pixels and must be chosen before the window is
        // realized. Where the screen offers none the default visual stays, and the shape set in
        // follow() still cuts the window down to its views.
        if (GdkVisual* rgba = gdk_screen_get_rgba_visual(gtk_widget_get_screen(m_window)))
            gtk_widget_set_visual(m_window, rgba);
        g_signal_connect(m_window, "draw", G_CALLBACK(ClearBackground), nullptr);
        m_fixed = gtk_fixed_new();
        gtk_container_add(GTK_CONTAINER(m_window), m_fixed);
        gtk_widget_show(m_fixed);
        // From here on the run loop hook calls follow() on every turn. The call below already
        // places and cuts the window, but leaves it hidden because show() has not been called.
        Hosts().push_back(this);
        follow();
    }
    ~GtkHost() override
    {
        // Leaves the list first, so that the hook cannot reach a host whose window is gone.
        auto& hosts = Hosts();
        hosts.erase(std::remove(hosts.begin(), hosts.end(), this), hosts.end());
        if (m_shape)
            cairo_region_destroy(m_shape);
        gtk_widget_destroy(m_window);
        g_object_unref(m_window);
    }

    // The parent alone decides the place and size, so setFrame() has no effect on a host. The
    // window has no decoration, so there is no title to keep either.
    NSRect frame() const override { return ParentContentRect(m_parent); }
    void setFrame(const NSRect&) override {}
    void setTitle(const std::string&) override {}
    std::string title() const override { return {}; }
    // Follows at once instead of waiting for the next turn, so the window appears already in its
    // place.
    void show() override
    {
        m_shown = true;
        follow();
    }
    // Shown as the caller asked: the host may be off the screen meanwhile with its parent.
    bool isVisible() const override { return m_shown; }
    // Only hides the window; the views stay in it and show() brings it back.
    void close() override
    {
        m_shown = false;
        gtk_widget_hide(m_window);
    }
    // The caller owns the view, while the container holds only a reference to its overlay. The
    // view takes itself out of the container when it is destroyed.
    std::unique_ptr<WebView> makeWebView(const NSRect& frame) override
    {
        auto view = std::make_unique<GtkView>(frame);
        gtk_fixed_put(GTK_FIXED(m_fixed), view->widget(), static_cast<int>(frame.origin.x),
                      static_cast<int>(frame.origin.y));
        return view;
    }
    WebView* contentView() override { return nullptr; }

    GtkWidget* fixed() const { return m_fixed; }
    void keepAbove(bool above) { gtk_window_set_keep_above(GTK_WINDOW(m_window), above); }

    // Over the parent's content area, and on the screen only while the parent is: a page must not
    // stay over the desktop, nor keep painting, while the game is minimised or hidden.
    void follow()
    {
        // The request and the parent's state are kept apart: when the parent is minimised this
        // turns false while m_shown stays true, so the page comes back with the parent without
        // another show().
        const bool onScreen = m_shown && m_parent->isVisible();
        if (onScreen != bool(gtk_widget_get_visible(m_window)))
        {
            if (onScreen)
                gtk_widget_show(m_window);
            else
                gtk_widget_hide(m_window);
        }
        const NSRect content = ParentContentRect(m_parent);
        // AppKit counts y upwards from the bottom of the screen, SDL and GTK downwards from the
        // top, so the rectangle is flipped before it is compared and used.
        const SDL_Rect rect = appkit::RectToSDL(content, NSScreen::flipY());
        if (rect.x != m_placed.x || rect.y != m_placed.y)
            gtk_window_move(GTK_WINDOW(m_window), rect.x, rect.y);
        // Moves and resizes are sent only on a change, since this runs on every turn. GTK takes no
        // size below 1, and a parent that is no longer a window gives a zero rectangle, which
        // leaves the size as it was.
        if ((rect.w != m_placed.w || rect.h != m_placed.h) && rect.w > 0 && rect.h > 0)
            gtk_window_resize(GTK_WINDOW(m_window), rect.w, rect.h);
        m_placed = rect;
        cairo_region_t* region = cairo_region_create();
        for (GtkView* view : Views())
        {
            // The list holds the views of all windows. Those in other hosts or in sub-windows have
            // another container, and hidden ones must leave no area that catches clicks.
            if (gtk_widget_get_parent(view->widget()) != m_fixed || view->isHidden())
                continue;
            const NSRect f = view->frame();
            const cairo_rectangle_int_t r{static_cast<int>(f.origin.x), static_cast<int>(f.origin.y),
                                          static_cast<int>(f.size.width), static_cast<int>(f.size.height)};
            cairo_region_union_rectangle(region, &r);
        }
        // The window is only where its views are: without a compositor its clear parts would show
        // black over the game, and clicks there belong to the game.
        if (!m_shape || !cairo_region_equal(region, m_shape))
        {
            gtk_widget_shape_combine_region(m_window, region);
            gtk_widget_input_shape_combine_region(m_window, region);
            // After the swap m_shape owns the new region and region holds the old one, or null on
            // the first pass. Without a swap region is still the new duplicate. Either way exactly
            // one is freed below.
            std::swap(region, m_shape);
        }
        if (region)
            cairo_region_destroy(region);
    }

private:
    // Not owned. follow() calls it directly while the host is shown, so the parent must stay alive
    // for that time.
    NSWindow* m_parent;
    GtkWidget* m_window = nullptr;
    GtkWidget* m_fixed = nullptr;
    bool m_shown = false;
    // The last rectangle applied. The negative start differs from the parent's size, so the first
    // one is taken over.
    SDL_Rect m_placed{-1, -1, -1, -1};
    cairo_region_t* m_shape = nullptr;
};

// Only a view inside a host has a position to change; in a sub-window the view fills the window,
// and only its size request is set. The host's shape catches up on the next follow().
void GtkView::setFrame(const NSRect& frame)
{
    m_frame = frame;
    if (GtkWidget* parent = gtk_widget_get_parent(m_overlay); parent && GTK_IS_FIXED(parent))
        gtk_fixed_move(GTK_FIXED(parent), m_overlay, static_cast<int>(frame.origin.x), static_cast<int>(frame.origin.y));
    gtk_widget_set_size_request(m_overlay, static_cast<int>(frame.size.width), static_cast<int>(frame.size.height));
}

// A window of its own for a page opened by another page. It owns its single view, which shares the
// opener's session, and is placed and sized by its own frame, not by a parent.
class GtkSubWindow final : public WebWindow
{
public:
    GtkSubWindow(const NSRect& frame, GtkView& opener)
        : m_content(std::make_unique<GtkView>(NSMakeRect(0, 0, frame.size.width, frame.size.height), &opener))
    {
        m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        g_object_ref_sink(m_window);
        gtk_window_set_keep_above(GTK_WINDOW(m_window), TRUE);
        GdkGeometry hints{};
        // The window itself does not get smaller than this. After setFrame() with 200 by 100 it is
        // still 400 by 300, while frame() gives back 200 by 100.
        hints.min_width = 400;
        hints.min_height = 300;
        gtk_window_set_geometry_hints(GTK_WINDOW(m_window), nullptr, &hints, GDK_HINT_MIN_SIZE);
        gtk_container_add(GTK_CONTAINER(m_window), m_content->widget());
        m_content->setProgressIndicator(true);
        g_signal_connect(m_window, "focus-out-event", G_CALLBACK(OnFocusOut), this);
        g_signal_connect(m_window, "delete-event", G_CALLBACK(OnDelete), this);
        setFrame(frame);
    }
    ~GtkSubWindow() override
    {
        // Handlers go first, since a closing window can lose the focus and would call onResignKey
        // on an object being destroyed. The view goes next, while the window it has to leave still
        // exists.
        g_signal_handlers_disconnect_by_data(m_window, this);
        m_content.reset();
        gtk_widget_destroy(m_window);
        g_object_unref(m_window);
    }

    // The frame last asked for; moves and resizes by the user are not read back.
    NSRect frame() const override { return m_frame; }
    void setFrame(const NSRect& frame) override
    {
        m_frame = frame;
        const SDL_Rect rect = appkit::RectToSDL(frame, NSScreen::flipY());
        gtk_window_move(GTK_WINDOW(m_window), rect.x, rect.y);
        gtk_window_resize(GTK_WINDOW(m_window), std::max(rect.w, 1), std::max(rect.h, 1));
    }
    void setTitle(const std::string& title) override { gtk_window_set_title(GTK_WINDOW(m_window), title.c_str()); }
    std::string title() const override
    {
        const gchar* title = gtk_window_get_title(GTK_WINDOW(m_window));
        return title ? title : "";
    }
    void show() override
    {
        gtk_widget_show(m_window);
        gtk_window_present(GTK_WINDOW(m_window));
    }
    bool isVisible() const override { return gtk_widget_get_visible(m_window); }
    void close() override { gtk_widget_hide(m_window); }
    // A sub-window has just the view from its constructor, reached through contentView().
    std::unique_ptr<WebView> makeWebView(const NSRect&) override { return nullptr; }
    WebView* contentView() override { return m_content.get(); }

private:
    // Reports the loss of focus to whoever set onResignKey and touches nothing of the window
    // afterwards. FALSE lets GTK carry on with its own handling.
    static gboolean OnFocusOut(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<GtkSubWindow*>(data);
        if (self->onResignKey)
            self->onResignKey();
        return FALSE;
    }
    // The close button is reported like a loss of focus. TRUE keeps GTK from destroying the
    // window, which this object still owns and would go on using.
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data)
    {
        auto* self = static_cast<GtkSubWindow*>(data);
        if (self->onResignKey)
            self->onResignKey();
        return TRUE;
    }

    NSRect m_frame;
    GtkWidget* m_window = nullptr;
    std::unique_ptr<GtkView> m_content;
};

} // namespace

// Must come before any view or window is made. The environment, the display backend and the locale
// are set ahead of gtk_init_check(), which is where GTK acts on them. A value already in the
// environment is left as it is.
bool Init()
{
    // The views run without GPU compositing: there is no GPU here to share.
    setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    // The game's window is an X11 one; the host must be on the same server to follow it.
    gdk_set_allowed_backends("x11");
    // GTK would switch the whole process to the user's locale: numbers the game prints and reads
    // would change their decimal point.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr))
        return false;
    // The hosts follow before GTK is pumped, so their moves are handled in the same turn. Pumping
    // also has to stay outside the loop: it can run delegate calls that make or destroy hosts,
    // which would change the list while it is being walked.
    NSRunLoop::currentRunLoop().addTurnHook([] {
        for (GtkHost* host : Hosts())
            host->follow();
        Pump();
    });
    return true;
}

std::unique_ptr<WebWindow> MakeHostWindow(NSWindow* parent)
{
    if (!parent)
        return nullptr;
    return std::make_unique<GtkHost>(parent);
}

// The new view must be related to a view of this backend, so an opener of another kind gives null.
std::unique_ptr<WebWindow> MakeSubWindow(const NSRect& frame, WebView& opener)
{
    auto* view = dynamic_cast<GtkView*>(&opener);
    if (!view)
        return nullptr;
    return std::make_unique<GtkSubWindow>(frame, *view);
}

// Without a context no view has loaded anything yet, and none is made just to be cleared.
void ClearCache()
{
    if (g_context)
        webkit_web_context_clear_cache(g_context);
}

void KeepHostsAbove(bool above)
{
    for (GtkHost* host : Hosts())
        host->keepAbove(above);
}

} // namespace gtk
} // namespace webkit
