#pragma once
// One private Xvfb for a GoogleTest program, started by the first test that
// asks for it and stopped after the last test. A test that needs X calls
// ZTCL_REQUIRE_DISPLAY(), which sets DISPLAY or skips the test when no Xvfb
// can be started.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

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

}  // namespace testdisplay

#define ZTCL_REQUIRE_DISPLAY() \
  if (!testdisplay::Start()) GTEST_SKIP() << "Xvfb could not be started"
