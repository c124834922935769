#pragma once
// KhPDDBodyMap is one body of a problem definition: its name, its parent's name
// ("ReferenceSystemZero" for a body on the fixed frame), its id, its type bits,
// the order of its six transformations and the system-variable mapping of each,
// and its two type variables. A value; the definition owns its copies. It never
// checks that the parent or the system variables exist.

#include <cstdint>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "defs/KhBasicVarMapping.h"

class KhPDDBodyMap {
public:
  static const uint64_t kMagic = 0xff0082;
  static const int kTransformCount = 6;

  // id -1, type 0, order all 0, six unmapped transformations, no type variables.
  KhPDDBodyMap();
  KhPDDBodyMap(const KhPDDBodyMap& other);
  // Copies everything but the magic word.
  KhPDDBodyMap& operator=(const KhPDDBodyMap& other);
  ~KhPDDBodyMap();

  // Name, parent, id, type, type-one variable, order and mappings; not the type-two variable.
  bool operator==(const KhPDDBodyMap& other) const;
  bool operator!=(const KhPDDBodyMap& other) const { return !(*this == other); }

  // Transformation index + 1 follows the system variable. False for an index outside 0-5.
  bool setTransformMap(int index, int sysVarId);
  // The mapping at index 0-5, or of transformation number 1-6, becomes a copy of m.
  bool setMapping(int index, const KhVarMapping& m);
  bool setMappingByNumber(int number, const KhVarMapping& m) { return setMapping(number - 1, m); }

  // The ids used by the six mappings and the type variables (whatever the type
  // bits), ascending without repeats.
  KtArray<int> sysVarIds() const;
  bool usesSysVar(int id) const;
  bool usesTypeOne() const { return (type & 1) != 0; }
  bool usesTypeTwo() const { return (type & 2) != 0; }

  uint64_t magic = kMagic;
  KtStr name;
  KtStr parent;
  int id = -1;
  int type = 0;
  KtArray<int> order;
  KtArray<KhVarMapping> mappings;
  int typeOneVar = 0;
  int typeTwoVar = 0;
};
