#include "platform/linux/control_borders_cairo.h"

#include "platform/linux/linux_internal.h"

namespace platform::gtk {

namespace {

// Windows' classic shades of grey for three-dimensional edges.
constexpr double kLight = 227 / 255.0;       // COLOR_3DLIGHT
constexpr double kDarkShadow = 105 / 255.0;  // COLOR_3DDKSHADOW
constexpr double kHighlight = 1.0;           // COLOR_3DHILIGHT
constexpr double kShadow = 160 / 255.0;      // COLOR_3DSHADOW

// Lines are one pixel wide and drawn through pixel centres.
void PaintButtonFace(cairo_t* cr) {
  SetSourceColor(cr, Color::ButtonFace());
  cairo_paint(cr);
  cairo_set_line_width(cr, 1);
}

// The left and top edges, `inset` pixels inside the area.
void StrokeTopLeft(cairo_t* cr, double grey, double inset, double width, double height) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, inset + 0.5, height - 1 - inset);
  cairo_line_to(cr, inset + 0.5, inset + 0.5);
  cairo_line_to(cr, width - 1 - inset, inset + 0.5);
  cairo_stroke(cr);
}

// The bottom and right edges, `inset` pixels inside the area.
void StrokeBottomRight(cairo_t* cr, double grey, double inset, double width, double height) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_move_to(cr, inset, height - 0.5 - inset);
  cairo_line_to(cr, width - 0.5 - inset, height - 0.5 - inset);
  cairo_line_to(cr, width - 0.5 - inset, inset);
  cairo_stroke(cr);
}

void StrokeRectangle(cairo_t* cr, double grey, double x, double y, double width, double height) {
  cairo_set_source_rgb(cr, grey, grey, grey);
  cairo_rectangle(cr, x, y, width, height);
  cairo_stroke(cr);
}

}  // namespace

void PaintRaisedBorder(cairo_t* cr, double width, double height) {
  PaintButtonFace(cr);
  // Each edge light at the top and left, dark at the bottom and right; the
  // outer one in the deeper shades.
  StrokeTopLeft(cr, kLight, 0, width, height);
  StrokeBottomRight(cr, kDarkShadow, 0, width, height);
  StrokeTopLeft(cr, kHighlight, 1, width, height);
  StrokeBottomRight(cr, kShadow, 1, width, height);
}

void PaintEtchedBorder(cairo_t* cr, double width, double height, double top) {
  PaintButtonFace(cr);
  // A shadow line, and a highlight line one pixel right of and below it.
  StrokeRectangle(cr, kShadow, 0.5, top, width - 2, height - top - 1.5);
  StrokeRectangle(cr, kHighlight, 1.5, top + 1, width - 2, height - top - 1.5);
}

}  // namespace platform::gtk
