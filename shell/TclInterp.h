#pragma once
// TclInterp is the program's only way to the Tcl interpreter: evaluation,
// results, variables, lists, expressions, conversions and command creation over
// Tcl's classic string API, on KtStr values.
// It owns the interpreter it created (a wrapper over an interpreter made
// elsewhere only borrows it) and the records of the commands it created.
// Every method that hands back a Tcl code returns 0 ok, 1 error, 2 return,
// 3 break or 4 continue; any other code from Tcl becomes 1. Code 5 (kNoCommand)
// means that no command of the name exists and comes only from invoke.
// The wrapper writes nothing itself. Its commands get their words as C
// strings, as Tcl's string commands do; wordLength finds the Tcl objects
// behind them. A word that a C string would cut, one holding a raw NUL byte
// (a string made through the identity encoding holds them; Tcl's own NUL is
// the two bytes C0 80), never reaches a command as the cut word: it is
// refused before the command runs, unless the command takes it whole
// (setWordUse), and invoke hands words on whole to commands made elsewhere.
// Results and variable values come whole as KtStr (result, getVar).

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

struct Tcl_Interp;
struct Tcl_HashTable;
struct Tcl_Obj;
typedef int(Tcl_ObjCmdProc)(void*, Tcl_Interp*, int, Tcl_Obj* const*);
class TclScript;

// A command procedure: argv[0] is the command word; data is the creator's.
using TclCommandProc = int(int argc, const char** argv, void* data);

class TclInterp {
public:
  enum : int { kOk = 0, kError = 1, kReturn = 2, kBreak = 3, kContinue = 4, kNoCommand = 5 };
  // The longest command the shell collects from standard input or the command
  // socket; a longer one is dropped unevaluated with kCommandTooLong.
  static constexpr int kMaxCommandLength = 16 * 1024 * 1024;
  static constexpr const char* kCommandTooLong = "Command longer than 16 MB refused.";
  // Such a command holding a NUL byte is dropped unevaluated with this.
  static constexpr const char* kCommandHoldsNul = "Command holding a NUL byte refused.";
  // The deepest nesting (commands in brackets, array indices) such a command
  // may ever have; a deeper one is dropped unevaluated with the message of
  // commandTooDeep. Tcl's parser takes stack for each level, so the limit in
  // force (commandNestingLimit) is lower on a stack smaller than the usual 8 MB.
  static constexpr int kMaxCommandNesting = 10000;
  // "Command nested more than <levels> levels deep refused."
  static std::string commandTooDeep(size_t levels);

  // Creates and owns an interpreter whose recursion limit fits the stack the
  // calling thread has left (TclStackBudget), then sets the process locale to
  // "POSIX".
  TclInterp();
  // Wraps an interpreter made elsewhere without owning it; the locale and the
  // recursion limit are left alone.
  explicit TclInterp(Tcl_Interp* interp);
  // Frees the command records, then deletes the owned interpreter.
  ~TclInterp();
  TclInterp(const TclInterp&) = delete;
  TclInterp& operator=(const TclInterp&) = delete;

  Tcl_Interp* interp() const { return interp_; }
  // The deepest nesting of a command from the prompt or the command socket
  // that the stack of the thread that made the wrapper takes, at most
  // kMaxCommandNesting.
  size_t commandNestingLimit() const { return commandNestingLimit_; }

  // Unless TCL_LIBRARY is set, points it at the built-in script library,
  // written under the base directory when missing, or at the installed system
  // library when that cannot be written (told on standard error) or no home
  // directory is known; then runs Tcl_Init and returns its code.
  int initTclLibrary();
  // Sets Tcl up for the process (its encodings, from the executable's name),
  // once; every interpreter made here does it first.
  static void prepareProcess();
  // Ends the process with the status as Tcl's `exit` does (Tcl_Exit, which
  // calls the application's exit procedure instead where one is set): Tcl's
  // exit handlers run and the calling thread's channels are flushed and closed;
  // interpreters, other threads and loaded libraries are left to the end of
  // the process (unloading a library while another thread may run its code
  // would pull that code from under it).
  [[noreturn]] static void exitProcess(int status);
  // Flushes the calling thread's Tcl standard output and standard error,
  // blocking, so that all their output goes; before the program writes to
  // those streams itself. Their blocking modes and the interpreter result
  // are left as they were.
  // Returns empty when both flushed; otherwise a line for each that failed,
  // "flushing <channel>: <Tcl's message>".
  static std::string flushStandardChannels();
  // For the end of a run, before anything is torn down: flushes the
  // standard output and error (flushStandardChannels) and closes the other
  // channels of this interpreter and of every interpreter below it (children
  // and theirs, safe ones too), blocking, as `close` would in each. The
  // output of every channel to close goes out before the first of them
  // closes, so that no close resets a connection still holding the
  // program's data. The children are found through the `interp` command as
  // the wrapper was made with it, whatever a script renamed since. A
  // channel that an interpreter outside them also holds stays open there,
  // unflushed.
  // Result: empty when every flush and close succeeded; otherwise a line for
  // each channel that failed, once, with the channel's own error where it
  // has one ("flushing stdout: <message>", "closing <channel>: <message>"),
  // and false is returned. `failed`, when given, gets each of those lines as
  // soon as it is found: a channel's script run by a flush or close may end
  // the process before this returns.
  bool closeChannels(const std::function<void(const std::string&)>& failed = nullptr);
  static void putEnv(const char* assignment);

  // Commands. The record is freed with the wrapper; Tcl removes the command
  // itself when the interpreter goes.
  void createCommand(const char* name, TclCommandProc* proc, void* data);
  // How the command takes its words; by default only word 0 names a command
  // and every word is refused when it holds a raw NUL byte. Words from
  // `wholeFrom` on reach it even then: it reads them whole (wordLength) and
  // answers for them itself, or hands them on through invoke. Words below
  // `commandWords` are command names. Nothing happens when the name was not
  // created here.
  // Result of a refusal: "Invalid command name '<word>': it holds a NUL byte."
  // for a command name, else "Invalid argument '<word>': it holds a NUL
  // byte.", the word whole as KtQuoteForMessage quotes it (the NUL as "\x00").
  void setWordUse(const char* name, int commandWords, int wholeFrom);
  bool hasCommand(const char* name) const;
  // 1 when the name was not created here; otherwise Tcl_DeleteCommand's code.
  int deleteCommand(const char* name);
  // Calls command argv[0] directly, without parsing its words again;
  // kNoCommand when there is none (the result is then untouched). A word
  // that a running command got from Tcl reaches a command made elsewhere
  // whole, a raw NUL byte included; a command made here checks its words as
  // when Tcl calls it.
  int invoke(int argc, const char** argv);
  // The length of a word that Tcl gave a command created here which is
  // running now, passed on as it stands (invoke passes words on): a raw NUL
  // byte, which a string made through the identity encoding may hold, does
  // not end the word there as it ends the C string. Any other word: strlen.
  static size_t wordLength(const char* word);
  // The word whole, as wordLength measures it, with each raw NUL byte as
  // Tcl's own NUL, the bytes C0 80, which a KtStr holds and messages show as
  // "\x00".
  static KtStr wholeWord(const char* word);

  // Evaluation.
  int eval(const char* script);
  // Runs the script's byte code, compiled on its first run (see TclScript).
  // Requires: the script is not null.
  int eval(const TclScript& script);
  int globalEval(const char* script);
  int evalFile(const char* path);
  int recordAndEval(const char* command);
  int recordOnly(const char* command);
  static bool commandComplete(const char* text);

  // Results. result, getVar and getVar2 give the text whole, a raw NUL byte
  // as Tcl's own NUL (C0 80), as wholeWord does; resultChars ends at the first.
  KtStr result() const;
  const char* resultChars() const;
  void resetResult();
  void setResult(const char* text);
  void setResultF(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void appendResult(const char* text);
  void appendElement(const char* text);
  // The process-wide message stack to the result when its top entry is an
  // error: every entry newest first, warnings as "Warning: <text>", one per line.
  void reportPendingErrors();
  // As reportPendingErrors, returning 1 when the top entry was an error and 0
  // otherwise; the stack is cleared either way.
  int checkPendingErrors();

  // Variables; no scope flags means the frame the current command runs in.
  // An unset variable gives the null string.
  KtStr getVar(const char* name);
  KtStr getVar2(const char* name1, const char* name2, int flags);
  const char* setVar(const char* name, const char* value);
  const char* setVar2(const char* name1, const char* name2, const char* value, int flags);
  int unsetVar(const char* name);
  int unsetVar2(const char* name1, const char* name2, int flags);
  int linkVar(const char* name, void* address, int type);
  void unlinkVar(const char* name);

  // Lists. Null strings count as empty elements.
  static KtStr mergeArgv(int argc, const char* const* argv);
  static KtStr mergeArray(const KtDArray<KtStr>& words);
  static KtStr mergeList(const KtList<KtStr>& words);
  static KtStr mergeOne(const KtStr& word);
  // The caller releases the words with freeList.
  int splitListRaw(const char* list, int* count, const char*** words);
  // On success out holds exactly the elements; on failure it is unchanged.
  int splitList(const char* list, KtDArray<KtStr>& out);
  static void freeList(const char** words);

  // Expressions and conversions; a failed conversion leaves Tcl's message alone as the result.
  int exprBoolean(const char* expression, int* out);
  int exprDouble(const char* expression, double* out);
  int exprLong(const char* expression, long* out);
  int exprString(const char* expression);
  int getBoolean(const char* text, int* out);
  int getDouble(const char* text, double* out);
  int getInt(const char* text, int* out);

  // A text of commands as a Tcl list of one element per command.
  static int commandsToList(const char* text, KtStr& out);
  int splitCommands(const char* text, KtDArray<KtStr>& out);

  // Maps a Tcl code to 0..4 (anything else is 1).
  static int normalize(int code) { return code >= 0 && code <= 4 ? code : kError; }

private:
  struct CommandRecord;
  static int commandProc(void* record, Tcl_Interp* interp, int argc, const char** argv);
  static int objCommandProc(void* record, Tcl_Interp* interp, int objc, Tcl_Obj* const* objv);
  void deleteCommandRecords();
  // Notes Tcl's `interp` command, before any script can rename it.
  void noteInterpCommand();
  // This interpreter and every one below it, parents before their children,
  // each preserved (Tcl_Preserve) for the caller to release.
  std::vector<Tcl_Interp*> family();

  Tcl_Interp* ownedInterp_ = nullptr;
  Tcl_Interp* interp_ = nullptr;
  Tcl_HashTable* commands_ = nullptr;
  size_t commandNestingLimit_ = 0;
  // Tcl's `interp` command as it was when the wrapper was made.
  Tcl_ObjCmdProc* interpCommand_ = nullptr;
  void* interpCommandData_ = nullptr;
};
