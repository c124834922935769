/*
 * Gives one body record value semantics. Copies take every field except magic: each new record
 * starts with kMagic, and the destructor zeroes it. The system-variable ids are gathered, sorted
 * and deduplicated on every call, and usesSysVar searches that sorted list.
 */
#include "defs/KhPDDBodyMap.h"

#include <algorithm>

// order starts as six zeros and mappings as six default mappings; setTransformMap and setMapping
// check their index against the latter.
KhPDDBodyMap::KhPDDBodyMap() : order(kTransformCount, 0), mappings(kTransformCount) {}

KhPDDBodyMap::KhPDDBodyMap(const KhPDDBodyMap& other)
    : name(other.name),
      parent(other.parent),
      id(other.id),
      type(other.type),
      order(other.order),
      mappings(other.mappings),
      typeOneVar(other.typeOneVar),
      typeTwoVar(other.typeTwoVar) {}

KhPDDBodyMap& KhPDDBodyMap::operator=(const KhPDDBodyMap& other) {
  if (this == &other) return *this;
  name = other.name;
  parent = other.parent;
  id = other.id;
  type = other.type;
  typeOneVar = other.typeOneVar;
  typeTwoVar = other.typeTwoVar;
  order = other.order;
  mappings = other.mappings;
  return *this;
}

KhPDDBodyMap::~KhPDDBodyMap() {
  mappings.clear();
  order.clear();
  magic = 0;
}

bool KhPDDBodyMap::operator==(const KhPDDBodyMap& other) const {
  if (name != other.name || parent != other.parent || id != other.id || type != other.type ||
      typeOneVar != other.typeOneVar || mappings.count() != other.mappings.count())
    return false;
  for (int k = 0; k < mappings.count(); ++k) {
    if (mappings[k] != other.mappings[k]) return false;
    // Order entries are compared only up to the mapping count, and a missing entry counts as 0.
    int a = k < order.count() ? order[k] : 0;
    int b = k < other.order.count() ? other.order[k] : 0;
    if (a != b) return false;
  }
  return true;
}

bool KhPDDBodyMap::setTransformMap(int index, int sysVarId) {
  if (index < 0 || index >= mappings.count()) return false;
  mappings[index].setVar(sysVarId);
  return true;
}

bool KhPDDBodyMap::setMapping(int index, const KhVarMapping& m) {
  if (index < 0 || index >= mappings.count()) return false;
  mappings[index] = m;
  return true;
}

KtArray<int> KhPDDBodyMap::sysVarIds() const {
  KtArray<int> ids;
  for (const KhVarMapping& m : mappings)
    for (int id : m.sysVarIds()) ids.append(id);
  if (typeOneVar >= 1) ids.append(typeOneVar);
  if (typeTwoVar >= 1) ids.append(typeTwoVar);
  // Sorting and then unique drops repeats: mappings using 3, 1, 3 plus typeOneVar 1 give 1, 3.
  std::sort(ids.begin(), ids.end());
  int n = int(std::unique(ids.begin(), ids.end()) - ids.begin());
  ids.resize(n);
  return ids;
}

bool KhPDDBodyMap::usesSysVar(int id) const {
  KtArray<int> ids = sysVarIds();
  // The binary search relies on sysVarIds returning ascending ids; the list is rebuilt on every
  // call.
  return std::binary_search(ids.begin(), ids.end(), id);
}
