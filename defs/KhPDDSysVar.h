#pragma once
// KhPDDSysVar is one system variable (degree of freedom) of a problem definition:
// its id and its description. A plain value; the definition owns its copies.

#include <cstdint>

#include "base/KtStr.h"

class KhPDDSysVar {
public:
  static const uint64_t kMagic = 0x8720a;

  KhPDDSysVar() = default;
  KhPDDSysVar(int id_, const KtStr& description_) : id(id_), description(description_) {}
  KhPDDSysVar(const KhPDDSysVar& other) : id(other.id), description(other.description) {}
  KhPDDSysVar& operator=(const KhPDDSysVar& other) {
    id = other.id;
    description = other.description;
    return *this;
  }
  ~KhPDDSysVar() { magic = 0; }

  uint64_t magic = kMagic;
  int id = 0;
  KtStr description;
};
