#pragma once
// KpBone is one segment of a body's fitting skeleton. The bones of a skeleton
// are tied together three ways:
// - the name tree, a search tree ordered by name (strcmp) through which bones
//   are created, found and destroyed; it owns the bones;
// - the kinematic parent of each bone, found by name, with the bone's level
//   (depth below the root);
// - the evaluation list (prev, next), the unfolded bones ordered by level, which
//   every pass over the skeleton follows; order numbers the bones along it.
// The root of a skeleton is "ReferenceSystemZero", made first with the identity
// pose; it never gets a kinematic parent.
// A bone owns its names, its KtDofAxis records (dofStore) and its KtMarkerRecord
// records (markerStore), destroyed last first when it goes, and the storage of
// its children array (not the children). The chains dofs, markers and fitMarkers
// are views into the stores. Parent links and the evaluation list own nothing.
// Folding (KpBoneChain.cpp) takes constant bones out of the evaluation list
// into their parents for a fit; unfoldAll undoes it before a tree is destroyed.
// Poses use row vectors: a point p of a bone maps to p · R + t.
// Marker calibration (KpBoneCalibration.cpp) moves markers by their mean
// deltas over posed frames. Nothing here reports errors; only the print and
// report functions and the calibration's reports print.

#include <cstdint>
#include <iosfwd>

#include "analysis_kit/KtDofAxis.h"
#include "analysis_kit/KtMatrix3d.h"
#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtVector3d.h"
#include "analysis_kit/KtVectorN.h"
#include "base/KtArray.h"
#include "base/KtDoubleLinkedList.h"
#include "base/KtStr.h"
#include "fitting/KtMarkerRecord.h"

class KhpHessianColumn;
class KtActiveSet;

class KpBone {
public:
  static constexpr uint64_t kTag = 0x123ABC;

  // A bone with copies of the names (null reads as empty) and pose as its local,
  // base and world pose: rigid, no links, level and order 0, empty stores,
  // chains and children, unfolded, active 1, no mass, orientation identity. The
  // deformation fields (twist and stretch variables and lengths, axis) are the
  // builder's to set. With tree (any bone of a name tree) the bone joins that
  // tree; a bone of the same name there is replaced in place and destroyed.
  KpBone(const char* boneName, const char* parentBoneName, const KtPose& pose, KpBone* tree, int32_t boneId);
  KpBone(const KpBone&) = delete;
  KpBone& operator=(const KpBone&) = delete;
  // Takes the bone out of its name tree, destroys its records (axes, then
  // markers, each store last first) and clears the tag. Touches neither the
  // evaluation list nor the parent links of other bones.
  ~KpBone();

  // --- Name tree ---------------------------------------------------------
  // Destroys every bone of the name tree whose root is given (a bone that is
  // not the root: that bone, then the tree from its root while the destroyed
  // bone had a child). Null does nothing.
  static void deleteTree(KpBone* bone);
  // The bone of that name in bone's name tree, or null (also for a null bone).
  static KpBone* findByName(const KpBone* bone, const char* name);
  KpBone* nameTreeRoot();
  // 1 when a bone named parentName is in the tree.
  int parentExists() const;
  // Over this name subtree: 0 when an unfolded bone's parent name is missing
  // from the tree or names a folded bone, else 1.
  int checkParents() const;
  // Over this name subtree: "ReferenceSystemZero" gets no parent, any other
  // unfolded bone the bone its parent name names (null when absent); folded
  // bones keep theirs.
  void linkParents();
  // Levels of every unfolded bone of the tree from the parent links. A loop of
  // parent links answers 0; its bones get levels as if the loop were cut.
  int computeLevels();
  // linkParents over the whole tree, computeLevels, then the evaluation list
  // of the unfolded bones by level (ties in name-tree pre-order), numbered from 0.
  void buildEvaluationOrder();

  // --- Evaluation list ---------------------------------------------------
  KpBone* firstInOrder();
  KpBone* lastInOrder();
  uint32_t countInOrder();
  // The n-th bone from the head (0-based); the last one for n at or past the end.
  KpBone* boneAtIndex(uint32_t n);
  // The first bone of the list with that id, from the head; null when absent.
  KpBone* findById(int32_t boneId);
  int containsId(int32_t boneId);

  // --- Children array ----------------------------------------------------
  // Removes the last occurrence of child; nothing when absent.
  void removeChild(KpBone* child);
  // Requires: 0 <= i < children.count().
  void removeChildAt(int i);

  // Appends every axis of the list (walked in order) to the end of the dofs
  // chain and to dofStore; the bone then owns them.
  void addDofs(const KtDoubleLinkedList& list);

  // This name subtree in name order, one line per bone: name, three blanks,
  // parent name, end of line.
  void printNameTree(std::ostream& out) const;
  // The number of bones in the evaluation list, end of line, then per bone from
  // the head: name, parent name, order and level separated by two blanks, an end
  // of line between two lines and none after the last.
  void printOrder(std::ostream& out);

  // Calls visit(b) for the bone and then each kinematic ancestor, until there is
  // no parent, visit answers false, or the parent links loop back to a bone
  // already visited (each bone is visited once).
  template <class Bone, class Visit>
  static void forEachInChain(Bone* bone, Visit&& visit) {
    for (Bone* b = bone; b;) {
      if (!visit(b)) return;
      Bone* next = b->parent;
      for (Bone* seen = bone; next && seen != b; seen = seen->parent)
        if (seen == next) next = nullptr;
      if (next == b) next = nullptr;
      b = next;
    }
  }

  // --- Chain kinematics, folding and preparation (KpBoneChain.cpp) --------
  // World poses of every bone after the head from the local poses alone.
  void poseRest();
  // 1 when one of the bone's records depends on a variable (var neither −1 nor 0).
  int hasVariableDof() const;
  // The local pose with every constant record (var −1) applied in chain order.
  void fixedPose(KtPose& out) const;
  // Folds the bone into its parent: refused (0) for a folded bone, a bone
  // without parent, a bone with markers, or an active bone with a variable
  // record. Its kinematic children then hang from the parent, their local
  // poses followed by the bone's fixed pose.
  int foldIntoParent();
  // Undoes the last fold of the parent, which must concern this bone (0
  // otherwise). Children whose saved parent is this bone get their base pose
  // back exactly; markers handed to the parent come back to this bone and its store.
  int unfoldFromParent();
  // From bone along the evaluation list: unfolds every fold (last first), makes
  // every available variable of set active and rebuilds the evaluation order.
  static void unfoldAll(KpBone* bone, KtActiveSet& set);
  // For every bone after this one in the list: savedParent and base pose from
  // the current parent and local pose; every marker's initial local
  // coordinates and saved bone from the current ones.
  void saveBaseConfiguration();
  // For every bone after this one (the head): active := the number of bones of
  // its kinematic subtree, itself included, that carry a marker taking part.
  void markActiveBones();
  // Clears set, then activates every variable that an active bone after bone uses.
  static void collectVariables(KpBone* bone, KtActiveSet& set);
  // Frees set's dependents lists, then names every bone after bone on the list
  // of each active variable that moves it (newest first).
  static void buildVariableDependents(KpBone* bone, KtActiveSet& set);
  // fitMarkers := the markers whose taking-part flag is set, in chain order.
  void selectFitMarkers();
  // markActiveBones, collectVariables, foldIntoParent along the list,
  // buildEvaluationOrder, buildVariableDependents.
  static void foldConstantBones(KpBone* bone, KtActiveSet& set);
  // saveBaseConfiguration, foldConstantBones, then every marker after the root
  // (with its pair and dependents) takes part and every fitMarkers chain is rebuilt.
  static void prepareChain(KpBone* root, KtActiveSet& set);
  // prepareChain without folding.
  static void prepareChainNoFold(KpBone* root);

  // --- Marker calibration and report (KpBoneCalibration.cpp) --------------
  // The calibration walks the markers taking part on every bone after root
  // with a non-zero active count; the bones must be posed for the frame.
  // For each marker: its delta (computePosition through a copy of the bone's
  // world pose), then its delta sums += weight · delta, weight sum += weight.
  static void accumulateMarkerPositions(KpBone* root, const KtVectorN& x);
  // The same walk; each delta goes onto the local coordinates at once.
  // Artificial markers only with includeArtificial non-zero.
  static void accumulateMarkerOffsets(KpBone* root, const KtVectorN& x, int includeArtificial);
  // Local coordinates −= delta: undoes the last applied deltas.
  static void unshiftMarkers(KpBone* root);
  // Moves every position and direction marker by its mean delta, sums /
  // (weight sum + prior) (the sums alone when that is 0), keeps direction
  // markers of unit length, stores the applied delta and clears the sums.
  // With report: "Marker deltas" first, then delta and number per marker, on
  // standard output.
  static void averageMarkerPositions(KpBone* root, int report, double prior);
  // As averageMarkerPositions, except that a Real, Fixed or component marker
  // with a pair, on a saved bone that follows its orientation, moves with its
  // pair through the two bones' orientation matrices; Artificial and
  // DirectionPair markers are only cleared, Double ones untouched. With
  // report, one line per marker on standard output.
  static void reportMarkerPairs(KpBone* root, int report, double prior);
  // Name, parent, id, local pose, body type and its deformation, mass,
  // records, markers and the children array, each labelled, to out.
  static void printReport(const KpBone* bone, std::ostream& out);

  uint64_t tag = kTag;
  int32_t id;
  // Bit 0: axial twist driven by twistVariable over foreArmLength; bit 1: axial
  // stretch driven by stretchVariable over stretchLength; both along the unit axis.
  uint32_t bodyType = 0;
  int32_t twistVariable = 0;
  int32_t stretchVariable = 0;
  double foreArmLength = 0;
  double stretchLength = 0;
  KtVector3d axis = KtVector3d::zeros();
  KtStr name;
  KtStr parentName;
  // Name-tree links: smaller names left, greater right, up null at the tree root.
  KpBone* left = nullptr;
  KpBone* right = nullptr;
  KpBone* up = nullptr;
  // Kinematic parent; null for the root and for a parent name that matched nothing.
  KpBone* parent = nullptr;
  // The parent at the last saveBaseConfiguration.
  KpBone* savedParent = nullptr;
  // Evaluation-list links.
  KpBone* prev = nullptr;
  KpBone* next = nullptr;
  // Place in the evaluation list from 0; the visit mark while levels are computed.
  uint32_t order = 0;
  // Depth below the root: 0 for a bone without parent.
  int32_t level = 0;
  // Pose relative to the parent (folding rewrites it), its saved copy, and the
  // pose in the reference system written by the kinematic passes.
  KtPose local;
  KtPose base;
  KtPose world;
  // Accumulators of the gradient pass.
  KtVector3d force = KtVector3d::zeros();
  KtVector3d moment = KtVector3d::zeros();
  // Work space of the second-order objective variants.
  double weightSum = 0;
  double measuredDotPointSum = 0;
  KtVector3d pointSum = KtVector3d::zeros();
  KtVector3d measuredSum = KtVector3d::zeros();
  KtVector3d pointMeasuredSum[3] = {KtVector3d::zeros(), KtVector3d::zeros(), KtVector3d::zeros()};
  KhpHessianColumn* columnHead = nullptr;
  KhpHessianColumn* columnTail = nullptr;
  KtDoubleLinkedList dofStore;
  KtDoubleLinkedList markerStore;
  // Head of the axis chain, in the order the axes apply.
  KtDofAxis* dofs = nullptr;
  // Head of the chain of every marker record on the bone, in creation order.
  KtMarkerRecord* markers = nullptr;
  // Head of the chain of the records that take part in the fit.
  KtMarkerRecord* fitMarkers = nullptr;
  // An unfolded bone: the bones folded into it, in folding order. A folded
  // bone: the kinematic children it handed over to its parent.
  KtDArray<KpBone*> children;
  // 0 while the bone is folded into its parent.
  uint32_t unfolded = 1;
  // How many users keep the bone's variables active: the record-user counter of
  // the analysis, and after markActiveBones the number of bones of its subtree
  // with markers taking part. Only bones with active != 0 are posed and scored.
  uint32_t active = 1;
  double mass = 0;
  KtVector3d massCenter = KtVector3d::zeros();
  KtMatrix3d inertia{0.0};
  // When non-zero, orientation follows the fixed rotations of folds.
  uint64_t hasOrientation = 0;
  KtMatrix3d orientation{1.0};
};

// Poses every bone after the head of bone's evaluation list from the values x
// and writes each record's direction (and for rotations its joint position and
// moment). A bone whose parent is missing is posed from the head.
void KpBoneForwardKinematics(KpBone* bone, const KtVectorN& x);

// The value of a record for x: x[var − 1] for var >= 1, 0 for var 0 (a record
// without constant), else the constant with its terms.
inline double KpDofValue(const KtDofAxis& record, const KtVectorN& x) {
  if (record.var >= 1) return x.variable(record.var);
  if (record.var == 0) return 0;
  return KtLinearExpr(record, x);
}

// Premultiplies r by the rotation about axis (0 X, 1 Y, 2 Z) with cosine c and
// sine s; any other axis leaves r unchanged.
inline void KpRotateRows(KtMatrix3d& r, int32_t axis, double c, double s) {
  int a, b;
  if (axis == 0) {
    a = 1, b = 2;
  } else if (axis == 1) {
    a = 2, b = 0;
  } else if (axis == 2) {
    a = 0, b = 1;
  } else {
    return;
  }
  double* ra = r.m + 3 * a;
  double* rb = r.m + 3 * b;
  for (int k = 0; k < 3; ++k) {
    double u = ra[k], v = rb[k];
    ra[k] = c * u + s * v;
    rb[k] = -s * u + c * v;
  }
}
