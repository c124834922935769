// The fitting operations of the analysis manager over its body groups, and
// the loading of measured data into the groups' marker records.
#include <limits>
#include <memory>
#include <ostream>

#include "analysis/KhpAnalyzeManager.h"
#include "analysis/KhpCameraList.h"
#include "analysis/KhpRawCaptureData.h"
#include "analysis/KtBlobFrameSet.h"
#include "analysis/KtReconstructMarker.h"
#include "base/KtMessageStack.h"
#include "defs/KhGlobData.h"
#include "defs/KhSysVarLimits.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"

namespace {

using AnalysisData = KhpAnalyzeManager_LocalData::AnalysisData;

// The groups' sum over their count: not a number without groups.
double meanOver(double sum, int groups) {
  // An empty group list gives NaN, so a caller can tell "no groups" apart from a mean error of 0.
  return groups > 0 ? sum / groups : std::numeric_limits<double>::quiet_NaN();
}

}  // namespace

// Writes group.values back into x at slot id - 1 for each of the group's variable ids. It stops at
// the shorter of the id list and the value list, and skips ids outside 1 .. x.count. Example:
// sysVarIds {3, 5} and values {0.2, 0.7} set x[2] = 0.2 and x[4] = 0.7.
void KhpAnalyzeManager_LocalData::storeGroupValues(const AnalysisData& group, KtVectorN& x) {
  for (int k = 0; k < group.sysVarIds.count() && uint32_t(k) < group.values.count; ++k) {
    int id = group.sysVarIds[k];
    if (id >= 1 && uint32_t(id) <= x.count) x[uint32_t(id - 1)] = group.values[uint32_t(k)];
  }
}

KhpFitResult KhpAnalyzeManager::fitGroup(KtVectorN& x, int g, int mode, bool familyA, const KtVectorN* gradient,
                                         double w) {
  KhpFitResult result{0.0, w};
  // An out-of-range g or a group without a tree returns error 0 with the given w, and leaves x
  // unchanged.
  if (g < 0 || g >= numGroups() || !group(g).tree) return result;
  AnalysisData& data = group(g);
  KtVectorN& values = loadGroupValues(data, x);
  const KtVectorN* reference = nullptr;
  if (gradient) {
    // The reference is gathered in the group's local variable order, so it lines up with the
    // loaded values. Only the first work.count entries are filled.
    for (int k = 0; k < data.sysVarIds.count() && uint32_t(k) < data.work.count; ++k)
      data.work[uint32_t(k)] = gradient->variable(data.sysVarIds[k]);
    reference = &data.work;
  }
  KhpMinimizer& minimizer = *data.minimizer;
  // Mode 1 clamps the current values and minimizes against the reference and w. Mode 2 zeroes the
  // active variables and minimizes by level, ignoring the reference and w. Mode 3 zeroes, runs the
  // restart solve, then minimizes as in mode 1. Any other mode leaves error 0.
  switch (mode) {
    case 1:
      KhpClampToBounds(values, data.activeSet);
      result.error = familyA ? minimizer.minimizeA(values, reference, w) : minimizer.minimizeB(values, reference, w);
      break;
    case 2:
      KhpZeroActiveVariables(values, data.activeSet);
      result.error = familyA ? minimizer.minimizeByLevelA(values) : minimizer.minimizeByLevelB(values);
      break;
    case 3:
      KhpZeroActiveVariables(values, data.activeSet);
      if (familyA) {
        minimizer.solveWithRestartsA(values, -2, 3, 0.0001);
        result.error = minimizer.minimizeA(values, reference, w);
      } else {
        minimizer.solveWithRestartsB(values, -2, 3, 0.0001);
        result.error = minimizer.minimizeB(values, reference, w);
      }
      break;
    default:
      break;
  }
  // The write-back also runs for an unknown mode, so x always receives the group's loaded values.
  KhpAnalyzeManager_LocalData::storeGroupValues(data, x);
  return result;
}

KhpFitResult KhpAnalyzeManager::fitGroupB(KtVectorN& x, int g, bool refine, const KtVectorN* gradient, double w) {
  // With refine, the fit starts from the current values (mode 1); without it, from zeroed
  // variables with restarts (mode 3).
  return fitGroup(x, g, refine ? 1 : 3, false, gradient, w);
}

double KhpAnalyzeManager::fitAll(KtVectorN& x, int mode, bool familyA, const KtVectorN* gradient, double w) {
  double sum = 0;
  // Groups without a tree add 0 but still count in the divisor. Example: three groups, one without
  // a tree, with errors 2 and 4 give (2 + 0 + 4) / 3 = 2.
  for (int g = 0; g < numGroups(); ++g) sum += fitGroup(x, g, mode, familyA, gradient, w).error;
  return meanOver(sum, numGroups());
}

double KhpAnalyzeManager::fitAllA(KtVectorN& x, bool refine, const KtVectorN* gradient, double w) {
  return fitAll(x, refine ? 1 : 3, true, gradient, w);
}

double KhpAnalyzeManager::fitAllB(KtVectorN& x, bool refine, const KtVectorN* gradient, double w) {
  return fitAll(x, refine ? 1 : 3, false, gradient, w);
}

double KhpAnalyzeManager::fitAllByLevel(KtVectorN& x, bool familyA) { return fitAll(x, 2, familyA, nullptr, 0.0); }

double KhpAnalyzeManager::fitError(const KtVectorN& x, double w) {
  double sum = 0;
  for (AnalysisData& data : local_->bodyGroups) {
    if (!data.tree) continue;
    // Nothing is stored back into x, so this only measures the fit. Groups without a tree are
    // skipped in the sum but still divide it.
    sum += KhpMarkerFitErrorB(data.tree, loadGroupValues(data, x), data.activeSet, nullptr, w, 0.0);
  }
  return meanOver(sum, numGroups());
}

void KhpAnalyzeManager::clampToBounds(KtVectorN& x) {
  for (AnalysisData& data : local_->bodyGroups) {
    // Unlike the fits, this runs for groups without a tree too.
    KhpClampToBounds(loadGroupValues(data, x), data.activeSet);
    KhpAnalyzeManager_LocalData::storeGroupValues(data, x);
  }
}

void KhpAnalyzeManager::accumulateMarkers(const KtVectorN& x) {
  for (AnalysisData& data : local_->bodyGroups)
    if (data.tree) KpBone::accumulateMarkerPositions(data.tree, loadGroupValues(data, x));
}

void KhpAnalyzeManager::averageMarkers(int report, double prior) {
  for (AnalysisData& data : local_->bodyGroups)
    if (data.tree) KpBone::averageMarkerPositions(data.tree, report, prior);
}

void KhpAnalyzeManager::reportMarkerPairs(int report, double prior) {
  for (AnalysisData& data : local_->bodyGroups)
    if (data.tree) KpBone::reportMarkerPairs(data.tree, report, prior);
}

void KhpAnalyzeManager::printStatistics() {
  for (AnalysisData& data : local_->bodyGroups)
    if (data.minimizer) data.minimizer->printStatistics();
}

void KhpAnalyzeManager::dumpMarkers(std::ostream& out) const {
  for (int n = 1; n <= numMarkers(); ++n)
    if (const KtMarkerRecord* r = local_->record(n)) KtMarkerRecordDump(*r, out);
}

void KhpAnalyzeManager::attachRealMarkers() {
  for (AnalysisData& data : local_->bodyGroups) {
    // At most the smaller of the real-marker count and the record count is entered.
    int n = data.realMarkerCount < data.recordCount ? data.realMarkerCount : data.recordCount;
    if (data.records && n > 0) KtEnterMarkers(n, data.records, data.activeSet);
  }
}

void KhpAnalyzeManager::applyLimit(const KhSysVarLimit& limit) {
  int index;
  // The limit goes to the group under the variable's local index.
  if (KtActiveSet* set = variableSet(limit.id, index)) KhpApplyLimit(*set, limit, index);
}

void KhpAnalyzeManager::assignRays(const KtBlobFrameSet& frames, bool weighted) {
  // Only the set's first frame is used.
  if (frames.frameCount() == 0) return;
  const KtBlobFrame& frame = frames.frame(1);
  for (AnalysisData& data : local_->bodyGroups) {
    for (int k = 1; k <= data.markerIds.count() && k <= data.recordCount; ++k) {
      KtMarkerRecord* record = data.records[k - 1];
      if (!record) continue;
      // The record carries the group's marker id only during reconstruction. Afterwards it is set
      // back to its local index k. Example: k = 2 with markerIds[1] = 17 reconstructs under id 17,
      // then the id returns to 2.
      record->id = data.markerIds[k - 1];
      KtReconstructMarker(frame, *record, &data.activeSet, weighted, false);
      record->id = k;
    }
  }
}

void KhpAnalyzeManager::loadBlobs(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& globs,
                                  const KtArray<KpCamera*>& rayCameras, bool weighted) {
  // Negative counts become 0 before the unsigned conversion.
  uint32_t markers = uint32_t(numMarkers() > 0 ? numMarkers() : 0);
  uint32_t counted = uint32_t(numRealMarkers() > 0 ? numRealMarkers() : 0);
  // The frame set lives only for this call; the unique_ptr deletes it once the rays are assigned.
  std::unique_ptr<KtBlobFrameSet> set(KhpMakeBlobFrame(images, globs, markers, counted));
  KhpSetBlobCameras(*set, rayCameras);
  assignRays(*set, weighted);
}

bool KhpAnalyzeManager::loadRawFrame(const KhpRawCaptureData& raw, int f, bool weighted) {
  // Frame numbers are 1-based.
  if (f < 1 || f > raw.frames.count()) {
    KtPushError("Frame %d is not in the raw capture data (%d frames)", f, raw.frames.count());
    return false;
  }
  const KhpRawFrame& frame = raw.frames[f - 1];
  KtArray<KhGlobRecord*> globs;
  {
    // The frame's glob list is freed when this block ends, after its pointers are copied.
    std::unique_ptr<KtList<KhGlobRecord*> > list = raw.globs.recordsOfFrame(f);
    for (KtListReadCursor<KhGlobRecord*> c(list.get()); !c.atEnd(); c.next()) globs.append(c.item());
  }
  loadBlobs(frame.images, globs, frame.cameras, weighted);
  // Directly measured points overwrite the measured position left by the blob reconstruction.
  // Points whose id has no record are ignored.
  for (const KhpRawPoint& point : frame.points) {
    if (KtMarkerRecord* record = local_->record(point.id)) {
      record->measured = KtVector3d(double(point.x), double(point.y), double(point.z));
      record->rayCount = 2;
    }
  }
  return true;
}
