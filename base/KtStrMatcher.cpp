#include "base/KtStrMatcher.h"

KtStrMatcher::~KtStrMatcher() { freeRegex(); }

void KtStrMatcher::freeRegex() {
  if (!regex_) return;
  regfree(regex_);
  delete regex_;
  regex_ = nullptr;
}

void KtStrMatcher::setPattern(const char* pattern, bool wildcard) {
  pattern_ = pattern;
  freeRegex();
  if (pattern_.isNull()) return;
  if (wildcard) wildcardToRegex();
  regex_t* re = new regex_t;
  if (regcomp(re, pattern_.chars(), REG_EXTENDED | REG_NOSUB) != 0) {
    delete re;  // a failed regcomp leaves nothing to free
    return;
  }
  regex_ = re;
}

bool KtStrMatcher::match(const char* text) const {
  if (!regex_ || !text) return false;
  return regexec(regex_, text, 0, nullptr, 0) != REG_NOMATCH;
}

void KtStrMatcher::wildcardToRegex() {
  if (pattern_.isNull()) return;
  // The order matters: dots brought in for "*" and "?" must stay unescaped,
  // and the anchors of "|" are added after "$" and "^" were escaped.
  static const char* const steps[][2] = {
      {".", "\\."}, {"+", "\\+"}, {"$", "\\$"}, {"^", "\\^"}, {"*", ".*"},
      {"?", "."},   {"(", "\\("}, {")", "\\)"}, {"|", "$|^"},
  };
  for (const auto& s : steps) pattern_.replaceAll(s[0], s[1]);
  pattern_ = "^" + pattern_ + "$";
}

void KtStrMatcher::escapeRegex(KtStr& text) {
  if (text.isNull()) return;
  static const char* const steps[][2] = {
      {".", "\\."}, {"+", "\\+"}, {"$", "\\$"}, {"^", "\\^"},
      {"*", "\\*"}, {"?", "\\?"}, {"(", "\\("}, {")", "\\)"},
  };
  for (const auto& s : steps) text.replaceAll(s[0], s[1]);
}
