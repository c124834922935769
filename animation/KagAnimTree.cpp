// The animation tree: moving and finding children, common positions, the
// first frame of a subtree, and the settings, queries and light calls that
// act on a whole subtree.
#include <algorithm>
#include <climits>

#include "animation/KagAnim.h"
#include "animation/KagAnimTreeWalk.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"

// ---- structure ----

bool KagAnim::acceptsChild(const KagAnim* child, int bodyId) const {
  // A child above this animation would close a loop that every walk follows for ever.
  if (!child || child == this || isDescendantOf(child)) return false;
  // Body -1 attaches the child to the animation itself. Any other id needs both this animation's
  // body record and a matching body in its model, so without a model every real body id is
  // refused.
  return bodyId == -1 || (bodyRecord(bodyId) && model && model->body(bodyId));
}

bool KagAnim::moveTo(KagAnim* newParent, int bodyId, int position) {
  // This check runs before detaching, so a refused move leaves the animation where it was. Only a
  // failing insertChild afterwards can leave it without a parent.
  if (!newParent || !newParent->acceptsChild(this, bodyId)) return false;
  // Out of the old parent's children and lists, detached; nothing without a parent.
  leaveParent();
  return newParent->insertChild(this, position, bodyId);
}

int KagAnim::indexInParent() const {
  if (!parentAnim) return -1;
  // The search is linear and by identity; it also gives -1 when the parent does not list this
  // animation.
  for (int i = 0; i < parentAnim->children.count(); ++i)
    if (parentAnim->children[i] == this) return i;
  return -1;
}

int KagAnim::childCount(bool recursive) const {
  // The non-recursive count counts slots, null ones included, while the recursive count counts
  // only non-null descendants. Example: children {A, null}, with A holding two children, give 2
  // and 3.
  if (!recursive) return children.count();
  int n = 0;
  for (const KagAnim* child : children)
    if (child) n += 1 + child->childCount(true);
  return n;
}

void KagAnim::collectDescendants(KtList<KagAnim*>& list) const {
  // Descendants are appended in pre-order after whatever the list already holds; the list is not
  // cleared.
  for (KagAnim* child : children) {
    if (!child) continue;
    list.append(child);
    child->collectDescendants(list);
  }
}

void KagAnim::childrenOnBodies(KtDArray<KagAnim*>& anims, KtArray<int>& bodyIds) const {
  // Both arrays are sized to childAnimCount and filled record by record in bodyData order. The k <
  // n test stops writes past that count, and slots the records do not reach keep nullptr and 0.
  int n = childAnimCount();
  anims.resizeFill(n, nullptr);
  bodyIds.resizeFill(n, 0);
  int k = 0;
  for (const KagAnimBodyData_t& record : bodyData)
    for (KtListReadCursor<KagAnim*> c(&record.childAnims); !c.atEnd() && k < n; c.next(), ++k) {
      anims[k] = c.item();
      bodyIds[k] = record.bodyId;
    }
}

bool KagAnim::anyChildOnBody() const {
  // Only direct children are checked; a child counts when its parentBody is non-null.
  for (const KagAnim* child : children)
    if (child && child->parentBody) return true;
  return false;
}

bool KagAnim::ownsBody(const KagBody* body) const {
  if (!body) return false;
  // Descendants are searched first. The own model owns the body only when its body under that id
  // is this very object, not merely one with the same id.
  for (const KagAnim* child : children)
    if (child && child->ownsBody(body)) return true;
  return model && model->body(body->id()) == body;
}

bool KagAnim::isTreeEmpty() const {
  for (const KagAnim* child : children)
    if (child && !child->isTreeEmpty()) return false;
  // The subtree is empty only when no animation in it holds a model, mapping, motion or aux
  // object; children alone do not make it non-empty.
  return !model && !mapping && !motion && !auxObject;
}

KagAnimBody_t KagAnim::commonPosition(KagAnim* a, KagAnim* b) {
  KtList<KagAnimBody_t> chainA, chainB;
  attachmentChain(chainA, a);
  attachmentChain(chainB, b);
  // The result starts default-constructed and is returned unchanged when the chains differ at
  // their first entry.
  KagAnimBody_t result;
  KtListReadCursor<KagAnimBody_t> ca(&chainA), cb(&chainB);
  // Entries are compared pairwise from the start of both chains. The result tracks the last shared
  // animation, and its body only while the bodies also match. Example: (R, b1), (P, b2) against
  // (R, b1), (P, b3) gives P with a null body.
  for (; !ca.atEnd() && !cb.atEnd(); ca.next(), cb.next()) {
    const KagAnimBody_t& x = ca.item();
    const KagAnimBody_t& y = cb.item();
    if (x.anim != y.anim) break;
    result.anim = x.anim;
    if (x.body != y.body) {
      result.body = nullptr;
      break;
    }
    result.body = x.body;
  }
  return result;
}

KagAnimBody_t KagAnim::commonPositionOfList(const KtList<KagAnim*>& list) {
  KtListReadCursor<KagAnim*> c(&list);
  // With no animations the result is a default position; with one, it is that animation with no
  // body.
  if (c.atEnd()) return KagAnimBody_t{};
  KagAnim* current = c.item();
  c.next();
  if (c.atEnd()) return KagAnimBody_t{current, nullptr};
  KagBody* body = nullptr;
  for (; !c.atEnd(); c.next()) {
    // The list is folded pairwise: each step compares only the running animation with the next
    // one, so a body found earlier is replaced by the latest step's. Example: A, B, C gives
    // common(A, B) = (P, b), then common(P, C).
    KagAnimBody_t common = commonPosition(current, c.item());
    current = common.anim;
    body = common.body;
    // Once no animation is shared, later entries cannot restore one, so the loop stops.
    if (!current) break;
  }
  return KagAnimBody_t{current, body};
}

KagAnimBody_t KagAnim::commonPositionOfSet(const std::set<KagAnim*>& set) {
  KtList<KagAnim*> list;
  // The set is copied in its own order, which is by pointer value.
  for (KagAnim* a : set) list.append(a);
  return commonPositionOfList(list);
}

int KagAnim::firstFrameBound() const {
  // Starting at 1 caps the result at 1 unless firstFrame is larger. The int64_t keeps a child's
  // bound plus its offset from overflowing before the clamp.
  int64_t bound = 1;
  for (const KagAnim* child : children)
    if (child && child->treeHasFrames())
      bound = std::min(bound, int64_t(child->firstFrameBound()) + child->frameOffset);
  // Example: children giving 5 + (-10) = -5 and 3 + 0 = 3 yield min(1, -5, 3) = -5. With
  // firstFrame -8 the max keeps -5; with firstFrame 4 it becomes 4.
  bound = std::max(bound, int64_t(firstFrame));
  return int(std::clamp<int64_t>(bound, INT_MIN, INT_MAX));
}

// ---- settings over the tree ----

void KagAnim::setMarkSizePercent(float percent) {
  KagAnimForTree(*this, true, [percent](KagAnim& a) { a.markSizePercent = percent; });
}

void KagAnim::setMarkHiddenBodies(uint8_t on) {
  KagAnimForTree(*this, true, [on](KagAnim& a) { a.markHiddenBodies = on; });
}

void KagAnim::setShowMarks(uint8_t on) {
  KagAnimForTree(*this, true, [on](KagAnim& a) {
    // Body 0 never shows a mark; spare records are no bodies.
    for (KagAnimBodyData_t& record : a.bodyData)
      if (record.bodyId > 0) record.showMark = on;
  });
}

void KagAnim::setCullBackFaces(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawAttr.cullBackFaces = on; });
}

void KagAnim::setLateBones(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawAttr.lateBones = on; });
}

void KagAnim::setRecomputeNormals(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawAttr.recomputeNormals = on; });
}

void KagAnim::setExtraDrawFlag(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.extraDrawFlag = on; });
}

void KagAnim::setDrawBones(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawBones = on; });
}

void KagAnim::setDrawElements(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawElements = on; });
}

void KagAnim::setWireframe(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) { a.drawAttr.wireframe = on; });
}

void KagAnim::setDeformVertices(uint8_t on, bool recursive) {
  KagAnimForTree(*this, recursive, [on](KagAnim& a) {
    a.drawAttr.deformVertices = on;
    // Switching off also resets every body's vertices over its whole effectVertices range.
    // Switching on leaves the vertices as they are.
    if (on || !a.model) return;
    for (KagBody* body : a.model->bodies())
      if (body) body->resetVertices(0, body->effectVertices.count());
  });
}

void KagAnim::setStyle(int style, bool recursive) {
  KagAnimForTree(*this, recursive, [style](KagAnim& a) { a.drawAttr.style = style; });
}

void KagAnim::setSmoothShading(int shading, bool recursive) {
  KagAnimForTree(*this, recursive, [shading](KagAnim& a) { a.smoothShading = shading; });
}

void KagAnim::hideAllBodies(bool recursive) {
  // Records with bodyId -1 are skipped as spare slots.
  for (int i = 0; i < bodyData.count(); ++i)
    if (bodyData[i].bodyId != -1) hideBody(bodyData[i].bodyId);
  // Children are hidden first, so each animation's updateAllBodiesHidden runs after its whole
  // subtree has been hidden.
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->hideAllBodies(true);
  updateAllBodiesHidden();
}

void KagAnim::clearBodyOverrides(bool recursive) {
  KagAnimForTree(*this, recursive, [](KagAnim& a) {
    // Only per-body style, flags and colour are reset; a per-body material override stays, and
    // forgetMaterial clears those.
    for (KagAnimBodyData_t& record : a.bodyData) {
      record.drawAttr.hasStyle = 0;
      record.drawAttr.hasFlags = 0;
      record.drawAttr.overrideColor.unset();
    }
  });
}

void KagAnim::forgetMaterial(KagMaterial* material, bool recursive) {
  KagAnimForTree(*this, recursive, [material](KagAnim& a) {
    // Both record-level and body-level references to the material are dropped for every animation
    // walked.
    for (KagAnimBodyData_t& record : a.bodyData)
      if (record.drawAttr.overrideMaterial == material) record.drawAttr.overrideMaterial = nullptr;
    if (!a.model) return;
    for (KagBody* body : a.model->bodies())
      if (body && body->overrideMaterial == material) body->clearMaterialOverride(false);
  });
}

// ---- queries over the tree ----

bool KagAnim::treeHasBones() const {
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) { return a.model && a.model->hasBones(); });
}

bool KagAnim::treeHasElements() const {
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) { return a.model && a.model->hasElements(); });
}

bool KagAnim::treeHasLightsOn() const {
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) { return a.model && a.model->numLightsOn() > 0; });
}

bool KagAnim::treeHasNoShadows() const {
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) { return a.noShadows != 0; });
}

bool KagAnim::treeIsPoseable() const {
  // The test is true only when a single animation has model, mapping and motion together, not when
  // they are spread over several.
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) { return a.model && a.mapping && a.motion; });
}

bool KagAnim::anyBodyHidden(bool recursive) const {
  return KagAnimAnyInTree(*this, recursive, [](const KagAnim& a) { return a.hiddenCount() > 0; });
}

bool KagAnim::needsTranslucentPass() const {
  return KagAnimAnyInTree(*this, true, [](const KagAnim& a) {
    // An animation needs the pass when its model reports translucency or it keeps translucent
    // drawables of its own.
    return (a.model && a.model->hasTranslucency()) || !a.translucentDrawables.isEmpty();
  });
}

bool KagAnim::materialsValidInTree(bool recursive) const {
  // Animations without a model never count against validity.
  return !KagAnimAnyInTree(*this, recursive, [](const KagAnim& a) { return a.model && !a.model->materialsValid(); });
}

int KagAnim::countHiddenBodies() const {
  int n = hiddenCount();
  for (const KagAnim* child : children)
    if (child) n += child->countHiddenBodies();
  return n;
}

void KagAnim::enableLightsInTree() {
  KagAnimForTree(*this, true, [](KagAnim& a) {
    if (a.model) a.model->enableLights();
  });
}

void KagAnim::disableLightsInTree() {
  KagAnimForTree(*this, true, [](KagAnim& a) {
    if (a.model) a.model->disableLights();
  });
}

void KagAnim::releaseLightIdsInTree() {
  KagAnimForTree(*this, true, [](KagAnim& a) {
    if (a.model) a.model->releaseLightIds();
  });
}
