#include "fitting/KhpMarkerFitError.h"

#include <cmath>
#include <cstdint>

#include "analysis/KtActiveSet.h"
#include "analysis/KtMarkerRecord.h"
#include "analysis/KtVectorN.h"
#include "fitting/KpBone.h"

namespace {

constexpr double kHalfPi = 1.5707963267948966;

// out = p · R.
inline KtVector3d rowTimes(const KtVector3d& p, const KtMatrix3d& r) {
  const double* m = r.m;
  return KtVector3d(p.x * m[0] + p.y * m[3] + p.z * m[6], p.x * m[1] + p.y * m[4] + p.z * m[7],
                    p.x * m[2] + p.y * m[5] + p.z * m[8]);
}

// out = A · B.
inline void multiply(KtMatrix3d& out, const KtMatrix3d& a, const KtMatrix3d& b) {
  for (int i = 0; i < 3; ++i) {
    const double* ra = a.m + 3 * i;
    for (int j = 0; j < 3; ++j) out.m[3 * i + j] = ra[0] * b.m[j] + ra[1] * b.m[3 + j] + ra[2] * b.m[6 + j];
  }
}

inline double dot(const KtVector3d& a, const KtVector3d& b) { return KtVector3d::dot(a, b); }
inline double distance2(const KtVector3d& a, const KtVector3d& b) {
  KtVector3d d = a - b;
  return dot(d, d);
}

// The foot of q on the ray: point + direction · ((q − point) · direction).
inline KtVector3d project(const KtRay& ray, const KtVector3d& q) {
  return ray.point + ray.unitDirection * dot(q - ray.point, ray.unitDirection);
}

inline bool isPositionMarker(uint32_t type) {
  return type <= kMarkerArtificial || (type >= kMarkerOneGlobalComponent && type <= kMarkerGenerated);
}
inline bool isDirectionMarker(uint32_t type) {
  return type == kMarkerGlobalDirection || type == kMarkerDirectionPair;
}
inline bool isRealWithRays(const KtMarkerRecord* r) { return r->type == kMarkerReal && r->rayCount != 0; }
inline uint32_t rayCountOf(const KtMarkerRecord* r) {
  return r->rayCount < uint32_t(KtMarkerRecord::kMaxRays) ? r->rayCount : uint32_t(KtMarkerRecord::kMaxRays);
}

// World pose of b from its parent (the head when it has none) and its records,
// each rotation with one sine and the quadrant cosine.
inline void poseBone(KpBone* b, const KpBone* head, const KtVectorN& x) {
  const KtPose& p = (b->parent ? b->parent : head)->world;
  KtVector3d t = rowTimes(b->local.translation, p.rotation) + p.translation;
  KtMatrix3d r;
  if (b->local.hasRotation)
    multiply(r, b->local.rotation, p.rotation);
  else
    r = p.rotation;
  for (const KtDofAxis* record = b->dofs; record; record = record->next) {
    int32_t a = record->axis;
    if (a < 0 || a > 2) continue;
    double v = KpDofValue(*record, x);
    if (record->kind == KtDofAxis::kRotate) {
      double s = std::sin(v);
      KpRotateRows(r, a, KhpQuadrantCosine(v, s), s);
    } else {
      t += r.row(a) * v;
    }
  }
  b->world.rotation = r;
  b->world.translation = t;
  b->world.hasRotation = 1;
}

// The predicted position of a marker on the posed bone b; false for the types
// that get none.
inline bool predict(KtMarkerRecord* m, const KpBone* b, const KtVectorN& x) {
  const KtPose& w = b->world;
  if (isDirectionMarker(m->type)) {
    m->world = rowTimes(m->localCoordinates, w.rotation);
    return true;
  }
  if (!isPositionMarker(m->type)) return false;
  KtVector3d p = m->localCoordinates;
  if (b->bodyType & 3) {
    const KtVector3d& a = b->axis;
    double along = dot(p, a);
    KtVector3d q = p;
    if (b->bodyType & 1) {
      double theta = along / b->foreArmLength * x.variable(b->twistVariable);
      double c = std::cos(theta), s = std::sin(theta);
      q = p * c + KtVector3d::cross(a, p) * s + a * (along * (1 - c));
    }
    // The stretch works on the undeformed point and wins over the twist.
    if (b->bodyType & 2) q = p + a * (along / b->stretchLength * x.variable(b->stretchVariable));
    p = q;
  }
  m->world = rowTimes(p, w.rotation) + w.translation;
  return true;
}

// Family B: a Real marker observed by one ray is measured at the foot of its
// prediction on the ray; with a pair, at the weighted mean of both members' feet.
void measureOneRay(KtMarkerRecord* m) {
  KtMarkerRecord* observed;
  if (m->type == kMarkerReal && m->rayCount == 1)
    observed = m;
  else if (m->type == kMarkerDouble && m->pair && m->pair->type == kMarkerReal && m->pair->rayCount == 1)
    observed = m->pair;
  else
    return;
  KtVector3d foot = project(observed->rays[0], m->world);
  KtMarkerRecord* pair = m->pair;
  if (!pair) {
    observed->measured = foot;
  } else if (m->weight > 0) {
    observed->measured = foot;
    pair->weight = -pair->weight;
  } else {
    double w = m->weight = -m->weight;
    double wp = pair->weight;
    observed->measured = (observed->measured * wp + foot * w) * (1 / (w + wp));
  }
}

// Σ c_k r_k / Σ c_k over the rays of r.
KtVector3d meanOfRayPoints(const KtMarkerRecord* r) {
  KtVector3d sum = KtVector3d::zeros();
  double weights = 0;
  for (uint32_t k = 0, n = rayCountOf(r); k < n; ++k) {
    sum += r->rayPoints[k] * r->rays[k].weight;
    weights += r->rays[k].weight;
  }
  return sum * (1 / weights);
}

// Family A: every ray of an observed Real marker gets the foot of the
// prediction as its point; with a pair the points become the weighted means of
// both members' feet, each keeping the weight of the record that made it.
void measureRays(KtMarkerRecord* m) {
  KtMarkerRecord* observed;
  if (isRealWithRays(m))
    observed = m;
  else if (m->type == kMarkerDouble && m->pair && isRealWithRays(m->pair))
    observed = m->pair;
  else
    return;
  uint32_t n = rayCountOf(observed);
  KtMarkerRecord* pair = m->pair;
  if (!pair || m->weight > 0) {
    for (uint32_t k = 0; k < n; ++k) observed->rayPoints[k] = project(observed->rays[k], m->world);
    if (!pair)
      observed->measured = meanOfRayPoints(observed);
    else
      pair->weight = -pair->weight;
    return;
  }
  double w = m->weight = -m->weight;
  double wp = pair->weight;
  for (uint32_t k = 0; k < n; ++k) {
    double b = observed->rayWeights[k];
    KtVector3d foot = project(observed->rays[k], m->world);
    KtVector3d& point = observed->rayPoints[k];
    if (observed == m) {
      double a = b * wp / w;
      point = (point * a + foot * b) * (1 / (a + b));
    } else {
      double a = w * b / wp;
      point = (point * b + foot * a) * (1 / (a + b));
    }
  }
  observed->measured = meanOfRayPoints(observed);
}

struct Sums {
  double sum = 0;
  double weight = 0;
  void add(double w, const KtVector3d& p, const KtVector3d& target) {
    weight += w;
    sum += w * distance2(p, target);
  }
  // Family A: the per-ray points of r with their per-ray weights.
  void addRays(const KtMarkerRecord* r, const KtVector3d& p) {
    for (uint32_t k = 0, n = rayCountOf(r); k < n; ++k) add(r->rayWeights[k], p, r->rayPoints[k]);
  }
  // A member of a pair without rays: the first visited flips the other's
  // weight, the second flips its own back and scores the pair.
  void addPair(KtMarkerRecord* m, KtMarkerRecord* pair) {
    if (m->weight > 0) {
      pair->weight = -pair->weight;
    } else if (m->weight < 0) {
      m->weight = -m->weight;
      add(pair->weight + m->weight, m->world, pair->world);
    }
  }
  void addComponent(double w, const KtVector3d& p, const KtVector3d& target, const KtVector3d& d) {
    double e = dot(target - p, d);
    weight += w / 3;
    sum += w * e * e;
  }
};

// The contribution of one marker taking part.
template <bool kFamilyA>
void score(KtMarkerRecord* m, Sums& s) {
  const KtVector3d& p = m->world;
  double w = m->weight;
  KtMarkerRecord* pair = m->pair;
  switch (m->type) {
    case kMarkerReal:
      if (m->rayCount != 0) {
        if (kFamilyA)
          s.addRays(m, p);
        else
          s.add(m->rayCount == 1 ? w * m->rays[0].weight : w, p, m->measured);
      } else if (pair) {
        s.addPair(m, pair);
      }
      break;
    case kMarkerFixed:
      s.add(w, p, m->measured);
      break;
    case kMarkerDouble:
    case kMarkerDuplicate:
      if (!pair) break;
      if (pair->type != kMarkerReal) {
        s.add(w, p, pair->measured);
      } else if (pair->rayCount == 0) {
        if (m->type == kMarkerDouble)
          s.addPair(m, pair);
        else
          s.add(w, p, pair->world);
      } else if (kFamilyA) {
        s.addRays(pair, p);
      } else {
        s.add(pair->rayCount == 1 ? w * pair->rays[0].weight : w, p, pair->measured);
      }
      break;
    case kMarkerArtificial:
      // The ray count serves as the mode word of the pair.
      if (m->rayCount == 0) {
        if (pair) pair->rayCount = 1;
      } else {
        m->rayCount = 0;
        if (pair) s.add(w, p, pair->world);
      }
      break;
    case kMarkerGlobalDirection:
      s.weight += w;
      s.sum += -w * dot(m->measured, p);
      break;
    case kMarkerDirectionPair:
      if (w <= 0) {
        m->weight = -w;
      } else if (pair) {
        double half = (w + pair->weight) * 0.5;
        pair->weight = -pair->weight;
        s.weight += half;
        s.sum += -half * dot(pair->world, p);
      }
      break;
    case kMarkerOneGlobalComponent: {
      const KtMarkerRecord* e = m->reference ? m->reference : m;
      if (kFamilyA) {
        if (e->type == kMarkerReal) {
          for (uint32_t k = 0, n = rayCountOf(e); k < n; ++k)
            s.addComponent(e->rays[k].weight * w / e->weight, p, e->rayPoints[k], m->direction);
        } else {
          s.addComponent(w, p, e->measured, m->direction);
        }
      } else if (e == m || e->type == kMarkerFixed || e->rayCount != 0) {
        double we = e->type == kMarkerReal && e->rayCount == 1 ? w * e->rays[0].weight : w;
        s.addComponent(we, p, e->measured, m->direction);
      }
      break;
    }
    case kMarkerGenerated:
      if (pair) s.add(w, p, pair->world);
      break;
    default:
      break;
  }
}

template <bool kFamilyA>
double markerFitError(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                      double boundWeight, double referenceWeight) {
  Sums s;
  if (root) {
    root->world = root->local;
    KpBone* last = root;
    for (KpBone* b = root->next; b; b = b->next) {
      last = b;
      if (!b->active) continue;
      poseBone(b, root, x);
      for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) {
        if (!predict(m, b, x)) continue;
        if (kFamilyA)
          measureRays(m);
        else
          measureOneRay(m);
      }
    }
    for (KpBone* b = last; b && b != root; b = b->prev) {
      if (!b->active) continue;
      for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) score<kFamilyA>(m, s);
    }
  }
  double error = s.weight != 0 ? s.sum / s.weight : s.sum;

  if (set.activeCount < 1) return error;
  uint32_t n = x.count;
  if (reference) {
    double sum = 0;
    for (int32_t k = 0; k < set.activeCount; ++k) {
      uint32_t i = uint32_t(set.order[k]);
      if (i >= n || i >= reference->count) continue;
      double d = x[i] - (*reference)[i];
      sum += set.value[i] * d * d;
    }
    error += referenceWeight * sum;
  }
  for (int32_t k = 0; k < set.activeCount; ++k) {
    uint32_t i = uint32_t(set.order[k]);
    if (i >= n) continue;
    double v = x[i], weight, bound;
    int32_t kind = set.boundKind[i];
    if ((kind == KtActiveSet::kBothBounds || kind == KtActiveSet::kLowerOnly) && set.lowerBound[i] > v) {
      weight = set.lowerState[i];
      bound = set.lowerBound[i];
    } else if ((kind == KtActiveSet::kBothBounds || kind == KtActiveSet::kUpperOnly) && v > set.upperBound[i]) {
      weight = set.upperState[i];
      bound = set.upperBound[i];
    } else {
      continue;
    }
    if (weight < 0) weight = boundWeight;
    error += weight * (v - bound) * (v - bound);
  }
  return error;
}

}  // namespace

double KhpQuadrantCosine(double angle, double sine) {
  double c = std::sqrt(1 - sine * sine);
  double k = std::floor(std::fabs(angle) / kHalfPi);
  // Bit 1 of k + 1: k is 1 or 2 modulo 4.
  double quadrant = k < 4.0e15 ? double(uint64_t(k) & 3) : std::fmod(k, 4.0);
  return quadrant == 1 || quadrant == 2 ? -c : c;
}

double KhpMarkerFitErrorB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                          double boundWeight, double referenceWeight) {
  return markerFitError<false>(root, x, set, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                          double boundWeight, double referenceWeight) {
  return markerFitError<true>(root, x, set, reference, boundWeight, referenceWeight);
}

void KhpPoseMarkers(KpBone* root, const KtVectorN& x) {
  if (!root) return;
  root->world = root->local;
  for (KpBone* b = root->next; b; b = b->next) {
    poseBone(b, root, x);
    for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) predict(m, b, x);
  }
}
