// A control looked up by a name its window's design lacks stops the run at
// once, naming it, where it would otherwise do nothing; a window that is gone
// still simply finds nothing.
#include <gtest/gtest.h>

#include <functional>

#include "fake_platform.h"
#include "main_window/main_window.h"
#include "main_window/main_window_design.h"
#include "notice_window/notice_window_design.h"
#include "platform/common/control_lookup.h"
#include "test_fixture.h"

namespace {

using platform::Event;

TEST(ControlLookup, KnowsEachDesignsOwnNames) {
  EXPECT_TRUE(platform::DesignHasControl(main_window::Design(), main_window::kBadgeLabel));
  EXPECT_TRUE(platform::DesignHasControl(notice_window::Design(), notice_window::kIgnoreButton));
  EXPECT_FALSE(platform::DesignHasControl(main_window::Design(), "透明标签3"));
  EXPECT_FALSE(platform::DesignHasControl(notice_window::Design(), main_window::kBadge));
  EXPECT_FALSE(platform::DesignHasControl(main_window::Design(), nullptr));
}

using ControlLookupDeathTest = FrameTest;

TEST_F(ControlLookupDeathTest, AnUnknownNameStopsTheRunAndIsNamed) {
  ASSERT_TRUE(main_window::Create([] {}));
  const platform::WindowId window = main_window::Window();
  const struct {
    const char* what;
    std::function<void()> lookup;
  } lookups[] = {
      {"visibility", [&] { platform::SetControlVisible(window, "图片框8", true); }},
      {"text", [&] { platform::SetControlText(window, "编辑框1", "x"); }},
      {"navigation", [&] { platform::BrowserNavigate(window, "互联网浏览器2", "http://x/"); }},
      {"ready state", [&] { platform::BrowserReadyState(window, "浏览器"); }},
      {"press", [&] { fake::Press(window, "图片框10", Event::LeftButtonDown); }},
      {"binding", [] { platform::CreateDesignedWindow(main_window::Design(), {{"图片框0"}}); }},
  };
  for (const auto& row : lookups) {
    EXPECT_DEATH(row.lookup(), "MainWindow has no control named") << row.what;
  }
}

TEST_F(ControlLookupDeathTest, AWindowThatIsGoneFindsNothingWhateverTheName) {
  ASSERT_TRUE(main_window::Create([] {}));
  const platform::WindowId window = main_window::Window();
  platform::DestroyWindow(window);
  for (const char* name : {main_window::kBadge, "图片框8"}) {
    platform::SetControlVisible(window, name, true);
    fake::Press(window, name, Event::LeftButtonDown);
    EXPECT_FALSE(fake::IsControlVisible(window, name));
    EXPECT_EQ(platform::BrowserReadyState(window, name), platform::ReadyState::Uninitialized);
  }
}

}  // namespace
