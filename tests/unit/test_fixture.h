#pragma once

#include <gtest/gtest.h>

#include "app/frame_state.h"
#include "app/notice_text.h"
#include "fake_http.h"
#include "fake_platform.h"

// Counts the runs of the frame's exit routine: Count() puts a counter in front
// of whatever routine the frame's slot holds at that moment.
namespace exit_routine {
inline int runs = 0;
inline void (*counted)() = nullptr;

inline void Count() {
  counted = app::Frame().exit_routine;
  app::Frame().exit_routine = [] {
    ++runs;
    if (counted) counted();
  };
}

// The frame as it is once the start has registered ExitCleanup, counted.
inline void RegisterExitCleanup() {
  app::Frame().exit_routine = &app::ExitCleanup;
  Count();
}
}  // namespace exit_routine

// Every test starts from a fresh process: frame and platform as at start.
class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake::Reset();
    fake_http::Reset();
    app::Frame() = app::FrameState{};
    exit_routine::runs = 0;
    exit_routine::counted = nullptr;
  }
};

// Names a parameterized case by its table row's own name.
struct CaseName {
  template <class Param>
  std::string operator()(const ::testing::TestParamInfo<Param>& row) const {
    return row.param.name;
  }
};
