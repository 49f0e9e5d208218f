#include "platform/linux/side_threads.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform::gtk {

namespace {

struct Ending {
  std::mutex mutex;
  std::condition_variable ended_signal;
  bool ended = false;
};

struct Side {
  std::thread thread;
  GCancellable* cancellable = nullptr;  // a reference of ours
  std::shared_ptr<Ending> ending;
};

std::mutex sides_mutex;
std::vector<Side>& Sides() {
  static std::vector<Side> sides;
  return sides;
}

bool Ended(const Side& side) {
  const std::lock_guard lock(side.ending->mutex);
  return side.ending->ended;
}

void Forget(Side& side) {
  if (side.cancellable) g_object_unref(side.cancellable);
}

// Those that have ended are joined, so that threads do not pile up in a long run.
void JoinEnded(std::vector<Side>& sides) {
  std::erase_if(sides, [](Side& side) {
    if (!Ended(side)) return false;
    side.thread.join();
    Forget(side);
    return true;
  });
}

}  // namespace

bool StartSideThread(std::function<void()> work, GCancellable* cancellable) {
  const std::lock_guard lock(sides_mutex);
  JoinEnded(Sides());
  auto ending = std::make_shared<Ending>();
  std::thread thread;
  try {
    thread = std::thread([work = std::move(work), ending] {
      work();
      const std::lock_guard ended_lock(ending->mutex);
      ending->ended = true;
      ending->ended_signal.notify_all();
    });
  } catch (const std::system_error&) {
    return false;
  }
  Sides().push_back({std::move(thread),
                     cancellable ? G_CANCELLABLE(g_object_ref(cancellable)) : nullptr,
                     std::move(ending)});
  return true;
}

int EndSideThreads(int bound_ms) {
  const std::lock_guard lock(sides_mutex);
  std::vector<Side>& sides = Sides();
  for (const Side& side : sides) {
    if (side.cancellable) g_cancellable_cancel(side.cancellable);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(bound_ms);
  for (const Side& side : sides) {
    std::unique_lock ending_lock(side.ending->mutex);
    side.ending->ended_signal.wait_until(ending_lock, until, [&] { return side.ending->ended; });
  }
  JoinEnded(sides);
  const int left = static_cast<int>(sides.size());
  for (Side& side : sides) {
    side.thread.detach();  // what it uses, it holds itself
    Forget(side);
  }
  sides.clear();
  return left;
}

}  // namespace platform::gtk
