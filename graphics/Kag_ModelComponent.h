#pragma once
// Kag_ModelComponent is the common base of the drawable parts of a graphic
// model, materials and graphic bodies: it only says which kind a component is.
// It owns nothing.

#include <cstdint>

class Kag_ModelComponent {
public:
  enum Kind : uint32_t { kMaterial = 0, kBody = 3 };

  explicit Kag_ModelComponent(uint32_t kind) : componentKind_(kind) {}
  virtual ~Kag_ModelComponent() = default;

  uint32_t componentKind() const { return componentKind_; }

private:
  uint32_t componentKind_;
};
