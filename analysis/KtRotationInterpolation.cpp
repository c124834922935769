/*
 * Builds each interpolated rotation as a product of factor matrices and carries its rates along. A
 * Factor holds a matrix with the first and second time rates of its own rotation vector. Chain
 * starts from one factor and multiplies others on the left or right, turning the earlier rates
 * through a left factor, or the new factor's rates through the product so far. The Hermite forms
 * and quadratic kinds 0 to 5 go through Chain; kinds 6 to 8 multiply scaled key differences
 * directly and add their rates by hand.
 */
#include "analysis/KtRotationInterpolation.h"

#include "analysis_kit/KtPose.h"
#include "analysis_kit/KtRotation.h"

namespace {

// M · x with x taken as a column.
KtVector3d turned(const KtMatrix3d& m, const KtVector3d& x) {
  KtVector3d out;
  KtPose::rotateColumn(out, m, x);
  return out;
}

// One factor of a product with its own rate and second rate.
struct Factor {
  KtMatrix3d m;
  KtVector3d w;
  KtVector3d a;
};

// The key r scaled to the weight, with the rates of its rotation vector.
Factor scaledKey(const KtMatrix3d& r, double weight, double rate, double rate2) {
  // Scaling to weight h multiplies the rotation vector by h, so its rates are rv times the rates
  // of h; weight 0.5 halves the angle about the same axis.
  Factor f{r, KtVector3d(), KtVector3d()};
  KtScaleRotation(f.m, weight);
  KtVector3d rv;
  KtRotationVectorFromMatrix(rv, r);
  f.w = rv * rate;
  f.a = rv * rate2;
  return f;
}

// The rotation by q g, with the rates q g' and q g''.
Factor axisFactor(const KtVector3d& q, double g, double rate, double rate2) {
  Factor f{KtMatrix3d(), q * rate, q * rate2};
  KtRotationMatrixFromVector(f.m, q * g);
  return f;
}

// A product built factor by factor with its rates (the chain rule).
struct Chain {
  void start(const Factor& f) {
    p = f.m;
    v = f.w;
    a = f.a;
  }
  // P := F · P.
  void left(const Factor& f) {
    v = f.w + turned(f.m, v);
    a = f.a + turned(f.m, a);
    p.preMultiply(f.m);
  }
  // P := P · F.
  void right(const Factor& f) {
    v += turned(p, f.w);
    a += turned(p, f.a);
    // p changes last because the two lines above must turn the new rates by the product before F.
    p.postMultiply(f.m);
  }
  KtMatrix3d p;
  KtVector3d v;
  KtVector3d a;
};

KtMatrix3d product(const KtMatrix3d& x, const KtMatrix3d& y) {
  KtMatrix3d out;
  KtMatrix3d::multiply(out, x, y);
  return out;
}

KtMatrix3d scaled(const KtMatrix3d& r, double weight) {
  KtMatrix3d out = r;
  KtScaleRotation(out, weight);
  return out;
}

}  // namespace

void KtRotateByVector(const KtMatrix3d& m, const KtVector3d& r, double s, KtMatrix3d& out) {
  KtMatrix3d turn;
  KtRotationMatrixFromVector(turn, r * s);
  KtMatrix3d::multiply(out, turn, m);
}

void KtLinearRotation(const KtMatrix3d& m, const KtVector3d& r, const double& t0, const double& t1, const double& t,
                      KtMatrix3d& out, KtVector3d& v) {
  // For t0 = 0, t1 = 2 and t = 1 the rotation is Rot(r / 2) · M, and v = r / 2 at every t.
  double span = t1 - t0;
  KtVector3d rate = r * (1 / span);
  KtRotateByVector(m, r, (t - t0) / span, out);
  v = rate;
}

void KtHermiteRotation(int kind, const KtMatrix3d& r0, const KtMatrix3d& r1, const KtVector3d& w0,
                       const KtVector3d& w1, double t0, double t1, double t, KtMatrix3d& out, KtVector3d& v,
                       KtVector3d& a) {
  if (kind != 0 && kind != 1) return;
  // s maps [t0, t1] onto [0, 1]. At s = 0 only h00 is 1 and at s = 1 only h01 is, so kind 0 runs
  // from R0 to R1, and kind 1 from R0 to (R1 R0ᵀ) R0 = R1. The h10 and h11 terms are in units of
  // s, hence the factor d on their angles, which also cancels the 1/d of their t-derivatives.
  double d = t1 - t0, s = (t - t0) / d, s2 = s * s, s3 = s2 * s;
  double h00 = 1 - 3 * s2 + 2 * s3, h10 = s - 2 * s2 + s3, h01 = 3 * s2 - 2 * s3, h11 = s3 - s2;
  double h00d = (6 * s2 - 6 * s) / d, h10d = 1 - 4 * s + 3 * s2, h01d = (6 * s - 6 * s2) / d, h11d = 3 * s2 - 2 * s;
  double h00dd = (12 * s - 6) / (d * d), h10dd = (6 * s - 4) / d, h01dd = (6 - 12 * s) / (d * d),
         h11dd = (6 * s - 2) / d;
  Chain chain;
  if (kind == 0) {
    chain.start(scaledKey(r0, h00, h00d, h00dd));
    chain.left(axisFactor(w0, h10 * d, h10d, h10dd));
    chain.left(scaledKey(r1, h01, h01d, h01dd));
  } else {
    // R0 is constant in kind 1, so it enters with zero rates.
    chain.start(Factor{r0, KtVector3d::zeros(), KtVector3d::zeros()});
    chain.left(axisFactor(w0, h10 * d, h10d, h10dd));
    KtMatrix3d r0t;
    KtMatrix3d::transposed(r0t, r0);
    chain.left(scaledKey(product(r1, r0t), h01, h01d, h01dd));
  }
  chain.left(axisFactor(w1, h11 * d, h11d, h11dd));
  out = chain.p;
  v = chain.v;
  a = chain.a;
}

void KtPoseInterpolate(int kind, const KtMatrix3d& r1, const KtMatrix3d& r2, const KtMatrix3d& r3, double ta,
                       double tb, double tc, double t, KtMatrix3d& out, KtVector3d& v, KtVector3d& a) {
  if (kind < 0 || kind > 8) return;
  // Lagrange basis over the three times with its first and second t-derivatives; at t = ta, L1 = 1
  // and L2 = L3 = 0.
  double n1 = (ta - tb) * (ta - tc), n2 = (tb - ta) * (tb - tc), n3 = (tc - ta) * (tc - tb);
  double l1 = (t - tb) * (t - tc) / n1, l1d = (2 * t - tb - tc) / n1, l1dd = 2 / n1;
  double l2 = (t - ta) * (t - tc) / n2, l2d = (2 * t - ta - tc) / n2, l2dd = 2 / n2;
  double l3 = (t - ta) * (t - tb) / n3, l3d = (2 * t - ta - tb) / n3, l3dd = 2 / n3;

  if (kind <= 5) {
    Factor k1 = scaledKey(r1, l1, l1d, l1dd), k2 = scaledKey(r2, l2, l2d, l2dd), k3 = scaledKey(r3, l3, l3d, l3dd);
    Chain chain;
    switch (kind) {
      case 0: chain.start(k1), chain.left(k2), chain.left(k3); break;
      case 1: chain.start(k1), chain.right(k2), chain.left(k3); break;
      case 2: chain.start(k2), chain.right(k1), chain.right(k3); break;
      case 3: chain.start(k2), chain.right(k3), chain.right(k1); break;
      case 4: chain.start(k1), chain.right(k3), chain.right(k2); break;
      default: chain.start(k1), chain.right(k2), chain.right(k3); break;
    }
    out = chain.p;
    // Kinds 2 to 4 leave v and a as they were, and kind 5 leaves a.
    if (kind <= 1 || kind == 5) v = chain.v;
    if (kind <= 1) a = chain.a;
    return;
  }

  KtMatrix3d d12 = product(r2, r1), d23 = product(r3, r2);
  KtVector3d v12, v23;
  KtRotationVectorFromMatrix(v12, d12);
  KtRotationVectorFromMatrix(v23, d23);
  if (kind == 6) {
    // rest equals 1 − L1 in factored form: 0 at ta and 1 at tb and tc; restd is its derivative.
    double rest = (t - ta) * (tb + tc - ta - t) / ((tb - ta) * (tc - ta));
    double restd = (tb + tc - 2 * t) / ((tb - ta) * (tc - ta));
    KtMatrix3d m = product(scaled(d23, l3), scaled(d12, rest));
    v = v23 * l3d + turned(m, v12 * restd);
    out = product(m, r1);
  } else if (kind == 7) {
    KtMatrix3d m = product(scaled(d23, l3), product(r2, scaled(d12, l1)));
    v = v23 * l3d + turned(m, v12 * l1d);
    a = v23 * l3dd + turned(m, v12 * l1dd);
    out = m;
  } else {
    // rest equals 1 − L3 in factored form, 0 at tc and 1 at ta; only the first rate is formed,
    // from the two varying powers.
    double rest = (tc - t) * (tc + t - ta - tb) / ((tc - ta) * (tc - tb));
    KtMatrix3d b = scaled(d23, rest);
    KtVector3d rate = turned(b, v12 * l1d) - v23 * l3d;
    out = product(r3, product(b, scaled(d12, l1)));
    v = turned(r3, rate);
  }
}
