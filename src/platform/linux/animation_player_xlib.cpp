#include "platform/linux/animation_player_xlib.h"

#include <pthread.h>

#include <algorithm>
#include <system_error>

#include "platform/linux/pixmap_upload_xlib.h"

namespace platform::gtk {

namespace {

using Clock = std::chrono::steady_clock;

// A picture of no delay is shown this long: the thread never spins.
constexpr int kShortestDelayMs = 20;

}  // namespace

std::unique_ptr<AnimationPlayer> AnimationPlayer::Start(const std::string& display_name,
                                                        Window window,
                                                        const std::vector<PlayedPicture>& pictures,
                                                        std::size_t shown) {
  if (pictures.size() < 2 || shown >= pictures.size()) return nullptr;
  Display* display = XOpenDisplay(display_name.c_str());
  if (!display) return nullptr;
  // From here on the destructor closes the connection and frees what was made.
  std::unique_ptr<AnimationPlayer> player(new AnimationPlayer(display, window));
  if (!player->PutPicturesOnServer(pictures)) return nullptr;
  player->shown_.store(shown, std::memory_order_relaxed);
  try {
    player->thread_ = std::thread(&AnimationPlayer::Run, player.get());
  } catch (const std::system_error&) {
    return nullptr;
  }
  return player;
}

AnimationPlayer::AnimationPlayer(Display* display, Window window)
    : display_(display), window_(window) {}

AnimationPlayer::~AnimationPlayer() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_one();
  if (thread_.joinable()) thread_.join();
  for (const ServerPicture& picture : pictures_) XFreePixmap(display_, picture.pixmap);
  if (copy_) XFreeGC(display_, copy_);
  // Waits until the server has done everything asked on this connection: the
  // window may go once this returns.
  XCloseDisplay(display_);
}

void AnimationPlayer::Play() {
  {
    std::lock_guard lock(mutex_);
    playing_ = true;
    restart_ = true;
  }
  wake_.notify_one();
}

void AnimationPlayer::Pause() {
  std::lock_guard lock(mutex_);
  playing_ = false;
}

// The window's depth and visual, read on this connection, and each picture
// as a pixmap of that kind on the server, made once. A window whose
// attributes cannot be read, or whose pixels this cannot write, gets no
// player.
bool AnimationPlayer::PutPicturesOnServer(const std::vector<PlayedPicture>& pictures) {
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display_, window_, &attributes)) return false;
  XGCValues values{};
  values.graphics_exposures = False;  // no events come back for a copy
  copy_ = XCreateGC(display_, window_, GCGraphicsExposures, &values);
  for (const PlayedPicture& played : pictures) {
    const Pixmap pixmap = UploadOpaquePicture(display_, window_, attributes, copy_, played.picture);
    if (pixmap == None) return false;
    pictures_.push_back(
        {pixmap, static_cast<unsigned>(cairo_image_surface_get_width(played.picture)),
         static_cast<unsigned>(cairo_image_surface_get_height(played.picture)), played.delay_ms});
  }
  // The pictures are on the server before the thread copies them.
  XSync(display_, False);
  return true;
}

std::chrono::milliseconds AnimationPlayer::DelayOf(std::size_t picture) const {
  return std::chrono::milliseconds(std::max(pictures_[picture].delay_ms, kShortestDelayMs));
}

// The one place the player draws: a picture whose pixels are the window's own
// at its top left corner, where GTK draws the box. The server clips it at the
// window, as GTK's drawing is clipped at the box.
void AnimationPlayer::Show(std::size_t picture) {
  const ServerPicture& shown = pictures_[picture];
  XCopyArea(display_, shown.pixmap, window_, copy_, 0, 0, shown.width, shown.height, 0, 0);
  XFlush(display_);
}

void AnimationPlayer::Run() {
  // Named for what it does, as tools that list threads show it.
  pthread_setname_np(pthread_self(), "animation");
  std::unique_lock lock(mutex_);
  Clock::time_point next;
  while (!quit_) {
    if (!playing_) {
      wake_.wait(lock, [this] { return quit_ || playing_; });
      continue;
    }
    const std::size_t shown = Shown();
    if (restart_) {
      restart_ = false;
      if (pictures_[shown].delay_ms < 0) {
        playing_ = false;  // at its last picture for good
        continue;
      }
      next = Clock::now() + DelayOf(shown);
    }
    if (wake_.wait_until(lock, next, [this] { return quit_ || !playing_ || restart_; })) continue;
    const std::size_t following = (shown + 1) % pictures_.size();
    shown_.store(following, std::memory_order_relaxed);
    // Drawn without the lock: Play() and Pause() never wait on the server.
    lock.unlock();
    Show(following);
    lock.lock();
    if (pictures_[following].delay_ms < 0) {
      playing_ = false;
      continue;
    }
    next += DelayOf(following);
    // Behind by more than a round (a suspended machine): go on from now.
    if (Clock::now() > next + std::chrono::seconds(1)) next = Clock::now();
  }
}

}  // namespace platform::gtk
