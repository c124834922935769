#pragma once
// KaMuscle names a material and the bodies a muscle spans, in file order (an
// id may appear more than once). The muscle owns its list; copies are deep.
// read and write handle the version-1 'm' record after the letter: the
// material id and the name on the first line, the body ids on the next.
// Failures go to the global message stack; ids read before a failure stay.

#include <iosfwd>

#include "base/KtList.h"
#include "base/KtStr.h"

class KaMuscle {
public:
  KaMuscle() = default;
  KaMuscle(const KaMuscle& other);
  KaMuscle& operator=(const KaMuscle&) = delete;
  virtual ~KaMuscle() = default;

  bool hasBody(int id) const { return bodyIds.contains(id); }
  // Every entry equal to oldId becomes newId.
  void replaceBodyId(int oldId, int newId);

  // The name runs to the end of its line, whatever its length, and is trimmed.
  // An id line that ends the input without a line end is read whole.
  void read(std::istream& in);
  void write(std::ostream& out) const;

  KtStr name;
  int materialId = -1;
  KtList<int> bodyIds;
};
