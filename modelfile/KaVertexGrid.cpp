// The vertex grid and flexing the vertices of bodies that meet.

#include "modelfile/KaVertexGrid.h"

#include <climits>
#include <cmath>
#include <set>

#include "base/KtMessageStack.h"
#include "modelfile/KaModel.h"

namespace {

// Shared by every grid key in the process; KaSetGridCellSize changes it, so keys made before and
// after a change may not match.
float gridCellSize = 0.001f;

// Adds half a cell and truncates: 0.0024 with size 0.001 gives 2.4 + 0.5 = 2.9, so index 2; NaN
// maps to 0, and values beyond 2147483520, the largest float below 2^31, clamp so the cast stays
// in range.
int gridIndex(float coordinate) {
  float v = coordinate / gridCellSize + 0.5f;
  if (std::isnan(v)) return 0;
  if (v >= 2147483520.0f) return INT_MAX;
  if (v <= -2147483520.0f) return INT_MIN;
  return int(v);
}

// The body's matrix times each ancestor's, up to the top of the tree.
KtCoordSystem worldMatrix(const KaGenericBody& body) {
  KtCoordSystem world;
  KtCoordSystem local;
  std::set<const KaGenericBody*> seen;
  // The seen set ends the walk if parents form a loop.
  for (const KaGenericBody* b = &body; b && seen.insert(b).second; b = b->parent()) world *= b->getMatrix(local);
  return world;
}

template <class T>
void addElements(KaVertexGrid& grid, const KtDArray<T*>& elements, int id, const KtCoordSystem& world) {
  // Scans the whole model array once per body, keeping the elements of that body id.
  for (T* e : elements)
    if (e && e->bodyId == id) grid.addVertices(e->vertices, id, world);
}

}  // namespace

float KaGridCellSize() { return gridCellSize; }
void KaSetGridCellSize(float size) { gridCellSize = size; }

KaPointGridKey KaPointGridKey::of(const KtPoint& p) { return {gridIndex(p.x), gridIndex(p.y), gridIndex(p.z)}; }

// Entries are grouped by cell, then by body id, so a cell's map size is the number of bodies with
// vertices there.
void KaVertexGrid::add(const KaGridVertex& entry) { cells[KaPointGridKey::of(entry.world)][entry.bodyId].push_back(entry); }

void KaVertexGrid::addVertices(KtDArray<KaVertex>& vertices, int bodyId, const KtCoordSystem& world) {
  for (KaVertex& v : vertices) {
    // Keeps a pointer into the element's vertex array, which must outlive the grid.
    KaGridVertex entry{&v, bodyId, KtPoint()};
    KtCoordSystem::transformPoint(entry.world, v, world);
    add(entry);
  }
}

void KaVertexGrid::addBody(KaModel& model, const KaGenericBody& top) {
  std::vector<const KaGenericBody*> pending{&top};
  std::set<const KaGenericBody*> seen;
  while (!pending.empty()) {
    const KaGenericBody* b = pending.back();
    pending.pop_back();
    if (!seen.insert(b).second) continue;
    KtCoordSystem world = worldMatrix(*b);
    int id = b->id();
    addElements(*this, model.polygons, id, world);
    addElements(*this, model.texturedPolygons, id, world);
    addElements(*this, model.tMeshes, id, world);
    addElements(*this, model.texturedTMeshes, id, world);
    // Children go on in reverse so they come off in order; seen skips a body met twice.
    for (int i = b->childCount() - 1; i >= 0; --i)
      if (b->child(i)) pending.push_back(b->child(i));
  }
}

void KaAddFlexEffect(KaVertex& vertex, int otherBodyId, int parentId, float weight) {
  // The parent gets a plain flex effect, any other body a flex2 effect naming it.
  if (otherBodyId == parentId)
    vertex.addEffect(new KaVertexFlexEffect(weight));
  else
    vertex.addEffect(new KaVertexFlex2Effect(weight, otherBodyId));
}

namespace {

const int kMaxFlexPasses = 1000;

// One pass of pulling entries of the seven upper neighbour cells onto close
// entries of the home cell; the number of close pairs.
int pullClosePairs(KaVertexGrid& grid, float tolerance) {
  int count = 0;
  // Each adjacent pair of cells is compared once, from the lower cell; entries within one cell are
  // not compared.
  for (auto& home : grid.cells) {
    for (int dx = 0; dx <= 1; ++dx)
      for (int dy = 0; dy <= 1; ++dy)
        for (int dz = 0; dz <= 1; ++dz) {
          if (!dx && !dy && !dz) continue;
          const KaPointGridKey& k = home.first;
          // Skips an offset that would overflow a clamped index.
          if ((dx && k.x == INT_MAX) || (dy && k.y == INT_MAX) || (dz && k.z == INT_MAX)) continue;
          auto neighbour = grid.cells.find({k.x + dx, k.y + dy, k.z + dz});
          if (neighbour == grid.cells.end()) continue;
          for (auto& homeList : home.second)
            for (KaGridVertex& a : homeList.second)
              for (auto& list : neighbour->second)
                for (KaGridVertex& b : list.second) {
                  float ex = a.world.x - b.world.x, ey = a.world.y - b.world.y, ez = a.world.z - b.world.z;
                  if (std::sqrt(ex * ex + ey * ey + ez * ez) <= tolerance) {
                    // Only the grid copy of the position moves, not the vertex; the rebuild below
                    // puts moved entries into their new cells.
                    b.world = a.world;
                    ++count;
                  }
                }
        }
  }
  return count;
}

bool qualifies(const std::set<int>& ids, int a, int b) { return ids.empty() || ids.count(a) || ids.count(b); }

}  // namespace

void KaModel::flexVertices(const KaGenericBody& top, const KtList<int>& bodyIds, float tolerance) {
  KaSetGridCellSize(tolerance);
  std::set<int> ids;
  for (KtListReadCursor<int> c(&bodyIds); !c.atEnd(); c.next()) ids.insert(c.item());
  KaVertexGrid grid;
  grid.addBody(*this, top);

  int previous = -1;
  for (int pass = 0;; ++pass) {
    int count = pullClosePairs(grid, tolerance);
    if (count == 0) break;
    // Stopping when a pass finds as many pairs as the last, or after kMaxFlexPasses passes, leaves
    // every vertex's effects unchanged.
    if (count == previous || pass + 1 >= kMaxFlexPasses) {
      KtPushError("Unable to flex vertices, tolerance is too high.");
      return;
    }
    KtGlobalMessages().pushWarning("%d close pairs unflexed, the tolerance is too high.", count);
    KaVertexGrid rebuilt;
    for (auto& cell : grid.cells)
      for (auto& list : cell.second)
        for (const KaGridVertex& e : list.second) rebuilt.add(e);
    grid.cells.swap(rebuilt.cells);
    previous = count;
  }

  for (auto& cell : grid.cells) {
    int n = int(cell.second.size());
    if (n < 2) continue;
    // Where n bodies meet, each vertex gets weight 1/n per other body: with three bodies, two
    // effects of 1/3 each.
    float w = 1.0f / float(n);
    for (auto& a : cell.second) {
      const KaBody* bodyA = body(a.first);
      int parentId = bodyA ? bodyA->parentId() : -1;
      for (KaGridVertex& e : a.second) {
        bool first = true;
        for (auto& b : cell.second) {
          if (b.first == a.first || !qualifies(ids, a.first, b.first)) continue;
          if (first) {
            // Cleared only once another body qualifies, so vertices without a qualifying partner
            // keep their effects.
            e.vertex->effects.clear();
            first = false;
          }
          KaAddFlexEffect(*e.vertex, b.first, parentId, w);
        }
      }
    }
  }
}
