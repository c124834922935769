// Polygon reassignment by flex weight.

#include "modelfile/KaDominantBody.h"

#include <map>

#include "modelfile/KaModel.h"

int KaDominantBody(const KtArray<KaVertex>& vertices, const KaGenericBody& body, float& weight) {
  std::map<int, float> totals;
  int own = body.id();
  int parentId = body.parentId();
  for (const KaVertex& v : vertices) {
    float others = 0;
    for (const Ka_VertexEffect* e : v.effects) {
      if (!e) continue;
      int named;
      float w;
      if (e->kind == Ka_VertexEffect::kFlex2) {
        named = static_cast<const KaVertexFlex2Effect*>(e)->bodyId;
        w = static_cast<const KaVertexFlex2Effect*>(e)->weight;
      } else if (e->kind == Ka_VertexEffect::kFlex) {
        named = parentId;
        w = static_cast<const KaVertexFlexEffect*>(e)->weight;
      } else {
        continue;
      }
      // Effects towards no body or towards the body itself do not count as others, so they neither
      // add to nor take from its own share; without a parent, flex effects are dropped here.
      if (named == -1 || named == own) continue;
      totals[named] += w;
      others += w;
    }
    // When the others sum past 1, this share is negative, and a total at or below 0 is never
    // chosen.
    totals[own] += 1.0f - others;
  }
  int best = -1;
  weight = 0;
  // The map runs in ascending id, and only a strictly larger total replaces the best, so ties go
  // to the lower id.
  for (const auto& t : totals)
    if (t.second > 0 && (best == -1 || t.second > weight)) {
      best = t.first;
      weight = t.second;
    }
  return best;
}

void KaRemoveFlex2Effects(KaVertex& vertex, int bodyId) {
  // A copy is iterated because removeEffect changes vertex.effects.
  KtDArray<Ka_VertexEffect*> effects(vertex.effects);
  for (Ka_VertexEffect* e : effects)
    if (e && e->kind == Ka_VertexEffect::kFlex2 && static_cast<KaVertexFlex2Effect*>(e)->bodyId == bodyId) {
      vertex.removeEffect(e);
      delete e;
    }
}

namespace {

void cleanUp(KaPolygon& p) {
  KtDArray<KaVertex> v(p.vertices);
  KaPolygon::removeDuplicateVertices(v);
  p.setVertices(v);
}

void cleanUp(KaTexturedPolygon& p) {
  KtDArray<KaVertex> v(p.vertices);
  KtDArray<KaTextureCoords> st(p.textureCoords);
  // Sized to the vertex count so that every vertex has a pair to keep or drop along with it.
  st.resize(v.count());
  KaPolygon::removeDuplicateVertices(v, &st);
  p.setVertices(v);
  p.setTextureCoords(st);
}

template <class T, class Add, class Remove>
void moveKind(KaModel& model, KaBody& body, KaBodyElementList<T> KaBody::*list, KtDArray<T*>& array,
              KaElementMapIndexer<T>& indexer, Add add, Remove remove) {
  // Runs backwards because a removal puts the body's last element at index i, which has already
  // been visited.
  for (int i = (body.*list).count() - 1; i >= 0; --i) {
    // Skips an index the shrinking list no longer reaches.
    if (i >= (body.*list).count()) continue;
    T* p = (body.*list)[i];
    if (!p || p->vertices.count() == 0) continue;
    float weight;
    int targetId = KaDominantBody(p->vertices, body, weight);
    KaBody* target = targetId == body.id() ? nullptr : model.body(targetId);
    if (!target) continue;
    T copy(*p);
    copy.bodyId = targetId;
    T* moved = add(targetId, copy);
    // A failed copy has already pushed its message; moving stops for this kind and this body.
    if (!moved) return;
    // The copy is the model array's last entry. Recording it before the removal, which moves that
    // last entry into the freed slot, lets the indexer follow its new place.
    indexer.insert(moved, array.count() - 1);
    remove(body.id(), i, indexer);
    // m takes vertices from this body's frame, through the root, into the target's frame.
    KtCoordSystem toTarget = KaBodyToRootMatrix(*target);
    toTarget.rigidInverse();
    KtCoordSystem m;
    KtCoordSystem::multiply(m, KaBodyToRootMatrix(body), toTarget);
    for (KaVertex& v : moved->vertices) v.transform(m);
    cleanUp(*moved);
    // Once the target owns the vertices, flex2 effects towards it would point at itself.
    for (KaVertex& v : moved->vertices) KaRemoveFlex2Effects(v, targetId);
    // Duplicate removal can leave too few vertices for a polygon; such a copy is removed again
    // from the target and from the model.
    if (moved->vertices.count() <= 2) remove(targetId, (target->*list).indexOf(moved), indexer);
  }
}

}  // namespace

void KaModel::movePolygonsByFlexWeight() {
  KaElementMapIndexer<KaPolygon> polygonIndexer;
  // Filled once for the whole model, so each removal finds and updates indices through the maps. A
  // polygon moved to a body of higher id is visited again when that body's turn comes.
  polygonIndexer.fill(polygons);
  KaElementMapIndexer<KaTexturedPolygon> texturedIndexer;
  texturedIndexer.fill(texturedPolygons);
  for (int id = 0; id < bodies.count(); ++id) {
    KaBody* b = bodies[id];
    if (!b) continue;
    moveKind(
        *this, *b, &KaBody::polygons, polygons, polygonIndexer,
        [this](int target, const KaPolygon& p) { return addPolygon(target, p); },
        [this](int bodyId, int index, KaElementIndexer<KaPolygon>& ix) { removePolygon(bodyId, index, ix); });
    moveKind(
        *this, *b, &KaBody::texturedPolygons, texturedPolygons, texturedIndexer,
        [this](int target, const KaTexturedPolygon& p) { return addTexturedPolygon(target, p); },
        [this](int bodyId, int index, KaElementIndexer<KaTexturedPolygon>& ix) {
          removeTexturedPolygon(bodyId, index, ix);
        });
  }
}
