#include "app/ZTclLibraryCheck.h"

#include <gtest/gtest.h>

// The test program loads the libraries it was built with, and reads both
// releases as the headers give them.
TEST(ZTclLibraryCheck, TheLibrariesLoadedAreTheOnesBuiltWith) {
  ZTclLibraryCheck::Releases built = ZTclLibraryCheck::built();
  ZTclLibraryCheck::Releases loaded = ZTclLibraryCheck::loaded();
  EXPECT_EQ(loaded.tcl, built.tcl);
  EXPECT_EQ(loaded.motif, built.motif);
  EXPECT_EQ(built.tcl.rfind("8.6.", 0), 0u) << built.tcl;
  EXPECT_EQ(built.motif.rfind("2.3.", 0), 0u) << built.motif;
  EXPECT_EQ(ZTclLibraryCheck::compare(built, loaded).outcome, ZTclLibraryCheck::Outcome::kRun);
  EXPECT_TRUE(ZTclLibraryCheck::tclRecordMendsOn());
}

// Another Tcl turns the Tcl mends off and runs; another Motif, or one whose
// release cannot be read, refuses the start; the message names both releases.
TEST(ZTclLibraryCheck, EachMismatchHasItsOutcome) {
  const ZTclLibraryCheck::Releases built = {"8.6.13", "2.3.8"};
  struct Case {
    ZTclLibraryCheck::Releases loaded;
    ZTclLibraryCheck::Outcome outcome;
    const char* message;
  };
  const Case cases[] = {
      {{"8.6.13", "2.3.8"}, ZTclLibraryCheck::Outcome::kRun, ""},
      {{"8.6.14", "2.3.8"},
       ZTclLibraryCheck::Outcome::kRunWithoutTclMends,
       "ztcl: built against Tcl 8.6.13, but Tcl 8.6.14 is loaded: the mends that read or write Tcl's private "
       "records are off (the deletion of deep namespaces, the byte-array guards of string match, switch and "
       "regexp, assemble's refusal of strmatch, glob's guards, the quick release of pending timers at the end).\n"},
      {{"8.7a5", "2.3.8"}, ZTclLibraryCheck::Outcome::kRunWithoutTclMends, nullptr},
      {{"8.6.13", "2.3.9"},
       ZTclLibraryCheck::Outcome::kRefuse,
       "ztcl: cannot start: built against Motif 2.3.8, whose private records it writes, but Motif 2.3.9 is "
       "loaded.\n"},
      {{"8.6.14", "2.3.9"}, ZTclLibraryCheck::Outcome::kRefuse, nullptr},
      {{"8.6.13", ""},
       ZTclLibraryCheck::Outcome::kRefuse,
       "ztcl: cannot start: built against Motif 2.3.8, whose private records it writes, but a Motif whose "
       "release cannot be read is loaded.\n"},
  };
  for (const Case& c : cases) {
    ZTclLibraryCheck::Verdict verdict = ZTclLibraryCheck::compare(built, c.loaded);
    EXPECT_EQ(verdict.outcome, c.outcome) << c.loaded.tcl << " " << c.loaded.motif;
    if (c.message) {
      EXPECT_EQ(verdict.message, c.message) << c.loaded.tcl << " " << c.loaded.motif;
    }
  }
}
