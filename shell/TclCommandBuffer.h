#pragma once
// TclCommandBuffer collects the lines of a Tcl command typed or sent line by
// line until they make a complete command, in time linear in their bytes.
// Each line is appended in place, and a scan of Tcl's word syntax (braces,
// quotes, nested commands, variable names, comments, backslashes) carries its
// state from line to line, so that only the new line is looked at. The scan
// answers "incomplete" only where Tcl certainly would; whenever the text may
// be complete, Tcl_CommandComplete over the whole text decides, so the buffer
// always agrees with Tcl. The scan follows nesting of any depth, in at most
// half a byte of memory a level.
// A command whose text grows past the length limit is refused: its text is
// dropped, and the rest of its lines are scanned without being stored, so
// that the command is consumed through its own end, where Tcl would have
// called the whole text complete. So is a command nested deeper than the
// nesting limit (commands in brackets and array indices), which Tcl's parser
// could not take on the stack it has. A refused command nested deeper than
// the scan follows (at least 2^26 levels) takes the rest of the input until
// the buffer is emptied.
// It holds text only; it never evaluates anything.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "shell/TclInterp.h"

class TclCommandBuffer {
public:
  // A command whose text, without its last line end, would pass `limit`
  // bytes, or whose nesting would pass `nesting` levels, is refused. The
  // prompt and the command socket take TclInterp::commandNestingLimit.
  explicit TclCommandBuffer(size_t limit = size_t(TclInterp::kMaxCommandLength),
                            size_t nesting = size_t(TclInterp::kMaxCommandNesting));
  // Appends bytes of the current line. A command holding a NUL byte is
  // refused (TclInterp::kCommandHoldsNul), never cut there.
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
  bool empty() const { return text_.empty() && !refused(); }
  // Whether the command grew past a limit; it holds no text then.
  bool refused() const { return refusal_ != kNotRefused; }
  // Why it was refused: TclInterp::kCommandTooLong, kCommandHoldsNul, or
  // TclInterp::commandTooDeep of the nesting limit; null when it was not.
  const char* refusal() const;
  // The lines appended since the buffer was last emptied, each with its line end.
  const std::string& text() const { return text_; }
  // Hands the text over and empties the buffer.
  std::string take();
  void clear();
  // How often complete() asked Tcl since the buffer was last emptied.
  int tclChecks() const { return tclChecks_; }

private:
  // What kind of construct a frame of the scan stands for. Only the first
  // four can have another frame on top of them.
  enum Kind : uint8_t { kScript, kQuote, kBare, kIndex, kBraces, kVar, kVarBrace };
  struct Frame {
    Kind kind;
    uint8_t state;   // a sub-state of the kind (see the .cpp)
    uint8_t flags;   // what a braced word holds so far
    uint64_t depth;  // brace depth of a braced word
  };

  enum Refusal : uint8_t { kNotRefused, kTooLong, kTooDeep, kHoldsNul };
  // Drops the text; the lines that follow are only scanned.
  void refuse(Refusal why);
  void dropText();
  void scan(const char* p, const char* end);
  // Steps one byte; false when the byte is to be stepped again in the frame
  // now on top (the frame it ended could not take it).
  bool step(unsigned char c);
  bool stepScript(Frame& f, unsigned char c);
  bool stepWordStart(bool expanded, unsigned char c);
  bool stepTokens(Frame& f, unsigned char c);
  bool stepVar(Frame& f, unsigned char c);
  // Puts a frame on top of the current one, which must be one of the first
  // four kinds, in the state in which it starts what is put on it.
  void push(Kind kind, uint8_t state = 0, uint8_t flags = 0, uint64_t depth = 0);
  // Takes the top frame off; the one under it comes back in that state.
  void pop();
  // A nested script or array index begins.
  void addLevel();
  // The script frame that owns the word on top ended it; the script takes `state`.
  void endWord(uint8_t state);
  // Whether frames lie under the top one.
  bool nested() const { return below_ > 0; }
  bool certainlyIncomplete() const;

  size_t limit_;
  size_t nestingLimit_;
  std::string text_;
  Frame top_;
  // The kinds of the frames under the top one, bottom first, two bits each.
  std::vector<uint8_t> belowKinds_;
  size_t below_ = 0;
  size_t levels_ = 0;  // the nested scripts and array indices among the frames
  std::string tooDeepText_;  // the refusal of a command nested too deep
  Refusal refusal_ = kNotRefused;
  bool error_ = false;         // Tcl stops at a syntax error here and calls the text complete
  bool tooDeep_ = false;       // nested deeper than followed: refused through the end of the input
  bool escapedLineEnd_ = false;  // the last byte was the newline of a backslash-newline
  int tclChecks_ = 0;
};
