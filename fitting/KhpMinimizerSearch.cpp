// The six line searches of the minimiser, each in the two objective families.

#include <cmath>

#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KtActiveSet.h"

namespace {

// An expansion doubles its step at most this many times.
constexpr int kMostDoublings = 60;
// The golden-section fractions: kGolden + kGoldenRest = 1, and kGoldenGap = kGoldenRest − kGolden
// is the distance between the two interior points of a bracket of length 1.
constexpr double kGolden = 0.381966;
constexpr double kGoldenRest = 0.618034;
constexpr double kGoldenGap = 0.23606799999999994;

// x := base + u·d over the values all three hold.
void moveTo(KtVectorN& x, const KtVectorN& base, const KtVectorN& d, double u) {
  // Only entries below the smallest of the three counts are written; any further entries of x keep
  // their values.
  uint32_t n = x.count < base.count ? x.count : base.count;
  if (d.count < n) n = d.count;
  for (uint32_t i = 0; i < n; ++i) x[i] = base[i] + u * d[i];
}


}  // namespace

// Evaluates the objective at base + u·d and leaves x at that point. base must already hold the
// start point, which each search stores first with copyValues. valueCount is not touched.
template <bool kFamilyA>
double KhpMinimizer::trial(KtVectorN& x, const KtVectorN& d, double u, const KtVectorN* reference,
                           double referenceWeight) {
  moveTo(x, base, d, u);
  // Without a variable set the value is 0 for every step, but x has still been moved.
  if (!variables) return 0;
  return kFamilyA ? KhpMarkerFitErrorA(root, x, *variables, reference, boundWeight, referenceWeight)
                  : KhpMarkerFitErrorB(root, x, *variables, reference, boundWeight, referenceWeight);
}

// Same as trial, but adds one to valueCount. Golden search and method 2 call trial directly, so
// their evaluations go uncounted.
template <bool kFamilyA>
double KhpMinimizer::counted(KtVectorN& x, const KtVectorN& d, double u, const KtVectorN* reference,
                             double referenceWeight) {
  ++valueCount;
  return trial<kFamilyA>(x, d, u, reference, referenceWeight);
}

// The search is picked by lineSearchMethod (0 to 5) and the objective family by familyA being
// nonzero. value is only read, as f0. Each search rewrites step and leaves x at base + step·d. Any
// other method leaves x and step as they were but still adds to searchCount.
void KhpMinimizer::lineSearch(int32_t familyA, KtVectorN& x, const KtVectorN& d, double& value, double& step,
                              const KtVectorN* reference, double slope, double rawLength, double referenceWeight) {
  ++searchCount;
  double f0 = value;
  bool a = familyA != 0;
  switch (lineSearchMethod) {
    case 0:
      a ? goldenSearchA(x, d, step, reference, f0, referenceWeight)
        : goldenSearchB(x, d, step, reference, f0, referenceWeight);
      break;
    case 1:
      a ? quadraticSearchA(x, d, step, reference, f0, referenceWeight)
        : quadraticSearchB(x, d, step, reference, f0, referenceWeight);
      break;
    case 2:
      a ? parabolaStepA(x, d, step, reference, f0, referenceWeight)
        : parabolaStepB(x, d, step, reference, f0, referenceWeight);
      break;
    case 3:
      a ? slopeQuadraticSearchA(x, d, step, reference, f0, slope, referenceWeight)
        : slopeQuadraticSearchB(x, d, step, reference, f0, slope, referenceWeight);
      break;
    case 4:
      a ? brentSearchA(x, d, step, reference, f0, referenceWeight)
        : brentSearchB(x, d, step, reference, f0, referenceWeight);
      break;
    case 5:
      a ? backtrackSearchA(x, d, step, reference, f0, slope, rawLength, referenceWeight)
        : backtrackSearchB(x, d, step, reference, f0, slope, rawLength, referenceWeight);
      break;
    default:
      break;
  }
}

// --- Method 0 -----------------------------------------------------------------

template <bool kFamilyA>
void KhpMinimizer::goldenSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                double f0, double referenceWeight) {
  // Every trial overwrites x, so the start point is kept in base and all points are measured from
  // it.
  copyValues(base, x);
  auto f = [&](double u) { return trial<kFamilyA>(x, d, u, reference, referenceWeight); };
  double tol = lineTolerance;
  double t = step;
  double f1 = f(t);
  // The bracket [p − 0.381966 L, p + 0.618034 L] with its lower interior point p.
  double length, p, fp;
  // The first step lowered the value, so the bracket grows by the golden ratio each round. Its
  // lower interior point p moves to the new upper point while the value keeps falling. With L =
  // 1.618t and p = t, the bracket starts as [0.382t, 2t].
  if (f0 > f1) {
    length = 1.6180339592967379 * t;
    if (length > tol) {
      p = t;
      fp = f1;
      for (;;) {
        length *= 1.6180340658592647;
        double q = p + kGoldenRest * length;
        double fq = f(q);
        // length only grows here, so the loop ends at the first q whose value is not below fp.
        if (!(fp > fq && length > tol)) break;
        p = q;
        fp = fq;
      }
    } else {
      // The bracket is already under tolerance, so the search keeps the start point.
      p = 0;
      fp = f0;
    }
  } else {
    // There was no gain at t, so L starts at 2.618t. The first shrink makes L ≈ t and p ≈ 0.382t,
    // giving the bracket [0, t]. Each further pass scales L by 0.382 until p beats f0.
    length = 2.618034065859265 * t;
    if (f1 > f0 && length > tol) {
      do {
        length *= kGolden;
        p = kGolden * length;
        fp = f(p);
      } while (fp > f0 && length > tol);
    } else {
      // p stays at t. For equal values the bracket is [0, 2.618t].
      p = t;
      fp = f1;
    }
  }
  // q is the upper interior point, 0.618L above the bracket's lower end.
  double q = p + kGoldenGap * length;
  double fq = f(q);
  // Each pass scales L by 0.618 and keeps both interior points in golden position, so only one new
  // value is needed.
  while (length > tol) {
    // A bracket too small to shrink further ends the search, whatever the tolerance.
    double shorter = length * kGoldenRest;
    if (!(shorter < length)) break;
    length = shorter;
    // The value is higher at q, so the minimum lies below q. Old q becomes the upper end, p
    // becomes the upper interior point, and r = p − 0.236L becomes the new lower one.
    if (fq > fp) {
      double r = p - kGoldenGap * length;
      double fr = f(r);
      q = p;
      fq = fp;
      p = r;
      fp = fr;
    } else {
      // Otherwise old p becomes the lower end, q becomes the lower interior point, and r = q +
      // 0.236L becomes the new upper one.
      double r = q + kGoldenGap * length;
      double fr = f(r);
      p = q;
      fp = fq;
      q = r;
      fq = fr;
    }
  }
  // The result is the lower interior point p of the final bracket.
  step = p;
  moveTo(x, base, d, step);
}

// --- Methods 1 and 3 ----------------------------------------------------------

// The concave-down branch of methods 1 and 3: from 0, t and 3t the step grows
// by doubling gaps while the value keeps falling fast enough, then goes to the
// vertex of the parabola through the last three points (the lowest of them
// when that vertex is not finite). After 60 doublings it stops at the last point.
template <bool kFamilyA>
double KhpMinimizer::expand(KtVectorN& x, const KtVectorN& d, double t, double f0, double f1,
                            const KtVectorN* reference, double referenceWeight) {
  // The first points are 0, t and 3t, and h is the last gap. So fa, fb and fc always lie at s −
  // 1.5h, s − h and s.
  double h = 2 * t;
  double s = 3 * t;
  double fc = counted<kFamilyA>(x, d, s, reference, referenceWeight);
  ++concaveDownValueCount;
  double fa = f0, fb = f1;
  // The loop goes on while fc − fb ≤ 0.8(fb − fa). For fa = 10 and fb = 8, the next value must
  // reach 6.4 or less. The points run 7t, 15t, 31t and so on.
  for (int doublings = 0; 4 * (fb - fa) >= 5 * (fc - fb); ++doublings) {
    // Still falling after the last doubling: the lowest point is the farthest.
    if (doublings == kMostDoublings) return s;
    h *= 2;
    s += h;
    double next = counted<kFamilyA>(x, d, s, reference, referenceWeight);
    ++concaveDownValueCount;
    fa = fb;
    fb = fc;
    fc = next;
  }
  // This is the vertex of the parabola through the three points, whose gaps are h/2 and h.
  double vertex = s - (h / 4) * (4 * (fa - fb) + 5 * (fc - fb)) / (2 * (fa - fb) + (fc - fb));
  if (std::isfinite(vertex)) return vertex;
  // For collinear or broken values the lowest of the three points is taken, and ties go to the
  // farther point.
  if (fc <= fb && fc <= fa) return s;
  return fb <= fa ? s - h : s - 1.5 * h;
}

template <bool kFamilyA>
void KhpMinimizer::quadraticSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                   double f0, double referenceWeight) {
  copyValues(base, x);
  // Steps at or below a third of minStep stop the halving.
  double smallest = minStep / 3;
  // The trial point is 1.5 times the incoming step.
  double t = 1.5 * step;
  step = t;
  double f1 = counted<kFamilyA>(x, d, t, reference, referenceWeight);
  // The value rose at t, so the step is halved from t/2 until a point lies below f0. f2s keeps the
  // value at twice the current step.
  if (f1 - f0 > 0) {
    ++concaveUpCount;
    step = t / 2;
    double fs = counted<kFamilyA>(x, d, step, reference, referenceWeight);
    ++concaveUpValueCount;
    double f2s = f1;
    bool lower = true;
    while (fs - f0 >= 0) {
      // The step is too short to halve further, so the search returns half of it without fitting a
      // parabola.
      if (step <= smallest || step == 0) {
        step /= 2;
        lower = false;
        break;
      }
      f2s = fs;
      step /= 2;
      fs = counted<kFamilyA>(x, d, step, reference, referenceWeight);
      ++concaveUpValueCount;
    }
    if (lower) {
      // This is the vertex of the parabola through 0, s and 2s with values f0, fs and f2s. For f0
      // = 4, fs = 1 and f2s = 4 it gives s itself.
      if (step > smallest)
        step = step * (3 * (f0 - fs) + (f2s - fs)) / (2 * ((f2s - fs) + (f0 - fs)));
      else
        step /= 2;
    }
  } else {
    // The value did not rise (it was equal, lower or not a number), so the search moves further
    // out.
    ++concaveDownCount;
    step = expand<kFamilyA>(x, d, t, f0, f1, reference, referenceWeight);
  }
  moveTo(x, base, d, step);
}

// --- Method 2 -----------------------------------------------------------------

template <bool kFamilyA>
void KhpMinimizer::parabolaStep(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                double f0, double referenceWeight) {
  copyValues(base, x);
  double t = step;
  // Two uncounted trials are made, at t and 2t.
  double f1 = trial<kFamilyA>(x, d, t, reference, referenceWeight);
  double f2 = trial<kFamilyA>(x, d, 2 * t, reference, referenceWeight);
  // This is the vertex of the parabola through 0, t and 2t. For f0 = 4, f1 = 1 and f2 = 4 it gives
  // t.
  double s = ((f0 - f1) * 3 + (f2 - f1)) / ((f0 - f1) + (f2 - f1)) * 0.5 * t;
  if (!std::isfinite(s)) {
    // A flat or broken parabola: the best of the points evaluated.
    s = 0;
    double best = f0;
    // A tie keeps the nearer point.
    if (f1 < best) s = t, best = f1;
    if (f2 < best) s = 2 * t;
  }
  step = s;
  moveTo(x, base, d, step);
}

template <bool kFamilyA>
void KhpMinimizer::slopeQuadraticSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                        double f0, double slope, double referenceWeight) {
  copyValues(base, x);
  double t = step;
  double g = slope;
  double f1 = counted<kFamilyA>(x, d, t, reference, referenceWeight);
  double s;
  // The parabola is fitted from f0, slope g at 0 and f1 at t. For a falling slope this test holds
  // exactly when its vertex lies below t. For f0 = 4, g = −4, t = 1 and f1 = 3 the step is s =
  // 2/3.
  if ((f1 - f0) - 0.5 * g * t > 0) {
    ++concaveUpCount;
    s = -t * (0.5 * g * t) / ((f1 - f0) - g * t);
  } else {
    ++concaveDownCount;
    // The value fell by at least half of what the slope predicts, so the search moves further out.
    s = expand<kFamilyA>(x, d, t, f0, f1, reference, referenceWeight);
  }
  // A non-finite step falls back to t if t lowered the value, and to 0 otherwise.
  if (!std::isfinite(s)) {
    s = f1 < f0 ? t : 0;
  } else if (!(s >= 1e-14)) {
    s = 1e-14;
  }
  step = s;
  moveTo(x, base, d, step);
}

// --- Method 4 -----------------------------------------------------------------

template <bool kFamilyA>
void KhpMinimizer::brentSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                               double f0, double referenceWeight) {
  copyValues(base, x);
  auto f = [&](double u) { return counted<kFamilyA>(x, d, u, reference, referenceWeight); };
  // Brent's search works from half the incoming step.
  step /= 2;
  double t = step;
  double f1 = f(t);
  double a, b, xb, fx;
  // The value fell at t, so the step doubles while the next point is not higher. Then a, xb = t
  // and b = 2t bracket the lowest value found.
  if (f0 > f1) {
    a = 0;
    double fp = f1;
    for (int doublings = 0;;) {
      double fb = f(2 * t);
      if (fb > fp) break;
      a = t;
      fp = fb;
      t = 2 * t;
      if (++doublings == kMostDoublings) break;
    }
    xb = t;
    b = 2 * t;
    fx = fp;
  } else {
    // There was no gain at t, so the step halves until a point lies below f0. b is the previous,
    // higher point and 0 is the lower end.
    double smallest = minStep / 3;
    double ft;
    do {
      b = t;
      t /= 2;
      ft = f(t);
      if (!(f0 > ft) && (t <= smallest || t == 0)) {
        // No lower point down to the smallest step: stop there.
        step = t;
        moveTo(x, base, d, step);
        return;
      }
    } while (!(f0 > ft));
    a = 0;
    xb = t;
    fx = ft;
  }

  // Brent's method on [a, b] around xb, at most 9 evaluations.
  double w = xb, v = xb, fw = fx, fv = fx;
  double e = 0, dd = 0;
  for (int evaluation = 0; evaluation < 9; ++evaluation) {
    double xm = (a + b) / 2;
    // The tolerance is relative to xb, with a floor of 1e-10.
    double tol1 = 0.0002 * std::fabs(xb) + 1e-10;
    double tol2 = 2 * tol1;
    // The search stops once xb is within tol2 of the midpoint, allowing for half the bracket
    // width.
    if (std::fabs(xb - xm) < tol2 - (b - a) / 2) break;
    bool golden = true;
    // A parabolic step through xb, w and v is tried only when the step before last moved more than
    // tol1.
    if (std::fabs(e) > tol1) {
      double r = (xb - w) * (fx - fv);
      double q = (xb - v) * (fx - fw);
      double p = (xb - v) * q - (xb - w) * r;
      q = 2 * (q - r);
      if (q > 0) p = -p;
      q = std::fabs(q);
      // The parabolic step is kept only if it is under half the step before last and lands inside
      // (a, b). Otherwise a golden step is taken.
      if (!(std::fabs(p) >= std::fabs(0.5 * q * e) || p < q * (a - xb) || p >= q * (b - xb))) {
        e = dd;
        dd = p / q;
        double u = xb + dd;
        // A point within tol2 of either end is replaced by a tol1 step toward the midpoint.
        if (u - a < tol2 || b - u < tol2) dd = xm - xb < 0 ? -tol1 : tol1;
        golden = false;
      }
    }
    if (golden) {
      // A golden step moves 0.382 of the way into the larger side of the bracket.
      e = xb >= xm ? a - xb : b - xb;
      dd = kGolden * e;
    }
    // No point closer than tol1 to xb is evaluated.
    double u = std::fabs(dd) >= tol1 ? xb + dd : xb + (dd < 0 ? -tol1 : tol1);
    double fu = f(u);
    // A point at least as good as the best becomes the new best. The old best bounds the bracket
    // on its side, and the history shifts v ← w ← xb.
    if (fu <= fx) {
      if (u >= xb)
        a = xb;
      else
        b = xb;
      v = w, fv = fw;
      w = xb, fw = fx;
      xb = u, fx = fu;
    } else {
      if (u < xb)
        a = u;
      else
        b = u;
      if (fu <= fw || w == xb) {
        v = w, fv = fw;
        w = u, fw = fu;
      } else if (fu <= fv || v == xb || v == w) {
        v = u, fv = fu;
      }
    }
  }
  // The result is floored at 1e-14.
  step = xb > 1e-14 ? xb : 1e-14;
  moveTo(x, base, d, step);
}

// --- Method 5 -----------------------------------------------------------------

template <bool kFamilyA>
void KhpMinimizer::backtrackSearch(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                   double f0, double slope, double rawLength, double referenceWeight) {
  copyValues(base, x);
  double smallest = minStep / 3;
  // The initial length is rawLength, capped at 0.1. Trial steps are s0·lambda, with lambda
  // starting at 1.
  double s0 = rawLength <= 0.1 ? rawLength : 0.1;
  step = s0;
  // gp is the derivative along the line per unit of lambda.
  double gp = slope * s0;
  double lambda = 1.0, lambda2 = 0, f2 = 0;
  for (bool first = true;; first = false) {
    double fl = counted<kFamilyA>(x, d, s0 * lambda, reference, referenceWeight);
    // A factor that has reached 0 cannot go on.
    if (s0 * lambda < smallest || fl <= f0 + 0.0001 * lambda * gp || lambda == 0 || s0 == 0) break;
    double next;
    if (first) {
      // The first backtrack goes to the vertex of the parabola through f0, with slope gp and value
      // fl at lambda = 1. For f0 = 10, gp = −2 and fl = 11 it gives 1/3.
      next = -gp / (2 * (fl - f0 - gp));
    } else {
      // Later backtracks fit a cubic through f0, slope gp and the last two trials, and take its
      // minimising root. A negative discriminant falls back to 0.1·lambda.
      double r1 = fl - f0 - lambda * gp;
      double r2 = f2 - f0 - lambda2 * gp;
      double A = (r1 / (lambda * lambda) - r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      double B = (-lambda2 * r1 / (lambda * lambda) + lambda * r2 / (lambda2 * lambda2)) / (lambda - lambda2);
      if (A == 0) {
        next = -gp / (2 * B);
      } else {
        double disc = B * B - 3 * A * gp;
        next = disc < 0 ? 0.1 * lambda : (-B + std::sqrt(disc)) / (3 * A);
      }
      // The new lambda is capped at half the current one, and a not-a-number value is capped too.
      if (!(next < 0.5 * lambda)) next = 0.5 * lambda;
    }
    lambda2 = lambda;
    f2 = fl;
    // The new lambda is floored at a tenth of the current one. The first pass gets only this
    // floor, not the cap.
    lambda = next > 0.1 * lambda ? next : 0.1 * lambda;
  }
  // x ends at the last evaluated point.
  step = s0 * lambda;
  moveTo(x, base, d, step);
}

// --- The two families -----------------------------------------------------------

void KhpMinimizer::goldenSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                 double f0, double referenceWeight) {
  // The A wrappers evaluate KhpMarkerFitErrorA and the B wrappers KhpMarkerFitErrorB, through
  // trial's template flag. Each wrapper only forwards its arguments.
  goldenSearch<true>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::goldenSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                 double f0, double referenceWeight) {
  goldenSearch<false>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::quadraticSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                    double f0, double referenceWeight) {
  quadraticSearch<true>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::quadraticSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                    double f0, double referenceWeight) {
  quadraticSearch<false>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::parabolaStepA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                 double f0, double referenceWeight) {
  parabolaStep<true>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::parabolaStepB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                 double f0, double referenceWeight) {
  parabolaStep<false>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::slopeQuadraticSearchA(KtVectorN& x, const KtVectorN& d, double& step,
                                         const KtVectorN* reference, double f0, double slope,
                                         double referenceWeight) {
  slopeQuadraticSearch<true>(x, d, step, reference, f0, slope, referenceWeight);
}
void KhpMinimizer::slopeQuadraticSearchB(KtVectorN& x, const KtVectorN& d, double& step,
                                         const KtVectorN* reference, double f0, double slope,
                                         double referenceWeight) {
  slopeQuadraticSearch<false>(x, d, step, reference, f0, slope, referenceWeight);
}
void KhpMinimizer::brentSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                double f0, double referenceWeight) {
  brentSearch<true>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::brentSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                double f0, double referenceWeight) {
  brentSearch<false>(x, d, step, reference, f0, referenceWeight);
}
void KhpMinimizer::backtrackSearchA(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                    double f0, double slope, double rawLength, double referenceWeight) {
  // slope and rawLength pass through unchanged. rawLength only sets the first trial length, capped
  // at 0.1.
  backtrackSearch<true>(x, d, step, reference, f0, slope, rawLength, referenceWeight);
}
void KhpMinimizer::backtrackSearchB(KtVectorN& x, const KtVectorN& d, double& step, const KtVectorN* reference,
                                    double f0, double slope, double rawLength, double referenceWeight) {
  backtrackSearch<false>(x, d, step, reference, f0, slope, rawLength, referenceWeight);
}
