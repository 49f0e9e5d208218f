// The embedded browser: a WebKitWebView inside a raised three-dimensional
// border, with WebKit's loading state standing for the ready state.
#include "platform/common/browser_address.h"
#include "platform/linux/control_borders_cairo.h"
#include "platform/linux/cookie_store_webkit.h"
#include "platform/linux/object_data_keys.h"
#include "platform/linux/webkit_library_gmodule.h"

#include <string>

#include "platform/linux/browser_box_accessible_atk.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/new_page_picture_gtk.h"
#include "platform/linux/text_convert_glib.h"
#include "platform/linux/web_sandbox_webkit.h"
#include "platform/linux/webkit_start.h"
#include "platform/start_trace.h"
#include "platform/ui.h"

namespace platform {

namespace gtk {

namespace {

constexpr int kBorder = 3;  // the width of a dialog-modal border

gboolean DrawRaisedBorder(GtkWidget* widget, cairo_t* cr, gpointer) {
  PaintRaisedBorder(cr, gtk_widget_get_allocated_width(widget),
                    gtk_widget_get_allocated_height(widget));
  return FALSE;
}

// Turns down each request of a kind WebKit hands the program (`signal`) with
// the WebKit call `refuse`, before WebKit shows anything for it.
template <typename Request, void (*WebKitCalls::*refuse)(Request*)>
void RefuseRequests(WebKitWebView* web_view, const char* signal) {
  g_signal_connect(web_view, signal,
                   G_CALLBACK(+[](WebKitWebView*, Request* request, gpointer) -> gboolean {
                     (WebKit()->*refuse)(request);
                     return TRUE;
                   }),
                   nullptr);
}

// Silent: nothing of WebKit's own reaches the user. Script dialogs are
// dismissed (a confirm is declined, a prompt gets no text), permission requests
// denied, requests for credentials cancelled, and a page's printing, file
// choosing and colour choosing refused before any dialog is made.
void MakeSilent(WebKitWebView* web_view) {
  g_signal_connect(
      web_view, "script-dialog",
      G_CALLBACK(+[](WebKitWebView*, WebKitScriptDialog* dialog, gpointer) -> gboolean {
        switch (WebKit()->script_dialog_get_dialog_type(dialog)) {
          case WEBKIT_SCRIPT_DIALOG_CONFIRM:
            WebKit()->script_dialog_confirm_set_confirmed(dialog, FALSE);
            break;
          case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            // Leaving the page is never held up by a question.
            WebKit()->script_dialog_confirm_set_confirmed(dialog, TRUE);
            break;
          default:
            break;
        }
        return TRUE;
      }),
      nullptr);
  RefuseRequests<WebKitPermissionRequest, &WebKitCalls::permission_request_deny>(
      web_view, "permission-request");
  RefuseRequests<WebKitAuthenticationRequest, &WebKitCalls::authentication_request_cancel>(
      web_view, "authenticate");
  g_signal_connect(web_view, "print",
                   G_CALLBACK(+[](WebKitWebView*, WebKitPrintOperation*, gpointer) -> gboolean {
                     return TRUE;  // handled: nothing is printed
                   }),
                   nullptr);
  RefuseRequests<WebKitFileChooserRequest, &WebKitCalls::file_chooser_request_cancel>(
      web_view, "run-file-chooser");
  RefuseRequests<WebKitColorChooserRequest, &WebKitCalls::color_chooser_request_cancel>(
      web_view, "run-color-chooser");
}

// The page stays inside the control: it cannot take the screen. WebKit then
// refuses the page's request for full screen itself; the handler stops any
// other way in (a video's own button).
void KeepInsideTheControl(WebKitWebView* web_view) {
  WebKit()->settings_set_enable_fullscreen(WebKit()->web_view_get_settings(web_view), FALSE);
  g_signal_connect(web_view, "enter-fullscreen",
                   G_CALLBACK(+[](WebKitWebView*, gpointer) -> gboolean { return TRUE; }), nullptr);
}

// The browser shows pages and saves nothing: a download a page starts (an
// attachment, a link with "download") is cancelled before any file is made.
void RefuseDownloads(WebKitWebView* web_view) {
  static bool connected = false;  // the one web context of the process
  if (connected) return;
  connected = true;
  g_signal_connect(WebKit()->web_view_get_context(web_view), "download-started",
                   G_CALLBACK(+[](WebKitWebContext*, WebKitDownload* download, gpointer) {
                     WebKit()->download_cancel(download);
                   }),
                   nullptr);
}

// What the web view is made from, kept on the browser box until it is made.
struct ViewPlan {
  int width = 0;
  int height = 0;
  bool silent = false;
  std::string accessible_name;
};

// nullptr when WebKit cannot be loaded: the browser box then shows its empty
// page.
GtkWidget* MakeWebView(GtkWidget* browser_box) {
  if (!WebKit()) return nullptr;
  auto* plan = static_cast<ViewPlan*>(g_object_get_data(G_OBJECT(browser_box), kViewPlanKey));
  EnableWebSandboxWhereAvailable();
  KeepCookiesBetweenStarts();
  GtkWidget* web_view = WebKit()->web_view_new();
  WebKitSettings* settings = WebKit()->web_view_get_settings(AsWebView(web_view));
  // Xvfb and many virtual machines have no usable GPU.
  WebKit()->settings_set_hardware_acceleration_policy(settings,
                                                      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  // Offline has no WebKit counterpart (and would keep live pages from loading);
  // RegisterAsBrowser has none either. Dropped links and files load in the view,
  // which is WebKit's own behaviour.
  if (plan->silent) MakeSilent(AsWebView(web_view));
  KeepInsideTheControl(AsWebView(web_view));
  RefuseDownloads(AsWebView(web_view));
  gtk_widget_set_size_request(web_view, plan->width - 2 * kBorder, plan->height - 2 * kBorder);
  gtk_widget_set_can_focus(web_view, TRUE);
  if (!plan->accessible_name.empty())
    atk_object_set_name(gtk_widget_get_accessible(web_view), plan->accessible_name.c_str());
  ReportBusyWhileLoading(browser_box, web_view);
  g_object_set_data(G_OBJECT(web_view), kNavigatedKey, GINT_TO_POINTER(0));
  g_object_set_data(G_OBJECT(browser_box), kWebViewKey, web_view);
  PrepareWebView(AsWebView(web_view));
  FollowNewPagePictures(web_view);
  gtk_fixed_put(GTK_FIXED(browser_box), web_view, kBorder, kBorder);
  gtk_widget_show(web_view);
  // The focus the window keeps for its browser goes to the view.
  GtkWidget* toplevel = gtk_widget_get_toplevel(browser_box);
  if (GTK_IS_WINDOW(toplevel) && gtk_window_is_active(GTK_WINDOW(toplevel)) &&
      !gtk_window_get_focus(GTK_WINDOW(toplevel)))
    gtk_widget_grab_focus(web_view);
  return web_view;
}

// Once the window has been painted (a round trip later the window system has
// drawn it): WebKit's part of the start (its libraries' set-up, the web
// context, the network process, then the web process) comes after the window
// and its tiles are on the screen, and before the start goes on to what blocks.
void OnAfterPaint(GdkFrameClock* clock, gpointer browser_box) {
  g_signal_handlers_disconnect_by_func(clock, reinterpret_cast<gpointer>(&OnAfterPaint),
                                       browser_box);
  GtkWidget* widget = GTK_WIDGET(browser_box);
  if (!g_object_get_data(G_OBJECT(widget), kWebViewKey) && gtk_widget_get_realized(widget)) {
    gdk_display_sync(gtk_widget_get_display(widget));
    if (GtkWidget* web_view = MakeWebView(widget)) StartWebProcess(AsWebView(web_view));
  }
  g_object_unref(browser_box);
}

void OnFirstMap(GtkWidget* browser_box, gpointer) {
  g_signal_handlers_disconnect_by_func(browser_box, reinterpret_cast<gpointer>(&OnFirstMap),
                                       nullptr);
  GdkFrameClock* clock = gtk_widget_get_frame_clock(browser_box);
  if (!clock) return;  // made at the first use
  // Held until the paint cycle comes: the window may be destroyed before it does.
  g_signal_connect(clock, "after-paint", G_CALLBACK(OnAfterPaint), g_object_ref(browser_box));
}

// Until its view is made, the browser shows the white of an empty page.
gboolean DrawEmptyPage(GtkWidget* browser_box, cairo_t* cr, gpointer) {
  if (g_object_get_data(G_OBJECT(browser_box), kWebViewKey)) return FALSE;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, kBorder, kBorder, gtk_widget_get_allocated_width(browser_box) - 2 * kBorder,
                  gtk_widget_get_allocated_height(browser_box) - 2 * kBorder);
  cairo_fill(cr);
  return FALSE;
}

}  // namespace

// The browser box is made with the window; its web view once the window is on
// the screen, or at its first use if that comes sooner.
GtkWidget* CreateBrowser(const ControlDesign& design) {
  GtkWidget* browser_box = NewBrowserBoxWidget();
  gtk_widget_set_has_window(browser_box, TRUE);
  gtk_widget_set_app_paintable(browser_box, TRUE);
  g_signal_connect(browser_box, "draw", G_CALLBACK(DrawRaisedBorder), nullptr);
  g_signal_connect_after(browser_box, "draw", G_CALLBACK(DrawEmptyPage), nullptr);
  auto* plan = new ViewPlan{design.width, design.height, design.browser.silent,
                            ToUtf8(design.accessible_name)};
  g_object_set_data_full(G_OBJECT(browser_box), kViewPlanKey, plan,
                         [](gpointer data) { delete static_cast<ViewPlan*>(data); });
  g_signal_connect(browser_box, "map", G_CALLBACK(OnFirstMap), nullptr);
  return browser_box;
}

GtkWidget* BrowserWebView(GtkWidget* browser) {
  if (auto* view = static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(browser), kWebViewKey)))
    return view;
  return MakeWebView(browser);
}

GtkWidget* BrowserWebViewIfMade(GtkWidget* browser) {
  return static_cast<GtkWidget*>(g_object_get_data(G_OBJECT(browser), kWebViewKey));
}

}  // namespace gtk

void BrowserNavigate(WindowId window, const char* /*control*/, const Text& url) {
  gtk::WindowRecord* record = gtk::Windows().Find(window);
  if (!record || !record->browser) return;
  const std::string address = gtk::ToUtf8(BrowserAddress(url));
  GtkWidget* web_view = gtk::BrowserWebView(record->browser);
  if (!web_view) return;
  g_object_set_data(G_OBJECT(web_view), gtk::kNavigatedKey, GINT_TO_POINTER(1));
  TraceStart("load asked for");
  gtk::WebKit()->web_view_load_uri(gtk::AsWebView(web_view), address.c_str());
}

ReadyState BrowserReadyState(WindowId window, const char* /*control*/) {
  gtk::WindowRecord* record = gtk::Windows().Find(window);
  if (!record || !record->browser) return ReadyState::Uninitialized;
  GtkWidget* web_view = gtk::BrowserWebViewIfMade(record->browser);
  if (!web_view || !g_object_get_data(G_OBJECT(web_view), gtk::kNavigatedKey))
    return ReadyState::Uninitialized;
  return gtk::WebKit()->web_view_is_loading(gtk::AsWebView(web_view)) ? ReadyState::Loading
                                                                      : ReadyState::Complete;
}

}  // namespace platform
