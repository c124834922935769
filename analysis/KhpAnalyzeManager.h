#pragma once
// KhpAnalyzeManager turns a problem definition, a body definition and one frame
// of system-variable values into the predicted world position of every marker.
// Set-up splits the skeleton into body groups that pose independently
// (KhpSubProblem.h), builds each group's bone tree and marker records
// (KhpBuildBoneTree.h) under local ids renumbered from 1, and prepares the
// group's active-variable set and minimiser; an evaluation poses every group
// through the marker-fit objective, which writes each record's world position.
// The same groups are fitted to measured data: marker rays loaded from blobs or
// raw capture data (KhpRawCaptureData.h), each group's values fitted by its
// own minimiser.
// Global marker and system-variable ids (those of the caller's problem
// definition) map to {group, local id} pairs; ids that no group holds keep the
// pair {-1, 0}.
// The handle owns one KhpAnalyzeManager_LocalData, which owns the group
// records; a record owns its bone tree (and through the bones the marker
// records), its record array and its minimiser. The inputs of set-up are only
// read. Failures of set-up are pushed on the message stack. A manager serves
// one caller at a time: every evaluation writes into the bones and records.
// The accessors taking a global id check nothing beyond what each says: an id
// outside the arrays or without a group is outside their contract.

#include <cstdint>
#include <iosfwd>

#include "analysis_kit/KtVector3d.h"
#include "analysis_kit/KtVectorN.h"
#include "base/KtArray.h"
#include "base/KtStr.h"
#include "defs/KhReconstructPoint.h"
#include "fitting/KtActiveSet.h"

class KhBodyDef;
class KhGlobRecord;
class KhProbDef;
class KhSysVarLimit;
class KhSysVarLimits;
class KhpAnalyzeManager;
class KhpMinimizer;
class KhpRawCaptureData;
class KpBone;
class KpCamera;
class KtBlobFrameSet;
class KtMarkerRecord;
class KtPose;
class KtRay;

// The settings the analysis gives every group's minimiser, in this order.
struct KhpMinimizerOptions {
  double initialStep = 0;
  double minStep = 0;
  // The error (gradient norm) at or below which the minimisation stops.
  double tolerance = 0;
  double lineTolerance = 0;
  int32_t iterationLimit = 0;
  // 0: no limit.
  int32_t totalIterationLimit = 0;
  // The objective weight of a violated bound without a weight of its own.
  double objectiveWeight = 0;
  double reserved = 0;
};

// What fitting one group gives: the error reached and the weight passed in.
struct KhpFitResult {
  double error;
  double weight;
};

// A marker of a manager by global id.
struct KhpMarkerHandle {
  KhpAnalyzeManager* manager;
  int32_t id;
};

class KhpAnalyzeManager_LocalData {
public:
  // Where a global id lives: a group index (-1 none) and a 1-based local id (0 none).
  struct ObjectId {
    int32_t body = -1;
    int32_t index = 0;
  };

  // One body group.
  class AnalysisData {
  public:
    // Empty arrays and vectors, no tree or records, an empty set, a new minimiser.
    AnalysisData();
    // Takes over the tree, records and minimiser (the minimiser then works on this set).
    AnalysisData(AnalysisData&& other) noexcept;
    AnalysisData(const AnalysisData&) = delete;
    AnalysisData& operator=(const AnalysisData&) = delete;
    // Unfolds the tree into the set and deletes it, then frees the records array.
    ~AnalysisData();

    // The group's bones in the order of its name list.
    KtDArray<KpBone*> bones;
    // Global id of local marker k at k - 1.
    KtDArray<int> markerIds;
    // Global id of local system variable k at k - 1.
    KtDArray<int> sysVarIds;
    // Variable values in local order, and a second vector for the fitting.
    KtVectorN values;
    KtVectorN work;
    KpBone* tree = nullptr;
    // Record pointers by local marker id - 1; recordCount entries.
    KtMarkerRecord** records = nullptr;
    int32_t recordCount = 0;
    KtActiveSet activeSet;
    KhpMinimizer* minimizer;
    KhpMinimizerOptions options;
    // Real markers hold the local ids 1 .. realMarkerCount.
    int32_t realMarkerCount = 0;
  };

  KhpAnalyzeManager_LocalData() = default;
  KhpAnalyzeManager_LocalData(const KhpAnalyzeManager_LocalData&) = delete;
  KhpAnalyzeManager_LocalData& operator=(const KhpAnalyzeManager_LocalData&) = delete;
  ~KhpAnalyzeManager_LocalData() { clear(); }

  // Builds the groups (see KhpAnalyzeManager::setup).
  void setup(const KhProbDef& p, const KhBodyDef& b, const KhSysVarLimits& limits, const float settings[4]);
  double calcPredicted(KtVectorN& x);
  // Destroys every group, empties both pair arrays and zeroes the counts; ready stays.
  void clear();

  // The record of global marker n; null when n lies in no group.
  KtMarkerRecord* record(int n) const;
  // The set holding global variable v and v's local index; null and -1 when none.
  KtActiveSet* variableSet(int v, int& index) const;
  // values[k] := x[sysVarIds[k] - 1] for every k (ids past x read 0); returns values.
  static KtVectorN& loadGroupValues(AnalysisData& group, const KtVectorN& x);
  // x[sysVarIds[k] - 1] := values[k] for every k; ids past x are not written.
  static void storeGroupValues(const AnalysisData& group, KtVectorN& x);

  KtDArray<AnalysisData> bodyGroups;
  KtDArray<ObjectId> markerPairs;
  KtDArray<ObjectId> sysVarPairs;
  int32_t markerCount = 0;
  int32_t realCount = 0;
  int32_t fixCount = 0;
  int32_t doubleCount = 0;
  int32_t artificialPointCount = 0;
  uint8_t ready = 0;
};

class KhpAnalyzeManager {
public:
  using ObjectId = KhpAnalyzeManager_LocalData::ObjectId;
  using AnalysisData = KhpAnalyzeManager_LocalData::AnalysisData;

  // Empty: no groups, counts 0, not ready.
  KhpAnalyzeManager();
  KhpAnalyzeManager(const KhpAnalyzeManager&) = delete;
  KhpAnalyzeManager& operator=(const KhpAnalyzeManager&) = delete;
  ~KhpAnalyzeManager();

  // Builds everything for p, b and limits; settings are the four minimiser
  // values (KhpMakeMinimizerOptions). When b does not fit p, its message is
  // pushed and the manager is unchanged. Otherwise the manager is cleared and
  // rebuilt; a group that fails (the messages of KhProbDef::validate,
  // KhpBuildBoneTree or KhpBuildMarkerRecords) stops set-up there, with the
  // earlier groups complete and ready false. Callers test the message stack.
  void setup(const KhProbDef& p, const KhBodyDef& b, const KhSysVarLimits& limits, const float settings[4]);
  // Poses every group for x (value of global variable i at i - 1), writes the
  // world position of every marker record, stores each group's values back
  // into x, and returns the mean of the groups' objective values (not a number
  // without groups). Variables that no group uses are neither read nor written.
  // Requires: a completed set-up.
  double calcPredicted(KtVectorN& x) { return local_->calcPredicted(x); }
  void clear() { local_->clear(); }

  int32_t numMarkers() const { return local_->markerCount; }
  int32_t numRealMarkers() const { return local_->realCount; }
  int32_t numFixMarkers() const { return local_->fixCount; }
  int32_t numDoubleMarkers() const { return local_->doubleCount; }
  int32_t numArtificialPoints() const { return local_->artificialPointCount; }
  int32_t numSysVars() const { return local_->sysVarPairs.count(); }
  int32_t numGroups() const { return local_->bodyGroups.count(); }
  bool isEmpty() const { return local_->bodyGroups.isEmpty(); }
  bool isReady() const { return local_->ready != 0; }
  KhpAnalyzeManager& predictions() { return *this; }
  KhpAnalyzeManager_LocalData& local() const { return *local_; }
  AnalysisData& group(int g) const { return local_->bodyGroups[g]; }

  // --- markers by global id n -------------------------------------------
  KhpMarkerHandle marker(int n) { return KhpMarkerHandle{this, n}; }
  // The global id of the record's pair (0 without one).
  KhpMarkerHandle pairMarker(int n);
  int groupOfMarker(int n) const { return local_->markerPairs[n - 1].body; }
  bool markerInGroup(int g, int n) const { return local_->markerPairs[n - 1].body == g; }
  KtMarkerRecord* markerRecord(int n) const { return local_->record(n); }
  bool isMarkerValid(int n) const;
  bool markerTakingPart(int n) const;
  uint32_t markerType(int n) const;
  uint32_t markerRayCount(int n) const;
  KpBone* markerBone(int n) const;
  // The world position of the last evaluation; (0, 0, 0) for an id in no group
  // or beyond the pairs, without touching any group.
  const KtVector3d* predictedPosition(int n) const;
  KtVector3d* measuredPosition(int n) const;
  KtVector3d* localCoordinates(int n) const;
  double* markerWeight(int n) const;
  void setMarkerRayCount(int n, uint32_t count);
  void setMeasuredPosition(int n, const double xyz[3]);
  void setMeasuredPosition(int n, const KtVector3d& xyz);
  void setLocalCoordinates(int n, const double xyz[3]);
  void setMarkerWeight(int n, double w);
  // Ray k (0-based, below KtMarkerRecord::kMaxRays) of the record := ray.
  void setMarkerRay(int n, int k, const KtRay& ray);
  // Loads the values of the marker's group from x, then KtMarkerRecord::toLocal
  // of q through pose on the record's bone.
  void markerLocalFromWorld(KtVector3d& out, int n, const KtPose& pose, const KtVectorN& x, const KtVector3d& q);

  // --- bones ---------------------------------------------------------------
  // The first bone of any group (groups in order) with that id; null when none.
  KpBone* findBone(int32_t id) const;
  KpBone* findBoneInGroup(int g, int32_t id) const;
  // The first group holding a bone with that id, or -1.
  int groupOfBone(int32_t id) const;
  KpBone* findBoneByNameInGroup(int g, const char* name) const;
  KpBone* findBoneByName(const char* name) const;

  // --- variables by global id v; a variable that no body uses has no group --
  KtActiveSet* variableSet(int v, int& index) const { return local_->variableSet(v, index); }
  int32_t numActiveVariables() const;
  // False for a variable without group.
  bool isVariableActive(int v) const;
  // The set's start value of v; nothing for a variable without group.
  void setVariableValue(int v, float value);
  // 0 for a variable without group.
  int32_t boundKind(int v) const;
  double lowerState(int v) const;
  double upperState(int v) const;
  // Nothing for a variable without group.
  void setLowerBound(int v, float value);
  void setLowerState(int v, float value);
  void setUpperBound(int v, float value);
  void setUpperState(int v, float value);
  void activateVariable(int v);
  void deactivateVariable(int v);
  void activateAllVariables();
  void clearActiveVariables();
  static KtVectorN& loadGroupValues(AnalysisData& group, const KtVectorN& x) {
    return KhpAnalyzeManager_LocalData::loadGroupValues(group, x);
  }

  // --- minimiser settings ---------------------------------------------------
  // Every group's settings := options, in the block and in its minimiser.
  void setMinimizerOptions(const KhpMinimizerOptions& options);
  // Group 0's settings. Requires: a group.
  void minimizerOptions(KhpMinimizerOptions& out) const;
  void setMinimizerTolerance(double tolerance);
  // Group 0's. Requires: a group.
  double minimizerTolerance() const;
  double objectiveWeight() const;
  // Every group's minimiser gets the update formula m (0 DFP, 1 BFGS, other: none).
  void setMinimizerMode(int32_t m);

  // --- fitting over the groups (KhpAnalyzeManagerFit.cpp) -------------------
  // x holds the value of global variable i at i - 1. Every operation that
  // loads a group reads its values from x (ids past x read 0); those that
  // store write them back (ids past x are not written). A group without a
  // tree (a failed set-up) is skipped and counts with error 0. The means over
  // the groups are not a number without groups. gradient, when given, is
  // indexed like x; its group values go to the minimiser as the reference
  // values that w weighs. familyA picks the objective family A, else B.
  //
  // Fits group g and stores it back. Mode 1: clamp to the hard bounds, then
  // the quasi-Newton core. Mode 2: zero the active variables, then level by
  // level. Mode 3: zero them, restarts (start mode -2, restart mode 3,
  // tolerance 0.0001), then the core without clamping. Any other mode (or a g
  // outside the groups) leaves the values as they were, with error 0.0.
  KhpFitResult fitGroup(KtVectorN& x, int g, int mode, bool familyA, const KtVectorN* gradient, double w);
  // fitGroup in family B, mode 1 with refine, else 3.
  KhpFitResult fitGroupB(KtVectorN& x, int g, bool refine, const KtVectorN* gradient, double w);
  // fitGroup for every group in order; the mean error.
  double fitAll(KtVectorN& x, int mode, bool familyA, const KtVectorN* gradient, double w);
  // fitAll with mode 1 with refine, else 3, in family A or B.
  double fitAllA(KtVectorN& x, bool refine, const KtVectorN* gradient, double w);
  double fitAllB(KtVectorN& x, bool refine, const KtVectorN* gradient, double w);
  // fitAll level by level (mode 2), no gradient, w 0.0.
  double fitAllByLevel(KtVectorN& x, bool familyA);
  // The mean over the groups of the family-B objective at x with bound weight
  // w; poses the groups, stores nothing back.
  double fitError(const KtVectorN& x, double w);
  // Active variables past a hard bound go onto it, group by group.
  void clampToBounds(KtVectorN& x);
  // Adds every group's marker deltas at x (KpBone::accumulateMarkerPositions).
  void accumulateMarkers(const KtVectorN& x);
  // KpBone::averageMarkerPositions and KpBone::reportMarkerPairs of every
  // group; their reports go to standard output.
  void averageMarkers(int report, double prior);
  void reportMarkerPairs(int report, double prior);
  // Every group's minimiser counters to standard error, each then reset.
  void printStatistics();
  // KtMarkerRecordDump of the record of every global marker id 1 ..
  // numMarkers() in order; ids in no group are skipped.
  void dumpMarkers(std::ostream& out) const;
  // Attaches each of a group's real-marker records that does not take part.
  void attachRealMarkers();
  // The limit's bounds go to its variable's group set under the local index;
  // a variable that no body uses changes nothing.
  void applyLimit(const KhSysVarLimit& limit);

  // --- measured data (KhpAnalyzeManagerFit.cpp) -------------------------------
  // The rays of frame 1 of frames go into every record under its global id
  // (KtReconstructMarker: at most KtMarkerRecord::kMaxRays rays, ray weights
  // shared out with weighted, no record entered or withdrawn); the records
  // keep their local ids. A set without frames changes nothing.
  void assignRays(const KtBlobFrameSet& frames, bool weighted);
  // A one-frame blob frame set of the images labelled by the glob records of
  // one frame (numMarkers() markers, numRealMarkers() counted), the blob rays
  // through rayCameras (index camera - 1), assignRays; the set is freed.
  void loadBlobs(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& globs, const KtArray<KpCamera*>& rayCameras,
                 bool weighted);
  void loadBlobs(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& globs,
                 const KtArray<KpCamera*>& rayCameras) {
    loadBlobs(images, globs, rayCameras, true);
  }
  void loadBlobsUnweighted(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& globs,
                           const KtArray<KpCamera*>& rayCameras) {
    loadBlobs(images, globs, rayCameras, false);
  }
  // Frame f (1-based) of raw: loadBlobs of its images, the glob records of
  // frame f and its cameras; then each 3D point of the frame becomes the
  // measured position of its global marker id, with rayCount 2 (ids in no
  // group are skipped). A frame outside raw is an error on the message stack;
  // the answer is false then.
  bool loadRawFrame(const KhpRawCaptureData& raw, int f, bool weighted);
  bool loadRawFrame(const KhpRawCaptureData& raw, int f) { return loadRawFrame(raw, f, true); }
  bool loadRawFrameUnweighted(const KhpRawCaptureData& raw, int f) { return loadRawFrame(raw, f, false); }

private:
  KhpAnalyzeManager_LocalData* local_;
};

// The minimiser settings of the analysis from its four set-up values s and the
// iteration limit: s[2], s[1], s[0], s[3], the limit, no total limit, the
// objective weight 2000.0 and 0.0.
KhpMinimizerOptions KhpMakeMinimizerOptions(const float settings[4], int32_t iterationLimit);
// Copies the settings into the minimiser's fields.
void KhpApplyMinimizerOptions(KhpMinimizer& minimizer, const KhpMinimizerOptions& options);

// The group set of a sub-problem: one variable per system variable of p, all
// active and named by their descriptions, with the bounds of limits.
void KhpSetupActiveSet(const KhProbDef& p, const KhSysVarLimits& limits, KtActiveSet& set);
// Each limit of the list, in order, through KhpApplyLimit.
void KhpApplyLimits(const KhSysVarLimits& limits, KtActiveSet& set);
// The bounds of variable v from one limit: mode 1 upper only, 2 lower only, 3
// both (values, and weights or -1.0 when unset); any other mode no bound. A v
// outside the set changes nothing.
void KhpApplyLimit(KtActiveSet& set, const KhSysVarLimit& limit, int v);
