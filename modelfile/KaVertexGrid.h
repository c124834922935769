#pragma once
// The integer grid that matches vertices of different bodies lying at one
// place, and the flex effects written at such places. A point falls into
// the cell whose indices are (coordinate / cell size + 0.5) truncated toward
// zero. The cell size is one process-wide value that each flex operation
// sets to its tolerance and leaves there; flex operations must not run at
// the same time.
//
// A grid holds pointers to the model's vertices; it lives for one operation
// and must not outlive a change to the elements' vertex arrays.

#include <map>
#include <vector>

#include "base/KtArray.h"
#include "math/KtCoordSystem.h"
#include "model/KaGenericBody.h"
#include "model/KaVertex.h"

class KaModel;

// The process-wide cell size, 0.001 at start.
float KaGridCellSize();
void KaSetGridCellSize(float size);

struct KaPointGridKey {
  int x = 0;
  int y = 0;
  int z = 0;
  // The cell of the point at the current cell size. Indices beyond the int
  // range are held at its ends; a NaN coordinate gives 0.
  static KaPointGridKey of(const KtPoint& p);
  bool operator<(const KaPointGridKey& o) const {
    return x != o.x ? x < o.x : y != o.y ? y < o.y : z < o.z;
  }
};

// One vertex occurrence: the model's vertex, its body and a copy of its world
// position (moving the copy never moves the vertex).
struct KaGridVertex {
  KaVertex* vertex;
  int bodyId;
  KtPoint world;
};

class KaVertexGrid {
public:
  // Body id (ascending) to that body's entries, in insertion order.
  using Cell = std::map<int, std::vector<KaGridVertex>>;

  // Appends an entry per vertex, at its position moved by the world matrix.
  void addVertices(KtDArray<KaVertex>& vertices, int bodyId, const KtCoordSystem& world);
  // The vertices of the body's polygons, textured polygons, meshes and
  // textured meshes (found in the model's arrays by body id), then the same
  // for each descendant in child order.
  void addBody(KaModel& model, const KaGenericBody& body);
  // Appends the entry to its body's list in the cell of its world position.
  void add(const KaGridVertex& entry);

  std::map<KaPointGridKey, Cell> cells;
};

// Appends a flex effect towards the parent (when otherBodyId is parentId) or
// a flex2 effect towards the other body, of the weight.
void KaAddFlexEffect(KaVertex& vertex, int otherBodyId, int parentId, float weight);
