#pragma once
// The message stack is the error channel of the system. A failing function
// pushes a printf-style message and returns false; callers push context on top,
// test whether the top entry is an error, and finally print the stack for a
// person or hand its text on. The newest message is on top and printed first.
// One process-wide stack (KtGlobalMessages) serves the free functions; other
// stacks are ordinary values, copied deeply.

#include <cstdint>
#include <iosfwd>

#include "base/KtStr.h"

class KtMessage {
public:
  enum Kind : uint8_t { kError = 0, kWarning = 1 };

  KtMessage() = default;
  KtMessage(uint8_t kind, const KtStr& text, KtMessage* next) : kind_(kind), text_(text), next_(next) {}
  // Copies the whole chain below.
  KtMessage(const KtMessage& other);
  KtMessage& operator=(const KtMessage& other);
  // Deletes the chain below.
  ~KtMessage();

  bool hasNext() const { return next_ != nullptr; }
  KtMessage* next() const { return next_; }
  bool isError() const { return kind_ == kError; }
  bool isWarning() const { return kind_ == kWarning; }
  uint8_t kind() const { return kind_; }
  void setError() { kind_ = kError; }
  void setWarning() { kind_ = kWarning; }
  KtStr text() const { return text_; }
  // line + "\n" + text
  void prepend(const KtStr& line);
  // text + "\n" + line
  void append(const KtStr& line);

private:
  friend class KtMessageStack;
  uint8_t kind_ = kError;
  KtStr text_;
  KtMessage* next_ = nullptr;
};

class KtMessageStack {
public:
  KtMessageStack() = default;
  KtMessageStack(const KtMessageStack& other);
  KtMessageStack& operator=(const KtMessageStack& other);
  ~KtMessageStack() { clear(); }

  // Formats through a 1024-byte area (output cut to 1023 characters).
  void pushError(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void pushErrorStr(const KtStr& text);
  void pushWarning(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void pushWarningStr(const KtStr& text);
  // Requires: a non-empty stack.
  void prependToTop(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void appendToTop(const char* format, ...) __attribute__((format(printf, 2, 3)));

  bool hasMessages() const { return top_ != nullptr; }
  explicit operator bool() const { return hasMessages(); }
  // True when the top entry exists and is an error.
  bool hasError() const { return top_ && top_->isError(); }
  uint8_t topKind() const { return top_ ? top_->kind() : 0; }
  KtMessage* top() const { return top_; }
  void clear();

  // When on, every pushed error aborts the process. Off at start.
  static void setAbortOnError(bool on);
  // The hook KtCheckCanceled asks; null for none.
  static void setCancelHook(bool (*hook)(void*), void* arg);

private:
  void push(uint8_t kind, const KtStr& text);
  KtMessage* top_ = nullptr;
};

// The process-wide stack.
KtMessageStack& KtGlobalMessages();

// Remembers the top of the global stack, so that a caller can tell an error
// pushed since from messages that were already there.
class KtMessageMark {
public:
  KtMessageMark() : top_(KtGlobalMessages().top()) {}
  // True when the top entry is an error that was not on top at the mark.
  bool newError() const { return KtGlobalMessages().hasError() && KtGlobalMessages().top() != top_; }

private:
  const KtMessage* top_;
};

void KtPushError(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KtPushErrorStr(const KtStr& text);
void KtPushWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KtPushWarningStr(const KtStr& text);

// Prints a chain: two line ends, "ERROR: " or "WARNING: " by the top entry's
// kind, every entry newest first, indented under the prefix, and a line end.
void KtPrintMessages(std::ostream& out, const KtMessage* top);
// Prints the global stack on standard error and clears it. Returns whether the
// top entry was an error; false for an empty stack.
bool KtFlushMessages();
// Pushes the text as context when the top entry is an error, then flushes.
bool KtReportErrors(const char* format, ...) __attribute__((format(printf, 1, 2)));
void KtMessagesToStr(KtStr& out, const KtMessage* top);
// One entry's text wrapped at 70 columns, continuation lines indented.
void KtPrintMessageText(std::ostream& out, bool warning, const KtStr& text);
// Word wrap at `width` columns with tab stops every `tabWidth`.
void KtWrapText(KtStr& out, const KtStr& text, int width, int tabWidth);
// Pushes "Canceled." and answers true when the cancel hook says so.
bool KtCheckCanceled();
