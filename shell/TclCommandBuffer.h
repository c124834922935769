#pragma once
// TclCommandBuffer collects the lines of a Tcl command typed or sent line by
// line until they make a complete command, in time linear in their bytes.
// Each line is appended in place, and a scan of Tcl's word syntax (braces,
// quotes, nested commands, variable names, comments, backslashes) carries its
// state from line to line, so that only the new line is looked at. The scan
// answers "incomplete" only where Tcl certainly would; whenever the text may
// be complete, Tcl_CommandComplete over the whole text decides, so the buffer
// always agrees with Tcl. Where the scan cannot follow Tcl (a variable name
// running into a non-ASCII byte, nested commands deeper than it tracks) it
// leaves every answer to Tcl until the buffer is emptied.
// A command whose text grows past the limit is refused: its text is dropped,
// and the rest of its lines are scanned without being stored, so that the
// command is consumed through its own end. Tcl cannot be asked without the
// text: a refused command ends at the first line end where the scan no longer
// calls it certainly incomplete.
// It holds text only; it never evaluates anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

class TclCommandBuffer {
public:
  // A command whose text, without its last line end, would pass `limit`
  // bytes is refused.
  explicit TclCommandBuffer(size_t limit = size_t(TclInterp::kMaxCommandLength));
  // Appends bytes of the current line; a line ends at its first NUL byte
  // (Tcl reads no further), so the bytes after one are dropped.
  void appendPart(const char* bytes, size_t n);
  // Ends the current line with a line end.
  void endLine();
  void appendLine(const char* line, size_t n) {
    appendPart(line, n);
    endLine();
  }
  // Whether the text holds only complete commands, as Tcl_CommandComplete
  // says of it; an empty buffer is complete. A refused command is complete
  // once the scan no longer calls it certainly incomplete.
  bool complete();
  // Whether nothing was appended since the buffer was last emptied.
  bool empty() const { return text_.empty() && !refused_; }
  // Whether the command grew past the limit; it holds no text then.
  bool refused() const { return refused_; }
  // The lines appended since the buffer was last emptied, each with its line end.
  const std::string& text() const { return text_; }
  // Hands the text over and empties the buffer.
  std::string take();
  void clear();
  // How often complete() asked Tcl since the buffer was last emptied.
  int tclChecks() const { return tclChecks_; }

private:
  // What kind of construct a frame of the scan stands for.
  enum Kind : uint8_t { kScript, kBraces, kQuote, kBare, kVar, kVarBrace, kIndex };
  struct Frame {
    Kind kind;
    uint8_t state;   // a sub-state of the kind (see the .cpp)
    uint8_t flags;   // per kind: a braced word that holds "*" alone, ...
    uint32_t depth;  // brace depth of a braced word
  };

  // Drops the text; the lines that follow are only scanned.
  void refuse();
  void dropText();
  void scan(const char* p, const char* end);
  // Steps one byte; false when the byte is to be stepped again in the frame
  // now on top (the frame it ended could not take it).
  bool step(unsigned char c);
  bool stepScript(Frame& f, unsigned char c);
  bool stepWordStart(bool expanded, unsigned char c);
  bool stepTokens(Frame& f, unsigned char c);
  bool stepVar(Frame& f, unsigned char c);
  void push(Kind kind, uint8_t state = 0, uint8_t flags = 0, uint32_t depth = 0);
  // The script frame that owns the word on top ended it; the script takes `state`.
  void endWord(uint8_t state);
  // A `]` closes the nested script on top.
  void closeNested();
  bool nested() const { return frames_.size() > 1; }
  bool certainlyIncomplete() const;

  size_t limit_;
  std::string text_;
  std::vector<Frame> frames_;
  bool refused_ = false;
  bool lineCut_ = false;       // the current line met a NUL byte
  bool error_ = false;         // Tcl stops at a syntax error here and calls the text complete
  bool lost_ = false;          // the scan cannot follow; Tcl decides every time
  bool escapedLineEnd_ = false;  // the last byte was the newline of a backslash-newline
  int tclChecks_ = 0;
};
