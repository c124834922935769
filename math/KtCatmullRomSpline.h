#pragma once
// KtCatmullRomSpline is a non-uniform Catmull-Rom spline through points at
// ascending knot parameters: each span blends the two quadratics through its
// neighbouring knots. Points are any type with the two blends below
// (KtSplineLinear, KtSplineQuadratic); coordinate systems are provided here.
// The spline copies the parameters and only points at the points, which the
// caller keeps alive and unchanged while it evaluates.

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "math/KtQuaternion.h"

inline void KtSplineLinear(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b, float t) {
  KtInterpolateCoordSystemInto(out, a, b, t);
}
inline void KtSplineQuadratic(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b,
                              const KtCoordSystem& c, float ta, float tb, float tc, float t) {
  KtInterpolateCoordSystemQuadratic(out, a, b, c, ta, tb, tc, t);
}

template <class T>
class KtCatmullRomSpline {
public:
  // Requires: one point per parameter, the parameters strictly ascending, at least one.
  KtCatmullRomSpline(const KtArray<float>& parameters, const KtDArray<T>* points) : points_(points) {
    parameters_.resize(parameters.count());
    for (int i = 0; i < parameters.count(); ++i) parameters_[i] = parameters[i];
  }
  KtCatmullRomSpline(const KtCatmullRomSpline&) = delete;
  KtCatmullRomSpline& operator=(const KtCatmullRomSpline&) = delete;
  virtual ~KtCatmullRomSpline() = default;

  // Applied to both quadratics of a span before they are blended; nothing by default.
  virtual void adjust(T& point) const { (void)point; }

  const KtDArray<float>& parameters() const { return parameters_; }

  // The point at t: one point is constant, two are joined linearly, three
  // lie on one quadratic; with more, t picks the span (the first and last
  // spans reach beyond their knots).
  void evaluate(T& out, float t) const {
    const KtDArray<T>& p = *points_;
    const KtDArray<float>& k = parameters_;
    int n = p.count();
    if (n == 1) {
      out = p[0];
    } else if (n == 2) {
      KtSplineLinear(out, p[0], p[1], (t - k[0]) / (k[1] - k[0]));
    } else if (n == 3) {
      KtSplineQuadratic(out, p[0], p[1], p[2], k[0], k[1], k[2], t);
    } else if (n >= 4) {
      if (t <= k[2]) {
        evaluateSegment(out, p[0], p[1], p[2], p[3], k[0], k[1], k[2], k[3], t);
      } else if (t >= k[n - 3]) {
        evaluateSegment(out, p[n - 4], p[n - 3], p[n - 2], p[n - 1], k[n - 4], k[n - 3], k[n - 2], k[n - 1], t);
      } else {
        for (int i = 3; i <= n - 3; ++i)
          if (k[i - 1] <= t && t <= k[i])
            evaluateSegment(out, p[i - 2], p[i - 1], p[i], p[i + 1], k[i - 2], k[i - 1], k[i], k[i + 1], t);
      }
    }
  }

  // The span from p1 to p2; before t1 and after t2 the outer quadratic alone.
  void evaluateSegment(T& out, const T& p0, const T& p1, const T& p2, const T& p3, float t0, float t1, float t2,
                       float t3, float t) const {
    if (t < t1) {
      KtSplineQuadratic(out, p0, p1, p2, t0, t1, t2, t);
    } else if (t > t2) {
      KtSplineQuadratic(out, p1, p2, p3, t1, t2, t3, t);
    } else {
      T a, b;
      KtSplineQuadratic(a, p0, p1, p2, t0, t1, t2, t);
      KtSplineQuadratic(b, p1, p2, p3, t1, t2, t3, t);
      adjust(a);
      adjust(b);
      KtSplineLinear(out, a, b, (t - t1) / (t2 - t1));
    }
  }

private:
  KtDArray<float> parameters_;
  const KtDArray<T>* points_;
};
