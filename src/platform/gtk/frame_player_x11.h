// An animation played into an X window from a thread of its own, over a
// connection to the X server of its own. A tick of the animation is then one
// copy on the server and one write, and the program's main loop does not wake
// for it: each of its rounds costs far more than the copy (polling, GLib's
// checks of every source, signals, the accessibility bus).
#pragma once

#include <X11/Xlib.h>
#include <cairo.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform::gtk {

struct PlayedFrame {
  cairo_surface_t* picture = nullptr;  // an opaque image surface; the player keeps a reference
  int delay_ms = -1;                   // -1: the animation stops at this frame
};

class FramePlayer {
 public:
  // Plays into `window` on the server `display_name` names, each frame drawn
  // at the window's top left, from frame `shown` on. nullptr when there is no thread or no
  // connection; the caller then plays the animation itself.
  static std::unique_ptr<FramePlayer> Start(const std::string& display_name, Window window,
                                            std::vector<PlayedFrame> frames, std::size_t shown);
  ~FramePlayer();  // stops the thread and closes its connection

  FramePlayer(const FramePlayer&) = delete;
  FramePlayer& operator=(const FramePlayer&) = delete;

  // Goes on from the frame shown, its whole delay from now.
  void Play();
  // Stops at the frame shown. What was drawn before may still reach the
  // window: keep the window until the player is destroyed.
  void Pause();
  // The frame on the window now, for the window's own repaints.
  std::size_t Shown() const { return shown_.load(std::memory_order_relaxed); }

 private:
  FramePlayer(Display* display, Window window, std::vector<PlayedFrame> frames);
  void Run();
  bool MakeFramePictures();
  void Draw(std::size_t frame);

  Display* const display_;
  const Window window_;
  std::vector<PlayedFrame> frames_;
  std::vector<cairo_surface_t*> pictures_;  // pixmaps on the server, one a frame
  GC copy_ = nullptr;

  std::atomic<std::size_t> shown_{0};
  std::mutex mutex_;
  std::condition_variable wake_;
  bool playing_ = false;
  bool restart_ = false;  // a Play() the thread has not seen yet
  bool quit_ = false;
  bool broken_ = false;  // the pictures could not be made: nothing is drawn
  std::thread thread_;
};

}  // namespace platform::gtk
