#include "shell/TclInterp.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <tcl.h>
#include <unistd.h>

#include "base/KtMessageStack.h"
#include "tests/support/SmallStack.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

std::vector<std::string> strings(const KtDArray<KtStr>& a) {
  std::vector<std::string> v;
  for (const KtStr& s : a) v.push_back(s.isNull() ? "(null)" : s.chars());
  return v;
}

int echoProc(int argc, const char** argv, void* data) {
  *static_cast<int*>(data) += 1;
  static_cast<void>(argv);
  return argc == 1 ? 0 : 9;  // 9 is no Tcl code: seen as an error
}

}  // namespace

// Runs its argument with the wrapper method named by the command word (inside
// a command, where Tcl itself turns no code into another) and keeps the code.
struct Inner {
  TclInterp* in;
  int code = -1;
};
int innerEval(int, const char** argv, void* data) {
  Inner* i = static_cast<Inner*>(data);
  i->code = std::string(argv[0]) == "inEval" ? i->in->eval(argv[1]) : i->in->globalEval(argv[1]);
  return 0;
}

TEST(TclInterp, CodesPassOrBecomeErrors) {
  TclInterp in;
  Inner inner{&in};
  in.createCommand("inEval", innerEval, &inner);
  in.createCommand("inGlobalEval", innerEval, &inner);
  ASSERT_EQ(in.eval("proc p0 {} {return ok}; proc p1 {} {error e}; proc p2 {} {return -code return r};"
                    "proc p3 {} {return -code break}; proc p4 {} {return -code continue};"
                    "proc p7 {} {return -code 7 seven}"),
            0);
  struct Row {
    const char* proc;
    int code;
  } rows[] = {{"p0", 0}, {"p1", 1}, {"p2", 2}, {"p3", 3}, {"p4", 4}, {"p7", 1}};
  for (const Row& r : rows) {
    const char* words[] = {r.proc};
    EXPECT_EQ(in.invoke(1, words), r.code) << r.proc;
    for (const char* via : {"inEval", "inGlobalEval"}) {
      EXPECT_EQ(in.eval((std::string(via) + " " + r.proc).c_str()), 0);
      EXPECT_EQ(inner.code, r.code) << via << " " << r.proc;
    }
  }

  char path[] = "/tmp/tclinterpXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  std::ofstream(path) << "return -code 7 seven\n";
  EXPECT_EQ(in.evalFile(path), 1);
  unlink(path);
  EXPECT_EQ(in.recordAndEval("p7"), 1);
}

// An interpreter made on a small stack gets limits that its stack takes: a
// command nested to the nesting limit, bodies nested past the recursion limit
// (compiled one inside another) and a command that evaluates a script that
// calls it again are each parsed and run, or refused by Tcl, without
// overflowing the stack. The usual 8 MB and more keep the maxima.
void checkLimitsOnAStackOf(size_t size) {
  TclInterp in;
  in.createCommand("again", [](int, const char** argv, void* data) {
    return static_cast<TclInterp*>(data)->eval(argv[1]);
  }, &in);
  const size_t nesting = in.commandNestingLimit();
  ASSERT_EQ(in.eval("interp recursionlimit {}"), 0);
  const int recursion = std::stoi(in.resultChars());
  if (size >= (size_t(8) << 20)) {
    EXPECT_EQ(nesting, size_t(TclInterp::kMaxCommandNesting));
    EXPECT_EQ(recursion, 1000);
  } else {
    EXPECT_LT(nesting, size_t(TclInterp::kMaxCommandNesting));
    EXPECT_LT(recursion, 1000);
  }
  std::string brackets = "set x ";
  for (size_t i = 0; i < nesting; ++i) brackets += "[list ";
  brackets += std::string(nesting, ']');
  in.eval(brackets.c_str());
  // Tcl compiles bodies nested up to 5/4 of the recursion limit.
  std::string bodies;
  for (int i = 0; i < 2 * recursion; ++i) bodies += "if 1 {";
  bodies += "set y 1" + std::string(size_t(2 * recursion), '}');
  EXPECT_EQ(in.eval(bodies.c_str()), 1);
  EXPECT_STREQ(in.resultChars(), "too many nested compilations (infinite loop?)");
  EXPECT_EQ(in.eval("proc f {} {again f}; f"), 1);
  EXPECT_STREQ(in.resultChars(), "too many nested evaluations (infinite loop?)");
}

TEST(TclInterp, LimitsFitTheStack) {
  for (size_t size : {size_t(256) << 10, size_t(1) << 20, size_t(2) << 20, size_t(16) << 20}) {
    SCOPED_TRACE(size);
    testsupport::onStackOf(size, [size] {
      checkLimitsOnAStackOf(size);
      Tcl_FinalizeThread();  // the thread's own Tcl data
    });
  }
}

TEST(TclInterp, CommandsCreatedThroughTheWrapper) {
  TclInterp in;
  int calls = 0;
  in.createCommand("echo", echoProc, &calls);
  EXPECT_TRUE(in.hasCommand("echo"));
  EXPECT_FALSE(in.hasCommand("set"));
  EXPECT_EQ(in.eval("echo"), 0);
  EXPECT_EQ(in.eval("echo x"), 1);
  const char* words[] = {"echo", "a", "b"};
  EXPECT_EQ(in.invoke(3, words), 1);
  EXPECT_EQ(calls, 3);

  in.setResult("kept");
  const char* none[] = {"nosuch"};
  EXPECT_EQ(in.invoke(1, none), TclInterp::kNoCommand);
  EXPECT_EQ(in.result(), "kept");

  EXPECT_EQ(in.deleteCommand("set"), 1);
  EXPECT_EQ(in.deleteCommand("echo"), 0);
  EXPECT_FALSE(in.hasCommand("echo"));
  EXPECT_EQ(in.eval("echo"), 1);
}

TEST(TclInterp, WordLengthsOfRunningCommands) {
  TclInterp in;
  // The lengths of its words after the first; "outer" passes its words on to it.
  auto lengths = [](int argc, const char** argv, void* data) {
    std::string text;
    for (int i = 1; i < argc; ++i) text += (i > 1 ? " " : "") + std::to_string(TclInterp::wordLength(argv[i]));
    static_cast<TclInterp*>(data)->setResult(text.c_str());
    return 0;
  };
  in.createCommand("lengths", lengths, &in);
  in.createCommand("outer", [](int argc, const char** argv, void* data) {
    std::vector<const char*> words(argv, argv + argc);
    words[0] = "lengths";
    return static_cast<TclInterp*>(data)->invoke(argc, words.data());
  }, &in);
  in.setWordUse("lengths", 1, 1);
  in.setWordUse("outer", 1, 1);
  // A raw NUL byte (through the identity encoding) does not end a word;
  // Tcl's own NUL is two bytes.
  ASSERT_EQ(in.eval("set raw [encoding convertfrom identity \"a\\x00bc\"]"), 0);
  EXPECT_EQ(in.eval("lengths $raw xy \"a\\x00b\" {}"), 0);
  EXPECT_EQ(in.result(), "4 2 4 0");
  EXPECT_EQ(in.eval("outer $raw [outer $raw]"), 0);
  EXPECT_EQ(in.result(), "4 1");
  // Words that no running command got from Tcl.
  const char* words[] = {"lengths", "abc", ""};
  EXPECT_EQ(in.invoke(3, words), 0);
  EXPECT_EQ(in.result(), "3 0");
}

// A word holding a raw NUL byte never reaches a command cut at the NUL: it is
// refused, naming the whole word, before the command runs, whether Tcl or
// invoke calls it, unless the command takes its words whole from there on.
// invoke hands words on whole to a command made elsewhere.
TEST(TclInterp, WordsHoldingRawNulBytes) {
  TclInterp in;
  int calls = 0;
  in.createCommand("echo", echoProc, &calls);
  in.createCommand("pass", [](int argc, const char** argv, void* data) {
    std::vector<const char*> words(argv + 1, argv + argc);
    return static_cast<TclInterp*>(data)->invoke(argc - 1, words.data());
  }, &in);
  in.setWordUse("pass", 2, 2);
  in.createCommand("whole", [](int argc, const char** argv, void* data) {
    static_cast<TclInterp*>(data)->setResult(TclInterp::wholeWord(argv[argc - 1]).chars());
    return 0;
  }, &in);
  in.setWordUse("whole", 1, 2);
  ASSERT_EQ(in.eval("proc len {w} {string length $w}; proc raw {t} {encoding convertfrom identity $t};"
                    "proc last args {string length [lindex $args end]}"), 0);
  struct Row {
    const char* script;
    int code;
    const char* result;
  } rows[] = {
      {R"(echo [raw a\x00b])", 1, R"(Invalid argument 'a\x00b': it holds a NUL byte.)"},
      {R"(echo x [raw \x00])", 1, R"(Invalid argument '\x00': it holds a NUL byte.)"},
      {R"([raw echo\x00x])", 1, R"(Invalid command name 'echo\x00x': it holds a NUL byte.)"},
      {R"(pass [raw echo\x00])", 1, R"(Invalid command name 'echo\x00': it holds a NUL byte.)"},
      {R"(pass echo [raw a\x00])", 1, R"(Invalid argument 'a\x00': it holds a NUL byte.)"},
      {R"(pass whole [raw a\x00])", 1, R"(Invalid argument 'a\x00': it holds a NUL byte.)"},
      {R"(pass whole x [raw a\x00b])", 0, "a\xC0\x80" "b"},
      {R"(whole [raw a\x00] x)", 1, R"(Invalid argument 'a\x00': it holds a NUL byte.)"},
      {R"(pass len [raw a\x00b])", 0, "3"},
      {R"(pass last 1 2 3 4 5 6 7 8 9 [raw a\x00b])", 0, "3"},
      {R"(whole a\x00b)", 0, "a\xC0\x80" "b"},  // Tcl's own NUL
  };
  for (const Row& r : rows) {
    EXPECT_EQ(in.eval(r.script), r.code) << r.script;
    EXPECT_EQ(in.result(), r.result) << r.script;
  }
  EXPECT_EQ(calls, 0);

  // Results and variables come whole, in Tcl's own form.
  ASSERT_EQ(in.eval(R"(set a(k) [set v [raw a\x00b]])"), 0);
  const KtStr whole("a\xC0\x80" "b");
  EXPECT_EQ(in.result(), whole);
  EXPECT_EQ(in.getVar("v"), whole);
  EXPECT_EQ(in.getVar("a(k)"), whole);
  EXPECT_EQ(in.getVar2("a", "k", 0), whole);
  EXPECT_TRUE(in.getVar("none").isNull());
}

TEST(TclInterp, BorrowedInterpreterOutlivesItsWrapper) {
  TclInterp owner;
  int calls = 0;
  {
    TclInterp borrowed(owner.interp());
    borrowed.createCommand("echo", echoProc, &calls);
    EXPECT_EQ(borrowed.eval("echo"), 0);
    owner.eval("rename echo {}");
  }
  EXPECT_EQ(owner.eval("set x 5"), 0);
  EXPECT_EQ(owner.result(), "5");
}

TEST(TclInterp, Lists) {
  TclInterp in;
  KtDArray<KtStr> out;
  out.append("x");
  out.append("y");
  out.append("z");
  EXPECT_EQ(in.splitList("a {b c}", out), 0);
  EXPECT_EQ(strings(out), (std::vector<std::string>{"a", "b c"}));
  EXPECT_EQ(in.splitList("a {b", out), 1);
  EXPECT_EQ(in.result(), "unmatched open brace in list");
  EXPECT_EQ(strings(out), (std::vector<std::string>{"a", "b c"}));

  const char* words[] = {"a", "b c", "", "[x]"};
  EXPECT_EQ(TclInterp::mergeArgv(4, words), "a {b c} {} {[x]}");
  EXPECT_EQ(TclInterp::mergeOne("b c"), "{b c}");
  EXPECT_EQ(TclInterp::mergeArray(out), "a {b c}");
  KtList<KtStr> list;
  list.append("p q");
  list.append("r");
  EXPECT_EQ(TclInterp::mergeList(list), "{p q} r");
}

TEST(TclInterp, ConversionsLeaveOnlyTclsMessage) {
  TclInterp in;
  int i = 0;
  double d = 0;
  in.setResult("earlier text");
  EXPECT_EQ(in.getInt("abc", &i), 1);
  EXPECT_EQ(in.result(), "expected integer but got \"abc\"");
  EXPECT_EQ(in.getInt(" 42 ", &i), 0);
  EXPECT_EQ(i, 42);
  EXPECT_EQ(in.getDouble("2.5", &d), 0);
  EXPECT_EQ(d, 2.5);
  EXPECT_EQ(in.getBoolean("yes", &i), 0);
  EXPECT_EQ(i, 1);
  long l = 0;
  EXPECT_EQ(in.exprLong("6*7", &l), 0);
  EXPECT_EQ(l, 42);
  EXPECT_EQ(in.exprString("1+1"), 0);
  EXPECT_EQ(in.result(), "2");
}

TEST(TclInterp, ResultsAndVariables) {
  TclInterp in;
  in.setResultF("%s", std::string(2000, 'x').c_str());
  EXPECT_EQ(in.result().length(), 1023);
  in.setResult("a");
  in.appendResult("b");
  in.appendElement("c d");
  EXPECT_EQ(in.result(), "ab {c d}");
  EXPECT_TRUE(in.getVar("nosuch").isNull());
  in.setVar("v", "1");
  EXPECT_EQ(in.getVar("v"), "1");
  EXPECT_EQ(in.unsetVar("v"), 0);
  EXPECT_EQ(in.unsetVar("v"), 1);
}

TEST(TclInterp, CommandsToList) {
  struct Row {
    const char* text;
    std::vector<std::string> commands;
  } rows[] = {
      {"a 1; b {x;\ny} 2\nc 3\n", {"a 1", "b {x;\ny} 2", "c 3"}},
      {" ;\n", {}},
      {"d\t2", {"d\\92"}},
      {"e \xc3\xa9", {"e \\-61\\-87"}},
  };
  TclInterp in;
  for (const Row& r : rows) {
    KtDArray<KtStr> out;
    EXPECT_EQ(in.splitCommands(r.text, out), 0) << r.text;
    EXPECT_EQ(strings(out), r.commands) << r.text;
  }
}

TEST(TclInterp, PendingErrorsBecomeTheResult) {
  TclInterp in;
  KtGlobalMessages().clear();
  KtPushError("A");
  KtPushWarning("W");
  KtPushError("B");
  EXPECT_EQ(in.checkPendingErrors(), 1);
  EXPECT_EQ(in.result(), "B\nWarning: W\nA");
  EXPECT_FALSE(KtGlobalMessages().hasMessages());

  // A caller that recovered pushes a warning on top: a success, messages dropped.
  in.setResult("value");
  KtPushError("Unable to read texture.");
  KtPushWarning("Texture left out.");
  EXPECT_EQ(in.checkPendingErrors(), 0);
  EXPECT_EQ(in.result(), "value");
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
  EXPECT_EQ(in.checkPendingErrors(), 0);
}

// At the end of a run: the channels a script left open are closed with all
// their output, a shared one stays open where it is shared, the standard ones
// stay open, and a close that fails is named, also to the caller as it is found.
TEST(TclInterp, ChannelsLeftOpenAreClosed) {
  using testsupport::readFile;
  testsupport::TempDir dir;
  TclInterp in;
  TclInterp other;
  std::string kept = dir / "kept.txt";
  std::string shared = dir / "shared.txt";
  in.setVar("kept", kept.c_str());
  in.setVar("shared", shared.c_str());
  ASSERT_EQ(in.eval("set f [open $kept w]; puts -nonewline $f [string repeat x 100000];"
                    "set g [open $shared w]; puts $g line; set g"),
            TclInterp::kOk);
  Tcl_Channel sharedChannel = Tcl_GetChannel(in.interp(), in.resultChars(), nullptr);
  ASSERT_NE(sharedChannel, nullptr);
  Tcl_RegisterChannel(other.interp(), sharedChannel);
  EXPECT_TRUE(in.closeChannels());
  EXPECT_STREQ(in.resultChars(), "");
  EXPECT_EQ(readFile(kept), std::string(100000, 'x'));
  ASSERT_EQ(in.eval("lsort [file channels]"), TclInterp::kOk);
  EXPECT_STREQ(in.resultChars(), "stderr stdin stdout");
  // Still open in the other interpreter, with its line still to go.
  EXPECT_EQ(readFile(shared), "");
  EXPECT_TRUE(other.closeChannels());
  EXPECT_EQ(readFile(shared), "line\n");

  ASSERT_EQ(in.eval("set full [open /dev/full w]; puts $full lost; set full"), TclInterp::kOk);
  std::string name = in.resultChars();
  std::vector<std::string> told;
  EXPECT_FALSE(in.closeChannels([&told](const std::string& line) { told.push_back(line); }));
  EXPECT_EQ(std::string(in.resultChars()), "closing " + name + ": no space left on device");
  EXPECT_EQ(told, std::vector<std::string>{in.resultChars()});
  ASSERT_EQ(in.eval("file channels file*"), TclInterp::kOk);
  EXPECT_STREQ(in.resultChars(), "");
}

// The channels of the interpreters below it close too, with their output: a
// child's own, one handed to a safe child's child, also where the script
// renamed `interp`; a failure is named once.
TEST(TclInterp, ChannelsOfChildInterpretersAreClosed) {
  using testsupport::readFile;
  testsupport::TempDir dir;
  TclInterp in;
  std::string own = dir / "own.txt";
  std::string handed = dir / "handed.txt";
  in.setVar("own", own.c_str());
  in.setVar("handed", handed.c_str());
  ASSERT_EQ(in.eval("interp create child; child eval [list set own $own];"
                    "child eval {set f [open $own w]; puts -nonewline $f [string repeat x 100000]};"
                    "set g [open $handed w]; puts $g line;"
                    "interp create -safe s; s eval {interp create c}; interp transfer {} $g {s c};"
                    "child eval {set full [open /dev/full w]; puts $full lost; set full}"),
            TclInterp::kOk);
  std::string full = in.resultChars();
  ASSERT_EQ(in.eval("rename interp {}"), TclInterp::kOk);
  std::vector<std::string> told;
  EXPECT_FALSE(in.closeChannels([&told](const std::string& line) { told.push_back(line); }));
  EXPECT_EQ(told, std::vector<std::string>{"closing " + full + ": no space left on device"});
  EXPECT_EQ(readFile(own), std::string(100000, 'x'));
  EXPECT_EQ(readFile(handed), "line\n");
  Tcl_Interp* child = Tcl_GetSlave(in.interp(), "child");
  ASSERT_NE(child, nullptr);
  ASSERT_EQ(Tcl_Eval(child, "file channels file*"), TCL_OK);
  EXPECT_STREQ(Tcl_GetStringResult(child), "");
}

}  // namespace ZTCL_TEST_FILE_ID
