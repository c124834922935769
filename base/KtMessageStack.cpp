/*
 * Keeps messages as a singly linked chain from the newest entry down, each entry owning everything
 * below it, so deleting the top frees the chain and copying it copies the chain. Pushing links a
 * new entry in front of the old top. The abort flag and cancel hook are file-level globals shared
 * by every stack. Printing wraps each entry's text and labels the chain by the top entry's kind.
 */
#include "base/KtMessageStack.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>

#include "base/KtSStream.h"

namespace {

bool gAbortOnError = false;
bool (*gCancelHook)(void*) = nullptr;
void* gCancelArg = nullptr;

KtStr vformat(const char* format, va_list ap) {
  char area[1024];
  vsnprintf(area, sizeof area, format, ap);
  return KtStr(area);
}

}  // namespace

// ---- KtMessage ----

KtMessage::KtMessage(const KtMessage& other) : kind_(other.kind_), text_(other.text_) {
  // link always points at the next_ field to fill, so the chain is copied in order without
  // recursion.
  KtMessage** link = &next_;
  for (const KtMessage* p = other.next_; p; p = p->next_) {
    *link = new KtMessage(p->kind_, p->text_, nullptr);
    link = &(*link)->next_;
  }
}

KtMessage& KtMessage::operator=(const KtMessage& other) {
  if (this != &other) {
    // Copy first, then swap: the old chain ends up in copy and is freed when copy goes out of
    // scope.
    KtMessage copy(other);
    std::swap(kind_, copy.kind_);
    std::swap(text_, copy.text_);
    std::swap(next_, copy.next_);
  }
  return *this;
}

KtMessage::~KtMessage() {
  // Iterative, so a long chain cannot exhaust the stack.
  KtMessage* p = next_;
  while (p) {
    KtMessage* n = p->next_;
    // Cut off before delete, so p's own destructor does not walk the rest of the chain again.
    p->next_ = nullptr;
    delete p;
    p = n;
  }
}

void KtMessage::prepend(const KtStr& line) {
  KtStr t = line + "\n";
  if (!text_.isNull()) t.append(text_);
  text_ = t;
}

void KtMessage::append(const KtStr& line) {
  // A null text counts as empty, so appending "b" to it gives "\nb", with a leading line end.
  KtStr t = text_.isNull() ? KtStr("") : KtStr(text_.chars());
  t.append("\n").append(line.isNull() ? "" : line.chars());
  text_ = t;
}

// ---- KtMessageStack ----

KtMessageStack::KtMessageStack(const KtMessageStack& other) {
  if (other.top_) top_ = new KtMessage(*other.top_);
}

KtMessageStack& KtMessageStack::operator=(const KtMessageStack& other) {
  if (this != &other) {
    clear();
    if (other.top_) top_ = new KtMessage(*other.top_);
  }
  return *this;
}

void KtMessageStack::clear() {
  delete top_;
  top_ = nullptr;
}

void KtMessageStack::push(uint8_t kind, const KtStr& text) {
  top_ = new KtMessage(kind, text, top_);
  // The error is on the stack before the abort, but it is never printed.
  if (kind == KtMessage::kError && gAbortOnError) abort();
}

void KtMessageStack::pushError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr text = vformat(format, ap);
  va_end(ap);
  push(KtMessage::kError, text);
}

void KtMessageStack::pushErrorStr(const KtStr& text) { push(KtMessage::kError, text); }

void KtMessageStack::pushWarning(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr text = vformat(format, ap);
  va_end(ap);
  push(KtMessage::kWarning, text);
}

void KtMessageStack::pushWarningStr(const KtStr& text) { push(KtMessage::kWarning, text); }

void KtMessageStack::prependToTop(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr line = vformat(format, ap);
  va_end(ap);
  top_->prepend(line);
}

void KtMessageStack::appendToTop(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr line = vformat(format, ap);
  va_end(ap);
  top_->append(line);
}

void KtMessageStack::setAbortOnError(bool on) { gAbortOnError = on; }

void KtMessageStack::setCancelHook(bool (*hook)(void*), void* arg) {
  gCancelHook = hook;
  gCancelArg = arg;
}

KtMessageStack& KtGlobalMessages() {
  static KtMessageStack stack;
  return stack;
}

void KtPushError(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr text = vformat(format, ap);
  va_end(ap);
  KtGlobalMessages().pushErrorStr(text);
}

void KtPushErrorStr(const KtStr& text) { KtGlobalMessages().pushErrorStr(text); }

void KtPushWarning(const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  KtStr text = vformat(format, ap);
  va_end(ap);
  KtGlobalMessages().pushWarningStr(text);
}

void KtPushWarningStr(const KtStr& text) { KtGlobalMessages().pushWarningStr(text); }

// ---- printing ----

void KtWrapText(KtStr& out, const KtStr& text, int width, int tabWidth) {
  std::string result;
  const char* s = text.isNull() ? "" : text.chars();
  int len = text.isNull() ? 0 : text.length();
  int lineStart = 0, breakPos = 0, column = 0;
  // breakPos is the last blank or line end seen; a line is cut there only when it lies after
  // lineStart, so a word longer than width stays whole on an overlong line. With width 10, "aaaa
  // bbbbbbb" breaks at the space when column reaches 11, giving "aaaa\nbbbbbbb".
  for (int i = 0; i < len;) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n') breakPos = i;
    // A tab jumps to the next multiple of tabWidth: with 8, column 3 becomes 8.
    column = c == '\t' ? (column / tabWidth + 1) * tabWidth : column + 1;
    if ((c == '\n' || column > width) && breakPos > lineStart) {
      result.append(s + lineStart, size_t(breakPos - lineStart));
      result += '\n';
      // Blanks after the cut and one line end are skipped, so they do not begin the next line.
      int j = breakPos;
      while (j < len && (s[j] == ' ' || s[j] == '\t')) ++j;
      if (j < len && s[j] == '\n') ++j;
      lineStart = breakPos = i = j;
      column = 0;
      continue;
    }
    ++i;
  }
  result.append(s + lineStart, size_t(len - lineStart));
  out.assign(result.c_str(), unsigned(result.size()));
}

void KtPrintMessageText(std::ostream& out, bool warning, const KtStr& text) {
  KtStr wrapped;
  KtWrapText(wrapped, text, 70, 8);
  // Continuation lines are indented 9 spaces for a warning and 7 for an error, the widths of
  // "WARNING: " and "ERROR: ".
  wrapped.replaceAll("\n", warning ? "\n         " : "\n       ");
  out << wrapped;
}

void KtPrintMessages(std::ostream& out, const KtMessage* top) {
  out << "\n" << std::flush << "\n" << std::flush;
  if (!top) return;
  bool warning = top->isWarning();
  out << (warning ? "WARNING: " : "ERROR: ");
  KtPrintMessageText(out, warning, top->text());
  out << "\n";
  for (const KtMessage* m = top->next(); m; m = m->next()) {
    // Every entry uses the top entry's label width, even when its own kind differs.
    out << (warning ? "         " : "       ");
    KtPrintMessageText(out, warning, m->text());
    out << "\n";
  }
  out << "\n" << std::flush;
}

bool KtFlushMessages() {
  KtMessageStack& st = KtGlobalMessages();
  if (!st.hasMessages()) return false;
  // Taken before clear, which would lose the top's kind.
  bool error = st.hasError();
  KtPrintMessages(std::cerr, st.top());
  st.clear();
  return error;
}

bool KtReportErrors(const char* format, ...) {
  // The format is only read when the top is an error; flushing happens in any case, so a stack of
  // warnings is still printed.
  if (KtGlobalMessages().hasError()) {
    va_list ap;
    va_start(ap, format);
    KtStr text = vformat(format, ap);
    va_end(ap);
    KtGlobalMessages().pushErrorStr(text);
  }
  return KtFlushMessages();
}

void KtMessagesToStr(KtStr& out, const KtMessage* top) {
  KtOSStream s;
  KtPrintMessages(s, top);
  out = s.str();
}

bool KtCheckCanceled() {
  if (gCancelHook && gCancelHook(gCancelArg)) {
    KtPushError("Canceled.");
    return true;
  }
  return false;
}
