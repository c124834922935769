// The ztcl program: "ztcl <script file> [<arg> ...]" runs the script with its
// arguments; "ztcl" alone reads commands from standard input at the "ztcl> "
// prompt, a command that spans lines at the "+ " prompt; "ztcl -v" tells the release. Results of interactive commands
// go to standard output; the prompt and every other message to standard error.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <tcl.h>

#include "app/ZTclAppObject.h"
#include "app/ZTclLibraryCheck.h"
#include "app/ZTclRunEnd.h"
#include "base/KtEndSignals.h"
#include "base/KtEnv.h"
#include "base/KtStack.h"
#include "base/KtStackOverflow.h"
#include "base/KtStr.h"
#include "base/KtStrUtil.h"
#include "base/KtSystem.h"
#include "shell/TclCommandBuffer.h"
#include "shell/TclHandler.h"
#include "shell/TclInterp.h"
#include "shell/XtAppHolder.h"

namespace {

const char kUsage[] =
    "\n"
    "Usage: ztcl\n"
    "Usage: ztcl <script file> [<arg> ...]\n"
    "Usage: ztcl -v\n"
    "\n";

void writeBanner() {
  std::cerr << "\nztcl\nRelease " << ZTCL_RELEASE << "\n\n"
            << "Copyright (C) Torva Studios.\n"
            << "All rights reserved.\n"
            << "\n";
}

// Output that Tcl commands wrote goes out before anything the program writes;
// output that cannot go is told on standard error, and noted for the end.
void flushTclOutput(ZTclRunEnd& end) {
  std::string failures = TclInterp::flushStandardChannels();
  if (failures.empty()) return;
  end.noteLoss();
  std::cerr << "Error: " << failures << "\n" << std::flush;
}

// Writes a result of the prompt to standard output; the first that cannot
// be written is told on standard error.
void writeResult(const char* result, ZTclRunEnd& end) {
  static bool told = false;
  std::cout << result << "\n" << std::flush;
  if (std::cout || told) return;
  told = true;
  end.noteLoss();
  std::cerr << "Error: writing stdout: " << Tcl_ErrnoMsg(errno) << "\n" << std::flush;
}

// Tells a script error on standard error: "Error: ", the result, an empty
// line, then errorInfo.
void tellScriptError(TclInterp* interp) {
  KtStr message = interp->result();
  KtStr info = interp->getVar2("errorInfo", nullptr, TCL_GLOBAL_ONLY);
  // The trace quotes script lines, which may hold what a terminal acts on.
  std::cerr << "Error: " << KtEscapeTerminalControls(message).chars() << "\n\n";
  if (!info.isNull()) std::cerr << KtEscapeTerminalControls(info).chars();
  std::cerr << "\n" << std::flush;
}

// Evaluates `exit <status>` in the interpreter at the global level, as Tcl's
// shell ends a script, a script error and its standard input: Tcl's own
// `exit` ends the run there, and one the script put in its place runs
// first. Nothing runs where there is no `exit` command or the interpreter
// is past a limit it was given.
// Returns when the command returned: the status to go on with, 1 for 0 when
// the command failed (its error told as a script error is).
int runScriptExit(TclInterp* interp, ZTclRunEnd& end, int status) {
  Tcl_Interp* tcl = interp->interp();
  if (Tcl_InterpDeleted(tcl) || Tcl_LimitExceeded(tcl) || !Tcl_FindCommand(tcl, "exit", nullptr, TCL_GLOBAL_ONLY))
    return status;
  KtStr command("exit ");
  command.appendf("%d", status);
  if (interp->globalEval(command.chars()) == TclInterp::kOk) return status;
  flushTclOutput(end);
  tellScriptError(interp);
  return (status & 0xff) == 0 ? 1 : status;
}

// How many bytes of a line are read before they are handed on.
const size_t kPiece = 1 << 16;

// Reads one line into the command (a carriage return before its end dropped),
// handing its bytes over in pieces as they come. Returns false at the end of
// input, with nothing read.
bool readCommandLine(FILE* in, TclCommandBuffer& command, std::string& piece) {
  bool any = false;
  piece.clear();
  for (int c; (c = getc_unlocked(in)) != EOF;) {
    any = true;
    if (c == '\n') break;
    // The last byte stays behind, for the carriage return.
    if (piece.size() == kPiece) {
      command.appendPart(piece.data(), piece.size());
      piece.clear();
    }
    piece += char(c);
  }
  if (!any) return false;
  if (!piece.empty() && piece.back() == '\r') piece.pop_back();
  command.appendPart(piece.data(), piece.size());
  command.endLine();
  return true;
}

}  // namespace

// Sets the variable (overwriting) to dir without one trailing "/".
void SetEnvWithoutTrailingSlash(const char* name, const KtStr& dir) { KtSetEnvDirectory(name, dir); }

// The prompt of a command begun on an earlier line.
const char kContinuationPrompt[] = "+ ";

// Prompts, reads lines until they make a complete command (Tcl's "info
// complete"), evaluates it and prints its result, whatever its code, until
// standard input ends; a complete line runs at once. Lines of a command still
// open when the input ends are evaluated as they stand, so that the reason
// shows. A command longer than TclInterp::kMaxCommandLength, or nested
// deeper than the interpreter's commandNestingLimit, is read through its end
// but not evaluated; its result is the refusal.
void RunInteractiveLoop(TclHandler* handler, ZTclRunEnd& end) {
  TclInterp* interp = handler->interp();
  // Empty while no command is open.
  TclCommandBuffer command(size_t(TclInterp::kMaxCommandLength), interp->commandNestingLimit());
  std::string piece;
  piece.reserve(kPiece);
  for (;;) {
    std::cerr << (command.empty() ? "ztcl> " : kContinuationPrompt) << std::flush;
    bool more = readCommandLine(stdin, command, piece);
    if (!more && command.empty()) return;
    if (more && !command.complete()) continue;
    if (command.refused()) {
      interp->setResult(command.refusal());
      command.clear();
    } else {
      // The text holds every line with its line end.
      std::string text = command.take();
      text.pop_back();
      interp->eval(text.c_str());
    }
    flushTclOutput(end);
    writeResult(interp->resultChars(), end);
    if (!more) return;
  }
}

int main(int argc, char** argv) {
  // A soft stack limit below the usual 8 MB is raised as far as the hard limit
  // lets it, before anything sizes its limits from the stack.
  KtRaiseStackLimit(8u << 20);
  // Deep text is refused before it overflows the stack; should anything
  // overflow it all the same, the program says so and does its last duties.
  KtCatchStackOverflow("ztcl: stack overflow: the work went deeper than the stack takes; ending.\n");
  // A write past the file size limit (ulimit -f) fails with an error instead of ending the program;
  // the programs it starts have SIGXFSZ at its default action.
  KtCatchFileSizeSignal();
  KtSetApplicationName("ztcl");
  if (argc == 2 && strcmp(argv[1], "-v") == 0) {
    writeBanner();
    return 1;
  }
  const char* script = argc >= 2 ? argv[1] : nullptr;
  if (script && script[0] == '-') {
    std::cerr << kUsage;
    return 1;
  }
  const int firstArg = script ? 2 : 1;
  int status = 0;
  // The libraries loaded must be the ones whose internals the program mends.
  if (!ZTclLibraryCheck::atStartUp()) return 1;

  if (!KtHasEnv("TORVA_DATA_DIR")) SetEnvWithoutTrailingSlash("TORVA_DATA_DIR", KtDataDir());
  if (!KtHasEnv("KEM_DATA_DIR")) SetEnvWithoutTrailingSlash("KEM_DATA_DIR", KtDataDir());

  {
    XtAppHolder holder(argc, argv, KtStr(script ? script : "Torva Studios - ZTcl"));
    ZTclAppObject root(&holder);
    TclHandler handler;
    handler.setRoot(&root);
    ZTclAppObject::registerCommands(&handler);

    TclInterp* interp = handler.interp();
    // `exit` ends the run as its natural end does.
    ZTclRunEnd end(interp, &holder);
    KtStr count("");
    count.appendf("%d", argc - firstArg);
    interp->setVar2("argc", nullptr, count.chars(), TCL_GLOBAL_ONLY);
    interp->setVar2("argv", nullptr, TclInterp::mergeArgv(argc - firstArg, argv + firstArg).chars(),
                    TCL_GLOBAL_ONLY);

    bool failed = false;
    if (script) {
      if (interp->evalFile(script) != TclInterp::kOk) {
        flushTclOutput(end);
        tellScriptError(interp);
        failed = true;
      }
    } else {
      RunInteractiveLoop(&handler, end);
    }
    // As in Tcl's shell, the script's own `exit` ends the run, one it
    // replaced included; Tcl's ends it through `end`.
    status = runScriptExit(interp, end, failed ? 1 : 0);
    // Where it returned, the end goes on: after a script error as `exit`
    // ends, otherwise with what the script left open going out before
    // anything is torn down.
    if (failed) TclInterp::exitProcess(status);
    status = end.close(status);
  }
  // The end as Tcl's `exit`: threads the script started may still run, so
  // nothing they use is released.
  TclInterp::exitProcess(status);
}
