#include "shell/TclCommandBuffer.h"

#include <cstring>

// The scan follows Tcl's parser. The bottom frame is the script of the text;
// `[` pushes a nested script, which a `]` between its words closes. A script
// frame's state says where in a command the scan stands; a word in progress
// sits on top of it as a braced, quoted or bare word, and a `$` in a quoted
// or bare word or in an array index pushes a variable name, which becomes a
// braced name on `{` or an array index on `(`.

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

// Deeper nesting is left to Tcl.
const size_t kMaxFrames = 4096;

bool isBlank(unsigned char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\r'; }

bool isNameChar(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

TclCommandBuffer::TclCommandBuffer(size_t limit) : limit_(limit) { clear(); }

void TclCommandBuffer::appendPart(const char* bytes, size_t n) {
  if (lineCut_) return;
  if (const void* nul = memchr(bytes, '\0', n)) {
    n = size_t(static_cast<const char*>(nul) - bytes);
    lineCut_ = true;
  }
  if (!refused_ && text_.size() + n > limit_) refuse();
  if (!refused_) text_.append(bytes, n);
  scan(bytes, bytes + n);
}

void TclCommandBuffer::endLine() {
  // An empty line after a full one passes the limit too.
  if (!refused_ && text_.size() > limit_) refuse();
  if (!refused_) text_ += '\n';
  static const char kLineEnd = '\n';
  scan(&kLineEnd, &kLineEnd + 1);
  lineCut_ = false;
}

bool TclCommandBuffer::complete() {
  if (refused_) return !certainlyIncomplete();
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

void TclCommandBuffer::refuse() {
  dropText();
  refused_ = true;
}

void TclCommandBuffer::dropText() {
  // A big command's storage goes with it.
  if (text_.capacity() > (1u << 20)) std::string().swap(text_);
  text_.clear();
}

void TclCommandBuffer::clear() {
  dropText();
  refused_ = false;
  lineCut_ = false;
  frames_.assign(1, Frame{kScript, kCommandStart, 0, 0});
  error_ = false;
  lost_ = false;
  escapedLineEnd_ = false;
  tclChecks_ = 0;
}

bool TclCommandBuffer::certainlyIncomplete() const {
  if (error_ || lost_) return false;
  return frames_.size() > 1 || escapedLineEnd_;
}

void TclCommandBuffer::scan(const char* p, const char* end) {
  for (; p < end && !error_ && !lost_; ++p) {
    const Frame& top = frames_.back();
    if (top.kind == kBraces && top.state == kTokens && top.flags == kHoldsOther) {
      // The body of a braced word: only braces and backslashes count.
      while (p < end && *p != '{' && *p != '}' && *p != '\\') ++p;
      if (p == end) break;
    }
    escapedLineEnd_ = false;
    const unsigned char c = static_cast<unsigned char>(*p);
    while (!step(c) && !lost_) {
    }
  }
}

bool TclCommandBuffer::step(unsigned char c) {
  Frame& f = frames_.back();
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
    if (c == '}') frames_.pop_back();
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
      closeNested();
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
      closeNested();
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
  frames_.back().state = kBetweenWords;
  if (c == '{') {
    push(kBraces, kTokens, expanded ? kHoldsOther : kHoldsNothing, 1);
  } else if (c == '"') {
    push(kQuote);
  } else if (c == ']' && nested()) {
    closeNested();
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
    if (c == ')') frames_.pop_back();
  } else if (isBlank(c)) {
    endWord(kBetweenWords);
  } else if (c == '\n' || c == ';') {
    endWord(kCommandStart);
  } else if (c == ']' && frames_.size() > 2) {
    // The word's script is nested: the bracket ends the word and the script.
    frames_.pop_back();
    closeNested();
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
      frames_.pop_back();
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
  } else if (c >= 0x80) {
    // Whether such a byte continues a name depends on the Tcl release.
    lost_ = true;
  } else {
    frames_.pop_back();
    return false;
  }
  return true;
}

void TclCommandBuffer::push(Kind kind, uint8_t state, uint8_t flags, uint32_t depth) {
  if (frames_.size() >= kMaxFrames) {
    lost_ = true;
    return;
  }
  frames_.push_back(Frame{kind, state, flags, depth});
}

void TclCommandBuffer::endWord(uint8_t state) {
  frames_.pop_back();
  frames_.back().state = state;
}

void TclCommandBuffer::closeNested() { frames_.pop_back(); }
