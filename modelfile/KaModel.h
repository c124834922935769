#pragma once
// KaModel is the graphic model in memory: the body table indexed by body id
// (the root "ReferenceSystemZero" at id 0), the elements of every body
// (polygons, textured polygons, flexible polygons, triangle meshes, textured
// triangle meshes, bones, muscles), the materials, lights and lighting models,
// the slider groups, the units of the version-2 text, the version of the file
// it was read from and the combine-vertex-normals setting.
//
// The model owns everything it holds. A body lists its elements without
// owning them: every element a body lists is also held, and owned, by the
// model array of its kind, and elements are deleted only through the model.
// Add operations store copies; the caller keeps its own object. A body's
// parent pointer and its place in its parent's children follow the parent id
// it had when it was added.
//
// Failures go to the global message stack; nothing here throws or ends the
// process on bad input. Ids from files never size or index a table unchecked:
// body ids above kKaMaxBodyId are refused.

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "math/Kt_GeoObj.h"
#include "model/KaBody.h"
#include "model/KaLight.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "modelfile/KaElementIndexer.h"
#include "modelfile/KaModelText.h"

class KaBodyHierarchy;
class KaUnlockedMapping;

class KaModel {
public:
  static constexpr uint64_t kTag = 0x985e1b;
  // The file kind on the first header line.
  static const char* const kFileKind;

  KaModel() = default;
  // A deep copy, units included.
  KaModel(const KaModel& other);
  // A deep copy of the source's bodies, elements, materials, lights,
  // lighting models, muscles and slider groups; the units stay this model's.
  KaModel& operator=(const KaModel& source);
  ~KaModel();

  // Deletes every body, element, material, light, lighting model, muscle and
  // slider group; the version, the normal setting and the units stay.
  void clear();
  // clear, then addRootBody.
  void reset();

  // ---- adding (each stores a copy) ----

  // Stores a copy under its id and links it to the parent entry of its parent
  // id when that entry holds a body. Elements the given body lists are copied
  // into the model's arrays too, so the model owns them. Null with "Invalid
  // body id %d." for an id below 0 or above kKaMaxBodyId, with "Duplicate body
  // id %d." for an id already stored (nothing changes then).
  KaBody* addBody(const KaBody& body);
  // A new body with the id, parent id, name and matrix, added with addBody.
  KaBody* createBody(int id, int parentId, const char* name, const KtCoordSystem& matrix);
  // Body 0 "ReferenceSystemZero", parent -1, identity matrix.
  KaBody* addRootBody();
  KaMaterial* addMaterial(const KaMaterial& material);
  void addLight(const KaLight& light);
  void addLightingModel(const KaLightingModel& lightingModel);
  // Store a copy in the model's array and give it to the body of the id; an
  // id that names no body of the table reaches no body. Null when the copy
  // could not be allocated.
  KaPolygon* addPolygon(int bodyId, const KaPolygon& polygon);
  KaTexturedPolygon* addTexturedPolygon(int bodyId, const KaTexturedPolygon& polygon);
  KaTMesh* addTMesh(int bodyId, const KaTMesh& mesh);
  KaTexturedTMesh* addTexturedTMesh(int bodyId, const KaTexturedTMesh& mesh);
  // Gives the copy to the body named by the bone's own body id, when there is one.
  void addBone(const KaBone& bone);

  // ---- lookups (null or 0 when nothing matches; nothing is pushed) ----

  // The body of the id, or null for an id outside the table.
  KaBody* body(int id) const { return id >= 0 && id < bodies.count() ? bodies[id] : nullptr; }
  // The first body in id order whose name equals the text.
  KaBody* bodyByName(const char* name) const;
  // The id of the material KaMaterial::findEqual finds; 0 when none.
  int equalMaterialId(const KaMaterial& material, bool compareTextures) const;
  // The largest material id; 0 without materials (ids below 0 never win).
  int maxMaterialId() const;
  KaMaterial* materialByName(const char* name) const;
  KaMaterial* materialById(int id) const;
  // The smallest id from 1 up that no material has, at most maxMaterialId() + 1.
  int freeMaterialId() const;
  // Appends the file name of every texture of every material, in order.
  void textureFileNames(KtList<KtStr>& names) const;
  KaMDSliderGroup* sliderGroup(const KtStr& name) const;

  // ---- counts ----

  bool isEmpty() const { return bodies.count() == 0; }
  // The bodies at ids 1 and above.
  int numBodies() const;
  // The vertices of the polygons, textured polygons, meshes and textured meshes.
  int numElementVertices() const;
  // Exactly numElementVertices() pointers: the polygons' vertices, then the
  // textured polygons', the meshes' and the textured meshes', each element's
  // in order. They stay valid while the elements' vertex arrays are unchanged.
  void collectVertices(KtDArray<KaVertex*>& vertices) const;

  // ---- other operations ----

  // Deletes every slider group, then appends a copy of each record (null stays null).
  void setSliderGroups(const KtList<KaMDSliderGroup*>& groups);
  // Appends a copy of each record after the existing ones.
  void appendSliderGroups(const KtList<KaMDSliderGroup*>& groups);
  // Removes and deletes the first group of the name; nothing when none has it.
  void removeSliderGroup(const KtStr& name);
  void clearLights();
  // Empties every body's bone list, then deletes the bones.
  void clearBones();
  // Empties every body's polygon, textured polygon and mesh lists, then
  // deletes those elements; flexible polygons and bones stay.
  void clearGeometry();
  // False with "Memory allocation error." for a null pointer.
  static bool checkAllocated(const void* p);
  template <class T>
  static bool checkArray(const KtArray<T>& a) {
    return checkAllocated(a.count() == 0 ? static_cast<const void*>(&a) : static_cast<const void*>(a.data()));
  }
  // True when the top of the global message stack is an error.
  static bool hasError();

  // ---- the body tree ----

  // Copies the body tree (ids, parent ids, names, matrices) into the
  // hierarchy; unchanged after "Memory allocation error.".
  void bodyHierarchy(KaBodyHierarchy& hierarchy) const;
  // The subtree walks below visit the top body and its descendants,
  // pre-order; "elements" are the polygons, bones, textured polygons, meshes
  // and textured meshes (never flexible polygons).
  // Adds every body id and element material id; raises largestId to the
  // largest body id.
  static void collectIds(const KaBodyObj* top, std::set<int>& ids, int& largestId, std::set<int>& materialIds);
  // Every element's material id becomes the map's value for it; an id the
  // map lacks stays.
  static void remapMaterialIds(const KaBodyObj* top, const std::map<int, int>& materialIds);
  // The source entry of each subtree id becomes null (when it held that
  // body) and the destination entry the body. Ids outside either table are
  // skipped.
  static void moveBodyEntries(KtDArray<KaBody*>& source, KtDArray<KaBody*>& destination, KaBody* top);
  // m := m times the local matrix of the body and of each ancestor, nearest
  // first, up to (not including) the root; a chain that ends before the root
  // stops there.
  static void accumulateToRoot(KtCoordSystem& m, const KaGenericBody* body);
  // Deletes every flex2 effect whose body id is not in the set from the
  // subtree's polygon, textured polygon and mesh vertices; true when one went.
  static bool removeDanglingFlex2(const KaBodyObj* top, const std::set<int>& ids);
  // The names of every body below the root, depth first.
  void collectBodyNames(std::set<KtStr>& names) const;
  // Every body without children, depth first from the root.
  void leafBodies(KtList<KaBody*>& leaves) const;
  // Appends the topmost bodies below the root that the mapping moves, depth
  // first in child order (KaCollectMovingBodies); nothing without bodies.
  // Defined with the mappings, in motion/KaMatchModelBodies.cpp.
  void movingBodies(KtList<KaGenericBody*>& list, const KaUnlockedMapping& mapping) const;
  // The two bodies exchange ids (their elements and children follow) and
  // table entries; nothing unless both ids name bodies.
  void swapBodyIds(int firstId, int secondId);
  // Cuts the body table after its last body, keeping at least entry 0.
  void trimBodyTable();

  // ---- element batches ----

  // Copies of the elements, given the body id, go to the end of the model's
  // array and of the body's list. Nothing changes for an id that names no body.
  void addPolygons(int bodyId, const KtDArray<KaPolygon*>& elements);
  void addTexturedPolygons(int bodyId, const KtDArray<KaTexturedPolygon*>& elements);
  void addTMeshes(int bodyId, const KtDArray<KaTMesh*>& elements);
  void addTexturedTMeshes(int bodyId, const KtDArray<KaTexturedTMesh*>& elements);
  // Copies (keeping their own body ids) go to the end of the model's array and
  // become the body's whole list; what the body listed before stays in the
  // model. Nothing changes for an id that names no body.
  void setPolygons(int bodyId, const KtDArray<KaPolygon*>& elements);
  void setTexturedPolygons(int bodyId, const KtDArray<KaTexturedPolygon*>& elements);
  void setFlexiblePolygons(int bodyId, const KtDArray<KaFlexiblePolygon*>& elements);
  // Move the elements with the body id out of the model's array into the
  // list, keeping the others in order. Nothing is copied or deleted and the
  // body's lists are not changed: the caller empties or replaces them.
  void takeBones(KtList<KaBone*>& list, int bodyId);
  void takePolygons(KtList<KaPolygon*>& list, int bodyId);
  void takeTexturedPolygons(KtList<KaTexturedPolygon*>& list, int bodyId);
  void takeFlexiblePolygons(KtList<KaFlexiblePolygon*>& list, int bodyId);
  void takeTMeshes(KtList<KaTMesh*>& list, int bodyId);
  void takeTexturedTMeshes(KtList<KaTexturedTMesh*>& list, int bodyId);
  // The same for any array and every body id of the set.
  static void takeBonesOfBodies(KtDArray<KaBone*>& array, KtList<KaBone*>& list, const std::set<int>& ids);
  static void takeTexturedTMeshesOfBodies(KtDArray<KaTexturedTMesh*>& array, KtList<KaTexturedTMesh*>& list,
                                          const std::set<int>& ids);
  // Appends the list's pointers, in order, to the array.
  static void appendFromList(KtDArray<KaBone*>& array, const KtList<KaBone*>& list);
  static void appendFromList(KtDArray<KaTMesh*>& array, const KtList<KaTMesh*>& list);
  static void appendFromList(KtDArray<KaTexturedTMesh*>& array, const KtList<KaTexturedTMesh*>& list);
  // Empty the body's list of the kind and delete those elements; nothing for
  // an id that names no body.
  void removeBones(int bodyId);
  void removePolygons(int bodyId);
  void removeTexturedPolygons(int bodyId);
  void removeFlexiblePolygons(int bodyId);
  void removeTMeshes(int bodyId);
  void removeTexturedTMeshes(int bodyId);
  // Deletes the body and all its elements; its children move, in order, to
  // the end of its parent's children and take its parent id. The table is
  // cut after its last body. The root, or a body the table does not hold at
  // its id, is left alone.
  void removeBody(KaBody* body);
  // Deletes entry `index` of the body's polygon list (the body's last polygon
  // takes its place) and its model entry (the array's last element takes
  // that place, and the indexer is told). Nothing for an id that names no
  // body or an index outside its list.
  void removePolygon(int bodyId, int index, KaElementIndexer<KaPolygon>& indexer);
  void removePolygon(int bodyId, int index);
  void removeTexturedPolygon(int bodyId, int index, KaElementIndexer<KaTexturedPolygon>& indexer);
  void removeTexturedPolygon(int bodyId, int index);
  // Every triangle of the object's meshes, moved into the object's frame and
  // in order, becomes a three-vertex mesh of the body with the material id
  // and swap flags 0. A triangle naming a point outside its record is skipped.
  void addTriangleStrips(int bodyId, int materialId, Kt_GeoObj& object);
  // createBody, then addTriangleStrips; null (and the model as it was) when
  // an error is on top of the message stack after either.
  KaBody* createBodyWithStrips(int id, int parentId, const char* name, const KtCoordSystem& matrix,
                               int materialId, Kt_GeoObj& object);

  // ---- triangulation ----

  // Cuts the body's polygons, textured polygons and flexible polygons of more
  // than three vertices into fans (0, i, i + 1); smaller ones are copied
  // whole. Polygon triangles of zero area and textured ones with two equal
  // corners are left out. Ends at the first error.
  void triangulate(KaBody* body);
  // The same for every body, in id order.
  void triangulate();

  // ---- restructuring ----

  // Gives the body the new id and rewrites every reference to the old one
  // (elements, flexible polygons' other body, flex2 effects, muscles); the
  // table grows or is cut as needed. "Invalid body id %d." or "Duplicate body
  // id %d." for an id out of range or taken, and nothing changes.
  void changeBodyId(KaBody* body, int newId);
  void changeBodyId(int oldId, int newId);
  // Moves the body and its subtree, their elements and copies of the
  // materials they use into the target, under the target's root and with
  // their ids. A target material of the same name (id not 0) is shared.
  // Flex2 effects towards bodies left behind are removed with a warning.
  // With toRootFrame the body's matrix becomes its old transform to the root.
  // "Duplicate body id %d." when the target uses one of the ids, and nothing
  // changes. The root is never moved.
  void moveBody(KaModel& target, int bodyId, bool toRootFrame);
  // Moves the elements of every kind whose body id is in the set to the ends
  // of the target's arrays.
  void moveElementsOfBodies(KaModel& target, const std::set<int>& ids);

  // ---- flexing ----

  // Where vertices of the body's subtree from different bodies share a grid
  // cell of the tolerance's size (in world coordinates), each gets, in place
  // of its effects, one flex effect of weight 1/n towards every other body
  // there (n bodies); a flex effect towards its parent, a flex2 effect
  // towards others. With a non-empty id list, only pairs with a listed body
  // are flexed. Close pairs in neighbouring cells are first pulled together
  // (a warning per pass); "Unable to flex vertices, tolerance is too high."
  // and the model unchanged when that does not converge.
  void flexVertices(const KaGenericBody& body, const KtList<int>& bodyIds, float tolerance);

  // Spreads flex effects by one ring of places over every listed body (all
  // bodies for an empty list) that has a parent; see KaSpreadBodyFlexEffects.
  void spreadFlexEffects(const KtList<int>& bodyIds, float tolerance);

  // Moves every polygon and textured polygon to its dominant body
  // (KaDominantBody) when that is another body of the model, in that body's
  // coordinates, without flex2 effects towards it and without duplicate
  // vertices; a result of two vertices or fewer is deleted.
  void movePolygonsByFlexWeight();

  // ---- bones from the body tree ----

  // makeBonesBelow from the bodies under the root.
  void makeBones(int materialId, bool leafBones, bool pointBones);
  // Every body below the parent id, depth first, gets (in place of its
  // bones) a bone from its origin to the mean of its children's origins and,
  // when it branches, one from that mean to each child not at it. A leaf
  // gets a bone to its own origin (of zero length with pointBones) only with
  // leafBones; otherwise it keeps its bones. The root gets none. The bodies
  // are handled in pre-order (a body, then each child's whole subtree, in
  // table order), without recursion: the bone list keeps the bones of the
  // other bodies in their order and gets the new bones in that order after them.
  void makeBonesBelow(int parentId, int materialId, bool leafBones, bool pointBones);

  // ---- material usage ----

  // Appends every material of the list (empty entries skipped) to `used` when
  // an element of the arrays or a muscle names its id, else to `unused`.
  // The lists refer to the given materials and are appended to, never cleared.
  static void partitionMaterials(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused,
                                 const KtList<KaMaterial*>& materials, const KtDArray<KaPolygon*>& polygons,
                                 const KtDArray<KaBone*>& bones, const KtDArray<KaTexturedPolygon*>& texturedPolygons,
                                 const KtDArray<KaFlexiblePolygon*>& flexiblePolygons,
                                 const KtList<KaMuscle*>& muscles, const KtDArray<KaTMesh*>& tMeshes,
                                 const KtDArray<KaTexturedTMesh*>& texturedTMeshes);
  // partitionMaterials over the whole model.
  void sortMaterialsByUse(KtList<KaMaterial*>& used, KtList<KaMaterial*>& unused) const;
  void usedMaterials(KtList<KaMaterial*>& list) const;
  void unusedMaterials(KtList<KaMaterial*>& list) const;
  // The materials the elements of the body use (muscles are not looked at);
  // nothing for an id that names no body.
  void bodyMaterials(KtList<KaMaterial*>& list, int bodyId) const;
  // Deletes every material nothing uses. With renumber, the remaining ones,
  // taken in ascending order of their ids, get 1, 2, 3 ... wherever their id
  // is larger than their position, and every user follows through one map
  // of old to new ids; the list order stays.
  void removeUnusedMaterials(bool renumber);

  // ---- merging ----

  // Copies the bodies below the source's root, their bones, polygons,
  // textured polygons and meshes and the materials into this model, body ids
  // moved by the offset and names extended by the suffix (null for none);
  // equal materials are shared, new ones numbered on from the largest id.
  // The slider groups follow after success. Stops at the first error, which
  // stays on the stack; what was merged before it stays in this model.
  // Requires: no error on top of the message stack.
  void merge(const KaModel& source, int bodyIdOffset, const char* bodyNameSuffix);

  // ---- the graphic model file ----

  // Reads the two header lines ("Kem Graphic Model File", then "v" and a
  // version from 1.0 to 2.0) and stores the version through the pointer when
  // it is given. The stream is left after the number.
  static bool checkHeader(std::istream& in, float* version);
  // The header up to the version number, in any range: the kind line (or a
  // leading part of it) and the version tag. False after the message.
  static bool readHeaderVersion(std::istream& in, double& version);
  // checkHeader on the file (or its compressed form), which is then closed.
  static bool checkFileHeader(const char* fileName, float* version);
  static bool headerVersion(std::istream& in, float* version) { return checkHeader(in, version); }
  static bool headerVersion(const char* fileName, float* version) { return checkFileHeader(fileName, version); }
  // Replaces the contents with the model the stream holds, header first. On
  // failure the model is empty and the reason is on the stack. `directory` is
  // the base of relative texture names of a version-2 file.
  void readFile(std::istream& in, const KtStr& directory);
  // readFile from the file, read through a decompressor when it is stored
  // compressed. A failed decompressor fails the load. On failure the model is
  // empty and "Unable to read '%s'." is on top; a file that cannot be opened
  // leaves the model as it was.
  void load(const char* fileName);
  // Writes the version-1 file, compressed by the name's extension. A model
  // its reader could not read back (a value that is not a finite number) is
  // refused before the file is opened. Any failure pushes "Unable to write '%s'.".
  void save(const char* fileName) const;
  // Writes the version-2 text of the model (KaModelText::fromModel with
  // shared vertices), compressed by the name's extension; the file is
  // replaced only when every write succeeded. "Unable to convert to kem
  // format v2.0." when the conversion failed, "Unable to write '%s'." when
  // the writing did. A model with geometry or bones on body 0 is refused
  // before anything is written (kRootGeometryMessage), and so are names the
  // reader would find repeated (KaModelText::checkWritable).
  void saveV2(const char* fileName) const;
  static constexpr const char* kRootGeometryMessage =
      "The root body holds geometry, which a version-2 file cannot keep.";

  // ---- the version-1 format ----

  // Reads the records after the header into the emptied model, with the
  // version already set; stops at the first error, with a report quoting the
  // last good record. Bodies are linked at the end; a body whose parent is
  // missing or whose parents never reach body 0, a flex2 effect towards an
  // undefined body, or a cancel empties the model.
  void readV1(std::istream& in);
  // Writes the header, the bodies depth first from body 0's children, then
  // the materials, lighting models, lights, bones, meshes, textured meshes,
  // polygons, textured polygons, flexible polygons and muscles. Stops at the
  // first failure; the stream keeps fixed notation and left adjustment.
  void writeV1(std::ostream& out) const;
  // The body's record, then its descendants depth first in children order.
  // False after "Unable to write body." when a record fails.
  bool writeBodies(std::ostream& out, const KaBodyObj* body) const;
  // The next character that is not white space; 0 at the end of the input.
  static char nextRecordLetter(std::istream& in);
  // Sets every body's parent pointer from its parent id, rebuilds the
  // children in increasing id order and trims every body's element lists.
  void linkBodies();
  // False with a message for the first body whose parent is below 0, names no
  // body, or whose parents never reach body 0. Pushes nothing when report is false.
  bool checkParents(bool report) const;
  // False with a message naming the body or record when a value the
  // version-1 file holds is not a finite number.
  bool checkFinite() const;

  uint64_t tag = kTag;
  // The version of the file read last.
  float version = 0;
  bool combineVertexNormals = true;
  // Indexed by body id; null where no body is.
  KtDArray<KaBody*> bodies;
  KtList<KaLightingModel*> lightingModels;
  KtList<KaLight*> lights;
  KtList<KaMaterial*> materials;
  KtDArray<KaPolygon*> polygons;
  KtDArray<KaBone*> bones;
  KtDArray<KaTexturedPolygon*> texturedPolygons;
  KtDArray<KaFlexiblePolygon*> flexiblePolygons;
  KtDArray<KaTMesh*> tMeshes;
  KtDArray<KaTexturedTMesh*> texturedTMeshes;
  KtList<KaMuscle*> muscles;
  KtList<KaMDSliderGroup*> sliderGroups;
  KtStr lengthUnit = "INCHES";
  float lengthScale = 1.0f;
  KtStr angleUnit = "RADIANS";
  float angleScale = 1.0f;
};

// Writes a model file through the compressing stream its name chooses: runs
// the writer, then closes checked. The file is replaced only when the writer
// reported nothing and every write and the close succeeded. False after
// "Unable to open '%s'." or "Unable to write '%s'." over the causes.
bool KaWriteModelFile(const char* name, const std::function<void(std::ostream&)>& write);

// Add a copy of the built-in bone or default material under the id.
void KaAddBoneMaterial(KaModel& model, int id);
void KaAddDefaultMaterial(KaModel& model, int id);

// The unit normal of a flexible polygon's vertices: the sum over consecutive
// triples of (v[i+2] - v[i+1]) x (v[i] - v[i+1]), normalised; the zero vector
// when that sum has length 0 (fewer than three vertices included).
KtPoint KaFlexiblePolygonNormal(const KtDArray<KaFlexibleVertex>& vertices);
