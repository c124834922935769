#include "shell/TclCommandBuffer.h"

#include <cstring>

// The scan follows Tcl's parser. The bottom frame is the script of the text;
// `[` pushes a nested script, which a `]` between its words closes. A script
// frame's state says where in a command the scan stands; a word in progress
// sits on top of it as a braced, quoted or bare word, and a `$` in a quoted
// or bare word or in an array index pushes a variable name, which becomes a
// braced name on `{` or an array index on `(`.
// Braced words and variable names hold no frame on top of them, and a frame
// that has one on top stands in the state in which it started it (a script
// between words, a word or index between tokens), so only the top frame
// needs more than its kind.

namespace {

// Script states. "Bs" states follow a backslash whose next byte decides.
enum : uint8_t {
  kCommandStart,    // before a command: blanks, line ends, `;`, a comment's `#`
  kCommandStartBs,
  kComment,
  kCommentBs,
  kBetweenWords,    // after a word and white space
  kBetweenWordsBs,
  kAfterClose,      // right after a braced or quoted word: only white space or a command end may follow
  kAfterCloseBs,
  kAfterStar,       // right after a braced word holding "*" alone: a word expansion when a word follows
  kAfterStarBs,
};

// Quoted and bare words and array indices.
enum : uint8_t { kTokens, kTokensBs };

// Variable names.
enum : uint8_t { kVarStart, kVarName, kVarColon, kVarColons };

// What a braced word holds so far, for the "{*}" prefix.
enum : uint8_t { kHoldsNothing, kHoldsStar, kHoldsOther };

// The deepest nesting followed, in frames: 32 MB of kinds. Each level takes
// at most two frames (a word and the script in its brackets).
const size_t kMaxBelow = size_t(1) << 27;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

// Tcl 8.6 takes a variable name byte by byte: a byte from 128 up ends it,
// whatever character it starts.
bool isNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TclCommandBuffer::TclCommandBuffer(size_t limit, size_t nesting)
    : limit_(limit), nestingLimit_(nesting), tooDeepText_(TclInterp::commandTooDeep(nesting)) {
  clear();
}

const char* TclCommandBuffer::refusal() const {
  if (refusal_ == kTooLong) return TclInterp::kCommandTooLong;
  if (refusal_ == kHoldsNul) return TclInterp::kCommandHoldsNul;
  if (refusal_ == kTooDeep) return tooDeepText_.c_str();
  return nullptr;
}

void TclCommandBuffer::appendPart(const char* bytes, size_t n) {
  // Tcl would take the text only up to a NUL byte: such a command is refused
  // whole, and the bytes after the NUL are scanned for where it ends.
  if (!refused() && memchr(bytes, '\0', n)) refuse(kHoldsNul);
  if (!refused() && text_.size() + n > limit_) refuse(kTooLong);
  if (!refused()) text_.append(bytes, n);
  scan(bytes, bytes + n);
}

void TclCommandBuffer::endLine() {
  // An empty line after a full one passes the limit too.
  if (!refused() && text_.size() > limit_) refuse(kTooLong);
  if (!refused()) text_ += '\n';
  static const char kLineEnd = '\n';
  scan(&kLineEnd, &kLineEnd + 1);
}

bool TclCommandBuffer::complete() {
  if (refused()) return !certainlyIncomplete();
  if (text_.empty()) return true;
  if (certainlyIncomplete()) return false;
  ++tclChecks_;
  return TclInterp::commandComplete(text_.c_str());
}

std::string TclCommandBuffer::take() {
  std::string text = std::move(text_);
  clear();
  return text;
}

void TclCommandBuffer::refuse(Refusal why) {
  dropText();
  refusal_ = why;
}

void TclCommandBuffer::dropText() {
  // A big command's storage goes with it.
  if (text_.capacity() > (1u << 20)) std::string().swap(text_);
  text_.clear();
}

void TclCommandBuffer::clear() {
  dropText();
  refusal_ = kNotRefused;
  top_ = Frame{kScript, kCommandStart, 0, 0};
  // A deep command's kinds go with it.
  if (belowKinds_.capacity() > (1u << 20)) std::vector<uint8_t>().swap(belowKinds_);
  belowKinds_.clear();
  below_ = 0;
  levels_ = 0;
  error_ = false;
  tooDeep_ = false;
  escapedLineEnd_ = false;
  tclChecks_ = 0;
}

bool TclCommandBuffer::certainlyIncomplete() const {
  if (tooDeep_) return true;
  if (error_) return false;
  return nested() || escapedLineEnd_;
}

void TclCommandBuffer::scan(const char* p, const char* end) {
  for (; p < end && !error_ && !tooDeep_; ++p) {
    if (top_.kind == kBraces && top_.state == kTokens && top_.flags == kHoldsOther) {
      // The body of a braced word: only braces and backslashes count.
      while (p < end && *p != '{' && *p != '}' && *p != '\\') ++p;
      if (p == end) break;
    }
    escapedLineEnd_ = false;
    const unsigned char c = static_cast<unsigned char>(*p);
    while (!step(c) && !tooDeep_) {
    }
  }
}

bool TclCommandBuffer::step(unsigned char c) {
  Frame& f = top_;
  switch (f.kind) {
  case kScript:
    return stepScript(f, c);
  case kBraces:
    if (f.state == kTokensBs) {
      f.state = kTokens;
    } else if (c == '\\') {
      f.state = kTokensBs;
      f.flags = kHoldsOther;
    } else if (c == '{') {
      ++f.depth;
      f.flags = kHoldsOther;
    } else if (c == '}' && f.depth == 1) {
      endWord(f.flags == kHoldsStar ? kAfterStar : kAfterClose);
    } else {
      if (c == '}') --f.depth;
      f.flags = f.flags == kHoldsNothing && c == '*' ? kHoldsStar : kHoldsOther;
    }
    return true;
  case kQuote:
  case kBare:
  case kIndex:
    return stepTokens(f, c);
  case kVar:
    return stepVar(f, c);
  case kVarBrace:
    if (c == '}') pop();
    return true;
  }
  return true;
}

bool TclCommandBuffer::stepScript(Frame& f, unsigned char c) {
  const bool ends = c == '\n' || c == ';';
  const bool closes = c == ']' && nested();
  switch (f.state) {
  case kCommandStart:
    if (isBlank(c) || ends) return true;
    if (c == '\\') {
      f.state = kCommandStartBs;
    } else if (c == '#') {
      f.state = kComment;
    } else if (closes) {
      pop();
    } else {
      return stepWordStart(false, c);
    }
    return true;
  case kComment:
    if (c == '\n') f.state = kCommandStart;
    if (c == '\\') f.state = kCommentBs;
    return true;
  case kCommentBs:
    escapedLineEnd_ = c == '\n';
    f.state = kComment;
    return true;
  case kBetweenWords:
  case kAfterClose:
  case kAfterStar:
    if (isBlank(c)) {
      f.state = kBetweenWords;
    } else if (ends) {
      f.state = kCommandStart;
    } else if (c == '\\') {
      f.state = f.state == kBetweenWords ? kBetweenWordsBs : f.state == kAfterClose ? kAfterCloseBs : kAfterStarBs;
    } else if (f.state == kAfterStar) {
      return stepWordStart(true, c);
    } else if (closes) {
      pop();
    } else if (f.state == kAfterClose) {
      error_ = true;
    } else {
      return stepWordStart(false, c);
    }
    return true;
  case kCommandStartBs:
  case kBetweenWordsBs:
  case kAfterCloseBs:
  case kAfterStarBs:
    if (c == '\n') {
      // Backslash-newline is white space.
      escapedLineEnd_ = true;
      f.state = f.state == kCommandStartBs ? kCommandStart : kBetweenWords;
    } else if (f.state == kAfterCloseBs) {
      error_ = true;
    } else {
      // A bare word that begins with this backslash sequence.
      f.state = kBetweenWords;
      push(kBare);
    }
    return true;
  }
  return true;
}

bool TclCommandBuffer::stepWordStart(bool expanded, unsigned char c) {
  top_.state = kBetweenWords;
  if (c == '{') {
    push(kBraces, kTokens, expanded ? kHoldsOther : kHoldsNothing, 1);
  } else if (c == '"') {
    push(kQuote);
  } else if (c == ']' && nested()) {
    pop();
  } else {
    push(kBare);
    return false;
  }
  return true;
}

bool TclCommandBuffer::stepTokens(Frame& f, unsigned char c) {
  if (f.state == kTokensBs) {
    if (f.kind == kBare && c == '\n') {
      // Backslash-newline ends a bare word as white space would.
      escapedLineEnd_ = true;
      endWord(kBetweenWords);
    } else {
      f.state = kTokens;
    }
    return true;
  }
  if (c == '\\') {
    f.state = kTokensBs;
  } else if (c == '[') {
    push(kScript, kCommandStart);
  } else if (c == '$') {
    push(kVar, kVarStart);
  } else if (f.kind == kQuote) {
    if (c == '"') endWord(kAfterClose);
  } else if (f.kind == kIndex) {
    if (c == ')') pop();
  } else if (isBlank(c)) {
    endWord(kBetweenWords);
  } else if (c == '\n' || c == ';') {
    endWord(kCommandStart);
  } else if (c == ']' && below_ > 1) {
    // The word's script is nested: the bracket ends the word and the script.
    pop();
    pop();
  }
  return true;
}

bool TclCommandBuffer::stepVar(Frame& f, unsigned char c) {
  if (f.state == kVarStart && c == '{') {
    f.kind = kVarBrace;
    return true;
  }
  if (f.state == kVarColon) {
    // A single colon is no part of the name.
    if (c != ':') {
      pop();
      return false;
    }
    f.state = kVarColons;
    return true;
  }
  if (isNameChar(c)) {
    f.state = kVarName;
  } else if (c == ':') {
    if (f.state != kVarColons) f.state = kVarColon;
  } else if (c == '(') {
    f.kind = kIndex;
    f.state = kTokens;
    addLevel();
  } else {
    pop();
    return false;
  }
  return true;
}

void TclCommandBuffer::push(Kind kind, uint8_t state, uint8_t flags, uint64_t depth) {
  if (below_ >= kMaxBelow) {
    // Where such a command ends can no longer be told.
    if (!refused()) refuse(kTooDeep);
    tooDeep_ = true;
    return;
  }
  const size_t byte = below_ / 4;
  const unsigned shift = unsigned(below_ % 4) * 2;
  if (byte == belowKinds_.size()) belowKinds_.push_back(0);
  belowKinds_[byte] = uint8_t((belowKinds_[byte] & ~(3u << shift)) | (unsigned(top_.kind) << shift));
  ++below_;
  top_ = Frame{kind, state, flags, depth};
  if (kind == kScript) addLevel();
}

void TclCommandBuffer::addLevel() {
  if (++levels_ > nestingLimit_ && !refused()) refuse(kTooDeep);
}

void TclCommandBuffer::pop() {
  if (top_.kind == kScript || top_.kind == kIndex) --levels_;
  --below_;
  const Kind kind = Kind((belowKinds_[below_ / 4] >> (unsigned(below_ % 4) * 2)) & 3u);
  top_ = Frame{kind, kind == kScript ? uint8_t(kBetweenWords) : uint8_t(kTokens), 0, 0};
}

void TclCommandBuffer::endWord(uint8_t state) {
  pop();
  top_.state = state;
}
