#pragma once
// Helpers shared by the model file tests.

#include <string>

#include "tests/support/TestSupport.h"

namespace modelfiletest {

inline std::string fixture(const std::string& name) { return testsupport::fixturePath("modelfile", name); }

}  // namespace modelfiletest
