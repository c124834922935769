#pragma once
// KaBodyObj is a plain body of a model's tree: name, id, parent id, local
// matrix, scale factor, a parent pointer and the children. It owns neither its
// parent nor its children: the model's body table (or a body hierarchy) owns
// the bodies and sets the links after all bodies exist; the parent id is the
// durable link. read and write handle the fields of a version-1 'X' record
// after the letter's line (the framing, the id checks and the linking are the
// model reader's). Failures go to the global message stack.

#include <cstdint>
#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "model/KaGenericBody.h"

class KaBodyObj : public KaGenericBody {
public:
  static constexpr uint64_t kTag = 0x98ab12;

  KaBodyObj() = default;
  // Copies id, parent id, name, matrix and factor; the copy has no parent and no children.
  KaBodyObj(const KaBodyObj& other);
  KaBodyObj& operator=(const KaBodyObj&) = delete;
  // Frees the children array, not the children.
  ~KaBodyObj() override;

  const KtStr& name() const override { return name_; }
  int parentId() const override { return parentId_; }
  int id() const override { return id_; }
  KaBodyObj* parent() const override { return parent_; }
  int childCount() const override { return children_.count(); }
  KaBodyObj* child(int index) const override { return children_[index]; }
  KtCoordSystem& getMatrix(KtCoordSystem& out) const override { return out = matrix_; }
  float factor() const override { return factor_; }
  const KtCoordSystem& matrix() const { return matrix_; }

  void setName(const KtStr& name) { name_ = name; }
  void setParentId(int id) { parentId_ = id; }
  void setMatrix(const KtCoordSystem& m) { matrix_ = m; }
  void setFactor(float f) { factor_ = f; }
  void setParent(KaBodyObj* parent) { parent_ = parent; }
  // Sets the id and makes it the parent id of every child.
  void setId(int id);

  // The children in order; the body does not own them.
  KtDArray<KaBodyObj*>& children() { return children_; }
  const KtDArray<KaBodyObj*>& children() const { return children_; }
  // Appends a child (the array grows by one entry).
  void addChild(KaBodyObj* child) { children_.append(child); }
  // Removes the first entry holding the pointer, keeping the order of the
  // others. A pointer that is not a child changes nothing.
  void removeChild(const KaBodyObj* child);

  // Id and parent id -1, no parent, identity matrix, factor 1.0; the name and
  // the children stay.
  void reset();

  // True when other is an ancestor of this body: always for another body when
  // other is the root (id 0), never for this body itself or for the root.
  // Walks the parent pointers up to the root; a chain that ends before the
  // root answers false.
  bool isDescendantOf(const KaGenericBody& other) const;

  // The fields after the 'X' line: the name line (trimmed), the id, the rest
  // of that line and the parent-name line skipped whole, the parent id and
  // four matrix rows of three numbers. The parent pointer, the children and
  // the factor are not touched.
  void read(std::istream& in);
  // The whole record, letter line first; a line end inside a name is written
  // as a blank so that the record stays whole. Leaves the stream in fixed
  // notation; the precision is restored.
  void write(std::ostream& out) const;
  // Called by the model reader after each body record; does nothing here.
  virtual void afterRead() {}
  // The printed form: name, ids, parent name, children and matrix.
  void dump(std::ostream& out) const;

  uint64_t tag = kTag;

private:
  int id_ = -1;
  int parentId_ = -1;
  KtStr name_;
  KtCoordSystem matrix_;
  float factor_ = 1.0f;
  KaBodyObj* parent_ = nullptr;
  KtDArray<KaBodyObj*> children_;
};
