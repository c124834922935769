#pragma once
// Reading helpers shared by the version-1 element records: a point of three
// numbers, the body and material ids that open an element, and a vertex count.
// Each pushes its record's message on the global message stack when it fails.

#include <iosfwd>

#include "math/KtPoint.h"

// Three numbers read as doubles into floats; p changes only when all three were read.
bool KaReadPoint(std::istream& in, KtPoint& p);
// The body id, then the material id: "Unable to read body id." or
// "Unable to read material id." on failure.
bool KaReadElementIds(std::istream& in, int& bodyId, int& materialId);
// A count that is not negative; `message` is pushed otherwise.
bool KaReadCount(std::istream& in, int& count, const char* message);
