// Marker calibration over posed frames: the marker deltas are summed per
// marker, then averaged onto the local coordinates; and the bone report.

#include <iostream>
#include <ostream>

#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"

namespace {

// Calls visit(bone, marker) for every marker taking part on every active bone after root.
template <class Visit>
void forEachFitMarker(KpBone* root, Visit&& visit) {
  // A null root does nothing. The walk starts after root, so root's own markers are never visited,
  // and it follows the evaluation list, so bones folded out of it are skipped.
  if (!root) return;
  for (KpBone* b = root->next; b; b = b->next) {
    if (!b->active) continue;
    for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) visit(b, m);
  }
}

// The mean delta: sums / (weight sum + prior), the sums alone when that is 0.
KtVector3d average(const KtMarkerRecord* m, double prior) {
  // The prior is extra weight that pulls the mean toward zero: weightSum 3, prior 1 and shiftSum
  // (4,0,0) give (1,0,0). Only when w is exactly 0 are the raw sums returned.
  double w = m->weightSum + prior;
  return w != 0 ? m->shiftSum * (1 / w) : m->shiftSum;
}

void clearSums(KtMarkerRecord* m) {
  m->shiftSum = KtVector3d::zeros();
  m->weightSum = 0;
}

// Relies on the numeric order of the type constants: every code up to kMarkerArtificial, and the
// closed range from kMarkerOneGlobalComponent to kMarkerGenerated, count as positions.
bool isPosition(uint32_t type) {
  return type <= kMarkerArtificial || (type >= kMarkerOneGlobalComponent && type <= kMarkerGenerated);
}

// A direction marker moved by its mean delta stays a unit vector; answers
// the delta applied.
KtVector3d turnDirection(KtMarkerRecord* m, double prior) {
  // The delta is taken after normalizing, so it is the change actually made: (1,0,0) with mean
  // (0,1,0) becomes (0.707,0.707,0), a delta of (−0.293,0.707,0).
  KtVector3d v = m->localCoordinates + average(m, prior);
  v.normalize();
  KtVector3d delta = v - m->localCoordinates;
  m->localCoordinates = v;
  clearSums(m);
  return delta;
}

// A position marker moved by its mean delta; answers the delta applied.
KtVector3d shiftPosition(KtMarkerRecord* m, double prior) {
  KtVector3d delta = average(m, prior);
  m->localCoordinates += delta;
  clearSums(m);
  return delta;
}

void printDelta(const KtVector3d& delta, const KtMarkerRecord* m) {
  KtPrintVector3d(delta, std::cout) << "  " << m->id << std::endl;
}

KtVector3d columnTimes(const KtMatrix3d& o, const KtVector3d& v) {
  KtVector3d out;
  KtMatrix3d::transformColumn(out, o, v);
  return out;
}
KtVector3d rowTimesMatrix(const KtVector3d& v, const KtMatrix3d& o) {
  KtVector3d out;
  KtMatrix3d::transformRow(out, o, v);
  return out;
}

// A missing saved bone counts as the identity; the static identity outlives every call, so the
// returned reference stays valid.
const KtMatrix3d& orientationOf(const KpBone* bone) {
  static const KtMatrix3d identity(1.0);
  return bone ? bone->orientation : identity;
}

// A marker and its pair move together: each keeps its share of their summed
// weights, the pair's delta carried over through the two saved bones'
// orientation matrices. Moves the pair; answers the marker's delta.
KtVector3d movePair(KtMarkerRecord* m, KtVector3d delta, int report, double prior) {
  KtMarkerRecord* pair = m->pair;
  // Each side's share is its weight sum plus the prior: sm 3 and sp 1 keep three quarters of this
  // marker's delta and add a quarter of the carried one; a zero total adds both whole.
  double sm = m->weightSum + prior;
  double sp = pair->weightSum + prior;
  const KtMatrix3d& om = orientationOf(m->savedBone);
  const KtMatrix3d& op = orientationOf(pair->savedBone);
  KtVector3d pairDelta = average(pair, prior);
  // The pair's mean goes through op as a column, then om as a row; the combined delta later takes
  // the reverse path into the pair's frame.
  KtVector3d carried = rowTimesMatrix(columnTimes(op, pairDelta), om);
  if (sm + sp != 0) {
    carried = carried * (sp / (sm + sp));
    delta = delta * (sm / (sm + sp));
  }
  delta += carried;
  KtVector3d turned = columnTimes(om, delta);
  pairDelta = rowTimesMatrix(turned, op);
  pair->localShift = pairDelta;
  clearSums(pair);
  pair->localCoordinates += pairDelta;
  // The last vector gets no end of line; the caller's shifted line for this marker continues it.
  if (report) {
    std::cout << " Paired Marker :  ";
    KtPrintVector3d(pairDelta, std::cout) << "  ";
    KtPrintVector3d(columnTimes(op, pairDelta), std::cout) << "  " << pair->id << std::endl;
    KtPrintVector3d(turned, std::cout) << "  ";
  }
  return delta;
}

}  // namespace

// computePosition leaves the delta in localShift, which is read only after the call. Weights 2 and
// 1 with deltas (3,0,0) and zero sum to (6,0,0) over 3, a mean of (2,0,0) at prior 0.
void KpBone::accumulateMarkerPositions(KpBone* root, const KtVectorN& x) {
  forEachFitMarker(root, [&x](KpBone* b, KtMarkerRecord* m) {
    KtPose pose = b->world;
    KtMarkerRecord::computePosition(*m, pose, x);
    m->shiftSum += m->localShift * m->weight;
    m->weightSum += m->weight;
  });
}

// Nothing is summed: each delta moves the coordinates at once and stays in localShift, which
// unshiftMarkers subtracts as long as nothing rewrites it in between.
void KpBone::accumulateMarkerOffsets(KpBone* root, const KtVectorN& x, int includeArtificial) {
  forEachFitMarker(root, [&x, includeArtificial](KpBone* b, KtMarkerRecord* m) {
    if (m->type == kMarkerArtificial && !includeArtificial) return;
    KtPose pose = b->world;
    KtMarkerRecord::computePosition(*m, pose, x);
    m->localCoordinates += m->localShift;
  });
}

void KpBone::unshiftMarkers(KpBone* root) {
  forEachFitMarker(root, [](KpBone*, KtMarkerRecord* m) { m->localCoordinates -= m->localShift; });
}

void KpBone::averageMarkerPositions(KpBone* root, int report, double prior) {
  if (report) std::cout << "Marker deltas\n" << std::flush;
  // Any other type returns early, keeping its sums and localShift and printing nothing.
  forEachFitMarker(root, [report, prior](KpBone*, KtMarkerRecord* m) {
    if (isPosition(m->type))
      m->localShift = shiftPosition(m, prior);
    else if (m->type == kMarkerGlobalDirection || m->type == kMarkerDirectionPair)
      m->localShift = turnDirection(m, prior);
    else
      return;
    if (report) printDelta(m->localShift, m);
  });
}

void KpBone::reportMarkerPairs(KpBone* root, int report, double prior) {
  forEachFitMarker(root, [report, prior](KpBone*, KtMarkerRecord* m) {
    switch (m->type) {
      case kMarkerReal:
      case kMarkerFixed:
      case kMarkerOneGlobalComponent: {
        KtVector3d delta = average(m, prior);
        // Without a pair, a saved bone, or orientation following on that bone, the delta is the
        // plain mean.
        if (m->pair && m->savedBone && m->savedBone->hasOrientation) delta = movePair(m, delta, report, prior);
        // Must follow movePair, which reads this marker's weight sum for the split.
        clearSums(m);
        m->localCoordinates += delta;
        m->localShift = delta;
        if (report) {
          std::cout << m->id << " shifted ";
          KtPrintVector3d(delta, std::cout) << " to ";
          KtPrintVector3d(m->localCoordinates, std::cout) << std::endl;
        }
        break;
      }
      // These only drop their sums; their coordinates and localShift stay as they were.
      case kMarkerArtificial:
      case kMarkerDirectionPair:
        clearSums(m);
        break;
      case kMarkerGlobalDirection:
        m->localShift = turnDirection(m, prior);
        if (report) printDelta(m->localShift, m);
        break;
      case kMarkerDuplicate:
      case kMarkerGenerated:
        m->localShift = shiftPosition(m, prior);
        if (report) printDelta(m->localShift, m);
        break;
      default:
        break;
    }
  });
}

// A null bone prints nothing. The pose labelled as the base is local, which folding rewrites.
void KpBone::printReport(const KpBone* bone, std::ostream& out) {
  if (!bone) return;
  out << bone->name << "     Body Name" << std::endl;
  out << bone->parentName << "     Parent Name" << std::endl;
  out << bone->id << "    Graphics ID Number" << std::endl;
  KtPrintPose(bone->local, out) << "    Base 4 x 4 rel to Parent" << std::endl;
  static const char* const kTypes[3] = {"Rigid   ", "ForeArm ", "Stretch "};
  // Only codes 0-2 have a label: bodyType 3 prints an empty one, then both the twist and the
  // stretch blocks with the same axis.
  out << (bone->bodyType < 3 ? kTypes[bone->bodyType] : "") << " : Body Type" << std::endl;
  if (bone->bodyType & 1) {
    out << bone->twistVariable << "   Axial Rotation Driving Variable" << std::endl;
    out << bone->foreArmLength << "   Fore Arm Length" << std::endl;
    KtPrintVector3d(bone->axis, out) << "   Fore Arm Direction" << std::endl;
  }
  if (bone->bodyType & 2) {
    out << bone->stretchVariable << "   Axial Stretch Driving Variable" << std::endl;
    out << bone->stretchLength << "   Stretch Length" << std::endl;
    KtPrintVector3d(bone->axis, out) << "   Stretch Direction" << std::endl;
  }
  out << bone->mass << "  Mass" << std::endl;
  KtPrintVector3d(bone->massCenter, out) << "  Local Mass Center" << std::endl;
  KtPrintMatrix3d(bone->inertia, out) << " Local Inertia Tensor" << std::endl;
  out << "Transformations" << std::endl;
  for (const KtDofAxis* r = bone->dofs; r; r = r->next) KtDofAxisDump(*r, out) << std::endl;
  out << std::endl;
  out << "Markers Attached" << std::endl;
  for (const KtMarkerRecord* m = bone->markers; m; m = m->nextInBone) KtMarkerRecordDump(*m, out);
  out << " Body has " << bone->children.count() << " graphic children\n";
  for (int i = 0; i < bone->children.count(); ++i)
    out << "   " << (bone->children[i] ? bone->children[i]->name.chars() : "") << std::endl;
}
