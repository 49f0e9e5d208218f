// A wait on the network in the Linux HTTP part: it sleeps in the caller's own
// poll unless a keeper takes the wait; a kept wait hands each turn to the
// keeper, gives up when the keeper says the windows are gone, and is left
// once, however it ends (input held for ever otherwise).
#include "platform/linux/network_wait_glib.h"

#include <gtest/gtest.h>

#include <span>

namespace {

using platform::gtk::NetworkWait;
using platform::gtk::Sleep;

struct Keeper : platform::gtk::WaitKeeper {
  bool Enter() override {
    ++entered;
    return takes;
  }
  void Leave() override { ++left; }
  bool WindowsGone() const override { return gone; }
  void Turn(int timeout_ms, const Sleep& sleep) override {
    ++turns;
    pollfd window_system{7, POLLIN, 0};
    sleep(std::span(&window_system, 1), timeout_ms);
  }

  bool takes = true;
  bool gone = false;
  int entered = 0;
  int left = 0;
  int turns = 0;
};

TEST(NetworkWaitTest, AKeeperTakesTheWaitOrTheCallersSleepDoes) {
  const struct {
    const char* name;
    bool installed;
    bool takes;
    bool gone;
    std::size_t extra;  // descriptors the caller's sleep is given
    bool given_up;
    int left;
  } cases[] = {
      {"no keeper: tolvane-fetch", false, true, false, 0, false, 0},
      {"a keeper that does not keep this wait", true, false, true, 0, false, 0},
      {"a kept wait", true, true, false, 1, false, 1},
      {"a kept wait whose windows are gone", true, true, true, 1, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Keeper keeper;
    keeper.takes = c.takes;
    keeper.gone = c.gone;
    platform::gtk::SetWaitKeeper(c.installed ? &keeper : nullptr);
    std::size_t extra = 99;
    int timeout = 0;
    {
      NetworkWait wait;
      EXPECT_EQ(wait.GivenUp(), c.given_up);
      wait.Turn(250, [&](std::span<pollfd> fds, int timeout_ms) {
        extra = fds.size();
        timeout = timeout_ms;
      });
      EXPECT_EQ(keeper.left, 0) << "left while still waiting";
    }
    EXPECT_EQ(extra, c.extra);
    EXPECT_EQ(timeout, 250);
    EXPECT_EQ(keeper.turns, c.extra > 0 ? 1 : 0);
    EXPECT_EQ(keeper.left, c.left);
    platform::gtk::SetWaitKeeper(nullptr);
  }
}

}  // namespace
