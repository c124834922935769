#pragma once
// KaVertexCellGraph joins the grid cells (of the process-wide cell size, in
// a body's own coordinates) that a body's polygon edges and mesh triangles
// connect; spreading flex effects walks it one ring of places per call. The
// graph holds pointers to the body's vertices and lives for one operation.

#include <map>
#include <set>
#include <vector>

#include "base/KtArray.h"
#include "model/KaBody.h"
#include "modelfile/KaVertexGrid.h"

class KaVertexCellGraph {
public:
  struct Cell {
    int flexed = 0;
    // The vertices placed here, once per polygon or triangle that uses them.
    std::vector<KaVertex*> vertices;
    std::set<Cell*> neighbours;
  };

  // Each vertex joins its cell, and each edge (the last vertex to the first
  // included) joins the two cells.
  void addPolygon(KtDArray<KaVertex>& vertices);
  // The triangles of the strip (a nonzero flag swaps the vertex kept); each
  // corner is listed once per triangle and the three cells are joined.
  // Nothing for fewer than three vertices.
  void addTMesh(KtDArray<KaVertex>& vertices, const KtDArray<int>& swapFlags);

  std::map<KaPointGridKey, Cell> cells;

private:
  Cell& cellOf(const KaVertex& v) { return cells[KaPointGridKey::of(v)]; }
  static void join(Cell& a, Cell& b) {
    a.neighbours.insert(&b);
    b.neighbours.insert(&a);
  }
};

// Spreads the body's flex effects by one ring: every vertex without effects
// next to flexed places gets their flex weights, summed per body and divided
// by its number of neighbouring places.
void KaSpreadBodyFlexEffects(KaBody& body);
