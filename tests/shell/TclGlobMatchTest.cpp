#include "shell/TclGlobMatch.h"

#include <gtest/gtest.h>
#include <tcl.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/SmallStack.h"

namespace ZTCL_TEST_FILE_ID {

// This program does not link the program's overrides: Tcl_StringCaseMatch,
// TclUniCharMatch and the interpreter's `string match` are Tcl's own.
extern "C" int TclUniCharMatch(const Tcl_UniChar* string, int strLen, const Tcl_UniChar* pattern, int ptnLen,
                               int nocase);

namespace {

std::string globRepeat(const std::string& text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// The text as Tcl_UniChar units, terminated as Tcl's own strings are.
std::vector<Tcl_UniChar> globUnicode(const std::string& utf8) {
  Tcl_DString d;
  Tcl_DStringInit(&d);
  Tcl_UtfToUniCharDString(utf8.data(), int(utf8.size()), &d);
  const Tcl_UniChar* chars = reinterpret_cast<const Tcl_UniChar*>(Tcl_DStringValue(&d));
  std::vector<Tcl_UniChar> out(chars, chars + Tcl_DStringLength(&d) / int(sizeof(Tcl_UniChar)));
  Tcl_DStringFree(&d);
  out.push_back(0);
  return out;
}

// True when a bracket of the pattern has no "]" that Tcl's matcher takes as
// its end: members are single characters or ranges, whose end may be a "]".
bool leavesBracketOpen(const std::string& pattern) {
  size_t i = 0;
  while (i < pattern.size()) {
    char c = pattern[i++];
    if (c == '\\') {
      ++i;
    } else if (c == '[') {
      for (;;) {
        if (i >= pattern.size()) return true;
        if (pattern[i] == ']') break;
        ++i;
        if (i < pattern.size() && pattern[i] == '-') i += 2;
      }
      ++i;
    }
  }
  return false;
}

class TclGlobMatchTest : public ::testing::Test {
protected:
  void SetUp() override { interp_ = Tcl_CreateInterp(); }
  void TearDown() override { Tcl_DeleteInterp(interp_); }

  // Tcl's own answer on every form it matches in, against ours; the form
  // named in the failure.
  void compare(const std::string& text, const std::string& pattern) {
    for (int nocase = 0; nocase <= 1; ++nocase) {
      SCOPED_TRACE("text \"" + text + "\" pattern \"" + pattern + "\" nocase " + std::to_string(nocase));
      EXPECT_EQ(TclGlobMatchUtf(text.c_str(), pattern.c_str(), nocase),
                Tcl_StringCaseMatch(text.c_str(), pattern.c_str(), nocase))
          << "UTF-8";
      std::vector<Tcl_UniChar> t = globUnicode(text);
      std::vector<Tcl_UniChar> p = globUnicode(pattern);
      int tn = int(t.size()) - 1;
      int pn = int(p.size()) - 1;
      EXPECT_EQ(TclGlobMatchUnicode(t.data(), tn, p.data(), pn, nocase),
                TclUniCharMatch(t.data(), tn, p.data(), pn, nocase))
          << "Tcl_UniChar";
      // Through a real interpreter: `string match` of fresh strings matches
      // as Tcl_UniChar text, of byte arrays as bytes.
      EXPECT_EQ(TclGlobMatchUnicode(t.data(), tn, p.data(), pn, nocase), interpMatch(text, pattern, nocase, false))
          << "string match";
    }
    // Tcl's byte matcher reads past the end of a pattern whose bracket is
    // left open: its answer then depends on what lies there.
    if (leavesBracketOpen(pattern)) return;
    const unsigned char* tb = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(pattern.data());
    EXPECT_EQ(TclGlobMatchBytes(tb, int(text.size()), pb, int(pattern.size())), interpMatch(text, pattern, 0, true))
        << "bytes: text \"" << text << "\" pattern \"" << pattern << "\"";
  }

  int interpMatch(const std::string& text, const std::string& pattern, int nocase, bool bytes) {
    Tcl_Obj* t;
    Tcl_Obj* p;
    if (bytes) {
      t = Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
      p = Tcl_NewByteArrayObj(reinterpret_cast<const unsigned char*>(pattern.data()), int(pattern.size()));
    } else {
      t = Tcl_NewStringObj(text.data(), int(text.size()));
      p = Tcl_NewStringObj(pattern.data(), int(pattern.size()));
    }
    Tcl_Obj* words[] = {Tcl_NewStringObj("string", -1), Tcl_NewStringObj("match", -1),
                        Tcl_NewStringObj("-nocase", -1), p, t};
    std::vector<Tcl_Obj*> objv(words, words + 5);
    if (!nocase) objv.erase(objv.begin() + 2);
    for (Tcl_Obj* o : objv) Tcl_IncrRefCount(o);
    int code = Tcl_EvalObjv(interp_, int(objv.size()), objv.data(), 0);
    int answer = -1;
    if (code == TCL_OK) Tcl_GetBooleanFromObj(nullptr, Tcl_GetObjResult(interp_), &answer);
    for (Tcl_Obj* o : objv) Tcl_DecrRefCount(o);
    if (!nocase) Tcl_DecrRefCount(words[2]);
    return answer;
  }

  Tcl_Interp* interp_ = nullptr;
};

// Hand-picked shapes: escapes, classes and ranges (reversed, unclosed, with
// "]" or "-" at their edges), runs of stars, case and non-ASCII text: two-,
// three- and four-byte characters, a case pair beyond 16 bits and the same
// pair as Tcl's own six-byte form, characters U+0080 to U+00BF whose second
// byte is a character of its own when read alone (a matcher that steps a
// byte where Tcl steps a character finds "©" in "é"), lone bytes, NUL as Tcl
// writes it (C0 80) and an overlong "A" (C1 81), which Tcl reads as two
// characters.
TEST_F(TclGlobMatchTest, AgreesWithTclOnEdgeCases) {
  const char* const texts[] = {"", "a", "ab", "abc", "aXbXc", "A", "ABC", "*", "?", "[", "]", "\\", "-", "a-b",
                               "é", "É", "Éte", "été", "straße", "ΣΑΣ", "σας", "𐐀", "𐐨x", "a𐐀b", "日本語", "ab]",
                               "©", "a©", "é©", "\u0080", "¿é", "€", "\xED\xA0\x81\xED\xB0\x80", "x\xED\xA0\xA8",
                               "\xA9", "a\xC3", "\xF0\x90", "a\xC0\x80", "\xC1\x81"};
  const char* const patterns[] = {"",        "*",        "**",      "?",       "??",      "a*",     "*a",
                                  "*b*",     "a?c",      "\\*",     "\\",      "a\\",     "\\a",    "[abc]",
                                  "[a-c]*",  "[c-a]*",   "[]a]",    "[a-]",    "[a-",     "[ab",    "[!a]",
                                  "[^a]*",   "[a]]",     "[ab-]c]", "*[ab-]c]", "a[*]",   "[*]",    "[\\]]",
                                  "*é*",     "[é-ë]*",   "É*",      "[É]*",    "*ß*",     "[Σσ]*",  "σ*",
                                  "𐐀*",      "𐐨*",       "[𐐀]*",    "?x",      "a?b",     "*日*",   "*[语]",
                                  "A*",      "*C",       "[A-C]*",  "*X*X*",   "*-*",     "[-]*",   "*]",
                                  "*[©]",    "*©",       "?©",      "*?©",     "[\u0080-¿]*", "*[¿-\u0080]", "[aé",
                                  "[a©",     "*[a-é",    "*\\©",    "*[𐐀-𐐨]*", "[\xED\xA0\x81-\xED\xB0\x80]*",
                                  "*\xA9",   "[\xA9]*",  "*\\",     "*[É-Ë]",  "[Z-a]*",  "*\xC0\x80", "*A*",
                                  "*\x81"};
  for (const char* text : texts)
    for (const char* pattern : patterns) compare(text, pattern);
}

// Random patterns and texts over an alphabet of the special characters, both
// cases and non-ASCII letters.
TEST_F(TclGlobMatchTest, AgreesWithTclOnRandomPatterns) {
  const std::vector<std::string> patternUnits = {"*", "*", "?", "[", "]", "-", "\\", "a", "b", "A", "B", "é",
                                                 "É", "©", "\u0080", "𐐀", "𐐨", "ab", "[a-b]", "[^]"};
  const std::vector<std::string> textUnits = {"a", "b", "A", "B", "é", "É", "©", "¿", "𐐀", "𐐨",
                                              "\xED\xA0\x81\xED\xB0\x80", "\xC0\x80", "-", "]", "*", "?", "\\"};
  std::mt19937 random(20261215);
  for (int round = 0; round < 4000; ++round) {
    std::string pattern;
    std::string text;
    int pl = int(random() % 7);
    int tl = int(random() % 8);
    for (int i = 0; i < pl; ++i) pattern += patternUnits[random() % patternUnits.size()];
    for (int i = 0; i < tl; ++i) text += textUnits[random() % textUnits.size()];
    compare(text, pattern);
  }
}

// Patterns on which Tcl's matchers try every way of spreading the text over
// 20 to 30 "*" (some 10^27 tries, years): each form answers at once, or this
// test never ends. One row a kind of step after the "*": literal, "?",
// bracket, backslash, a two-byte character, one whose second byte reads as
// U+00A9, one beyond 16 bits (two units as Tcl_UniChar), case folded, and a
// bracket left open.
TEST(TclGlobMatch, BacktrackingPatternsAnswerAtOnce) {
  struct Row {
    std::string pattern;
    std::string text;
    int nocase;
    int match;
  };
  const std::string a200 = globRepeat("a", 200);
  const Row rows[] = {
      {globRepeat("*a", 20) + "b", a200, 0, 0},
      {globRepeat("*a", 20) + "b", a200 + "b", 0, 1},
      {globRepeat("*A", 20) + "B", a200, 1, 0},
      {globRepeat("*A", 20) + "B", a200 + "b", 1, 1},
      {globRepeat("*?", 30) + "b", a200, 0, 0},
      {globRepeat("*[ab]", 20) + "c", globRepeat("ab", 100), 0, 0},
      {globRepeat("*\\a", 20) + "b", a200, 0, 0},
      {globRepeat("*é", 20) + "x", globRepeat("é", 200), 0, 0},
      {globRepeat("*É", 20) + "x", globRepeat("é", 200), 1, 0},
      {globRepeat("*©", 20) + "x", globRepeat("é©", 100), 0, 0},
      {globRepeat("*𐐀", 20) + "x", globRepeat("𐐀", 200), 0, 0},
      {globRepeat("*𐐀", 20) + "x", globRepeat("𐐀", 200), 1, 0},
      {globRepeat("*a", 20) + "[b", a200, 0, 0},
      {globRepeat("*a", 20) + "[b", a200 + "b", 0, 1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("pattern \"" + row.pattern.substr(0, 12) + "...\" nocase " + std::to_string(row.nocase));
    EXPECT_EQ(TclGlobMatchUtf(row.text.c_str(), row.pattern.c_str(), row.nocase), row.match) << "UTF-8";
    std::vector<Tcl_UniChar> t = globUnicode(row.text);
    std::vector<Tcl_UniChar> p = globUnicode(row.pattern);
    EXPECT_EQ(TclGlobMatchUnicode(t.data(), int(t.size()) - 1, p.data(), int(p.size()) - 1, row.nocase), row.match)
        << "Tcl_UniChar";
    if (row.nocase) continue;
    const unsigned char* tb = reinterpret_cast<const unsigned char*>(row.text.data());
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(row.pattern.data());
    EXPECT_EQ(TclGlobMatchBytes(tb, int(row.text.size()), pb, int(row.pattern.size())), row.match) << "bytes";
  }
}

// A bracket left open on bytes: the end of the pattern ends it, and nothing
// past the end is read (a sanitizer would tell).
TEST(TclGlobMatch, BytesReadNothingPastAnOpenBracket) {
  struct Row {
    const char* text;
    const char* pattern;
    int match;
  } rows[] = {{"a", "[a", 1}, {"ab", "[a", 0}, {"a", "[a-", 0}, {"a", "[b", 0}, {"a", "[b-a", 1}, {"b", "*[b", 1}};
  for (const Row& row : rows) {
    size_t tn = strlen(row.text);
    size_t pn = strlen(row.pattern);
    // Exactly as long as they are, with nothing after them.
    std::vector<unsigned char> text(row.text, row.text + tn);
    unsigned char* pattern = static_cast<unsigned char*>(malloc(pn));
    memcpy(pattern, row.pattern, pn);
    EXPECT_EQ(TclGlobMatchBytes(text.data(), int(tn), pattern, int(pn)), row.match) << row.pattern;
    free(pattern);
  }
}

// A pattern with 200,000 stars on a 256 KB stack: Tcl's own matchers would
// need some 20 MB; these take what they always take, and answer at once on a
// text one character short too.
TEST(TclGlobMatch, ManyStarsOnASmallStack) {
  const int n = 200000;
  std::string pattern = globRepeat("*?", n);
  for (int length : {n, n - 1}) {
    std::string text = globRepeat("a", length);
    int match = length == n;
    std::vector<Tcl_UniChar> p = globUnicode(pattern);
    std::vector<Tcl_UniChar> t = globUnicode(text);
    const unsigned char* pb = reinterpret_cast<const unsigned char*>(pattern.data());
    const unsigned char* tb = reinterpret_cast<const unsigned char*>(text.data());
    testsupport::onStackOf(256 * 1024, [&] {
      EXPECT_EQ(TclGlobMatchUtf(text.c_str(), pattern.c_str(), 0), match);
      EXPECT_EQ(TclGlobMatchUtf(text.c_str(), pattern.c_str(), 1), match);
      EXPECT_EQ(TclGlobMatchUnicode(t.data(), length, p.data(), 2 * n, 0), match);
      EXPECT_EQ(TclGlobMatchBytes(tb, length, pb, 2 * n), match);
    });
  }
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
