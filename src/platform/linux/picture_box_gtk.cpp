// Picture boxes: a still PNG decoded by our own libpng code, or a GIF whose
// pictures gdk-pixbuf composes; drawn at natural size from the top left corner
// and clipped at the box, the rest filled with the box's background colour.
// At a window scale of 2 and more the picture comes from the 2x artwork
// beside it, drawn at its design size with every pixel of the screen its own.
#include <gdk/gdkx.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/animation_pictures_gdk.h"
#include "platform/linux/animation_player_xlib.h"
#include "platform/linux/object_data_keys.h"
#include "platform/linux/pressable_accessible_atk.h"

#include "platform/common/artwork_choice.h"
#include "platform/common/png_image.h"
#include "platform/linux/linux_internal.h"
#include "platform/linux/text_convert_glib.h"

namespace platform::gtk {

namespace {

struct PictureBox {
  Color background;
  std::string image;  // the design's picture; empty for none
  // The widget's scale factor the picture was chosen for, and how many of the
  // window's pixels a design pixel of the picture read takes (1 when the 2x
  // artwork was missing: the design's picture is then stretched).
  int chosen_for_scale = 1;
  int picture_scale = 1;
  cairo_surface_t* still = nullptr;
  // Until the box is first drawn: a box that is never shown costs nothing more.
  GdkPixbufAnimation* animation = nullptr;
  std::vector<AnimationPicture> pictures;
  // The pictures made into surfaces of the window's own kind at the first
  // drawing (on X, pictures kept by the server): each tick of the animation
  // is then one copy, with no composing, converting or uploading.
  std::vector<cairo_surface_t*> picture_surfaces;
  std::size_t shown = 0;
  guint timer = 0;
  // On X the pictures are played by a thread of their own (see
  // AnimationPlayer), from these opaque copies of the box, while the box's
  // window exists.
  std::vector<PlayedPicture> played;
  std::unique_ptr<AnimationPlayer> player;
  // No player could be made: the main loop's timer plays until the box is
  // shown again, when a player is asked for again.
  bool player_failed = false;

  std::size_t Shown() const { return player ? player->Shown() : shown; }

  // Everything read and made from the picture; the player first, as it
  // copies from what it was given.
  void DropPictures() {
    player.reset();
    for (PlayedPicture& picture : played) cairo_surface_destroy(picture.picture);
    played.clear();
    if (timer) g_source_remove(timer);
    timer = 0;
    for (cairo_surface_t* surface : picture_surfaces) cairo_surface_destroy(surface);
    picture_surfaces.clear();
    FreeAnimationPictures(pictures);
    g_clear_object(&animation);
    if (still) cairo_surface_destroy(still);
    still = nullptr;
  }

  ~PictureBox() { DropPictures(); }
};

PictureBox* BoxOf(GtkWidget* widget) {
  return static_cast<PictureBox*>(g_object_get_data(G_OBJECT(widget), kPictureBoxKey));
}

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

// What the box shows: its background, and the picture over it from the top
// left corner. The box's repaints and the player's pictures are both drawn
// here, so the player shows what GTK would.
void PaintBox(cairo_t* cr, const Color& background, cairo_surface_t* picture) {
  SetSourceColor(cr, background);
  cairo_paint(cr);
  if (!picture) return;
  cairo_set_source_surface(cr, picture, 0, 0);
  cairo_paint(cr);
}

// Reads `asset` as the box's picture, each of its pixels taking
// `picture_scale` of the window's in each direction.
bool ReadPicture(PictureBox* box, const std::string& asset, int picture_scale) {
  const std::string path = AssetPath(asset.c_str());
  if (EndsWith(path, ".gif")) {
    box->animation = gdk_pixbuf_animation_new_from_file(path.c_str(), nullptr);
    if (!box->animation) return false;
  } else {
    RgbaImage image;
    if (!DecodePngFile(path, image)) return false;
    box->still = SurfaceFromRgba(image);
    cairo_surface_set_device_scale(box->still, picture_scale, picture_scale);
  }
  box->picture_scale = picture_scale;
  return true;
}

// The picture for a window of `scale`: its 2x artwork from a scale of 2 up,
// the design's own picture, stretched, when that is missing or broken.
void ChoosePicture(PictureBox* box, int scale) {
  box->chosen_for_scale = scale;
  if (box->image.empty()) return;
  const Artwork chosen = ArtworkFor(box->image, scale * 100);
  if (ReadPicture(box, chosen.asset, chosen.drawn_scale)) return;
  if (chosen.asset != box->image) {
    g_printerr("tolvane: cannot read image %s, stretching %s\n",
               AssetPath(chosen.asset.c_str()).c_str(), box->image.c_str());
    if (ReadPicture(box, box->image, 1)) return;
  }
  // A missing or broken image leaves the box in its background colour.
  g_printerr("tolvane: cannot read image %s\n", AssetPath(box->image.c_str()).c_str());
}

void ScheduleNextPicture(GtkWidget* widget, PictureBox* box);

gboolean AdvancePicture(gpointer data) {
  auto* widget = static_cast<GtkWidget*>(data);
  PictureBox* box = BoxOf(widget);
  box->timer = 0;
  box->shown = (box->shown + 1) % box->pictures.size();
  gtk_widget_queue_draw(widget);
  ScheduleNextPicture(widget, box);
  return G_SOURCE_REMOVE;
}

bool HasChildren(GtkWidget* widget) {
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  g_list_free(children);
  return children != nullptr;
}

// On X, the box's window gets a player of its own. Elsewhere (Wayland), and
// wherever the player cannot be made, the main loop's timer plays the
// pictures from the one shown.
void StartPlayer(GtkWidget* widget, PictureBox* box) {
  if (box->player || box->player_failed || box->played.size() < 2) return;
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  // The player copies over the whole box: children drawn in its window (a
  // label on it) would be painted over.
  if (!gdk_window_has_native(window) || HasChildren(widget)) {
    box->player_failed = true;
    return;
  }
  // The window was made on GDK's connection and may not have reached the
  // server yet; the player's own connection can name it only once it has.
  GdkDisplay* display = gdk_window_get_display(window);
  gdk_display_sync(display);
  box->player = AnimationPlayer::Start(DisplayString(GDK_DISPLAY_XDISPLAY(display)),
                                       GDK_WINDOW_XID(window), box->played, box->shown);
  if (box->player)
    box->player->Play();
  else
    box->player_failed = true;
}

// At the delay of the picture shown, the animation's own pace.
void ScheduleNextPicture(GtkWidget* widget, PictureBox* box) {
  if (box->pictures.size() < 2 || !gtk_widget_get_mapped(widget)) return;
  if (box->player) {
    box->player->Play();
    return;
  }
  StartPlayer(widget, box);
  if (box->player || box->timer) return;
  const int delay = box->pictures[box->shown].delay_ms;
  if (delay >= 0) box->timer = g_timeout_add(static_cast<guint>(delay), AdvancePicture, widget);
}

// The box with `picture` in it as an opaque image in the window's pixels
// (`scale` of them a design pixel each way), for the player: it covers the
// whole box, as GTK's drawing does.
cairo_surface_t* PlayedCopy(cairo_surface_t* picture, const Color& background, int width,
                            int height, int scale) {
  cairo_surface_t* copy =
      cairo_image_surface_create(CAIRO_FORMAT_RGB24, width * scale, height * scale);
  cairo_surface_set_device_scale(copy, scale, scale);
  cairo_t* cr = cairo_create(copy);
  PaintBox(cr, background, picture);
  cairo_destroy(cr);
  return copy;
}

void MakePictureSurfaces(GtkWidget* widget, PictureBox* box) {
  box->pictures = TakeAnimationPictures(box->animation);
  g_clear_object(&box->animation);
  // A new choice of pictures goes on from where the old ones were.
  if (box->shown >= box->pictures.size()) box->shown = 0;
  GdkWindow* window = gtk_widget_get_window(widget);
  const bool played = GDK_IS_X11_WINDOW(window) && box->pictures.size() > 1;
  const int box_width = gtk_widget_get_allocated_width(widget);
  const int box_height = gtk_widget_get_allocated_height(widget);
  const int window_scale = gtk_widget_get_scale_factor(widget);
  const int scale = box->picture_scale;
  for (AnimationPicture& picture : box->pictures) {
    cairo_surface_t* image = gdk_cairo_surface_create_from_pixbuf(picture.picture, scale, nullptr);
    g_clear_object(&picture.picture);  // the surfaces are all that is drawn
    if (played)
      box->played.push_back(
          {PlayedCopy(image, box->background, box_width, box_height, window_scale),
           picture.delay_ms});
    // In design pixels: the window's surfaces have its scale in them.
    cairo_surface_t* surface = gdk_window_create_similar_surface(
        window, CAIRO_CONTENT_COLOR_ALPHA,
        (cairo_image_surface_get_width(image) + scale - 1) / scale,
        (cairo_image_surface_get_height(image) + scale - 1) / scale);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(image);
    box->picture_surfaces.push_back(surface);
  }
}

gboolean Draw(GtkWidget* widget, cairo_t* cr, gpointer) {
  PictureBox* box = BoxOf(widget);
  if (box->animation) {
    MakePictureSurfaces(widget, box);
    ScheduleNextPicture(widget, box);  // the map came before the pictures did
  }
  cairo_surface_t* shown = box->still;
  if (!box->picture_surfaces.empty()) shown = box->picture_surfaces[box->Shown()];
  PaintBox(cr, box->background, shown);
  return FALSE;
}

// The window moved to a screen of another scale (or was first made on one
// other than the scale guessed when the box was built): the picture is chosen
// again, and drawn, played included, from the new one. A scale that changes
// while the program runs cannot be brought about under Xvfb (GDK_SCALE is read
// once); the choice itself is unit tested.
void ChooseAgainAtNewScale(GtkWidget* widget, GParamSpec*, gpointer) {
  PictureBox* box = BoxOf(widget);
  const int scale = gtk_widget_get_scale_factor(widget);
  if (box->image.empty() || scale == box->chosen_for_scale) return;
  const std::size_t shown = box->Shown();
  box->DropPictures();
  ChoosePicture(box, scale);
  box->shown = shown;
  gtk_widget_queue_draw(widget);
}

}  // namespace

GtkWidget* CreatePictureBox(const ControlDesign& design) {
  auto* box = new PictureBox{design.background, design.image ? design.image : ""};

  // A fixed with its own window: it can hold children (the badge's label) and
  // take presses, and draws itself.
  GtkWidget* widget = NewPictureBoxWidget();
  // Not yet in a window: the scale of the display's first monitor.
  ChoosePicture(box, gtk_widget_get_scale_factor(widget));
  gtk_widget_set_has_window(widget, TRUE);
  gtk_widget_set_app_paintable(widget, TRUE);
  gtk_widget_add_events(widget, GDK_BUTTON_PRESS_MASK);
  g_object_set_data_full(G_OBJECT(widget), kPictureBoxKey, box,
                         [](gpointer data) { delete static_cast<PictureBox*>(data); });
  g_signal_connect(widget, "draw", G_CALLBACK(Draw), nullptr);
  g_signal_connect(widget, "notify::scale-factor", G_CALLBACK(ChooseAgainAtNewScale), nullptr);
  g_signal_connect(widget, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     ChooseAgainAtNewScale(w, nullptr, nullptr);
                   }),
                   nullptr);
  if (!design.accessible_name.empty()) {
    atk_object_set_name(gtk_widget_get_accessible(widget), ToUtf8(design.accessible_name).c_str());
  }
  // The loading indicator is the one animated box.
  if (box->animation) atk_object_set_role(gtk_widget_get_accessible(widget), ATK_ROLE_ANIMATION);
  // On X an animation's box is a window of the server's own: a new picture
  // then repaints the box alone, not the window and the browser under it. (A
  // Wayland compositor gets one surface a window, as GTK makes it.)
  if (box->animation)
    g_signal_connect_after(widget, "realize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                             if (GDK_IS_X11_DISPLAY(gtk_widget_get_display(w)))
                               gdk_window_ensure_native(gtk_widget_get_window(w));
                           }),
                           nullptr);
  // The animation runs only while the box is on the screen.
  g_signal_connect(widget, "map",
                   G_CALLBACK(+[](GtkWidget* w, gpointer) { ScheduleNextPicture(w, BoxOf(w)); }),
                   nullptr);
  g_signal_connect(widget, "unmap", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     PictureBox* b = BoxOf(w);
                     b->player_failed = false;
                     if (b->player) b->player->Pause();
                     if (b->timer) g_source_remove(b->timer);
                     b->timer = 0;
                   }),
                   nullptr);
  // The player draws into the box's window: it ends before the window does,
  // and the picture it was at is where a new window's animation goes on.
  g_signal_connect(widget, "unrealize", G_CALLBACK(+[](GtkWidget* w, gpointer) {
                     PictureBox* b = BoxOf(w);
                     if (!b->player) return;
                     b->shown = b->player->Shown();
                     b->player.reset();
                   }),
                   nullptr);
  return widget;
}

}  // namespace platform::gtk
