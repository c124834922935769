#pragma once
// TclHandler owns the interpreter wrapper (when it created it), knows the root
// object, and installs the shell's top-level commands: its own `unknown` (Tcl's
// procedure of that name becomes `tcl_unknown`), `with`, `endwith`, `debug` and
// `random`. Its `unknown` turns a word that is no Tcl command into a method
// call: ".path.method" goes to the first "<Class>:method" command of the
// path's class list; a bare word is tried after each with-object, newest
// first, and then handed to tcl_unknown.
// The with-objects are the Tcl list `kem_with_current_objects` in the frame the
// command runs in (global at the top level, local inside a procedure).
// The handler also speaks the command-socket protocol: each complete command
// gets a status line, a line count, the result and a prompt. Each connection
// starts with no command pending, and what a peer left open when it went
// never runs; one call of poll runs at most one command, and none while the
// peer has not yet taken the last answer (TclSocketServer::poll).
// It owns the method records of the commands registered through it; it never
// owns the root object.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "shell/TclCommandBuffer.h"
#include "shell/TclInterp.h"
#include "shell/TclObject.h"
#include "shell/TclSocketServer.h"

class TclHandler : public TclLineSocketServer {
public:
  static constexpr const char* kWithVar = "kem_with_current_objects";

  // Creates its own interpreter, prepares the script library (Tcl_Init), writes
  // "Tcl initialization failed." and Tcl's message to standard error when that
  // fails, and installs the commands in any case.
  TclHandler();
  // Uses a given wrapper, without library set-up; the wrapper must outlive the handler.
  explicit TclHandler(TclInterp* wrapper);
  // Deletes the owned wrapper (and with it the interpreter); on a borrowed one,
  // first removes the commands this handler created.
  ~TclHandler() override;

  void installCommands(TclInterp* wrapper);
  TclInterp* interp() const { return interp_; }
  void setRoot(TclObject* root) {
    root_ = root;
    paths_.clear();
    words_.clear();
  }
  TclObject* root() const { return root_; }
  void setEchoCommands(bool on) { echo_ = on; }
  void setGreeting(const KtStr& text) { greeting_ = text; }
  int debugFlag() const { return debug_; }

  // Splits at the last ":"; without one the class is empty and the word is the method.
  static void splitCommandName(const KtStr& word, KtStr* className, KtStr* method);
  // The class list of an absolute path ("" is the root); empty when it names nothing.
  const KtDArray<KtStr>& classesOf(const KtStr& path);
  // Resolves path (absolute, or relative to `relativeTo`) to an object of the class.
  // Result: "Invalid object '<path>'." (the path as KtQuoteForMessage quotes
  // it) or "Object is not type '<class>'." on failure, with a null object
  // returned (an owned object of the wrong class is deleted).
  TclObjectRef resolveTypedObject(const char* path, const char* className, TclObject* relativeTo);
  TclObjectRef resolveTypedObject(const char* path, const KtStr& className, TclObject* relativeTo) {
    return resolveTypedObject(path, className.chars(), relativeTo);
  }

  // The value of the with-object list ("" when unset).
  KtStr currentObjectsVar();
  // The with-objects, oldest first; a value that is no list leaves out unchanged.
  void currentObjects(KtDArray<KtStr>& out);

  // Calls method word's last component on the object its front names.
  // Returns the command's code, or kNoCommand when no class of the path has it.
  int dispatchObjectCommand(const char* word, int argc, const char** argv);
  // The program's `unknown` on the words after it (argv[0] the unknown word).
  // Result, when nothing takes a dotted word: "Unknown command '<word>'.";
  // when nothing takes a bare word, Tcl's own message about it ("invalid
  // command name \"<word>\""); either with the word as KtQuoteForMessage
  // quotes it. errorInfo begins with the same message.
  int unknownCommand(int argc, const char** argv);

  // Parses "x y z"; 1 with a message unless the list holds three numbers that
  // floats hold (no infinity).
  int parsePoint(const char* list, float out[3]);
  void recordInHistory(const char* command);
  // Records and evaluates the command, keeping its result text.
  int evalAndRecord(const char* command);

  // The command-socket protocol.
  // Empties the pending command, then writes the greeting and the prompt.
  void connectionOpened() override;
  // Empties the pending command.
  void connectionClosed() override;
  // Collects the line into the pending command and evaluates it once
  // complete. A command that grows past TclInterp::kMaxCommandLength, or is
  // nested deeper than the interpreter's commandNestingLimit, is refused: the rest
  // of its lines are consumed unevaluated (each answered "+ " as usual), and
  // its end is answered with the refusal as an error.
  void handleLine(const char* line, size_t n) override;
  void linePart(const char* bytes, size_t n) override;
  void longLineEnded() override;
  // The status line, the line count and the result, as one write.
  void writeResult(int code, const KtStr& result);
  void writePrompt();

  // Creates the command with the record as client data and takes the record;
  // when the interpreter already has a command of that name the record is
  // deleted and false returned.
  bool addMethodCommand(const KtStr& name, TclCommandProc* proc, TclMethodRecord* record);

private:
  static int unknownProc(int argc, const char** argv, void* data);
  static int withProc(int argc, const char** argv, void* data);
  static int endwithProc(int argc, const char** argv, void* data);
  static int debugProc(int argc, const char** argv, void* data);
  static int randomProc(int argc, const char** argv, void* data);
  // Quotes the word in the result when it is Tcl's unknown's message about
  // the word ("invalid command name", or "ambiguous command name" with the
  // candidates escaped); other results stay.
  void quoteWordInUnknownMessage(const char* word);
  int withCommand(int argc, const char** argv);
  int endwith();
  // Whether `with` may push path: its class list is not empty.
  bool namesObject(const KtStr& path) { return classesOf(path).count() > 0; }
  // The object an absolute path resolved to before, while the tree is
  // unchanged; null when not remembered. Objects made for one call are never
  // remembered.
  TclObject* rememberedObject(const char* path);
  void rememberObject(const char* path, TclObject* object);
  // Empties what is remembered when the tree changed since.
  void checkRemembered();
  // What a ".path.method" word was found to call: the path and the class
  // commands to try, most derived class first.
  struct Dispatch {
    KtStr path;
    std::vector<KtStr> commands;
  };

  // Answers the line just ended: "+ " while the command is open, else its result.
  void lineEnded();
  static std::string resultText(int code, const char* result);
  KtStr promptText();
  // The result and the prompt as one write, so that a whole answer may wait
  // for the peer (see TclSocketServer::kOutputSlack). Copies the result
  // before anything may change it.
  void writeAnswer(int code, const char* result);

  TclCommandBuffer pending_;
  TclInterp* ownedInterp_ = nullptr;
  TclInterp* interp_ = nullptr;
  KtStr greeting_;
  TclObject* root_ = nullptr;
  int debug_ = 0;
  bool echo_ = false;
  KtArray<TclMethodRecord*> records_;
  KtDArray<KtStr> createdCommands_;  // removed again when the wrapper is borrowed
  // Absolute paths resolved to objects of the tree, valid for pathsGeneration_.
  std::unordered_map<std::string, TclObject*> paths_;
  std::unordered_map<std::string, std::shared_ptr<const Dispatch>> words_;
  uint64_t pathsGeneration_ = 0;
  std::string key_;  // lookup key, reused
};
