// GTK's "progress" pointer over the program's windows while it waits on the
// network, and each window's own pointer back afterwards.
#pragma once

#include <gtk/gtk.h>

#include <vector>

namespace platform::gtk {

class BusyPointer {
 public:
  BusyPointer() = default;
  ~BusyPointer() { Restore(); }
  BusyPointer(const BusyPointer&) = delete;
  BusyPointer& operator=(const BusyPointer&) = delete;

  // Over every window of ours: the top-level ones and each part with a window
  // of its own (a tile's pointer is its own, not its parent's). Called again
  // during the wait, it takes in parts made meanwhile (the browser's view) and
  // any pointer a part set for itself meanwhile, which it gives back after.
  void Show();
  // Every part its own pointer again.
  void Restore();

 private:
  struct Kept {
    GdkWindow* window = nullptr;  // a reference of ours
    GdkCursor* own = nullptr;     // nullptr: its parent's
  };

  void Cover(GdkWindow* window);

  GdkCursor* busy_ = nullptr;
  std::vector<Kept> kept_;
};

}  // namespace platform::gtk
