// Attaching drawables and child animations, body lists and the palette.
#include "animation/KagAnim.h"

#include <memory>
#include <vector>
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "math/KtFColor.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Removes the first cell holding the pointer; true when there was one.
template <class T>
bool removeFirst(KtList<T*>& list, const T* item) {
  // Cells flagged as deleted are skipped. The holder of the T* returned by remove is freed, but
  // the item it points to is not deleted.
  for (KtDLListNode* node = list.head(); node; node = node->next) {
    if (node->deleted) continue;
    if (*static_cast<T**>(node->data) == item) {
      delete static_cast<T**>(list.remove(node));
      return true;
    }
  }
  return false;
}

// detach is called only when the drawable was found in this list. A null or absent drawable
// returns null and is left alone.
KagDrawable* detachFrom(KtList<KagDrawable*>& list, KagDrawable* d) {
  if (!d || !removeFirst(list, d)) return nullptr;
  d->detach();
  return d;
}

}  // namespace

// Requires a non-null drawable, since attach is called on it without a check. Duplicates are not
// checked, and the drawable is attached with no body.
void KagAnim::attachDrawable(KagDrawable* d) {
  drawables.append(d);
  d->attach(this, nullptr);
}

void KagAnim::attachTranslucentDrawable(KagDrawable* d) {
  translucentDrawables.append(d);
  d->attach(this, nullptr);
}

void KagAnim::attachLateDrawable(KagDrawable* d) {
  lateDrawables.append(d);
  d->attach(this, nullptr);
}

// Fails without any change when the id has no record, the model has no such body, or d is null. On
// success the drawable is attached to that body.
bool KagAnim::attachBodyDrawable(int id, KagDrawable* d) {
  KagAnimBodyData_t* record = bodyRecord(id);
  KagBody* body = model ? model->body(id) : nullptr;
  if (!record || !body || !d) return false;
  record->drawables.append(d);
  d->attach(this, body);
  return true;
}

bool KagAnim::attachBodyLateDrawable(int id, KagDrawable* d) {
  KagAnimBodyData_t* record = bodyRecord(id);
  KagBody* body = model ? model->body(id) : nullptr;
  if (!record || !body || !d) return false;
  record->lateDrawables.append(d);
  d->attach(this, body);
  return true;
}

KagDrawable* KagAnim::detachDrawable(KagDrawable* d) { return detachFrom(drawables, d); }
KagDrawable* KagAnim::detachTranslucentDrawable(KagDrawable* d) { return detachFrom(translucentDrawables, d); }
KagDrawable* KagAnim::detachLateDrawable(KagDrawable* d) { return detachFrom(lateDrawables, d); }

// Returns null for an unknown id, or for a drawable that is not in that body's list.
KagDrawable* KagAnim::detachBodyDrawable(int id, KagDrawable* d) {
  KagAnimBodyData_t* record = bodyRecord(id);
  return record ? detachFrom(record->drawables, d) : nullptr;
}

KagDrawable* KagAnim::detachBodyLateDrawable(int id, KagDrawable* d) {
  KagAnimBodyData_t* record = bodyRecord(id);
  return record ? detachFrom(record->lateDrawables, d) : nullptr;
}

// Only the first occurrence is removed, and the child's parent links are left as they are.
void KagAnim::removeBodyChildAnim(int id, KagAnim* child) {
  if (KagAnimBodyData_t* record = bodyRecord(id)) removeFirst(record->childAnims, child);
}

// Scans backwards so that removeAt does not shift entries that are still to be checked, which
// removes every occurrence. The parent links are cleared even when the child was not listed.
void KagAnim::removeFromChildren(KagAnim* child) {
  if (!child) return;
  for (int i = children.count() - 1; i >= 0; --i)
    if (children[i] == child) children.removeAt(i);
  child->parentAnim = nullptr;
  child->parentBody = nullptr;
}

// Undoes a body attachment step by step: the body's child list, the child as a body drawable, the
// children array, and last the forwardToParent call.
void KagAnim::removeChildFromBody(int id, KagAnim* child) {
  removeBodyChildAnim(id, child);
  detachBodyDrawable(id, child);
  removeFromChildren(child);
  forwardToParent(this, child);
}

void KagAnim::removeChild(KagAnim* child) {
  detachDrawable(child);
  removeFromChildren(child);
  forwardToParent(this, child);
}

namespace {

// Pushes the body's children so that they come off the stack in stored order.
void pushChildren(std::vector<KagBody*>& stack, const KagBody* body) {
  // Pushing the last child first puts the first child on top. Children [A,B,C] go in as C,B,A and
  // come off as A,B,C.
  for (int i = body->children.count() - 1; i >= 0; --i) stack.push_back(body->children[i]);
}

}  // namespace

// The body walks below keep an explicit stack: a model may be a chain far
// deeper than the call stack could follow.
void KagAnim::appendBodySubtree(KtList<KagBody*>& list, KagBody* body) {
  // The callback appends each visited body and returns true for every one.
  KagVisitSubtree(body, [&](KagBody* b) {
    list.append(b);
    return true;
  });
}

// Returns a new list that the caller owns, holding every body below body but not body itself. A
// null body gives an empty list.
KtList<KagBody*>* KagAnim::bodyDescendants(KagBody* body) {
  auto* list = new KtList<KagBody*>;
  if (body)
    for (KagBody* c : body->children) appendBodySubtree(*list, c);
  return list;
}

// Lists body first, then its parents outward, and stops before the body with id 0.
void KagAnim::appendAncestorChain(KtList<KagBody*>& list, KagBody* body) {
  for (KagBody* b = body; b && b->id() != 0; b = b->parent()) list.append(b);
}

KtList<KagBody*>* KagAnim::bodyAncestorChain(KagBody* body) {
  auto* list = new KtList<KagBody*>;
  appendAncestorChain(*list, body);
  return list;
}

// Entries are prepended, so the list runs from the outermost animation down to this one. For an
// animation A hung from body b of P, with P unattached, the result is {null, P's parentBody}, {P,
// b}, {A, null}.
void KagAnim::attachmentChain(KtList<KagAnimBody_t>& list, KagAnim* animation) {
  list.clear();
  list.append(KagAnimBody_t{animation, nullptr});
  for (KagAnim* a = animation; a; a = a->parentAnim) list.prepend(KagAnimBody_t{a->parentAnim, a->parentBody});
}

// A body is movable when the mapping has a body map for it with any unlocked translation or
// rotation. Without a mapping, no body is movable.
bool KagAnim::bodyCanMove(const KagBody* body) const {
  if (!mapping || !body) return false;
  const KaUnlockedBodyMap* map = mapping->bodyMap(body->id());
  return map && (KaHasUnlockedTranslation(*map) || KaHasUnlockedRotation(*map));
}

// The search stops going down at each movable body: the body is appended and its subtree is not
// searched, so only the highest movable body on each branch is listed. When skipHidden is set,
// hidden bodies are passed over but their children are still searched.
bool KagAnim::collectMovableDescendants(KagBody* body, KtList<KagBody*>& list, bool skipHidden) const {
  bool appended = false;
  std::vector<KagBody*> stack;
  pushChildren(stack, body);
  while (!stack.empty()) {
    KagBody* c = stack.back();
    stack.pop_back();
    const KagAnimBodyData_t* record = bodyRecord(c->id());
    if (!(skipHidden && record && record->hidden) && bodyCanMove(c)) {
      list.append(c);
      appended = true;
    } else {
      pushChildren(stack, c);
    }
  }
  return appended;
}

// Hidden children are looked through when skipHidden is set. With a mapping, a child that cannot
// move but has movable descendants adds those descendants instead of itself. Otherwise the child
// itself is listed, so without a mapping every visible direct child is listed.
void KagAnim::collectTopBodies(KagBody* body, KtList<KagBody*>& list, bool skipHidden) const {
  std::vector<KagBody*> stack;
  pushChildren(stack, body);
  while (!stack.empty()) {
    KagBody* c = stack.back();
    stack.pop_back();
    const KagAnimBodyData_t* record = bodyRecord(c->id());
    if (skipHidden && record && record->hidden) {
      pushChildren(stack, c);
    } else if (!(mapping && !bodyCanMove(c) && collectMovableDescendants(c, list, skipHidden))) {
      list.append(c);
    }
  }
}

// bodies()[0] is taken as the root. The returned list is new and owned by the caller, and it is
// empty without a model or root.
KtList<KagBody*>* KagAnim::topBodies(bool skipHidden) const {
  auto* list = new KtList<KagBody*>;
  if (model && model->bodies().count() > 0 && model->bodies()[0]) collectTopBodies(model->bodies()[0], *list, skipHidden);
  return list;
}

// Empty without a mapping, since no body could count as movable.
KtList<KagBody*>* KagAnim::movableTopBodies() const {
  auto* list = new KtList<KagBody*>;
  if (mapping && model && model->bodies().count() > 0 && model->bodies()[0])
    collectMovableDescendants(model->bodies()[0], *list, false);
  return list;
}

int KagAnim::countMovableTopBodies() const {
  std::unique_ptr<KtList<KagBody*>> tops(movableTopBodies());
  return tops->count();
}

// Same search as topBodyOf, but over the movable tops. A body that sits above every movable top
// gives null.
KagBody* KagAnim::movableTopBodyOf(const KagBody* body) const {
  if (!body) return nullptr;
  std::unique_ptr<KtList<KagBody*>> tops(movableTopBodies());
  for (KtDLListReadCursor c(tops.get()); !c.atEnd(); c.next()) {
    KagBody* top = *static_cast<KagBody**>(c.data());
    if (top->id() == body->id() || body->isDescendantOf(*top)) return top;
  }
  return nullptr;
}

KtList<KagBody*>* KagAnim::movableTreeOf(const KagBody* body) const {
  auto* list = new KtList<KagBody*>;
  appendBodySubtree(*list, movableTopBodyOf(body));
  return list;
}

void KagAnim::compilePalette() {
  for (KagMaterial* m : paletteMaterials)
    if (m) m->compile();
}

void KagAnim::releasePaletteLists() {
  for (KagMaterial* m : paletteMaterials)
    if (m) m->deleteDisplayList();
}

// paletteDirty is set when any material reports a tint change or has no display list yet. It is
// recomputed on each call, not added to, so a call that changes nothing clears it.
void KagAnim::setPaletteTint(const KtFColor& color, float amount) {
  bool dirty = false;
  for (KagMaterial* m : paletteMaterials) {
    if (!m) continue;
    if (m->setDiffuseTint(color.r, color.g, color.b, amount)) dirty = true;
    if (m->displayList() == 0) dirty = true;
  }
  paletteDirty = dirty ? 1 : 0;
}

// Black at amount 0.
void KagAnim::clearPaletteTint() { setPaletteTint(KtFColor(0, 0, 0), 0.0f); }
