#pragma once
// KagModel is a graphic model: the drawable tree of bodies that a "Model"
// member of the model set stands for, with the materials its elements use, its
// lights, lighting models, muscles and slider groups. It is built from the
// parsed contents of a graphic model file (buildFromModelData, or from
// version-1 data), loaded and saved as files, converted back to model data,
// scaled by a graphic scaling, queried and drawn.
//
// The body table: slot n holds the body with id n or null; slot 0 holds the
// root "ReferenceSystemZero" (id 0, parent id -1) once the model is built or
// reset. Every body refers back to the model and to its default materials.
// Numbered materials: slot i holds material number i + 1, whose id is that
// number; 0 means no material. Slider group i has id i + 1.
//
// The model owns everything it holds: bodies (each deleted on its own; a body
// never deletes its children), materials, lights, lighting models, muscles,
// slider groups and the undo scaling. The bodies' vertex effects point at the
// slider groups, which live as long as the model's contents.
//
// Failures go to the message stack (KtMessageStack.h). Loading leaves either
// the new model or an empty one (no root either); only a failed open keeps the
// old contents. The Flex2 reference check alone writes to standard error.
// Ids from files never index the table unchecked.

#include <cstdint>
#include <iosfwd>
#include <set>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

class KaBodyObj;
class KaLightingModel;
class KaMaterial;
class KaModel;
class KaModelText;
class KaMDSliderGroup;
class KaScaling;
class KagBody;
class KagLight;
class KagMaterial;
class KagMuscle;
class KagSliderGroup;
class KagVertexVisitor;
class KtCompIFStream;
class KtCompOFStream;
class KtDoubleLinkedList;
struct KagBodyDrawContext;

class KagModel {
public:
  static constexpr uint64_t kStamp = 0x661774A;
  // The header word of the graphic model file.
  static const char* const kFileKind;

  // An empty model: no root body, not built, combined vertex normals on.
  KagModel();
  // clear, then the stamp goes to 0.
  ~KagModel();
  KagModel(const KagModel&) = delete;
  KagModel& operator=(const KagModel&) = delete;

  bool isValidStamp() const { return stamp_ == kStamp; }
  // Muscles, lights, lighting models, bodies, slider groups, the undo
  // scaling (not applied) and every material go; not built.
  void clear();
  // The not-built flag: true until a build finishes and after clear.
  bool isEmpty() const { return notBuilt_; }

  // ---- bodies ----
  // The body in slot `id`, or null when the id lies outside the table.
  KagBody* body(int id) const { return id >= 0 && id < bodies_.count() ? bodies_[id] : nullptr; }
  // Code that changes the table through this calls KagBody::noteTreeChange.
  KtDArray<KagBody*>& bodies() { return bodies_; }
  const KtDArray<KagBody*>& bodies() const { return bodies_; }
  // Bodies added by a build or addBody, the root not counted.
  int bodyCount() const { return bodyCount_; }
  // The first body in table order with exactly that name, or null.
  KagBody* findBody(const char* name) const;
  // The smallest free id from 1 up; the table size when none is free or the
  // table has fewer than two slots.
  int firstFreeBodyId() const;
  // Appends the bodies whose parent id is 0, in table order.
  void topLevelBodies(KtDArray<KagBody*>& out) const;
  bool hasElements() const;
  bool hasBones() const;
  // The root's subtree-translucent flag; false without a root.
  bool hasTranslucency() const;
  // The root's recursive validity check; false without a root.
  bool isValid() const;
  // Appends a new KtStr (the list's) with the name of every body but the
  // root, in table order.
  void collectBodyNames(KtDoubleLinkedList& list) const;
  void addBodyNamesTo(std::set<KtStr>& names) const;
  // The table as body objects (null where the table is empty); the previous
  // entries of `out` are deleted.
  void toBodyObjects(KtDArray<KaBodyObj*>& out) const;
  // Every body's bounds line, in table order.
  void printBounds(std::ostream& out) const;

  // A new body with the id under the parent. Requires: the slot is free and
  // the parent belongs to this model.
  KagBody* addBody(KagBody* parent, int id);
  // A new body with the id between the body and its parent. Requires: the
  // slot is free and the body has a parent.
  KagBody* insertParentBody(KagBody* body, int id);
  // The body goes; its children move to its parent, their local matrices
  // unchanged. Nothing for the root or an id that names no body.
  void removeBody(int id);
  // Moves the body to the new slot and renumbers every reference to it.
  // Nothing when the old id names no body, the new id is the old, below 1
  // or another body holds it.
  void changeBodyId(int oldId, int newId);

  // ---- materials ----
  // Material number n is slot n - 1; null outside 1..size or on an empty slot.
  KagMaterial* material(int number) const;
  KtDArray<KagMaterial*>& materials() { return materials_; }
  const KtDArray<KagMaterial*>& materials() const { return materials_; }
  // Red, green and blue after a build or reset.
  const KtDArray<KagMaterial*>& defaultMaterials() const { return defaultMaterials_; }
  int numMaterials() const;
  int maxMaterialNumber() const;
  // A material built from the model material in the first empty slot (or a
  // new one at the end); its number.
  int addMaterial(const KaMaterial& material);
  // Deletes material number n and empties its slot, unless a body still uses it.
  void removeMaterial(int number);
  bool usesMaterial(int number, int bodyId) const;
  bool isMaterialUsed(int number) const;
  void removeUnusedMaterials();
  // The id of the first numbered material equal to the model material; 0 for none.
  int findEqualMaterial(const KaMaterial& material, bool compareTextures) const;
  // Append new cells pointing at the (not owned) materials, in slot order.
  void collectMaterials(KtList<KagMaterial*>& list) const;
  void collectMaterialsNamed(const KtStr& name, KtList<KagMaterial*>& list) const;
  bool materialsValid() const;
  bool hasExplicitAlpha() const;
  bool texturesChanged() const;
  bool clearMaterialAlphas();
  bool setMaterialAlphas(float alpha);
  // GL; a current context is required.
  void compileMaterials();
  void deleteMaterialLists();

  // ---- lights (GL; a current context is required) ----
  KtList<KagLight*>& lights() { return lights_; }
  KtList<KaLightingModel*>& lightingModels() { return lightingModels_; }
  KtList<KagMuscle*>& muscles() { return muscles_; }
  int numLightsOn() const;
  // Sets up GL_LIGHT0.. for the lights that are on, at most seven; an eighth
  // pushes the warning "Too many lights are on.  Ignoring extra lights.".
  void enableLights();
  void disableLights();
  void releaseLightIds();
  void prepareForDrawing();

  // ---- slider groups ----
  KtDArray<KagSliderGroup*>& sliderGroups() { return sliderGroups_; }
  const KtDArray<KagSliderGroup*>& sliderGroups() const { return sliderGroups_; }

  // ---- whole-tree operations ----
  bool combineVertexNormalsFlag() const { return combineVertexNormals_; }
  void setCombineVertexNormals(bool on) { combineVertexNormals_ = on; }
  void rebuildRenderElements();
  // GL: the body tree from the root in the context's pass.
  void draw(KagBodyDrawContext& context);
  void drawDefault();
  // GL: the root's matrix becomes the old one followed by `m` (16 floats).
  void transformRoot(const float* m);
  void visitVertices(KagVertexVisitor& visitor, bool withBones);
  void clearGeometry();
  void clearGeometryAndBones();
  void rebuildBones();
  void setBoneSides(int sides);
  // False after writing "Flex2 effect on "<body>" references a non-existent
  // body id (<id>)." on standard error for the first Flex2 effect whose body
  // id names no body of the table.
  bool checkFlexReferences() const;

  // ---- building (KagModelBuild.cpp) ----
  // Empties the model and builds it from the records: root, materials,
  // bodies, hierarchy, slider groups, geometry, normals, bounds and render
  // elements. A failing material, body or geometry leaves the model empty
  // with its message on top. Body ids are unique, 1 to kKaMaxBodyId; parents
  // are "GLOBAL" or earlier bodies.
  void buildFromModelData(const KaModelText& text);
  // On an empty model: the root in a table of 101 slots, the default materials.
  void reset();
  void createRootBody();
  // Red, green or blue for 0, 1, 2; black otherwise. The caller owns it.
  static KagMaterial* makeDefaultMaterial(int index);
  void buildSliderGroups(const KtList<KaMDSliderGroup*>& records);
  void finishBuild();
  // Adds the normals of coincident vertices (world distance² at most 0.0001)
  // of different bodies to each other.
  void combineVertexNormals();
  void normalizeVertexNormals();
  void recomputeNormals();
  void assignDefaultMaterials();
  void computeBounds();
  // Adds the materials (numbered after the existing ones) and the elements of
  // version-1 data to the bodies the model has; elements naming no body are
  // skipped, bones are not added.
  void addOldModelGeometry(const KaModel& model);

  // ---- files (KagModelFile.cpp) ----
  // Reads a graphic model file (version 1 or 2, or their compressed forms)
  // into a fresh model, which this one takes over only when the whole file
  // was read: after a failure this model is as it was. Success or failure is
  // read from the message stack.
  void load(const char* fileName);
  // Reads from a stream standing at the header line; `directory` resolves
  // INCLUDE files of a version-2 file.
  void read(KtCompIFStream& in, const KtStr& directory);
  void buildFromOldModelData(const KaModel& model);
  // Writes a "v2.00" file; the old file is replaced only when every write and
  // the close succeeded.
  void save(const char* fileName);
  // The model as a fresh model text, written to the stream.
  void writeModelText(std::ostream& out);

  // ---- conversion back (KagModelConvert.cpp) ----
  // Units, the normal setting and, unless bodiesOnly, materials and slider
  // groups; then a BODY record per body below the root and, unless
  // bodiesOnly, its VERTICES and GEOMETRY records. Vertices are first reset
  // to their base positions.
  void toModelData(KaModelText& text, bool bodiesOnly);
  // The records of one body (its children not visited).
  void vertexEffectsToModelData(KaModelText& text, KagBody& body, bool bodiesOnly);
  static KtStr nameWithUnderscores(const KtStr& name);
  // Version-1 data: materials, lights, lighting models, bodies, elements and bones.
  void toOldModel(KaModel& model);
  // The version-1 records of one body (its children not visited).
  void bodyToOldModel(KaModel& model, KagBody* body);

  // ---- scalings (KagModelScale.cpp) ----
  // Removes an applied scaling, records the undo scaling and applies this one.
  void setScaling(const KaScaling& scaling);
  // Applies the undo scaling and deletes it; nothing when none is held.
  void removeScaling();
  void resetScaling() { removeScaling(); }
  void saveUndoScaling(const KaScaling& scaling, KaScaling& undo) const;
  void applyScaling(const KaScaling& scaling);
  const KaScaling* undoScaling() const { return undoScaling_; }

private:
  // Exchanges everything the two models hold and relinks their bodies.
  void swapContents(KagModel& other);
  void deleteUndoScaling();
  // True when some body has an element or bone with the material.
  bool isUsed(const KagMaterial* material) const;
  // Cuts the table after its last body.
  void trimBodyTable();
  // Links the body under the parent: owner, rest transforms, parent id, children.
  static void attach(KagBody* body, KagBody* parent);

  uint64_t stamp_ = kStamp;
  KtDArray<KagMaterial*> defaultMaterials_;
  KtDArray<KagMaterial*> materials_;
  KtList<KagLight*> lights_;
  KtList<KaLightingModel*> lightingModels_;
  KtDArray<KagBody*> bodies_;
  KtList<KagMuscle*> muscles_;
  KtDArray<KagSliderGroup*> sliderGroups_;
  int bodyCount_ = 0;
  bool combineVertexNormals_ = true;
  KaScaling* undoScaling_ = nullptr;
  bool notBuilt_ = true;
};
