// Spreading flex effects over the places a body's geometry joins.

#include "modelfile/KaVertexCellGraph.h"

#include "modelfile/KaModel.h"

// Keeps pointers into the array, so it must not be resized while the graph is used; vertex 0 joins
// the last, and consecutive vertices in one cell make that cell its own neighbour.
void KaVertexCellGraph::addPolygon(KtDArray<KaVertex>& vertices) {
  int n = vertices.count();
  for (int i = 0; i < n; ++i) {
    Cell& cell = cellOf(vertices[i]);
    cell.vertices.push_back(&vertices[i]);
    join(cell, cellOf(vertices[i == 0 ? n - 1 : i - 1]));
  }
}

void KaVertexCellGraph::addTMesh(KtDArray<KaVertex>& vertices, const KtDArray<int>& swapFlags) {
  if (vertices.count() <= 2) return;
  // slot holds the two kept corners and marker the slot to replace next: without flags, vertices 0
  // to 4 give triangles 0 1 2, 2 1 3, 2 3 4; a nonzero flag at 3 gives 0 1 2, 2 1 3, 3 1 4.
  int slot[2] = {0, 1};
  int marker = 0;
  for (int k = 2; k < vertices.count(); ++k) {
    int corners[3] = {slot[0], slot[1], k};
    Cell* cell[3];
    for (int c = 0; c < 3; ++c) {
      cell[c] = &cellOf(vertices[corners[c]]);
      cell[c]->vertices.push_back(&vertices[corners[c]]);
    }
    join(*cell[0], *cell[1]);
    join(*cell[1], *cell[2]);
    join(*cell[0], *cell[2]);
    int flag = k < swapFlags.count() ? swapFlags[k] : 0;
    int replaced = flag == 0 ? marker : 1 - marker;
    slot[replaced] = k;
    marker = 1 - replaced;
  }
}

namespace {

bool isFlexed(const KaVertex& v) {
  for (const Ka_VertexEffect* e : v.effects)
    if (e && (e->kind == Ka_VertexEffect::kFlex || e->kind == Ka_VertexEffect::kFlex2)) return true;
  return false;
}

}  // namespace

void KaSpreadBodyFlexEffects(KaBody& body) {
  const KaBody* parent = body.parent();
  int parentId = parent ? parent->id() : body.parentId();
  KaVertexCellGraph graph;
  for (KaPolygon* p : body.polygons)
    if (p) graph.addPolygon(p->vertices);
  for (KaTexturedPolygon* p : body.texturedPolygons)
    if (p) graph.addPolygon(p->vertices);
  for (KaTMesh* m : body.tMeshes)
    if (m) graph.addTMesh(m->vertices, m->swapFlags);
  for (KaTexturedTMesh* m : body.texturedTMeshes)
    if (m) graph.addTMesh(m->vertices, m->swapFlags);
  // Judged by each cell's first vertex before anything changes, so vertices given effects below do
  // not spread further in this call.
  for (auto& entry : graph.cells)
    entry.second.flexed = !entry.second.vertices.empty() && isFlexed(*entry.second.vertices.front());

  for (auto& entry : graph.cells) {
    KaVertexCellGraph::Cell& home = entry.second;
    for (KaVertex* v : home.vertices) {
      if (v->effects.count() > 0) continue;
      std::map<int, float> sums;
      for (const KaVertexCellGraph::Cell* n : home.neighbours) {
        if (!n->flexed) continue;
        for (const Ka_VertexEffect* e : n->vertices.front()->effects) {
          if (!e) continue;
          if (e->kind == Ka_VertexEffect::kFlex2) {
            const auto* f = static_cast<const KaVertexFlex2Effect*>(e);
            sums[f->bodyId] += f->weight;
          } else if (e->kind == Ka_VertexEffect::kFlex) {
            sums[parentId] += static_cast<const KaVertexFlexEffect*>(e)->weight;
          }
        }
      }
      // Counts all neighbouring cells, flexed or not: four neighbours, two with flex weight 1,
      // give 2 / 4 = 0.5; without neighbours sums is empty, so nothing divides by zero.
      float count = float(home.neighbours.size());
      for (const auto& s : sums) KaAddFlexEffect(*v, s.first, parentId, s.second / count);
    }
  }
}

void KaModel::spreadFlexEffects(const KtList<int>& bodyIds, float tolerance) {
  // The tolerance becomes the process-wide cell size; an empty id list selects every body, and a
  // body without an existing parent is skipped.
  KaSetGridCellSize(tolerance);
  for (KaBody* b : bodies) {
    if (!b || b->parentId() < 0 || !body(b->parentId())) continue;
    bool listed = bodyIds.count() == 0;
    for (KtListReadCursor<int> c(&bodyIds); !c.atEnd() && !listed; c.next()) listed = c.item() == b->id();
    if (!listed) continue;
    KaSpreadBodyFlexEffects(*b);
    if (hasError()) return;
  }
}
