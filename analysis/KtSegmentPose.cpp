/*
 * Poses a body segment from three markers. Each mode builds an orthonormal frame from two
 * difference vectors of the reference triangle and one of the measured triangle, and the rotation
 * Bᵀ · middle · A relates them; middle is the identity except for mode 4's in-plane turn. The
 * translation then sends the mode's origin point, marker 1 or the centroid, from the measured
 * triangle onto the reference one. The relative form carries chosen measured markers through a
 * turned parent pose before the same fit, and the two-link solver uses the law of cosines in a
 * plane frame.
 */
#include "analysis/KtSegmentPose.h"

#include <cmath>

#include "analysis_kit/KtRotation.h"

namespace {

const double kPi = 3.14159265358979323846;

// p · R + t.
KtVector3d applyPose(const KtPose& pose, const KtVector3d& p) {
  KtVector3d out;
  KtMatrix3d::transformRow(out, pose.rotation, p);
  return out + pose.translation;
}

KtVector3d centroid(const KtVector3d& p1, const KtVector3d& p2, const KtVector3d& p3) {
  return (p1 + p2 + p3) * (1.0 / 3);
}

// The frame of mode 4 of one triangle: x along p2 − p1, y towards p3 in its
// plane; with the lengths L = |p2 − p1|, p (projection of p3 − p1 on x) and
// h (its distance from x).
struct PlanarFrame {
  PlanarFrame(const KtVector3d& p1, const KtVector3d& p2, const KtVector3d& p3) {
    KtVector3d u = p2 - p1;
    length = u.length();
    KtVector3d unit = u;
    unit.normalize();
    KtVector3d w = p3 - p1;
    along = KtVector3d::dot(w, unit);
    KtVector3d normal = w - unit * along;
    height = normal.length();
    frame = KtMatrix3d::frameOfTwoVectors(unit, normal);
  }
  KtMatrix3d frame;
  double length, along, height;
};

// R = Bᵀ · middle · A.
KtMatrix3d frameRotation(const KtMatrix3d& a, const KtMatrix3d& middle, const KtMatrix3d& b) {
  KtMatrix3d r;
  KtMatrix3d::transposed(r, b);
  r.postMultiply(middle);
  r.postMultiply(a);
  return r;
}

// The offset from `fixed` to `moved`, scaled by reach over its squared length.
void stretch(KtVector3d& moved, const KtVector3d& fixed, double reach) {
  KtVector3d offset = moved - fixed;
  double length2 = KtVector3d::dot(offset, offset);
  // With an offset of length 2 and a reach of 3, moved ends 1.5 from fixed along the same line.
  if (length2 == 0) return;
  moved = fixed + offset * (reach / length2);
}

}  // namespace

void KtSegmentPoseFromMarkers(KtPose& pose, KtVector3d& a1, KtVector3d& a2, KtVector3d& a3, const KtVector3d& b1,
                              const KtVector3d& b2, const KtVector3d& b3, int mode) {
  KtVector3d ca = centroid(a1, a2, a3), cb = centroid(b1, b2, b3);
  KtVector3d oa = ca, ob = cb;
  KtMatrix3d rotation;
  switch (mode) {
    case 1:
      rotation = frameRotation(KtMatrix3d::frameOfTwoVectors((a2 + a3) * 0.5 - a1, a3 - a1), KtMatrix3d(1.0),
                               KtMatrix3d::frameOfTwoVectors((b2 + b3) * 0.5 - b1, b3 - b1));
      oa = a1, ob = b1;
      break;
    case 2:
      rotation = frameRotation(KtMatrix3d::frameOfTwoVectors(a1 - ca, a2 - ca), KtMatrix3d(1.0),
                               KtMatrix3d::frameOfTwoVectors(b1 - cb, b2 - cb));
      break;
    case 3:
      rotation = frameRotation(KtMatrix3d::frameOfTwoVectors((a1 + a2) * 0.5 - ca, a2 - ca), KtMatrix3d(1.0),
                               KtMatrix3d::frameOfTwoVectors((b1 + b2) * 0.5 - cb, b2 - cb));
      break;
    case 4: {
      PlanarFrame fa(a1, a2, a3), fb(b1, b2, b3);
      // For congruent triangles the two frames give equal lengths, so y = 0 and x > 0, the turn is
      // 0, and the rotation is Bᵀ · A alone.
      double y = fa.length * fb.height - fb.length * fa.height + 2 * fb.along * fa.height - 2 * fa.along * fb.height;
      double x = 2 * fa.height * fb.height + 2 * fa.length * fb.length + 2 * fa.along * fb.along -
                 fb.along * fa.length - fa.along * fb.length;
      rotation = frameRotation(fa.frame, KtMatrix3d::axisRotation(2, std::atan2(y, x)), fb.frame);
      break;
    }
    default:
      rotation = frameRotation(KtMatrix3d::frameOfTwoVectors(a2 - a1, a3 - a1), KtMatrix3d(1.0),
                               KtMatrix3d::frameOfTwoVectors(b2 - b1, b3 - b1));
      oa = a1, ob = b1;
      break;
  }
  KtVector3d moved;
  KtMatrix3d::transformRow(moved, rotation, ob);
  // t = oa − ob · R, so ob lands exactly on oa.
  pose = KtPose(rotation, oa - moved);
  // Where the origin is marker 1, b1 lands on a1 by construction; where it is the centroid, a1 is
  // rewritten with the posed b1.
  if (mode >= 2 && mode <= 4) a1 = applyPose(pose, b1);
  a2 = applyPose(pose, b2);
  a3 = applyPose(pose, b3);
}

void KtSegmentPoseFromMarkersRelative(KtPose& pose, KtVector3d& a1, KtVector3d& a2, KtVector3d& a3,
                                      const KtVector3d& b1, const KtVector3d& b2, const KtVector3d& b3, uint32_t mask,
                                      const KtPose& parent, const KtVector3d& axis, int mode, double angle) {
  KtVector3d turn = axis;
  // The axis is normalized so that the size of the turn is set by angle alone.
  turn.normalize();
  KtMatrix3d q;
  KtRotationMatrixFromVector(q, turn * angle);
  KtPose carrier(q);
  carrier.compose(parent);
  KtVector3d c1 = mask & 1 ? applyPose(carrier, b1) : b1;
  KtVector3d c2 = mask & 2 ? applyPose(carrier, b2) : b2;
  KtVector3d c3 = mask & 4 ? applyPose(carrier, b3) : b3;
  KtSegmentPoseFromMarkers(pose, a1, a2, a3, c1, c2, c3, mode);
}

void KtTwoLinkAngles(double& angle1, double& angle2, KtVector3d& a, KtVector3d& b, const KtVector3d& q,
                     const KtVector3d& r, const KtPose& pose, const KtVector3d& u, int mode) {
  // rf is r in the frame of (u, r), and qf is q carried back through that frame and pose into the
  // same plane coordinates.
  KtMatrix3d frame = KtMatrix3d::frameOfTwoVectors(u, r);
  KtVector3d rf;
  KtMatrix3d::transformColumn(rf, frame, r);
  KtPose plane(frame);
  plane.compose(pose);
  KtVector3d qf;
  KtPose::applyInverse(qf, plane, q);

  // rho is the in-plane distance of q from the origin, and phi is its angle measured from the −x
  // direction, signed by y.
  double rho = std::sqrt(qf.x * qf.x + qf.y * qf.y);
  double phi = std::acos(-qf.x / rho);
  if (qf.y / rho < 0) phi = -phi;
  KtVector3d ab = b - a;
  double e = KtVector3d::dot(ab, ab), g = (rf.x - qf.x) * (rf.x - qf.x);
  // e is the squared length of a–b and g the squared gap along x between r and q, so e − g is the
  // link's squared in-plane length and k the law-of-cosines cosine for sides rho and rf.y. For
  // example, rho = 1, rf.y = 1, e = 2 and g = 0 give k = 0 and gamma = π/2.
  double k = (rho * rho + rf.y * rf.y - e + g) / (2 * rho * rf.y);

  double gamma, reach = 0;
  // |k| ≥ 1 means the chain cannot close; reach is then the straight distance for a folded (k ≥ 1)
  // or stretched (k ≤ −1) chain, counting the x gap.
  if (k >= 1) {
    gamma = 0;
    reach = std::sqrt((rf.y - rho) * (rf.y - rho) + g);
  } else if (k <= -1) {
    gamma = kPi;
    reach = std::sqrt((rho + rf.y) * (rho + rf.y) + g);
  } else {
    gamma = std::acos(k);
  }
  if (k >= 1 || k <= -1) {
    if (mode == 1) {
      stretch(a, b, reach);
    } else if (mode == 2) {
      // Both ends about the midpoint, by reach over twice the squared half-offset.
      KtVector3d mid = (a + b) * 0.5, halfOffset = (a - b) * 0.5;
      double half2 = KtVector3d::dot(halfOffset, halfOffset);
      if (half2 != 0) {
        KtVector3d moved = halfOffset * (reach / (2 * half2));
        a = mid + moved;
        b = mid - moved;
      }
    } else {
      stretch(b, a, reach);
    }
  }
  // With gamma = π/2 this gives angle1 = phi + π/2 and angle2 = phi − π/2; the two always differ
  // by 2π − 2 gamma.
  angle1 = phi + kPi - gamma;
  angle2 = phi + gamma - kPi;
}
