#pragma once
// KaGenericBody is the read-only view of a body of a model's tree that tree
// walks use: name, ids, parent, children, local matrix and scale factor. The
// model data's bodies (KaBodyObj, KaBody) and the drawable bodies of the
// graphics layer both implement it. It holds nothing and owns nothing.

#include "base/KtStr.h"
#include "math/KtCoordSystem.h"

class KaBodyObj;

class KaGenericBody {
public:
  virtual ~KaGenericBody() = default;

  virtual const KtStr& name() const = 0;
  // -1 for a body without a parent (the root).
  virtual int parentId() const = 0;
  // 0 for the root of the tree.
  virtual int id() const = 0;
  // Null for the root.
  virtual KaGenericBody* parent() const = 0;
  virtual int childCount() const = 0;
  // Requires: 0 <= index < childCount().
  virtual KaGenericBody* child(int index) const = 0;
  // Copies the local matrix (the frame relative to the parent) into out; returns out.
  virtual KtCoordSystem& getMatrix(KtCoordSystem& out) const = 0;
  // The uniform scale factor, 1.0 unless set.
  virtual float factor() const = 0;

  // The destination takes the source's parent id, then its id through
  // KaBodyObj::setId (so its children follow), its name and its matrix. The
  // factor and the tree links are not copied.
  static void copyInto(const KaGenericBody& source, KaBodyObj& destination);
};

// The matrix from the body's frame to the root's: the identity for the root
// (id 0), else the body's local matrix times each ancestor's, nearest first,
// the root's own left out. A chain that ends (or turns back on itself)
// before the root stops there.
KtCoordSystem KaBodyToRootMatrix(const KaGenericBody& body);
