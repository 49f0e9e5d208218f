// An animation played into an X window from a thread of its own, over a
// connection to the X server of its own. A tick of the animation is then one
// copy on the server and one write, and the program's main loop does not wake
// for it: each of its rounds costs far more than the copy (polling, GLib's
// checks of every source, signals, the accessibility bus).
//
// The player sets no X error handler: there is one for the whole process,
// which GDK's error traps on the user-interface thread swap, and Xlib's
// default one ends the process. So its requests are ones that cannot fail
// (short of the server running out of memory, which ends any X client): the
// window is known to the server before the player is given it and outlives
// the player, and the pictures are made in the window's own depth. What keeps
// a player from playing (no connection, no thread, colours that are not
// direct) is found out before Start returns, and then no player is made.
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::gtk {

struct PlayedPicture {
  // An RGB24 image surface in the window's own pixels, copied to its top left
  // corner: what the window shows at this point of the animation. Its size is
  // the window's in those pixels (twice the box's design size at a window
  // scale of 2), so that each copy covers the whole box.
  cairo_surface_t* picture = nullptr;
  int delay_ms = -1;  // -1: the animation stops at this picture
};

class AnimationPlayer {
 public:
  // Plays into `window` on the server `display_name` names, from picture
  // `shown` on. The window must be known to the server already (the caller's
  // own connection synced since it was made) and must outlive the player.
  // The pictures are on the server before this returns. nullptr when the
  // player cannot play (above); the caller then plays the animation itself.
  static std::unique_ptr<AnimationPlayer> Start(const std::string& display_name, Window window,
                                                const std::vector<PlayedPicture>& pictures,
                                                std::size_t shown);
  ~AnimationPlayer();  // stops the thread and closes its connection

  AnimationPlayer(const AnimationPlayer&) = delete;
  AnimationPlayer& operator=(const AnimationPlayer&) = delete;

  // Goes on from the picture shown, its whole delay from now.
  void Play();
  // Stops at the picture shown; a copy under way may still reach the window:
  // keep the window until the player is destroyed.
  void Pause();
  // The picture on the window now, for the window's own repaints.
  std::size_t Shown() const { return shown_.load(std::memory_order_relaxed); }

 private:
  struct ServerPicture {
    Pixmap pixmap = None;
    unsigned width = 0;
    unsigned height = 0;
    int delay_ms = -1;
  };

  AnimationPlayer(Display* display, Window window);
  bool PutPicturesOnServer(const std::vector<PlayedPicture>& pictures);
  void Run();
  std::chrono::milliseconds DelayOf(std::size_t picture) const;
  void Show(std::size_t picture);

  Display* const display_;
  const Window window_;
  std::vector<ServerPicture> pictures_;
  GC copy_ = nullptr;

  std::atomic<std::size_t> shown_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool playing_ = false;
  bool restart_ = false;  // a Play() the thread has not seen yet
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace platform::gtk
