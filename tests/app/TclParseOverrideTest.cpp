// The program's parse entry points refuse text nested deeper than the stack
// takes with work bounded by the text: counted in parse steps (calls of the
// three entry points), never in time. `subst` parses again the text before a
// parse error; a refusal must leave it one short prefix to parse, not one for
// each open level. And whatever room the stack has left when a parse begins,
// the error it reports is one that Tcl's callers can take.
#include "app/TclParseOverride.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <alloca.h>

#include <cstring>
#include <string>

#include "base/KtStack.h"
#include "shell/TclDepthGuard.h"
#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

std::string overrideRepeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

struct Outcome {
  int code;
  std::string result;
};

Outcome evalIn(Tcl_Interp* interp, const std::string& script) {
  int code = Tcl_EvalEx(interp, script.data(), int(script.size()), TCL_EVAL_GLOBAL);
  return {code, Tcl_GetStringResult(interp)};
}

// Text of `levels` levels, far past what the 1 MB stack of the test takes
// (some 1,400 levels), yet small enough that one parse of it is quick.
const int kLevels = 20000;

}  // namespace

// Each form of deep text is refused, and takes at most two parse steps for
// each level of the text: one parse as far as the stack allows and a short
// one of what comes before. Parsing again up to each open level in turn, as
// `subst` does after Tcl's own errors, would take some million steps here.
TEST(TclParseOverride, DeepTextIsRefusedInStepsBoundedByItsDepth) {
  const std::string index = overrideRepeat("$a(", kLevels) + "1" + overrideRepeat(")", kLevels);
  const std::string brackets = overrideRepeat("[list ", kLevels) + "1" + overrideRepeat("]", kLevels);
  const std::string quoted = overrideRepeat("[list \"", kLevels) + "1" + overrideRepeat("\"]", kLevels);
  struct Row {
    const char* name;
    std::string script;
  } rows[] = {
      {"subst, array index", "subst {" + index + "}"},
      {"subst of a variable, array index", "set t {" + index + "}; subst $t"},
      {"subst, brackets", "set t {" + brackets + "}; subst $t"},
      {"subst, quoted words", "set t {" + quoted + "}; subst $t"},
      {"subst after a command", "set t {[list a; " + brackets + "]}; subst $t"},
      {"subst -nocommands", "set t {x " + index + "}; subst -nocommands $t"},
      {"subst in a proc", "proc p {} {subst {" + index + "}}; p"},
      {"eval", "eval {set x " + index + "}"},
      {"eval, brackets", "eval {set x " + brackets + "}"},
      {"expr", "expr {" + index + "}"},
      {"expr, brackets", "expr {" + brackets + "}"},
  };
  testsupport::onStackOf(size_t(1) << 20, [&] {
    for (const Row& row : rows) {
      Tcl_Interp* interp = Tcl_CreateInterp();
      evalIn(interp, "set a(1) 1");
      unsigned long steps = TclParseOverrideSteps();
      unsigned long refusals = TclParseOverrideRefusals();
      Outcome out = evalIn(interp, row.script);
      steps = TclParseOverrideSteps() - steps;
      EXPECT_EQ(out.code, TCL_ERROR) << row.name;
      EXPECT_EQ(out.result.rfind(TclDepthGuard::kScriptTooDeep, 0), 0u) << row.name << ": " << out.result.substr(0, 80);
      EXPECT_GT(TclParseOverrideRefusals(), refusals) << row.name;
      EXPECT_LE(steps, 2ul * kLevels) << row.name;
      Tcl_DeleteInterp(interp);
    }
    Tcl_FinalizeThread();
  });
}

// Text just past what the stack takes is refused on its first parse, in
// parse steps bounded by its depth, whatever command each bracket holds and
// however the text is run. Tcl's compiler parses the rest of the text again
// at each bracket on its way down: a refusal that came only there would cost
// one parse of the text for each bracket above it.
TEST(TclParseOverride, TextJustPastTheLimitIsRefusedOnItsFirstParse) {
  struct Row {
    const char* name;
    const char* open;  // one level of the text, around `inner` at the bottom
    const char* inner;
    const char* close;
    unsigned long parseLevels;  // parser levels in one level of the text
    const char* script;         // runs the text held in $t
  } rows[] = {
      {"eval, brackets", "[list ", "1", "]", 1, "eval [list set x] $t"},
      {"eval, an ensemble's subcommand", "[string length ", "1", "]", 1, "eval [list set x] $t"},
      {"eval, dict for", "[dict for {k v} ", "{}", " {}]", 1, "eval [list set x] $t"},
      {"eval, brackets inside an array index", "$a([list ", "1", "])", 2, "eval [list set x] $t"},
      {"eval, array indices inside brackets", "[list $a(", "1", ")]", 2, "eval [list set x] $t"},
      {"eval, quoted words inside brackets", "[list \"", "1", "\"]", 2, "eval [list set x] $t"},
      {"subst", "[list ", "1", "]", 1, "subst $t"},
      {"expr", "[string length ", "1", "]", 1, "expr $t"},
      {"proc body", "[list ", "1", "]", 1, "proc p {} \"set x $t\"; p"},
  };
  testsupport::onStackOf(size_t(1) << 20, [&] {
    Tcl_Interp* interp = Tcl_CreateInterp();
    evalIn(interp, "set a(1) 1");
    for (const Row& row : rows) {
      auto run = [&](int levels) {
        std::string text = overrideRepeat(row.open, levels) + row.inner + overrideRepeat(row.close, levels);
        Tcl_SetVar(interp, "t", text.c_str(), TCL_GLOBAL_ONLY);
        return evalIn(interp, row.script);
      };
      auto refused = [](const Outcome& out) {
        return out.code == TCL_ERROR && out.result.rfind(TclDepthGuard::kScriptTooDeep, 0) == 0;
      };
      // The shallowest text refused.
      int ran = 1;
      int past = kLevels;
      ASSERT_TRUE(refused(run(past))) << row.name;
      while (past - ran > 1) {
        int mid = ran + (past - ran) / 2;
        (refused(run(mid)) ? past : ran) = mid;
      }
      Outcome below = run(past - 1);
      EXPECT_EQ(below.code, TCL_OK) << row.name << ": " << below.result.substr(0, 80);
      EXPECT_GT(past, 100) << row.name;
      unsigned long steps = TclParseOverrideSteps();
      EXPECT_TRUE(refused(run(past))) << row.name;
      steps = TclParseOverrideSteps() - steps;
      EXPECT_LE(steps, 2 * row.parseLevels * unsigned(past) + 16) << row.name << " at " << past << " levels";
    }
    Tcl_DeleteInterp(interp);
    Tcl_FinalizeThread();
  });
}

// `subst` substitutes what comes before the refused text and then fails, as
// it does before a parse error of Tcl's own.
TEST(TclParseOverride, SubstDoesWhatComesBeforeTheRefusal) {
  const std::string index = overrideRepeat("$a(", kLevels) + "1" + overrideRepeat(")", kLevels);
  const std::string brackets = overrideRepeat("[list ", kLevels) + "1" + overrideRepeat("]", kLevels);
  testsupport::onStackOf(size_t(1) << 20, [&] {
    Tcl_Interp* interp = Tcl_CreateInterp();
    evalIn(interp, "set a(1) 1; set k 0");
    struct Row {
      std::string script;
      const char* k;
    } rows[] = {
        {"subst {[incr k] " + index + "}", "1"},
        {"subst {[incr k] [incr k; " + brackets + "]}", "3"},
        {"subst {[incr k] $a($a(1) " + index + ")}", "4"},
    };
    for (const Row& row : rows) {
      Outcome out = evalIn(interp, row.script);
      EXPECT_EQ(out.code, TCL_ERROR);
      EXPECT_EQ(out.result, TclDepthGuard::kScriptTooDeep);
      EXPECT_EQ(evalIn(interp, "set k").result, row.k) << row.script.substr(0, 40);
    }
    Tcl_DeleteInterp(interp);
    Tcl_FinalizeThread();
  });
}

namespace {

// Runs `f` with the stack used down to `room` bytes above its floor.
template <class F>
void withRoom(size_t room, F& f) {
  size_t now = KtStackRoomQuick();
  if (now > room + 512) {
    volatile char* burn = static_cast<char*>(alloca(now - room - 256));
    burn[0] = 0;
    f();
    return;
  }
  f();
}

}  // namespace

// Whatever room is left when a parse begins, from none to more than a level
// takes, the parse runs or is refused with an error that Tcl's callers take
// (`subst` would end the process on one it cannot place).
TEST(TclParseOverride, EveryRoomGivesAnErrorTclTakes) {
  testsupport::onStackOf(size_t(1) << 20, [&] {
    Tcl_Interp* interp = Tcl_CreateInterp();
    evalIn(interp, "set a(1) 1; set t {pre $a($a(1)) [list [list 1]] \"$a(1)\"}");
    const char* scripts[] = {"subst \"$t \"", "subst {$a($a(1))}", "subst {[list [list 1]]}", "expr {$a($a(1))}",
                             "set x [list $a($a(1))]"};
    int refused = 0;
    for (size_t room = TclDepthGuard::kFloor - 4096; room < TclDepthGuard::kFloor + 24 * 1024; room += 64) {
      for (const char* script : scripts) {
        auto run = [&] {
          Tcl_Obj* text = Tcl_NewStringObj(script, -1);
          Tcl_IncrRefCount(text);
          int code = Tcl_EvalObjEx(interp, text, 0);
          Tcl_DecrRefCount(text);
          std::string result = Tcl_GetStringResult(interp);
          if (code != TCL_OK) {
            ++refused;
            EXPECT_EQ(result.rfind(TclDepthGuard::kScriptTooDeep, 0), 0u) << script << ": " << result;
          }
        };
        withRoom(room, run);
      }
    }
    EXPECT_GT(refused, 0);
    Tcl_DeleteInterp(interp);
    Tcl_FinalizeThread();
  });
}

}  // namespace ZTCL_TEST_FILE_ID
