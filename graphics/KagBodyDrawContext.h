#pragma once
// KagBodyDrawContext is what a model draw hands down the body tree: the
// callbacks run around each body, which pass it is (opaque or translucent),
// and the switches of that draw. The caller owns it and everything it points to.

#include <cstdint>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"

class KagBody;
class KagMaterial;

struct KagBodyDrawContext {
  // Called before a body is drawn with `out` set to identity; true when `out`
  // is to be used for the body's flex deformation.
  bool (*preDraw)(KagBody* body, KagBodyDrawContext* context, KtCoordSystem& out, void* data) = nullptr;
  void* preDrawData = nullptr;
  // Called after a body is drawn, before its children.
  void (*postDraw)(KagBody* body, KagBodyDrawContext* context, bool hasChildren, void* data) = nullptr;
  void* postDrawData = nullptr;
  // False for the opaque pass, true for the translucent pass.
  bool translucentPass = false;
  // Recompute element and vertex normals after a deformation.
  bool recomputeNormals = false;
  // Draw the axes of hidden bodies.
  bool axesWhenHidden = false;
  // Draw exactly the bodies marked hidden.
  bool invertHidden = false;
  // Handed down for the drawer's own use; the body draw does not read it.
  uint8_t extraDrawFlag = 0;
  // Per-side bone materials, or null.
  const KtArray<KagMaterial*>* boneMaterials = nullptr;
};
