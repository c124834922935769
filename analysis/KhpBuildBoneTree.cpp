/*
 * Builds a body group's bone tree and marker records from a problem definition and a body
 * definition. KhpBuildBoneTree first makes one bone per problem body, carrying its transformation
 * axes and twist or stretch variables, then sets base poses and axis lengths from the body
 * definition. KhpBuildMarkerRecords needs that tree, since each record finds its bone by body
 * name, and it fills a pointer array indexed by marker id - 1. KhpSetMarkerLocalPositions then
 * copies local positions from the body definition into those records. A message mark decides
 * whether each stage runs and whether its result is kept.
 */
#include "analysis/KhpBuildBoneTree.h"

#include "analysis_kit/KtDofAxis.h"
#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVector3d.h"
#include "base/KtDoubleLinkedList.h"
#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"

namespace {

const KtVector3d kZero = KtVector3d::zeros();

// A null string yields "" so that name lookups and messages always get a valid C string.
const char* text(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// The axis of transformation code 1-6 mapped by m, or null for an unmapped one.
KtDofAxis* makeAxis(int code, const KhVarMapping& m) {
  if (m.var == 0) return nullptr;
  // Codes 1-3 give kind 0 with axis code - 1; codes 4-6 give kRotate with axis code - 4. Example:
  // code 5 is rotate axis 1.
  int kind = code <= 3 ? 0 : KtDofAxis::kRotate;
  int axis = code <= 3 ? code - 1 : code - 4;
  if (m.var > 0) return new KtDofAxis(kind, axis, m.var);
  // Constant first, then one coefficient per term, with the term's variable.
  KtArray<uint32_t> ids;
  KtArray<double> coefficients;
  coefficients.append(double(m.constant));
  for (KtListReadCursor<KhVarMapping::Term> c(&m.terms); !c.atEnd(); c.next()) {
    ids.append(uint32_t(c.item().id));
    coefficients.append(double(c.item().coefficient));
  }
  // The variable argument encodes the term count as -1 - count. Example: two terms give -3, with
  // three coefficients (the constant first).
  return new KtDofAxis(kind, axis, -1 - ids.count(), ids.data(), coefficients.data());
}

void addAxes(KpBone* bone, const KhPDDBodyMap& body) {
  KtDoubleLinkedList axes;
  for (int t = 0; t < body.order.count() && t < KhPDDBodyMap::kTransformCount; ++t) {
    int code = body.order[t];
    // Codes outside 1-6, or past the mapping list, are skipped; the order is also capped at
    // kTransformCount.
    if (code < 1 || code > 6 || code > body.mappings.count()) continue;
    if (KtDofAxis* axis = makeAxis(code, body.mappings[code - 1])) axes.append(axis);
  }
  bone->addDofs(axes);
}

// The base pose of a body definition body: its rotation (rebuilt orthonormal
// from the first two columns of the matrix) and its translation (row 3), each
// left out when it is the identity.
KtPose basePose(const KtCoordSystem& m) {
  KtVector3d a(m(0, 0), m(1, 0), m(2, 0));
  KtVector3d c(m(0, 1), m(1, 1), m(2, 1));
  KtMatrix3d r = KtMatrix3d::frameOfTwoVectors(a, c);
  r.transpose();
  // Exact comparison: any small deviation from the unit columns keeps the rotation.
  bool identity = a == KtVector3d(1, 0, 0) && c == KtVector3d(0, 1, 0);
  KtVector3d t(m(3, 0), m(3, 1), m(3, 2));
  bool still = t.length() == 0;
  if (identity) return still ? KtPose() : KtPose(t);
  return still ? KtPose(r) : KtPose(r, t);
}

void setBodyGeometry(KpBone* bone, const KhBDBody& body) {
  KtPose pose = basePose(body.baseMatrix);
  bone->local = pose;
  bone->base = pose;
  bone->world = pose;
  // Bit 1 marks a twist body and bit 2 a stretch body; with neither, no axis or length is set.
  if (!(bone->bodyType & 3)) return;
  const KtPoint& v = body.typeOneVector();
  bone->axis = KtVector3d(v.x, v.y, v.z);
  bone->axis.normalize();
  bone->axis.normalize();
  // A length of 0 would put a division by zero into every twisted or
  // stretched marker.
  double length = body.typeOneLength != 0 ? double(body.typeOneLength) : 1.0;
  if (bone->bodyType & 1) bone->foreArmLength = length;
  if (bone->bodyType & 2) bone->stretchLength = length;
}

bool masked(const KtArray<int>* mask, int id) {
  // A null mask masks nothing. Otherwise an id is kept only when it is in range and its flag is
  // set. Example: mask {1, 0} keeps id 1 and masks ids 2 and 3.
  return mask && !(id >= 1 && id <= mask->count() && (*mask)[id - 1]);
}

// Makes the record of one marker point; false with the error pushed.
bool addRecord(KpBone* root, KtMarkerRecord** records, int32_t total, int id, const KtStr& bodyName, uint32_t type,
               float weight, KtMarkerRecord* pair, const KtArray<int>* mask) {
  // The body is looked up before the id is checked, so an unknown body fails even for a masked or
  // out-of-range marker.
  KpBone* bone = KpBone::findByName(root, text(bodyName));
  if (!bone) {
    KtPushErrorStr(KtStr("Couldn't find body '") + KtQuoteForMessage(KtStr(text(bodyName))) + "' for marker " +
                   KtStr().sprintf("%d", id) + ".");
    return false;
  }
  // Masked or out-of-range ids count as success but get no record.
  if (id < 1 || id > total || masked(mask, id)) return true;
  if (records[id - 1]) {
    KtPushError("Multiple instances of marker %d in model data file.", id);
    return false;
  }
  // A partner that already has a pair is not used, and the new record is made unpaired.
  if (pair && pair->pair) pair = nullptr;
  KtMarkerRecord* record = new KtMarkerRecord(id, type, kZero, bone, pair);
  record->weight = weight;
  records[id - 1] = record;
  return true;
}

KtMarkerRecord* recordAt(KtMarkerRecord* const* records, int32_t total, int id) {
  return id >= 1 && id <= total ? records[id - 1] : nullptr;
}

}  // namespace

KpBone* KhpBuildBoneTree(const KhProbDef& p, const KhBodyDef& b) {
  // The root takes the reference-system name as both its name and its parent name, and has no
  // parent bone.
  KpBone* root = new KpBone(kKhReferenceSystemZero, kKhReferenceSystemZero, KtPose(), nullptr, 0);
  KtMessageMark mark;
  p.validate();
  // Errors pushed after the mark, including validate's, skip the later stages and lead to the tree
  // being deleted.
  if (!mark.newError()) {
    for (const KhPDDBodyMap* body : p.bodies()) {
      // The root stands for a body of that name; a bone of its own would replace it.
      if (!body || body->name == kKhReferenceSystemZero) continue;
      KpBone* bone = new KpBone(text(body->name), text(body->parent), KtPose(), root, body->id);
      bone->bodyType = uint32_t(body->type);
      addAxes(bone, *body);
      if (body->type & 1) bone->twistVariable = body->typeOneVar;
      if (body->type & 2) bone->stretchVariable = body->typeTwoVar;
    }
  }
  if (!mark.newError()) {
    for (const KhBDBody* body : b.bodies()) {
      if (!body) continue;
      KpBone* bone = KpBone::findByName(root, text(body->name));
      if (!bone) {
        KtPushErrorStr(KtStr("Model data file references body '") + KtQuoteForMessage(KtStr(text(body->name))) +
                       "'\nbut this body is not in the problem definition file.");
        // The first unknown body stops the loop; the pushed error then causes the whole tree to be
        // deleted.
        break;
      }
      setBodyGeometry(bone, *body);
    }
  }
  if (!mark.newError()) return root;
  KpBone::deleteTree(root);
  return nullptr;
}

bool KhpBuildMarkerRecords(const KhProbDef& p, KpBone* root, int32_t& total, int32_t& realCount, int32_t& fixCount,
                           int32_t& doubleCount, int32_t& artificialCount, KtMarkerRecord**& records,
                           const KtArray<int>* mask) {
  realCount = p.realMarkers().count();
  fixCount = p.fixMarkers().count();
  doubleCount = p.doubleMarkers().count();
  // Each artificial entry is two points, so it is counted twice.
  artificialCount = 2 * p.artificialMarkers().count();
  total = realCount + fixCount + doubleCount + artificialCount;
  // The array is value-initialized, so slots of missing, masked or out-of-range ids stay null.
  records = new KtMarkerRecord*[size_t(total)]();

  bool ok = true;
  for (const KhPDDRealMarker* m : p.realMarkers())
    if (ok && m) ok = addRecord(root, records, total, m->id, m->body, kMarkerReal, m->weight, nullptr, mask);
  for (const KhPDDFixMarker* m : p.fixMarkers())
    if (ok && m) ok = addRecord(root, records, total, m->id, m->body, kMarkerFixed, m->weight, nullptr, mask);
  for (const KhPDDDoubleMarker* m : p.doubleMarkers()) {
    if (!ok || !m) continue;
    // The doubled marker must already have a record from an earlier loop (real, fix, or an earlier
    // double); otherwise the pair is null.
    KtMarkerRecord* doubled = recordAt(records, total, m->doublePointNumber);
    ok = addRecord(root, records, total, m->id, m->body, kMarkerDouble, m->weight, doubled, mask);
  }
  for (const KhPDDArtificialMarker* m : p.artificialMarkers()) {
    if (!ok || !m) continue;
    ok = addRecord(root, records, total, m->id, m->body, kMarkerArtificial, m->weight, nullptr, mask);
    // If the first point got no record (masked or out of range), this is null and the second point
    // stays unpaired.
    KtMarkerRecord* first = recordAt(records, total, m->id);
    if (ok)
      ok = addRecord(root, records, total, m->secondId, m->secondBody, kMarkerArtificial, m->weight, first, mask);
  }
  // Only the array is freed; records already made stay attached to their bones.
  if (!ok) KhpFreeRecordArray(records);
  return ok;
}

void KhpSetMarkerLocalPositions(const KhBodyDef& b, KtMarkerRecord* const* records, int32_t count) {
  for (const KtDArray<KhBDMarker*>* table :
       {&b.realMarkers(), &b.fixedMarkers(), &b.doubleMarkers(), &b.artificialMarkers()}) {
    for (const KhBDMarker* m : *table) {
      // A null array skips every marker.
      KtMarkerRecord* record = m && records ? recordAt(records, count, m->id) : nullptr;
      if (record) record->localCoordinates = KtVector3d(m->x, m->y, m->z);
    }
  }
}

void KhpBuildCheckedMarkerRecords(const KhProbDef& p, const KhBodyDef& b, KpBone* root, int32_t& total,
                                  int32_t& realCount, int32_t& fixCount, int32_t& doubleCount,
                                  int32_t& artificialCount, KtMarkerRecord**& records) {
  KtMessageMark mark;
  // The returned flag is not used; success is judged by the mark. On failure, records has already
  // been freed and nulled.
  KhpBuildMarkerRecords(p, root, total, realCount, fixCount, doubleCount, artificialCount, records);
  if (!mark.newError() && KhBodyDef::checkAgainstProbDef(&p, b)) KhpSetMarkerLocalPositions(b, records, total);
}

void KhpFreeRecordArray(KtMarkerRecord**& records) {
  // The records themselves are not deleted here.
  delete[] records;
  records = nullptr;
}
