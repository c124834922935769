// Body record flags of an animation: selection, the current body, marks, the
// per-body draw attributes, counts and lists built from them, and group hides.
#include <algorithm>
#include <memory>
#include <vector>

#include "animation/KagAnim.h"
#include "graphics/KagBody.h"
#include "graphics/KagModel.h"

// The selected flag is stored as 0 or 1, and the stamp is written on the same call, so the flag
// and the stamp change together.
void KagAnimBodyData_t::setSelected(bool on) {
  selected = on ? 1 : 0;
  // Selecting takes the next value of the shared static counter, so a later selection always
  // carries a larger stamp than an earlier one. Deselecting resets the stamp to zero, and
  // lastSelectedBody's strict comparison never picks a zero stamp.
  selectionStamp = on ? KagAnim::selectionCounter++ : 0;
}

// Returns the record, or null when bodyRecord finds none for the id, in which case nothing
// changes.
KagAnimBodyData_t* KagAnim::selectBody(int id) {
  KagAnimBodyData_t* record = bodyRecord(id);
  if (record) record->setSelected(true);
  return record;
}

KagAnimBodyData_t* KagAnim::deselectBody(int id) {
  KagAnimBodyData_t* record = bodyRecord(id);
  if (record) record->setSelected(false);
  return record;
}

// An id without a record reads as not selected instead of failing.
bool KagAnim::isSelected(int id) const {
  const KagAnimBodyData_t* record = bodyRecord(id);
  return record && record->selected;
}

// An unknown id leaves the current body as it was.
void KagAnim::setCurrentBody(int id) {
  KagAnimBodyData_t* record = bodyRecord(id);
  if (!record) return;
  // Every record is cleared before this one is set, so after the call exactly one record is
  // marked. For example, calling with id 3 and then with id 5 leaves only 5 current.
  clearCurrentBody();
  record->isCurrent = 1;
}

// Walks every record instead of remembering the previous current body, so the cost grows with the
// number of records.
void KagAnim::clearCurrentBody() {
  for (KagAnimBodyData_t& record : bodyData) record.isCurrent = 0;
}

bool KagAnim::isCurrentBody(int id) const {
  const KagAnimBodyData_t* record = bodyRecord(id);
  return record && record->isCurrent;
}

// Ids without a record are ignored. The value is stored as given, so any non-zero value counts as
// a shown mark in showsMark and markCount.
void KagAnim::setShowMark(int id, uint8_t on) {
  if (KagAnimBodyData_t* record = bodyRecord(id)) record->showMark = on;
}

// Takes a body instead of an id. A null body, or a body whose id has no record, reports no mark.
bool KagAnim::showsMark(const KagBody* body) const {
  const KagAnimBodyData_t* record = body ? bodyRecord(body->id()) : nullptr;
  return record && record->showMark;
}

// Returns a pointer into the record so callers can edit the attributes in place, or null when the
// id has no record.
KagAnimDrawAttr_t* KagAnim::bodyDrawAttr(int id) {
  KagAnimBodyData_t* record = bodyRecord(id);
  return record ? &record->drawAttr : nullptr;
}

// Without recursive or a model, only the record of id changes. A model whose body for id does not
// resolve stops the call after that write.
void KagAnim::setBodyDrawAttr(int id, const KagAnimDrawAttr_t& attr, bool recursive) {
  KagAnimBodyData_t* record = bodyRecord(id);
  if (!record) return;
  record->drawAttr = attr;
  if (!recursive || !model) return;
  KagBody* body = model->body(id);
  if (!body) return;
  // attr may be one of the records written below: copy it first. A body
  // without a record ends the walk down its branch.
  const KagAnimDrawAttr_t copy = attr;
  // The children are reversed so that popping from the back visits them in stored order. For
  // children [A,B,C], the vector becomes [C,B,A] and A is popped first. The inner loop pushes
  // later children first for the same reason, which gives a depth-first walk in stored order.
  std::vector<KagBody*> pending(body->children.begin(), body->children.end());
  std::reverse(pending.begin(), pending.end());
  while (!pending.empty()) {
    KagBody* b = pending.back();
    pending.pop_back();
    KagAnimBodyData_t* own = b ? bodyRecord(b->id()) : nullptr;
    if (!own) continue;
    own->drawAttr = copy;
    for (int i = b->children.count(); i-- > 0;) pending.push_back(b->children[i]);
  }
}

// Returns a new list that the caller owns, filled with the record's child animation pointers.
// Returns null when the id has no record.
KtList<KagAnim*>* KagAnim::bodyChildAnims(int id) const {
  const KagAnimBodyData_t* record = bodyRecord(id);
  if (!record) return nullptr;
  auto* list = new KtList<KagAnim*>;
  list->appendAll(record->childAnims);
  return list;
}

// Counts every record instead of stopping at the first selected one.
bool KagAnim::anySelected() const { return selectedCount() > 0; }

int KagAnim::selectedCount() const {
  int n = 0;
  for (const KagAnimBodyData_t& record : bodyData) n += record.selected ? 1 : 0;
  return n;
}

int KagAnim::hiddenCount() const {
  int n = 0;
  for (const KagAnimBodyData_t& record : bodyData) n += record.hidden ? 1 : 0;
  return n;
}

int KagAnim::markCount() const {
  int n = 0;
  for (const KagAnimBodyData_t& record : bodyData) n += record.showMark ? 1 : 0;
  return n;
}

// Sums the lengths of all records' child animation lists, so an animation listed under two bodies
// counts twice.
int KagAnim::childAnimCount() const {
  int n = 0;
  for (const KagAnimBodyData_t& record : bodyData) n += int(record.childAnims.count());
  return n;
}

bool KagAnim::hasBodyChildAnims() const { return childAnimCount() > 0; }

// Stops at the first record with a non-empty drawables list. The late drawable lists are not
// looked at.
bool KagAnim::hasBodyDrawables() const {
  for (const KagAnimBodyData_t& record : bodyData)
    if (!record.drawables.isEmpty()) return true;
  return false;
}

// The array is emptied before filling, so callers can reuse one array. Without a model it stays
// empty, and records whose id does not resolve to a body are skipped.
void KagAnim::selectedBodies(KtDArray<KagBody*>& out) const {
  out.resize(0);
  if (!model) return;
  for (const KagAnimBodyData_t& record : bodyData)
    if (record.selected)
      if (KagBody* body = model->body(record.bodyId)) out.append(body);
}

// Returns the first record, in bodyData order, that is both selected and current. A current body
// that is not selected gives null.
KagBody* KagAnim::currentSelectedBody() const {
  if (!model) return nullptr;
  for (const KagAnimBodyData_t& record : bodyData)
    if (record.selected && record.isCurrent) return model->body(record.bodyId);
  return nullptr;
}

// Picks the selected record with the largest stamp, that is, the most recent selection still in
// force.
void KagAnim::lastSelectedBody(KagBody*& body, uint64_t& stamp) const {
  // Stamps are compared whole: a stamp past 2^31 is still later than the ones before it.
  const KagAnimBodyData_t* best = nullptr;
  uint64_t bestStamp = 0;
  for (const KagAnimBodyData_t& record : bodyData)
    if (record.selected && record.selectionStamp > bestStamp) {
      best = &record;
      bestStamp = record.selectionStamp;
    }
  // When there is no model, or the winning id does not resolve to a body, both outputs are zeroed,
  // so the stamp never goes with a null body.
  body = best && model ? model->body(best->bodyId) : nullptr;
  stamp = body ? bestStamp : 0;
}

// Appends without clearing, so the ids are added after whatever the list already holds.
void KagAnim::hiddenBodyIds(KtList<int>& list) const {
  for (const KagAnimBodyData_t& record : bodyData)
    if (record.hidden) list.append(record.bodyId);
}

// ---- group hides ----

KagBody* KagAnim::topBodyOf(const KagBody* body) const {
  // Hidden bodies take part because topBodies is asked with skipHidden false. The unique_ptr frees
  // the list on every return path.
  if (!body) return nullptr;
  std::unique_ptr<KtList<KagBody*>> tops(topBodies(false));
  for (KtListReadCursor<KagBody*> c(tops.get()); !c.atEnd(); c.next()) {
    KagBody* top = c.item();
    // Bodies are matched by id, or by ancestry, instead of by pointer.
    if (top->id() == body->id() || body->isDescendantOf(*top)) return top;
  }
  return nullptr;
}

namespace {

// Calls hideBody or showBody, through the virtual slots, on each body of the list.
void setHidden(KagAnim& anim, const KtList<KagBody*>& bodies, bool hide) {
  for (KtListReadCursor<KagBody*> c(&bodies); !c.atEnd(); c.next()) {
    if (hide)
      anim.hideBody(c.item()->id());
    else
      anim.showBody(c.item()->id());
  }
}

// The body itself is changed first and the hidden state is refreshed. Then every descendant is
// changed and the state is refreshed again. An id that does not resolve does nothing.
void setBodyTreeHidden(KagAnim& anim, int id, bool hide) {
  KagBody* body = anim.model ? anim.model->body(id) : nullptr;
  if (!body) return;
  if (hide)
    anim.hideBody(id);
  else
    anim.showBody(id);
  anim.updateAllBodiesHidden();
  // bodyDescendants leaves out the body itself, which has already been handled above.
  std::unique_ptr<KtList<KagBody*>> below(KagAnim::bodyDescendants(body));
  setHidden(anim, *below, hide);
  anim.updateAllBodiesHidden();
}

// Acts on the top body that contains id, not on id's own subtree: the descendants of that top body
// first, then the top body. When no top body contains id, only the refresh runs.
void setTopBodyTreeHidden(KagAnim& anim, int id, bool hide) {
  KagBody* body = anim.model ? anim.model->body(id) : nullptr;
  if (!body) return;
  if (KagBody* top = anim.topBodyOf(body)) {
    std::unique_ptr<KtList<KagBody*>> below(KagAnim::bodyDescendants(top));
    setHidden(anim, *below, hide);
    if (hide)
      anim.hideBody(top->id());
    else
      anim.showBody(top->id());
  }
  anim.updateAllBodiesHidden();
}

}  // namespace

void KagAnim::hideBodyTree(int id) { setBodyTreeHidden(*this, id, true); }

void KagAnim::showBodyTree(int id) { setBodyTreeHidden(*this, id, false); }

void KagAnim::hideTopBodyTree(int id) { setTopBodyTreeHidden(*this, id, true); }

void KagAnim::showTopBodyTree(int id) { setTopBodyTreeHidden(*this, id, false); }

void KagAnim::hideBodyAndAncestors(int id) {
  KagBody* body = model ? model->body(id) : nullptr;
  if (!body) return;
  hideBody(id);
  // Climbs through the parents and stops before the body with id 0, so that root body is never
  // hidden.
  for (KagBody* b = body->parent(); b && b->id() != 0; b = b->parent()) hideBody(b->id());
  hideBody(id);
  updateAllBodiesHidden();
}

// Only the descendants of each selected body are hidden. The selected bodies themselves keep their
// state.
void KagAnim::hideSelectedDescendants() {
  if (!model) return;
  KtDArray<KagBody*> selected;
  selectedBodies(selected);
  for (KagBody* body : selected) {
    std::unique_ptr<KtList<KagBody*>> below(bodyDescendants(body));
    setHidden(*this, *below, true);
  }
  updateAllBodiesHidden();
}

// For each selected body, hides the whole tree under its movable top body. This part needs a
// model.
void KagAnim::hideSelectedMovableTrees() {
  if (model) {
    KtDArray<KagBody*> selected;
    selectedBodies(selected);
    for (KagBody* body : selected) {
      std::unique_ptr<KtList<KagBody*>> tree(movableTreeOf(body));
      setHidden(*this, *tree, true);
    }
    updateAllBodiesHidden();
  }
  // The recursion into child animations runs even when this animation has no model.
  for (KagAnim* child : children)
    if (child) child->hideSelectedMovableTrees();
}
