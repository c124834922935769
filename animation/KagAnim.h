#pragma once
// KagAnim poses a graphic model (KagModel) with the frames of a motion through
// a graphic mapping, and carries child animations drawn after it. This form
// holds what the shadow-volume walk reads: the model, the mapping and motion
// that give a body's matrix for the current frame, the animation's own
// transform, the child animations, and the per-body records with the shadow
// switches. Model, mapping, motion and children are not owned.

#include <cstdint>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"

class KaFrame;
class KaMotion;
class KaUnlockedMapping;
class KagBody;
class KagModel;

// Draw attributes of the whole animation or of one body.
struct KagAnimDrawAttr_t {
  // In a body record: its flags replace the animation's.
  uint8_t hasFlags = 0;
  // Drawn as lines; a wireframe body casts no shadow.
  uint8_t wireframe = 0;
  uint8_t castShadows = 1;
};

// The draw record of one model body.
struct KagAnimBodyData_t {
  int bodyId = -1;
  uint8_t hidden = 0;
  KagAnimDrawAttr_t drawAttr;
};

class KagAnim {
public:
  static constexpr uint64_t kMagic = 0x987654;

  // One body record per body of the model; the current frame number is 0.
  explicit KagAnim(KagModel* model = nullptr, KaMotion* motion = nullptr);
  ~KagAnim();
  KagAnim(const KagAnim&) = delete;
  KagAnim& operator=(const KagAnim&) = delete;

  // One record per body in the model's table, in table order, and the id index.
  void rebuildBodyData();
  // The record of the body id; null when the id has none.
  KagAnimBodyData_t* bodyRecord(int id);
  const KagAnimBodyData_t* bodyRecord(int id) const;

  // The animation's own transform.
  KtCoordSystem& getMatrix(KtCoordSystem& out) const { return out = matrix; }
  // The own transform composed with the parent's, as the shadow walk multiplies it in.
  KtCoordSystem& composeMatrix(KtCoordSystem& out) const;
  // The motion's frame with the current frame number; null without a motion
  // or when the motion has no such frame.
  KaFrame* currentFrameRecord() const;
  // out = the body's pose matrix for the frame through its body map. False,
  // out untouched, without a mapping, a motion, a frame or a body map for the body.
  bool bodyMatrix(KtCoordSystem& out, const KagBody& body, const KaFrame* frame) const;
  // False when noShadows is set or the body's record is hidden; else the
  // record's own flags when it has them, else the animation's: castShadows
  // set and wireframe clear.
  bool bodyCastsShadow(int id) const;

  uint64_t magic = kMagic;
  KagModel* model = nullptr;
  KaUnlockedMapping* mapping = nullptr;
  KaMotion* motion = nullptr;
  int ownFrame = 0;
  KtDArray<KagAnimBodyData_t> bodyData;
  // Body id -> index into bodyData, -1 where the id has no body.
  KtDArray<int> bodyIndex;
  KagAnimDrawAttr_t drawAttr;
  // No body casts a shadow; the shadow walk also skips lit faces by it.
  uint8_t noShadows = 0;
  KtCoordSystem matrix;
  // The current frame number; always points at ownFrame.
  int* frame = &ownFrame;
  // Child animations in drawing order.
  KtArray<KagAnim*> children;
};
