/*
 * Copies motion from a source body, and optionally its whole subtree, onto a destination body over
 * a span of frames. With a channel list, it builds tables of variable uses for both sides, pairs
 * bodies by tree position, and matches source variables to destination variables by body, dof and
 * coefficient. When that matching fails, it pairs transforms by their list position instead, and
 * values are then copied from variable to variable. Without a list, each destination body is
 * fitted to its source body's pose. Any error on the global message stack ends the call before a
 * frame changes; an optional base motion is added onto each result.
 */
#include "motion/KaChangeBodyMotion.h"

#include <set>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "model/KaGenericBody.h"
#include "model/KaGenericBodyWalk.h"
#include "motion/KaBodyPose.h"

namespace {

// The channel of a transform; -1 for an axis outside 0-2.
int channelOf(const KaUnlockedTransform& t) {
  // An axis outside 0-2 yields -1, which a given channel list passes only if it holds -1 itself.
  if (t.axis() < 0 || t.axis() > 2) return -1;
  // Translations map to 0-2 and rotations to 3-5, e.g. a translation on axis 1 gives 1 and a
  // rotation on axis 1 gives 4.
  return t.isTranslationKind() ? t.axis() : t.axis() + 3;
}

bool listed(const KtArray<int>* channels, int channel) {
  // A null list counts every channel as listed.
  if (!channels) return true;
  for (int c : *channels)
    if (c == channel) return true;
  return false;
}

// True only when each of 0-5 appears (in any order, duplicates allowed); a null list always
// passes.
bool allChannels(const KtArray<int>* channels) {
  for (int c = 0; c < 6; ++c)
    if (!listed(channels, c)) return false;
  return true;
}

void addUse(KaSysVarUseTable& table, int id, int dof, float coefficient, int bodyId) {
  KaSysVarUse use;
  use.sysVarId = id;
  use.dof = dof;
  use.coefficient = coefficient;
  use.bodyId = bodyId;
  // operator[] creates an empty list for a new id, so each id's uses keep the order they were
  // found in.
  table[id].append(use);
}

void collectBodyUses(KaSysVarUseTable& table, const KaGenericBody& body, const KaUnlockedMapping& mapping,
                     const KaLockedSysVarSet* locked, const KaFrameValues& zeros, const KtArray<int>* channels) {
  // A body without a body map contributes no uses.
  if (const KaUnlockedBodyMap* map = mapping.bodyMap(body.id())) {
    for (KtListReadCursor<KaUnlockedTransform*> c(&map->transforms()); !c.atEnd(); c.next()) {
      const KaUnlockedTransform& t = *c.item();
      if (!t.isUnlocked()) continue;
      if (channels && !listed(channels, channelOf(t))) continue;
      KaTransformView view(&t, locked);
      int id = 0;
      // A transform driven by one unlocked variable records coefficient 1; otherwise its
      // combination is reduced with the view and the zeros frame, and each remaining term is
      // recorded with its own coefficient.
      if (view.unlockedSysVarId(id)) {
        addUse(table, id, t.dofIndex(), 1.0f, body.id());
      } else if (const KaSysVarComb* comb = t.combination()) {
        KaSysVarComb reduced(view, *comb, zeros);
        for (int k = 0; k < reduced.termCount(); ++k)
          if (reduced.ids()[k] >= 1) addUse(table, reduced.ids()[k], t.dofIndex(), reduced.coefficients()[k], body.id());
      }
    }
  }
}

void collectUses(KaSysVarUseTable& table, const KaGenericBody& body, const KaUnlockedMapping& mapping,
                 const KaLockedSysVarSet* locked, const KaFrameValues& zeros, bool recursive,
                 const KtArray<int>* channels) {
  if (!recursive) {
    collectBodyUses(table, body, mapping, locked, zeros, channels);
    return;
  }
  // The callback always returns true, so the walk covers the whole subtree.
  KaVisitGenericBodyTree(body, [&](const KaGenericBody& b) {
    collectBodyUses(table, b, mapping, locked, zeros, channels);
    return true;
  });
}

// The destination variables with a use on the body with the dof and exactly the coefficient.
std::set<int> candidates(const KaSysVarUseTable& dest, int bodyId, int dof, float coefficient) {
  std::set<int> out;
  // Every destination variable is scanned; the break after its first matching use inserts it once.
  // The coefficient must be exactly equal, so 0.5 matches only 0.5.
  for (const auto& entry : dest)
    for (KtListReadCursor<KaSysVarUse> c(&entry.second); !c.atEnd(); c.next()) {
      const KaSysVarUse& u = c.item();
      if (u.bodyId == bodyId && u.dof == dof && u.coefficient == coefficient) {
        out.insert(entry.first);
        break;
      }
    }
  return out;
}

// Pairs each source variable with the destination variables its uses match.
// False when an ambiguous candidate set is not pinned by exactly one match.
bool matchByUses(KaSysVarPairs& pairs, const KaSysVarUseTable& source, const KaSysVarUseTable& dest,
                 const KaBodyPairing& bodies) {
  // Destination ids claimed by earlier source variables (std::map visits source ids in increasing
  // order) are excluded for later ones, so each destination variable goes to at most one source.
  std::set<int> taken;
  for (const auto& entry : source) {
    std::set<int> matched;
    std::vector<std::set<int>> ambiguous;
    for (KtListReadCursor<KaSysVarUse> c(&entry.second); !c.atEnd(); c.next()) {
      const KaSysVarUse& u = c.item();
      auto paired = bodies.find(u.bodyId);
      // A source body with no pairing is looked up as destination body 0.
      int bodyId = paired == bodies.end() ? 0 : paired->second;
      std::set<int> free;
      for (int id : candidates(dest, bodyId, u.dof, u.coefficient))
        if (!taken.count(id)) free.insert(id);
      // One free candidate is a match, several are held for the check below, and none leaves the
      // use unpaired.
      if (free.size() == 1) matched.insert(*free.begin());
      else if (free.size() > 1) ambiguous.push_back(free);
    }
    // Each ambiguous set must contain exactly one matched id, otherwise the whole matching fails.
    // With matched {7}, a set {7,9} passes, {8,9} gives 0 and fails, and with matched {7,9} the
    // set {7,9} gives 2 and fails.
    for (const std::set<int>& set : ambiguous) {
      int shared = 0;
      for (int id : set) shared += int(matched.count(id));
      if (shared != 1) return false;
    }
    // Claimed only after the checks, so a failing variable claims nothing.
    taken.insert(matched.begin(), matched.end());
    // A source variable with no match gets no entry at all.
    if (!matched.empty()) {
      KtDArray<int> targets;
      for (int id : matched) targets.append(id);
      pairs.sourceIds.append(entry.first);
      pairs.targets.append(targets);
    }
  }
  return true;
}

// Completes "a%s" in the messages below: axis 0 gives "an x", axis 1 "a y", any other axis "a z".
const char* axisSuffix(int axis) { return axis == 0 ? "n x" : axis == 1 ? " y" : " z"; }

bool orderMismatch(bool rotation, const char* sname, const char* dname) {
  if (rotation)
    KtPushError("The transformation order for the source body '%s' and the destination body '%s' do not match.", sname,
                dname);
  else
    KtPushError("The transformation order for source body '%s' and destination body '%s' do not match.", sname, dname);
  // Always false, so callers can return it directly.
  return false;
}

bool pairTransforms(KaSysVarPairs& pairs, const KaUnlockedBodyMap& dmap, const KaLockedSysVarSet* locked,
                    const KaUnlockedBodyMap& smap, const char* dname, const char* sname,
                    const KtArray<int>* channels) {
  KtListReadCursor<KaUnlockedTransform*> s(&smap.transforms());
  // The destination list drives the walk; source transforms left over after it ends are never
  // looked at.
  for (KtListReadCursor<KaUnlockedTransform*> d(&dmap.transforms()); !d.atEnd(); d.next()) {
    // A source list that ends first does not match the destination's.
    if (s.atEnd()) return orderMismatch(d.item()->isRotationKind(), sname, dname);
    const KaUnlockedTransform& st = *s.item();
    const KaUnlockedTransform& dt = *d.item();
    s.next();
    // The source cursor has already advanced, so skipping a combination or a transform without a
    // variable keeps the two lists aligned by position.
    if (st.isCombination() || st.sysVarId() < 1) continue;
    // The destination type comes from the view under the locked set, the source type from the
    // transform itself.
    int dtype = KaTransformView(&dt, locked).effectiveType();
    int axis = st.axis();
    bool rotation = st.type() == KaUnlockedTransform::kRotation;
    int wanted = rotation ? KaUnlockedTransform::kRotation : KaUnlockedTransform::kTranslation;
    // A source rotation needs a destination rotation on the same axis; any other source type needs
    // a translation on that axis.
    if (dtype != wanted || dt.axis() != axis) return orderMismatch(rotation, sname, dname);
    // Unlisted channels are skipped only after the order check, so order is still enforced for
    // them.
    if (!listed(channels, rotation ? axis + 3 : axis)) continue;
    if (dt.sysVarId() == 0) {
      KtPushError(rotation ? "The destination body '%s' does not have a%s rotation."
                           : "The destination body '%s' does not have a%s translation.",
                  dname, axisSuffix(axis));
      return false;
    }
    KaAddSysVarPair(pairs, st.sysVarId(), dt.sysVarId());
  }
  return true;
}

}  // namespace

void KaCollectSysVarUses(KaSysVarUseTable& table, const KaGenericBody& body, const KaLockedMapping& mapping,
                         bool recursive, const KtArray<int>* channels) {
  // The destination's own locked set is used with a fresh frame sized to its variable count.
  collectUses(table, body, mapping, &mapping.lockedSet(), KaFrame(1, mapping.numSysVars()).values(), recursive,
              channels);
}

bool KaPairBodies(KaBodyPairing& pairing, const KaGenericBody& destBody, const KaGenericBody& sourceBody,
                  bool recursive) {
  if (!recursive) {
    // emplace leaves an existing entry alone, so a source id keeps its first partner.
    pairing.emplace(sourceBody.id(), destBody.id());
    return true;
  }
  return KaVisitBodyTreePairs(destBody, sourceBody, [&](const KaGenericBody& dest, const KaGenericBody& source) {
    // The pair is recorded before the child counts are compared, so a mismatching body is still in
    // the pairing.
    pairing.emplace(source.id(), dest.id());
    return dest.childCount() == source.childCount();
  });
}

void KaAddSysVarPair(KaSysVarPairs& pairs, int sourceId, int destId) {
  KtDArray<int> targets;
  targets.append(destId);
  pairs.sourceIds.append(sourceId);
  pairs.targets.append(targets);
}

namespace {

// The pairs of one body's transforms; false after an error.
bool pairBodySysVars(KaSysVarPairs& pairs, const KaGenericBody& destBody, const KaLockedMapping& destMapping,
                     const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping,
                     const KtArray<int>* channels) {
  // Either map may be null; with both null the body pairs nothing and passes.
  const KaUnlockedBodyMap* dmap = destMapping.bodyMap(destBody.id());
  const KaUnlockedBodyMap* smap = sourceMapping.bodyMap(sourceBody.id());
  // Formatted only for messages.
  KtStr dshown = KtEscapeForMessage(destBody.name()), sshown = KtEscapeForMessage(sourceBody.name());
  const char* dname = dshown.chars();
  const char* sname = sshown.chars();
  if (smap && !dmap) {
    KtPushError("Destination body '%s' has no transformations, but the source body '%s' does.", dname, sname);
    return false;
  }
  if (dmap && !smap) {
    KtPushError("Source body '%s' has no transformations, but the destination body '%s' does.", sname, dname);
    return false;
  }
  return !dmap || pairTransforms(pairs, *dmap, &destMapping.lockedSet(), *smap, dname, sname, channels);
}

}  // namespace

bool KaPairSysVarsByOrder(KaSysVarPairs& pairs, const KaGenericBody& destBody, const KaLockedMapping& destMapping,
                          const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping, bool recursive,
                          const KtArray<int>* channels) {
  if (!recursive) return pairBodySysVars(pairs, destBody, destMapping, sourceBody, sourceMapping, channels);
  return KaVisitBodyTreePairs(destBody, sourceBody, [&](const KaGenericBody& dest, const KaGenericBody& source) {
    if (!pairBodySysVars(pairs, dest, destMapping, source, sourceMapping, channels)) return false;
    // Child counts are compared only after the body's own transforms paired without error.
    if (dest.childCount() == source.childCount()) return true;
    KtPushError("Source body '%s' and destination body '%s' have a different number of children.",
                KtEscapeForMessage(source.name()).chars(), KtEscapeForMessage(dest.name()).chars());
    return false;
  });
}

bool KaCheckChildCounts(const KaGenericBody& sourceBody, const KaGenericBody& destBody, bool recursive) {
  // Without recursion the child counts are never compared.
  if (!recursive) return true;
  return KaVisitBodyTreePairs(sourceBody, destBody, [](const KaGenericBody& source, const KaGenericBody& dest) {
    if (source.childCount() == dest.childCount()) return true;
    KtStr text;
    text.sprintf("The number of children (%d) of body %s does not match the number of children (%d) of body %s.",
                 source.childCount(), KtEscapeForMessage(source.name()).chars(), dest.childCount(),
                 KtEscapeForMessage(dest.name()).chars());
    KtPushErrorStr(text);
    return false;
  });
}

void KaCopyBodyValues(KaFrameValues& work, const KaWritableBodyMapWrapper& wrapper, const KaFrameValues& frame,
                      const KaFrameValues& other, bool relative) {
  if (!wrapper.bodyMap()) return;
  if (relative) {
    // Note the argument order: other comes before frame.
    KaSetBodyRelativeMotion(work, wrapper, other, frame, 1);
    return;
  }
  KtArray<int> ids;
  wrapper.unlockedSysVarIds(ids);
  // Each id is checked against both arrays, so an id beyond either one is skipped.
  for (int id : ids)
    if (id >= 1 && id <= work.count() && id <= other.count()) work[id - 1] = other[id - 1];
}

void KaCopyBodyPoses(const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping,
                     const KaFrameValues& sourceValues, const KaGenericBody& destBody,
                     const KaLockedMapping& destMapping, KaFrameValues& destValues, bool recursive) {
  // Bodies lacking a map on either side are skipped; returning true keeps the walk going.
  auto copyPose = [&](const KaGenericBody& source, const KaGenericBody& dest) {
    const KaUnlockedBodyMap* smap = sourceMapping.bodyMap(source.id());
    KaUnlockedBodyMap* dmap = destMapping.bodyMap(dest.id());
    if (smap && dmap) {
      KtCoordSystem pose;
      KaBodyCoordSystem(pose, sourceValues, KaReadOnlyBodyMapWrapper(smap));
      // The fit result is not checked, and the destination's locked set is passed along with the
      // fit.
      KaFitBodyToCoordSystem(pose, destValues, KaWritableBodyMapWrapper(dmap, &destMapping.lockedSet()), nullptr,
                             kKaInnerFitOptions);
    }
    return true;
  };
  if (recursive)
    KaVisitBodyTreePairs(sourceBody, destBody, copyPose);
  else
    copyPose(sourceBody, destBody);
}

void KaChangeBodyMotion(const KaGenericBody& destBody, const KaLockedMapping& destMapping, KaMotion& destMotion,
                        const KaGenericBody& sourceBody, const KaUnlockedMapping& sourceMapping,
                        const KaMotion& sourceMotion, int firstDest, int lastDest, int firstSource, bool recursive,
                        const KaMotion* base, int mode, const KtArray<int>* channels) {
  KaSysVarPairs pairs;
  if (channels) {
    KaSysVarUseTable sourceUses, destUses;
    // A present set with nothing else set up, so the source transforms are viewed with no variable
    // locked.
    KaLockedSysVarSet nothingLocked;
    nothingLocked.present = true;
    collectUses(sourceUses, sourceBody, sourceMapping, &nothingLocked, KaFrame(1, sourceMapping.numSysVars()).values(),
                recursive, channels);
    KaCollectSysVarUses(destUses, destBody, destMapping, recursive, channels);
    KaBodyPairing bodies;
    bool matched = KaPairBodies(bodies, destBody, sourceBody, recursive) &&
                   matchByUses(pairs, sourceUses, destUses, bodies);
    // Order pairing pushes its own errors when it fails, and the check below catches them.
    if (!matched) {
      pairs.clear();
      KaPairSysVarsByOrder(pairs, destBody, destMapping, sourceBody, sourceMapping, recursive, channels);
    } else if (pairs.count() == 0 && allChannels(channels)) {
      channels = nullptr;
    }
  } else {
    KaCheckChildCounts(sourceBody, destBody, recursive);
  }
  // Any error on the stack, from any of the steps above, stops the call before any frame is
  // touched.
  if (KtGlobalMessages().hasError()) {
    KtPushError("Unable to change the motion of body '%s'%s.", KtEscapeForMessage(destBody.name()).chars(),
                recursive ? " and descendants" : "");
    return;
  }

  KaFrame temp(1, destMotion.numSysVars());
  int i = sourceMotion.lowerBound(firstSource);
  int j = destMotion.lowerBound(firstDest);
  // Both start frames must exist with exactly those ids, or nothing is changed.
  if (i >= sourceMotion.frameCount() || sourceMotion.frame(i)->id() != firstSource) return;
  if (j >= destMotion.frameCount() || destMotion.frame(j)->id() != firstDest) return;
  // E.g. firstDest 10 and firstSource 3 give offset 7, so source frame 5 feeds destination frame
  // 12.
  int offset = firstDest - firstSource;
  // A merge over the two frame lists: the side whose id is behind advances, and the loop stops
  // past lastDest or at the end of either list.
  while (i < sourceMotion.frameCount() && j < destMotion.frameCount()) {
    const KaFrame& s = *sourceMotion.frame(i);
    KaFrame& d = *destMotion.frame(j);
    if (d.id() > lastDest) break;
    int target = s.id() + offset;
    if (target != d.id()) {
      if (target > d.id()) ++j;
      else ++i;
      continue;
    }
    // With a base motion, values are written into temp and then added onto the destination frame;
    // otherwise they go straight into the frame.
    KaFrameValues& fill = base ? temp.values() : d.values();
    if (channels) {
      const KaFrameValues& from = s.values();
      for (int k = 0; k < pairs.count(); ++k) {
        int sid = pairs.sourceIds[k];
        // Out-of-range source and destination ids are skipped rather than written.
        if (sid < 1 || sid > from.count()) continue;
        for (int did : pairs.targets[k])
          if (did >= 1 && did <= fill.count()) fill[did - 1] = from[sid - 1];
      }
    } else {
      KaCopyBodyPoses(sourceBody, sourceMapping, s.values(), destBody, destMapping, fill, recursive);
    }
    if (base) {
      // A base lacking the target id leaves the destination frame unchanged, because only temp was
      // written.
      if (const KaFrame* r = base->findFrame(target))
        KaAddBodyMotionTree(d.values(), destBody, destMapping, temp.values(), r->values(), mode, recursive);
    }
    ++i;
    ++j;
  }
}
