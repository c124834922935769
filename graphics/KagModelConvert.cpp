// Converting a graphic model back to model data: the version-2 model text
// (BODY, VERTICES with FLEX and BLEND, GEOMETRY) and version-1 model data.
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/KagBody.h"
#include "graphics/KagLight.h"
#include "graphics/KagMaterial.h"
#include "graphics/KagModel.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagSlider.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "math/KtEuler.h"
#include "model/KaBody.h"
#include "model/KaBone.h"
#include "model/KaLight.h"
#include "model/KaMaterial.h"
#include "model/KaPolygon.h"
#include "model/KaTMesh.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

// A null name stays null; "left arm" becomes "left_arm".
KtStr KagModel::nameWithUnderscores(const KtStr& name) {
  KtStr out = name;
  if (!out.isNull()) out.replaceAll(" ", "_");
  return out;
}

// Lengths are always written in inches and angles in radians, both with scale 1. With bodiesOnly,
// materials, slider groups and all vertex and geometry data are left out. Bodies are written in
// the order of the walk from the root, with the root itself excluded.
void KagModel::toModelData(KaModelText& text, bool bodiesOnly) {
  text.combineVertexNormals = combineVertexNormals_;
  text.lengthUnit = "INCHES";
  text.lengthScale = 1.0f;
  text.angleUnit = "RADIANS";
  text.angleScale = 1.0f;
  if (!bodiesOnly) {
    for (const KagMaterial* m : materials_) {
      if (!m) continue;
      KaMDMaterial record;
      m->toMaterialRecord(record);
      // The material groups name it so; both must agree for the file to read back.
      record.name = nameWithUnderscores(record.name);
      text.addMaterial(record);
    }
    for (const KagSliderGroup* g : sliderGroups_) {
      if (!g) continue;
      KaMDSliderGroup record;
      g->toRecord(record);
      text.addSliderGroup(record);
    }
  }
  if (KagBody* root = body(0))
    KagVisitSubtree(root, [&](KagBody* b) {
      if (b != root) vertexEffectsToModelData(text, *b, bodiesOnly);
      return true;
    });
}

namespace {

// The rotation is stored as Euler angles in the fixed order {3, 2, 1}, and that order is written
// alongside so the angles can be rebuilt. A parent with id 0, or no parent at all, is written as
// GLOBAL. Any other parent gets its underscored name, matching the names written for bodies.
void bodyRecord(KaMDBody& record, const KagBody& body, const KtStr& name) {
  record.name = name;
  record.id.set(body.id());
  KaMDCoordSystem& cs = record.coordinateSystem;
  body.localTransform.getOrigin(cs.translation);
  const int order[3] = {3, 2, 1};
  KtRotMatrix rotation;
  body.localRotation(rotation);
  float angles[3] = {0, 0, 0};
  KtEulerFromRotMatrix(angles, order, rotation);
  cs.rotation = KtPoint(angles[0], angles[1], angles[2]);
  cs.rotationOrder.resize(0);
  for (int axis : order) cs.rotationOrder.append(axis);
  const KagBody* parent = body.parent();
  record.parentName = body.parentId() == 0 || !parent ? KtStr("GLOBAL") : KagModel::nameWithUnderscores(parent->name());
}

// The 1-based number of every distinct texture pair of the body, in order of
// first appearance.
void numberTextureCoords(const KagBody& body, std::map<KaTextureCoords, int>& numbers,
                         KtDArray<KaTextureCoords>& ordered) {
  // collectTextureCoords fills the list with heap pairs, which are deleted once numbered. Pairs A,
  // B, A, C number A=1, B=2, C=3.
  KtDoubleLinkedList pairs;
  body.collectTextureCoords(pairs);
  for (KtDLListReadCursor c(&pairs); !c.atEnd(); c.next()) {
    auto* tc = static_cast<KaTextureCoords*>(c.data());
    if (numbers.emplace(*tc, ordered.count() + 1).second) ordered.append(*tc);
  }
  while (!pairs.isEmpty()) delete static_cast<KaTextureCoords*>(pairs.remove(pairs.tail()));
}

}  // namespace

// The body record is always written. Vertices are reset before their coordinates are read.
void KagModel::vertexEffectsToModelData(KaModelText& text, KagBody& body, bool bodiesOnly) {
  const KtStr name = nameWithUnderscores(body.name());
  KaMDBody bodyRec;
  bodyRecord(bodyRec, body, name);
  text.addBody(bodyRec);

  if (!bodiesOnly) {
    body.resetAllVertices();
    const int parentId = body.parentId();
    std::unordered_map<const KagVertex*, int> number;
    // Vertices are numbered from 1 in body order; every reference in the text uses these numbers.
    for (int i = 0; i < body.vertices.count(); ++i) number.emplace(body.vertices[i], i + 1);

    // Flex targets in order of first reference; blend vectors by group and slider.
    std::vector<int> targets;
    // This is a linear search, so targets keep the order in which they were first referenced.
    auto listed = [&](int id) {
      for (int t : targets)
        if (t == id) return true;
      return false;
    };
    std::map<std::pair<int, int>, KtDArray<KaMDBlendVEffects::Vector>> blends;
    for (int i = 0; i < body.vertices.count(); ++i) {
      for (const Kag_VertexEffect* e : body.vertices[i]->effects) {
        if (!e) continue;
        int target;
        float weight;
        // The flex target is found relative to the body's parent. A target that names no body is
        // not listed.
        if (KagFlexTarget(*e, parentId, target, weight)) {
          if (this->body(target) && !listed(target)) targets.push_back(target);
        } else if (e->kind == Ka_VertexEffect::kBlend) {
          auto* blend = static_cast<const KagVertexBlendEffect*>(e);
          // Blend effects without a slider group or with a negative slider index are not written.
          // The others collect their offset and vertex number under (group id, slider index).
          if (!blend->sliderGroup || blend->sliderIndex < 0) continue;
          blends[{blend->sliderGroup->id, blend->sliderIndex}].append(
              {blend->offset.x, blend->offset.y, blend->offset.z, i + 1});
        }
      }
    }

    KaMDVEffects effects;
    // A second scan per target gathers one weight for each tied vertex. A target left with no
    // weights is dropped.
    for (int target : targets) {
      KaMDFlexVEffects flex;
      flex.body = nameWithUnderscores(this->body(target)->name());
      for (int i = 0; i < body.vertices.count(); ++i) {
        for (const Kag_VertexEffect* e : body.vertices[i]->effects) {
          int tied;
          float weight;
          if (e && KagFlexTarget(*e, parentId, tied, weight) && tied == target) flex.weights.append({weight, i + 1});
        }
      }
      if (!flex.weights.isEmpty()) effects.addFlex(flex);
    }
    // Blends come out in slider-group order and slider order. A key whose group is not in
    // sliderGroups_ is never written.
    for (const KagSliderGroup* g : sliderGroups_) {
      if (!g) continue;
      for (int s = 0; s < g->sliders.count(); ++s) {
        auto found = blends.find({g->id, s});
        if (found == blends.end() || found->second.isEmpty()) continue;
        KaMDBlendVEffects blend;
        blend.sliderGroup = g->name;
        blend.sliderName = g->sliders[s].name;
        blend.vectors = found->second;
        effects.addBlend(blend);
      }
    }

    KaMDGeometry geometry;
    geometry.body = name;
    // The vertex group is named after the body with "_vertices" appended. Effects are attached
    // only when there are any.
    if (!body.vertices.isEmpty()) {
      KaMDVertexGroup group;
      group.name = name + "_vertices";
      for (const KagVertex* v : body.vertices) group.coordinates.append(KtPoint(v->x, v->y, v->z));
      if (effects.flexEffects.count() || effects.blendEffects.count()) group.addEffects(effects);
      text.addVertexGroup(group);
      geometry.vertices = group.name;
    }

    std::map<KaTextureCoords, int> texNumber;
    numberTextureCoords(body, texNumber, geometry.textureCoords);
    // operator[] gives 0 to a vertex that is not in this body's numbering.
    auto vertexNumbers = [&](KagVertex* const* vs, int n) {
      KtDArray<int> out;
      for (int i = 0; i < n; ++i) out.append(number[vs[i]]);
      return out;
    };
    auto texturedNumbers = [&](KagVertex* const* vs, const KtDArray<KaTextureCoords>& pairs, int n) {
      KtDArray<KaMDTVertexIndex> out;
      // When a polygon has fewer texture pairs than vertices, the remaining vertices use texture
      // number 1.
      for (int i = 0; i < n; ++i) out.append({number[vs[i]], i < pairs.count() ? texNumber[pairs[i]] : 1});
      return out;
    };

    KtDArray<KagMaterial*> used;
    body.usedMaterials(used);
    // One material group is made per used material; a null material is written with a null name.
    // Each group collects that material's bones and its elements of the four handled kinds.
    for (KagMaterial* m : used) {
      KaMDMaterialGroup group;
      group.material = m ? nameWithUnderscores(m->name()) : KtStr();
      for (const KagBone& b : body.bones)
        if (b.material == m) group.bones.append({b.start, b.end});
      for (int i = 0; i < body.elementCount; ++i) {
        const Kag_BodyElement* e = body.elements[i];
        if (!e || e->material != m) continue;
        switch (e->kind) {
          case Kag_BodyElement::kPolygon: {
            auto* p = static_cast<const KagPolygon*>(e);
            group.polygons.append(vertexNumbers(p->vertices.data(), p->count));
            break;
          }
          case Kag_BodyElement::kTexturedPolygon: {
            auto* p = static_cast<const KagTexturedPolygon*>(e);
            group.texturedPolygons.append(texturedNumbers(p->vertices.data(), p->texCoords, p->count));
            break;
          }
          case Kag_BodyElement::kTMesh: {
            auto* s = static_cast<const KagTMesh*>(e);
            group.triangleStrips.append(vertexNumbers(s->vertices.data(), s->count));
            break;
          }
          case Kag_BodyElement::kTexturedTMesh: {
            auto* s = static_cast<const KagTexturedTMesh*>(e);
            group.texturedTriangleStrips.append(texturedNumbers(s->vertices.data(), s->texCoords, s->count));
            break;
          }
          default:
            break;
        }
      }
      if (group.elementCount() > 0) geometry.addMaterialGroup(group);
    }
    // The geometry section is written only when some material group was kept.
    if (geometry.materialGroups.count() > 0) text.addGeometry(geometry);
  }
}

// Materials, lights and lighting models are copied first. Then every body below the root is copied
// in walk order.
void KagModel::toOldModel(KaModel& model) {
  model.combineVertexNormals = combineVertexNormals_;
  model.reset();
  for (const KagMaterial* m : materials_) {
    if (!m) continue;
    KaMaterial record;
    m->toModelMaterial(record);
    model.addMaterial(record);
  }
  for (KtListReadCursor<KagLight*> c(&lights_); !c.atEnd(); c.next())
    if (c.item()) model.addLight(*c.item());
  for (KtListReadCursor<KaLightingModel*> c(&lightingModels_); !c.atEnd(); c.next())
    if (c.item()) model.addLightingModel(*c.item());
  if (KagBody* root = body(0))
    KagVisitSubtree(root, [&](KagBody* b) {
      if (b != root) bodyToOldModel(model, b);
      return true;
    });
}

// The body keeps its own id, parent id and local matrix. Elements are converted by kind with the
// body and parent ids, and each bone carries its material's id, or 0 when it has none.
void KagModel::bodyToOldModel(KaModel& model, KagBody* h) {
  {
    KaBody record;
    record.setId(h->id());
    record.setParentId(h->parentId());
    record.setName(h->name());
    record.setMatrix(h->localTransform);
    model.addBody(record);
    h->resetAllVertices();
    const int id = h->id(), parentId = h->parentId();
    for (int i = 0; i < h->elementCount; ++i) {
      const Kag_BodyElement* e = h->elements[i];
      if (!e) continue;
      switch (e->kind) {
        case Kag_BodyElement::kPolygon: {
          KaPolygon p;
          KagPolygonToModelData(*static_cast<const KagPolygon*>(e), p, id, parentId);
          model.addPolygon(id, p);
          break;
        }
        case Kag_BodyElement::kTexturedPolygon: {
          KaTexturedPolygon p;
          KagPolygonToModelData(*static_cast<const KagPolygon*>(e), p, id, parentId);
          model.addTexturedPolygon(id, p);
          break;
        }
        case Kag_BodyElement::kTMesh: {
          KaTMesh s;
          KagTMeshToModelData(*static_cast<const KagTMesh*>(e), s, id, parentId);
          model.addTMesh(id, s);
          break;
        }
        case Kag_BodyElement::kTexturedTMesh: {
          KaTexturedTMesh s;
          KagTMeshToModelData(*static_cast<const KagTexturedTMesh*>(e), s, id, parentId);
          model.addTexturedTMesh(id, s);
          break;
        }
        default:
          break;
      }
    }
    for (const KagBone& b : h->bones) {
      KaBone bone;
      bone.bodyId = id;
      // A bone without a material is written with material id 0.
      bone.materialId = b.material ? int(b.material->id()) : 0;
      bone.start = b.start;
      bone.end = b.end;
      model.addBone(bone);
    }
  }
}
