// Picture boxes: a still PNG decoded by our own libpng code, or a GIF whose
// frames gdk-pixbuf composes; drawn at natural size from the top left corner
// and clipped at the box, the rest filled with the box's background colour.
#include <gdk/gdkx.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/gtk/animation_frames_gtk.h"
#include "platform/gtk/frame_player_x11.h"

#include "platform/common/png_image.h"
#include "platform/gtk/gtk_internal.h"
#include "platform/gtk/text_convert.h"

namespace platform::gtk {

namespace {

struct PictureBox {
  Color background;
  cairo_surface_t* still = nullptr;
  // Until the box is first drawn: a box that is never shown costs nothing more.
  GdkPixbufAnimation* animation = nullptr;
  std::vector<AnimationFrame> frames;
  // The frames made into surfaces of the window's own kind at the first
  // drawing (on X, pictures kept by the server): each tick of the animation
  // is then one copy, with no composing, converting or uploading.
  std::vector<cairo_surface_t*> frame_surfaces;
  std::size_t shown = 0;
  guint timer = 0;
  // On X the frames are played by a thread of their own (see FramePlayer),
  // from these opaque copies, while the box's window exists.
  std::vector<PlayedFrame> played;
  std::unique_ptr<FramePlayer> player;

  std::size_t Shown() const { return player ? player->Shown() : shown; }

  ~PictureBox() {
    player.reset();
    for (PlayedFrame& frame : played) cairo_surface_destroy(frame.picture);
    if (timer) g_source_remove(timer);
    for (cairo_surface_t* surface : frame_surfaces) cairo_surface_destroy(surface);
    FreeAnimationFrames(frames);
    if (animation) g_object_unref(animation);
    if (still) cairo_surface_destroy(still);
  }
};

bool EndsWith(const std::string& text, const char* suffix) {
  const std::size_t length = std::strlen(suffix);
  return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

cairo_surface_t* SurfaceFromRgba(const RgbaImage& image) {
  cairo_surface_t* surface =
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(surface);
  unsigned char* out = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<std::uint32_t*>(out + static_cast<std::ptrdiff_t>(y) * stride);
    for (int x = 0; x < image.width; ++x) {
      const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.width + x) * 4];
      const std::uint32_t a = p[3];
      // Cairo wants premultiplied alpha.
      const std::uint32_t r = p[0] * a / 255, g = p[1] * a / 255, b = p[2] * a / 255;
      row[x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  cairo_surface_mark_dirty(surface);
  return surface;
}

void ScheduleNextFrame(GtkWidget* widget, PictureBox* box);

gboolean AdvanceFrame(gpointer data) {
  auto* widget = static_cast<GtkWidget*>(data);
  auto* box = static_cast<PictureBox*>(g_object_get_data(G_OBJECT(widget), "tolvane-picture"));
  box->timer = 0;
  box->shown = (box->shown + 1) % box->frames.size();
  gtk_widget_queue_draw(widget);
  ScheduleNextFrame(widget, box);
  return G_SOURCE_REMOVE;
}

// On X, the box's window gets a player of its own; elsewhere (Wayland, or no
// thread) the main loop's timer plays the frames.
void StartPlayer(GtkWidget* widget, PictureBox* box) {
  if (box->player || box->played.size() < 2) return;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  box->player = FramePlayer::Start(DisplayString(GDK_WINDOW_XDISPLAY(window)),
                                   GDK_WINDOW_XID(window), box->played, box->shown);
  if (box->player) box->player->Play();
}

// At the delay of the frame shown, the animation's own pace.
void ScheduleNextFrame(GtkWidget* widget, PictureBox* box) {
  if (box->frames.size() < 2 || !gtk_widget_get_mapped(widget)) return;
  if (box->player) {
    box->player->Play();
    return;
  }
  StartPlayer(widget, box);
  if (box->player || box->timer) return;
  const int delay = box->frames[box->shown].delay_ms;
  if (delay >= 0) box->timer = g_timeout_add(static_cast<guint>(delay), AdvanceFrame, widget);
}

// An opaque copy of a frame over the box's background, for the player.
cairo_surface_t* OpaqueFrame(GdkPixbuf* picture, const Color& background) {
  cairo_surface_t* surface = cairo_image_surface_create(
      CAIRO_FORMAT_RGB24, gdk_pixbuf_get_width(picture), gdk_pixbuf_get_height(picture));
  cairo_t* cr = cairo_create(surface);
  SetSourceColor(cr, background);
  cairo_paint(cr);
  gdk_cairo_set_source_pixbuf(cr, picture, 0, 0);
  cairo_paint(cr);
  cairo_destroy(cr);
  return surface;
}

void MakeFrameSurfaces(GtkWidget* widget, PictureBox* box) {
  box->frames = TakeAnimationFrames(box->animation);
  g_clear_object(&box->animation);
  GdkWindow* window = gtk_widget_get_window(widget);
  const bool played = GDK_IS_X11_WINDOW(window) && box->frames.size() > 1;
  for (AnimationFrame& frame : box->frames) {
    if (played)
      box->played.push_back({OpaqueFrame(frame.picture, box->background), frame.delay_ms});
    const int width = gdk_pixbuf_get_width(frame.picture);
    const int height = gdk_pixbuf_get_height(frame.picture);
    cairo_surface_t* surface =
        gdk_window_create_similar_surface(window, CAIRO_CONTENT_COLOR_ALPHA, width, height);
    cairo_t* cr = cairo_create(surface);
    gdk_cairo_set_source_pixbuf(cr, frame.picture, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    box->frame_surfaces.push_back(surface);
    g_clear_object(&frame.picture);  // the surface is all that is drawn
  }
}

gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  auto* box = static_cast<PictureBox*>(g_object_get_data(G_OBJECT(widget), "tolvane-picture"));
  SetSourceColor(cr, box->background);
  cairo_paint(cr);
  if (box->still) {
    cairo_set_source_surface(cr, box->still, 0, 0);
    cairo_paint(cr);
  } else if (box->animation || !box->frames.empty()) {
    if (box->animation) {
      MakeFrameSurfaces(widget, box);
      ScheduleNextFrame(widget, box);  // the map came before the frames did
    }
    if (!box->frame_surfaces.empty()) {
      cairo_set_source_surface(cr, box->frame_surfaces[box->Shown()], 0, 0);
      cairo_paint(cr);
    }
  }
  return FALSE;
}

}  // namespace

GtkWidget* CreatePictureBox(const ControlDesign& design) {
  auto* box = new PictureBox{design.background};
  if (design.image) {
    const std::string path = AssetPath(design.image);
    if (EndsWith(path, ".gif")) {
      box->animation = gdk_pixbuf_animation_new_from_file(path.c_str(), nullptr);
    } else {
      RgbaImage image;
      if (DecodePngFile(path, image)) box->still = SurfaceFromRgba(image);
    }
    // A missing or broken image leaves the box in its background colour.
    if (!box->still && !box->animation) g_printerr("tolvane: cannot read image %s\n", path.c_str());
  }

  // A fixed with its own window: it can hold children (the badge's label) and
  // take presses, and draws itself.
  GtkWidget* widget = gtk_fixed_new();
  gtk_widget_set_has_window(widget, TRUE);
  gtk_widget_set_app_paintable(widget, TRUE);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK);
  g_object_set_data_full(G_OBJECT(widget), "tolvane-picture", box,
                         [](gpointer data) { delete static_cast<PictureBox*>(data); });
  g_signal_connect(widget, "draw", G_CALLBACK(Draw), nullptr);
  if (!design.accessible_name.empty()) {
    atk_object_set_name(gtk_widget_get_accessible(widget), ToUtf8(design.accessible_name).c_str());
  }
  // On X an animation's box is a window of the server's own: a new frame then
  // repaints the box alone, not the window and the browser under it. (A
  // Wayland compositor gets one surface a window, as GTK makes it.)
  if (box->animation)
    g_signal_connect_after(widget, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                             if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(w)))
                               gdk_window_ensure_native(gtk_widget_get_window(w));
                           }),
                           nullptr);
  // The animation runs only while the box is on the screen.
  g_signal_connect(
      widget, "map", G_CALLBACK(+[](GtkWidget* w, gpointer) {
        auto* b = static_cast<PictureBox*>(g_object_get_data(G_OBJECT(w), "tolvane-picture"));
        ScheduleNextFrame(w, b);
      }),
      nullptr);
  g_signal_connect(
      widget, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer) {
        auto* b = static_cast<PictureBox*>(g_object_get_data(G_OBJECT(w), "tolvane-picture"));
        if (b->player) b->player->Pause();
        if (b->timer) g_source_remove(b->timer);
        b->timer = 0;
      }),
      nullptr);
  // The player draws into the box's window: it ends before the window does.
  g_signal_connect(
      widget, "unrealize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
        auto* b = static_cast<PictureBox*>(g_object_get_data(G_OBJECT(w), "tolvane-picture"));
        if (!b->player) return;
        b->shown = b->player->Shown();
        b->player.reset();
      }),
      nullptr);
  return widget;
}

}  // namespace platform::gtk
