// The window builder over a fake backend that notes what it is asked to do:
// the controls are made parents first at any depth and siblings from the
// back, the listed ones raised, each described to a screen reader; a failure
// anywhere undoes all that was built, the last made first, and leaves no
// window behind and no word of a destroyed one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/common/window_builder.h"

namespace {

using platform::AccessibleRole;
using platform::ControlKind;
using platform::Event;

// A handle is the name of what it stands for; an empty one is nothing made.
struct FakeWindow : platform::RegisteredWindow<std::string> {
  bool enabled = true;
  bool Enabled() const { return enabled; }
};
using Registry = platform::WindowRegistry<FakeWindow>;

struct Backend {
  Registry windows;
  std::vector<std::string> log;
  std::string unmakeable;  // the name of what cannot be made
  int destroyed_notices = 0;
};

Backend* backend = nullptr;

std::string MakeWindow(FakeWindow&) {
  if (backend->unmakeable == "window") return {};
  backend->log.push_back("make window");
  return "window";
}

// As a real backend does, the native destruction reports a registered window.
void DestroyWindow(std::string window) {
  backend->log.push_back("destroy " + window);
  if (FakeWindow* record = backend->windows.FindByWindow(window))
    backend->windows.Destroyed(record->id);
}

std::string MakeControl(std::string parent, const platform::ControlDesign& design, int id) {
  if (design.name == backend->unmakeable) return {};
  backend->log.push_back("make " + std::string(design.name) + " in " + parent + " #" +
                         std::to_string(id));
  return design.name;
}

void DestroyControl(std::string control) { backend->log.push_back("destroy " + control); }

void RaiseControl(std::string control) { backend->log.push_back("raise " + control); }

const char* RoleWords(AccessibleRole role) {
  switch (role) {
    case AccessibleRole::PushButton:
      return " as a push button";
    case AccessibleRole::PartOfItsParent:
      return " as part of its parent";
    case AccessibleRole::OfItsKind:
      break;
  }
  return "";
}

void Describe(std::string control, const platform::Text& name, AccessibleRole role) {
  backend->log.push_back("describe " + control + " '" + name + "'" + RoleWords(role));
}

void MakeTabStop(std::string control, AccessibleRole role) {
  backend->log.push_back("tab stop " + control + RoleWords(role));
}

// Every kind but the edit box, which this backend cannot make.
platform::NativeWindowParts<FakeWindow> Native() {
  platform::NativeWindowParts<FakeWindow> native;
  native.make_window = MakeWindow;
  native.destroy_window = DestroyWindow;
  native.make_control = {.picture_box = MakeControl,
                         .transparent_label = MakeControl,
                         .group_box = MakeControl,
                         .web_browser = MakeControl,
                         .push_button = MakeControl};
  native.first_control_id = 100;
  native.destroy_control = DestroyControl;
  return native;
}

class WindowBuilderTest : public ::testing::Test {
 protected:
  WindowBuilderTest() {
    backend = &backend_;
    backend_.windows.SetDestroyedListener([] { ++backend->destroyed_notices; });
  }
  ~WindowBuilderTest() override { backend = nullptr; }

  Backend backend_;
};

TEST_F(WindowBuilderTest, MakesParentsFirstSiblingsFromTheBackThenRaisesTheListed) {
  platform::WindowDesign design;
  design.name = "Nested";
  design.controls = {
      {"leaf", ControlKind::PictureBox, "inner"},
      {"inner", ControlKind::GroupBox, "outer"},
      {"outer", ControlKind::GroupBox},
      {"front", ControlKind::PictureBox},
      {"loose", ControlKind::TransparentLabel},
      {"sibling", ControlKind::PictureBox, "inner"},
      {"words", ControlKind::TransparentLabel, "front"},
  };
  design.controls[3].accessible_name = "Front";
  design.stacking = {"front", "leaf", "outer", "sibling"};
  design.tab_order = {"front", "leaf"};
  const platform::Bindings bindings = {{"front", Event::LeftButtonDown, [] {}},
                                       {"words", Event::LeftButtonDown, [] {}},
                                       {"loose", Event::Clicked, [] {}},
                                       {nullptr, Event::Closing, [] {}}};
  platform::NativeWindowParts<FakeWindow> native = Native();
  native.raise_control = RaiseControl;
  native.describe_control = Describe;
  native.make_tab_stop = MakeTabStop;

  const platform::WindowId id = platform::BuildWindow(backend_.windows, native, design, bindings);

  ASSERT_NE(id, 0);
  EXPECT_EQ(
      backend_.log,
      (std::vector<std::string>{
          "make window",
          // The window's own controls, the unlisted behind the listed.
          "make loose in window #104", "describe loose ''", "make outer in window #102",
          "describe outer ''", "make front in window #103",
          "describe front 'Front' as a push button", "tab stop front as a push button",
          // Theirs, then theirs.
          "make inner in outer #101", "describe inner ''", "make words in front #106",
          "describe words '' as part of its parent", "make sibling in inner #105",
          "describe sibling ''", "make leaf in inner #100", "describe leaf ''", "tab stop leaf",
          // Each listed one on top of its siblings, from the back.
          "raise outer", "raise front", "raise sibling", "raise leaf"}));
  const FakeWindow* record = backend_.windows.Find(id);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->window, "window");
  EXPECT_EQ(record->controls.size(), design.controls.size());
  EXPECT_EQ(backend_.windows.FindControl(id, "leaf"), "leaf");
}

TEST_F(WindowBuilderTest, AFailureUndoesAllThatWasBuiltTheLastMadeFirst) {
  const struct {
    const char* what;
    const char* unmakeable;        // "window": the window itself
    const char* parent_of_inside;  // "within" is the child of "inside"
    ControlKind kind_of_front;
    const char* log;
  } cases[] = {
      {"a control that cannot be made", "box", "box", ControlKind::PictureBox,
       "make window; make back in window #100; make front in window #101; "
       "destroy front; destroy back; destroy window"},
      {"a kind the backend cannot make", "", "box", ControlKind::EditBox,
       "make window; make back in window #100; destroy back; destroy window"},
      {"a parent the design lacks", "", "nowhere", ControlKind::PictureBox,
       "make window; make back in window #100; make front in window #101; "
       "make box in window #102; destroy box; destroy front; destroy back; destroy window"},
      {"parents that go round in a loop", "", "within", ControlKind::PictureBox,
       "make window; make back in window #100; make front in window #101; "
       "make box in window #102; destroy box; destroy front; destroy back; destroy window"},
      {"the window itself", "window", "box", ControlKind::PictureBox, ""},
  };
  for (const auto& row : cases) {
    backend_.log.clear();
    backend_.unmakeable = row.unmakeable;
    platform::WindowDesign design;
    design.name = "Failing";
    design.controls = {{"back", ControlKind::PictureBox},
                       {"front", row.kind_of_front},
                       {"box", ControlKind::GroupBox},
                       {"inside", ControlKind::PictureBox, row.parent_of_inside},
                       {"within", ControlKind::PictureBox, "inside"}};
    design.stacking = {"box", "front", "back"};

    EXPECT_EQ(platform::BuildWindow(backend_.windows, Native(), design, {}), 0) << row.what;
    std::string log;
    for (const std::string& step : backend_.log) log += (log.empty() ? "" : "; ") + step;
    EXPECT_EQ(log, row.log) << row.what;
    EXPECT_TRUE(backend_.windows.empty()) << row.what;
    EXPECT_EQ(backend_.destroyed_notices, 0) << row.what;
  }
}

TEST(TabOrderTest, TabAndShiftTabWalkTheOrderRoundPassingOverWhatCannotTakeTheFocus) {
  platform::WindowDesign design;
  design.tab_order = {"first", "second", "badge", "browser"};
  const struct {
    const char* from;  // nullptr: the focus is on no control
    bool forward;
    std::vector<std::string> unavailable;
    const char* expected;  // nullptr: nowhere
  } cases[] = {
      {"first", true, {}, "second"},
      {"second", false, {}, "first"},
      {"browser", true, {}, "first"},  // round from the last to the first
      {"first", false, {}, "browser"},
      {"second", true, {"badge"}, "browser"},  // a hidden badge is passed over
      {"browser", false, {"badge"}, "second"},
      {nullptr, true, {}, "first"},
      {nullptr, false, {}, "browser"},
      {"not in the order", true, {"first"}, "second"},
      {"first", true, {"second", "badge", "browser"}, "first"},  // the one stop left
      {"first", true, {"first", "second", "badge", "browser"}, nullptr},
  };
  for (const auto& row : cases) {
    const char* next = platform::NextTabStop(design, row.from, row.forward, [&](const char* name) {
      for (const std::string& gone : row.unavailable)
        if (gone == name) return false;
      return true;
    });
    const std::string what =
        std::string(row.from ? row.from : "(none)") + (row.forward ? " Tab" : " Shift+Tab");
    EXPECT_EQ(next ? std::string(next) : "(none)",
              row.expected ? std::string(row.expected) : "(none)")
        << what;
  }
  platform::WindowDesign untabbed;
  EXPECT_EQ(platform::NextTabStop(untabbed, nullptr, true, [](const char*) { return true; }),
            nullptr);
}

TEST_F(WindowBuilderTest, TheTabOrderWalksTheBuiltControls) {
  platform::WindowDesign design;
  design.name = "Tabbed";
  design.controls = {{"a", ControlKind::PictureBox},
                     {"b", ControlKind::PictureBox},
                     {"c", ControlKind::PictureBox}};
  design.tab_order = {"c", "a"};
  const platform::WindowId id = platform::BuildWindow(backend_.windows, Native(), design, {});
  const FakeWindow& record = *backend_.windows.Find(id);
  const auto any = [](const std::string&) { return true; };
  EXPECT_EQ(platform::NextTabStopOf<FakeWindow>(record, "c", true, any), "a");
  EXPECT_EQ(platform::NextTabStopOf<FakeWindow>(record, "b", true, any), "c");
  EXPECT_EQ(platform::NextTabStopOf<FakeWindow>(record, "", false, any), "a");
  EXPECT_EQ(platform::NextTabStopOf<FakeWindow>(
                record, "a", true, [](const std::string& control) { return control != "c"; }),
            "a");
}

TEST_F(WindowBuilderTest, ADisabledWindowIsNotClosedByTheUser) {
  int closings = 0;
  platform::WindowDesign design;
  design.name = "Plain";
  const platform::WindowId id = platform::BuildWindow(
      backend_.windows, Native(), design, {{nullptr, Event::Closing, [&] { ++closings; }}});
  backend_.windows.Find(id)->enabled = false;
  backend_.windows.CloseByUser(id, DestroyWindow);
  EXPECT_EQ(closings, 0);
  EXPECT_NE(backend_.windows.Find(id), nullptr);

  backend_.windows.Find(id)->enabled = true;
  backend_.windows.CloseByUser(id, DestroyWindow);
  EXPECT_EQ(closings, 1);
  EXPECT_EQ(backend_.windows.Find(id), nullptr);
  EXPECT_EQ(backend_.destroyed_notices, 1);
}

}  // namespace
