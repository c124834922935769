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

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "model/KaBody.h"
#include "model/KaLight.h"
#include "model/KaMaterial.h"
#include "model/KaMuscle.h"
#include "modelfile/KaModelText.h"

class KaModel {
public:
  static constexpr uint64_t kTag = 0x985e1b;
  // The file kind on the first header line.
  static const char* const kFileKind;

  KaModel() = default;
  KaModel(const KaModel&) = delete;
  KaModel& operator=(const KaModel&) = delete;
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
    return checkAllocated(a.count() == 0 ? &a : a.data());
  }
  // True when the top of the global message stack is an error.
  static bool hasError();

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
