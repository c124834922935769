// The minimisers: the quasi-Newton core with restarts, its level-by-level
// driver, conjugate gradient and steepest descent, each in the two objective
// families.

#include <cmath>
#include <memory>
#include <new>

#include "base/KtMessageStack.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"

namespace {

// The core gives up after this many restarts.
constexpr int kMostRestarts = 100;

}  // namespace

template <bool kFamilyA>
double KhpMinimizer::evaluateGradient(const KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  // Without a variable set the value is 0 and gradient keeps whatever it held before.
  if (!variables) return 0;
  return kFamilyA
             ? KhpMarkerFitErrorGradientA(root, x, *variables, gradient, reference, boundWeight, referenceWeight)
             : KhpMarkerFitErrorGradientB(root, x, *variables, gradient, reference, boundWeight, referenceWeight);
}

template <bool kFamilyA>
double KhpMinimizer::minimize(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  // lineSearch takes the family as an int flag, non-zero for A.
  const int32_t family = kFamilyA ? 1 : 0;
  double f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
  double gn = gradient.norm();
  int32_t total = 0;
  // cap bounds the line searches of one restart; it starts at iterationLimit and shrinks to the
  // remaining total budget after each restart's first search.
  int32_t cap = iterationLimit;
  // The inverse-Hessian block is indexed by active position; positions past
  // the matrix or the vectors are never used.
  int32_t m = variables ? variables->activeCount : 0;
  // With no matrix, or more active variables than gradient entries, m is 0 and the update and the
  // H·g product below do nothing.
  if (!inverseHessian || uint32_t(m) > gradient.count) m = 0;
  const int32_t* order = variables ? variables->order : nullptr;
  double** H = inverseHessian;
  // h reads and writes the symmetric matrix through its upper triangle: h(3,1) is H[1][3].
  auto h = [H](int32_t i, int32_t j) -> double& { return i <= j ? H[i][j] : H[j][i]; };

  // Each pass of this loop is one restart from steepest descent; restarts counts them up to
  // kMostRestarts.
  for (int restarts = 0;;) {
    // The negated test makes a NaN gradient norm end the search as well.
    if (!(gn > gradientTolerance)) break;
    if (totalIterationLimit != 0 && total >= totalIterationLimit) break;

    double step = initialStep;
    for (int32_t i = 0; i < m; ++i)
      for (int32_t j = i; j < m; ++j) H[i][j] = i == j ? 0.65 : 0;
    // previousGradient keeps the gradient at the step's start so the loop below can form the
    // change y.
    copyValues(previousGradient, gradient);
    copyValues(direction, gradient);
    direction.scale(-1);
    // normalize answers the length before scaling, so len is the gradient norm; the first search
    // gets slope -2·len along the unit direction, the same 2·d·g convention as the loop's slope.
    double len = direction.normalize();
    lineSearch(family, x, direction, f, step, reference, -2 * len, len, referenceWeight);
    f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
    gn = gradient.norm();
    // Example: totalIterationLimit 50, total 45 and cap 100 give cap 5, so this restart makes at
    // most 4 more searches.
    if (totalIterationLimit != 0 && totalIterationLimit - total < cap) cap = totalIterationLimit - total;
    // A first step of at most minStep ends the whole minimisation, not only this restart.
    if (minStep >= std::fabs(step)) break;
    step = std::fabs(step);
    int32_t k = 1;

    // One block holds y, g, d and w of m values each; the extra element keeps the size non-zero
    // when m is 0.
    std::unique_ptr<double[]> work(new (std::nothrow) double[4 * size_t(m) + 1]);
    if (!work) {
      KtGlobalMessages().pushError("Unable to allocate the minimiser's work arrays for %d variables.", int(m));
      break;
    }
    double* y = work.get();
    double* g = y + m;
    double* d = g + m;
    double* w = d + m;
    // k counts this restart's line searches, the first included; a failed descent test sets step
    // to -1, which ends this loop for any minStep of -1 or more.
    while (cap > k && gn > gradientTolerance && step > minStep) {
      // previousGradient becomes old minus new gradient, so y below is the gradient change new
      // minus old, gathered by active position.
      previousGradient.subtract(gradient);
      for (int32_t i = 0; i < m; ++i) {
        uint32_t idx = uint32_t(order[i]);
        y[i] = -previousGradient[idx];
        g[i] = gradient[idx];
        // d is the unit direction of the last step; the move taken was s = step·d, which is why
        // step appears in the updates.
        d[i] = direction[idx];
      }
      double dy = 0, yHy = 0;
      for (int32_t i = 0; i < m; ++i) {
        dy += d[i] * y[i];
        double sum = 0;
        for (int32_t j = 0; j < m; ++j) sum += h(i, j) * y[j];
        w[i] = sum;
      }
      for (int32_t i = 0; i < m; ++i) yHy += y[i] * w[i];
      // With d·y zero the update is skipped and H is kept.
      if (dy != 0) {
        // DFP with s = step·d: s s^T/(s·y) reduces to step·d d^T/dy, and (Hy)(Hy)^T/(y^T H y) is w
        // w^T/yHy.
        if (updateFormula == 0) {
          for (int32_t i = 0; i < m; ++i)
            for (int32_t j = i; j < m; ++j) H[i][j] += step * d[i] * d[j] / dy - w[i] * w[j] / yHy;
        } else if (updateFormula == 1) {
          // BFGS with s = step·d: (1 + yHy/(s·y))·s s^T/(s·y) becomes c·d d^T with c = (yHy/dy +
          // step)/dy, and (H y s^T + s y^T H)/(s·y) becomes (w d^T + d w^T)/dy.
          double c = (yHy / dy + step) / dy;
          for (int32_t i = 0; i < m; ++i)
            for (int32_t j = i; j < m; ++j) H[i][j] += c * d[i] * d[j] - (w[i] * d[j] + d[i] * w[j]) / dy;
        }
      }
      // The new direction is -H·g over the active positions, written back to full indices through
      // order.
      for (int32_t i = 0; i < m; ++i) {
        double sum = 0;
        for (int32_t j = 0; j < m; ++j) sum -= h(i, j) * g[j];
        direction[uint32_t(order[i])] = sum;
      }
      len = direction.normalize();
      copyValues(previousGradient, gradient);
      // 2·d·g is handed on as the slope; slope/gn below 0 means d points downhill.
      double slope = 2 * direction.dot(gradient);
      if (slope / gn < 0) {
        lineSearch(family, x, direction, f, step, reference, slope, len, referenceWeight);
        f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
        gn = gradient.norm();
        ++k;
        // The step's magnitude becomes the next search's starting step and the length of s in the
        // next update.
        step = std::fabs(step);
      } else {
        // Not a descent direction: start again from the gradient.
        step = -1.0;
      }
    }
    // The check comes before total grows, so the hundredth restart ends the loop without counting
    // its searches.
    if (++restarts == kMostRestarts) break;
    total += k;
  }
  // finalGradientNorm is the norm at the point returned, whichever test ended the loop.
  finalGradientNorm = gn;
  return f;
}

template <bool kFamilyA>
double KhpMinimizer::minimizeByLevel(KtVectorN& x) {
  if (!variables || !root) return 0.0;
  // The level of the last bone in evaluation order is taken as the deepest level.
  KpBone* last = root->lastInOrder();
  int32_t maxLevel = last ? last->level : 0;
  if (maxLevel <= 0) return 0.0;

  // start keeps the entry values; every level's bounds open outward from them.
  KtVectorN start(x);
  KtActiveSet* real = variables;
  // opened collects the variables of every bone reached so far; level starts as a copy of real, so
  // both share its size and bounds.
  KtActiveSet opened(*real);
  KtActiveSet level(*real);
  opened.clear();
  // bone walks the evaluation list once across all levels, continuing where the previous level
  // stopped.
  KpBone* bone = root->next;
  double f = 0.0;
  for (int32_t L = 1; L <= maxLevel; ++L) {
    // The bones up to this level open the variables of their chains; a stray
    // bone without parent at level 0 joins the first level.
    for (; bone && bone->level <= L; bone = bone->next) {
      // level is borrowed to hold one bone's chain before it is merged into opened.
      level.setFromList(bone);
      opened.addFrom(level);
    }
    // level becomes the real set limited to opened variables, with the real bounds before
    // narrowing.
    level = *real;
    level.intersect(opened);
    for (int32_t k = 0; k < level.activeCount; ++k) {
      int32_t i = level.order[k];
      // Variables past start open from 0.
      double v = uint32_t(i) < start.count ? start[uint32_t(i)] : 0;
      double lo = real->lowerBound[i], hi = real->upperBound[i];
      // Each bound moves L/maxLevel of the way from the start value to the real bound: start 0,
      // upper 90, maxLevel 3 give 30, 60, then 90 at the last level, where the real bounds hold;
      // unbounded kinds keep theirs.
      switch (real->boundKind[i]) {
        case KtActiveSet::kUpperOnly:
          level.upperBound[i] = v + double(L) * (hi - v) / double(maxLevel);
          break;
        case KtActiveSet::kBothBounds:
          level.lowerBound[i] = v - (v - lo) * double(L) / double(maxLevel);
          level.upperBound[i] = (hi - v) * double(L) / double(maxLevel) + v;
          break;
        case KtActiveSet::kLowerOnly:
          level.lowerBound[i] = v - double(L) * (v - lo) / double(maxLevel);
          break;
        default:
          break;
      }
    }
    // variables points at the local level set during the core and the callback, so both see only
    // the opened variables with narrowed bounds.
    variables = &level;
    // No reference term in the level fit; x carries over from level to level.
    f = minimize<kFamilyA>(x, nullptr, 0);
    if (levelCallback) levelCallback(this, levelCallbackData, f);
  }
  // level goes out of scope on return, so variables must point back at the caller's set.
  variables = real;
  return f;
}

template <bool kFamilyA>
double KhpMinimizer::conjugateGradient(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  // step carries each search's magnitude into the next as its starting step.
  double step = initialStep;
  double f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
  double previousNorm = gradient.norm();
  copyValues(previousGradient, gradient);
  copyValues(direction, gradient);
  direction.scale(-1);
  direction.normalize();
  // The searches call method 4 directly rather than through lineSearch, so lineSearchMethod does
  // not apply here.
  kFamilyA ? brentSearchA(x, direction, step, reference, f, referenceWeight)
           : brentSearchB(x, direction, step, reference, f, referenceWeight);
  step = std::fabs(step);
  f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
  double gn = gradient.norm();
  // searches counts the first search too, so iterationLimit 1 allows only that one.
  for (int32_t searches = 1; gn > gradientTolerance && searches < iterationLimit; ++searches) {
    // Fletcher-Reeves: beta is |g_new|²/|g_old|², e.g. norms 2 then 1 give 0.25.
    double beta = gn * gn / (previousNorm * previousNorm);
    // The new direction is beta times the previous unit direction minus the new gradient,
    // normalised again.
    direction.scale(beta);
    direction.subtract(gradient);
    direction.normalize();
    copyValues(previousGradient, gradient);
    kFamilyA ? brentSearchA(x, direction, step, reference, f, referenceWeight)
             : brentSearchB(x, direction, step, reference, f, referenceWeight);
    step = std::fabs(step);
    f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
    previousNorm = gn;
    gn = gradient.norm();
  }
  return f;
}

template <bool kFamilyA>
double KhpMinimizer::steepestDescent(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  double step = initialStep;
  double f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
  // The gradient, normalised and negated, is itself the direction.
  gradient.normalize();
  gradient.scale(-1);
  // After the loop gradient holds the last gradient scaled to unit length, not the gradient
  // itself.
  for (int32_t searches = 0;;) {
    kFamilyA ? parabolaStepA(x, gradient, step, reference, f, referenceWeight)
             : parabolaStepB(x, gradient, step, reference, f, referenceWeight);
    ++searches;
    f = evaluateGradient<kFamilyA>(x, reference, referenceWeight);
    // normalize answers the norm before scaling, which is the gn of the convergence test.
    double gn = gradient.normalize();
    // Ends on the search limit, a small gradient, or a step no longer than minStep.
    if (!(searches < iterationLimit && gn > gradientTolerance && step > minStep)) break;
    gradient.scale(-1);
  }
  return f;
}

// Each public entry instantiates the template for family A (true) or B (false).
double KhpMinimizer::minimizeA(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return minimize<true>(x, reference, referenceWeight);
}
double KhpMinimizer::minimizeB(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return minimize<false>(x, reference, referenceWeight);
}
double KhpMinimizer::minimizeByLevelA(KtVectorN& x) { return minimizeByLevel<true>(x); }
double KhpMinimizer::minimizeByLevelB(KtVectorN& x) { return minimizeByLevel<false>(x); }
double KhpMinimizer::conjugateGradientA(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return conjugateGradient<true>(x, reference, referenceWeight);
}
double KhpMinimizer::conjugateGradientB(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return conjugateGradient<false>(x, reference, referenceWeight);
}
double KhpMinimizer::steepestDescentA(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return steepestDescent<true>(x, reference, referenceWeight);
}
double KhpMinimizer::steepestDescentB(KtVectorN& x, const KtVectorN* reference, double referenceWeight) {
  return steepestDescent<false>(x, reference, referenceWeight);
}
