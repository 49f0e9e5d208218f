// The registry every backend keeps its windows in: the binding that runs is
// the one of the window, control and event reported; a window that is gone
// finds nothing; destroying them all destroys each once, the oldest first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/common/control_building.h"
#include "platform/common/window_registry.h"

namespace {

using platform::ControlKind;
using platform::Event;
using platform::WindowId;

// Handles as a backend would have them: the window's own, then its controls'.
struct Record : platform::RegisteredWindow<int> {
  bool enabled = true;
  bool Enabled() const { return enabled; }
};
using Registry = platform::WindowRegistry<Record>;

platform::WindowDesign TwoTiles() {
  platform::WindowDesign design;
  design.name = "Tiles";
  design.controls = {{"left", ControlKind::PictureBox}, {"right", ControlKind::PictureBox}};
  return design;
}

class WindowRegistryTest : public ::testing::Test {
 protected:
  // A window whose handle is its id times ten, with its controls built.
  WindowId Add(const platform::Bindings& bindings) {
    Record& record = registry_.Add(TwoTiles(), bindings);
    record.window = record.id * 10;
    record.controls["left"] = record.window + 1;
    record.controls["right"] = record.window + 2;
    return record.id;
  }

  // A binding that notes which one ran.
  platform::Binding Noting(const char* control, Event event, std::string what) {
    return {control, event, [this, what] { ran_.push_back(what); }};
  }

  Registry registry_;
  std::vector<std::string> ran_;
};

TEST_F(WindowRegistryTest, RunsTheBindingOfTheControlAndEventReported) {
  const WindowId window = Add({Noting("left", Event::LeftButtonDown, "left press"),
                               Noting("right", Event::LeftButtonDown, "right press"),
                               {"right", Event::Clicked, nullptr},  // bound to nothing: passed over
                               Noting("right", Event::Clicked, "right click"),
                               Noting("right", Event::Clicked, "second right click"),
                               Noting(nullptr, Event::Closing, "closing")});
  const struct {
    const char* control;
    Event event;
    const char* expected;  // nullptr: nothing runs
  } cases[] = {
      {"left", Event::LeftButtonDown, "left press"},
      {"right", Event::LeftButtonDown, "right press"},
      {"right", Event::Clicked, "right click"},
      {nullptr, Event::Closing, "closing"},
      {"left", Event::Clicked, nullptr},
      {"left", Event::Closing, nullptr},
      {nullptr, Event::LeftButtonDown, nullptr},
  };
  for (const auto& row : cases) {
    ran_.clear();
    registry_.RunBinding(window, row.control, row.event);
    const std::vector<std::string> expected =
        row.expected ? std::vector<std::string>{row.expected} : std::vector<std::string>{};
    EXPECT_EQ(ran_, expected) << (row.control ? row.control : "the window");
  }
}

TEST_F(WindowRegistryTest, ANativeControlRunsTheBindingOfItsOwnWindow) {
  const WindowId first = Add({Noting("right", Event::LeftButtonDown, "first")});
  const WindowId second = Add({Noting("right", Event::LeftButtonDown, "second")});
  registry_.RunControlBinding(registry_.FindControl(second, "right"), Event::LeftButtonDown);
  registry_.RunControlBinding(registry_.FindControl(first, "right"), Event::LeftButtonDown);
  // The windows themselves and what is no control of ours run nothing.
  for (int handle : {registry_.Find(first)->window, registry_.Find(second)->window, 99, 0})
    registry_.RunControlBinding(handle, Event::LeftButtonDown);
  EXPECT_EQ(ran_, (std::vector<std::string>{"second", "first"}));

  const auto owner = registry_.FindControlByHandle(registry_.FindControl(second, "left"));
  ASSERT_NE(owner.design, nullptr);
  EXPECT_EQ(owner.window->id, second);
  EXPECT_STREQ(owner.design->name, "left");
}

TEST_F(WindowRegistryTest, AHandlerMayDestroyItsOwnWindow) {
  int told = 0;
  static int* told_of = nullptr;
  told_of = &told;
  registry_.SetDestroyedListener([] { ++*told_of; });
  WindowId window = 0;
  // The handler's own state and the control's name go with the window.
  const std::string state(100, 'x');
  window = Add({{"left", Event::LeftButtonDown, [&, state] {
                   registry_.Destroyed(window);
                   ran_.push_back(state);
                 }}});
  registry_.RunControlBinding(registry_.FindControl(window, "left"), Event::LeftButtonDown);
  EXPECT_EQ(ran_, (std::vector<std::string>{state}));
  EXPECT_EQ(told, 1);

  // The user's close: the handler's destruction is the only one.
  std::vector<int> destroyed;
  WindowId closing = 0;
  closing = Add({{nullptr, Event::Closing, [&] { registry_.Destroyed(closing); }}});
  registry_.CloseByUser(closing, [&](int handle) { destroyed.push_back(handle); });
  EXPECT_TRUE(destroyed.empty());
  EXPECT_EQ(told, 2);
}

TEST_F(WindowRegistryTest, AWindowThatIsGoneFindsNothingAndItsIdIsNotGivenAgain) {
  const WindowId window = Add({Noting("left", Event::LeftButtonDown, "press")});
  const int left = registry_.FindControl(window, "left");
  registry_.Destroyed(window);
  EXPECT_EQ(registry_.Find(window), nullptr);
  EXPECT_EQ(registry_.FindByWindow(window * 10), nullptr);
  // No name is checked against a design that is gone.
  EXPECT_EQ(registry_.FindControl(window, "no such control"), 0);
  EXPECT_EQ(registry_.FindControlByHandle(left).design, nullptr);
  registry_.RunBinding(window, "left", Event::LeftButtonDown);
  registry_.RunControlBinding(left, Event::LeftButtonDown);
  EXPECT_TRUE(ran_.empty());
  EXPECT_GT(Add({}), window);
}

TEST_F(WindowRegistryTest, DestroyingAllDestroysEachWindowOnceOldestFirst) {
  int told = 0;
  static int* told_of = nullptr;
  told_of = &told;
  registry_.SetDestroyedListener([] { ++*told_of; });
  const WindowId first = Add({});
  const WindowId second = Add({});
  const WindowId third = Add({});
  std::vector<int> destroyed;
  // The first one's destruction takes the second with it.
  registry_.DestroyEveryWindow([&](int handle) {
    destroyed.push_back(handle);
    registry_.Destroyed(handle / 10);
    if (handle / 10 == first) registry_.Destroyed(second);
  });
  EXPECT_EQ(destroyed, (std::vector<int>{first * 10, third * 10}));
  EXPECT_TRUE(registry_.empty());
  EXPECT_EQ(told, 3);
}

TEST(ControlBuilding, EachKindHasItsOwnBuilder) {
  using Build = const char* (*)();
  const platform::ControlBuilders<Build> builders = {
      .picture_box = [] { return "picture box"; },
      .transparent_label = [] { return "label"; },
      .group_box = [] { return "group box"; },
      .web_browser = [] { return "browser"; },
      .edit_box = [] { return "edit box"; },
      .push_button = [] { return "button"; },
  };
  const struct {
    ControlKind kind;
    const char* built;
  } kinds[] = {
      {ControlKind::PictureBox, "picture box"}, {ControlKind::TransparentLabel, "label"},
      {ControlKind::GroupBox, "group box"},     {ControlKind::WebBrowser, "browser"},
      {ControlKind::EditBox, "edit box"},       {ControlKind::PushButton, "button"},
  };
  for (const auto& row : kinds) EXPECT_STREQ((*builders.For(row.kind))(), row.built);
}

TEST(ControlBuilding, ControlsGoBackToFrontWithTheUnlistedBehind) {
  platform::WindowDesign design;
  design.controls = {{"front"}, {"unlisted"}, {"back"}, {"middle"}, {"also unlisted"}};
  design.stacking = {"front", "middle", "back"};
  std::vector<std::string> order;
  for (const auto* control : platform::ControlsBackToFront(design)) order.push_back(control->name);
  EXPECT_EQ(order,
            (std::vector<std::string>{"unlisted", "also unlisted", "back", "middle", "front"}));
  EXPECT_TRUE(platform::IsStacked(design, "back"));
  EXPECT_FALSE(platform::IsStacked(design, "unlisted"));
}

TEST_F(WindowRegistryTest, HeldInputWaitsAndIsHandedOnInOrderOrDropped) {
  WindowId window = 0;
  const WindowId other = Add({Noting("left", Event::LeftButtonDown, "other left")});
  window = Add({Noting("left", Event::LeftButtonDown, "left"),
                {"right", Event::LeftButtonDown,
                 [&] {
                   ran_.push_back("right");
                   // A handler that waits takes the input that came after its own.
                   registry_.RunHeldInput();
                   ran_.push_back("right done");
                 }},
                Noting(nullptr, Event::Closing, "closing")});
  auto press = [&](WindowId id, const char* control) {
    registry_.RunControlBinding(registry_.FindControl(id, control), Event::LeftButtonDown);
  };

  EXPECT_FALSE(registry_.HoldInput(true));
  press(window, "right");
  press(other, "left");
  press(window, "left");
  registry_.CloseByUser(other, [&](int) { registry_.Destroyed(other); });
  EXPECT_TRUE(ran_.empty()) << "a handler ran while input was held";
  registry_.CloseByUser(window, [](int) {});  // closing is never held
  EXPECT_EQ(ran_, std::vector<std::string>{"closing"});
  EXPECT_TRUE(registry_.HoldInput(false));

  ran_.clear();
  registry_.RunHeldInput();
  // The other window has gone: its press runs nothing.
  EXPECT_EQ(ran_, (std::vector<std::string>{"right", "left", "right done"}));
  ran_.clear();
  registry_.RunHeldInput();
  EXPECT_TRUE(ran_.empty()) << "held input runs once";

  registry_.HoldInput(true);
  press(window, "left");
  registry_.HoldInput(false);
  registry_.DropHeldInput();
  registry_.RunHeldInput();
  EXPECT_TRUE(ran_.empty());
  press(window, "left");
  EXPECT_EQ(ran_, std::vector<std::string>{"left"}) << "input after the hold runs at once";
}

// A modal window over a window disables it: no press reaches its controls,
// whichever way it comes, until it is enabled again.
TEST_F(WindowRegistryTest, ADisabledWindowTakesNoPress) {
  const WindowId window = Add({Noting("left", Event::LeftButtonDown, "left")});
  const int left = registry_.FindControl(window, "left");
  const struct {
    const char* way;
    std::function<void()> press;
  } ways[] = {
      {"a native control's report",
       [&] { registry_.RunControlBinding(left, Event::LeftButtonDown); }},
      {"a report by name", [&] { registry_.ReportInput(window, "left", Event::LeftButtonDown); }},
      {"input held before the window was disabled",
       [&] {
         registry_.at(window).enabled = true;
         registry_.HoldInput(true);
         registry_.RunControlBinding(left, Event::LeftButtonDown);
         registry_.HoldInput(false);
         registry_.at(window).enabled = false;
         registry_.RunHeldInput();
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.way);
    ran_.clear();
    registry_.at(window).enabled = false;
    EXPECT_FALSE(registry_.TakesInput(left));
    way.press();
    EXPECT_TRUE(ran_.empty()) << "a press went through to a disabled window";
    registry_.at(window).enabled = true;
    EXPECT_TRUE(registry_.TakesInput(left));
    registry_.RunControlBinding(left, Event::LeftButtonDown);
    EXPECT_EQ(ran_, std::vector<std::string>{"left"});
  }
  EXPECT_FALSE(registry_.TakesInput(window * 10)) << "a window is no control";
}

}  // namespace
