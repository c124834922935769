/*
 * KagAnim is a drawable node that ties a model, a mapping and a motion together. It keeps one
 * record per model body, reached from a body's slot through bodyIndex. It keeps a frame index that
 * maps frame ids to motion positions, and a tree of child animations, each shifted by its
 * frameOffset. Body tables are rebuilt from the model after every body change; the sync keeps each
 * body's old record. Frames pushed down the tree have the child's offset subtracted, and the
 * destructor unlinks the node from its parent, children and drawables.
 */
#include "animation/KagAnim.h"

#include "base/KtMessageStack.h"

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "animation/KagRangeFinder.h"
#include "base/KtMessageStack.h"
#include "graphics/KagBody.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "motion/KaBodyPose.h"
#include "motion/KaFrame.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedBodyMap.h"
#include "motion/KaUnlockedMapping.h"

namespace {

// Saturates 64-bit frame arithmetic into int, so firstFrame − 1 at INT_MIN stays INT_MIN instead
// of wrapping.
int clampFrame(int64_t f) { return int(std::clamp<int64_t>(f, INT_MIN, INT_MAX)); }

// Removes every cell of the list whose pointer is the drawable.
template <class T>
void removeAll(KtList<T*>& list, const KagDrawable* drawable) {
  KtDLListNode* node = list.head();
  while (node) {
    // next is saved first because remove unlinks the node. Cells already marked deleted are
    // skipped, and the pointer cell that remove hands back is freed here.
    KtDLListNode* next = node->next;
    if (!node->deleted) {
      const KagDrawable* held = *static_cast<T**>(node->data);
      if (held == drawable) delete static_cast<T**>(list.remove(node));
    }
    node = next;
  }
}

template <class T>
void assignList(KtList<T>& to, const KtList<T>& from) {
  // Without this check, clear would empty the source before it is appended.
  if (&to == &from) return;
  to.clear();
  to.appendAll(from);
}

// Palette diffuse colours, red, green, blue out of 255.
const int kPaletteColors[8][3] = {{0, 66, 159},   {86, 108, 127}, {172, 190, 74}, {206, 121, 73},
                                  {112, 71, 190}, {143, 114, 160}, {79, 230, 250}, {74, 178, 98}};

}  // namespace

// ---- body records ----

KagAnimBodyData_t::KagAnimBodyData_t(const KagAnimBodyData_t& other)
    : bodyId(other.bodyId),
      isCurrent(other.isCurrent),
      hidden(other.hidden),
      showMark(other.showMark),
      drawAttr(other.drawAttr),
      selected(other.selected),
      selectionStamp(other.selectionStamp) {
  childAnims.appendAll(other.childAnims);
  drawables.appendAll(other.drawables);
  lateDrawables.appendAll(other.lateDrawables);
}

KagAnimBodyData_t& KagAnimBodyData_t::operator=(const KagAnimBodyData_t& other) {
  if (this == &other) return *this;
  bodyId = other.bodyId;
  assignList(childAnims, other.childAnims);
  assignList(drawables, other.drawables);
  assignList(lateDrawables, other.lateDrawables);
  isCurrent = other.isCurrent;
  hidden = other.hidden;
  showMark = other.showMark;
  drawAttr = other.drawAttr;
  selected = other.selected;
  selectionStamp = other.selectionStamp;
  return *this;
}

// ---- construction ----

KagAnim::KagAnim() {
  // With no model or mapping there are no body records. cullState is allocated per animation and
  // freed by the destructor.
  name = "Animation";
  drawAttr.style = 0;
  drawAttr.wireframe = 0;
  drawAttr.cullBackFaces = 0;
  cullState = new uint8_t(0);
}

KagAnim::KagAnim(KagModel* m, KaUnlockedMapping* map, KaMotion* mo, void* aux) : model(m), motion(mo), auxObject(aux) {
  name = "Animation";
  finishConstruction(map);
}

KagAnim::KagAnim(const KagAnim& other)
    : KagDrawable(other),
      parentAnim(other.parentAnim),
      parentBody(other.parentBody),
      model(other.model),
      motion(other.motion),
      auxObject(other.auxObject),
      pickable(other.pickable),
      matrix(other.matrix),
      frameFallback(other.frameFallback),
      materialAlpha(other.materialAlpha) {
  // Body records are rebuilt from the shared model rather than copied from other, and a new
  // cullState is allocated.
  finishConstruction(other.mapping);
}

void KagAnim::finishConstruction(KaUnlockedMapping* map) {
  // setMapping runs first and calls setupSliders, which needs the model already set. The qualified
  // calls bind to KagAnim's own versions.
  KagAnim::setMapping(map);
  if (model) KagAnim::rebuildBodyData();
  drawAttr.style = 0;
  drawAttr.wireframe = 0;
  drawAttr.cullBackFaces = 0;
  cullState = new uint8_t(0);
}

KagAnim::~KagAnim() {
  // Bodies are shown, recursively, while the children are still linked.
  showAllBodies(true);
  // Leave the parent, and let go of the children and drawables, so that no
  // pointer to this animation outlives it.
  leaveParent();
  for (KagAnim* child : children) {
    if (!child) continue;
    child->parentAnim = nullptr;
    child->parentBody = nullptr;
    if (child->parent == this) child->detach();
  }
  auto detachAll = [this](const KtList<KagDrawable*>& list) {
    for (KtListReadCursor<KagDrawable*> c(&list); !c.atEnd(); c.next())
      if (c.item() && c.item()->parent == this) c.item()->detach();
  };
  detachAll(drawables);
  detachAll(translucentDrawables);
  detachAll(lateDrawables);
  for (const KagAnimBodyData_t& record : bodyData) {
    detachAll(record.drawables);
    detachAll(record.lateDrawables);
  }
  translucentDrawables.clear();
  drawables.clear();
  children.clear();
  paletteMaterials.deleteAll();
  delete cullState;
  cullState = nullptr;
  magic = 0;
}

void KagAnim::leaveParent() {
  if (!parent) return;
  KagAnim* p = parent;
  // The walk runs from the back, so removeAt leaves the indices still to visit unchanged; every
  // occurrence is removed.
  for (int i = p->children.count() - 1; i >= 0; --i)
    if (p->children[i] == this) p->children.removeAt(i);
  // The parent's drawable lists and body records drop this animation too before it detaches.
  p->forgetDrawable(this);
  parentAnim = nullptr;
  parentBody = nullptr;
  detach();
}

void KagAnim::assignSettings(const KagAnim& other) {
  if (&other == this) return;
  hidden = other.hidden;
  name = other.name;
  // The settings copy leaves any parent and takes over none of the other's children or drawables.
  leaveParent();
  parent = nullptr;
  attachedBodyId = -1;
  model = other.model;
  motion = other.motion;
  setMapping(other.mapping);
  matrix = other.matrix;
  drawAttr = other.drawAttr;
  *frame = *other.frame;
  markVariant = other.markVariant;
  markHiddenBodies = other.markHiddenBodies;
  depthOffset = other.depthOffset;
  noShadows = other.noShadows;
  extraDrawFlag = other.extraDrawFlag;
  frameFallback = other.frameFallback;
  // Rebuilding drops the old body records, so hidden and selection state is reset to the new
  // model.
  if (model) rebuildBodyData();
}

// ---- model, mapping and body records ----

void KagAnim::setModel(KagModel* m) {
  model = m;
  // A null model returns with body records and slider groups as they were.
  if (!model) return;
  rebuildBodyData();
  setupSliders();
  // The palette is built only once, on the first model set while it is empty.
  if (paletteMaterials.isEmpty()) {
    buildPalette();
    paletteDirty = 1;
  }
}

void KagAnim::setMapping(KaUnlockedMapping* map) {
  mapping = map;
  bodyMaps.resize(0);
  if (!mapping) {
    setupSliders();
    return;
  }
  // bodyMaps is indexed by body id and sized to the highest id + 1. Ids 0 and 3 give size 4, with
  // slots 1 and 2 left as default wrappers. Null maps and negative ids are skipped.
  int highest = 0;
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping->bodyMaps()); !c.atEnd(); c.next())
    if (c.item()) highest = std::max(highest, c.item()->bodyId());
  bodyMaps.resize(highest + 1);
  const KaLockedSysVarSet* locked = mapping->lockedSysVars();
  for (KtListReadCursor<KaUnlockedBodyMap*> c(&mapping->bodyMaps()); !c.atEnd(); c.next())
    if (c.item() && c.item()->bodyId() >= 0) bodyMaps[c.item()->bodyId()] = KaWritableBodyMapWrapper(c.item(), locked);
  setupSliders();
}

void KagAnim::setupSliders() {
  // One slider group map per blend effect entry, in list order.
  sliderGroupMaps.resize(0);
  if (!mapping || !model) return;
  const KtList<KaUnlockedMapping::BlendEffectMap*>& entries = mapping->blendEffectMaps();
  sliderGroupMaps.resize(int(entries.count()));
  int i = 0;
  for (KtListReadCursor<KaUnlockedMapping::BlendEffectMap*> c(&entries); !c.atEnd(); c.next(), ++i) {
    // Only an error this binding pushed ends the set-up; older messages stay.
    KtMessageMark mark;
    if (c.item()) sliderGroupMaps[i].bind(*c.item(), model->sliderGroups());
    if (mark.newError()) {
      KtPushError("Unable to set up sliders.");
      sliderGroupMaps.resize(0);
      return;
    }
  }
}

KaWritableBodyMapWrapper KagAnim::bodyMapEntry(int bodyId) const {
  // Ids outside the table give a default wrapper rather than failing.
  if (bodyId < 0 || bodyId >= bodyMaps.count()) return KaWritableBodyMapWrapper();
  return bodyMaps[bodyId];
}

void KagAnim::sizeBodyTables(KtDArray<KagAnimBodyData_t>& data, KtDArray<int>& index) const {
  const KtDArray<KagBody*>& table = model->bodies();
  // last is the highest non-null slot and bodies counts the non-null slots. A table [A, null, B,
  // null] gives last 2, bodies 2 and an index of 3 entries, all −1.
  int last = table.count() - 1, bodies = 0;
  while (last >= 0 && !table[last]) --last;
  for (int slot = 0; slot <= last; ++slot) bodies += table[slot] ? 1 : 0;
  // An empty or all-null table leaves both outputs as the caller passed them.
  if (last < 0) return;
  data.resize(std::max(model->bodyCount() + 1, bodies));
  index.resizeFill(last + 1, -1);
}

void KagAnim::rebuildBodyData() {
  bodyData.resize(0);
  bodyIndex.resize(0);
  if (!model) return;
  sizeBodyTables(bodyData, bodyIndex);
  int k = 0;
  // Records fill in slot order. Null slots keep −1 in bodyIndex, and records past the last body
  // keep bodyId −1, which the hide loops skip.
  for (int slot = 0; slot < bodyIndex.count(); ++slot) {
    KagBody* body = model->bodies()[slot];
    if (!body) continue;
    bodyData[k].bodyId = body->id();
    bodyIndex[slot] = k++;
  }
}

void KagAnim::syncBodyData() {
  KtDArray<KagAnimBodyData_t> data;
  KtDArray<int> index;
  if (model) sizeBodyTables(data, index);
  // The first old record of each body id.
  std::unordered_map<int, int> old;
  // Walking backwards lets the earliest record overwrite later ones, so duplicates map to their
  // first index.
  for (int i = bodyData.count() - 1; i >= 0; --i) old[bodyData[i].bodyId] = i;
  int k = 0;
  // With no model the index is empty, the loop does not run, and both tables end up empty.
  for (int slot = 0; slot < index.count(); ++slot) {
    KagBody* body = model->bodies()[slot];
    if (!body) continue;
    auto found = old.find(body->id());
    // Copying the old record keeps its hidden flag, selection and drawable lists across body
    // additions, removals and renames.
    if (found != old.end())
      data[k] = bodyData[found->second];
    else
      data[k].bodyId = slot;
    index[slot] = k++;
  }
  bodyData = std::move(data);
  bodyIndex = std::move(index);
}

KagBody* KagAnim::addModelBody(KagBody* parentOfNew, int id) {
  if (!model) return nullptr;
  KagBody* body = model->addBody(parentOfNew, id);
  syncBodyData();
  return body;
}

void KagAnim::removeModelBody(int id) {
  if (!model) return;
  model->removeBody(id);
  syncBodyData();
}

void KagAnim::changeModelBodyId(int oldId, int newId) {
  if (!model) return;
  // The body is looked up before the change so success can be checked by identity afterwards.
  KagBody* body = model->body(oldId);
  model->changeBodyId(oldId, newId);
  // A refused change (new id taken, root, no such body) renames nothing here either.
  if (!body || model->body(newId) != body) return;
  auto renumber = [oldId, newId](const KtList<KagDrawable*>& list) {
    for (KtListReadCursor<KagDrawable*> c(&list); !c.atEnd(); c.next())
      if (c.item() && c.item()->attachedBodyId == oldId) c.item()->attachedBodyId = newId;
  };
  // Records and drawables are renamed before syncing, so the sync finds the old record under the
  // new id and keeps it.
  for (KagAnimBodyData_t& record : bodyData) {
    renumber(record.drawables);
    renumber(record.lateDrawables);
    if (record.bodyId == oldId) record.bodyId = newId;
  }
  syncBodyData();
}

KagAnimBodyData_t* KagAnim::bodyRecord(int id) {
  // id is used directly as a slot of bodyIndex. Any id outside the table, a slot with no body, or
  // a stale index gives null.
  if (id < 0 || id >= bodyIndex.count() || bodyIndex[id] < 0 || bodyIndex[id] >= bodyData.count()) return nullptr;
  return &bodyData[bodyIndex[id]];
}

const KagAnimBodyData_t* KagAnim::bodyRecord(int id) const { return const_cast<KagAnim*>(this)->bodyRecord(id); }

void KagAnim::buildPalette() {
  paletteMaterials.resize(8);
  for (int i = 0; i < 8; ++i) {
    auto* material = new KagMaterial;
    KaMatDiffuseAttr* diffuse = material->addDiffuseAttr();
    // The 0..255 palette components are scaled into 0..1.
    diffuse->r = float(kPaletteColors[i][0]) / 255.0f;
    diffuse->g = float(kPaletteColors[i][1]) / 255.0f;
    diffuse->b = float(kPaletteColors[i][2]) / 255.0f;
    // Any material already in the slot is deleted before it is replaced.
    delete paletteMaterials[i];
    paletteMaterials[i] = material;
  }
}

// Every list and every body record is purged, including the records' child animations, so nothing
// in this animation still points at the drawable.
void KagAnim::forgetDrawable(KagDrawable* drawable) {
  removeAll(drawables, drawable);
  removeAll(translucentDrawables, drawable);
  removeAll(lateDrawables, drawable);
  for (KagAnimBodyData_t& record : bodyData) {
    removeAll(record.drawables, drawable);
    removeAll(record.lateDrawables, drawable);
    removeAll(record.childAnims, drawable);
  }
}

// ---- frames of this animation ----

KaFrame* KagAnim::frameAt(int k) const {
  // k is a position in the motion, not a frame id.
  return motion && k >= 0 && k < motion->frameCount() ? motion->frame(k) : nullptr;
}

void KagAnim::rebuildFrameIndex() {
  frameIndex.resize(0);
  if (!motion || motion->frameCount() == 0) return;
  // Ids outside 1 .. kKaMaxFrameId are not indexed.
  int size = std::min(motion->frame(motion->frameCount() - 1)->id(), kKaMaxFrameId);
  if (size < 1) return;
  frameIndex.resizeFill(size, -1);
  for (int k = 0; k < motion->frameCount(); ++k) {
    int id = motion->frame(k)->id();
    if (id >= 1 && id <= size) frameIndex[id - 1] = k;
  }
  // Filling forward leaves each entry holding the position of the latest frame whose id is not
  // above that entry's id. Frames with ids 2 and 5 at positions 0 and 1 give [−1, 0, 0, 0, 1].
  int carried = -1;
  for (int& entry : frameIndex) {
    if (entry != -1) carried = entry;
    entry = carried;
  }
}

void KagAnim::setMotion(KaMotion* m) {
  motion = m;
  rebuildFrameIndex();
}

bool KagAnim::validateMotion() {
  if (motion) motion->checkFrames();
  // Always reports success; checkFrames' own outcome is not passed on.
  return true;
}

KaFrame* KagAnim::frameRecord(int f) const {
  if (!motion || f < 1 || f > frameIndex.count()) return nullptr;
  KaFrame* record = frameAt(frameIndex[f - 1]);
  // Entries carried forward fail the id test. With ids 2 and 5, f = 3 reaches the frame with id 2
  // and gives null.
  return record && record->id() == f ? record : nullptr;
}

KaFrame* KagAnim::currentFrameRecord(bool exact) const {
  int f = *frame;
  KaFrame* record = frameRecord(f);
  // The fallback applies only when frameFallback is 1 and exact is false. It then looks at the
  // latest earlier frame with data.
  if (record || exact || frameFallback != 1 || !motion) return record;
  if (firstFrameWithData() <= f) f = previousFrameWithData(f);
  return frameRecord(f);
}

int KagAnim::firstFrameWithData() const {
  KagDefaultRangeFinder finder;
  // The search starts just before firstFrame, so a frame at firstFrame itself is found.
  return finder.nextFrame(this, clampFrame(int64_t(firstFrame) - 1));
}

bool KagAnim::hasFrames() const { return firstFrameWithData() != -1; }

int KagAnim::previousFrameWithData(int f) const {
  if (!motion || frameIndex.isEmpty()) return -1;
  int first = firstFrameWithData();
  if (first == -1 || first >= f) return -1;
  // The frame at or before f - 1; f >= 2 here.
  int at = std::min(f - 1, frameIndex.count());
  const KaFrame* p = frameAt(frameIndex[at - 1]);
  // A frame below firstFrame counts as no frame.
  if (!p || p->id() < firstFrame) return -1;
  return p->id();
}

int KagAnim::nextFrameWithData(int f) const {
  if (!motion || frameIndex.isEmpty()) return -1;
  // Frames before firstFrame are not searched; g starts just below it.
  int g = f < firstFrame ? clampFrame(int64_t(firstFrame) - 1) : f;
  if (g >= frameIndex.count()) return -1;
  // The frame after the one at or before g; the first indexed frame when none is.
  int k = g >= 1 ? frameIndex[g - 1] : -1;
  // With ids 2 and 5, f = 2 finds position 0, so the next position 1 gives id 5.
  k = k == -1 ? motion->lowerBound(1) : k + 1;
  const KaFrame* next = frameAt(k);
  return next && next->id() <= frameIndex.count() ? next->id() : -1;
}

// ---- frame numbers across the tree ----

int64_t KagAnim::offsetSum(const KagAnim* d) const {
  int64_t sum = 0;
  // Offsets are summed from d up to, but not including, this. With root R, child C offset 3 and
  // grandchild G offset 2, R's sum for G is 5, so toAncestorFrame(G, 10) is 15. If this is not an
  // ancestor, the walk sums up to the root.
  for (const KagAnim* a = d; a && a != this; a = a->parentAnim) sum += a->frameOffset;
  return sum;
}

int KagAnim::toAncestorFrame(const KagAnim* d, int f) const { return clampFrame(f + offsetSum(d)); }

int KagAnim::toDescendantFrame(const KagAnim* d, int f) const { return clampFrame(f - offsetSum(d)); }

int KagAnim::convertFrame(const KagAnim* d1, int f, const KagAnim* d2) const {
  return clampFrame(f + offsetSum(d1) - offsetSum(d2));
}

// The time forms add the offset in float and are not clamped.
float KagAnim::toAncestorTime(const KagAnim* d, float t) const { return t + float(offsetSum(d)); }

float KagAnim::toDescendantTime(const KagAnim* d, float t) const { return t - float(offsetSum(d)); }

float KagAnim::convertTime(const KagAnim* d1, const KagAnim* d2, float t) const {
  return t + float(offsetSum(d1) - offsetSum(d2));
}

bool KagAnim::isDescendantOf(const KagAnim* a) const {
  for (const KagAnim* p = parentAnim; p; p = p->parentAnim)
    if (p == a) return true;
  return false;
}

void KagAnim::followParentFrame() {
  if (!parentAnim) return;
  int p = *parentAnim->frame;
  // A parent frame below 1 gives −1, as does a result below 1. Parent frame 3 with offset 5 gives
  // −2, which becomes −1.
  int f = p < 1 ? -1 : clampFrame(int64_t(p) - frameOffset);
  setFrame(f >= 1 ? f : -1);
}

void KagAnim::setFrameOffset(int n) {
  frameOffset = n;
  if (parentAnim) followParentFrame();
}

void KagAnim::forwardToParent(KagAnim* anim, KagAnim* child) {
  // The call climbs parent by parent and, in this class, stops at the root without acting.
  if (parentAnim) parentAnim->forwardToParent(anim, child);
}

// ---- searches over the tree ----

int KagAnim::nearestFrameWithData(int f, int direction) const {
  return KagDefaultRangeFinder().nearestFrame(this, f, direction);
}

int KagAnim::nearestFrameInTree(int f, int direction) const {
  return KagDefaultRangeFinder().nearestFrameInTree(this, f, direction);
}

int KagAnim::stepFramesInTree(int f, int n) const { return KagDefaultRangeFinder().stepFramesInTree(this, f, n); }

int KagAnim::previousFrameInTree(int f) const { return KagDefaultRangeFinder().previousFrameInTree(this, f); }

int KagAnim::firstFrameInTree() const { return KagDefaultRangeFinder().firstFrameInTree(this); }

int KagAnim::lastFrameInTree() const { return KagDefaultRangeFinder().lastFrameInTree(this); }

bool KagAnim::hasFrameInTree(int f) const { return KagDefaultRangeFinder().hasFrameInTree(this, f); }

bool KagAnim::treeHasFrames() const { return firstFrameInTree() != -1; }

bool KagAnim::treeHasFrameIn(int from, int to) const {
  if (!treeHasFrames()) return false;
  // One step from just before max(from, firstFrame) finds the first tree frame at or after it.
  int g = stepFramesInTree(clampFrame(int64_t(std::max(from, firstFrame)) - 1), 1);
  return g != -1 && g <= to;
}

int KagAnim::countTreeFramesIn(int from, int to) const {
  if (!treeHasFrames()) return 0;
  // Frames 2, 4 and 7 with from 1, to 5 and firstFrame 1 give g = 0. The steps reach 2 and then 4,
  // and 7 exceeds 5, so the count is 2.
  int g = clampFrame(int64_t(std::max(from, firstFrame)) - 1);
  if (g >= to) return 0;
  int count = 0;
  for (;;) {
    g = stepFramesInTree(g, 1);
    if (g == -1 || g > to) break;
    ++count;
    // Stopping at to avoids a step past the range.
    if (g >= to) break;
  }
  return count;
}

// ---- the tree ----

bool KagAnim::insertChild(KagAnim* child, int position, int bodyId) {
  if (!acceptsChild(child, bodyId)) return false;
  // With a body id but no record, the child goes to the top-level drawables.
  KagAnimBodyData_t* record = bodyId == -1 ? nullptr : bodyRecord(bodyId);
  KagBody* body = bodyId == -1 ? nullptr : model->body(bodyId);
  // A drawable hangs from one parent at a time: a child of another moves here.
  if (child->parent && child->parent != this) child->leaveParent();
  // A position inside the list shifts the later children up by one; any other position appends.
  if (position >= 0 && position < children.count()) {
    children.append(nullptr);
    for (int i = children.count() - 1; i > position; --i) children[i] = children[i - 1];
    children[position] = child;
  } else {
    children.append(child);
  }
  child->parentAnim = this;
  child->parentBody = body;
  if (record) {
    record->childAnims.append(child);
    record->drawables.append(child);
  } else {
    drawables.append(child);
  }
  child->attach(this, body);
  child->setMarkVariant(markVariant);
  // The child takes the parent's frame less its own offset, and its mark variant.
  child->setFrame(clampFrame(int64_t(*frame) - child->frameOffset));
  return true;
}

int KagAnim::frameInDescendant(const KagAnim* target, int f) const {
  if (target == this) return f;
  for (const KagAnim* child : children) {
    if (!child) continue;
    // The search is depth-first, each level subtracting that child's offset; −1 when target is not
    // in the subtree.
    int found = child->frameInDescendant(target, f - child->frameOffset);
    if (found != -1) return found;
  }
  return -1;
}

void KagAnim::setFrame(int f) {
  *frame = f;
  for (KagAnim* child : children) {
    if (!child) continue;
    int parentFrame = *frame;
    // A frame below 1 in the parent, or below 1 after the child's offset, gives the child −1, and
    // so down its subtree.
    if (parentFrame < 1) {
      child->setFrame(-1);
    } else {
      int c = clampFrame(int64_t(parentFrame) - child->frameOffset);
      child->setFrame(c >= 1 ? c : -1);
    }
  }
}

void KagAnim::setMarkVariant(uint8_t variant) {
  markVariant = variant;
  for (KagAnim* child : children)
    if (child) child->setMarkVariant(variant);
}

// ---- body records ----

void KagAnim::hideBody(int bodyId) {
  if (KagAnimBodyData_t* record = bodyRecord(bodyId)) record->hidden = 1;
}

void KagAnim::showBody(int bodyId) {
  if (KagAnimBodyData_t* record = bodyRecord(bodyId)) record->hidden = 0;
}

bool KagAnim::isHidden(int bodyId) const {
  const KagAnimBodyData_t* record = bodyRecord(bodyId);
  return record && record->hidden;
}

// Only the updating forms recompute allBodiesHidden; hideBody and showBody leave it stale.
void KagAnim::hideBodyUpdating(int bodyId) {
  hideBody(bodyId);
  updateAllBodiesHidden();
}

void KagAnim::showBodyUpdating(int bodyId) {
  showBody(bodyId);
  updateAllBodiesHidden();
}

void KagAnim::hideSelected() {
  for (int i = 0; i < bodyData.count(); ++i)
    if (bodyData[i].bodyId != -1 && bodyData[i].selected) hideBody(bodyData[i].bodyId);
  updateAllBodiesHidden();
}

void KagAnim::hideUnselected() {
  for (int i = 0; i < bodyData.count(); ++i)
    if (bodyData[i].bodyId != -1 && !bodyData[i].selected) hideBody(bodyData[i].bodyId);
  updateAllBodiesHidden();
}

void KagAnim::hideAllBut(int bodyId) {
  for (int i = 0; i < bodyData.count(); ++i)
    if (bodyData[i].bodyId != -1 && bodyData[i].bodyId != bodyId) hideBody(bodyData[i].bodyId);
  updateAllBodiesHidden();
}

void KagAnim::updateAllBodiesHidden() {
  // The flag is also 1 when no record has a body.
  allBodiesHidden = 1;
  for (const KagAnimBodyData_t& record : bodyData)
    if (record.bodyId != -1 && !record.hidden) {
      allBodiesHidden = 0;
      return;
    }
}

void KagAnim::showAllBodies(bool recursive) {
  // Records with id −1 find no record through bodyRecord and are passed over.
  for (int i = 0; i < bodyData.count(); ++i) showBody(bodyData[i].bodyId);
  if (recursive)
    for (KagAnim* child : children)
      if (child) child->showAllBodies(true);
  updateAllBodiesHidden();
}

bool KagAnim::bodyCastsShadow(int id) const {
  if (noShadows) return false;
  const KagAnimBodyData_t* record = bodyRecord(id);
  if (!record || record->hidden) return false;
  // A body's own draw attributes apply only when its hasFlags is set; otherwise the animation's
  // are used.
  const KagAnimDrawAttr_t& attr = record->drawAttr.hasFlags ? record->drawAttr : drawAttr;
  return attr.castShadows && !attr.wireframe;
}

// The result is this animation's matrix combined with the parent body's transform through *=, in
// that order.
KtCoordSystem& KagAnim::composeMatrix(KtCoordSystem& out) const {
  KtCoordSystem parentBody;
  parentBodyTransform(parentBody);
  out = matrix;
  out *= parentBody;
  return out;
}

