#pragma once
// KagModel is a graphic model: the drawable tree of bodies that a "Model" member
// of the model set stands for. The model set makes one per member and deletes it
// with the member. In this form it holds only its body table, reads no file
// and never fails.
//
// The body table: slot n holds the body with id n or null; the model owns the
// bodies and deletes them with itself.

#include "base/KtArray.h"

class KagBody;

class KagModel {
public:
  // An empty model.
  KagModel();
  // Deletes the bodies.
  ~KagModel();
  KagModel(const KagModel&) = delete;
  KagModel& operator=(const KagModel&) = delete;

  // The body in slot `id`, or null when the id lies outside the table.
  KagBody* body(int id) const { return id >= 0 && id < bodies_.count() ? bodies_[id] : nullptr; }
  KtDArray<KagBody*>& bodies() { return bodies_; }
  const KtDArray<KagBody*>& bodies() const { return bodies_; }

private:
  KtDArray<KagBody*> bodies_;
};
