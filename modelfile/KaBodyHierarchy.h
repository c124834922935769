#pragma once
// KaBodyHierarchy is a standalone copy of a model's body tree: plain body
// objects (name, id, parent id, local matrix; no geometry) indexed by id and
// linked parent to child. It owns its body objects; a null entry is an id
// without a body. Assignment checks that every parent exists and leaves the
// hierarchy empty, with the reason on the message stack, when one does not.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "model/KaBodyObj.h"

class KaBodyHierarchy {
public:
  KaBodyHierarchy() = default;
  KaBodyHierarchy(const KaBodyHierarchy& other) { assign(other.bodies); }
  KaBodyHierarchy& operator=(const KaBodyHierarchy&) = delete;
  ~KaBodyHierarchy() { clear(); }

  // Deep copy of the source's bodies (ids, parent ids, names, matrices,
  // factors), then linking by parent id from entry 1 on. False, with
  // "Body %d has an invalid parent id." or "Could not find parent body %d
  // for child body %d." and the hierarchy empty, when a parent is missing.
  bool assign(const KtDArray<KaBodyObj*>& source);
  void clear();
  // The printed form of every body in id order.
  void dump(std::ostream& out) const;

  // Indexed by body id; owned.
  KtDArray<KaBodyObj*> bodies;
  int bodyCount = 0;
};

// Fills the hierarchy from the model file (loaded whole into a temporary
// model). The load's errors stay on the stack; the hierarchy is then unchanged.
void KaReadBodyHierarchy(KaBodyHierarchy& hierarchy, const char* fileName);
// The same from an open stream, INCLUDE names relative to the model directory.
void KaReadBodyHierarchy(KaBodyHierarchy& hierarchy, std::istream& in);
