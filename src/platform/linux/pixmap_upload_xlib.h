// Opaque pictures put on the X server as pixmaps of a window's kind with
// plain Xlib: each pixel converted here for the window's visual, the whole
// picture sent with XPutImage. (cairo-xlib sets and restores the process's X
// error handler around some of its calls, which races GDK's error traps when
// it runs on another thread.)
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

namespace platform::gtk {

// A pixmap of the window's depth holding `picture` (an RGB24 image surface),
// put there through `gc` (one made for a drawable of that depth); None when
// the window's colours are not direct (TrueColor) or memory runs out here.
// Nothing here waits for the server.
Pixmap UploadOpaquePicture(Display* display, Window window, const XWindowAttributes& attributes,
                           GC gc, cairo_surface_t* picture);

}  // namespace platform::gtk
