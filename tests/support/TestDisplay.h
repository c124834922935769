#pragma once
// One private Xvfb for a GoogleTest program, started by the first test that
// asks for it and stopped after the last test. A test that needs X calls
// ZTCL_REQUIRE_DISPLAY(), which sets DISPLAY; without it the test is skipped
// when no Xvfb is installed, and fails, saying why, when the Xvfb did not
// start (support/XvfbServer.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/support/XvfbServer.h"

namespace testdisplay {

class Environment : public ::testing::Environment {
public:
  void TearDown() override { server().reset(); }
  static std::unique_ptr<XvfbServer>& server() {
    static std::unique_ptr<XvfbServer> s;
    return s;
  }
};

inline ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new Environment);

// True with DISPLAY set to the private server.
inline bool Start() {
  std::unique_ptr<XvfbServer>& s = Environment::server();
  if (!s) s = std::make_unique<XvfbServer>();
  if (s->display().empty()) return false;
  setenv("DISPLAY", s->display().c_str(), 1);
  return true;
}

// Why Start() gave no display.
inline std::string WhyNot() {
  const std::unique_ptr<XvfbServer>& s = Environment::server();
  return s ? s->whyNot() : "no Xvfb was started";
}

// True when Start() gave no display although an Xvfb is installed: a fault,
// not a reason to skip.
inline bool Failed() {
  const std::unique_ptr<XvfbServer>& s = Environment::server();
  return s && s->display().empty() && !s->notInstalled();
}

}  // namespace testdisplay

#define ZTCL_REQUIRE_DISPLAY()                \
  if (testdisplay::Start()) {                 \
  } else if (testdisplay::Failed())           \
    FAIL() << testdisplay::WhyNot();          \
  else                                        \
    GTEST_SKIP() << testdisplay::WhyNot()
