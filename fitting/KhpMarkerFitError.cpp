#include "fitting/KhpMarkerFitError.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <new>

#include "analysis_kit/KtVectorN.h"
#include "base/KtMessageStack.h"
#include "fitting/KpBone.h"
#include "fitting/KtActiveSet.h"
#include "fitting/KtMarkerRecord.h"

// One pass forward poses the bones and predicts the markers, one pass backward
// scores them. The value, gradient and second-order functions share both
// passes: a derivative policy adds its work beside the scoring and compiles
// away for the value functions, so all of them return the same value.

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
inline KtVector3d cross(const KtVector3d& a, const KtVector3d& b) { return KtVector3d::cross(a, b); }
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
// each rotation with one sine and the quadrant cosine. With kRecords every
// record also gets its world direction (and a rotation its moment about the
// origin); a record with an axis code outside 0-2 moves nothing and gets zeros.
template <bool kRecords>
inline void poseBone(KpBone* b, const KpBone* head, const KtVectorN& x) {
  const KtPose& p = (b->parent ? b->parent : head)->world;
  KtVector3d t = rowTimes(b->local.translation, p.rotation) + p.translation;
  KtMatrix3d r;
  if (b->local.hasRotation)
    multiply(r, b->local.rotation, p.rotation);
  else
    r = p.rotation;
  for (KtDofAxis* record = b->dofs; record; record = record->next) {
    int32_t a = record->axis;
    if (a < 0 || a > 2) {
      if (kRecords) record->direction = record->moment = KtVector3d::zeros();
      continue;
    }
    double v = KpDofValue(*record, x);
    if (record->kind == KtDofAxis::kRotate) {
      double s = std::sin(v);
      KpRotateRows(r, a, KhpQuadrantCosine(v, s), s);
      if (kRecords) {
        record->direction = r.row(a);
        record->moment = cross(t, record->direction);
      }
    } else {
      t += r.row(a) * v;
      if (kRecords) record->direction = r.row(a);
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
      q = p * c + cross(a, p) * s + a * (along * (1 - c));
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
  // The component of target − p along d; answers it.
  double addComponent(double w, const KtVector3d& p, const KtVector3d& target, const KtVector3d& d) {
    double e = dot(target - p, d);
    weight += w / 3;
    sum += w * e * e;
    return e;
  }
};

// The value functions: no derivative work.
struct NoDerivatives {
  static constexpr bool kOn = false;
  static constexpr bool kSecondOrder = false;
};

// The derivative work of the gradient (kSecondOrder false) and second-order
// functions: the gradient on the half scale, the bone whose markers are being
// scored, the twist and stretch derivatives of the marker at hand, and the
// column records of the second-order matrix.
template <bool kHessian>
struct Derivatives {
  static constexpr bool kOn = true;
  static constexpr bool kSecondOrder = kHessian;

  Derivatives(KtVectorN& g, double** m, const KtVectorN& values) : gradient(g), matrix(m), x(values) {}

  KtVectorN& gradient;
  double** matrix;
  const KtVectorN& x;
  KpBone* bone = nullptr;
  KtVector3d twist = KtVector3d::zeros();
  KtVector3d stretch = KtVector3d::zeros();
  bool hasTwist = false;
  bool hasStretch = false;
  // Columns: counted in the posing pass, made in the backward pass.
  std::unique_ptr<KhpHessianColumn[]> columns;
  uint32_t columnCount = 0;
  uint32_t columnsUsed = 0;

  bool inRange(int64_t v) const { return v >= 1 && uint64_t(v) <= gradient.count; }
  void addTo(int64_t v, double amount) {
    if (inRange(v)) gradient[uint32_t(v - 1)] += amount;
  }

  // Every bone of the list, posed or not: an empty column list, so that no
  // list of an earlier evaluation is ever reached.
  void reach(KpBone* b) {
    if (kHessian) b->columnHead = b->columnTail = nullptr;
  }

  // Posing pass, before the records of b.
  void startPosing(KpBone* b) {
    b->force = b->moment = KtVector3d::zeros();
    if (!kHessian) return;
    b->weightSum = b->measuredDotPointSum = 0;
    b->pointSum = b->measuredSum = KtVector3d::zeros();
    for (KtVector3d& row : b->pointMeasuredSum) row = KtVector3d::zeros();
    for (const KtDofAxis* r = b->dofs; r; r = r->next) {
      if (r->var >= 1)
        columnCount += 1;
      else if (r->var < -1)
        columnCount += uint32_t(r->termCount());
    }
  }

  // Between the passes: room for every column of this evaluation.
  void startScoring() {
    if (!kHessian || !matrix || columnCount == 0) return;
    columns.reset(new (std::nothrow) KhpHessianColumn[columnCount]);
    if (!columns)
      KtGlobalMessages().pushError("Unable to allocate %u columns of the second-order matrix.", columnCount);
  }

  // The twist and stretch derivatives of m's predicted point on the posed bone.
  void startMarker(const KtMarkerRecord* m) {
    hasTwist = hasStretch = false;
    uint32_t type = bone->bodyType;
    if (!(type & 3) || !isPositionMarker(m->type)) return;
    const KtVector3d& p = m->localCoordinates;
    const KtVector3d& a = bone->axis;
    const KtMatrix3d& r = bone->world.rotation;
    double along = dot(p, a);
    if (type & 2) {
      hasStretch = true;
      stretch = rowTimes(a * (along / bone->stretchLength), r);
    }
    if (type & 1) {
      hasTwist = true;
      if (type & 2) {
        // The stretch alone places the point: the twist does not move it.
        twist = KtVector3d::zeros();
      } else {
        double s = along / bone->foreArmLength;
        double theta = s * x.variable(bone->twistVariable);
        double c = std::cos(theta), sn = std::sin(theta);
        KtVector3d twisted = p * c + cross(a, p) * sn + a * (along * (1 - c));
        twist = rowTimes(cross(a, twisted) * s, r);
      }
    }
  }

  // g, the derivative of a term by the predicted point, moves the bone's
  // twist and stretch variables and adds to its force and moment.
  void apply(const KtVector3d& g, const KtVector3d& lever) {
    if (hasTwist) addTo(bone->twistVariable, dot(g, twist));
    if (hasStretch) addTo(bone->stretchVariable, dot(g, stretch));
    bone->force += g;
    bone->moment += cross(lever, g);
  }
  void rotateOnly(const KtVector3d& g, const KtVector3d& lever) { bone->moment += cross(lever, g); }

  // The half derivative of the point term u·|p − target|².
  void point(const KtVector3d& p, double u, const KtVector3d& target) { apply((p - target) * u, target); }

  // A second-order sum feed from a point term.
  void feed(double u, const KtVector3d& p, const KtVector3d& target) {
    if (!kHessian) return;
    bone->weightSum += u;
    bone->measuredDotPointSum += u * dot(target, p);
    bone->pointSum += p * u;
    bone->measuredSum += target * u;
    bone->pointMeasuredSum[0] += target * (u * p.x);
    bone->pointMeasuredSum[1] += target * (u * p.y);
    bone->pointMeasuredSum[2] += target * (u * p.z);
  }

  // Family B: the component terms of o's dependents measure against o's
  // measured point, the foot of a prediction on o's ray; ratio is the share of
  // the visited record's prediction in it and c the weight of o's ray.
  void pushOneRay(const KtMarkerRecord* o, double ratio, double c, const KtVector3d& p) {
    const KtVector3d& u = o->rays[0].unitDirection;
    for (const KtMarkerRecordNode* node = o->dependents; node; node = node->next) {
      const KtMarkerRecord* l = node->record;
      if (!l || !l->takingPart) continue;
      const KtVector3d& d = l->direction;
      double f = ratio * (l->weight * c) * dot(o->measured - l->world, d) * dot(d, u);
      apply(u * f, p);
    }
  }
  // Family A, ray k of o: its per-ray point, with the weight of the ray over o's.
  void pushRay(const KtMarkerRecord* o, uint32_t k, double ratio, const KtVector3d& p) {
    const KtRay& ray = o->rays[k];
    const KtVector3d& u = ray.unitDirection;
    for (const KtMarkerRecordNode* node = o->dependents; node; node = node->next) {
      const KtMarkerRecord* l = node->record;
      if (!l || !l->takingPart) continue;
      const KtVector3d& d = l->direction;
      double omega = l->weight * ray.weight / o->weight;
      double f = ratio * omega * dot(o->rayPoints[k] - l->world, d) * (dot(d, u) / dot(u, u));
      apply(u * f, p);
    }
  }

  // Backward pass, after b's markers: every record reads its derivative off
  // b's force and moment; then b's sums go to its parent.
  void finishBone(KpBone* b) {
    for (const KtDofAxis* r = b->dofs; r; r = r->next) {
      bool rotation = r->kind == KtDofAxis::kRotate;
      const KtVector3d& a = r->direction;
      const KtVector3d& k = r->moment;
      double s = rotation ? dot(a, b->moment) + dot(k, b->force) : dot(a, b->force);
      if (r->var >= 1) {
        addTo(r->var, s);
        column(b, r, r->var, 1.0);
      } else if (r->var < -1 && r->termIds && r->coefficients) {
        for (int64_t i = 1, n = r->termCount(); i <= n; ++i) {
          addTo(r->termIds[i - 1], r->coefficients[i] * s);
          column(b, r, r->termIds[i - 1], r->coefficients[i]);
        }
      }
    }
    KpBone* parent = b->parent;
    if (!parent) return;
    parent->force += b->force;
    parent->moment += b->moment;
    if (!kHessian) return;
    parent->weightSum += b->weightSum;
    parent->measuredDotPointSum += b->measuredDotPointSum;
    parent->pointSum += b->pointSum;
    parent->measuredSum += b->measuredSum;
    for (int j = 0; j < 3; ++j) parent->pointMeasuredSum[j] += b->pointMeasuredSum[j];
    if (!b->columnHead) return;
    if (!parent->columnHead)
      parent->columnHead = b->columnHead;
    else
      parent->columnTail->next = b->columnHead;
    parent->columnTail = b->columnTail;
  }

  // A column of record r for variable v with factor: its force and moment
  // from b's sums, put first in b's list, then one matrix entry against every
  // column of the list.
  void column(KpBone* b, const KtDofAxis* r, int64_t v, double factor) {
    if (!kHessian || !columns || !inRange(v) || columnsUsed >= columnCount) return;
    KhpHessianColumn* c = &columns[columnsUsed++];
    bool rotation = r->kind == KtDofAxis::kRotate;
    const KtVector3d& a = r->direction;
    const KtVector3d& k = r->moment;
    c->variable = uint32_t(v);
    if (rotation) {
      KtVector3d projected(dot(b->pointMeasuredSum[0], a), dot(b->pointMeasuredSum[1], a),
                           dot(b->pointMeasuredSum[2], a));
      c->force = k * b->weightSum + cross(a, b->pointSum);
      c->moment = cross(b->measuredSum, k) - projected + a * b->measuredDotPointSum;
    } else {
      c->force = a * b->weightSum;
      c->moment = cross(b->measuredSum, a);
    }
    c->force = c->force * factor;
    c->moment = c->moment * factor;
    c->next = b->columnHead;
    b->columnHead = c;
    if (!b->columnTail) b->columnTail = c;
    double* row = matrix[v - 1];
    for (const KhpHessianColumn* e = b->columnHead; e; e = e->next) {
      double entry = rotation ? dot(e->force, k) + dot(e->moment, a) : dot(e->force, a);
      row[e->variable - 1] += factor * entry;
    }
  }

  // The mean over the weight sum.
  void divide(double sumW) {
    if (sumW == 0) return;
    gradient.scale(1 / sumW);
    if (!kHessian || !matrix) return;
    uint32_t n = gradient.count;
    for (uint32_t i = 0; i < n; ++i) {
      for (uint32_t j = i + 1; j < n; ++j) matrix[i][j] = matrix[j][i] = (matrix[i][j] + matrix[j][i]) / sumW;
      matrix[i][i] = matrix[i][i] / sumW;
    }
  }

  // A penalty ω·e² on variable i adds ω·e to the gradient and ω to the diagonal.
  void penalty(uint32_t i, double weight, double e) {
    if (i >= gradient.count) return;
    gradient[i] += weight * e;
    if (kHessian && matrix) matrix[i][i] += weight;
  }

  // Inactive variables: gradient 0, and a unit row and column of the matrix.
  void clearInactive(const KtActiveSet& set) {
    uint32_t n = gradient.count;
    for (uint32_t i = 0; i < n; ++i) {
      if (int64_t(i) < set.n && set.active[i]) continue;
      gradient[i] = 0;
      if (!kHessian || !matrix) continue;
      for (uint32_t j = 0; j < n; ++j) matrix[i][j] = matrix[j][i] = 0;
      matrix[i][i] = 1.0;
    }
  }
};

// A member of a pair without rays: the first visited flips the other's
// weight, the second flips its own back and scores the pair. Both move by the
// pair term.
template <class D>
void scorePair(KtMarkerRecord* m, KtMarkerRecord* pair, Sums& s, D& d) {
  if (m->weight > 0) {
    if constexpr (D::kOn) d.point(m->world, m->weight + pair->weight, pair->world);
    pair->weight = -pair->weight;
  } else if (m->weight < 0) {
    m->weight = -m->weight;
    if constexpr (D::kOn) d.point(m->world, m->weight + pair->weight, pair->world);
    s.add(pair->weight + m->weight, m->world, pair->world);
  }
}

// A point term u·|p − target|²; kFeeds marks the terms of the second-order sums.
template <bool kFeeds = false, class D>
inline void scorePoint(const KtVector3d& p, double u, const KtVector3d& target, Sums& s, D& d) {
  s.add(u, p, target);
  if constexpr (D::kOn) {
    d.point(p, u, target);
    if (kFeeds) d.feed(u, p, target);
  }
}

// Terms against the per-ray points of the observed Real record o (family A):
// each with its per-ray weight, then the pushes of ray k at ratio.
template <class D>
void scoreRays(const KtMarkerRecord* o, const KtVector3d& p, double ratio, Sums& s, D& d) {
  for (uint32_t k = 0, n = rayCountOf(o); k < n; ++k) {
    scorePoint(p, o->rayWeights[k], o->rayPoints[k], s, d);
    if constexpr (D::kOn) d.pushRay(o, k, ratio, p);
  }
}

// A Double or Duplicate against its Real partner q with rays.
template <bool kFamilyA, class D>
void scoreAgainstObserved(KtMarkerRecord* m, KtMarkerRecord* q, Sums& s, D& d) {
  double w = m->weight;
  double ratio = w / (w + q->weight);
  if (kFamilyA) {
    scoreRays(q, m->world, ratio, s, d);
    return;
  }
  if constexpr (D::kOn) {
    if (q->rayCount == 1) d.pushOneRay(q, ratio, q->rays[0].weight, m->world);
  }
  scorePoint(m->world, q->rayCount == 1 ? w * q->rays[0].weight : w, q->measured, s, d);
}

// The contribution of one marker taking part.
template <bool kFamilyA, class D>
void score(KtMarkerRecord* m, Sums& s, D& d) {
  if constexpr (D::kOn) d.startMarker(m);
  const KtVector3d& p = m->world;
  double w = m->weight;
  KtMarkerRecord* pair = m->pair;
  switch (m->type) {
    case kMarkerReal:
      if (m->rayCount != 0) {
        double ratio = pair ? w / (w + pair->weight) : 1.0;
        if (kFamilyA) {
          scoreRays(m, p, ratio, s, d);
        } else {
          if constexpr (D::kOn) {
            if (m->rayCount == 1) d.pushOneRay(m, ratio, m->rays[0].weight, p);
          }
          scorePoint<true>(p, m->rayCount == 1 ? w * m->rays[0].weight : w, m->measured, s, d);
        }
      } else if (pair) {
        scorePair(m, pair, s, d);
      }
      break;
    case kMarkerFixed:
      scorePoint(p, w, m->measured, s, d);
      break;
    case kMarkerDouble:
    case kMarkerDuplicate:
      if (!pair) break;
      if (pair->type != kMarkerReal) {
        scorePoint(p, w, pair->measured, s, d);
      } else if (pair->rayCount == 0) {
        if (m->type == kMarkerDouble)
          scorePair(m, pair, s, d);
        else
          scorePoint(p, w, pair->world, s, d);
      } else {
        scoreAgainstObserved<kFamilyA>(m, pair, s, d);
      }
      break;
    case kMarkerArtificial:
      // The ray count serves as the mode word of the pair; the member that
      // scores the pair does it with its own weight, and both move by it.
      if (m->rayCount == 0) {
        if (pair) {
          pair->rayCount = 1;
          if constexpr (D::kOn) d.point(p, pair->weight, pair->world);
        }
      } else {
        m->rayCount = 0;
        if (pair) scorePoint(p, w, pair->world, s, d);
      }
      break;
    case kMarkerGlobalDirection:
      s.weight += w;
      s.sum += -w * dot(m->measured, p);
      if constexpr (D::kOn) d.rotateOnly(p * (w * 0.5), m->measured);
      break;
    case kMarkerDirectionPair:
      if (w <= 0) {
        m->weight = -w;
        if constexpr (D::kOn) {
          if (pair) d.rotateOnly(p * ((m->weight + pair->weight) * 0.25), pair->world);
        }
      } else if (pair) {
        double half = (w + pair->weight) * 0.5;
        if constexpr (D::kOn) d.rotateOnly(p * (half * 0.5), pair->world);
        pair->weight = -pair->weight;
        s.weight += half;
        s.sum += -half * dot(pair->world, p);
      }
      break;
    case kMarkerOneGlobalComponent: {
      const KtMarkerRecord* e = m->reference ? m->reference : m;
      const KtVector3d& dir = m->direction;
      if (kFamilyA) {
        if (e->type == kMarkerReal) {
          for (uint32_t k = 0, n = rayCountOf(e); k < n; ++k) {
            double u = e->rays[k].weight * w / e->weight;
            double along = s.addComponent(u, p, e->rayPoints[k], dir);
            if constexpr (D::kOn) d.apply(dir * (-u * along), p);
          }
        } else {
          double along = s.addComponent(w, p, e->measured, dir);
          if constexpr (D::kOn) d.apply(dir * (-w * along), p);
        }
      } else if (e == m || e->type == kMarkerFixed || e->rayCount != 0) {
        double we = e->type == kMarkerReal && e->rayCount == 1 ? w * e->rays[0].weight : w;
        double along = s.addComponent(we, p, e->measured, dir);
        if constexpr (D::kOn) d.apply(dir * (-we * along), p);
      }
      break;
    }
    case kMarkerGenerated:
      if (pair) scorePoint(p, w, pair->world, s, d);
      break;
    default:
      break;
  }
}

template <bool kFamilyA, class D>
double markerFitError(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                      double boundWeight, double referenceWeight, D& d) {
  Sums s;
  if (root) {
    root->world = root->local;
    if constexpr (D::kOn) d.reach(root);
    KpBone* last = root;
    for (KpBone* b = root->next; b; b = b->next) {
      last = b;
      if constexpr (D::kOn) d.reach(b);
      if (!b->active) continue;
      if constexpr (D::kOn) d.startPosing(b);
      poseBone<D::kOn>(b, root, x);
      for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) {
        if (!predict(m, b, x)) continue;
        if (kFamilyA)
          measureRays(m);
        else
          measureOneRay(m);
      }
    }
    if constexpr (D::kOn) d.startScoring();
    for (KpBone* b = last; b && b != root; b = b->prev) {
      if (!b->active) continue;
      if constexpr (D::kOn) d.bone = b;
      for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) score<kFamilyA>(m, s, d);
      if constexpr (D::kOn) d.finishBone(b);
    }
  }
  double error = s.weight != 0 ? s.sum / s.weight : s.sum;
  if constexpr (D::kOn) d.divide(s.weight);

  if (set.activeCount >= 1) {
    uint32_t n = x.count;
    if (reference) {
      double sum = 0;
      for (int32_t k = 0; k < set.activeCount; ++k) {
        uint32_t i = uint32_t(set.order[k]);
        if (i >= n || i >= reference->count) continue;
        double e = x[i] - (*reference)[i];
        sum += set.value[i] * e * e;
        if constexpr (D::kOn) d.penalty(i, referenceWeight * set.value[i], e);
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
      if constexpr (D::kOn) d.penalty(i, weight, v - bound);
    }
  }
  if constexpr (D::kOn) d.clearInactive(set);
  return error;
}

template <bool kFamilyA>
double valueOf(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
               double boundWeight, double referenceWeight) {
  NoDerivatives none;
  return markerFitError<kFamilyA>(root, x, set, reference, boundWeight, referenceWeight, none);
}

template <bool kFamilyA, bool kHessian>
double derivativesOf(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                     double** matrix, const KtVectorN* reference, double boundWeight, double referenceWeight) {
  for (uint32_t i = 0; i < gradient.count; ++i) gradient[i] = 0;
  if (kHessian && matrix)
    for (uint32_t i = 0; i < gradient.count; ++i)
      for (uint32_t j = 0; j < gradient.count; ++j) matrix[i][j] = 0;
  Derivatives<kHessian> d(gradient, matrix, x);
  return markerFitError<kFamilyA>(root, x, set, reference, boundWeight, referenceWeight, d);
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
  return valueOf<false>(root, x, set, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, const KtVectorN* reference,
                          double boundWeight, double referenceWeight) {
  return valueOf<true>(root, x, set, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorGradientB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                  const KtVectorN* reference, double boundWeight, double referenceWeight) {
  return derivativesOf<false, false>(root, x, set, gradient, nullptr, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorGradientA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                  const KtVectorN* reference, double boundWeight, double referenceWeight) {
  return derivativesOf<true, false>(root, x, set, gradient, nullptr, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorHessianB(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                 double** matrix, const KtVectorN* reference, double boundWeight,
                                 double referenceWeight) {
  return derivativesOf<false, true>(root, x, set, gradient, matrix, reference, boundWeight, referenceWeight);
}

double KhpMarkerFitErrorHessianA(KpBone* root, const KtVectorN& x, const KtActiveSet& set, KtVectorN& gradient,
                                 double** matrix, const KtVectorN* reference, double boundWeight,
                                 double referenceWeight) {
  return derivativesOf<true, true>(root, x, set, gradient, matrix, reference, boundWeight, referenceWeight);
}

void KhpPoseMarkers(KpBone* root, const KtVectorN& x) {
  if (!root) return;
  root->world = root->local;
  for (KpBone* b = root->next; b; b = b->next) {
    poseBone<false>(b, root, x);
    for (KtMarkerRecord* m = b->fitMarkers; m; m = m->nextTakingPart) predict(m, b, x);
  }
}
