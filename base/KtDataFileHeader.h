#pragma once
// The two-line header every data file opens with: the file kind as a fixed
// sentence, then "v" and the format version with two decimals. The reader
// accepts a file whose version has the program's whole-number part, reports
// each failure on the global message stack, and leaves the stream at the start
// of the third line. Neither function owns or closes the stream.

#include <iosfwd>

#include "base/KtStr.h"

// Writes id, "\n", "v", the version in fixed notation with 2 decimals, "\n".
// The stream's precision and flags are restored. A null id writes no first line
// and sets the stream's bad state.
void KtWriteDataFileHeader(std::ostream& out, const char* id, float version);

// Reads and checks the header. No result: callers test KtMessageStack::hasError
// on the global stack afterwards.
void KtReadDataFileHeader(std::istream& in, const KtStr& id, float programVersion);

// The version line's start: a 'v' (white space before it skipped) and the
// number after it. Pushes "Unable to read version identifier.", "Version
// identifier not found." or "Unable to read datafile version number." and
// answers false when one is missing (version is then unchanged); the stream
// is left after the number.
bool KtReadVersionTag(std::istream& in, double& version);
