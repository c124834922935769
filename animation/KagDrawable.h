#pragma once
// KagDrawable is a drawable that can hang from an animation: it names its
// parent animation and one body of that animation's model (the attached body,
// kept by id), and optionally a reference body. Its attachment matrix is the
// rotation that carries the attached body's orientation into the reference
// body's, less (in mode 1) the turn the parent's motion gives the reference
// body at the current frame. KagAnim derives from it.
//
// Nothing here is owned: the parent, the bodies and the motion belong to
// others. attach only records the parent; the animation's attach operations
// also list the drawable. Destroying a drawable that still hangs from a parent
// takes it out of the parent's lists, and a dying animation detaches the
// drawables its lists hold, so neither keeps a dead pointer to the other.

#include "graphics/KgDrawable.h"
#include "math/KtCoordSystem.h"

class KagAnim;
class KagBody;

class KagDrawable : public KgDrawable {
public:
  // No parent, attached body id -1, no reference body, mode 2.
  KagDrawable() = default;
  // The hidden flag, the name, the reference body and the mode; detached.
  KagDrawable(const KagDrawable& other);
  KagDrawable& operator=(const KagDrawable&) = delete;
  ~KagDrawable() override;

  // Whether a pick pass draws it; false here.
  virtual bool isPickable() const { return false; }
  // Hangs from the parent: the body's id becomes the attached body id (-1 for
  // a null body); the body pointer itself is not kept.
  virtual void attach(KagAnim* parent, KagBody* body);
  // No parent, attached body id -1; the reference body and the mode stay.
  virtual void detach();
  // out = [inverse(motion turn of R at the parent's current frame), mode 1 only]
  // · rotation(R) · inverse(rotation(A)), R the reference body and A the
  // attached body, each factor left out when what it needs is missing; the
  // identity when R and A are the same body (or both absent) in mode 2. The
  // origin row of the result is (0, 0, 0).
  virtual void getAttachmentMatrix(KtCoordSystem& out) const;

  void setReferenceBody(KagBody* body) { referenceBody = body; }
  // The parent's model body with the attached body id; null without a parent,
  // a model, or a body of that id.
  KagBody* attachedBody() const;

  KagAnim* parent = nullptr;
  int attachedBodyId = -1;
  KagBody* referenceBody = nullptr;
  // 1 adds the motion step to the attachment matrix.
  int mode = 2;
};
