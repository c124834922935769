// The ztcl program: "ztcl <script file> [<arg> ...]" runs the script with its
// arguments; "ztcl" alone reads commands from standard input at the "ztcl> "
// prompt, a command that spans lines at the "+ " prompt; "ztcl -v" tells the release. Results of interactive commands
// go to standard output; the prompt and every other message to standard error.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <tcl.h>

#include "app/ZTclAppObject.h"
#include "base/KtEnv.h"
#include "base/KtStr.h"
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

// Output that Tcl commands wrote goes out before anything the program writes.
void flushTclStdout() {
  if (Tcl_Channel out = Tcl_GetStdChannel(TCL_STDOUT)) Tcl_Flush(out);
}

// Reads one line (a carriage return before its end dropped) of at most
// `limit` bytes; a longer one is read to its end, and `line` is then empty with
// tooLong set. Returns false at the end of input.
bool readCommandLine(FILE* in, size_t limit, std::string& line, bool& tooLong) {
  bool any = false;
  line.clear();
  tooLong = false;
  for (int c; (c = getc_unlocked(in)) != EOF;) {
    any = true;
    if (c == '\n') break;
    if (tooLong) continue;
    if (line.size() >= limit) {
      tooLong = true;
      std::string().swap(line);
      continue;
    }
    line += char(c);
  }
  if (!any) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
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
// shows. A command longer than TclInterp::kMaxCommandLength is not evaluated;
// its result is the refusal.
void RunInteractiveLoop(TclHandler* handler) {
  TclInterp* interp = handler->interp();
  const size_t limit = TclInterp::kMaxCommandLength;
  TclCommandBuffer command;  // empty while no command is open
  std::string line;
  for (;;) {
    std::cerr << (command.empty() ? "ztcl> " : kContinuationPrompt) << std::flush;
    bool tooLong;
    bool more = readCommandLine(stdin, limit, line, tooLong);
    if (!more && command.empty()) return;
    if (more && !tooLong) {
      // The text holds the earlier lines, each with its line end.
      if (!command.empty() && command.text().size() + line.size() > limit) {
        tooLong = true;
      } else {
        command.appendLine(line.data(), line.size());
        if (!command.complete()) continue;
      }
    }
    if (tooLong) {
      command.clear();
      interp->setResult(TclInterp::kCommandTooLong);
    } else {
      std::string text = command.take();
      text.pop_back();
      interp->eval(text.c_str());
    }
    flushTclStdout();
    std::cout << interp->resultChars() << "\n" << std::flush;
    if (!more) return;
  }
}

int main(int argc, char** argv) {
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

  if (!KtHasEnv("TORVA_DATA_DIR")) SetEnvWithoutTrailingSlash("TORVA_DATA_DIR", KtDataDir());
  if (!KtHasEnv("KEM_DATA_DIR")) SetEnvWithoutTrailingSlash("KEM_DATA_DIR", KtDataDir());

  {
    XtAppHolder holder(argc, argv, KtStr(script ? script : "Torva Studios - ZTcl"));
    ZTclAppObject root(&holder);
    TclHandler handler;
    handler.setRoot(&root);
    ZTclAppObject::registerCommands(&handler);

    TclInterp* interp = handler.interp();
    KtStr count("");
    count.appendf("%d", argc - firstArg);
    interp->setVar2("argc", nullptr, count.chars(), TCL_GLOBAL_ONLY);
    interp->setVar2("argv", nullptr, TclInterp::mergeArgv(argc - firstArg, argv + firstArg).chars(),
                    TCL_GLOBAL_ONLY);

    if (script) {
      if (interp->evalFile(script) != TclInterp::kOk) {
        KtStr message = interp->result();
        KtStr info = interp->getVar2("errorInfo", nullptr, TCL_GLOBAL_ONLY);
        flushTclStdout();
        std::cerr << "Error: " << message.chars() << "\n\n";
        if (!info.isNull()) std::cerr << info.chars();
        std::cerr << "\n" << std::flush;
        exit(1);
      }
    } else {
      RunInteractiveLoop(&handler);
    }
    flushTclStdout();
  }
  // Every interpreter is gone: let Tcl flush its channels and release itself.
  TclInterp::finalize();
  return 0;
}
