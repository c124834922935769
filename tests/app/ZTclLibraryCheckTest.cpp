#include "app/ZTclLibraryCheck.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <thread>
#include <vector>

#include "shell/TclInterp.h"

namespace ZTCL_TEST_FILE_ID {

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

// libtcl's own calls reach every definition the probe looks at: run in a
// thread of its own, whose first use of Tcl's timer module the probe is.
TEST(ZTclLibraryCheck, LibtclsOwnCallsReachTheProgram) {
  TclInterp::prepareProcess();
  std::vector<ZTclLibraryCheck::Entry> missed;
  std::thread probe([&missed] {
    missed = ZTclLibraryCheck::unreached();
    Tcl_FinalizeThread();
  });
  probe.join();
  EXPECT_TRUE(missed.empty()) << missed.size() << " unreached, the first " << int(missed.front());
  ZTclLibraryCheck::ReachVerdict verdict = ZTclLibraryCheck::judgeReach(missed);
  EXPECT_TRUE(verdict.idleIndex);
  EXPECT_TRUE(verdict.hashResume);
  EXPECT_EQ(verdict.message, "");
}

// A libtcl that calls its own: each definition it does not reach turns its
// mend off, and one line names them with the mends.
TEST(ZTclLibraryCheck, EachUnreachedDefinitionTurnsItsMendOff) {
  using Entry = ZTclLibraryCheck::Entry;
  struct Case {
    std::vector<Entry> unreached;
    bool idleIndex;
    bool hashResume;
    const char* message;
  };
  const Case cases[] = {
      {{}, true, true, ""},
      {{Entry::kCancelIdleCall},
       false,
       true,
       "ztcl: the Tcl loaded calls its own Tcl_CancelIdleCall, not ztcl's: the mends that rely on those calls are "
       "off (the indexed idle callbacks).\n"},
      {{Entry::kDoWhenIdle}, false, true, nullptr},
      {{Entry::kDeleteHashEntry}, true, false, nullptr},
      {{Entry::kInitHashTable}, true, false, nullptr},
      {{Entry::kInitCustomHashTable}, true, false, nullptr},
      {{Entry::kDeleteHashTable},
       true,
       false,
       "ztcl: the Tcl loaded calls its own Tcl_DeleteHashTable, not ztcl's: the mends that rely on those calls are "
       "off (the resumed search of large hash tables).\n"},
      {{Entry::kCreateThreadExitHandler},
       true,
       true,
       "ztcl: the Tcl loaded calls its own Tcl_CreateThreadExitHandler, not ztcl's: the mends that rely on those "
       "calls are off (the quick release of pending timers at the end).\n"},
      {{Entry::kDoWhenIdle, Entry::kCancelIdleCall, Entry::kDeleteHashEntry, Entry::kInitHashTable,
        Entry::kInitCustomHashTable, Entry::kDeleteHashTable, Entry::kCreateThreadExitHandler},
       false,
       false,
       "ztcl: the Tcl loaded calls its own Tcl_DoWhenIdle, Tcl_CancelIdleCall, Tcl_DeleteHashEntry, "
       "Tcl_InitHashTable, Tcl_InitCustomHashTable, Tcl_DeleteHashTable, Tcl_CreateThreadExitHandler, not ztcl's: "
       "the mends that rely on those calls are off (the indexed idle callbacks, the resumed search of large hash "
       "tables, the quick release of pending timers at the end).\n"},
  };
  for (const Case& c : cases) {
    ZTclLibraryCheck::ReachVerdict verdict = ZTclLibraryCheck::judgeReach(c.unreached);
    const size_t row = size_t(&c - cases);
    EXPECT_EQ(verdict.idleIndex, c.idleIndex) << "row " << row;
    EXPECT_EQ(verdict.hashResume, c.hashResume) << "row " << row;
    if (c.message) {
      EXPECT_EQ(verdict.message, c.message) << "row " << row;
    } else {
      EXPECT_NE(verdict.message, "") << "row " << row;
    }
  }
}

}  // namespace ZTCL_TEST_FILE_ID
