#pragma once
// KtStrMatcher tests names against a pattern: a POSIX extended regular
// expression as given, or a shell-like wildcard pattern ("*", "?", alternatives
// separated by "|") turned into an anchored expression. The matcher owns its
// compiled expression. A pattern that does not compile is not reported: the
// matcher then holds no expression and matches nothing.

#include <regex.h>

#include "base/KtStr.h"

class KtStrMatcher {
public:
  KtStrMatcher() = default;
  KtStrMatcher(const KtStrMatcher&) = delete;
  KtStrMatcher& operator=(const KtStrMatcher&) = delete;
  virtual ~KtStrMatcher();

  // Stores the pattern (converted first when wildcard is true) and compiles it
  // with REG_EXTENDED | REG_NOSUB. A null pattern leaves no expression.
  void setPattern(const char* pattern, bool wildcard);
  // True when the compiled expression matches the text; false without one.
  virtual bool match(const char* text) const;

  // True while a compiled expression is held (the last pattern was valid).
  bool isCompiled() const { return regex_ != nullptr; }
  // The stored pattern, after wildcard conversion; null before any.
  const KtStr& pattern() const { return pattern_; }

  // Rewrites the stored wildcard pattern as an anchored regular expression.
  void wildcardToRegex();
  // Puts a backslash before every . + $ ^ * ? ( ) so the text matches itself.
  static void escapeRegex(KtStr& text);

private:
  void freeRegex();

  KtStr pattern_;
  regex_t* regex_ = nullptr;
};
