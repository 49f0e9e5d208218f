// The three-dimensional borders of Windows' classic controls, in the system's
// own shades, on button face: the raised border of the browser box (a
// dialog-modal border) and the etched border of a group box.
#pragma once

#include <cairo.h>

namespace platform::gtk {

// Button face over the whole area, inside two raised edges along its sides.
void PaintRaisedBorder(cairo_t* cr, double width, double height);

// Button face over the whole area, and an etched border whose top edge runs
// `top` below the area's top (through the middle of a caption's line).
void PaintEtchedBorder(cairo_t* cr, double width, double height, double top);

}  // namespace platform::gtk
