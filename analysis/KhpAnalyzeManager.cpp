/*
 * Builds and serves the per-body-group state of a marker analysis. Set-up checks the body
 * definition against the problem, splits the problem into groups, and has buildGroup give each
 * group a sub-problem, its global-to-local id pairs, a bone tree, marker records, an active set
 * and value vectors; only after every group is built are the chains prepared and the minimisers
 * configured. calcPredicted copies each group's values out of the global vector, evaluates the
 * marker-fit error and writes them back. The handle's accessors turn a global id into a group
 * entry through record() or variableSet(). The free helpers turn four float settings into
 * minimiser options and copy variable limits into an active set.
 */
#include "analysis/KhpAnalyzeManager.h"

#include <cstring>
#include <limits>

#include "analysis/KhpBuildBoneTree.h"
#include "analysis/KhpSubProblem.h"
#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtRay.h"
#include "base/KtMessageStack.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "defs/KhSysVarLimits.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtMarkerRecord.h"

namespace {

// The per-run iteration limit that setup hands to every group's minimiser through
// KhpMakeMinimizerOptions.
const int32_t kIterationLimit = 200;
// What predictedPosition points at for an id without a record, so it never returns null.
const KtVector3d kOrigin = KtVector3d::zeros();

using ObjectId = KhpAnalyzeManager_LocalData::ObjectId;
using AnalysisData = KhpAnalyzeManager_LocalData::AnalysisData;

// Builds group g from the whole problem; false when the stack then holds a new error.
bool buildGroup(KhpAnalyzeManager_LocalData& local, int g, const KhpSubProblem& whole, const KtDArray<KtStr>& names,
                const KtArray<int>& markerFlags, const KtArray<int>& varFlags) {
  // g must be below bodyGroups.count(); setup resizes bodyGroups before the first call.
  AnalysisData& group = local.bodyGroups[g];
  // Taken before any work, so newError reports only messages pushed while this group is built, not
  // earlier ones.
  KtMessageMark mark;
  KhpSubProblem sub;
  KhpExtractSubProblem(sub, group.markerIds, group.sysVarIds, whole, names, markerFlags, varFlags);
  // Local ids are 1-based in list order. For example, markerIds {7, 3} set markerPairs[6] to {g,
  // 1} and markerPairs[2] to {g, 2}. An id outside the pair array leaves no entry.
  for (int k = 1; k <= group.markerIds.count(); ++k) {
    int id = group.markerIds[k - 1];
    if (id >= 1 && id <= local.markerPairs.count()) local.markerPairs[id - 1] = ObjectId{g, k};
  }
  for (int k = 1; k <= group.sysVarIds.count(); ++k) {
    int id = group.sysVarIds[k - 1];
    if (id >= 1 && id <= local.sysVarPairs.count()) local.sysVarPairs[id - 1] = ObjectId{g, k};
  }

  // The tree is built from the sub-problem, so its bones and markers use local ids.
  KpBone* tree = KhpBuildBoneTree(sub.probDef, sub.bodyDef);
  // On failure the group keeps a null tree, so calcPredicted skips it and the destructor has no
  // tree to unfold.
  if (mark.newError() || !tree) {
    KpBone::deleteTree(tree);
    return false;
  }
  // Filled in name order; a name that findByName does not locate leaves a null entry, which the
  // bone lookups skip.
  group.bones.resize(names.count());
  for (int j = 0; j < names.count(); ++j) group.bones[j] = KpBone::findByName(tree, names[j].chars());
  // The order must exist before setup asks the tree for firstInOrder().
  tree->buildEvaluationOrder();

  int32_t total = 0, real = 0, fix = 0, doubles = 0, artificial = 0;
  KtMarkerRecord** records = nullptr;
  // Local positions are set only when the records were built; a failure in either step shows up as
  // a new error below.
  if (KhpBuildMarkerRecords(sub.probDef, tree, total, real, fix, doubles, artificial, records))
    KhpSetMarkerLocalPositions(sub.bodyDef, records, total);
  // Everything built so far is released and bones emptied, so the group reverts to its default
  // state and owns nothing.
  if (mark.newError()) {
    KhpFreeRecordArray(records);
    KpBone::deleteTree(tree);
    group.bones.resize(0);
    return false;
  }
  // The group takes ownership only here, after every step succeeded; the destructor frees what is
  // stored.
  group.records = records;
  group.recordCount = total;
  group.tree = tree;
  group.realMarkerCount = real;
  KhpSetupActiveSet(sub.probDef, sub.limits, group.activeSet);
  // A negative count is clamped to 0 so the cast to uint32_t cannot wrap into a huge size.
  uint32_t n = uint32_t(group.activeSet.n > 0 ? group.activeSet.n : 0);
  group.values.resize(n);
  group.work.resize(n);
  return true;
}

}  // namespace

// ---- group records ----

AnalysisData::AnalysisData() : minimizer(new KhpMinimizer) {}

// Copying is deleted, so this is the constructor that relocates a group. values, work, activeSet
// and options are copied, while the owned pointers pass over and are nulled in other so that
// nothing is freed twice.
AnalysisData::AnalysisData(AnalysisData&& other) noexcept
    : bones(std::move(other.bones)),
      markerIds(std::move(other.markerIds)),
      sysVarIds(std::move(other.sysVarIds)),
      values(other.values),
      work(other.work),
      tree(other.tree),
      records(other.records),
      recordCount(other.recordCount),
      activeSet(other.activeSet),
      minimizer(other.minimizer),
      options(other.options),
      realMarkerCount(other.realMarkerCount) {
  other.tree = nullptr;
  other.records = nullptr;
  other.recordCount = 0;
  other.minimizer = nullptr;
  // The minimiser keeps a pointer to a set; when that set was other's, it would dangle once other
  // is gone, so it is pointed at this copy instead.
  if (minimizer && minimizer->variables == &other.activeSet) minimizer->variables = &activeSet;
}

// The tree is unfolded into activeSet before deletion, and the record array is freed after the
// tree that references its records.
AnalysisData::~AnalysisData() {
  if (tree) {
    KpBone::unfoldAll(tree, activeSet);
    KpBone::deleteTree(tree);
  }
  KhpFreeRecordArray(records);
  delete minimizer;
}

// ---- local data ----

void KhpAnalyzeManager_LocalData::setup(const KhProbDef& p, const KhBodyDef& b, const KhSysVarLimits& limits,
                                        const float settings[4]) {
  // A mismatch returns before clear, so the earlier groups, counts and ready flag stay untouched.
  if (!KhBodyDef::checkAgainstProbDef(&p, b)) return;
  clear();
  // ready stays 0 until every group is built and set up, so any early return below leaves the
  // manager not ready.
  ready = 0;
  markerCount = p.lastMarkerId();
  realCount = p.realMarkers().count();
  fixCount = p.fixMarkers().count();
  doubleCount = p.doubleMarkers().count();
  // Each artificial marker contributes two points.
  artificialPointCount = 2 * p.artificialMarkers().count();

  // The inputs are copied into whole, so set-up never writes to them.
  KhpSubProblem whole;
  whole.probDef = p;
  whole.bodyDef = b;
  whole.limits = limits;
  KtDArray<KtDArray<KtStr>> names;
  KtDArray<KtDArray<int>> markerFlags, varFlags;
  // One entry in names, markerFlags and varFlags per group, in the same order.
  KhpFindBodyGroups(names, markerFlags, varFlags, whole.probDef);

  bodyGroups.resize(names.count());
  // Sized by the largest id; the default pair {-1, 0} marks ids that no group claims.
  markerPairs.resize(p.lastMarkerId() > 0 ? p.lastMarkerId() : 0);
  sysVarPairs.resize(p.lastSysVarId() > 0 ? p.lastSysVarId() : 0);
  // A failing group stops set-up there. Later groups stay default-built without a tree, and ready
  // remains 0.
  for (int g = 0; g < names.count(); ++g)
    if (!buildGroup(*this, g, whole, names[g], markerFlags[g], varFlags[g])) return;

  // Reached only when every group succeeded, so each tree is non-null.
  for (AnalysisData& group : bodyGroups) KpBone::prepareChain(group.tree, group.activeSet);
  KhpMinimizerOptions options = KhpMakeMinimizerOptions(settings, kIterationLimit);
  bool prepared = true;
  for (AnalysisData& group : bodyGroups) {
    group.minimizer->root = group.tree->firstInOrder();
    // Points into the group's own set; this stays valid while bodyGroups is not resized, which
    // happens only on clear or a new setup.
    group.minimizer->variables = &group.activeSet;
    group.options = options;
    KhpApplyMinimizerOptions(*group.minimizer, options);
    // setup() is evaluated before the &&, so every minimiser is set up even after one fails; ready
    // is 1 only if all succeed.
    prepared = group.minimizer->setup() && prepared;
  }
  ready = prepared ? 1 : 0;
}

double KhpAnalyzeManager_LocalData::calcPredicted(KtVectorN& x) {
  // With no groups the mean is undefined, so NaN is returned rather than 0/0.
  if (bodyGroups.isEmpty()) return std::numeric_limits<double>::quiet_NaN();
  double sum = 0;
  for (AnalysisData& group : bodyGroups) {
    // A group without a tree adds 0 but still counts in the divisor. For example, errors 4 and 2
    // plus one skipped group give 6 / 3 = 2.
    if (!group.tree) continue;
    loadGroupValues(group, x);
    sum += KhpMarkerFitErrorB(group.tree, group.values, group.activeSet, nullptr, group.options.objectiveWeight, 0.0);
    // Writes the group's values back into the global vector after the error is evaluated.
    storeGroupValues(group, x);
  }
  return sum / bodyGroups.count();
}

void KhpAnalyzeManager_LocalData::clear() {
  // Resizing to 0 destroys every group, and each destructor releases its tree, records and
  // minimiser; ready is left as it is.
  bodyGroups.resize(0);
  markerPairs.resize(0);
  sysVarPairs.resize(0);
  markerCount = realCount = fixCount = doubleCount = artificialPointCount = 0;
}

// A two-step lookup. With markerPairs[6] = {1, 2}, record(7) is bodyGroups[1].records[1]. The
// result is null when n is out of range, the marker has no group, or the index is beyond
// recordCount.
KtMarkerRecord* KhpAnalyzeManager_LocalData::record(int n) const {
  if (n < 1 || n > markerPairs.count()) return nullptr;
  const ObjectId& at = markerPairs[n - 1];
  if (at.body < 0 || at.body >= bodyGroups.count()) return nullptr;
  const AnalysisData& group = bodyGroups[at.body];
  return at.index >= 1 && at.index <= group.recordCount ? group.records[at.index - 1] : nullptr;
}

KtActiveSet* KhpAnalyzeManager_LocalData::variableSet(int v, int& index) const {
  // index is -1 on every null return, otherwise the 1-based local index.
  index = -1;
  if (v < 1 || v > sysVarPairs.count()) return nullptr;
  const ObjectId& at = sysVarPairs[v - 1];
  if (at.body < 0 || at.body >= bodyGroups.count()) return nullptr;
  index = at.index;
  // The method is const, but callers change the set through the result.
  return const_cast<KtActiveSet*>(&bodyGroups[at.body].activeSet);
}

KtVectorN& KhpAnalyzeManager_LocalData::loadGroupValues(AnalysisData& group, const KtVectorN& x) {
  // Bounded by both the id count and the size of values, so neither is overrun.
  for (int k = 0; k < group.sysVarIds.count() && uint32_t(k) < group.values.count; ++k)
    group.values[uint32_t(k)] = x.variable(group.sysVarIds[k]);
  return group.values;
}

// ---- the handle ----

KhpAnalyzeManager::KhpAnalyzeManager() : local_(new KhpAnalyzeManager_LocalData) {}

KhpAnalyzeManager::~KhpAnalyzeManager() { delete local_; }

void KhpAnalyzeManager::setup(const KhProbDef& p, const KhBodyDef& b, const KhSysVarLimits& limits,
                              const float settings[4]) {
  local_->setup(p, b, limits, settings);
}

// The pair's local id is mapped back to a global id through the markerIds of n's group. For
// example, local pair 2 with markerIds {7, 3} gives 3. The id is 0 when there is no record, no
// pair, or the local id is out of range.
KhpMarkerHandle KhpAnalyzeManager::pairMarker(int n) {
  KtMarkerRecord* r = local_->record(n);
  int32_t id = 0;
  if (r && r->pair) {
    const AnalysisData& g = group(groupOfMarker(n));
    int local = r->pair->id;
    if (local >= 1 && local <= g.markerIds.count()) id = g.markerIds[local - 1];
  }
  return KhpMarkerHandle{this, id};
}

bool KhpAnalyzeManager::isMarkerValid(int n) const { return local_->record(n)->tag == KtMarkerRecord::kTag; }
bool KhpAnalyzeManager::markerTakingPart(int n) const { return local_->record(n)->takingPart != 0; }
uint32_t KhpAnalyzeManager::markerType(int n) const { return local_->record(n)->type; }
uint32_t KhpAnalyzeManager::markerRayCount(int n) const { return local_->record(n)->rayCount; }
KpBone* KhpAnalyzeManager::markerBone(int n) const { return local_->record(n)->bone; }

// This is the only record accessor that checks for a missing record.
const KtVector3d* KhpAnalyzeManager::predictedPosition(int n) const {
  const KtMarkerRecord* r = local_->record(n);
  return r ? &r->world : &kOrigin;
}

KtVector3d* KhpAnalyzeManager::measuredPosition(int n) const { return &local_->record(n)->measured; }
KtVector3d* KhpAnalyzeManager::localCoordinates(int n) const { return &local_->record(n)->localCoordinates; }
double* KhpAnalyzeManager::markerWeight(int n) const { return &local_->record(n)->weight; }
void KhpAnalyzeManager::setMarkerRayCount(int n, uint32_t count) { local_->record(n)->rayCount = count; }

void KhpAnalyzeManager::setMeasuredPosition(int n, const double xyz[3]) {
  local_->record(n)->measured = KtVector3d(xyz[0], xyz[1], xyz[2]);
}

void KhpAnalyzeManager::setMeasuredPosition(int n, const KtVector3d& xyz) { local_->record(n)->measured = xyz; }

void KhpAnalyzeManager::setLocalCoordinates(int n, const double xyz[3]) {
  local_->record(n)->localCoordinates = KtVector3d(xyz[0], xyz[1], xyz[2]);
}

void KhpAnalyzeManager::setMarkerWeight(int n, double w) { local_->record(n)->weight = w; }

void KhpAnalyzeManager::setMarkerRay(int n, int k, const KtRay& ray) {
  // A k outside 0 .. kMaxRays - 1 is ignored, without looking up the record.
  if (k >= 0 && k < KtMarkerRecord::kMaxRays) local_->record(n)->rays[k] = KtRay(ray);
}

void KhpAnalyzeManager::markerLocalFromWorld(KtVector3d& out, int n, const KtPose& pose, const KtVectorN& x,
                                             const KtVector3d& q) {
  KtMarkerRecord* r = local_->record(n);
  // Loads the group's values from x so that toLocal sees this frame's pose; nothing is stored
  // back.
  const KtVectorN& values = loadGroupValues(group(groupOfMarker(n)), x);
  KtMarkerRecord::toLocal(out, pose, *r, values, q);
}

KpBone* KhpAnalyzeManager::findBoneInGroup(int g, int32_t id) const {
  // A linear scan in bone order that skips null entries.
  for (KpBone* bone : group(g).bones)
    if (bone && bone->id == id) return bone;
  return nullptr;
}

int KhpAnalyzeManager::groupOfBone(int32_t id) const {
  // Groups are scanned in index order, so the first group holding the id wins.
  for (int g = 0; g < numGroups(); ++g)
    if (findBoneInGroup(g, id)) return g;
  return -1;
}

KpBone* KhpAnalyzeManager::findBone(int32_t id) const {
  int g = groupOfBone(id);
  return g >= 0 ? findBoneInGroup(g, id) : nullptr;
}

KpBone* KhpAnalyzeManager::findBoneByNameInGroup(int g, const char* name) const {
  // A null name never matches.
  for (KpBone* bone : group(g).bones)
    if (bone && name && std::strcmp(bone->name.chars(), name) == 0) return bone;
  return nullptr;
}

KpBone* KhpAnalyzeManager::findBoneByName(const char* name) const {
  for (int g = 0; g < numGroups(); ++g)
    if (KpBone* bone = findBoneByNameInGroup(g, name)) return bone;
  return nullptr;
}

int32_t KhpAnalyzeManager::numActiveVariables() const {
  int32_t n = 0;
  // The total counts each group's active variables once.
  for (const AnalysisData& g : local_->bodyGroups) n += g.activeSet.activeCount;
  return n;
}

bool KhpAnalyzeManager::isVariableActive(int v) const {
  int i;
  KtActiveSet* set = variableSet(v, i);
  return set && set->isActive(i);
}

namespace {

// The array entry of v's local variable in its set, or null when v has no group.
template <class T>
T* entryOf(const KhpAnalyzeManager& m, int v, T* KtActiveSet::*array) {
  int i;
  KtActiveSet* set = m.variableSet(v, i);
  // i is the 1-based local index, checked against the set's size before entry i - 1 is taken; the
  // member pointer selects which per-variable array is read.
  return set && i >= 1 && i <= set->n ? &(set->*array)[i - 1] : nullptr;
}

template <class T>
void setEntry(const KhpAnalyzeManager& m, int v, T* KtActiveSet::*array, T value) {
  if (T* entry = entryOf(m, v, array)) *entry = value;
}

template <class T>
T readEntry(const KhpAnalyzeManager& m, int v, T* KtActiveSet::*array) {
  T* entry = entryOf(m, v, array);
  // Without a group the result is T(), which is 0 for the numeric arrays used here.
  return entry ? *entry : T();
}

}  // namespace

void KhpAnalyzeManager::setVariableValue(int v, float value) { setEntry(*this, v, &KtActiveSet::value, double(value)); }
int32_t KhpAnalyzeManager::boundKind(int v) const { return readEntry(*this, v, &KtActiveSet::boundKind); }
double KhpAnalyzeManager::lowerState(int v) const { return readEntry(*this, v, &KtActiveSet::lowerState); }
double KhpAnalyzeManager::upperState(int v) const { return readEntry(*this, v, &KtActiveSet::upperState); }

void KhpAnalyzeManager::setLowerBound(int v, float value) {
  setEntry(*this, v, &KtActiveSet::lowerBound, double(value));
}
void KhpAnalyzeManager::setLowerState(int v, float value) {
  setEntry(*this, v, &KtActiveSet::lowerState, double(value));
}
void KhpAnalyzeManager::setUpperBound(int v, float value) {
  setEntry(*this, v, &KtActiveSet::upperBound, double(value));
}
void KhpAnalyzeManager::setUpperState(int v, float value) {
  setEntry(*this, v, &KtActiveSet::upperState, double(value));
}

void KhpAnalyzeManager::activateVariable(int v) {
  int i;
  if (KtActiveSet* set = variableSet(v, i)) set->activate(i);
}

void KhpAnalyzeManager::deactivateVariable(int v) {
  int i;
  if (KtActiveSet* set = variableSet(v, i)) set->deactivate(i);
}

void KhpAnalyzeManager::activateAllVariables() {
  for (AnalysisData& g : local_->bodyGroups) g.activeSet.activateAllAvailable();
}

void KhpAnalyzeManager::clearActiveVariables() {
  for (AnalysisData& g : local_->bodyGroups) g.activeSet.clear();
}

// Both the stored copy and the minimiser are updated, so the getters report what the minimisers
// use.
void KhpAnalyzeManager::setMinimizerOptions(const KhpMinimizerOptions& options) {
  for (AnalysisData& g : local_->bodyGroups) {
    g.options = options;
    KhpApplyMinimizerOptions(*g.minimizer, options);
  }
}

// Only group 0 is read; group(0) needs at least one group.
void KhpAnalyzeManager::minimizerOptions(KhpMinimizerOptions& out) const { out = group(0).options; }

void KhpAnalyzeManager::setMinimizerTolerance(double tolerance) {
  for (AnalysisData& g : local_->bodyGroups) {
    g.options.tolerance = tolerance;
    // tolerance maps to gradientTolerance, matching KhpApplyMinimizerOptions.
    g.minimizer->gradientTolerance = tolerance;
  }
}

double KhpAnalyzeManager::minimizerTolerance() const { return group(0).options.tolerance; }
double KhpAnalyzeManager::objectiveWeight() const { return group(0).options.objectiveWeight; }

void KhpAnalyzeManager::setMinimizerMode(int32_t m) {
  // Only the minimiser changes; the stored options block has no field for the formula.
  for (AnalysisData& g : local_->bodyGroups) g.minimizer->updateFormula = m;
}

// ---- set-up helpers ----

KhpMinimizerOptions KhpMakeMinimizerOptions(const float settings[4], int32_t iterationLimit) {
  KhpMinimizerOptions o;
  // Settings order: [0] tolerance, [1] minStep, [2] initialStep, [3] lineTolerance.
  o.initialStep = double(settings[2]);
  o.minStep = double(settings[1]);
  o.tolerance = double(settings[0]);
  o.lineTolerance = double(settings[3]);
  o.iterationLimit = iterationLimit;
  o.totalIterationLimit = 0;
  o.objectiveWeight = 2000.0;
  o.reserved = 0.0;
  return o;
}

void KhpApplyMinimizerOptions(KhpMinimizer& minimizer, const KhpMinimizerOptions& options) {
  minimizer.initialStep = options.initialStep;
  minimizer.minStep = options.minStep;
  minimizer.gradientTolerance = options.tolerance;
  minimizer.lineTolerance = options.lineTolerance;
  minimizer.iterationLimit = options.iterationLimit;
  minimizer.totalIterationLimit = options.totalIterationLimit;
  // The options' objectiveWeight feeds the minimiser's boundWeight.
  minimizer.boundWeight = options.objectiveWeight;
}

void KhpSetupActiveSet(const KhProbDef& p, const KhSysVarLimits& limits, KtActiveSet& set) {
  // Sized to the problem's system-variable count; the limits are applied last, so they override
  // anything set before them.
  set.reset(p.sysVars().count());
  set.invert();
  for (const KhPDDSysVar* v : p.sysVars())
    if (v) set.setName(v->id, v->description.isNull() ? "" : v->description.chars());
  KhpApplyLimits(limits, set);
}

void KhpApplyLimits(const KhSysVarLimits& limits, KtActiveSet& set) {
  // Limits are applied in list order, so a later limit for the same id overwrites an earlier one.
  for (KtListReadCursor<KhSysVarLimit> c(&limits.limits()); !c.atEnd(); c.next())
    KhpApplyLimit(set, c.item(), c.item().id);
}

void KhpApplyLimit(KtActiveSet& set, const KhSysVarLimit& limit, int v) {
  // v is 1-based; an id outside the set changes nothing.
  if (v < 1 || v > set.n) return;
  const int i = v - 1;
  // An unset weight is stored as -1.0.
  auto weight = [](const KtOptional<float>& w) { return w.isSet() ? double(*w.constValue()) : -1.0; };
  switch (limit.mode) {
    case KhSysVarLimit::kUpper:
      set.boundKind[i] = KtActiveSet::kUpperOnly;
      break;
    case KhSysVarLimit::kLower:
      set.boundKind[i] = KtActiveSet::kLowerOnly;
      break;
    case KhSysVarLimit::kBoth:
      set.boundKind[i] = KtActiveSet::kBothBounds;
      break;
    // This returns before the values are copied, so the bound values from earlier stay in the set.
    default:
      set.boundKind[i] = KtActiveSet::kNoBound;
      return;
  }
  // The bound values are written whenever the limit has them, whatever bound kind was chosen
  // above.
  if (limit.hasUpper()) {
    set.upperBound[i] = double(limit.upper);
    set.upperState[i] = weight(limit.upperWeight);
  }
  if (limit.hasLower()) {
    set.lowerBound[i] = double(limit.lower);
    set.lowerState[i] = weight(limit.lowerWeight);
  }
}
