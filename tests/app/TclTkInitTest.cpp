// Google Test comes before the X headers, whose None macro it would trip over.
#include <gtest/gtest.h>

#include "app/TclTkInit.h"


#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "base/KtMessageStack.h"
#include "shell/TclInterp.h"
#include "shell/TclXtEventLoop.h"
#include "tests/support/TestDisplay.h"
#include "tests/support/TestSupport.h"
#include "widgets/KwUtil.h"

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;

namespace {

// A fresh base directory for the scripts Tk unpacks, and the library settings.
struct BaseDir {
  BaseDir() {
    // The scripts are unpacked under this directory; the first test expects TK_LIBRARY to end up
    // at its tcllib/tk8.6.
    setenv("TORVA_DIR", path.c_str(), 1);
    setenv("TCL_LIBRARY", ZTCL_TCL_SCRIPT_DIR, 1);
    // Left unset so that InitTk chooses the Tk library itself.
    unsetenv("TK_LIBRARY");
  }
  // Declared before path, so the directory exists when path is initialized from it.
  testsupport::TempDir dir;
  std::string path = dir.path();
};

}  // namespace

TEST(TclTkInit, StartsTkFromItsOwnLibraryWithAWithdrawnWindow) {
  ZTCL_REQUIRE_DISPLAY();
  BaseDir base;
  TclInterp interp;
  ASSERT_EQ(interp.initTclLibrary(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(InitTk(&interp), 0);
  // Any output from a successful start is dropped; only the second test checks it.
  testing::internal::GetCapturedStderr();
  EXPECT_FALSE(KtGlobalMessages().hasError());
  const std::string library = base.path + "/tcllib/tk8.6";
  EXPECT_EQ(std::string(getenv("TK_LIBRARY")), library);
  EXPECT_TRUE(fs::exists(library + "/tk.tcl"));
  ASSERT_EQ(interp.eval("wm state ."), 0);
  EXPECT_EQ(interp.result(), "withdrawn");
  ASSERT_EQ(interp.eval("package present Tk"), 0);
  EXPECT_EQ(KwGetEventProc(), &ProcessOneTclEvent);
  EXPECT_STREQ(setlocale(LC_ALL, nullptr), "C");  // "POSIX" is the C locale
}

TEST(TclTkInit, WithoutDisplayTkFailsButTheEventProcedureIsSet) {
  // With no display name, Tk_Init fails with the message checked below.
  unsetenv("DISPLAY");
  BaseDir base;
  // Set here, unlike the first test; the check at the end finds nothing unpacked under the base
  // directory.
  setenv("TK_LIBRARY", ZTCL_TK_SCRIPT_DIR, 1);
  TclInterp interp;
  ASSERT_EQ(interp.initTclLibrary(), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(InitTk(&interp), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Tk_Init failed.\n");
  ASSERT_TRUE(KtGlobalMessages().hasError());
  EXPECT_STREQ(KtGlobalMessages().top()->text().chars(), "no display name and no $DISPLAY environment variable");
  // The error stays on the process-wide message stack unless it is cleared here.
  KtGlobalMessages().clear();
  EXPECT_EQ(KwGetEventProc(), &ProcessOneTclEvent);
  EXPECT_FALSE(fs::exists(base.path + "/tcllib/tk8.6"));
}

}  // namespace ZTCL_TEST_FILE_ID
