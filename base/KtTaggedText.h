#pragma once
// The tagged text reader and its value parsers. Most data files are lines of
// "tag: value" and blocks "tag {" ... "}" whose bodies hold further items.
// KtReadTaggedBlock hands back one item's tag and raw value (a block's body as
// text, to be read again through a KtISStream); the parsers take values apart
// from the front. Every failure is an error on the global message stack.
// Nothing here owns the stream; the reader keeps no state between calls.
//
// Caller protocol: call KtReadTaggedBlock in a loop; after each call test
// KtGlobalMessages().hasError() (failure), then the stream's eof(): when set,
// the call delivered no item and the items are at an end. A last line without
// a line end is delivered like any other.

#include <cstddef>
#include <iosfwd>

#include "base/KtStr.h"

class KtDoubleLinkedList;

// The longest line the reader takes, in a value with its continuations or in
// a block body; a longer one is an error.
const size_t kKtTaggedMaxLineLength = size_t(1) << 24;

// Reads the next item. True for an item and at the end of input; false after
// pushing an error. simpleOut: true for "tag: value", false for a block.
bool KtReadTaggedBlock(std::istream& in, KtStr& tag, KtStr& value, bool* simpleOut = nullptr);

// True when "tag: <value>" reads back through KtReadTaggedBlock as the same
// value: one line, no brace, no NUL, no final backslash, no white space at
// either end.
// A null or empty value counts as writable.
bool KtTaggedValueWritable(const KtStr& value);
// The file name of an INCLUDE block as writers write it: the data directory at
// its start becomes its variable.
KtStr KtIncludeWrittenName(const KtStr& fileName);
// True when an INCLUDE block's FILE_NAME (as written) and the optional other
// value of the block read back as they are; else pushes "No FILE_NAME
// specified." for a null name or says which file name cannot be written.
bool KtCheckIncludeWritable(const KtStr& fileName, const KtStr& otherValue = KtStr());

// Value parsers: each removes what it parsed from the front of `text` and
// returns true, or pushes its message and returns false. Unless said otherwise
// each first removes leading white space (line ends included). A null text
// counts as empty.

// Removes up to and including the first line end; without one the text becomes "".
void KtSkipLine(KtStr& text);
// Leading white space (up to a line end with stopAtLineEnd), and with
// skipComments every following line that starts with "#".
void KtSkipBlanks(KtStr& text, bool skipComments, bool stopAtLineEnd);
// "'<literal>' expected."
bool KtExpect(KtStr& text, const char* literal);
// out = the text before the first `c` (no trimming first); `c` stays at the front.
bool KtExpectChar(KtStr& text, char c, KtStr& out);
// A quoted text; a backslash takes the next character into the content, and
// backslash-quote and backslash-backslash pairs become one character.
bool KtParseQuoted(KtStr& text, char quote, KtStr& out);
bool KtParseSingleQuoted(KtStr& text, KtStr& out);
bool KtParseDoubleQuoted(KtStr& text, KtStr& out);
// KtStr::nextToken without trimming first; "Expecting token." (out "") when none is left.
bool KtParseToken(KtStr& text, const char* delimiters, KtStr& out);
// Length of the identifier ([A-Za-z_][A-Za-z0-9_]*) at the front; 0 for none. Removes nothing.
int KtIdentifierLength(const KtStr& text);
// out is null on failure.
bool KtParseIdentifier(KtStr& out, KtStr& text);
// A number beyond the type's range is invalid like one that cannot be read.
bool KtParseDouble(KtStr& text, double& out, bool report);
bool KtParseFloat(KtStr& text, float& out);
// Writes out only when all three components parse.
bool KtParseXYZ(KtStr& text, float out[3]);
// Appends one `new float[3]` per triple to the list; the caller owns them
// (delete[]), also those appended before a failure.
bool KtParseXYZList(KtStr& text, KtDoubleLinkedList& out);
bool KtParseBool(KtStr& text, bool& out);
// strtoul base 0: decimal, 0x hexadecimal, leading 0 octal. Out-of-range values fail.
bool KtParseULong(KtStr& text, unsigned long& out);
bool KtParseUnsigned(KtStr& text, unsigned& out);
// Base 10. Out-of-range values fail.
bool KtParseLong(KtStr& text, long& out);
bool KtParseInt(KtStr& text, int& out);
// A rate name of KtTimecodeRateName at the front; out = its code.
bool KtParseTimecodeRate(KtStr& text, unsigned& out);
// Not null, not empty, starts with "-" and is no number ("-x" yes, "-1" no).
bool KtIsOptionWord(const KtStr& word);
