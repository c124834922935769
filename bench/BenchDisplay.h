#pragma once
// The widget benchmarks run on an Xvfb of their own.

#include <cstdio>
#include <cstdlib>

#include "tests/support/XvfbServer.h"

// Points DISPLAY at the server; false, said on standard output, when it did not start.
inline bool useBenchDisplay(const XvfbServer& server) {
  if (server.display().empty()) {
    std::printf("Xvfb could not be started\n");
    return false;
  }
  setenv("DISPLAY", server.display().c_str(), 1);
  return true;
}
