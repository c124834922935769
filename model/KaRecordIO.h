#pragma once
// Helpers shared by the version-1 element records: reading a point of three
// numbers, the body and material ids that open an element and a vertex count,
// and writing a name that must stay on its line. Each reader pushes its
// record's message on the global message stack when it fails.

#include <iosfwd>

#include "base/KtStr.h"
#include "math/KtPoint.h"

// Three numbers read as doubles into floats; p changes only when all three were read.
bool KaReadPoint(std::istream& in, KtPoint& p);
// The body id, then the material id: "Unable to read body id." or
// "Unable to read material id." on failure.
bool KaReadElementIds(std::istream& in, int& bodyId, int& materialId);
// A count that is not negative; `message` is pushed otherwise.
bool KaReadCount(std::istream& in, int& count, const char* message);
// Refuses a name line that holds a NUL ("A name field holds a NUL
// character.") or a carriage return ("A name field holds a carriage
// return."): a string would end the name at the NUL, and neither a
// version-1 nor a version-2 save keeps a carriage return inside a name. The
// carriage return of a CRLF line end must be gone already.
bool KaCheckNameLine(const KtStr& line);
// Writes the text with every line end (LF or CR) as a blank, so that a name
// read back as a whole line stays one line. A null text writes nothing and
// sets the stream's bad state, as writing a null KtStr does.
void KaWriteOneLine(std::ostream& out, const KtStr& text);
