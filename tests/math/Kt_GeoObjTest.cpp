/*
 * Checks transformedMeshes, which fills an output array with one record per mesh of the object.
 * Each record's points are moved by placement from local coordinates into the parent frame, and
 * its indices are copied unchanged. TwoTriangles supplies two triangles, at z=0 and z=1, whose
 * indices are offset by the mesh number, so each output record can be matched to its source. The
 * output records are expected to own their arrays.
 */
#include "math/Kt_GeoObj.h"

#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Two meshes in local coordinates.
class TwoTriangles : public Kt_GeoObj {
public:
  // Mesh m gets the corners (0,0,m), (1,0,m), (1,1,m) and the indices m, m+1, m+2.
  TwoTriangles() : meshes_(2) {
    for (int m = 0; m < 2; ++m) {
      meshes_[m].points.append(KtPoint(0, 0, float(m)));
      meshes_[m].points.append(KtPoint(1, 0, float(m)));
      meshes_[m].points.append(KtPoint(1, 1, float(m)));
      for (int i : {0, 1, 2}) meshes_[m].indices.append(i + m);
    }
  }
  KtArray<KtTMeshData>& meshes() override { return meshes_; }

private:
  KtArray<KtTMeshData> meshes_;
};

}  // namespace

TEST(Kt_GeoObj, IdentityGivesAnEqualCopyThatSharesNothing) {
  TwoTriangles obj;
  // The output starts with five records; afterwards only the two meshes' records may remain.
  KtArray<KtTMeshData> out(5);  // stale records are replaced
  obj.transformedMeshes(out);
  ASSERT_EQ(out.count(), 2);
  for (int m = 0; m < 2; ++m) {
    const KtTMeshData& own = obj.meshes()[m];
    ASSERT_EQ(out[m].points.count(), 3);
    ASSERT_EQ(out[m].indices.count(), 3);
    for (int i = 0; i < 3; ++i) {
      EXPECT_TRUE(pointNear(out[m].points[i], own.points[i], 0));
      EXPECT_EQ(out[m].indices[i], own.indices[i]);
    }
    EXPECT_NE(out[m].points.data(), own.points.data());
    EXPECT_NE(out[m].indices.data(), own.indices.data());
  }
  // Writing into the output must leave the object's own meshes untouched.
  out[0].points[0].x = 50;
  out[0].indices[0] = 50;
  EXPECT_EQ(obj.meshes()[0].points[0].x, 0);
  EXPECT_EQ(obj.meshes()[0].indices[0], 0);
}

TEST(Kt_GeoObj, PointsMoveIntoTheParentFrame) {
  TwoTriangles obj;
  obj.placement.setOrigin(KtPoint(1, 0, 0));
  KtArray<KtTMeshData> out;
  obj.transformedMeshes(out);
  for (int m = 0; m < 2; ++m)
    for (int i = 0; i < 3; ++i) {
      const KtPoint& p = obj.meshes()[m].points[i];
      // Only the origin is set, so every point shifts by +1 in x.
      EXPECT_TRUE(pointNear(out[m].points[i], {p.x + 1, p.y, p.z}, 0));
      EXPECT_EQ(out[m].indices[i], i + m);
    }

  // Rows are the axes: axes doubled and the origin at (1, 0, 0) send (1, 1, 1) to (3, 2, 2).
  obj.placement.scaleAxes(2, 2, 2);
  // The output from the first call is reused and must be overwritten. Point 2 of mesh 1 is the (1,
  // 1, 1) of the comment below.
  obj.transformedMeshes(out);
  EXPECT_TRUE(pointNear(out[1].points[2], {3, 2, 2}, 1e-6));
}

}  // namespace ZTCL_TEST_FILE_ID
