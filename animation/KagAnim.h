#pragma once
// KagAnim poses a graphic model (KagModel) with the frames of a motion through
// a graphic mapping, and carries child animations and other drawables drawn
// with it, on the whole animation or on one body. A child hangs from the whole
// animation or from one body and runs at its parent's frame less its own
// frame offset.
//
// It keeps one draw record per model body (bodyData, found by id through
// bodyIndex), the mapping's body maps by body id (bodyMaps), and a frame index
// (frameIndex) by which the frame record of any frame number and the frames
// with data before and after it are found in constant time. Searches over the
// whole tree go through a KagRangeFinder.
//
// Ownership: the palette materials and the culling cell are owned; model,
// mapping, motion, auxiliary object, children and drawables are not, and are
// never deleted here. The lists of drawables and child animations hold
// pointers in cells of their own. When an animation or drawable dies it is
// taken out of its parent's lists, and the animation's own children and
// drawables are detached from it.
//
// Body ids handed to the record operations are ids of bodies of the current
// model; an id without a record is ignored. Frame numbers are motion frame
// ids from 1 up; -1 means no frame.

#include <cstdint>
#include <iosfwd>
#include <set>

#include "animation/KagDrawable.h"
#include "animation/KagSliderGroupMap.h"
#include "animation/KagSpliceRecord.h"
#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "math/KtOptional.h"
#include "motion/KaUnlockedBodyMap.h"

class KaFrame;
class KaMotion;
class KaUnlockedMapping;
class KagBody;
class KagMaterial;
class KagModel;
class KagVertex;
class KtFColor;
class KtInterpCurve;
class KtRotMatrix;
class KaMotionGroup;
class KagAnimBodySet;
struct KagBodyDrawContext;
struct KagBodyFilter;

// Draw attributes of the whole animation or of one body.
struct KagAnimDrawAttr_t {
  // In a body record: the record's style replaces the animation's.
  uint8_t hasStyle = 0;
  // 1 and 2 select the two body draw modes.
  int style = 0;
  // In a body record: the flags wireframe to cullBackFaces and lateBones replace the animation's.
  uint8_t hasFlags = 0;
  // Drawn as lines; a wireframe body casts no shadow.
  uint8_t wireframe = 0;
  uint8_t deformVertices = 1;
  uint8_t recomputeNormals = 0;
  // A new animation sets it to 0; a body record keeps 1.
  uint8_t cullBackFaces = 1;
  uint8_t castShadows = 1;
  uint8_t lateBones = 0;
  // How far the palette is tinted with the override material's diffuse colour.
  float paletteTint = 0.5f;
  // Packed colour drawn instead of the materials.
  KtOptional<uint32_t> overrideColor;
  // Drawn with instead of the bodies' own materials; not owned.
  KagMaterial* overrideMaterial = nullptr;
};

class KagAnim;

// The draw record of one model body. Its lists hold pointers; copying a
// record gives it new cells holding the same pointers.
struct KagAnimBodyData_t {
  KagAnimBodyData_t() = default;
  KagAnimBodyData_t(const KagAnimBodyData_t& other);
  KagAnimBodyData_t& operator=(const KagAnimBodyData_t& other);

  int bodyId = -1;
  // Child animations hung from the body (also listed in drawables).
  KtList<KagAnim*> childAnims;
  KtList<KagDrawable*> drawables;
  KtList<KagDrawable*> lateDrawables;
  uint8_t isCurrent = 0;
  uint8_t hidden = 0;
  uint8_t showMark = 0;
  KagAnimDrawAttr_t drawAttr;
  uint8_t selected = 0;
  // The selection counter's value when the body was selected; 0 when not.
  uint64_t selectionStamp = 0;

  // Selected with the next stamp from the counter, or deselected with stamp 0.
  void setSelected(bool on);
};

// A caller's callback with its context, handed to the frame operations
// through call as their data word.
struct KagCallback {
  // True without a function; else function(context, destination, data, counter).
  static bool call(KagAnim* anim, KaMotion& destination, void* record, int counter);
  void* context = nullptr;
  bool (*function)(void* context, KaMotion& destination, void* data, int counter) = nullptr;
  void* data = nullptr;
};

// The number of frames from f0 to f1 at steps growing from a to b, rounded.
int KagFrameCount(float f0, float f1, float a, float b);
// Continues the move from A to B one step further: rotation R_B R_A^T R_B,
// origin 2 o_B - o_A.
KtCoordSystem& KtExtrapolateCoordSystem(KtCoordSystem& out, const KtCoordSystem& a, const KtCoordSystem& b);

// The diffuse colour of the block's override material: its diffuse attribute
// when that is a colour, else white (also without an override material).
KtFColor KagMaterialDiffuseColor(const KagAnimDrawAttr_t& attr);
// Moves the body's transforms in every frame of the motion after from and
// before to toward the frames from and to, at t = (f - from) / (to - from)
// (eased when a curve is given). Returns the first frame id reached that is
// not below to, -1 when none; nothing changes, -1, when from or to has no frame.
int KagInterpolateBodyFrames(KaMotion& motion, int from, int to, const KaWritableBodyMapWrapper& entry,
                             const KtInterpCurve* easing);

// An (animation, body) pair.
struct KagAnimBody_t {
  KagAnim* anim = nullptr;
  KagBody* body = nullptr;
};

class KagAnim : public KagDrawable {
public:
  static constexpr uint64_t kMagic = 0x987654;

  // Selection settings shared by every animation. Style 0 shows selected
  // bodies in the selection colours, 1 with the selection materials.
  static inline int selectionStyle = 0;
  static inline KagMaterial* currentSelectionMaterial = nullptr;
  static inline KagMaterial* selectionMaterial = nullptr;
  static inline uint32_t currentSelectionColor = 0x0000FFFF;
  static inline uint32_t selectionColor = 0x00FFFFFF;
  // The next selection stamp; grows with every selection.
  static inline uint64_t selectionCounter = 1;

  // No model, mapping, motion or body records.
  KagAnim();
  // Named "Animation"; the mapping's body maps and, with a model, one record
  // per body. The frame index is built by setMotion, not here.
  KagAnim(KagModel* model, KaUnlockedMapping* mapping, KaMotion* motion, void* auxObject);
  // Detached and outside any parent's children; takes the model, mapping,
  // motion, auxiliary object, parent links, matrix, pickable, frame fallback
  // and material alpha; everything else starts at its default.
  KagAnim(const KagAnim& other);
  KagAnim& operator=(const KagAnim&) = delete;
  // Shows every body of the subtree, detaches the children and drawables,
  // leaves its parent and deletes the palette.
  ~KagAnim() override;

  // Leaves the parent it hangs in (out of its lists, detached), then takes
  // the other's name, hidden flag, model, motion, mapping, matrix, draw
  // attributes, current frame, mark and shadow switches and frame fallback;
  // rebuilds the body records.
  void assignSettings(const KagAnim& other);

  // ---- model, mapping, motion and body records ----
  // Without a model the body records stay; with one they are rebuilt and the
  // palette is built when it is empty.
  virtual void setModel(KagModel* model);
  // Stores the mapping and rebuilds bodyMaps: one entry per id up to the
  // highest body id of its body maps, null pairs where it has none.
  virtual void setMapping(KaUnlockedMapping* mapping);
  // One slider group map per blend-effect entry of the mapping, bound to the
  // model's groups; emptied, with "Unable to set up sliders." over the
  // binder's error, when a binding fails. Empty without mapping or model.
  void setupSliders();
  // The bodyMaps entry of the id; the null pair outside the table.
  KaWritableBodyMapWrapper bodyMapEntry(int bodyId) const;
  virtual void setAuxObject(void* object) { auxObject = object; }
  // One default record per body of the model table: bodyIndex covers ids 0 to
  // the highest body id, bodyData holds max(bodyCount() + 1, bodies) records,
  // bound in table order. Without a model both are emptied.
  virtual void rebuildBodyData();
  // As rebuildBodyData, but a body that had a record keeps all of it.
  void syncBodyData();
  // The model's new body (null when the model refuses it or there is no model).
  KagBody* addModelBody(KagBody* parent, int id);
  void removeModelBody(int id);
  // Renumbers the body in the model and, when the model moved it, in the
  // records and in the attached drawables.
  void changeModelBodyId(int oldId, int newId);
  // The record of the body id; null when the id has none.
  KagAnimBodyData_t* bodyRecord(int id);
  const KagAnimBodyData_t* bodyRecord(int id) const;
  // The eight palette materials with their diffuse colours.
  void buildPalette();

  // ---- attached drawables, body lists and palette (KagAnimLists.cpp) ----
  void attachDrawable(KagDrawable* d);
  void attachTranslucentDrawable(KagDrawable* d);
  void attachLateDrawable(KagDrawable* d);
  // On the record of the body id; false, nothing attached, for an id without a record.
  bool attachBodyDrawable(int id, KagDrawable* d);
  bool attachBodyLateDrawable(int id, KagDrawable* d);
  // The drawable, taken out of the list and detached; null, nothing changed,
  // when the list does not hold it.
  KagDrawable* detachDrawable(KagDrawable* d);
  KagDrawable* detachTranslucentDrawable(KagDrawable* d);
  KagDrawable* detachLateDrawable(KagDrawable* d);
  KagDrawable* detachBodyDrawable(int id, KagDrawable* d);
  KagDrawable* detachBodyLateDrawable(int id, KagDrawable* d);
  // Out of the record's child animations only.
  void removeBodyChildAnim(int id, KagAnim* child);
  // Every occurrence out of children; the child's parent links are cleared.
  void removeFromChildren(KagAnim* child);
  void removeChildFromBody(int id, KagAnim* child);
  void removeChild(KagAnim* child);

  // Body lists: the caller owns the list and its cells (KtList<KagBody*>).
  // Pre-order: the body, then each child's subtree.
  static void appendBodySubtree(KtList<KagBody*>& list, KagBody* body);
  static KtList<KagBody*>* bodyDescendants(KagBody* body);
  // The body and its ancestors below the root.
  static void appendAncestorChain(KtList<KagBody*>& list, KagBody* body);
  static KtList<KagBody*>* bodyAncestorChain(KagBody* body);
  // (null, null), then the (parent, parent body) pairs down to (animation, null).
  static void attachmentChain(KtList<KagAnimBody_t>& list, KagAnim* animation);
  // The mapping has a body map for the body with an unlocked translation or rotation.
  bool bodyCanMove(const KagBody* body) const;
  // The highest movable bodies below body (hidden ones passed through when
  // skipHidden); true when any was appended.
  bool collectMovableDescendants(KagBody* body, KtList<KagBody*>& list, bool skipHidden) const;
  void collectTopBodies(KagBody* body, KtList<KagBody*>& list, bool skipHidden) const;
  // The caller's list of top bodies below the model's root; empty without a model.
  KtList<KagBody*>* topBodies(bool skipHidden) const;
  // The first movable body on every path down from the root, depth-first;
  // empty without a model or a mapping. The caller owns the list.
  KtList<KagBody*>* movableTopBodies() const;
  int countMovableTopBodies() const;
  // The movable top body that is the body or one of its ancestors; null when none.
  KagBody* movableTopBodyOf(const KagBody* body) const;
  // That top body and its whole subtree, pre-order; empty when there is none.
  KtList<KagBody*>* movableTreeOf(const KagBody* body) const;

  void compilePalette();
  void releasePaletteLists();
  void clearPaletteTint();
  void setPaletteTint(const KtFColor& color, float amount);
  KaUnlockedMapping* mappingPtr() const { return mapping; }
  KaMotion* motionPtr() const { return motion; }
  // Lets the motion check its frames (KaMotion::checkFrames); true.
  bool validateMotion();

  // ---- body flags and the animation tree ----
  // Body flags (KagAnimFlags.cpp). An id without a record changes nothing;
  // queries of it answer 0, false or null.
  // The record, selected with the next stamp; null for an id without a record.
  KagAnimBodyData_t* selectBody(int id);
  // The record, no longer selected, stamp 0.
  KagAnimBodyData_t* deselectBody(int id);
  bool isSelected(int id) const;
  // The body's record becomes the only current one.
  void setCurrentBody(int id);
  void clearCurrentBody();
  bool isCurrentBody(int id) const;
  void setShowMark(int id, uint8_t on);
  bool showsMark(const KagBody* body) const;
  KagAnimDrawAttr_t* bodyDrawAttr(int id);
  // Copies attr into the body's record and, when recursive, into the records
  // of its descendants (pre-order).
  void setBodyDrawAttr(int id, const KagAnimDrawAttr_t& attr, bool recursive);
  // A new list, the caller's, of the body's child animations.
  KtList<KagAnim*>* bodyChildAnims(int id) const;

  bool anySelected() const;
  int selectedCount() const;
  int hiddenCount() const;
  int markCount() const;
  // Child animations hung from bodies, over all records.
  int childAnimCount() const;
  bool hasBodyChildAnims() const;
  bool hasBodyDrawables() const;
  // out holds the model bodies of the selected records, in record order.
  void selectedBodies(KtDArray<KagBody*>& out) const;
  // The first body both selected and current; null when none or no model.
  KagBody* currentSelectedBody() const;
  bool hasCurrentSelectedBody() const { return currentSelectedBody() != nullptr; }
  // The selected body with the largest stamp, and that stamp; null and 0
  // when no body is selected.
  void lastSelectedBody(KagBody*& body, uint64_t& stamp) const;
  // Appends the id of every hidden record, in record order.
  void hiddenBodyIds(KtList<int>& list) const;

  // Group hides: hideBody or showBody (the virtual ones) on each body in
  // turn, then allBodiesHidden. An id the model has no body for, or an
  // animation without a model, changes nothing.
  // The top body (topBodies, hidden ones included) that is the body or holds it; null when none.
  KagBody* topBodyOf(const KagBody* body) const;
  // The body, then its descendants pre-order.
  void hideBodyTree(int id);
  void showBodyTree(int id);
  // The descendants of the body's top body pre-order, then the top body.
  void hideTopBodyTree(int id);
  void showTopBodyTree(int id);
  // The body, its ancestors below the root, the body again.
  void hideBodyAndAncestors(int id);
  // The descendants of every selected body (not the selected bodies).
  void hideSelectedDescendants();
  // The movable tree of every selected body; then every child animation does
  // the same once, whatever this animation's selection.
  void hideSelectedMovableTrees();

  // The tree (KagAnimTree.cpp).
  bool addChildToBody(int bodyId, KagAnim* child) { return insertChild(child, -1, bodyId); }
  bool addChildAt(int bodyId, KagAnim* child, int position) { return insertChild(child, position, bodyId); }
  // Called on the child: leaves its parent, when it has one, and hangs in
  // newParent as insertChild(this, position, bodyId) does. False, nothing
  // changed, when newParent refuses it.
  bool moveTo(KagAnim* newParent, int bodyId, int position);
  // insertChild would hang the child from the body (-1: the whole animation).
  bool acceptsChild(const KagAnim* child, int bodyId) const;
  // The position in the parent's children; -1 without a parent.
  int indexInParent() const;
  // Direct children; recursive: every descendant.
  int childCount(bool recursive) const;
  // Appends every descendant, depth first (not this animation).
  void collectDescendants(KtList<KagAnim*>& list) const;
  // Every child hung from a body with that body's id, record by record.
  void childrenOnBodies(KtDArray<KagAnim*>& anims, KtArray<int>& bodyIds) const;
  bool anyChildOnBody() const;
  // The body belongs to this animation's model or to one below.
  bool ownsBody(const KagBody* body) const;
  // No model, mapping, motion or auxiliary object anywhere in the subtree.
  bool isTreeEmpty() const;
  // The deepest (animation, body) position the attachment chains of a and b
  // share; {null, null} when they are in different trees.
  static KagAnimBody_t commonPosition(KagAnim* a, KagAnim* b);
  // The same over a list, carrying only the animation from one comparison
  // to the next; {null, null} for an empty list.
  static KagAnimBody_t commonPositionOfList(const KtList<KagAnim*>& list);
  static KagAnimBody_t commonPositionOfSet(const std::set<KagAnim*>& set);
  // The lowest frame the subtree starts at, not below firstFrame.
  int firstFrameBound() const;

  // Settings over the tree: stored here, then on every child's subtree when
  // recursive (the first three and setShowMarks always), hidden children included.
  void setMarkSizePercent(float percent);
  void setMarkHiddenBodies(uint8_t on);
  // Every record but body 0's shows its mark or not.
  void setShowMarks(uint8_t on);
  void setCullBackFaces(uint8_t on, bool recursive);
  void setLateBones(uint8_t on, bool recursive);
  void setRecomputeNormals(uint8_t on, bool recursive);
  void setExtraDrawFlag(uint8_t on, bool recursive);
  void setDrawBones(uint8_t on, bool recursive);
  void setDrawElements(uint8_t on, bool recursive);
  void setWireframe(uint8_t on, bool recursive);
  // Turning it off puts every body's vertices back at their base at once.
  void setDeformVertices(uint8_t on, bool recursive);
  void setStyle(int style, bool recursive);
  void setSmoothShading(int shading, bool recursive);
  void hideAllBodies(bool recursive);
  // Every record loses its own style, flags and override colour (not its material).
  void clearBodyOverrides(bool recursive);
  // The material is no longer an override of a record or of a model body.
  void forgetMaterial(KagMaterial* material, bool recursive);

  // Queries over the subtree.
  bool treeHasBones() const;
  bool treeHasElements() const;
  bool treeHasLightsOn() const;
  bool treeHasNoShadows() const;
  // Some animation has a model, a mapping and a motion.
  bool treeIsPoseable() const;
  bool anyBodyHidden(bool recursive) const;
  // Some model has translucency or some animation translucent drawables.
  bool needsTranslucentPass() const;
  // Every model has valid materials; no model counts as valid.
  bool materialsValidInTree(bool recursive) const;
  int countHiddenBodies() const;
  // The models' lights over the subtree, depth first (GL).
  void enableLightsInTree();
  void disableLightsInTree();
  void releaseLightIdsInTree();

  // ---- motion editing (KagAnimEdit.cpp) ----
  // Called before each frame an operation writes, with the frame number; false stops it.
  using FrameCallback = bool (*)(KagAnim* anim, KaMotion& destination, void* data, int frame);
  // Appends to destination the motion's frames with every frame number from
  // `from` up to, not including, `to` filled in: a number without data gets
  // the frames with data around it interpolated (t eased when a curve is
  // given). Frames before `from` and from `to` on are copied. Without a later
  // frame with data nothing is filled in. False when the callback stopped it.
  bool resampleFrames(int from, int to, KaMotion& destination, const KtInterpCurve* easing, FrameCallback callback,
                      void* data);
  bool fillFrames(int from, int to, KaMotion& destination, FrameCallback callback, void* data) {
    return resampleFrames(from, to, destination, nullptr, callback, data);
  }
  // Rewrites the destination's frames strictly between from and to with the
  // motion sampled at from + (to - from) * eased(k / n): the whole frame
  // without a body, else the body's transforms (and, when recursive, its
  // descendants'). Frame numbers the destination or the motion lacks are
  // skipped. False when the callback stopped it.
  bool easeFrameRange(KaMotion& destination, KagBody* body, bool recursive, int from, int to,
                      const KtInterpCurve* easing, FrameCallback callback, void* data);
  // Fits the body's transform values in frame record f so that its pose is
  // target, seeded by f or, when seedFromPrevious, by the previous frame with
  // data. False, nothing changed, without a record or a body map.
  bool fitBodyAtFrame(const KagBody& body, const KtCoordSystem& target, int f, bool seedFromPrevious);
  // KagInterpolateBodyFrames for the body when the mapping has a body map
  // for it, then, when recursive, for its descendants.
  void interpolateBodyTree(const KagBody& body, KaMotion& motion, const KaUnlockedMapping& mapping, int from, int to,
                           bool recursive, const KtInterpCurve* easing);
  // The body's motion between the key frames replaced by a spline through
  // its poses at the keys (KaSplineBodyMotion); then the descendants when recursive.
  void splineBodyTree(const KagBody& body, KaMotion& motion, const KaUnlockedMapping& mapping,
                      const KtArray<int>& frames, bool recursive);
  // For each listed body with a body map, the destination's frames from the
  // first to the last key follow a spline through the body's poses in the
  // destination at the keys; with relative, a spline through the keys'
  // offsets from the motion, added onto the motion's frames. Keys ascend;
  // nothing happens without a motion, a mapping or keys, or when a key is
  // missing from the motion or the destination.
  void splineBodiesThroughKeys(KaMotion& destination, const KtArray<int>& keys, const KtList<KagBody*>& bodies,
                               bool relative);
  // Refits the body in destination frames i + 2 .. end - 2 toward a smoothed
  // pose from the source frames around each; frames whose window has a
  // missing source frame, or that the destination lacks, are skipped.
  void smoothBodyMap(KaMotion& destination, const KaMotion& source, int i, int end,
                     const KaWritableBodyMapWrapper& entry);
  // smoothBodyMap from the motion for the body when it has a body map, then
  // callback(pass); then the descendants when recursive. False when the
  // callback stopped it.
  bool smoothBodyTree(KaMotion& destination, KagBody* body, bool recursive, int i, int end, int pass,
                      FrameCallback callback, void* data);
  // Destination = the motion, then smoothed passes times, each pass smoothing
  // the previous pass's result. False when the callback stopped it.
  bool smoothMotion(KaMotion& destination, KagBody* body, bool recursive, int i, int end, int passes,
                    FrameCallback callback, void* data);
  // smoothMotion from the model's root body.
  bool smoothModelMotion(KaMotion& destination, bool recursive, int i, int end, int passes, FrameCallback callback,
                         void* data);
  // For every body map of the mapping whose body the model has: the body's
  // offset from the reference at frames a and b (KaBodyFrameDelta)
  // spread over the motion's frames with data between them, turning along
  // the shortest rotation and moving linearly, t eased when a curve is given.
  // Frames a and b, and frames the reference lacks, are not changed. Nothing
  // without a mapping, a model, a reference, or records of a and b.
  void interpolateMappedBodies(const KaMotion* reference, int a, int b, int mode, const KtInterpCurve* easing);
  // The same for one body map.
  void interpolateBodyDelta(const KaMotion* reference, int a, int b, const KaWritableBodyMapWrapper& entry, int mode,
                            const KtInterpCurve* easing);
  // out = the motion with frames first .. last resampled to count frames
  // along the curve (KaRetimeFrames). The callback runs before each
  // in-between frame with its frame number. False after an error on the
  // message stack, or when the callback stopped it.
  bool retimeFrames(int first, int last, int count, KaMotion& out, const KtInterpCurve* curve, FrameCallback callback,
                    void* data);
  // The same along the cubic that starts at startRate and ends at endRate
  // (KaRetimeFramesEased).
  bool retimeFramesEased(int first, int last, int count, KaMotion& out, FrameCallback callback, void* data,
                         float startRate, float endRate);

  // ---- frames of this animation ----
  virtual void rebuildFrameIndex();
  // Stores the motion and rebuilds the frame index.
  void setMotion(KaMotion* motion);
  virtual bool hasMotion() const { return motion != nullptr; }
  virtual KaMotion* getMotion() const { return motion; }
  virtual int frameIndexSize() const { return frameIndex.count(); }
  // The motion frame with id f, or null.
  KaFrame* frameRecord(int f) const;
  bool hasFrameRecord(int f) const { return frameRecord(f) != nullptr; }
  // The record of the current frame; unless exact, with frameFallback 1 a
  // frame without data falls back to the previous frame with data.
  virtual KaFrame* currentFrameRecord(bool exact) const;
  // The first frame with data at or after firstFrame; -1 when none.
  virtual int firstFrameWithData() const;
  // The nearest frame with data before (after) f, not below firstFrame; -1 when none.
  int previousFrameWithData(int f) const;
  int nextFrameWithData(int f) const;
  // The motion has a frame the searches consider.
  bool hasFrames() const;

  // ---- frame numbers across the tree ----
  // d is this animation or one below it; its offset sum is the frame offsets
  // of d and its ancestors below this one (up to the root for an animation
  // outside the subtree).
  int toAncestorFrame(const KagAnim* d, int f) const;
  int toDescendantFrame(const KagAnim* d, int f) const;
  int convertFrame(const KagAnim* d1, int f, const KagAnim* d2) const;
  float toAncestorTime(const KagAnim* d, float t) const;
  float toDescendantTime(const KagAnim* d, float t) const;
  float convertTime(const KagAnim* d1, const KagAnim* d2, float t) const;
  int toAncestorFrame(const KagAnim& d, int f) const { return toAncestorFrame(&d, f); }
  int toDescendantFrame(const KagAnim& d, int f) const { return toDescendantFrame(&d, f); }
  // a is an ancestor of this animation.
  bool isDescendantOf(const KagAnim* a) const;
  // Takes the parent's current frame less the frame offset (-1 below 1).
  void followParentFrame();
  void setFrameOffset(int n);
  // Hands its arguments to the parent's; nothing at a root.
  virtual void forwardToParent(KagAnim* anim, KagAnim* child);

  // ---- searches over the animation and its descendants ----
  // direction: 0 takes the later of two equally distant frames, 1 the earlier.
  int nearestFrameWithData(int f, int direction = 0) const;
  int nearestFrameInTree(int f, int direction = 0) const;
  int stepFramesInTree(int f, int n) const;
  int previousFrameInTree(int f) const;
  int firstFrameInTree() const;
  int lastFrameInTree() const;
  bool hasFrameInTree(int f) const;
  bool treeHasFrames() const;
  bool treeHasFrameIn(int from, int to) const;
  int countTreeFramesIn(int from, int to) const;

  // ---- the tree ----
  // Hangs the child before index position (at the end when position is -1 or
  // past the end), from the whole animation (bodyId -1) or from that body;
  // the child takes the mark variant and the frame. A child hanging in
  // another animation leaves it first. False, nothing changed,
  // for a null child, this animation or one above it, or a body id without a record.
  bool insertChild(KagAnim* child, int position, int bodyId);
  bool addChild(KagAnim* child) { return insertChild(child, -1, -1); }
  // Stores the frame number and passes it down: a child's frame is this
  // frame less its offset, -1 when that or this frame is below 1.
  virtual void setFrame(int f);
  // The frame of this animation's frame f in target, this animation or one
  // below it: less each frame offset on the way down; -1 when target is not
  // in the subtree.
  int frameInDescendant(const KagAnim* target, int f) const;
  // markVariant of the whole subtree.
  void setMarkVariant(uint8_t variant);

  // ---- body records ----
  virtual void hideBody(int bodyId);
  virtual void showBody(int bodyId);
  // allBodiesHidden = no bound record, or every bound record hidden.
  void updateAllBodiesHidden();
  // The record's hidden flag; false for an id without a record.
  bool isHidden(int bodyId) const;
  // hideBody or showBody, then updateAllBodiesHidden.
  void hideBodyUpdating(int bodyId);
  void showBodyUpdating(int bodyId);
  // hideBody on the bodies of the selected (unselected) records, then updateAllBodiesHidden.
  void hideSelected();
  void hideUnselected();
  // hideBody on every body but that one (all of them for an id without a
  // record), then updateAllBodiesHidden.
  void hideAllBut(int bodyId);
  // showBody for every record, then (recursive) the children's subtrees, then
  // allBodiesHidden.
  void showAllBodies(bool recursive);
  // False when noShadows is set or the body's record is hidden or missing; else the
  // record's own flags when it has them, else the animation's: castShadows
  // set and wireframe clear.
  bool bodyCastsShadow(int id) const;

  // ---- drawing ----
  // Drawing needs the current GL context. saveMatrix: the model-view matrix
  // is restored afterwards; without it the animation's matrix stays multiplied in.
  // compileOverrideMaterial, then drawMain(saveMatrix, false, false, false).
  void draw(bool saveMatrix) override;
  // The same at frame f, stored as the current frame (the children keep theirs).
  virtual void drawAtFrame(bool saveMatrix, int f);
  // The late pass: late drawables, children hung from bodies, and the bones
  // when they are drawn late, over the posed bodies; nothing without late work.
  virtual void drawLate(bool saveMatrix);
  // Called by the model draw just before each body: the body's draw switches
  // from the animation's and the body record's attributes, selection, hide and
  // mark flags (switches are only ever set; the body draw clears them), its
  // override colour or material, and its pose at the current frame multiplied
  // onto the model-view matrix and left in matrix (true) when there is one.
  // The root body takes no style, wireframe, override colour or material.
  virtual bool drawBody(KagBody* body, KagBodyDrawContext& context, KtCoordSystem& matrix);
  // Called by the model draw after each body: the drawables attached to the
  // body (the last one with saveLast), culling and shading put back after each.
  virtual void drawBodyDrawables(KagBody* body, KagBodyDrawContext& context, bool saveLast);
  // The main draw: the model posed at the current frame (when noShadows equals
  // noShadowGroup), then, outside the translucent and no-shadow passes, the
  // attached drawables. hiddenOnly draws the hidden bodies alone. A pass that
  // is not pickable draws nothing during a pick; the translucent pass draws
  // only a model with translucency (unless hiddenOnly). The animation is the
  // picker's current owner while its bodies are drawn. With depthOffset the
  // projection pulls depth toward the viewer by 64 steps of the current
  // drawing area's depth buffer (at most 16 bits); without a known depth size
  // it stays as it is.
  virtual void drawMain(bool saveMatrix, bool translucentPass, bool noShadowGroup, bool hiddenOnly);
  bool isPickable() const override { return pickable != 0; }

  // ---- drawing (KagAnimDraw.cpp, KagAnimMaterials.cpp) ----
  // The model draw's callbacks, with the animation as their data word.
  static bool callDrawBody(KagBody* body, KagBodyDrawContext* context, KtCoordSystem& matrix, void* anim);
  static void callDrawBodyDrawables(KagBody* body, KagBodyDrawContext* context, bool saveLast, void* anim);
  // drawMain(saveMatrix, false, false, false), at frame f for redrawAtFrame.
  void redraw(bool saveMatrix);
  void redrawAtFrame(bool saveMatrix, int f);
  // The translucent pass of this animation.
  void redrawTranslucent(bool saveMatrix);
  // The hidden bodies in the translucent pass, when some body is hidden.
  void redrawTranslucentIfHidden(bool saveMatrix);
  // drawMain without the attached drawables.
  void redrawWithoutDrawables(bool saveMatrix);
  // Compiles the override material when it has no display list yet.
  void compileOverrideMaterial();
  // A late drawable that is not hidden, on the animation or on a body, or late
  // bones with a model; with recursive, the same anywhere below.
  bool hasLateWork(bool recursive) const;
  // Tree walks: this animation's pass, then (under its matrix) each child that
  // is not hidden, a child hung from a body under that body's world matrix.
  // The translucent walk runs only when some model of the tree has
  // translucency or some animation translucent drawables, and draws those too.
  void drawTranslucentTree(bool saveMatrix);
  // drawMain without drawables over the tree; children hung from a body go
  // without the body's matrix.
  void drawTreeWithoutDrawables(bool saveMatrix);
  void drawHiddenBodiesTree(bool saveMatrix);
  void drawNoShadowTree(bool saveMatrix);
  // Membership by pointer.
  bool hasDrawable(const KagDrawable* d) const;
  bool hasTranslucentDrawable(const KagDrawable* d) const;
  // False for an id without a record.
  bool bodyHasDrawable(int bodyId, const KagDrawable* d) const;
  // The names of the drawables attached to the whole animation.
  void printDrawables(std::ostream& out) const;

  // Draw attributes, material alpha and display lists. The materials an
  // animation answers for: its model's, the two selection materials, the
  // override material and the palette. recursive takes in every child's subtree.
  void assignDrawAttr(const KagAnimDrawAttr_t& attr, bool recursive);
  // Stores the override material and, with a model, tints the palette with
  // its diffuse colour (white without one) by paletteTint, or untints it for null.
  void setOverrideMaterial(KagMaterial* material, bool recursive);
  // Stores alpha as materialAlpha and sets it on the materials; the model's
  // render elements are rebuilt when some material changed (true). The flag
  // argument is only passed down.
  virtual bool setMaterialAlpha(uint8_t flag, bool recursive, float alpha);
  // Unsets the alphas (the palette keeps its own) and materialAlpha; rebuilds
  // as above; true when some material changed.
  virtual bool clearMaterialAlpha(uint8_t flag, bool recursive);
  // Some material of the model, a selection material or the override material has its alpha set.
  virtual bool hasExplicitAlpha(bool recursive) const;
  bool applyMaterialAlpha(uint8_t flag, bool recursive, float alpha);
  bool removeMaterialAlpha(uint8_t flag, bool recursive);
  void storeMaterialAlpha(uint8_t flag, bool recursive, float alpha);
  // Applies each animation's stored alpha again, or removes it when none is stored.
  bool reapplyMaterialAlpha(uint8_t flag, bool recursive);
  // The only places that create and free the display lists of the
  // animation's materials; a current GL context is required.
  virtual void compileMaterials(bool recursive);
  virtual void releaseMaterials(bool recursive);

  // ---- body poses and matrices at a frame (KagAnimPose.cpp) ----
  // Matrices are row-vector transforms: p' = p * M.
  // Every transform of the entry's body map, in order, applies itself to cs
  // with the frame's values; nothing without a body map or frame.
  static void applyBodyMap(KtCoordSystem& cs, const KaFrame* frame, const KaWritableBodyMapWrapper& entry);
  static void bodyMapMatrix(KtCoordSystem& out, const KaFrame* frame, const KaWritableBodyMapWrapper& entry);
  // The pose of the body through the mapping's body map; the identity when the
  // mapping is null or has no body map for the body.
  static void bodyMotionMatrix(KtCoordSystem& out, const KaFrame* frame, const KaUnlockedMapping* mapping,
                               const KagBody& body);
  // multiplies the GL model-view matrix by bodyMapMatrix.
  static void multBodyMapMatrix(const KaFrame* frame, const KaWritableBodyMapWrapper& entry);
  // The (x, y, z) amounts of the body map's translations at the frame (KaBodyMapTranslation);
  // zeros without a frame.
  static void bodyMapTranslation(float out[3], const KaFrame* frame, const KaWritableBodyMapWrapper& entry);
  // The body's world matrix for the frame: from the body up to the root (not
  // included), each body's scale, pose and local matrix in turn.
  static KtCoordSystem& bodyWorldMatrixAt(KtCoordSystem& out, const KaFrame* frame, const KaUnlockedMapping* mapping,
                                          const KagBody& body);
  static KtPoint& bodyToWorldAt(KtPoint& out, const KaFrame* frame, const KaUnlockedMapping* mapping,
                                const KagBody& body, const KtPoint& p);
  static KtPoint& worldToBodyAt(KtPoint& out, const KaFrame* frame, const KaUnlockedMapping* mapping,
                                const KagBody& body, const KtPoint& p);
  // At the current frame (exact record): through the motion when there is
  // one, else the model's rest pose.
  KtCoordSystem& bodyWorldMatrix(KtCoordSystem& out, const KagBody& body) const;
  // The identity when the model has no body with the id.
  KtCoordSystem& bodyWorldMatrixById(KtCoordSystem& out, int id) const;
  KtCoordSystem& bodyWorldMatrixAtFrame(KtCoordSystem& out, const KagBody& body, int f) const;
  KtPoint& bodyToWorldAtFrame(KtPoint& out, const KagBody& body, const KtPoint& p, int f) const;
  KtPoint& worldToBody(KtPoint& out, const KagBody& body, const KtPoint& p) const;
  KtPoint& bodyOriginInWorld(KtPoint& out, const KagBody& body) const;
  // The centre of the body's bounds (computed first when stale).
  KtPoint& bodyCentreInWorld(KtPoint& out, KagBody& body) const;

  // The parent body's world matrix when hanging from a body, else the identity.
  KtCoordSystem& attachmentMatrix(KtCoordSystem& out) const;
  // matrix * attachmentMatrix.
  KtCoordSystem& placementMatrix(KtCoordSystem& out) const;
  // The placements from descendant up to, not including, ancestor (all the
  // way up when ancestor is not above it).
  static KtCoordSystem& matrixToAncestor(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* descendant);
  static KtPoint& localToAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* descendant,
                                  const KtPoint& p);
  static KtPoint& ancestorToLocal(const KagAnim* ancestor, KtPoint& out, const KagAnim* descendant,
                                  const KtPoint& p);

  // World matrices of the body and its subtree for the frame (null: rest pose).
  void poseBodyTree(KagBody* body, const KaFrame* frame);
  // Poses the whole model, sets the sliders and deforms every body.
  void poseModel(const KaFrame* frame);
  // Poses the model and deforms effect vertices first .. first + count - 1 of the body.
  void deformBodyVertices(KagBody* body, const KaFrame* frame, int first, int count);
  void deformBodyVertices(KagBody* body, const KaFrame* frame);
  // Effect vertex i of the body, deformed for the frame; out untouched for an i outside the body's.
  KtPoint& deformedVertexPosition(KtPoint& out, KagBody* body, const KaFrame* frame, int i);
  // w0 p0 + w1 p1 + w2 p2 of the triangle, deformed first for a frame.
  KtPoint& pointOnTriangle(KtPoint& out, KagBody* body, const KaFrame* frame, KagVertex* const triangle[3],
                           const float w[3]);
  // The nearest surface triangle of the body to p with p's weights in it and
  // the signed distance; deformed first for a frame.
  void nearestSurfaceWeights(KagVertex* triangle[3], float weights[3], float& distance, const KtPoint& p,
                             KagBody* body, const KaFrame* frame);
  // The first vertex nearest p after deforming for the frame; null without vertices.
  KagVertex* nearestVertex(const KtPoint& p, KagBody* body, const KaFrame* frame);
  // Each mapped slider takes its variable's value in the frame (0 without a
  // frame); slider positions outside the group and variable numbers outside
  // the frame are skipped.
  void applySliderValues(const KaFrame* frame);
  void applyCurrentSliderValues();

  // The animation's own transform.
  void setMatrix(const KtCoordSystem& m) { matrix = m; }
  KtCoordSystem& getMatrix(KtCoordSystem& out) const { return out = matrix; }
  void multMatrix(const KtCoordSystem& m) { matrix *= m; }
  void setMatrixFromParts(const KtPoint& origin, const KtRotMatrix& rotation, const KtPoint& scales);
  void setMatrixFromEuler(const KtPoint& origin, const KtPoint& angles, const KtPoint& scales);
  void decomposeMatrix(KtPoint& origin, KtPoint& angles, KtPoint& scales) const;
  // matrix × parentBodyTransform: the animation's placement in its parent
  // at the current frame, as the shadow walk multiplies it in.
  KtCoordSystem& composeMatrix(KtCoordSystem& out) const;
  // out = the body's pose matrix for the frame through its body map. False,
  // out untouched, without a mapping, a motion, a frame or a body map for the body.
  bool bodyMatrix(KtCoordSystem& out, const KagBody& body, const KaFrame* frame) const;

  // Hooks for derived classes.
  virtual void hook16() {}
  virtual void hook17() {}
  virtual void hook18() {}
  virtual void hook19() {}
  virtual bool hook29() { return false; }

  // Takes the drawable (or child animation) out of every list of this
  // animation that holds it; the drawable is not detached.
  void forgetDrawable(KagDrawable* drawable);

  uint64_t magic = kMagic;
  KagAnim* parentAnim = nullptr;
  // The parent's body this child hangs from; null when it hangs from the whole parent.
  KagBody* parentBody = nullptr;
  KagModel* model = nullptr;
  KaUnlockedMapping* mapping = nullptr;
  KaMotion* motion = nullptr;
  void* auxObject = nullptr;
  int ownFrame = 0;
  // Drawn after the model, in the translucent pass and in the late pass.
  KtList<KagDrawable*> drawables;
  KtList<KagDrawable*> translucentDrawables;
  KtList<KagDrawable*> lateDrawables;
  KtDArray<KagAnimBodyData_t> bodyData;
  // Body id -> index into bodyData, -1 where the id has no body.
  KtDArray<int> bodyIndex;
  KtDArray<KagSliderGroupMap> sliderGroupMaps;
  uint8_t drawDrawables = 1;
  float markSizePercent = 100.0f;
  KagAnimDrawAttr_t drawAttr;
  // Body id -> the mapping's body map with its locked set; null pairs where it has none.
  KtDArray<KaWritableBodyMapWrapper> bodyMaps;
  // Marks drawn in variant 2 (set) or 1.
  uint8_t markVariant = 1;
  uint8_t markHiddenBodies = 0;
  uint8_t drawElements = 1;
  uint8_t drawBones = 0;
  uint8_t depthOffset = 0;
  // No body casts a shadow; the shadow walk also skips lit faces by it.
  uint8_t noShadows = 0;
  uint8_t extraDrawFlag = 0;
  uint8_t pickable = 1;
  // The culling state of the last main draw; owned.
  uint8_t* cullState = nullptr;
  uint8_t allBodiesHidden = 0;
  int smoothShading = 0;
  KtCoordSystem matrix;
  // 1: the current frame record falls back to the previous frame with data.
  int frameFallback = 0;
  // -1.0: none.
  float materialAlpha = -1.0f;
  // Owned.
  KtDArray<KagMaterial*> paletteMaterials;
  uint8_t usePaletteMaterials = 0;
  uint8_t paletteDirty = 0;
  // The current frame number; always points at ownFrame.
  int* frame = &ownFrame;
  // The lowest frame the searches consider.
  int firstFrame = 1;
  // Frame id - 1 -> index in the motion of the frame at or before that id, -1 before the first.
  KtDArray<int> frameIndex;
  // Child animations in drawing order.
  KtArray<KagAnim*> children;
  // A child's frame is its parent's frame less this.
  int frameOffset = 0;

  // ---- splices, transforms across the tree, top bodies, range editing ----
  // Motion splices and snapshots over the tree (KagAnimSplice.cpp). Each
  // animation works in its own frame numbering: a child's numbers are its
  // parent's less its frame offset.
  //
  // Splices every motion of the tree with itself: frames up to fadeStart,
  // cross-faded into the frames after secondStart until fadeEnd, then the
  // rest after them. An animation whose ranges pass its motion's last frame
  // is left alone; its children are still spliced. One log record per
  // spliced motion when a log is given. False as soon as the callback stops a
  // splice (motions already spliced keep their result).
  bool spliceFramesWithin(int fadeStart, int fadeEnd, int secondStart, FrameCallback callback, void* callbackData,
                          const KtInterpCurve* easing, KagSpliceLog* log);
  // Called on a source tree: each source motion faded over count frames from
  // fadeStart into the motion of the corresponding animation of dstTree after
  // secondStart; the result goes to the corresponding animation of
  // resultTree. A result animation without a motion gets a new one, which
  // the caller owns (getMotion). Only the children every tree has are visited.
  bool spliceFramesBetween(KagAnim* resultTree, int fadeStart, int count, KagAnim* dstTree, int secondStart,
                           FrameCallback callback, void* callbackData, const KtInterpCurve* easing, KagSpliceLog* log);
  // A snapshot has the tree's shape: group i for child i, each with a copy
  // of its animation's motion (none without one).
  void saveMotions(KaMotionGroup& snapshot) const;
  // Restores the motions the snapshot holds; children or groups the other
  // lacks, and groups without a motion, restore nothing.
  void restoreMotions(const KaMotionGroup& snapshot);
  // As saveMotions, each motion holding only the frame record at frame (in
  // each animation's own numbering), or no frame when it has none.
  void saveFrame(KaMotionGroup& snapshot, int frame) const;
  // Every animation without a motion matches; one with a motion matches when
  // its record at frame equals the snapshot's frame snapshotFrame (id and
  // values), or when neither exists.
  bool frameMatchesSnapshot(const KaMotionGroup& snapshot, int snapshotFrame, int frame) const;
  // Where an animation has a record at frame, the snapshot's frame
  // snapshotFrame is copied over its motion's frame with that same id.
  void restoreFrame(const KaMotionGroup& snapshot, int snapshotFrame, int frame);

  // Transforms across the tree (KagAnimTransforms.cpp). Each animation's
  // space is its model's space placed in its parent's by matrix and, for a
  // child hung from a body, by that body's matrix in the parent.
  // At the current frame (falling back as currentFrameRecord does): the
  // body's world matrix; the rest pose without model, mapping or motion, the
  // identity without a current record or a body of the id.
  KtCoordSystem& bodyMatrixNow(KtCoordSystem& out, int bodyId) const;
  // The parent body's bodyMatrixNow for a child hung from a body, else the identity.
  KtCoordSystem& parentBodyTransform(KtCoordSystem& out) const;
  // composeMatrix of anim, then of each animation above it, up to, not
  // including, ancestor (all the way up when ancestor is not above it).
  static KtCoordSystem& chainMatrix(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim);
  static KtPoint& pointFromAncestorNow(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim,
                                       const KtPoint& point);
  // At a frame (exact records; other, when given, is read instead of the
  // motion): the body's world matrix, the identity without a record.
  KtCoordSystem& bodyMatrixAt(KtCoordSystem& out, int bodyId, int frame, const KaMotion* other) const;
  // The parent's bodyMatrixAt at frame + frameOffset for a child hung from a body.
  KtCoordSystem& parentBodyTransformAt(KtCoordSystem& out, int frame, const KaMotion* other) const;
  KtCoordSystem& parentBodyTransformNow(KtCoordSystem& out) const;
  // matrix × parentBodyTransformAt.
  KtCoordSystem& transformAt(KtCoordSystem& out, int frame, const KaMotion* other) const;
  KtCoordSystem& transformAtCurrentFrame(KtCoordSystem& out) const;
  static KtCoordSystem& chainTransform(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim);
  // Each animation at its own frame: anim at frame, its parent at frame +
  // anim's offset, and so on up.
  static KtCoordSystem& chainTransformAt(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* anim,
                                         int frame, const KaMotion* other);
  static KtPoint& pointFromAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim, const KtPoint& point);
  static KtPoint& pointToAncestor(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim, const KtPoint& point);
  static KtPoint& pointFromAncestorAt(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim,
                                      const KtPoint& point, int frame, const KaMotion* other);
  static KtPoint& pointToAncestorAt(const KagAnim* ancestor, KtPoint& out, const KagAnim* anim, const KtPoint& point,
                                    int frame);
  // A's space into B's: chainTransform of A × scaled inverse of B's.
  static KtCoordSystem& relativeTransform(const KagAnim* ancestor, KtCoordSystem& out, const KagAnim* a,
                                          const KagAnim* b);
  // The body's world matrix at anim's frame, then the current transforms of
  // the animations above anim up to ancestor; anim's own transform is left
  // out. The rest pose without a motion.
  static KtCoordSystem& bodyMatrixInAncestor(const KagAnim* ancestor, KtCoordSystem& out, int frame,
                                             const KagAnim* anim, int bodyId);
  // In the model's space at a frame; the rest pose without model, mapping or
  // motion, or for frame -1.
  KtPoint& bodyOriginAt(KtPoint& out, const KagBody& body, int frame) const;
  KtPoint& bodyCentreAt(KtPoint& out, KagBody& body, int frame) const;
  KtPoint& worldToBodyAtFrame(KtPoint& out, const KagBody& body, const KtPoint& point, int frame) const;

  // The pairs the tree draws: unless the animation is hidden, every selected
  // body, and every body not hidden that has elements (drawElements) or
  // bones (drawBones).
  void collectDrawnBodies(KtList<KagAnimBody_t>& out, bool recursive);
  void drawnBodies(KtDArray<KagAnimBody_t>& out, bool recursive);
  // collectFilteredBodies from the model's root, then (recursive) the same
  // over every child's subtree.
  void collectMatchingBodies(KagAnimBodySet& set, KagBodyFilter filter, bool recursive);
  // World matrices of the bodies (one per pair, body ids index the tables);
  // each body's ancestors first, none twice. Without a frame, no poses.
  void computeWorldMatrices(const KagBody& body, const KaFrame* frame, KtArray<KtCoordSystem>& matrices,
                            KtArray<bool>& done) const;
  // Each pair's body world matrix carried into this animation's space at the
  // current frames; valid false (and the identity) for pairs whose animation
  // cannot be posed.
  void pairMatrices(KtArray<KtCoordSystem>& out, KtArray<bool>& valid, const KtArray<KagAnimBody_t>& pairs);
  // Eight corners (x fastest, then y, then z) of each posable pair's body
  // bounds; a body with neither elements nor bones gives the cube -1..1.
  void pairBoxCorners(KtArray<KtPoint>& out, const KtArray<KagAnimBody_t>& pairs);
  // The same with each animation posed at frame in frameAnim's numbering.
  void pairMatricesAt(KtArray<KtCoordSystem>& out, KtArray<bool>& valid, const KtArray<KagAnimBody_t>& pairs,
                      const KagAnim* frameAnim, int frame);
  void pairBoxCornersAt(KtArray<KtPoint>& out, const KtArray<KagAnimBody_t>& pairs, const KagAnim* frameAnim,
                        int frame);
  // The corners of the axis-aligned box around pairBoxCornersAt; false when
  // there was none. box holds eight points either way.
  bool pairBoundsAt(KtArray<KtPoint>& box, const KtArray<KagAnimBody_t>& pairs, const KagAnim* frameAnim, int frame);
  // The mean of the bodies' centres (useCentre) or origins in this
  // animation's space; the i-th body belongs to the i-th animation. Bodies
  // whose animation has a motion but no current record are not counted.
  // With nothing counted out is left alone and *ok cleared.
  void averageBodyPosition(bool useCentre, KtPoint& out, const KtList<KagAnim*>& anims,
                           const KtList<KagBody*>& bodies, uint8_t* ok = nullptr);
  // The same with each animation at frame in this animation's numbering.
  void averageBodyPositionAt(bool useCentre, KtPoint& out, const KtList<KagAnim*>& anims,
                             const KtList<KagBody*>& bodies, int frame, uint8_t* ok = nullptr);

  // Motion editing over frames (KagAnimTransforms.cpp). Each frame with data
  // from the first at or after `from` up to `to` is edited: the body's pose
  // there is multiplied by T and the body's values refitted to it.
  // The fits are fitBodyAtFrame's.
  // T × pose, each fit seeded from the previous frame.
  void preTransformBodyOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to);
  // pose × T.
  void postTransformBodyOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to,
                                   bool seedFromPrevious);
  // T given in the model's space: pose × (W T W⁻¹), W the body's rest world matrix.
  void transformBodyInPlaceOverFrames(const KagBody& body, const KtCoordSystem& t, int from, int to,
                                      bool seedFromPrevious);

  // Top bodies and pairs over the tree (KagAnimTopBodies.cpp); the tree is
  // this animation and its descendants, each before its children.
  // The movable top body of the body translates (turns) along all three axes;
  // turning also needs translating. False without mapping and motion.
  bool canTranslateBody(const KagBody* body) const;
  bool canRotateBody(const KagBody* body) const;
  bool anyBodyCanTranslate() const;
  bool anyBodyCanRotate() const;
  bool anyBodyInTreeCanTranslate();
  bool anyBodyInTreeCanRotate();
  // Appends the top bodies of every animation with a model (the root's
  // children without a mapping), each with its animation.
  void collectTopPairs(KtList<KagBody*>& bodies, KtList<KagAnim*>& anims, bool skipHidden);
  int countTopPairs();
  // The same from animations with both model and mapping, hidden bodies included.
  void collectMappedTopPairs(KtList<KagBody*>& bodies, KtList<KagAnim*>& anims);
  int countMappedTopPairs();
  bool hasTopBodies() const;
  // The first top body, or null.
  void firstTopBody(KagBody*& out) const;
  // The first animation of the tree with a top body and that body; nulls when none.
  void findFirstTopBody(KagAnim*& outAnim, KagBody*& outBody);
  // The mean centre of the tree's top bodies less the excluded names, in
  // reference's space (reference is this animation or one above it). False,
  // out untouched, when no body counted.
  bool averageTopPosition(const KagAnim* reference, KtPoint& out, bool skipHidden,
                          const std::set<KtStr>* excluded);
  // The mean origin of the mapped top pairs at frame.
  void averageMappedTopPosition(KtPoint& out, int frame, uint8_t* ok = nullptr);
  // Adds (this, b) for the topmost bodies below body that pass the filter.
  void collectFilteredBodies(KagAnimBodySet& set, KagBody* body, KagBodyFilter filter);
  void passesBodyFilter(const KagBody* body, KagBodyFilter filter, bool& accept, bool& descend) const;

  // Editing over frame ranges (KagAnimRangeEdit.cpp). Each change goes to the
  // movable top body R that carries the body; frames are this animation's,
  // the range [from, to] inclusive.
  // Carries B's pose at frame b onto A's pose at frame a.
  void alignBodyPose(const KagBody* a, int frameA, const KagBody* b, int frameB, int from, int to);
  // M expressed in the body's own frame at `frame`.
  void transformBodyInOwnFrame(const KagBody* body, const KtCoordSystem& m, int frame, int from, int to);
  // Moves the body so that its local point p lands on target at each frame;
  // returns the frame with data after the range, or -1.
  int moveBodyPointTo(const KagBody* body, const KtPoint& p, const KtPoint& target, int from, int to);
  void transformBodyAboutPoint(const KagBody* body, const KtCoordSystem& m, const KtPoint& pivot, int from, int to);
  // About the origin of R's pose at pivotFrame.
  void transformBodyAboutItsPosition(const KagBody* body, const KtCoordSystem& m, int from, int to, int pivotFrame);
  // The mean origin of the movable top bodies' poses at frame; false, out
  // untouched, when there are none.
  bool averageMovableTopPosition(KtPoint& out, int frame) const;
  // M in the model's space on every movable top body (only those free to
  // turn and move, for the free form).
  void transformMovableTopBodies(const KtCoordSystem& m, int from, int to, bool seedFromPrevious);
  void transformFreeTopBodies(const KtCoordSystem& m, int from, int to, bool seedFromPrevious);
  void transformAboutAveragePosition(const KtCoordSystem& m, int from, int to, int pivotFrame);
  // Moves the top bodies of `target` over [from, to] by P(b) − P(a) measured
  // on the current motion (the body's origin, or the mean top position);
  // a zero mask byte drops that axis. Only target changes.
  void offsetMotionBetweenFrames(KaMotion& target, int from, int to, int a, int b, const uint8_t* mask,
                                 const KagBody* body);
  // M on this animation, then M × (child's matrix)⁻¹ on each child over its own frames.
  void transformTree(const KtCoordSystem& m, int from, int to);
  // The tree's motions in group moved by P(b) − P(a), measured on the tree's
  // current motions at refBody of refAnim or the mean mapped top position.
  // Only group changes.
  void offsetMotionGroupBetweenFrames(KaMotionGroup& group, int from, int to, int a, int b, const uint8_t* mask,
                                      const KagAnim* refAnim, const KagBody* refBody);
  // spliceFramesWithin(b, e, a, ...) on a copy of the tree's motions moved
  // from frame a on by P(b) − P(a); the result goes to out, the tree's
  // motions are left as they were. Returns the splice's result.
  int transferFramesWithOffset(KaMotionGroup& out, int b, int e, int a, const uint8_t* mask, FrameCallback callback,
                               void* callbackData, const KtInterpCurve* easing, KagSpliceLog* log,
                               const KagAnim* refAnim, const KagBody* refBody);

private:
  // Out of the hanging parent's children and lists; parent links cleared.
  void leaveParent();
  // Steps shared by the constructors after the fields are set.
  void finishConstruction(KaUnlockedMapping* mapping);
  // Sizes bodyData and bodyIndex for the model's table, every index entry -1.
  void sizeBodyTables(KtDArray<KagAnimBodyData_t>& data, KtDArray<int>& index) const;
  // The motion frame at index k; null outside the motion.
  KaFrame* frameAt(int k) const;
  // Offset sum of d below this animation.
  int64_t offsetSum(const KagAnim* d) const;
};
