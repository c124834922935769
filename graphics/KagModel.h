#pragma once
// KagModel is a graphic model: the drawable tree of bodies that a "Model" member
// of the model set stands for. The model set makes one per member and deletes it
// with the member. In this form it holds no bodies and reads no file; it owns
// nothing and never fails.

class KagModel {
public:
  // An empty model.
  KagModel();
  ~KagModel();
  KagModel(const KagModel&) = delete;
  KagModel& operator=(const KagModel&) = delete;
};
