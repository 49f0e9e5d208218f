// The threads the Linux HTTP part runs beside its caller (proxy lookups): the
// end of the run cancels them, joins those that end, and leaves one that does
// not heed its cancellable behind within its bound, without ending the
// program (a joinable thread destroyed would).
#include "platform/linux/side_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// <chrono> cannot be had here: its "\u00b5s" has no form in the tests'
// code page. GLib's clock and sleep in microseconds do as well.
constexpr int kBoundMs = 300;
constexpr gint64 kMillisecond = 1000;

void Nap() { g_usleep(kMillisecond); }

enum class Work {
  HeedsCancelling,    // looks at its cancellable, as GIO's lookups do
  IgnoresCancelling,  // a library that does not: runs until released
  EndsAtOnce,         // ended before the end of the run
};

TEST(SideThreadsTest, EndingCancelsAndJoinsThemOrLeavesThemWithinTheBound) {
  const struct {
    Work work;
    int left;
  } cases[] = {
      {Work::HeedsCancelling, 0},
      {Work::IgnoresCancelling, 1},
      {Work::EndsAtOnce, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.work));
    GCancellable* cancellable = g_cancellable_new();
    auto release = std::make_shared<std::atomic<bool>>(false);
    auto ended = std::make_shared<std::atomic<bool>>(false);
    const Work work = c.work;
    ASSERT_TRUE(platform::gtk::StartSideThread(
        [cancellable = G_CANCELLABLE(g_object_ref(cancellable)), release, ended, work] {
          if (work == Work::HeedsCancelling) {
            while (!g_cancellable_is_cancelled(cancellable)) Nap();
          } else if (work == Work::IgnoresCancelling) {
            while (!*release) Nap();
          }
          g_object_unref(cancellable);
          *ended = true;
        },
        cancellable));
    if (work == Work::EndsAtOnce) {
      while (!*ended) Nap();
    }

    const gint64 asked = g_get_monotonic_time();
    EXPECT_EQ(platform::gtk::EndSideThreads(kBoundMs), c.left);
    EXPECT_LT(g_get_monotonic_time() - asked, (kBoundMs + 200) * kMillisecond);
    EXPECT_TRUE(g_cancellable_is_cancelled(cancellable) || work == Work::EndsAtOnce);
    EXPECT_EQ(*ended, c.left == 0);

    // Whatever was left behind ends now, before the next case.
    g_cancellable_cancel(cancellable);
    *release = true;
    while (!*ended) Nap();
    g_object_unref(cancellable);
  }
}

}  // namespace
