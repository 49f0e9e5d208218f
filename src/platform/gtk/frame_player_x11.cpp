#include "platform/gtk/frame_player_x11.h"

#include <cairo-xlib.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// A frame of no delay is shown this long: the thread never spins.
constexpr int kShortestDelayMs = 20;

}  // namespace

std::unique_ptr<FramePlayer> FramePlayer::Start(const std::string& display_name, Window window,
                                                std::vector<PlayedFrame> frames,
                                                std::size_t shown) {
  if (frames.size() < 2 || shown >= frames.size()) return nullptr;
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return nullptr;
  std::unique_ptr<FramePlayer> player(new FramePlayer(display, window, std::move(frames)));
  player->shown_.store(shown, std::memory_order_relaxed);
  try {
    player->thread_ = std::thread(&FramePlayer::Run, player.get());
  } catch (const std::system_error&) {
    return nullptr;  // the destructor closes the connection
  }
  return player;
}

FramePlayer::FramePlayer(Display* display, Window window, std::vector<PlayedFrame> frames)
    : display_(display), window_(window), frames_(std::move(frames)) {
  for (PlayedFrame& frame : frames_) cairo_surface_reference(frame.picture);
}

FramePlayer::~FramePlayer() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  for (cairo_surface_t* picture : pictures_) cairo_surface_destroy(picture);
  if (copy_) XFreeGC(display_, copy_);
  for (PlayedFrame& frame : frames_) cairo_surface_destroy(frame.picture);
  // Waits until the server has done everything asked on this connection.
  XCloseDisplay(display_);
}

void FramePlayer::Play() {
  {
    std::lock_guard lock(mutex_);
    playing_ = true;
    restart_ = true;
  }
  wake_.notify_one();
}

void FramePlayer::Pause() {
  std::lock_guard lock(mutex_);
  playing_ = false;
}

// The window's own visual, read on this connection, and each frame as a
// picture on the server, made once.
bool FramePlayer::MakeFramePictures() {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  // The window as cairo sees it, only to make pictures of its kind.
  cairo_surface_t* target = cairo_xlib_surface_create(display_, window_, attributes.visual,
                                                      attributes.width, attributes.height);
  for (const PlayedFrame& frame : frames_) {
    const int width = cairo_image_surface_get_width(frame.picture);
    const int height = cairo_image_surface_get_height(frame.picture);
    cairo_surface_t* picture =
        cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR, width, height);
    cairo_t* cr = cairo_create(picture);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame.picture, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    pictures_.push_back(picture);
  }
  for (cairo_surface_t* picture : pictures_) cairo_surface_flush(picture);
  XGCValues values{};
  values.graphics_exposures = False;  // no events come back for a copy
  copy_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  XSync(display_, False);
  cairo_surface_destroy(target);
  for (cairo_surface_t* picture : pictures_)
    if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_XLIB ||
        cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS)
      return false;
  return true;
}

void FramePlayer::Draw(std::size_t frame) {
  // One copy on the server, with no pass of cairo's. It clips at the window:
  // a frame larger than the box shows its top left part, as the box's own
  // drawing does.
  cairo_surface_t* picture = pictures_[frame];
  XCopyArea(display_, cairo_xlib_surface_get_drawable(picture), window_, copy_, 0, 0,
            static_cast<unsigned>(cairo_xlib_surface_get_width(picture)),
            static_cast<unsigned>(cairo_xlib_surface_get_height(picture)), 0, 0);
  XFlush(display_);
}

void FramePlayer::Run() {
  std::unique_lock lock(mutex_);
  Clock::time_point next;
  while (!quit_) {
    if (!playing_ || broken_) {
      wake_.wait(lock, [this] { return quit_ || (playing_ && !broken_); });
      continue;
    }
    const std::size_t shown = Shown();
    if (restart_) {
      restart_ = false;
      if (frames_[shown].delay_ms < 0) {
        playing_ = false;  // at its last frame for good
        continue;
      }
      // Nothing drawn if they cannot be made: the window's own repaints show
      // the frame it stopped at.
      if (pictures_.empty() && !MakeFramePictures()) {
        broken_ = true;
        continue;
      }
      next = Clock::now() +
             std::chrono::milliseconds(std::max(frames_[shown].delay_ms, kShortestDelayMs));
    }
    if (wake_.wait_until(lock, next, [this] { return quit_ || !playing_ || restart_; })) continue;
    const std::size_t following = (shown + 1) % frames_.size();
    shown_.store(following, std::memory_order_relaxed);
    Draw(following);
    const int delay = frames_[following].delay_ms;
    if (delay < 0) {
      playing_ = false;
      continue;
    }
    next += std::chrono::milliseconds(std::max(delay, kShortestDelayMs));
    // Behind by more than a round (a suspended machine): go on from now.
    if (Clock::now() > next + std::chrono::seconds(1)) next = Clock::now();
  }
}

}  // namespace platform::gtk
