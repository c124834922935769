#pragma once
// The model data of one body group against its problem definition: the bone
// tree that carries the problem definition's degrees of freedom and the body
// definition's base poses, and one analysis marker record per marker point,
// hung on the bone of its body with the body definition's local position.
// The tree (root "ReferenceSystemZero") owns its bones, and each bone its axes
// and marker records; a record array is a plain array of record pointers by
// marker id - 1, owned by the caller (KhpFreeRecordArray) and pointing into the
// tree. Failures are pushed on the message stack.

#include <cstdint>

#include "base/KtArray.h"

class KhBodyDef;
class KhProbDef;
class KpBone;
class KtMarkerRecord;

// The root of a new tree for p and b, or null with the error pushed (the tree
// is then deleted): KhProbDef::validate's messages, or "Model data file
// references body '%s'\nbut this body is not in the problem definition file."
// for a body of b that no body of p names. Each body of p gets a bone with an
// axis per mapped transformation in the body's transformation order (a
// negative variable number makes a constant or linear-expression axis) and its
// twist and stretch variables; each body of b gives its bone's base pose, and
// for a twist or stretch body the unit axis and the length (a length of 0
// counts as 1). A body of p named "ReferenceSystemZero" gets no bone of its own.
KpBone* KhpBuildBoneTree(const KhProbDef& p, const KhBodyDef& b);

// One record per marker point of p (real, fix, double, then both points of
// each artificial pair), by id, each on the bone its body names, with p's
// weight and zero local coordinates. A double marker is paired with the record
// of the marker it doubles, and the second point of a pair with the first,
// when that record exists and has no pair yet. Counts: total (the sum of the
// others), real, fix, double and artificial points (two per pair); records
// gets total entries. With a mask (flags by id - 1), a marker whose id has no
// set flag gets no record. Returns false after "Couldn't find body '%s' for
// marker %d." or "Multiple instances of marker %d in model data file.", with
// the array freed; the records made so far stay on their bones. A marker id
// outside 1 .. total gets no record.
bool KhpBuildMarkerRecords(const KhProbDef& p, KpBone* root, int32_t& total, int32_t& realCount, int32_t& fixCount,
                           int32_t& doubleCount, int32_t& artificialCount, KtMarkerRecord**& records,
                           const KtArray<int>* mask = nullptr);

// The local coordinates of the record of each marker of b (real, fixed, double,
// artificial) := its local position. A marker whose id is below 1, beyond the
// count records or without a record is skipped.
void KhpSetMarkerLocalPositions(const KhBodyDef& b, KtMarkerRecord* const* records, int32_t count);

// KhpBuildMarkerRecords, then, when no error was pushed and b passes
// KhBodyDef::checkAgainstProbDef against p, KhpSetMarkerLocalPositions.
void KhpBuildCheckedMarkerRecords(const KhProbDef& p, const KhBodyDef& b, KpBone* root, int32_t& total,
                                  int32_t& realCount, int32_t& fixCount, int32_t& doubleCount,
                                  int32_t& artificialCount, KtMarkerRecord**& records);

// Frees the array (not the records) and nulls the pointer.
void KhpFreeRecordArray(KtMarkerRecord**& records);
