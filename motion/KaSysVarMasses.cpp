// Mass weights of system variables from the body tree and the mapping.

#include "motion/KaSysVarMasses.h"

#include <cfloat>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "modelfile/KaModel.h"
#include "modelfile/KaVertexVisitor.h"

namespace {

float bodyMass(KaModel& model, const KaBody& body) {
  // The extremes start inverted so that the first fmin and fmax take the first box as it is.
  float minX = FLT_MAX, minY = FLT_MAX, minZ = FLT_MAX;
  float maxX = -FLT_MAX, maxY = -FLT_MAX, maxZ = -FLT_MAX;
  if (body.hasGeometry()) {
    KaBodyBoundingBox(model, body, minX, maxX, minY, maxY, minZ, maxZ);
  } else {
    bool hasBones = false;
    // Null bones are skipped. The box becomes the union of all the bone boxes.
    for (const KaBone* bone : body.bones) {
      if (!bone) continue;
      hasBones = true;
      float x0 = FLT_MAX, x1 = -FLT_MAX, y0 = FLT_MAX, y1 = -FLT_MAX, z0 = FLT_MAX, z1 = -FLT_MAX;
      KaBone::boundingBox(*bone, x0, x1, y0, y1, z0, z1, 4, 0.15f);
      minX = std::fmin(minX, x0);
      maxX = std::fmax(maxX, x1);
      minY = std::fmin(minY, y0);
      maxY = std::fmax(maxY, y1);
      minZ = std::fmin(minZ, z0);
      maxZ = std::fmax(maxZ, z1);
    }
    if (!hasBones) return 1.0f;
  }
  // For example, a box of 2 × 1 × 0.5 gives a mass of 1.0.
  return (maxX - minX) * (maxY - minY) * (maxZ - minZ);
}

// Body id -> index of its first record.
std::map<int, int> firstRecords(const KtDArray<KaBodyMass>& masses) {
  std::map<int, int> first;
  // Walking backwards writes the lowest index last, so for duplicate ids the first record wins.
  // Records with ids [3, 5, 3] map 3 to 0.
  for (int i = masses.count() - 1; i >= 0; --i) first[masses[i].bodyId] = i;
  return first;
}

// Adds |coefficient| × mass to the weight of the id, when it has one.
void addWeight(KtDArray<float>& weights, int id, double coefficient, float mass) {
  // System variable ids are 1-based. Id 0 and ids beyond the weights add nothing.
  if (id < 1 || id > weights.count()) return;
  // The coefficient's sign is dropped, so coefficient -0.5 with mass 4 adds 2.
  weights[id - 1] = float(double(weights[id - 1]) + std::fabs(coefficient) * double(mass));
}

}  // namespace

void KaComputeSysVarMasses(KtDArray<float>& weights, KaModel& model, const KaUnlockedMapping& mapping) {
  KtDArray<KaBodyMass> masses;
  // Body 0 gets no record of its own mass.
  for (const KaBody* b : model.bodies) {
    if (!b || b->id() == 0) continue;
    KaBodyMass record;
    record.bodyId = b->id();
    record.mass = bodyMass(model, *b);
    masses.append(record);
  }
  // Without a body 0 nothing is summed, and each record keeps the body's own mass.
  if (const KaBody* root = model.body(0)) KaAccumulateBodyMasses(masses, *root);
  KaDistributeBodyMasses(weights, masses, mapping);
}

float KaAccumulateBodyMasses(KtDArray<KaBodyMass>& masses, const KaBody& body) {
  // The index is built before any mass changes. Only the first record of an id is updated.
  const std::map<int, int> firstRecord = firstRecords(masses);
  // Post-order without recursion: a body's sum is final once all its children
  // are done. Each body is entered once, so a cycle in the links ends.
  struct Entry {
    const KaBodyObj* body;
    // Index of the next child to visit.
    int nextChild;
    // The summed subtree masses of the children already finished.
    float sum;
  };
  // A body reached through a second parent is counted only under the first.
  std::set<const KaBodyObj*> seen{&body};
  std::vector<Entry> stack{{&body, 0, 0.0f}};
  float result = 0.0f;
  while (!stack.empty()) {
    // top is used only before push_back, which can move the stack's entries.
    Entry& top = stack.back();
    if (top.nextChild < top.body->childCount()) {
      const KaBodyObj* child = top.body->child(top.nextChild++);
      if (child && seen.insert(child).second) stack.push_back({child, 0, 0.0f});
      continue;
    }
    float sum = top.sum;
    int id = top.body->id();
    if (id != 0) {
      auto r = firstRecord.find(id);
      // A body without a record adds nothing of its own but still passes its children's sum
      // upward. For example, root 0 → body 1 (mass 2) → body 2 (mass 3) sets record 2 to 3 and
      // record 1 to 5, and returns 5.
      if (r != firstRecord.end()) {
        sum += masses[r->second].mass;
        masses[r->second].mass = sum;
      }
    }
    stack.pop_back();
    if (stack.empty())
      result = sum;
    else
      stack.back().sum += sum;
  }
  return result;
}

void KaDistributeBodyMasses(KtDArray<float>& weights, const KtDArray<KaBodyMass>& masses,
                            const KaUnlockedMapping& mapping) {
  int old = weights.count();
  // A negative count of system variables is treated as 0.
  int n = mapping.numSysVars() > 0 ? mapping.numSysVars() : 0;
  weights.resize(n);
  for (int i = old; i < n; ++i) weights[i] = 0.0f;
  const std::map<int, int> firstRecord = firstRecords(masses);
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping.bodyMaps()); !c.atEnd(); c.next()) {
    const KaUnlockedBodyMap* map = c.item();
    if (!map) continue;
    auto record = firstRecord.find(map->bodyId());
    // A body map without a record carries mass 0, so its transforms add nothing.
    float mass = record == firstRecord.end() ? 0.0f : masses[record->second].mass;
    for (KtListReadCursor<KaUnlockedTransform*> t(&map->transforms()); !t.atEnd(); t.next()) {
      const KaUnlockedTransform* transform = t.item();
      if (!transform) continue;
      if (const KaSysVarComb* comb = transform->combination()) {
        for (int k = 0; k < comb->termCount(); ++k) addWeight(weights, comb->ids()[k], comb->coefficients()[k], mass);
      } else if (transform->sysVarId() != 0) {
        addWeight(weights, transform->sysVarId(), 1.0, mass);
      }
    }
  }
}
