// The version-2 records and the model container, both ways: building a
// model from records, and records from a model.

#include <map>
#include <memory>
#include <set>
#include <vector>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"
#include "math/KtEuler.h"
#include "model/KaBodyId.h"
#include "modelfile/KaBodyMesh.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

// A null string gives an empty one, so "%s" in a message always receives text.
const char* chars(const KtStr& s) { return s.isNull() ? "" : s.chars(); }
// A null string becomes an empty KtStr and is not handed to KtQuoteForMessage.
KtStr quoted(const KtStr& s) { return s.isNull() ? KtStr("") : KtQuoteForMessage(s); }

// The name with every blank replaced by "_".
KtStr underscored(const KtStr& name) {
  // A null name stays null, so callers can still tell "no name" from an empty one. For example,
  // "left arm" becomes "left_arm".
  if (name.isNull()) return name;
  KtStr s = name;
  s.replaceAll(" ", "_");
  return s;
}

// The VERTICES record and the GEOMETRY record of a body both derive the group name here, so the
// two match. A body named "left arm" gives "left_arm_vertices".
KtStr vertexGroupName(const KaBody& body) { return KtStr(chars(underscored(body.name()))) + "_vertices"; }

// The bodies of a model by name: the smallest id of each name, which is the
// first body a search of the table in id order meets.
class BodyNames {
public:
  // Null entries in the body table are skipped.
  explicit BodyNames(const KaModel& model) {
    for (const KaBody* b : model.bodies)
      if (b) add(*b);
  }
  void add(const KaBody& b) {
    // An unnamed body cannot be found by name, so it is not recorded.
    if (b.name().isNull()) return;
    auto at = ids_.find(b.name());
    // On a repeated name the smaller id is kept. Adding ids 7 then 3 for "arm" leaves 3, and
    // adding 9 afterwards still leaves 3.
    if (at == ids_.end() || b.id() < at->second) ids_[b.name()] = b.id();
  }
  // -1 when no body has the name.
  int find(const KtStr& name) const {
    // A null name never matches, even if some body were unnamed.
    if (name.isNull()) return -1;
    auto at = ids_.find(name);
    return at == ids_.end() ? -1 : at->second;
  }

private:
  std::map<KtStr, int> ids_;
};

// This is a linear search. When names repeat, the first group in list order wins, and null entries
// are passed over.
const KaMDVertexGroup* findGroup(const KtList<KaMDVertexGroup*>& groups, const KtStr& name) {
  for (KtListReadCursor<KaMDVertexGroup*> c(&groups); !c.atEnd(); c.next())
    if (c.item() && c.item()->name == name) return c.item();
  return nullptr;
}

// The effects each vertex of a group takes, owned until the build ends.
using EffectLists = std::vector<std::vector<std::unique_ptr<Ka_VertexEffect>>>;

// A vertex at the coordinates of group vertex (index - 1) with its own
// clones of that vertex's effects. Requires: index checked.
KaVertex vertexAt(const KaMDVertexGroup& group, const EffectLists& effects, int index) {
  // The index is 1-based as in the file, hence the - 1: group vertex 1 is coordinates[0].
  KaVertex v(group.coordinates[index - 1]);
  // Each element gets its own clones, so vertices of different polygons that share a group entry
  // do not share an effect object. The originals stay owned by the EffectLists.
  for (const std::unique_ptr<Ka_VertexEffect>& e : effects[index - 1]) v.addEffect(e->clone());
  return v;
}

bool buildEffects(const KaModel& model, const BodyNames& names, const KaBody& body, const KaMDVertexGroup& group,
                  EffectLists& effects) {
  // n bounds the 1-based vertex indices of the weights and vectors below.
  int n = group.coordinates.count();
  for (KtListReadCursor<KaMDVEffects*> e(&group.effects); !e.atEnd(); e.next()) {
    if (!e.item()) continue;
    for (KtListReadCursor<KaMDFlexVEffects*> f(&e.item()->flexEffects); !f.atEnd(); f.next()) {
      const KaMDFlexVEffects* flex = f.item();
      if (!flex) continue;
      // The target is resolved by name through BodyNames, so with repeated names it is the body of
      // smallest id.
      int to = names.find(flex->body);
      if (to < 0) {
        KtPushError("A flexible vertex effect on body \"%s\" flexes to a non-existing body \"%s\".",
                    quoted(body.name()).chars(), quoted(flex->body).chars());
        return false;
      }
      for (const KaMDFlexVEffects::Weight& w : flex->weights) {
        // Valid indices run from 1 to n. With 4 coordinates, index 0 or 5 stops the whole build
        // here with the message.
        if (w.vertexIndex < 1 || w.vertexIndex > n) {
          KtPushError("A FLEX effect references a vertex (%d) that does not exist.", w.vertexIndex);
          return false;
        }
        Ka_VertexEffect* effect;
        // Flexing towards the parent needs no body id. For a body whose parent is 3, a weight
        // towards body 3 becomes a KaVertexFlexEffect and one towards 7 a KaVertexFlex2Effect
        // carrying 7. vertexGroupFromBody maps these two kinds back the same way.
        if (to == body.parentId())
          effect = new KaVertexFlexEffect(w.weight);
        else
          effect = new KaVertexFlex2Effect(w.weight, to);
        // The unique_ptr in the list takes ownership of the new effect, so an early return frees
        // what was built so far.
        effects[w.vertexIndex - 1].emplace_back(effect);
      }
    }
    for (KtListReadCursor<KaMDBlendVEffects*> b(&e.item()->blendEffects); !b.atEnd(); b.next()) {
      const KaMDBlendVEffects* blend = b.item();
      if (!blend) continue;
      // Each vector becomes its own blend effect on its vertex, carrying the record's slider group
      // and slider name.
      for (const KaMDBlendVEffects::Vector& vec : blend->vectors) {
        if (vec.vertexIndex < 1 || vec.vertexIndex > n) {
          KtPushError("A BLEND effect references a vertex (%d) that does not exist.", vec.vertexIndex);
          return false;
        }
        KaVertexBlendEffect* effect = new KaVertexBlendEffect;
        effect->offset = KtPoint(vec.x, vec.y, vec.z);
        effect->sliderGroup = blend->sliderGroup;
        effect->slider = blend->sliderName;
        effects[vec.vertexIndex - 1].emplace_back(effect);
      }
    }
  }
  (void)model;
  return true;
}

// The elements of one material group. Requires: indices checked.
void buildGroup(KaModel& model, const KaMDGeometry& g, const KaMDMaterialGroup& mg, const KaMDVertexGroup* group,
                const EffectLists& effects, int bodyId, int materialId, bool addBones) {
  // Bones are added only when addBones is set; toModel passes true through build.
  if (addBones) {
    for (KtListReadCursor<KaMDBone> c(&mg.bones); !c.atEnd(); c.next()) {
      KaBone bone;
      bone.bodyId = bodyId;
      bone.materialId = materialId;
      bone.start = c.item().start;
      bone.end = c.item().end;
      model.addBone(bone);
    }
  }
  // Without a vertex group there is nothing to index. checkVertices has already refused faces in
  // that case, so only bones get this far.
  if (!group) return;
  for (KtListReadCursor<KtDArray<int>> c(&mg.polygons); !c.atEnd(); c.next()) {
    KtDArray<KaVertex> vertices;
    // The indices in these lists were range-checked by checkVertices before buildGroup was called.
    for (int index : c.item()) vertices.append(vertexAt(*group, effects, index));
    // Repeated coordinates are removed first, so a square that lists one corner twice is still
    // kept as a square.
    if (KaPolygon::removeDuplicateVertices(vertices)) KtPushWarning("Duplicate vertex coordinates in polygon removed.");
    // Two vertices or fewer make no polygon. A triangle whose three indices reach only two
    // distinct coordinates shrinks to two and is dropped with a warning.
    if (vertices.count() <= 2) {
      KtPushWarning("Degenerate polygon removed");
      continue;
    }
    KaPolygon p;
    p.setVertices(vertices);
    p.materialId = materialId;
    p.setBodyId(bodyId);
    model.addPolygon(bodyId, p);
  }
  for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> c(&mg.texturedPolygons); !c.atEnd(); c.next()) {
    KtDArray<KaVertex> vertices;
    KtDArray<KaTextureCoords> coords;
    for (const KaMDTVertexIndex& pair : c.item()) {
      vertices.append(vertexAt(*group, effects, pair.vertexIndex));
      // The texture index is 1-based like the vertex index, and it was checked against
      // textureCoords beforehand.
      coords.append(g.textureCoords[pair.textureIndex - 1]);
    }
    // Passing coords removes the matching texture pairs too, so the vertex and coordinate arrays
    // keep the same length.
    if (KaPolygon::removeDuplicateVertices(vertices, &coords))
      KtPushWarning("Duplicate vertex coordinates in polygon removed.");
    if (vertices.count() <= 2) {
      KtPushWarning("Degenerate polygon removed.");
      continue;
    }
    KaTexturedPolygon p;
    p.setVertices(vertices);
    p.setTextureCoords(coords);
    p.materialId = materialId;
    p.setBodyId(bodyId);
    model.addTexturedPolygon(bodyId, p);
  }
  // Unlike polygons, strips keep every corner as given, repeats included, and get no degenerate
  // check.
  for (KtListReadCursor<KtDArray<int>> c(&mg.triangleStrips); !c.atEnd(); c.next()) {
    KaTMesh m;
    for (int index : c.item()) m.vertices.append(vertexAt(*group, effects, index));
    // There is one swap flag per corner, default valued.
    m.swapFlags.resize(m.vertices.count());
    m.materialId = materialId;
    m.bodyId = bodyId;
    model.addTMesh(bodyId, m);
  }
  for (KtListReadCursor<KtDArray<KaMDTVertexIndex>> c(&mg.texturedTriangleStrips); !c.atEnd(); c.next()) {
    KaTexturedTMesh m;
    KtDArray<KaTextureCoords> coords;
    for (const KaMDTVertexIndex& pair : c.item()) {
      m.vertices.append(vertexAt(*group, effects, pair.vertexIndex));
      coords.append(g.textureCoords[pair.textureIndex - 1]);
    }
    // As for plain strips: one default swap flag per corner.
    m.swapFlags.resize(m.vertices.count());
    m.setTextureCoords(coords);
    m.materialId = materialId;
    m.bodyId = bodyId;
    model.addTexturedTMesh(bodyId, m);
  }
}

}  // namespace

// ---- records to model ----

void KaModelText::toModel(KaModel& model) const {
  // Settings and slider groups come first and materials next, so build can find each material
  // group's material by name.
  model.combineVertexNormals = combineVertexNormals;
  model.setSliderGroups(sliderGroups);
  // keepBoneMaterial true keeps "bone_material". skipExisting false adds every material record,
  // even one whose name the model already has.
  materialsToModel(model, true, false);
  // Body 0 is the root that GLOBAL parents refer to. The build stops when the root is neither
  // present nor can be added.
  if (!model.body(0) && !model.addRootBody()) return;

  // The names are taken from the bodies already in the model, so a record may name a pre-existing
  // body as its parent.
  BodyNames names(model);
  long long next = 1;
  for (KtListReadCursor<KaMDBody*> c(&bodies); !c.atEnd(); c.next()) {
    const KaMDBody* record = c.item();
    if (!record) continue;
    // A body without an ID counts on from the previous body's id, as the reader's KaMDBodyRegister
    // does. ID 5 followed by a body without ID gives 5 and 6, and a first body without ID gets 1.
    long long id = record->id.isSet() ? *record->id.constValue() : next;
    // The id is checked while still a long long, so the int conversion below cannot wrap.
    if (!KaIsValidBodyId(id)) {
      KtPushError("Invalid body id %lld.", id);
      return;
    }
    int parentId = 0;
    // "GLOBAL" parents the body to the root, id 0. Any other name must be a body already in the
    // model or added earlier in this loop, so parents come before children.
    if (!(record->parentName == "GLOBAL")) {
      parentId = names.find(record->parentName);
      if (parentId < 0) {
        KtPushError("Body \"%s\" specifies a parent body, \"%s\", that does not exist.", quoted(record->name).chars(),
                    quoted(record->parentName).chars());
        return;
      }
    }
    KaBody body;
    body.setId(int(id));
    body.setParentId(parentId);
    body.setName(record->name);
    KtCoordSystem matrix;
    record->coordSystem(matrix);
    body.setMatrix(matrix);
    // A null result ends the build; no message is pushed here.
    KaBody* added = model.addBody(body);
    if (!added) return;
    // The body is registered so later records can name it as their parent.
    names.add(*added);
    next = id + 1;
  }
  // Geometry is added last, once every body it names exists.
  build(model, true);
}

// An attribute the record does not give adds no attribute to the material.
void KaModelText::materialsToModel(KaModel& model, bool keepBoneMaterial, bool skipExisting) const {
  for (KtListReadCursor<KaMDMaterial*> c(&materials); !c.atEnd(); c.next()) {
    const KaMDMaterial* record = c.item();
    if (!record) continue;
    if (!keepBoneMaterial && record->name == "bone_material") continue;
    // A null name is never skipped as existing, since it cannot be looked up.
    if (skipExisting && !record->name.isNull() && model.materialByName(record->name.chars())) continue;
    KaMaterial m;
    // Each material gets a fresh id from the model. Geometry later finds the material by name,
    // never by an id from the file.
    m.id = model.freeMaterialId();
    m.name = record->name;
    if (const KtFColor* v = record->emission.constValue()) m.addAttribute(KaMatEmissionAttr(*v));
    if (const KtFColor* v = record->ambient.constValue()) m.addAttribute(KaMatAmbientAttr(*v));
    if (const KtFColor* v = record->diffuse.constValue()) m.addAttribute(KaMatDiffuseAttr(*v));
    if (const KtFColor* v = record->specular.constValue()) m.addAttribute(KaMatSpecularAttr(*v));
    if (const float* v = record->shininess.constValue()) m.addAttribute(KaMatShininessAttr(*v));
    // Any alpha below 1, such as 0.5, marks the material translucent. An alpha of 1 or more leaves
    // translucent as it was.
    if (const float* v = record->alpha.constValue()) {
      m.addAttribute(KaMatAlphaAttr(*v));
      if (*v < 1.0f) m.translucent = true;
    }
    // Each texture is taken from its file name, and unit -1 is stored whatever unit the record
    // holds.
    for (const KaMDTexture& t : record->textures) {
      KaTexture texture;
      texture.imageSource = KaTexture::kFile;
      texture.fileName = t.name;
      texture.textureType = t.type;
      texture.textureUnit = -1;
      m.textures.append(texture);
    }
    // A failed add stops the loop and keeps the materials added so far.
    if (!model.addMaterial(m)) return;
  }
}

void KaModelText::build(KaModel& model, bool addBones) const {
  // The names are gathered after toModel has added the bodies, so the bodies of the records are
  // included.
  BodyNames names(model);
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next()) {
    const KaMDGeometry* g = c.item();
    if (!g) continue;
    // With repeated body names, the geometry goes to the body of smallest id.
    const KaBody* body = model.body(names.find(g->body));
    if (!body) {
      KtPushError("GEOMETRY section specifies a body, \"%s\", that does not exist.", quoted(g->body).chars());
      return;
    }
    // The vertex group is matched by exact name, first in list order.
    const KaMDVertexGroup* group = findGroup(vertexGroups, g->vertices);
    // Records built in memory have not met the reader's checks: every index
    // is checked before it is followed.
    if (!g->checkVertices(group)) return;
    // There is one effect list per coordinate, and none when the geometry has no group.
    EffectLists effects(group ? group->coordinates.count() : 0);
    if (group && !buildEffects(model, names, *body, *group, effects)) return;
    for (KtListReadCursor<KaMDMaterialGroup*> m(&g->materialGroups); !m.atEnd(); m.next()) {
      const KaMDMaterialGroup* mg = m.item();
      if (!mg) continue;
      // A null material name counts as not found.
      const KaMaterial* material = mg->material.isNull() ? nullptr : model.materialByName(mg->material.chars());
      if (!material) {
        KtPushError("MATERIAL_GROUP specifies a material, \"%s\", that does not exist.", quoted(mg->material).chars());
        return;
      }
      // Material groups are built in record order, each adding its elements to the body found
      // above.
      buildGroup(model, *g, *mg, group, effects, body->id(), material->id, addBones);
    }
  }
}

// ---- model to records ----

namespace {

// The strip corners that share their entry with the corner before them. The
// reader drops a repeated index in a strip, which would cost the strip a
// corner and turn every later triangle, so each such corner gets an entry of
// its own, appended after the mesh's vertices: the strips of the body in
// order, plain ones first, as the geometry record and the vertex group both
// walk them.
class StripRepeats {
public:
  // base_ is the mesh's vertex count, so the entries of repeated corners are numbered from count +
  // 1.
  StripRepeats(const KaBody& body, const KaBodyMesh& mesh) : base_(mesh.vertices.count()) {
    // Plain strips come first, then textured ones. geometryFromBody and vertexGroupFromBody each
    // build their own StripRepeats in this order, so both assign the same entry numbers.
    for (const KaTMesh* m : body.tMeshes)
      if (m) add(*m, mesh);
    for (const KaTexturedTMesh* m : body.texturedTMeshes)
      if (m) add(*m, mesh);
  }
  // The 1-based entry of corner i of the strip.
  int index(const KaTMesh& strip, int i, const KaBodyMesh& mesh) const {
    // The key is the strip's address and the corner, so lookups must use the same strip objects
    // the constructor saw.
    auto found = own_.find(std::make_pair(&strip, i));
    // A corner not in the map uses its shared mesh entry, which is 1-based.
    return found != own_.end() ? found->second : mesh.indexOf(strip.vertices[i]) + 1;
  }
  // The vertex of each entry of its own, in entry order.
  std::vector<const KaVertex*> vertices;

private:
  void add(const KaTMesh& strip, const KaBodyMesh& mesh) {
    // before holds the entry of the previous corner, and 0 before the first.
    int before = 0;
    for (int i = 0; i < strip.vertices.count(); ++i) {
      int index = mesh.indexOf(strip.vertices[i]) + 1;
      // A corner whose entry is 0 is never treated as a repeat, and the first corner has nothing
      // before it.
      if (i > 0 && index > 0 && index == before) {
        vertices.push_back(&strip.vertices[i]);
        // Take a mesh of 10 vertices and a strip whose corners 2 and 3 both map to entry 4. Corner
        // 3 gets entry 11, and the next repeat anywhere gets 12.
        index = base_ + int(vertices.size());
        own_.emplace(std::make_pair(&strip, i), index);
      }
      // before takes the new entry, so a third corner at entry 4 differs from 11 and keeps the
      // shared entry 4.
      before = index;
    }
  }

  int base_;
  std::map<std::pair<const KaTMesh*, int>, int> own_;
};

}  // namespace

// The first body with the id counts, and its name gets blanks replaced. The result is null when no
// body has the id.
KtStr bodyNameById(const KtDArray<KaBody*>& bodies, int id) {
  for (const KaBody* b : bodies)
    if (b && b->id() == id) return underscored(b->name());
  return KtStr();
}

void KaModelText::fromModel(const KaModel& model, bool shareVertices) {
  // shareVertices is in force for the rest of the call through this scope object, and every mesh
  // below is built inside it.
  KaBodyMesh::SharingScope sharing(shareVertices);
  combineVertexNormals = model.combineVertexNormals;
  // The record's slider groups are replaced by copies of the model's, not added to.
  KaDeleteRecords(sliderGroups);
  KaAppendRecordCopies(sliderGroups, model.sliderGroups);
  lengthUnit = model.lengthUnit;
  lengthScale = model.lengthScale;
  angleUnit = model.angleUnit;
  angleScale = model.angleScale;
  // Body records come first, then material records, then all vertex groups, then all geometry.
  bodiesFromModel(model);
  materialsFromModel(model);
  // The meshes are kept until the end because geometryFromBody looks up vertex indices in them.
  // Every VERTICES record is written before any GEOMETRY record.
  std::vector<std::pair<const KaBody*, std::unique_ptr<KaBodyMesh>>> meshes;
  for (const KaBody* b : model.bodies)
    if (b && b->hasGeometry()) meshes.emplace_back(b, std::unique_ptr<KaBodyMesh>(new KaBodyMesh(*b)));
  for (const auto& m : meshes) vertexGroupFromBody(model, *m.first, *m.second);
  // next walks meshes in step with this loop. Both loops skip null bodies and take the bodies with
  // geometry in table order, so meshes[next] belongs to b.
  size_t next = 0;
  for (const KaBody* b : model.bodies) {
    if (!b) continue;
    if (b->hasGeometry()) {
      geometryFromBody(model, *b, meshes[next++].second.get());
    } else if (b->bones.count() > 0) {
      geometryFromBody(model, *b, nullptr);
    }
  }
}

void KaModelText::fromModelBody(const KaModel& model, int bodyId, bool shareVertices) {
  const KaBody* body = model.body(bodyId);
  if (!body) return;
  // Only this body's record is written; its parent is not added.
  bodyFromModel(*body);
  KtList<KaMaterial*> used;
  model.bodyMaterials(used, bodyId);
  for (KtListReadCursor<KaMaterial*> c(&used); !c.atEnd(); c.next())
    if (!materialByName(c.item()->name)) materialFromModel(*c.item());
  // Sharing is set only from here, for the mesh below.
  KaBodyMesh::SharingScope sharing(shareVertices);
  if (body->hasGeometry()) {
    KaBodyMesh mesh(*body);
    vertexGroupFromBody(model, *body, mesh);
    geometryFromBody(model, *body, &mesh);
  } else {
    geometryFromBody(model, *body, nullptr);
  }
}

void KaModelText::bodiesFromModel(const KaModel& model) {
  // Body 0, the root, gets no record. Each body directly under it starts a tree that is written
  // whole.
  for (const KaBody* b : model.bodies)
    if (b && b->id() != 0 && b->parentId() == 0) addBodyTree(*b);
}

void KaModelText::addBodyTree(const KaBody& top) {
  KaVisitBodyTree(top, [this](const KaBody& b) {
    bodyFromModel(b);
    return true;
  });
}

void KaModelText::bodyFromModel(const KaBody& body) {
  KaMDBody* record = new KaMDBody;
  // The name is stored with blanks replaced so that the reader's rule against blanks accepts it.
  record->name = underscored(body.name());
  record->id.set(body.id());
  KtCoordSystem matrix;
  body.getMatrix(matrix);
  KaMDCoordSystem& cs = record->coordinateSystem;
  cs.translation = matrix.origin();
  cs.rotationOrder.resize(3);
  // The rotation order codes follow the reader's table (1 X, 2 Y, 3 Z), so {3, 2, 1} writes the
  // order Z Y X, and the angles are derived for that same order.
  int order[3] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) cs.rotationOrder[i] = order[i];
  KtRotMatrix rotation;
  matrix.getRotation(rotation);
  float angles[3] = {0, 0, 0};
  KtEulerFromRotMatrix(angles, order, rotation);
  cs.rotation = KtPoint(angles[0], angles[1], angles[2]);
  // A body under the root is written with parent GLOBAL. Any other body uses its parent's
  // underscored name, or null when parent() gives none.
  if (body.parentId() == 0) {
    record->parentName = "GLOBAL";
  } else {
    const KaBodyObj* parent = body.parent();
    record->parentName = parent ? underscored(parent->name()) : KtStr();
  }
  bodies.append(record);
}

void KaModelText::materialsFromModel(const KaModel& model) {
  for (KtListReadCursor<KaMaterial*> c(&model.materials); !c.atEnd(); c.next())
    if (c.item()) materialFromModel(*c.item());
}

void KaMDMaterial::setAttributeValues(const KtList<Ka_MatAttr*>& attributes) {
  for (KtListReadCursor<Ka_MatAttr*> c(&attributes); !c.atEnd(); c.next()) {
    const Ka_MatAttr* a = c.item();
    if (!a) continue;
    // Both casts are tried once. Each kind below uses only the one it needs, so an attribute whose
    // class does not fit its kind is passed over.
    const Ka_MatRGBAttr* rgb = dynamic_cast<const Ka_MatRGBAttr*>(a);
    const Ka_MatFAttr* scalar = dynamic_cast<const Ka_MatFAttr*>(a);
    KtOptional<KtFColor>* colour = nullptr;
    switch (a->kind) {
      case Ka_MatAttr::kEmission: colour = &emission; break;
      case Ka_MatAttr::kAmbient: colour = &ambient; break;
      case Ka_MatAttr::kDiffuse: colour = &diffuse; break;
      case Ka_MatAttr::kSpecular: colour = &specular; break;
      case Ka_MatAttr::kShininess:
        if (scalar) shininess.set(scalar->value);
        break;
      case Ka_MatAttr::kAlpha:
        if (scalar) alpha.set(scalar->value);
        break;
      default: break;
    }
    // Only red, green and blue are kept. A later attribute of the same kind overwrites an earlier
    // one.
    if (colour && rgb) colour->set(KtFColor(rgb->r, rgb->g, rgb->b));
  }
}

void KaModelText::materialFromModel(const KaMaterial& material) {
  KaMDMaterial* record = new KaMDMaterial;
  record->name = material.name;
  record->setAttributeValues(material.attributes);
  // As in materialsToModel, the texture unit is written as -1.
  for (const KaTexture& t : material.textures) {
    KaMDTexture texture;
    texture.name = t.fileName;
    texture.type = t.textureType;
    texture.unit = -1;
    record->textures.append(texture);
  }
  materials.append(record);
}

void KaModelText::vertexGroupFromBody(const KaModel& model, const KaBody& body, const KaBodyMesh& mesh) {
  KaMDVertexGroup* group = new KaMDVertexGroup;
  group->name = vertexGroupName(body);
  // Every entry with the vertex whose effects it carries: the mesh's vertices,
  // then the entries of repeated strip corners.
  std::vector<std::pair<const KaVertex*, int>> entries;
  // The mesh's vertices come first, with entries 1 to count in mesh order.
  for (const KaVertex& v : mesh.vertices) {
    group->coordinates.append(KtPoint(v.x, v.y, v.z));
    entries.emplace_back(&v, mesh.indexOf(v) + 1);
  }
  // It is built exactly as in geometryFromBody, so the extra entries here are the ones the strips
  // will point at.
  StripRepeats repeats(body, mesh);
  for (size_t k = 0; k < repeats.vertices.size(); ++k) {
    const KaVertex& v = *repeats.vertices[k];
    group->coordinates.append(KtPoint(v.x, v.y, v.z));
    // Extra entry k (0-based) is entry count + k + 1. With 10 mesh vertices, the first repeat is
    // entry 11.
    entries.emplace_back(&v, mesh.vertices.count() + int(k) + 1);
  }

  // One FLEX record per body flexed towards, in body-table order; the
  // entries in the order of the mesh's vertices and their effects.
  std::map<int, KaMDFlexVEffects> flexes;
  std::unique_ptr<KaMDVEffects> effects(new KaMDVEffects);
  // The first pass gathers only flex effects, grouped by target body.
  for (const auto& entry : entries) {
    int index = entry.second;
    for (const Ka_VertexEffect* e : entry.first->effects) {
      if (!e) continue;
      int to;
      float weight;
      // A FLEX effect flexes toward the parent, while FLEX2 names its body. Other kinds are left
      // for the blend pass.
      if (e->kind == Ka_VertexEffect::kFlex) {
        to = body.parentId();
        weight = static_cast<const KaVertexFlexEffect*>(e)->weight;
      } else if (e->kind == Ka_VertexEffect::kFlex2) {
        to = static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
        weight = static_cast<const KaVertexFlex2Effect*>(e)->weight;
      } else {
        continue;
      }
      const KaBody* other = model.body(to);
      // Effects toward a body the model does not hold are dropped.
      if (!other || other->id() != to) continue;
      // The map entry is created on first use of a target id.
      KaMDFlexVEffects& flex = flexes[to];
      // The body name is set once, when the record receives its first weight.
      if (flex.weights.count() == 0) flex.body = bodyNameById(model.bodies, to);
      flex.weights.append(KaMDFlexVEffects::Weight{weight, index});
    }
  }
  // The map iterates in ascending body id.
  for (const auto& f : flexes) effects->addFlex(f.second);
  // In the second pass, each blend effect becomes one BLEND record with a single vector, in entry
  // order.
  for (const auto& entry : entries) {
    int index = entry.second;
    for (const Ka_VertexEffect* e : entry.first->effects) {
      if (!e || e->kind != Ka_VertexEffect::kBlend) continue;
      const KaVertexBlendEffect* b = static_cast<const KaVertexBlendEffect*>(e);
      KaMDBlendVEffects blend;
      blend.sliderGroup = b->sliderGroup;
      blend.sliderName = b->slider;
      blend.vectors.append(KaMDBlendVEffects::Vector{b->offset.x, b->offset.y, b->offset.z, index});
      effects->addBlend(blend);
    }
  }
  // An EFFECTS record is written only when some effect was found; ownership then passes to the
  // group.
  if (effects->flexEffects.count() > 0 || effects->blendEffects.count() > 0) group->effects.append(effects.release());
  vertexGroups.append(group);
}

namespace {

// The texture-coordinate pool of a geometry record: equal pairs share one
// entry; a pair with a NaN never equals one, so it always gets its own.
class TexturePool {
public:
  // The 1-based index of the pair.
  int add(const KaTextureCoords& pair) {
    // A NaN compares unequal to itself, so this is false exactly when s or t is NaN, and such a
    // pair never enters the map.
    bool comparable = pair.s == pair.s && pair.t == pair.t;
    if (comparable) {
      auto found = index_.find(pair);
      if (found != index_.end()) return found->second;
    }
    // Adding (0,0), (1,0) and then (0,0) gives 1, 2, 1, and pairs holds two entries.
    int index = pairs.append(pair) + 1;
    if (comparable) index_.emplace(pair, index);
    return index;
  }
  KtDArray<KaTextureCoords> pairs;

private:
  std::map<KaTextureCoords, int> index_;
};

// The pair of vertex i; 0 0 where the element has none.
KaTextureCoords pairOf(const KtArray<KaTextureCoords>* coords, int i) {
  // An element without coordinates, or with fewer pairs than vertices, gets 0 0 for each missing
  // pair.
  return coords && i < coords->count() ? (*coords)[i] : KaTextureCoords();
}

}  // namespace

void KaModelText::geometryFromBody(const KaModel& model, const KaBody& body, const KaBodyMesh* mesh) {
  std::unique_ptr<KaMDGeometry> g(new KaMDGeometry);
  g->body = underscored(body.name());
  // Only a body with a mesh names a vertex group; the name is the one vertexGroupFromBody gave it.
  if (mesh) g->vertices = vertexGroupName(body);
  // Without a mesh every vertex index is 0.
  auto vertexIndex = [&](const KaVertex& v) { return mesh ? mesh->indexOf(v) + 1 : 0; };
  // This fresh StripRepeats numbers the repeat entries just as vertexGroupFromBody did for the
  // same body and mesh.
  std::unique_ptr<StripRepeats> repeats(mesh ? new StripRepeats(body, *mesh) : nullptr);
  auto stripIndex = [&](const KaTMesh& m, int i) { return repeats ? repeats->index(m, i, *mesh) : 0; };

  // Pool indices of every textured element, registered in element order.
  TexturePool pool;
  std::vector<KtDArray<int>> polygonPairs, meshPairs;
  // The pool is filled before any material group is written, so textureCoords is complete and a
  // pool index holds in every group.
  for (const KaTexturedPolygon* p : body.texturedPolygons) {
    if (!p) continue;
    KtDArray<int> indices;
    for (int i = 0; i < p->vertices.count(); ++i) indices.append(pool.add(pairOf(&p->textureCoords, i)));
    // There is one entry per non-null textured polygon, in body order, which the k counter below
    // walks again.
    polygonPairs.push_back(indices);
  }
  for (const KaTexturedTMesh* m : body.texturedTMeshes) {
    if (!m) continue;
    KtDArray<int> indices;
    for (int i = 0; i < m->vertices.count(); ++i) indices.append(pool.add(pairOf(m->textureCoords(), i)));
    meshPairs.push_back(indices);
  }
  g->textureCoords = pool.pairs;

  // Material ids in order of first use.
  std::vector<int> ids;
  std::set<int> seen;
  // This generic lambda serves every element list; only the first element of each material id adds
  // that id.
  auto collect = [&](const auto& elements) {
    for (const auto* e : elements)
      if (e && seen.insert(e->materialId).second) ids.push_back(e->materialId);
  };
  // Ids are ordered by first use: bones, polygons, textured polygons, strips, textured strips. A
  // bone of material 4 and polygons of materials 2 and 4 give groups 4 then 2.
  collect(body.bones);
  collect(body.polygons);
  collect(body.texturedPolygons);
  collect(body.tMeshes);
  collect(body.texturedTMeshes);

  for (int id : ids) {
    KaMDMaterialGroup group;
    // An id that names no material leaves the group without a name, which
    // the writer refuses with a message rather than writing a wrong file.
    if (const KaMaterial* material = model.materialById(id)) group.material = material->name;
    for (const KaBone* b : body.bones)
      if (b && b->materialId == id) group.bones.append(KaMDBone{b->start, b->end});
    for (const KaPolygon* p : body.polygons) {
      if (!p || p->materialId != id) continue;
      KtDArray<int> indices;
      for (const KaVertex& v : p->vertices) indices.append(vertexIndex(v));
      group.polygons.append(indices);
    }
    int k = 0;
    for (const KaTexturedPolygon* p : body.texturedPolygons) {
      if (!p) continue;
      // k advances for every non-null polygon, even one of another material, so it stays in step
      // with polygonPairs.
      const KtDArray<int>& pairs = polygonPairs[k++];
      if (p->materialId != id) continue;
      KtDArray<KaMDTVertexIndex> indices;
      for (int i = 0; i < p->vertices.count(); ++i)
        indices.append(KaMDTVertexIndex{vertexIndex(p->vertices[i]), pairs[i]});
      group.texturedPolygons.append(indices);
    }
    for (const KaTMesh* m : body.tMeshes) {
      if (!m || m->materialId != id) continue;
      KtDArray<int> indices;
      // Strip corners take their StripRepeats entries, so a repeated corner points at its own
      // entry.
      for (int i = 0; i < m->vertices.count(); ++i) indices.append(stripIndex(*m, i));
      group.triangleStrips.append(indices);
    }
    k = 0;
    for (const KaTexturedTMesh* m : body.texturedTMeshes) {
      if (!m) continue;
      const KtDArray<int>& pairs = meshPairs[k++];
      if (m->materialId != id) continue;
      KtDArray<KaMDTVertexIndex> indices;
      for (int i = 0; i < m->vertices.count(); ++i)
        indices.append(KaMDTVertexIndex{stripIndex(*m, i), pairs[i]});
      group.texturedTriangleStrips.append(indices);
    }
    g->addMaterialGroup(group);
  }
  // Ownership of the finished record passes to the geometry list.
  geometry.append(g.release());
}
