// The tests' own X server: it answers a client as soon as it is made, and it
// outlives its clients. A server that rebuilt itself when its last client
// left would drop what that client left on it (an atom, here) and could
// refuse the next client outright.
#include <gtest/gtest.h>

#include <string>

#include <X11/Xlib.h>

#include "tests/support/XvfbServer.h"

namespace ZTCL_TEST_FILE_ID {

TEST(XvfbServer, KeepsItsStateWhenItsLastClientLeaves) {
  XvfbServer server;
  if (server.notInstalled()) GTEST_SKIP() << server.whyNot();
  ASSERT_NE(server.display(), "") << server.whyNot();
  for (int i = 0; i < 20; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "ZTCL_XVFB_PROBE_" + std::to_string(i);
    Display* first = XOpenDisplay(server.display().c_str());
    ASSERT_NE(first, nullptr);
    Atom made = XInternAtom(first, name.c_str(), False);
    XSync(first, False);
    XCloseDisplay(first);

    // The next client comes at once, while the server may still be taking
    // the first one's leave.
    Display* next = XOpenDisplay(server.display().c_str());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(XInternAtom(next, name.c_str(), True), made);
    XCloseDisplay(next);
  }
}

}  // namespace ZTCL_TEST_FILE_ID
