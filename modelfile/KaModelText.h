#pragma once
// The records of a version-2 graphic model file ("v2.00" keyword text) in
// parsed form, the reader that fills them and the writer that writes them.
// Records are plain data holders: names, optional values, points and 1-based
// index lists exactly as the file states them; names are resolved and indices
// followed only when a model is built from them (toModel checks every index
// again, for records that did not come through the reader). fromModel makes
// records of a model, and the INCLUDE merge goes through both.
// KaMDSliderGroup, one SLIDER_GROUP section, is also the type of the model
// container's slider groups.
//
// Ownership: every list of records is a KtList of record pointers, and the
// object holding the list owns the records (null entries allowed) and deletes
// them on clear and destruction. Copies and assignments are deep; the add
// operations store copies, never adopt.
//
// Reading and writing report failures on the global message stack (innermost
// first) and answer false; nothing here throws or ends the process on bad
// input. Readers stop at the first error and keep the records appended
// before it; warnings (removed duplicate vertices, degenerate polygons) may
// stay on the stack after a successful read. Indices and ids from a file
// never index a table unchecked: the end-of-input checks refuse every index
// outside its array and every body id outside the model's body-id range.

#include <iosfwd>
#include <map>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"
#include "math/KtCoordSystem.h"
#include "math/KtFColor.h"
#include "math/KtOptional.h"
#include "math/KtPoint.h"
#include "model/KaTextureCoords.h"

class KaBody;
class Ka_MatAttr;
class KaBodyMesh;
class KaMaterial;
class KaModel;
class KtIncludeGuard;

// Deletes every record of a list of owned pointers and empties the list.
template <class T>
void KaDeleteRecords(KtList<T*>& list) {
  while (list.count() > 0) {
    T** cell = list.removeLast();
    delete *cell;
    delete cell;
  }
}

// Deletes the records the predicate picks and keeps the order of the others.
template <class T, class Pred>
void KaDeleteRecordsWhere(KtList<T*>& list, Pred pick) {
  for (KtDLListCursor c(&list); !c.atEnd(); c.next()) {
    T* record = *static_cast<T**>(c.data());
    if (record && pick(*record)) {
      delete record;
      delete static_cast<T**>(c.remove());
    }
  }
}

// Appends a new copy of each record of the source; a null record stays null.
// The source may be the target: its records are appended once.
template <class T>
void KaAppendRecordCopies(KtList<T*>& target, const KtList<T*>& source) {
  std::vector<const T*> records;
  for (KtListReadCursor<T*> c(&source); !c.atEnd(); c.next()) records.push_back(c.item());
  for (const T* r : records) target.append(r ? new T(*r) : nullptr);
}

// The placement of a body relative to its parent (COORDINATE_SYSTEM).
class KaMDCoordSystem {
public:
  KaMDCoordSystem() : rotationOrder(3) {}

  // Fills the record from a COORDINATE_SYSTEM block's value; false after the message.
  bool read(std::istream& in);
  // False after "Error writing file." when the stream failed.
  bool write(std::ostream& out) const;
  // The rotation becomes the first three values; nothing happens with fewer.
  void setRotation(const KtArray<float>& angles);

  KtPoint translation;
  // Euler angles by axis: x about X, y about Y, z about Z.
  KtPoint rotation;
  // Axis codes (1 X, 2 Y, 3 Z) in the order the rotations are multiplied.
  KtDArray<int> rotationOrder;
};

// One BODY section.
class KaMDBody {
public:
  // Fills the record from a BODY block's value; false after the message.
  bool read(std::istream& in);
  bool write(std::ostream& out) const;
  // Pushes the message, then " for body \"<name>\"." when the body has a
  // name, else ".".
  void pushError(const char* message) const;
  // The body's transform: the rotation from the angles and the order (the
  // identity for an order that is not three axis codes), the translation as
  // origin.
  void coordSystem(KtCoordSystem& out) const;

  KtStr name;
  KtOptional<int> id;
  KaMDCoordSystem coordinateSystem;
  // "GLOBAL" (any case when read) names the model's root.
  KtStr parentName;
};

// A named group of sliders with an index of them in name order, so that a
// slider is found by name with a binary search. Copies are deep.
class KaMDSliderGroup {
public:
  // The sliders become a copy of the names (file order kept) and the sorted
  // index is rebuilt.
  void setSliders(const KtDArray<KtStr>& names);
  // The slider's position in `sliders`, or -1. Names compare exactly.
  int sliderIndex(const KtStr& sliderName) const;
  // Fills the record from a SLIDER_GROUP block's value; false after the message.
  bool read(std::istream& in);
  bool write(std::ostream& out) const;

  KtStr name;
  // In file order.
  KtDArray<KtStr> sliders;
  // The positions of the sliders in ascending strcmp order of their names;
  // equal names in no particular order. Kept by setSliders.
  KtDArray<int> sortedIndex;
};

// One TEXTURE sub-section of a material.
class KaMDTexture {
public:
  // Fills the record from a TEXTURE block's value. A relative name is joined
  // to the directory unless that is null (or a null string).
  bool read(std::istream& in, const KtStr* directory);
  bool write(std::ostream& out) const;

  KtStr name;
  // 0 "2D_DECAL", 1 "2D_ENV", 2 "CUBE_ENV".
  int type = 0;
  // -1 when not given.
  int unit = -1;
};

// One MATERIAL section.
class KaMDMaterial {
public:
  bool read(std::istream& in, const KtStr* directory);
  bool write(std::ostream& out) const;
  // Sets the value of each colour, shininess and alpha attribute of the list;
  // of two of one kind the later wins.
  void setAttributeValues(const KtList<Ka_MatAttr*>& attributes);

  KtStr name;
  KtOptional<KtFColor> emission;
  KtOptional<KtFColor> ambient;
  KtOptional<KtFColor> diffuse;
  KtOptional<KtFColor> specular;
  KtOptional<float> shininess;
  KtOptional<float> alpha;
  KtDArray<KaMDTexture> textures;
};

// One FLEX effect: the listed vertices follow another body, each with a weight.
class KaMDFlexVEffects {
public:
  struct Weight {
    float weight;
    // 1-based into the coordinates of the group holding the effect.
    int vertexIndex;
  };

  bool read(std::istream& in);
  bool write(std::ostream& out) const;
  // True when no vertex index occurs twice among the weights.
  bool hasUniqueVertices() const;

  KtStr body;
  KtDArray<Weight> weights;
};

// One BLEND effect: the listed vertices move by their vector scaled by a slider.
class KaMDBlendVEffects {
public:
  struct Vector {
    float x, y, z;
    // 1-based into the coordinates of the group holding the effect.
    int vertexIndex;
  };

  bool read(std::istream& in);
  bool write(std::ostream& out) const;

  KtStr sliderGroup;
  KtStr sliderName;
  KtDArray<Vector> vectors;
};

// One EFFECTS block: its FLEX and BLEND effects, each in file order.
class KaMDVEffects {
public:
  KaMDVEffects() = default;
  KaMDVEffects(const KaMDVEffects& other);
  KaMDVEffects& operator=(const KaMDVEffects& other);
  ~KaMDVEffects();

  bool read(std::istream& in);
  // The BLEND blocks, then the FLEX blocks (the caller writes the EFFECTS lines).
  bool write(std::ostream& out) const;
  void addFlex(const KaMDFlexVEffects& flex);
  void addBlend(const KaMDBlendVEffects& blend);
  void clear();

  KtList<KaMDFlexVEffects*> flexEffects;
  KtList<KaMDBlendVEffects*> blendEffects;
};

// One VERTICES section: a vertex group and the effects on its vertices.
class KaMDVertexGroup {
public:
  KaMDVertexGroup() = default;
  KaMDVertexGroup(const KaMDVertexGroup& other);
  KaMDVertexGroup& operator=(const KaMDVertexGroup& other);
  ~KaMDVertexGroup();

  bool read(std::istream& in);
  // Replaces the coordinates by the points of a COORDINATES value; false
  // after the message (the points read before the error are kept).
  bool readCoordinates(std::istream& in);
  bool write(std::ostream& out) const;
  void addEffects(const KaMDVEffects& effects);
  // Name null, no coordinates, no effects.
  void clear();
  void clearEffects();

  // May be null.
  KtStr name;
  // The file's vertex index i designates element i - 1.
  KtDArray<KtPoint> coordinates;
  KtList<KaMDVEffects*> effects;
};

// The vertex group under the name other code gives it.
using KaMDVertices = KaMDVertexGroup;

// One vertex and texture-coordinate pair of a textured element, both 1-based.
struct KaMDTVertexIndex {
  int vertexIndex;
  int textureIndex;
};

struct KaMDBone {
  KtPoint start;
  KtPoint end;
};

// One MATERIAL_GROUP sub-section: elements that share one material.
class KaMDMaterialGroup {
public:
  KaMDMaterialGroup() = default;
  KaMDMaterialGroup(const KaMDMaterialGroup& other) { *this = other; }
  KaMDMaterialGroup& operator=(const KaMDMaterialGroup& other);

  // Fills the record. When materials is given, the MATERIAL must name one of them.
  bool read(std::istream& in, const KtList<KaMDMaterial*>* materials);
  // withBones off: no BONES block.
  bool write(std::ostream& out, bool withBones) const;
  // False after a message for the first vertex index outside 1..numVertices,
  // or texture index outside 1..numTextureCoords.
  bool checkIndices(int numVertices, int numTextureCoords) const;
  // Material null, every element list empty.
  void clear();
  int elementCount() const;
  // True with at least one polygon or strip, textured or not (bones do not count).
  bool hasFaces() const;
  // Textured polygons and strips become plain ones, appended after the
  // existing ones; the texture indices are dropped.
  void dropTextures();

  KtStr material;
  KtList<KaMDBone> bones;
  KtList<KtDArray<int>> polygons;
  KtList<KtDArray<int>> triangleStrips;
  KtList<KtDArray<KaMDTVertexIndex>> texturedPolygons;
  KtList<KtDArray<KaMDTVertexIndex>> texturedTriangleStrips;
};

// One GEOMETRY section: the surface of one body.
class KaMDGeometry {
public:
  KaMDGeometry() = default;
  KaMDGeometry(const KaMDGeometry& other);
  KaMDGeometry& operator=(const KaMDGeometry& other);
  ~KaMDGeometry();

  bool read(std::istream& in, const KtList<KaMDMaterial*>* materials);
  // withBones off: bones and material groups without faces are left out.
  bool write(std::ostream& out, bool withBones) const;
  // Checks the vertex group the geometry names and every index into it and
  // into the texture coordinates; false after the message.
  bool checkVertices(const KtList<KaMDVertexGroup*>& vertexGroups) const;
  // The same against the group the geometry names, null when none has its name.
  bool checkVertices(const KaMDVertexGroup* group) const;
  bool hasFaces() const;
  void addMaterialGroup(const KaMDMaterialGroup& group);
  // Every material group deleted, names null, no texture coordinates.
  void clear();
  void dropTextures();
  // Null names compare equal only to null pointers.
  void renameMaterial(const char* oldName, const char* newName);

  KtStr body;
  // The vertex group's name; null matches a group whose name is null.
  KtStr vertices;
  // The file's texture index t designates element t - 1.
  KtDArray<KaTextureCoords> textureCoords;
  KtList<KaMDMaterialGroup*> materialGroups;
};

// One INCLUDE section.
class KaMDInclude {
public:
  bool read(std::istream& in);
  // The INCLUDE block indented by two blanks.
  bool write(std::ostream& out) const;

  // Environment references expanded; relative to the working directory.
  KtStr fileName;
  int bodyIdOffset = 0;
  KtStr bodyNameSuffix = "";
};

// Reads three numbers into the point. False without a message when the input
// ends at the first number; false after "Error reading X coordinate." (Y, Z)
// when a number cannot be read.
bool KaMDReadPoint(std::istream& in, KtPoint& out);
// Reads lines of 1-based vertex indices, one element per line, appended to
// out. Repeated neighbours (and, when closed, a last index equal to the
// first) are dropped and lines of fewer than 3 indices give no element, each
// with a warning. False after the message for an index below 1 or a word that
// is no integer.
bool KaMDReadIndexLines(std::istream& in, KtList<KtDArray<int>>& out, bool closed);
// The same for lines of vertex/texture pairs ("4/1 5/2 6/3").
bool KaMDReadTexturedIndexLines(std::istream& in, KtList<KtDArray<KaMDTVertexIndex>>& out, bool closed);

class KaModelText {
public:
  static const char* const kFileKind;

  KaModelText() = default;
  // Deep copies, slider groups included.
  KaModelText(const KaModelText& other);
  KaModelText& operator=(const KaModelText& other);
  ~KaModelText();

  // ---- the file ----

  // Reads the header line and the version; only 2.0 is accepted. Stores the
  // version when it is asked for; the stream is left after the number.
  static bool checkHeader(std::istream& in, float* version = nullptr);
  // The version of the file's header; false when the file does not open or
  // the header is refused.
  static bool fileVersion(const char* fileName, float& version);
  // Reads the file (or its compressed form) with the directory of its name
  // as the base of relative texture names. Closing checks the decompressor.
  // On failure "Unable to read '%s'." is on top; the records read stay.
  bool load(const char* fileName, bool mergeIncludes);
  // checkHeader, then read.
  bool readFile(std::istream& in, const KtStr* directory, bool mergeIncludes);
  // Reads every item after the version number, appending to the records,
  // then makes the end-of-input checks and, when asked, merges the INCLUDE'd
  // files. `directory` (may be null or a null string) is the base of
  // relative texture names.
  bool read(std::istream& in, const KtStr* directory, bool mergeIncludes);
  bool readUnits(std::istream& in);
  // The end-of-input checks: every geometry's body, vertex group and indices;
  // the vertex indices of every effect; the slider of every blend effect.
  bool checkGeometry() const;
  bool checkEffectIndices() const;
  bool checkBlendSliders() const;
  // Reads each INCLUDE'd file (with its own includes merged, depth first),
  // builds models of this data and of every included file, merges them in
  // file order under each section's offset and suffix, and replaces this
  // data by the records of the merged model. Every file of a chain goes
  // through one KtIncludeGuard: a cycle or a chain too deep is refused. A
  // failed include pushes "Unable to include sub-model." on top.
  bool mergeInclude();

  // Writes the whole text. Records that could not be read back (a number
  // that is not finite, a name the reader refuses, a missing name) write
  // nothing and push a message naming the record, then "Unable to write file.".
  bool write(std::ostream& out) const;
  // The file, compressed by the name's extension, replaced only when every
  // write and the close succeeded; "Unable to write '%s'." on failure.
  bool save(const char* fileName) const;
  // The check write makes before writing; false after a message naming the
  // record, or the reader's own message for a body or material name that repeats.
  bool checkWritable() const;
  void writeUnits(std::ostream& out) const;
  bool writeVerticesAndGeometry(std::ostream& out) const;

  // ---- conversions ----

  // Builds the model from the records: slider groups, materials, the root
  // and the bodies, then the geometry with its vertex effects. Indices and
  // vertex groups are checked before they are followed, whatever road the
  // records came by. Stops at the first error; what was added stays.
  void toModel(KaModel& model) const;
  // One material per record, each with the model's first free id.
  void materialsToModel(KaModel& model, bool keepBoneMaterial, bool skipExisting) const;
  // The elements of every geometry record, added to their bodies.
  void build(KaModel& model, bool addBones) const;
  // Fills this (expected empty) from the model: units, the normal setting,
  // slider groups, bodies depth first, materials, one vertex group per body
  // with geometry and one geometry record per body with geometry or bones.
  // Names referring to bodies have blanks replaced by "_". Pushes nothing.
  // shareVertices sets the body meshes' sharing for the call.
  void fromModel(const KaModel& model, bool shareVertices);
  // Appends the records of one body (its children not visited) and of the
  // materials it uses that this data lacks. Nothing for an id naming no body.
  void fromModelBody(const KaModel& model, int bodyId, bool shareVertices);
  void bodiesFromModel(const KaModel& model);
  void addBodyTree(const KaBody& body);
  void bodyFromModel(const KaBody& body);
  void materialsFromModel(const KaModel& model);
  void materialFromModel(const KaMaterial& material);
  void vertexGroupFromBody(const KaModel& model, const KaBody& body, const KaBodyMesh& mesh);
  // mesh is null for a body without geometry.
  void geometryFromBody(const KaModel& model, const KaBody& body, const KaBodyMesh* mesh);
  // The first vertex group named so; for a null name, as a GEOMETRY record
  // without VERTICES reads it, the first unnamed one.
  KaMDVertexGroup* vertexGroupByName(const KtStr& name) const;
  void removeVertexGroup(const KtStr& name);

  // ---- records ----

  // Unit names null, every record deleted; flags and scale factors stay.
  void clear();
  void addBody(const KaMDBody& body);
  void addSliderGroup(const KaMDSliderGroup& group);
  void addMaterial(const KaMDMaterial& material);
  void addVertexGroup(const KaMDVertexGroup& group);
  void addGeometry(const KaMDGeometry& geometry);
  void addInclude(const KaMDInclude& include);
  void setSliderGroups(const KtArray<KaMDSliderGroup>& groups);
  void clearIncludes();
  // The first body whose id is set and equals the id.
  KaMDBody* bodyById(int id) const;
  KaMDBody* bodyByName(const KtStr& name) const;
  // The largest set id, at least 0.
  int maxBodyId() const;
  void childBodies(KtList<KaMDBody*>& out, const KtStr& parentName) const;
  KaMDMaterial* materialByName(const KtStr& name) const;
  // Records whose body name is null are skipped.
  void geometryOfBody(KtList<KaMDGeometry*>& out, const KtStr& bodyName) const;
  // Every texture name of every material, in order, duplicates kept.
  void textureNames(KtDArray<KtStr>& out) const;
  // Each distinct material name a material group uses, in order of first use.
  void usedMaterialNames(KtList<KtStr>& out) const;
  void removeUnusedMaterials();
  void renameMaterial(const char* oldName, const char* newName);
  void removeGeometry(const KtStr& bodyName);
  // Every geometry record, then every vertex group.
  void clearGeometry();
  // Renames bodies, parents, geometry bodies, FLEX bodies and the vertex
  // groups named "<body>_vertices"; other vertex groups keep their names.
  void renameBodies(const std::map<KtStr, KtStr>& names);
  // No bodies, slider groups, materials, vertex groups or geometry.
  bool hasNoElements() const;
  // hasNoElements and no includes.
  bool isEmpty() const;

  bool bodiesExternal = false;
  bool materialsExternal = false;
  KtStr lengthUnit = "INCHES";
  float lengthScale = 1.0f;
  KtStr angleUnit = "RADIANS";
  float angleScale = 1.0f;
  bool combineVertexNormals = true;
  KtList<KaMDBody*> bodies;
  KtList<KaMDSliderGroup*> sliderGroups;
  KtList<KaMDMaterial*> materials;
  KtList<KaMDVertexGroup*> vertexGroups;
  KtList<KaMDGeometry*> geometry;
  KtList<KaMDInclude*> includes;

private:
  friend class KaSubModelText;
  void copyFrom(const KaModelText& other);
  bool loadGuarded(const char* fileName, bool mergeIncludes, KtIncludeGuard& guard);
  bool readGuarded(std::istream& in, const KtStr* directory, bool mergeIncludes, KtIncludeGuard& guard);
  bool mergeIncludeGuarded(KtIncludeGuard& guard);
};

// The records of one INCLUDE'd file with the offset and the suffix of the
// section that named it.
class KaSubModelText : public KaModelText {
public:
  KaSubModelText(int offset, const KtStr& suffix) : bodyIdOffset(offset), bodyNameSuffix(suffix) {}
  bool load(const char* fileName, KtIncludeGuard& guard) { return loadGuarded(fileName, true, guard); }

  int bodyIdOffset;
  KtStr bodyNameSuffix;
};

// The name, blanks replaced by "_", of the first body of the table whose id
// is the given one; a null string when none is.
KtStr bodyNameById(const KtDArray<KaBody*>& bodies, int id);
