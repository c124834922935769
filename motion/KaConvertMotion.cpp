/*
 * Converts motion from a source model to a target model. KaConvertFrames first checks that bodies
 * correspond by name, and when asked by rest origin. For each source frame it builds posed world
 * matrices for the source tree and fits each target body, parent before child, to its same-named
 * source body, then inserts the new frame into the output. convertMotion instead copies values
 * from variable to variable between mappings whose transforms line up, averaging when several
 * source variables feed one target. The world tables index matrices by body id, and
 * KaResampleMotion renumbers frames for a rate change. Errors go to the global message stack and
 * stop the work.
 */
#include "motion/KaConvertMotion.h"

#include <cmath>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "model/KaGenericBodyWalk.h"
#include "motion/KaInterpolateFrames.h"

namespace {

// A null name reads as "".
const char* nameOf(const KaGenericBody& body) { return body.name().isNull() ? "" : body.name().chars(); }

void pushBodyMessage(bool warning, const char* format, const char* name) {
  if (warning) KtPushWarning(format, name);
  else KtPushError(format, name);
}

// A model's bodies by name, built once: for each name the first body of the
// table that holds it, as KaModel::bodyByName finds it.
class BodyNameIndex {
public:
  // emplace keeps the first body seen for a name; null bodies and null names are left out.
  explicit BodyNameIndex(const KaModel& model) {
    byName_.reserve(size_t(model.bodies.count()));
    for (KaBody* b : model.bodies)
      if (b && !b->name().isNull()) byName_.emplace(b->name().chars(), b);
  }
  KaBody* find(const char* name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second;
  }

private:
  std::unordered_map<std::string, KaBody*> byName_;
};

std::string printed(const KtPoint& p) {
  std::ostringstream s;
  KtPrintPoint(s, p);
  return s.str();
}

// The source checks of KaConvertFrames; false when the models do not agree.
void checkModels(const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping, const KaMotion& sourceMotion,
                 const KaModel& targetModel, const KaLockedMapping& targetMapping, bool alignRestPoses,
                 bool checkMotion, const KaFitOptions& options, bool warnOnly, float scale) {
  // Built once, so each mapped source body is looked up by hash rather than by scanning the
  // target.
  BodyNameIndex targets(targetModel);
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&sourceMapping.bodyMaps()); !c.atEnd(); c.next()) {
    int id = c.item()->bodyId();
    // An id outside the source model pushes an error and ends the whole check.
    if (id < 0 || id >= sourceModel.bodies.count()) {
      KtPushError("The source dof specifies a body id (%d) that doesn't exist in the source model.", id);
      return;
    }
    const KaBody* sb = sourceModel.body(id);
    if (!sb) continue;
    const char* name = nameOf(*sb);
    KtStr shown = KtEscapeForMessage(name);
    // An unnamed source body is treated as missing from the target.
    const KaBody* tb = sb->name().isNull() ? nullptr : targets.find(name);
    if (!tb) {
      // With checkMotion, a missing target body is tolerated when its source body never moves.
      if (checkMotion && !KaBodyHasMotion(id, sourceMapping, sourceMotion)) continue;
      pushBodyMessage(warnOnly,
                      checkMotion ? "Body %s has motion in the source but does not exist in the target."
                                  : "Body %s exists in the source but does not exist in the target.",
                      shown.chars());
      // With warnOnly the message is a warning and checking goes on; otherwise it is an error and
      // checking stops.
      if (warnOnly) continue;
      return;
    }
    // A target body without a map is an error unless checkMotion is set and the source body does
    // not move.
    if (!targetMapping.bodyMap(tb->id())) {
      if (!checkMotion) {
        KtPushError("Body %s is mapped in the source but is not mapped in the target.", shown.chars());
        return;
      }
      if (KaBodyHasMotion(id, sourceMapping, sourceMotion)) {
        KtPushError("Body %s has motion in the source but is not mapped in the target.", shown.chars());
        return;
      }
    }
    if (alignRestPoses) {
      KtPoint so, to;
      KaBodyWorldOrigin(so, *sb);
      // The source origin is scaled before being compared with the target origin.
      so = KtPoint(so.x * scale, so.y * scale, so.z * scale);
      KaBodyWorldOrigin(to, *tb);
      KtPoint d(to.x - so.x, to.y - so.y, to.z - so.z);
      // The negated test also fails a NaN distance; e.g. tolerance 0.01 against distance 0.02
      // fails.
      if (!(KtLength(d) <= options.translationTolerance)) {
        std::string text = "The source body has a global position of " + printed(so) +
                           ", but the target body has a global position of " + printed(to) + "\n";
        // Two errors are pushed: the positions first, then the body name.
        KtPushErrorStr(text.c_str());
        KtPushError("The origin of body %s is not in the same position in the source and target models.",
                    shown.chars());
        return;
      }
    }
  }
}

// Body 0 is taken as the root of the tree.
const KaBody* rootOf(const KaModel& model) { return model.body(0); }

}  // namespace

// An index of -1 means the body has no matrix yet.
void KaWorldTable::reset(int bodyCount) {
  matrices.clear();
  index.clear();
  index.resize(bodyCount);
  for (int i = 0; i < bodyCount; ++i) index[i] = -1;
}

const KtCoordSystem* KaWorldTable::matrix(int bodyId) const {
  // Null for an id out of range or with no matrix recorded.
  if (bodyId < 0 || bodyId >= index.count() || index[bodyId] < 0) return nullptr;
  return &matrices[index[bodyId]];
}

KaConversionContext::KaConversionContext(const KaModel& target, const KaModel& source,
                                         const KaLockedMapping& targetMapping) {
  int n = target.bodies.count();
  BodyNameIndex sourceBodies(source);
  sources.resize(n);
  wrappers.resize(n);
  for (int id = 0; id < n; ++id) {
    const KaBody* body = target.bodies[id];
    // Each target id points to the source body of the same name, or to null.
    sources[id] = body && !body->name().isNull() ? sourceBodies.find(body->name().chars()) : nullptr;
    wrappers[id] = KaWritableBodyMapWrapper();
  }
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&targetMapping.bodyMaps()); !c.atEnd(); c.next()) {
    int id = c.item()->bodyId();
    // Bodies without a target map keep the empty wrapper; ids outside the model are ignored.
    if (id >= 0 && id < n) wrappers[id] = KaWritableBodyMapWrapper(c.item(), &targetMapping.lockedSet());
  }
  restWorld.reset(n);
  if (const KaBody* root = rootOf(target)) KaBuildRestWorldTable(restWorld, *root);
}

void convertMotion(KaMotion& out, const KaMotion& source, const KaLockedMapping& sourceMapping,
                   const KaLockedMapping& targetMapping) {
  // A negative variable count is treated as 0.
  int n = targetMapping.numSysVars() > 0 ? targetMapping.numSysVars() : 0;
  // sources[v] lists the source variable ids that feed target variable v + 1.
  std::vector<std::vector<int>> sources(static_cast<size_t>(n));
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&targetMapping.bodyMaps()); !c.atEnd(); c.next()) {
    const KaUnlockedBodyMap& tmap = *c.item();
    int bodyId = tmap.bodyId();
    const KaUnlockedBodyMap* smap = sourceMapping.bodyMap(bodyId);
    // A target body with no source map pushes an error and ends the loop.
    if (!smap) {
      KtPushError("Could not find mapping for body id %d.", bodyId);
      break;
    }
    bool matches = true;
    KtListReadCursor<KaUnlockedTransform*> tc(&tmap.transforms());
    // Both cursors advance together while the source list drives; target transforms left over
    // after it ends are not checked.
    for (KtListReadCursor<KaUnlockedTransform*> sc(&smap->transforms()); !sc.atEnd(); sc.next(), tc.next()) {
      // A target list that ends first does not match the source's.
      if (tc.atEnd()) {
        matches = false;
        break;
      }
      const KaUnlockedTransform& t = *tc.item();
      const KaUnlockedTransform& s = *sc.item();
      int ttype = KaTransformView(&t, &targetMapping.lockedSet()).effectiveType();
      // Target transforms that are neither rotation nor translation after locking, or that have no
      // variable, are skipped.
      if (ttype != KaUnlockedTransform::kRotation && ttype != KaUnlockedTransform::kTranslation) continue;
      if (t.sysVarId() < 1) continue;
      int stype = KaTransformView(&s, &sourceMapping.lockedSet()).effectiveType();
      if (stype != ttype || s.sysVarId() == 0) {
        matches = false;
        break;
      }
      // Target ids above n are ignored.
      if (t.sysVarId() <= n) sources[size_t(t.sysVarId() - 1)].push_back(s.sysVarId());
    }
    if (!matches) {
      KtPushError("The body maps for body %d do not match.", bodyId);
      break;
    }
  }
  if (KtGlobalMessages().hasError()) {
    KtPushError("Body mappings are incompatible.");
    KtPushError("Unable to convert motion.");
    return;
  }

  // The frame is reused, and variables with no source are never written, so they stay 0 in every
  // frame.
  KaFrame frame(0, n);
  KaFrameValues& values = frame.values();
  for (int i = 0; i < values.count(); ++i) values[i] = 0.0f;
  for (int k = 0; k < source.frameCount(); ++k) {
    const KaFrame& f = *source.frame(k);
    const KaFrameValues& from = f.values();
    for (int v = 0; v < n; ++v) {
      const std::vector<int>& list = sources[size_t(v)];
      if (list.empty()) continue;
      float sum = 0.0f;
      for (int id : list)
        if (id >= 1 && id <= from.count()) sum += from[id - 1];
      // Several sources are averaged, e.g. ids holding 1 and 2 give 1.5; an out-of-range id adds
      // nothing but still counts in the divisor.
      values[v] = list.size() == 1 ? sum : sum / float(list.size());
    }
    frame.setId(f.id());
    KaCopyFrameTimecodesAndTags(frame, f);
    out.insertFrame(frame);
  }
}

bool KaBodyHasMotion(int bodyId, const KaUnlockedMapping& mapping, const KaMotion& motion) {
  const KaUnlockedBodyMap* map = mapping.bodyMap(bodyId);
  // With no map or no frames the body has no motion.
  if (!map || motion.frameCount() == 0) return false;
  KtArray<int> ids;
  map->sysVarIds(ids);
  const KaFrameValues& first = motion.frame(0)->values();
  // Each later frame is compared to frame 0; the negated equality also counts a NaN as motion.
  for (int k = 1; k < motion.frameCount(); ++k) {
    const KaFrameValues& values = motion.frame(k)->values();
    for (int id : ids) {
      if (id < 1 || id > values.count() || id > first.count()) continue;
      if (!(float(values[id - 1]) == float(first[id - 1]))) return true;
    }
  }
  return false;
}

void KaBodyWorldFromTable(KtCoordSystem& out, const KaGenericBody& body, const KaWorldTable& table) {
  KtCoordSystem local;
  body.getMatrix(local);
  const KaGenericBody* parent = body.parent();
  // The parent's entry must already be in the table; without it the body's local matrix is used
  // alone.
  const KtCoordSystem* world = parent ? table.matrix(parent->id()) : nullptr;
  if (world) KtCoordSystem::multiply(out, local, *world);
  else out = local;
}

void KaBuildRestWorldTable(KaWorldTable& table, const KaGenericBody& top) {
  KaVisitGenericBodyTree(top, [&](const KaGenericBody& body) {
    int id = body.id();
    // Ids outside the table are skipped; append's result becomes the body's index.
    if (id >= 0 && id < table.index.count()) {
      KtCoordSystem w;
      KaBodyWorldFromTable(w, body, table);
      table.index[id] = table.matrices.append(w);
    }
    return true;
  });
}

void KaBuildPosedWorldTable(KaWorldTable& table, const KaGenericBody& top,
                            const KtArray<KaReadOnlyBodyMapWrapper>& wrappers, const KaFrameValues& values) {
  KaVisitGenericBodyTree(top, [&](const KaGenericBody& body) {
    int id = body.id();
    if (id >= 0 && id < table.index.count()) {
      KtCoordSystem w;
      KaBodyWorldFromTable(w, body, table);
      if (id < wrappers.count() && wrappers[id].bodyMap()) {
        KtCoordSystem s;
        KaBodyCoordSystem(s, values, wrappers[id]);
        // The body's posed matrix from its map is applied before its rest world matrix.
        KtCoordSystem::multiply(w, s, w);
      }
      table.index[id] = table.matrices.append(w);
    }
    return true;
  });
}

namespace {

// Fits one body's values to its source's posed matrix and returns, through
// world, the body's posed world matrix under parentWorld. False when a failed
// fit is to stop the walk (its error on the stack).
bool fitOneBodyPosition(KaFrameValues& values, const KaWorldTable& posed, const KaWorldTable& sourceRest,
                        const KaConversionContext& context, const KaGenericBody& body,
                        const KtCoordSystem& parentWorld, bool alignRestPoses, KaFitOptions options, float scale,
                        KtCoordSystem& world) {
  int id = body.id();
  bool inTable = id >= 0 && id < context.sources.count();
  const KaBody* src = inTable ? context.sources[id] : nullptr;
  KaWritableBodyMapWrapper none;
  // A body outside the context table uses the empty local wrapper, so no fit is done for it.
  const KaWritableBodyMapWrapper& w = inTable ? context.wrappers[id] : none;
  KtCoordSystem local;
  body.getMatrix(local);
  if (src && w.bodyMap()) {
    const KtCoordSystem* posedWorld = posed.matrix(src->id());
    if (posedWorld) {
      KtCoordSystem a = *posedWorld;
      // Only the origin entries of the posed matrix are scaled.
      a(3, 0) *= scale;
      a(3, 1) *= scale;
      a(3, 2) *= scale;
      KtCoordSystem k;
      const KtCoordSystem* sourceWorld = sourceRest.matrix(src->id());
      const KtCoordSystem* targetWorld = context.restWorld.matrix(id);
      // With aligned rest poses, k holds the rotation from the target's rest world to the
      // source's, with its origin zeroed; otherwise it stays as constructed.
      if (alignRestPoses && sourceWorld && targetWorld) {
        KtCoordSystem inverse;
        KtCoordSystem::rigidInverse(inverse, *targetWorld);
        KtCoordSystem::multiply(k, *sourceWorld, inverse);
        k.setOrigin(KtPoint(0, 0, 0));
      }
      KtCoordSystem d, e, f;
      KtCoordSystem::rigidInverse(d, k);
      KtCoordSystem::multiply(d, d, a);
      KtCoordSystem::multiply(e, local, parentWorld);
      e.rigidInverse();
      // f is the source's posed matrix, with k undone, taken relative to the body's rest matrix
      // under parentWorld, which is the local pose to fit.
      KtCoordSystem::multiply(f, d, e);
      // A failed fit pushes an error; with stopOnFailure the walk ends, otherwise the error is
      // turned into a warning.
      if (!KaFitBodyToCoordSystem(f, values, w, nullptr, options)) {
        KtPushError("Couldn't accurately set the position of body %s", KtEscapeForMessage(nameOf(body)).chars());
        if (options.stopOnFailure) return false;
        KtGlobalMessages().top()->setWarning();
      }
    }
  }
  // The world matrix is rebuilt from the values actually fitted, so children follow the pose the
  // body really took.
  KtCoordSystem s;
  KaBodyCoordSystem(s, values, KaReadOnlyBodyMapWrapper(w.bodyMap()));
  KtCoordSystem::multiply(world, s, local);
  KtCoordSystem::multiply(world, world, parentWorld);
  return true;
}

}  // namespace

void KaFitBodyPosition(KaFrameValues& values, const KaWorldTable& posed, const KaWorldTable& sourceRest,
                       const KaConversionContext& context, const KaGenericBody& body,
                       const KtCoordSystem& parentWorld, bool alignRestPoses, KaFitOptions options, float scale) {
  // Parents before children, each child under its parent's posed world
  // matrix; after each finished subtree an error ends the walk. An explicit
  // stack keeps deep chains off the call stack.
  struct Level {
    const KaGenericBody* body;
    KtCoordSystem world;
    int next;
  };
  std::vector<Level> stack;
  KtCoordSystem world;
  if (!fitOneBodyPosition(values, posed, sourceRest, context, body, parentWorld, alignRestPoses, options, scale,
                          world))
    return;
  stack.push_back(Level{&body, world, 0});
  while (!stack.empty()) {
    Level& level = stack.back();
    // The error check runs only after a child of this level has been handled, and an error ends
    // the whole walk.
    if (level.next > 0 && KtGlobalMessages().hasError()) return;
    if (level.next >= level.body->childCount()) {
      stack.pop_back();
      continue;
    }
    const KaGenericBody& child = *level.body->child(level.next++);
    KtCoordSystem under = level.world;
    // A child whose fit fails is not pushed, so its subtree is skipped and the check above then
    // ends the walk.
    if (fitOneBodyPosition(values, posed, sourceRest, context, child, under, alignRestPoses, options, scale, world))
      stack.push_back(Level{&child, world, 0});
  }
}

void KaConvertFrame(KaFrame& temp, const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping,
                    const KaFrame& frame, const KaModel& targetModel, const KaLockedMapping& targetMapping,
                    const KaWorldTable& sourceRest, const KaConversionContext& context, bool alignRestPoses,
                    KaFitOptions options, float scale) {
  (void)targetMapping;
  int n = sourceModel.bodies.count();
  KtDArray<KaReadOnlyBodyMapWrapper> wrappers;
  wrappers.resize(n);
  // Every slot starts empty, so bodies without a source map add no posed matrix of their own.
  for (int i = 0; i < n; ++i) wrappers[i] = KaReadOnlyBodyMapWrapper();
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&sourceMapping.bodyMaps()); !c.atEnd(); c.next()) {
    int id = c.item()->bodyId();
    if (id >= 0 && id < n) wrappers[id] = KaReadOnlyBodyMapWrapper(c.item());
  }
  KaWorldTable posed;
  posed.reset(n);
  if (const KaBody* root = rootOf(sourceModel)) KaBuildPosedWorldTable(posed, *root, wrappers, frame.values());
  if (const KaBody* root = rootOf(targetModel))
    KaFitBodyPosition(temp.values(), posed, sourceRest, context, *root, KtCoordSystem::identity, alignRestPoses,
                      options, scale);
}

void KaConvertFrames(KaMotion& out, const KaModel& sourceModel, const KaUnlockedMapping& sourceMapping,
                     const KaMotion& sourceMotion, const KaModel& targetModel, const KaLockedMapping& targetMapping,
                     bool alignRestPoses, bool checkMotion, KaFitOptions options, bool warnOnly, float scale) {
  checkModels(sourceModel, sourceMapping, sourceMotion, targetModel, targetMapping, alignRestPoses, checkMotion,
              options, warnOnly, scale);
  // Warnings from the checks do not stop the conversion; only errors do.
  if (KtGlobalMessages().hasError()) return;

  KaWorldTable sourceRest;
  sourceRest.reset(sourceModel.bodies.count());
  if (const KaBody* root = rootOf(sourceModel)) KaBuildRestWorldTable(sourceRest, *root);
  KaConversionContext context(targetModel, sourceModel, targetMapping);
  // Clearing a wrapper makes the fit skip that leaf entirely.
  if (checkMotion) {
    // A leaf whose source never moves keeps the values it is built with.
    for (int id = 0; id < context.wrappers.count(); ++id) {
      const KaBody* target = targetModel.body(id);
      const KaBody* src = context.sources[id];
      if (context.wrappers[id].bodyMap() && target && target->childCount() == 0 && src &&
          !KaBodyHasMotion(src->id(), sourceMapping, sourceMotion))
        context.wrappers[id] = KaWritableBodyMapWrapper();
    }
  }

  int n = targetMapping.numSysVars() > 0 ? targetMapping.numSysVars() : 0;
  for (int k = 0; k < sourceMotion.frameCount(); ++k) {
    const KaFrame& f = *sourceMotion.frame(k);
    // A fresh frame per source frame keeps the source's id.
    KaFrame temp(f.id(), n);
    KaConvertFrame(temp, sourceModel, sourceMapping, f, targetModel, targetMapping, sourceRest, context,
                   alignRestPoses, options, scale);
    // The frame is not inserted when its conversion left an error on the stack.
    if (KtGlobalMessages().hasError()) {
      KtPushError("Could not convert frame %d", f.id());
      return;
    }
    KaCopyFrameTimecodesAndTags(temp, f);
    out.insertFrame(temp);
  }
}

void KaResampleMotion(KaMotion& out, const KaMotion& source, float a, float b) {
  // Non-finite, zero or negative rates are rejected.
  if (!std::isfinite(a) || !std::isfinite(b) || !(a > 0.0f) || !(b > 0.0f)) {
    KtPushError("Invalid frame rate.");
    return;
  }
  if (source.frameCount() == 0) return;
  // Output frame k takes source frame round(k * r); e.g. r = 0.5 maps k = 1, 2, 3 to 1, 1, 2.
  float r = b / a;
  int last = source.frame(source.frameCount() - 1)->id();
  // The last k taken is about (last + 0.5) / r.
  if (!(r > 0.0f) || !std::isfinite(r) || (double(last) + 0.5) / double(r) > double(kKaMaxFrameId)) {
    KtPushError("Invalid frame rate.");
    return;
  }
  for (int k = 1; k <= kKaMaxFrameId; ++k) {
    float product = float(k) * r;
    double position = double(product) + 0.5;
    // Stops once the rounded position passes the last source id.
    if (position >= double(last) + 1.0) break;
    int i = int(position);
    // Position 0 and source ids that are missing are skipped, which leaves gaps in the output ids.
    if (i > 0) {
      if (const KaFrame* f = source.findFrame(i)) {
        KaFrame copy(*f);
        copy.setId(k);
        out.insertFrame(copy);
      }
    }
  }
}
