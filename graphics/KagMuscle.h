#pragma once
// KagMuscle is a muscle of a graphic model: the model-data muscle it was made
// from (its material id and the ids of the bodies it spans). The graphic
// model owns its muscles and deletes them through the virtual destructor.

#include "model/KaMuscle.h"

class KagMuscle {
public:
  explicit KagMuscle(const KaMuscle& source) : muscle(source) {}
  virtual ~KagMuscle() = default;
  KagMuscle(const KagMuscle&) = delete;
  KagMuscle& operator=(const KagMuscle&) = delete;

  KaMuscle muscle;
};
