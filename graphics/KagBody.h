#pragma once
// KagBody is one body of a graphic model: a node of the model's body tree with
// its local transform, and the geometry attached to it: vertices, elements
// (polygons, triangle strips and their textured forms), bones, the records
// that vertex deformation restarts from, and the render, draw and shadow data
// built from them. The model (KagModel) owns every body and links the tree;
// a body never deletes its children or its parent.
//
// A body owns its vertices, elements, render elements, draw arrays and shadow
// data, and holds its bones by value. Materials, the slider groups of blend
// effects and the model are not owned.
//
// Element storage: `elements` is sized in steps of 500 slots; the first
// `elementCount` slots hold the elements in order and the rest are null.
// Every walk runs to `elementCount`.
//
// Bounds are kept lazily in body coordinates (min x, max x, min y, max y,
// min z, max z): a change of a vertex position clears `boundsValid` and the
// next query recomputes them.
//
// Nothing here reports on the message stack or throws; ids taken from the
// model's body table are checked before they are followed.

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtRBTree.h"
#include "base/KtStr.h"
#include "graphics/KagBone.h"
#include "graphics/Kag_BodyRenderElement.h"
#include "graphics/Kag_ModelComponent.h"
#include "graphics/KgDrawingArea.h"
#include "math/KtCoordSystem.h"
#include "math/KtOptional.h"
#include "math/KtPoint.h"
#include "model/KaGenericBody.h"
#include "model/KaTextureCoords.h"

class KaBodyObj;
class KaFlexiblePolygon;
struct KagBodyDrawContext;
class KaMDMaterialGroup;
class KaMDVertexGroup;
class KaBodyScaling;
class KaBone;
class KaPolygon;
class KaTMesh;
class KaTexturedPolygon;
class KaTexturedTMesh;
class KagMaterial;
class KagModel;
class KagPolygon;
class KagShadow;
class KagSliderGroup;
class KagTMesh;
class KagTexturedPolygon;
class KagTexturedTMesh;
class KagVertex;
class KagVertexVisitor;
class Kag_BodyElement;
class Kag_BodyRenderElement;
class KtDoubleLinkedList;
class KtRotMatrix;

// The rest position and normal of one vertex that carries effects; every
// deformation starts again from them.
struct KagBody_EffectVertex {
  KtPoint basePosition;
  KtPoint baseNormal;
  KagVertex* vertex = nullptr;
};

// A callback with its argument, handed through a tree walk by KagForwardTreeVisit.
struct KagTreeVisitContext {
  void (*callback)(void* data, void* arg) = nullptr;
  void* arg = nullptr;
};

class KagBody : public KaGenericBody, public Kag_ModelComponent {
public:
  static constexpr uint64_t kStamp = 0xEE8A9F;
  // Slots added each time the element storage is full.
  static constexpr int kElementStep = 500;
  // How far bone bounds are widened on every side.
  static constexpr float kBoneMargin = 0.06f;
  // Operations that applyToSubtree runs.
  using Operation = int (KagBody::*)();

  // Id and parent id -1, no parent, identity transforms, factor 1.0, nothing attached.
  KagBody();
  // clear, then frees everything the body holds.
  ~KagBody() override;
  KagBody(const KagBody&) = delete;
  KagBody& operator=(const KagBody&) = delete;

  // ---- the tree view ----
  const KtStr& name() const override { return name_; }
  // The linked parent's id when a parent is linked, else the stored one.
  int parentId() const override;
  int id() const override { return id_; }
  KagBody* parent() const override { return parent_; }
  int childCount() const override { return children.count(); }
  // Requires: 0 <= index < childCount().
  KagBody* child(int index) const override { return children[index]; }
  KtCoordSystem& getMatrix(KtCoordSystem& out) const override { return out = localTransform; }
  float factor() const override { return factor_; }

  void setId(int id) { id_ = id; }
  void setName(const KtStr& name) { name_ = name; }
  void setFactor(float f) { factor_ = f; }
  int storedParentId() const { return parentId_; }
  void setParentId(int id) { parentId_ = id; }
  void setParent(KagBody* parent) { parent_ = parent; }
  // Appends the child (not owned) and links it here: its parent becomes this
  // body and its stored parent id this id.
  void addChild(KagBody* child);

  // Counts changes of body trees anywhere in the program: a body made or
  // destroyed, a child added or removed, a model's body table changed. A body
  // found by walking a tree may be used again while the count is unchanged.
  // Code that changes `children` itself calls noteTreeChange.
  static uint64_t treeChanges() { return treeChanges_; }
  static void noteTreeChange() { ++treeChanges_; }

  // Empties and detaches the body: children unlinked (not deleted), elements,
  // vertices, render elements, draw arrays and shadow data deleted, bounds
  // recomputed (from the bones, else -1..1), identity local transform, factor
  // 1.0, base transform all zero, no parent, parent id 0, no name, default
  // draw switches. The id, bones and overrides stay.
  void clear();
  // The stamp is live, elementsValid and verticesValid hold, and every child
  // is non-null and valid, through the whole subtree.
  bool isValid() const;
  // Every element in use is valid and has a material; polygon vertices carry
  // the vertex stamp, textured polygon pairs their tag and vertices the stamp.
  bool elementsValid() const;
  // Every effect of every vertex is live.
  bool verticesValid() const;
  bool hasChildWithId(int id) const;
  // Parent id, id (KaBodyObj::setId), name and local transform into `out`.
  void toBodyObject(KaBodyObj& out) const;
  // The 3x3 rotation part of the local transform.
  void localRotation(KtRotMatrix& out) const;

  // ---- hierarchy ----
  // This body or the first match below it, depth first in child order; null when none.
  KagBody* findBody(int id);
  // Whether `other` is a proper ancestor below body 0: a direct child of body
  // 0 descends from no body, and none from body 0. A walk that meets a null
  // parent before body 0 answers false.
  bool isDescendantOf(const KaGenericBody& other) const;
  bool isAncestorOf(const KaGenericBody& other) const;
  // Runs `op` on this body and then on every descendant, depth first; the
  // results ORed together.
  int applyToSubtree(Operation op);
  // The same over the children's subtrees only; 0 without children.
  int applyToDescendants(Operation op);

  // ---- transforms ----
  // restWorld = local × parent's restWorld (local alone for a root), the model
  // taken from the parent; then the same through the subtree.
  void updateRestWorldTransforms();
  // world = pre × local × parent's world (pre × local for a root). The
  // parent's world matrix must be current.
  void computeWorldMatrix(const KtCoordSystem& pre);
  // Saves the local origin, then places the local and base origins at the
  // scaling's origin-to-origin correction and updates the rest transforms.
  void setOriginFromScaling(const KaBodyScaling& scaling);
  // The local and base origins go back to the saved origin; nothing else is updated.
  void restoreSavedOrigin();
  // Takes a scaling back from this body's vertices and from the children the
  // scaling names (looked up in `bodies` by id; an id outside the table or on
  // an empty slot is skipped).
  void undoScaling(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies);

  // ---- bounds ----
  // From the elements' exact extents; else from the bones widened by
  // kBoneMargin; else -1..1 on each axis. Sets boundsValid.
  void computeBodyBounds();
  // The largest edge of the bounds (computed first when not valid).
  float boundsSize();
  // The largest absolute bound; 0 for empty bounds.
  float boundsReach();
  // The body's bounds when it has elements; else the merged outlines of its
  // bones (side count `sides` when at least 3, else each bone's own) widened
  // by kBoneMargin; else empty (+FLT_MAX / -FLT_MAX).
  void boundsWithBones(float& minX, float& maxX, float& minY, float& maxY, float& minZ, float& maxZ, int sides,
                       float width);

  // ---- vertex deformation and normals ----
  // One record per vertex with effects, from its current position and normal;
  // hasFrameEffects tells whether some vertex carries a flex, flex2 or blend effect.
  void buildEffectVertices();
  // resetAllVertices, then buildEffectVertices.
  void rebuildEffectVertices();
  // Every record takes its vertex's current position and normal as its base.
  void storeBaseVertices();
  // Records first .. first + count - 1 put their vertex back at its base.
  // Requires (here and in the range operations below): the range lies within
  // effectVertices.
  void resetVertices(int first, int count);
  void resetAllVertices();
  // Adds offset × slider value for every blend effect that names a slider.
  void applyBlendEffects(int first, int count);
  // Moves every flex effect's vertex toward its base expressed in `m`'s axes.
  void applyFlexEffects(const KtCoordSystem& m, int first, int count);
  // Unless frozen: reset, blend, flex (when `pre` is given), then flex2 toward
  // the other body's motion from its rest pose. A flex2 effect whose body is
  // not in the model's table moves nothing.
  void deformVertices(int first, int count, const KtCoordSystem* pre = nullptr);
  void deformAllVertices(const KtCoordSystem* pre = nullptr);
  // With vertices: computeElementNormals, then computeVertexNormals.
  void computeNormals();
  void computeElementNormals();
  void computeVertexNormals();
  // Adds each element's face normals into the normals of its vertices (zeroed
  // first when normals were already valid).
  void accumulateVertexNormals();
  // Unit vertex normals; a zero-length one becomes (0, 0, 0).
  void normalizeVertexNormals();

  // ---- elements ----
  // Appends the element (the body owns it), growing the storage by kElementStep when full.
  void addElement(Kag_BodyElement* element);
  // The last entry of `list` takes the element's first slot; false when absent.
  static bool removeFromElementList(KtDArray<Kag_BodyElement*>& list, Kag_BodyElement* element);
  // Takes the element out of the sorted lists and the storage (the last
  // element moves into its slot) and deletes it; false, nothing deleted, when
  // the body does not hold it. The storage keeps its size.
  bool removeElement(Kag_BodyElement* element);
  // The first element in use without a material; its kind into `kind` when given.
  bool firstElementWithoutMaterial(int* kind = nullptr) const;
  bool usesMaterial(const KagMaterial* material) const;
  // A new element filled from the model data through the vertex set, given the
  // material and appended.
  KagPolygon* addPolygon(const KaPolygon& polygon, KagMaterial* material, const KtDArray<KagSliderGroup*>& groups);
  KagTexturedPolygon* addTexturedPolygon(const KaTexturedPolygon& polygon, KagMaterial* material,
                                         const KtDArray<KagSliderGroup*>& groups);
  KagTMesh* addTMesh(const KaTMesh& mesh, KagMaterial* material, const KtDArray<KagSliderGroup*>& groups);
  KagTexturedTMesh* addTexturedTMesh(const KaTexturedTMesh& mesh, KagMaterial* material,
                                     const KtDArray<KagSliderGroup*>& groups);
  // Replaces the polygon or strip at `index` by its textured copy with (0, 0)
  // pairs and returns it; other kinds come back unchanged, an index not in
  // use gives null. The sorted lists and render elements still name the old
  // element: the caller rebuilds them.
  Kag_BodyElement* makeElementTextured(int index);

  // ---- bones ----
  void addBoneFromModelData(const KaBone& bone, KagMaterial* material);
  // Appends a built copy of the bone (material, sides, ends, side materials).
  void addBone(const KagBone& bone);
  void clearBones();
  // Rebuilds every bone; recomputes the bounds when the body has no elements.
  void refreshBones();
  void setBoneSides(int sides);
  // Every bone takes the list (not owned) and re-hands its materials.
  void setBoneSideMaterials(const KtArray<KagMaterial*>* materials);

  // ---- vertices ----
  // Every vertex, then (with bones) the bones' vertices, then each child the same way.
  void visitVertices(KagVertexVisitor& visitor, bool withBones);
  // KagVertex::moveFlexWeight(b, d, id, a, c) on every vertex.
  void moveFlexWeights(int a, int b, int c, int d);
  // KagVertex::removeEffectsOfBody(bodyId, stored parent id) on every vertex.
  void removeEffectsOfBody(int bodyId);
  // Moves every vertex of the vertex set by the matrix (with division by w).
  void transformVertexSet(const KtCoordSystem& m);
  // Appends the vertices of the vertex set in set order.
  void collectVertexSet(KtDArray<KagVertex*>& out) const;

  // ---- queries for conversion back to model data ----
  // The distinct materials of the bones, then of the elements, in order of first use (null included).
  void usedMaterials(KtDArray<KagMaterial*>& out) const;
  // Appends a new copy (the caller's) of every texture pair of the textured
  // elements in use, in element and vertex order.
  KtDoubleLinkedList& collectTextureCoords(KtDoubleLinkedList& list) const;

  // ---- element lists, vertex arrays and render elements (KagBodyRender.cpp) ----
  // Sorts the elements into the translucent and opaque lists (an override
  // colour makes every element opaque), then buildVertexArrays.
  void rebuildRenderElements();
  // Makes the elements of one material adjacent (materials in order of first
  // use), then buildVertexArrays; the lists are not recomputed.
  void groupElementsByMaterial();
  // The shared vertex arrays (one entry per distinct vertex use) and the
  // render elements of the opaque list, then of the translucent list.
  void buildVertexArrays();
  // Frees the vertex arrays and deletes the render elements.
  void freeVertexArrays();
  // Appends the render elements of one list at renderElements[count...].
  void buildRenderElements(KtDArray<Kag_BodyRenderElement*>& out, int& count, const KtDArray<Kag_BodyElement*>& list,
                           bool translucent, const std::map<KagVertexKey, int>& keys);
  // Stores the pending group at out[slot] (slot then grows) and empties it;
  // false when nothing was pending.
  static bool makePolyGroupRenderElement(KtDArray<Kag_BodyRenderElement*>& out, int& slot,
                                         KtDArray<KagPolygon*>& pending, bool translucent, KagMaterial*& material,
                                         const std::map<KagVertexKey, int>& keys);
  static bool makeTPolyGroupRenderElement(KtDArray<Kag_BodyRenderElement*>& out, int& slot,
                                          KtDArray<KagPolygon*>& pending, bool translucent, KagMaterial*& material,
                                          const std::map<KagVertexKey, int>& keys);
  // The colour goes to the body and its bones; rebuilds.
  void setOverrideColor(uint32_t rgba);
  // Rebuilds only when a colour was set.
  void clearOverrideColor();
  // Rebuilds (unless told not to) only when the change can move elements between the lists.
  void setMaterialOverride(KagMaterial* material, bool onBones, bool noRebuild);
  void clearMaterialOverride(bool noRebuild);
  // Rebuilds the body and its subtree and sets subtreeTranslucent on each.
  void rebuildRenderElementsTree();
  bool isBoneTranslucent(const KagBone& bone) const;
  bool hasTranslucentBones() const;
  // Deletes every element (or every one but the bones) and vertex, then rebuilds.
  void clearGeometry();
  void clearGeometryExceptKind7();
  // The material most elements use, first used on a tie; null without elements.
  void chooseDominantMaterial();
  // Whether the element goes to the translucent list.
  bool isElementTranslucent(const Kag_BodyElement& element) const;

  // ---- building from model data (KagBodyBuild.cpp) ----
  // Appends the bones, elements, vertices and effects of one GEOMETRY record.
  // Within a material group equal coordinates share a vertex. Every index is
  // checked first: an index outside the vertex set or the texture pairs, or
  // elements without a vertex set, push the reader's message and build
  // nothing (false). Unusable FLEX and BLEND entries are skipped.
  bool buildFromModelData(const KtList<KaMDMaterialGroup*>& groups, const KaMDVertexGroup* vertexSet,
                          const KtDArray<KaTextureCoords>& texCoords, const KtDArray<KagBody*>& bodies,
                          const KtDArray<KagMaterial*>& materials, const KtDArray<KagSliderGroup*>& sliderGroups);
  // Settles the translucency of textured polygons and strips; a partly
  // translucent strip is replaced by its triangles and the vertices welded.
  void splitMixedTranslucentStrips();
  // Adds a copy of a polygon or strip (plain or textured, with its own
  // translucency flag) whose vertices are copies pooled in the vertex set;
  // returns the new last element, or null for other kinds.
  Kag_BodyElement* readdElement(const Kag_BodyElement& element);
  // Moves the vertex set's vertices to the end of the vertex array and empties the set.
  void commitVertexSet();
  void takeVertexSet(KtRBTree& set);
  // Deletes the vertices no polygon or strip uses.
  void removeUnusedVertices();
  // One vertex per position: the elements' vertices are pooled in the vertex
  // set, merged vertices share their flex weights and keep their other effects.
  void weldVertices();
  void weldElementVertices(Kag_BodyElement& element, std::map<KtPoint, std::set<KagVertex*>>& replaced);
  // The element storage shrinks to the elements in use.
  void trimElementStorage();
  // Drops the listed elements from the storage and both lists, then deletes them.
  bool removeElements(const KtArray<Kag_BodyElement*>& list);

  // ---- drawing (KagBodyDraw.cpp); GL, a current context is required ----
  // Draws the body and its subtree for the context's pass, placed by the base
  // transform and scaled by the factor; resets the per-draw switches after.
  // The last child is drawn without its own matrix push.
  void drawTree(KagBodyDrawContext& context, bool push);
  // Bones, geometry (from the vertex arrays, element by element under an
  // override, or as a box), axes and selection box in the current GL state.
  void drawSelf(KagBodyDrawContext& context);
  // drawSelf with a plain opaque context under the base transform.
  void drawAlone();
  void drawBones(bool all, bool translucentPass, const KtArray<KagMaterial*>* boneMaterials, bool alternative,
                 bool outline, bool flat);
  void drawBoundingBox();
  void drawOutlineBox();
  void drawSelectionBox();
  // Without elements and bones, -2..2 on each axis and no margin.
  void drawBoundsOutline(float margin);
  void drawAxes(bool labels);

  // A new polygon from the flexible polygon through the vertex set, given the material and appended.
  KagPolygon* addFlexiblePolygon(const KaFlexiblePolygon& polygon, KagMaterial* material,
                                 const KtDArray<KagSliderGroup*>& groups);

  // ---- scaling (KagBodyScale.cpp) ----
  // Scales the vertices along the scaling's axes and carries the children it
  // names along; a child id that is negative, past `bodies` or on an empty slot is skipped.
  void applyScaling(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies);
  // From the base state: applyScaling, the scaling's origin, new base state, bounds and vertex arrays.
  void scale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies);
  // From the base state: undoScaling and the saved origin, new base state.
  void unscale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies);
  // scale, with the flex vertices rescaled from `scaling` to `second`.
  void scaleWithEffects(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies, const KaBodyScaling& second);
  // Takes `scaling` out and moves the effect vertices from it to `second`.
  void rescale(const KaBodyScaling& scaling, const KtDArray<KagBody*>& bodies, const KaBodyScaling& second);
  // Each effect vertex goes from its base b to ((b × R1ᵀ) × D1) × R1, and then
  // each flex effect pulls it toward the base scaled by f2 along R2 in the
  // parent's frame, seen from `origin`. A flex2 effect writes
  // "Flex2 scaling not implemented!" on standard error and moves nothing.
  void scaleEffectVertices(const KtPoint& f1, const KtRotMatrix& r1, const KtPoint& origin, const KtPoint& f2,
                           const KtRotMatrix& r2);
  void rescaleBetween(const KaBodyScaling& a, const KaBodyScaling& b);
  void rescaleEffectVertices(const KaBodyScaling& a, const KaBodyScaling& b);
  // Detaches every child with that id (parent null, parent id -1).
  void removeChildrenWithId(int id);
  // "<name> (<id>): minX maxX, minY maxY, minZ maxZ\n", the bounds computed first when stale.
  void printBounds(std::ostream& out);

  // Replaces the shadow data by one built from the elements (KagShadow.h).
  void createShadowData();
  // Deletes the shadow data.
  void deleteShadowData();

  // ---- fields ----
  uint64_t stamp = kStamp;

  // Per-draw switches, reset by the drawing.
  uint8_t hidden = 0;
  uint8_t pickable = 1;
  uint8_t selectionBox = 0;
  uint32_t axesMode = 0;
  uint8_t boxMode = 0;
  uint8_t wireframe = 0;
  uint8_t flatShading = 0;
  uint8_t drawGeometry = 0;
  uint8_t showBones = 0;
  // While set, deformVertices leaves the vertices as they are.
  uint8_t freeze = 0;
  uint8_t bonesOnlyWhilePicking = 0;
  uint32_t outlineColor = 0xFFFFFF;
  float axisLength = 100.0f;

  // min x, max x, min y, max y, min z, max z.
  float bounds[6] = {KtLargestFloat, -KtLargestFloat, KtLargestFloat, -KtLargestFloat, KtLargestFloat,
                     -KtLargestFloat};
  uint8_t boundsValid = 0;

  // Body coordinates to parent coordinates.
  KtCoordSystem localTransform;
  // Not owned: every body belongs to the model.
  KtDArray<KagBody*> children;
  KagShadow* shadowData = nullptr;
  // The local origin a scaling replaced.
  KtPoint savedOrigin;
  // The local transform as last placed by a scaling.
  KtCoordSystem baseTransform;
  // The owning model; children take it with the rest transforms.
  KagModel* model = nullptr;
  // local × parent's rest world transform.
  KtCoordSystem restWorldTransform;
  // Posed world matrix of the current frame.
  KtCoordSystem worldMatrix;
  // The model's default materials that colour the axis cross; not owned.
  const KtDArray<KagMaterial*>* axisGlyphs = nullptr;
  KagMaterial* dominantMaterial = nullptr;
  KagMaterial* overrideMaterial = nullptr;
  // Packed RGBA, alpha in the top byte; drawn unlit when set.
  KtOptional<uint32_t> overrideColor;
  // Unique vertices by position while the body is built (KagCompareVertexPosition).
  KtRBTree vertexSet;
  // Owned.
  KtDArray<KagVertex*> vertices;
  KtDArray<KagBody_EffectVertex> effectVertices;
  // Owned; see the element storage above.
  KtDArray<Kag_BodyElement*> elements;
  // Not owned: the elements sorted for drawing.
  KtDArray<Kag_BodyElement*> translucentElements;
  KtDArray<Kag_BodyElement*> opaqueElements;
  // Owned.
  KtDArray<Kag_BodyRenderElement*> renderElements;
  int renderElementCount = 0;
  uint8_t subtreeTranslucent = 0;
  KtDArray<KagBone> bones;
  int elementCount = 0;
  uint32_t normalsValid = 0;
  // malloc'd: 3 floats per vertex, 3 per vertex, 2 per vertex; owned.
  float* drawPositions = nullptr;
  float* drawNormals = nullptr;
  float* drawTexCoords = nullptr;
  // Some vertex carries a flex, flex2 or blend effect.
  uint8_t hasFrameEffects = 0;

private:
  static uint64_t treeChanges_;
  void applyFlex2Effects(int first, int count);
  // Drops the vertex set's nodes, deleting the vertices that are not in `vertices`.
  void emptyVertexSet();

  int id_ = -1;
  int parentId_ = -1;
  KtStr name_;
  KagBody* parent_ = nullptr;
  float factor_ = 1.0f;
};

// Calls visit(body) on `root` and on each descendant in pre-order, children
// in order, without recursion, so that no depth of tree can exhaust the stack;
// null children are skipped. Stops as soon as visit returns false and answers
// false then. The walk reads a body's children after visiting it.
template <class Body, class Visit>
bool KagVisitSubtree(Body* root, Visit&& visit) {
  std::vector<Body*> pending;
  if (root) pending.push_back(root);
  while (!pending.empty()) {
    Body* b = pending.back();
    pending.pop_back();
    if (!visit(b)) return false;
    for (int i = b->children.count(); i-- > 0;)
      if (b->children[i]) pending.push_back(b->children[i]);
  }
  return true;
}

// Identity for body 0; otherwise the body's matrix carried up through its
// ancestors below body 0, each scaling what lies below it by its factor
// before its own matrix applies. Works on any KaGenericBody.
void KagGetBodyWorldMatrix(const KaGenericBody& body, KtCoordSystem& out);
// matrices[id] = matrix × matrices[parent id] for the root (when its id is
// above 0) and every body below it. Ids outside the array are skipped; the
// caller sizes it and fills the root's parent entry.
void KagComputeBodyMatrices(KtDArray<KtCoordSystem>& matrices, const KagBody& root);
// `local` transposed with its translation moved, negated, into the last row:
// the inverse of a rigid transform that carries a child's points to its parent.
void KagChildInverse(const KtCoordSystem& local, KtCoordSystem& out);
// The scaling that takes `source` back: same ids, child ids and rotation,
// reciprocal factors (0 counting as 1), the body's base origin as correction.
void KagInvertBodyScaling(const KagBody& body, const KaBodyScaling& source, KaBodyScaling& destination);

// Drops each vertex that repeats the position of the one before it (the scan
// then skips one, so of three equal in a row two remain), then a last vertex
// repeating the first; the pairs, when given, go along. True when anything was removed.
bool KagRemoveDuplicateVertices(KtDArray<KagVertex*>& vertices, KtDArray<KaTextureCoords>* texCoords = nullptr);
// Calls the context's callback, when it has one, with the data and its argument.
void KagForwardTreeVisit(void* data, void* context);
// Adds the weight of every flex effect (under `bodyId`) and flex2 effect
// (under its body id) of the vertex; keys below 1 are left out.
void KagSumBodyEffectWeights(std::map<int, float>& sums, const KagVertex& vertex, int bodyId);

// The index recorded for `p`; a pointer seen for the first time is appended
// to `list` and recorded under its position.
template <class T>
int KagIndexOfPointer(T* p, KtArray<T*>& list, std::map<const T*, int>& index) {
  auto found = index.find(p);
  if (found != index.end()) return found->second;
  int at = list.append(p);
  index.emplace(p, at);
  return at;
}

// The first `count` pointers become their distinct values less those in
// `remove`, in ascending address order; `count` becomes their number.
template <class T>
void KagRemovePointers(T** pointers, int& count, const KtArray<T*>& remove) {
  std::set<T*> kept(pointers, pointers + count);
  for (T* p : remove) kept.erase(p);
  count = 0;
  for (T* p : kept) pointers[count++] = p;
}

// Sorts keys[first..last] with `items` moved alike (KgSortKeysWith): mode 0
// ascending, 1 descending, any other leaves the order. Nothing happens when
// first or last is below 0 or first is not below the key count; a last past
// the keys stops at the last key. Requires: `items` at least as long as `keys`.
template <class T>
void KagSortByValue(KtArray<float>& keys, T* items, int mode, int first, int last) {
  if (last < 0 || first < 0 || first >= keys.count()) return;
  KgSortKeysWith(keys.data(), items, mode, first, last < keys.count() ? last : keys.count() - 1);
}

// The bodies from body 0 (or the topmost reachable ancestor) down to `body`.
void KagBodyPathFromRoot(KtDArray<KagBody*>& path, KagBody* body);
// The deepest body on both root paths; null when they share none.
void KagCommonAncestor(KagBody*& out, KagBody* a, KagBody* b);
// The common ancestor of all the bodies; null for an empty list.
void KagCommonAncestorOfBodies(KagBody*& out, const KtDArray<KagBody*>& bodies);

// Sorts the list farthest first by the depth of each element's box centre
// under `world` and the current model-view matrix.
void KagSortElementsByDepth(const KtCoordSystem& world, KtDArray<Kag_BodyElement*>& list);
// Each element flat or smooth, applying its material first when asked.
void KagDrawElementList(const KtDArray<Kag_BodyElement*>& list, bool useMaterials, bool flat);
void KagApplyOverrideMaterial(KagMaterial* material);
// Arrows of length 10 × size / 100 along +X, +Y and +Z, coloured by the first
// three materials when given.
void KagDrawAxisArrows(float size, bool labels, const KtDArray<KagMaterial*>* materials);

// A model polygon (textured when the element is) or strip from a graphic
// one: body id, material number (0 without material), vertices with their
// effects expressed for `bodyId` under `parentId`, texture pairs and swap flags.
void KagPolygonToModelData(const KagPolygon& polygon, KaPolygon& out, int bodyId, int parentId);
void KagTMeshToModelData(const KagTMesh& strip, KaTMesh& out, int bodyId, int parentId);
void KagTMeshToModelData(const KagTexturedTMesh& strip, KaTexturedTMesh& out, int bodyId, int parentId);
void KagCopySwapFlags(const KagTMesh& strip, KaTMesh& out);
