// The restart driver: minimisations from several start points, then restarts
// around the variables that ended at or near a bound, keeping the best result.

#include <cstdio>

#include "base/KtStrUtil.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"

namespace {

// Which of the three start points a mode makes, in the order of the table.
struct Choice {
  // One flag per start point, in the order the comment of each table names them.
  bool first, second, third;
};

// Initial candidates: current, inside, zero.
Choice initialChoice(int32_t startMode) {
  // Modes -2 to 4 choose combinations; 5 and above make only the current point, and modes below -2
  // make none.
  switch (startMode) {
    case -2:
      return {false, true, true};
    case -1:
      return {false, true, false};
    case 0:
      return {false, false, true};
    case 1:
      return {true, false, false};
    case 2:
      return {true, false, true};
    case 3:
      return {true, true, false};
    case 4:
      return {true, true, true};
    default:
      return {startMode >= 5, false, false};
  }
}

// Restart candidates: zero, inside, far.
Choice restartChoice(int32_t restartMode) {
  // Modes 0 to 6 choose combinations; others make none. The order zero, inside, far matches
  // perturbation modes 0, 1 and 2 of KhpPerturbGroup.
  switch (restartMode) {
    case 0:
      return {true, false, false};
    case 1:
      return {false, true, false};
    case 2:
      return {false, false, true};
    case 3:
      return {true, true, true};
    case 4:
      return {true, true, false};
    case 5:
      return {true, false, true};
    case 6:
      return {false, true, true};
    default:
      return {false, false, false};
  }
}

// set := the variables active in from but not in minus.
void difference(KtActiveSet& set, const KtActiveSet& from, const KtActiveSet& minus) {
  set.clear();
  set.addFrom(from);
  // deactivate takes a 1-based variable number while order holds 0-based indices, hence the +1.
  for (int32_t k = 0; k < minus.activeCount; ++k) set.deactivate(minus.order[k] + 1);
}

}  // namespace

// --- Critical variables -----------------------------------------------------------

void KhpCollectCriticalVariables(const KtVectorN& x, const KtActiveSet& set, KtActiveSet& out, double tolerance) {
  // Only variables present in both the set and x are examined.
  int32_t n = set.n < int32_t(x.count) ? set.n : int32_t(x.count);
  for (int32_t i = 0; i < n; ++i) {
    // Variables with no dependent bone are never critical.
    if (!set.dependents || !set.dependents[i]) continue;
    double v = x[uint32_t(i)];
    double lower = set.lowerBound[i], upper = set.upperBound[i];
    bool critical = false;
    switch (set.boundKind[i]) {
      case KtActiveSet::kUpperOnly:
        critical = v >= upper - tolerance;
        break;
      case KtActiveSet::kBothBounds:
        // The doubly bounded tolerance is relative: bounds -90 and 90 with tolerance 0.05 flag
        // values at or above 81 or at or below -81.
        critical = v >= upper - (upper - lower) * tolerance || v <= lower + (upper - lower) * tolerance;
        break;
      case KtActiveSet::kLowerOnly:
        critical = v <= lower + tolerance;
        break;
      default:
        break;
    }
    // activate takes the 1-based number.
    if (critical) out.activate(i + 1);
  }
  // The intersection also drops inactive variables that were already in out.
  out.intersect(set);
}

KpBone* KhpShallowestBone(const KtActiveSetNode* list) {
  KpBone* best = nullptr;
  for (; list; list = list->next)
    if (list->bone && (!best || list->bone->level < best->level)) best = list->bone;
  return best;
}

int32_t KhpShallowestLevel(const KtActiveSetNode* list) {
  KpBone* bone = KhpShallowestBone(list);
  return bone ? bone->level : 0;
}

uint32_t KhpPickShallowestVariable(const KtActiveSet& critical, const KtActiveSet& set) {
  uint32_t taken = 0;
  int32_t takenLevel = 0;
  for (int32_t k = 0; k < critical.activeCount; ++k) {
    int32_t i = critical.order[k];
    int32_t level = set.dependents && i < set.n ? KhpShallowestLevel(set.dependents[i]) : 0;
    // A taken variable at level 0 yields to the next one whatever its level: levels 0, 2, 1 take
    // the second, then the third.
    if (taken == 0 || takenLevel == 0 || level < takenLevel) {
      taken = uint32_t(i + 1);
      takenLevel = level;
    }
  }
  return taken;
}

uint32_t KhpPickCriticalGroup(const KtActiveSet& set, const KtActiveSet& critical, KtActiveSet& group) {
  uint32_t k = KhpPickShallowestVariable(critical, set);
  if (k == 0) return 0;
  // k is 1-based, so its dependents sit at k-1.
  KpBone* bone = set.dependents && int32_t(k) <= set.n ? KhpShallowestBone(set.dependents[k - 1]) : nullptr;
  KtActiveSet chain(group.n);
  chain.setFromList(bone);
  KpBone* p1 = bone ? bone->parent : nullptr;
  KpBone* p2 = p1 ? p1->parent : nullptr;
  KpBone* p3 = p2 ? p2->parent : nullptr;
  // Fewer than three ancestors, or any of them at level 0, counts as near the root and keeps the
  // whole chain.
  bool nearRoot = !p3 || p1->level == 0 || p2->level == 0 || p3->level == 0;
  KtActiveSet above(group.n);
  KpBone* a = p3;
  if (!nearRoot) {
    // The group is the chain less the variables of the great-grandparent's chain.
    above.setFromList(a);
    difference(group, chain, above);
  }
  // While that removes everything, the subtracted chain moves up one parent at a time; a missing
  // or level-0 ancestor falls back to the whole chain.
  while (!nearRoot && group.activeCount == 0) {
    a = a->parent;
    if (!a || a->level == 0) {
      nearRoot = true;
    } else {
      above.setFromList(a);
      difference(group, chain, above);
    }
  }
  // Subtracting an empty set copies the chain.
  if (nearRoot) difference(group, chain, KtActiveSet());
  // The group always holds k, which no ancestor of its shallowest bone uses.
  group.activate(int32_t(k));
  return k;
}

// --- The driver --------------------------------------------------------------------

template <bool kFamilyA>
KhpCandidate* KhpMinimizer::initialCandidates(KtVectorN& x, KhpCandidate* list, int32_t startMode) {
  if (!variables) return list;
  Choice choice = initialChoice(startMode);
  // The start points build on one another: after the current point is minimised, inside and zero
  // are formed from x as it was left, and every variable they leave alone keeps that solution.
  for (int which = 0; which < 3; ++which) {
    if (which == 0 && !choice.first) continue;
    if (which == 1 && !choice.second) continue;
    if (which == 2 && !choice.third) continue;
    if (which == 1) KhpMoveInsideBounds(x, *variables);
    if (which == 2) KhpZeroActiveVariables(x, *variables);
    KhpClampToBounds(x, *variables);
    // The candidate stores the clamped start before the level-by-level fit overwrites x.
    list = addCandidate(list, x, "");
    double f = minimizeByLevel<kFamilyA>(x);
    // The record gets the solution and the value answered by the last level.
    KhpSetCandidateResult(list, x, f);
  }
  return list;
}

template <bool kFamilyA>
KhpCandidate* KhpMinimizer::restartCandidates(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group,
                                              const char* label, int32_t restartMode, double fraction) {
  if (!variables) return list;
  Choice choice = restartChoice(restartMode);
  // saved is the entry point, so every restart of the group begins from the same values.
  KtVectorN saved(x);
  const bool made[3] = {choice.first, choice.second, choice.third};
  for (int32_t mode = 0; mode < 3; ++mode) {
    if (!made[mode]) continue;
    // x is reset before every start but the first, which still equals saved; x ends at the last
    // restart's solution.
    if (mode > 0) x = saved;
    KhpPerturbGroup(x, *variables, group, mode, fraction);
    KhpClampToBounds(x, *variables);
    list = addCandidate(list, x, label);
    // Restarts use the core directly over the full set, without levels or a reference.
    double f = minimize<kFamilyA>(x, nullptr, 0);
    KhpSetCandidateResult(list, x, f);
  }
  return list;
}

template <bool kFamilyA>
KhpCandidate* KhpMinimizer::criticalPass(KtVectorN& x, KhpCandidate* list, const char* label, int32_t restartMode,
                                         double tolerance) {
  if (!variables) return list;
  int32_t n = variables->n;
  // pending holds every variable not yet covered by a group.
  KtActiveSet pending(n);
  pending.activateAllAvailable();
  KtActiveSet critical(n);
  KhpCollectCriticalVariables(x, *variables, critical, tolerance);
  while (critical.activeCount > 0) {
    KtActiveSet group(n);
    uint32_t k = KhpPickCriticalGroup(*variables, critical, group);
    if (k == 0) break;
    char variableText[32];
    KtSnprintf(variableText, sizeof variableText, " Variable %4d critical, ", int(k));
    char text[80];
    // The label prefixes the variable text and the result is cut to 79 characters.
    std::snprintf(text, sizeof text, "%s%s", label ? label : "", variableText);
    // tolerance doubles as the far fraction of the perturbation.
    list = restartCandidates<kFamilyA>(x, list, group, text, restartMode, tolerance);
    // x moves to the best candidate so far, including earlier passes and the initial starts,
    // before criticals are collected again.
    if (list) KhpBestCandidate(list, x);
    // Inverting and intersecting removes the group, k included, from pending, so each round
    // shrinks it and the loop ends.
    group.invert();
    pending.intersect(group);
    KhpCollectCriticalVariables(x, *variables, critical, tolerance);
    critical.intersect(pending);
  }
  return list;
}

template <bool kFamilyA>
double KhpMinimizer::solveWithRestarts(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance) {
  KhpCandidate* list = initialCandidates<kFamilyA>(x, nullptr, startMode);
  // Each pass starts from the best point found so far.
  if (list) KhpBestCandidate(list, x);
  list = criticalPass<kFamilyA>(x, list, "Pass 1,", restartMode, tolerance);
  if (list) KhpBestCandidate(list, x);
  list = criticalPass<kFamilyA>(x, list, "Pass 2,", restartMode, tolerance);
  double f;
  if (list) {
    f = KhpBestCandidate(list, x);
  } else if (variables) {
    f = kFamilyA ? KhpMarkerFitErrorA(root, x, *variables, nullptr, boundWeight, 0)
                 : KhpMarkerFitErrorB(root, x, *variables, nullptr, boundWeight, 0);
  } else {
    f = 0;
  }
  // The list is freed here; only x and the value remain.
  KhpFreeCandidates(list);
  return f;
}

double KhpMinimizer::solveWithRestartsA(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance) {
  return solveWithRestarts<true>(x, startMode, restartMode, tolerance);
}
double KhpMinimizer::solveWithRestartsB(KtVectorN& x, int32_t startMode, int32_t restartMode, double tolerance) {
  return solveWithRestarts<false>(x, startMode, restartMode, tolerance);
}
KhpCandidate* KhpMinimizer::initialCandidatesA(KtVectorN& x, KhpCandidate* list, int32_t startMode) {
  return initialCandidates<true>(x, list, startMode);
}
KhpCandidate* KhpMinimizer::initialCandidatesB(KtVectorN& x, KhpCandidate* list, int32_t startMode) {
  return initialCandidates<false>(x, list, startMode);
}
KhpCandidate* KhpMinimizer::criticalPassA(KtVectorN& x, KhpCandidate* list, const char* label,
                                          int32_t restartMode, double tolerance) {
  return criticalPass<true>(x, list, label, restartMode, tolerance);
}
KhpCandidate* KhpMinimizer::criticalPassB(KtVectorN& x, KhpCandidate* list, const char* label,
                                          int32_t restartMode, double tolerance) {
  return criticalPass<false>(x, list, label, restartMode, tolerance);
}
KhpCandidate* KhpMinimizer::restartCandidatesA(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group,
                                               const char* label, int32_t restartMode, double fraction) {
  return restartCandidates<true>(x, list, group, label, restartMode, fraction);
}
KhpCandidate* KhpMinimizer::restartCandidatesB(KtVectorN& x, KhpCandidate* list, const KtActiveSet& group,
                                               const char* label, int32_t restartMode, double fraction) {
  return restartCandidates<false>(x, list, group, label, restartMode, fraction);
}
