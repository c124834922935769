#pragma once
// Small helpers shared by readers, writers and the widget layer: environment
// references in paths, numbered names and their natural order, common prefixes
// and suffixes of name sets, and bounded helpers for zero-terminated arrays.
// Nothing here reports on the message stack; failures are return values.
// The KtStr members that belong here (substituteEnvVar, expandEnvVars, dedent,
// compareLocale) are declared in KtStr.h.

#include <cstdarg>
#include <cstddef>
#include <set>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

// ---- environment references ----

// A copy of the text with KtStr::substituteEnvVar applied; appliedOut tells whether it applied.
KtStr KtSubstituteEnvVar(const KtStr& text, const char* name, bool* appliedOut = nullptr);
// A copy of the text with KtStr::expandEnvVars applied.
KtStr KtExpandEnvVars(const KtStr& text);

// ---- quoting in messages ----

// The most characters of a file's text that a message quotes.
const int kKtMessageQuoteLength = 200;
// The text as a message quotes it: whole up to kKtMessageQuoteLength bytes,
// else the whole characters that fit in them (a well-formed UTF-8 sequence or
// Tcl's NUL, C0 80, is one character, any other byte one) followed by "...",
// and then escaped as KtEscapeForMessage escapes it, so that the cut never
// splits an escape. With keepLineBreaks a line end stays a line end. The null
// string stays null.
KtStr KtQuoteForMessage(const KtStr& text, bool keepLineBreaks = false);
// The text written so that a terminal shows it as it stands and every quoted
// text reads back one way: control characters (bytes 0x00 to 0x1f and 0x7f)
// as "\r", "\n", "\t" or "\x" and two hex digits ("\x0b", "\x7f"), and a NUL
// as Tcl hands it over (the bytes C0 80) as "\x00" like the byte 0x00; the C1
// controls U+0080 to U+009F as "\u0080" to "\u009f" when they come as UTF-8
// and as "\x80" to "\x9f" when they come as a byte of no well-formed UTF-8
// sequence; a backslash as "\\". Other bytes, UTF-8 above U+009F included,
// stay as they are. For names a caller gave, which are never cut. The null
// string gives "", so that the result can always go to a "%s".
KtStr KtEscapeForMessage(const KtStr& text, bool keepLineBreaks = false);
// The text with the characters a terminal acts on escaped as
// KtEscapeForMessage escapes them, but line ends, tabs and backslashes kept:
// for text shown as it stands, such as the script lines of an error trace.
KtStr KtEscapeTerminalControls(const KtStr& text);

// ---- numbered names ----

// Index of the first decimal digit; false when there is none.
bool KtFirstDigitIndex(const KtStr& text, int* indexOut);
// Splits the trailing run of digits off: m17 gives m and 17. A name without
// trailing digits, or whose digits do not fit an int, gives itself and 1.
void KtSplitTrailingNumber(KtStr& baseOut, int& numberOut, const KtStr& name);
// The name with its trailing number raised by one: take9 gives take10, take gives take2.
KtStr KtNextNumberedName(const KtStr& name);
// strtol (base 10) from the start; false only when the value is out of range.
// consumedOut is the number of characters used, 0 when there is no number.
bool KtParseLeadingNumber(const KtStr& text, long* numberOut, int* consumedOut);
// Natural order of names with numbers (frame2 before frame10): negative, 0 or positive.
int KtCompareNumbered(const KtStr& a, const KtStr& b);

// ---- sorted names ----

// Binary search of a name array sorted ascending by KtStrCompare: the key's index, or -1.
int KtFindSortedStr(const KtDArray<KtStr>& sorted, const KtStr& key);
// Sorts names[first..last] in place, mode 0 ascending and mode 1 descending by
// KtStrCompare, and applies every exchange of two names to the same two
// entries of `index`, so that index[i] follows the name that moved to i.
// Nothing happens when last is negative, first is not below last, or first is
// not below the number of names; a last past the names stops at the last name.
// Equal names end in no particular order. Requires: index holds at least as
// many entries as names.
void KtQuickSortStrings(KtArray<KtStr>& names, KtArray<int>& index, int mode, int first, int last);

// ---- name sets ----
// Empty (and null) elements are skipped; a set of fewer than 2 elements gives "".

void KtCommonPrefix(KtStr& out, const std::set<KtStr>& names);
void KtCommonSuffix(KtStr& out, const std::set<KtStr>& names);
// The common prefix and suffix, shortened so that they never overlap inside an element.
void KtCommonAffixes(KtStr& prefixOut, KtStr& suffixOut, const std::set<KtStr>& names);
// KtCommonSuffix of the distinct strings of the list.
void KtCommonSuffixOfList(KtStr& out, const KtList<KtStr>& names);

// ---- zero-terminated character arrays ----
// `size` is always the destination's capacity; nothing is written beyond it.

int KtVsnprintf(char* buffer, size_t size, const char* format, va_list args);
int KtSnprintf(char* buffer, size_t size, const char* format, ...) __attribute__((format(printf, 3, 4)));
// strcpy cut to size - 1 characters; always terminated.
char* KtStrcpy(char* destination, size_t size, const char* source);
// strncpy with n, never past size; a copy that would fill the whole array is terminated at size - 1.
char* KtStrncpy(char* destination, size_t size, const char* source, size_t n);
// strcat cut to size - 1 characters in all; always terminated.
char* KtStrcat(char* destination, size_t size, const char* source);
// A malloc copy (null for null); the caller frees it.
char* KtStrdup(const char* source);
// The same pointer without const, for toolkit calls that take non-const names.
inline char* KtStrCast(const char* text) { return const_cast<char*>(text); }
// Reallocates the malloc'd text (null counts as "") to hold the source too and appends it.
char* KtStrAppendAlloc(char* text, const char* source);
// The last occurrence of c; null when absent, for the empty text and for c == '\0'.
const char* KtStrLastChar(const char* text, char c);
char* KtStrLastChar(char* text, char c);
// Remove trailing, leading, or both, white space in place; return the text.
char* KtStrTrimRight(char* text);
char* KtStrTrimLeft(char* text);
char* KtStrTrim(char* text);
// 0 when the texts are equal ignoring case (over at most n characters);
// otherwise non-zero. Only the test for 0 is meaningful.
int KtStrNoCaseCmpN(const char* a, const char* b, int n);
int KtStrNoCaseCmp(const char* a, const char* b);
