// WebKit starts a web process (bubblewrap, the D-Bus proxy, WebKit's own
// start-up) only when a page first needs one, and starting it costs more than
// everything the start does before its first page. So the browser's process
// is asked for as soon as its view is made (once MainWindow has been
// painted), by a message to the view's page that no one there listens to:
// that loads nothing, sends nothing, adds nothing to the history, leaves the
// ready state alone, and, unlike a script, makes no JavaScript world in the
// web process (its engine, several MiB, then stays untouched on pages without
// scripts). The shortcut and the status fetch then go on while the process
// starts, and the first navigation finds it ready.
//
// Asked for before the window is on the screen, the launch would hold it up:
// WebKit spends a good part of it on this thread (most of it loading and
// starting the graphics driver), and the rest keeps the other processor busy.
#include "platform/linux/webkit_start.h"
#include "platform/linux/object_data_keys.h"

#include "platform/browser_events.h"
#include "platform/start_trace.h"

namespace platform::gtk {

namespace {

// The time the dynamic loader takes for the program's libraries shows as the
// time from exec to this mark (WebKit's come later, with the browser's view).
const bool loaded_traced = (TraceStart("program loaded"), true);

// While its web process starts, drawing the view would make WebKit wait on
// this thread for the process's first picture, up to half a second at a
// time, and the process may itself be waiting for this thread meanwhile (the
// loading indicator over the browser redraws it). The view shows its blank
// document's white until the process is up.
gboolean DrawWhileStarting(GtkWidget* web_view, cairo_t* cr, gpointer) {
  if (!g_object_get_data(G_OBJECT(web_view), kWebProcessStartingKey)) return FALSE;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  return TRUE;
}

void OnWebProcessAnswered(GObject* web_view, GAsyncResult* result, gpointer) {
  // The message goes unheard by design; the answer only says the process is
  // up, or that it could not start, which the first page then tries again.
  if (WebKitUserMessage* reply =
          WebKit()->web_view_send_message_to_page_finish(AsWebView(web_view), result, nullptr))
    g_object_unref(reply);
  TraceStart("web process up");
  g_object_set_data(web_view, kWebProcessStartingKey, nullptr);
  gtk_widget_queue_draw(GTK_WIDGET(web_view));
}

void LaunchWebProcess(WebKitWebView* web_view) {
  TraceStart("web process asked for");
  g_object_set_data(G_OBJECT(web_view), kWebProcessStartingKey, GINT_TO_POINTER(1));
  WebKit()->web_view_send_message_to_page(web_view,
                                          WebKit()->user_message_new("tolvane-start", nullptr),
                                          nullptr, &OnWebProcessAnswered, nullptr);
  TraceStart("web process launched");
}

// A client of one shop never goes back: there is no back button, so a page
// left behind is not kept alive for a return. A moderate cache keeps what the
// shop's pages share (style sheets, scripts, pictures) without holding all a
// browser would.
void SetForOneSite(WebKitWebView* web_view) {
  WebKit()->settings_set_enable_page_cache(WebKit()->web_view_get_settings(web_view), FALSE);
  WebKit()->web_context_set_cache_model(WebKit()->web_view_get_context(web_view),
                                        WEBKIT_CACHE_MODEL_DOCUMENT_BROWSER);
}

void TraceLoad(WebKitWebView* web_view, WebKitLoadEvent event, gpointer) {
  static const char* const kNames[] = {"load started", "load redirected", "load committed",
                                       "load finished"};
  TraceStart(kNames[event]);
  if (event == WEBKIT_LOAD_COMMITTED)
    g_object_set_data(G_OBJECT(web_view), kTraceCommittedKey, GINT_TO_POINTER(1));
}

void TraceLoads(WebKitWebView* web_view) {
  g_signal_connect(web_view, "load-changed", G_CALLBACK(TraceLoad), nullptr);
  // The first drawing of the view after a page has committed: the page's
  // first paint, or close after it.
  g_signal_connect_after(web_view, "draw",
                         G_CALLBACK(+[](GtkWidget* view, cairo_t*, gpointer) -> gboolean {
                           if (g_object_get_data(G_OBJECT(view), kTraceCommittedKey)) {
                             TraceStart("page drawn");
                             g_object_set_data(G_OBJECT(view), kTraceCommittedKey, nullptr);
                           }
                           return FALSE;
                         }),
                         nullptr);
}

}  // namespace

void PrepareWebView(WebKitWebView* web_view) {
  TraceStart("browser created");
  SetForOneSite(web_view);
  if (StartTraceOn()) TraceLoads(web_view);
  g_signal_connect(web_view, "draw", G_CALLBACK(DrawWhileStarting), nullptr);
}

void StartWebProcess(WebKitWebView* web_view) { LaunchWebProcess(web_view); }

}  // namespace platform::gtk

namespace platform {

// WebKit changes its loading state only on this thread, while it handles a
// message of its processes or a call of ours, and each message reaches the
// thread as a source of GLib's main context: an event of the queue.
bool ReadyStateChangesComeAsEvents() { return true; }

}  // namespace platform
