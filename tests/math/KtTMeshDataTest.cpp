/*
 * Checks that mesh records copy by value. Assignment and copy construction must take the source's
 * point and index counts and give the copy storage of its own, also when the records sit in a
 * KtArray that is copied, shrunk and reassigned. The mesh helper builds records whose contents
 * tell them apart, and expectEqual compares two records exactly, element by element.
 */
#include "math/KtTMeshData.h"

#include <gtest/gtest.h>

#include "MathTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

KtTMeshData mesh(int points, int indices, float base) {
  KtTMeshData m;
  // Point i is (base+i, 2*base, -i) and index i is i%3, so mesh(3, 6, 1) gives points (1,2,0),
  // (2,2,-1), (3,2,-2) and indices 0 1 2 0 1 2.
  for (int i = 0; i < points; ++i) m.points.append(KtPoint(base + float(i), base * 2, -float(i)));
  for (int i = 0; i < indices; ++i) m.indices.append(i % 3);
  return m;
}

void expectEqual(const KtTMeshData& a, const KtTMeshData& b) {
  // The counts are asserted first so the element loops never read past the shorter array.
  ASSERT_EQ(a.points.count(), b.points.count());
  ASSERT_EQ(a.indices.count(), b.indices.count());
  for (int i = 0; i < a.points.count(); ++i) EXPECT_TRUE(pointNear(a.points[i], b.points[i], 0)) << i;
  for (int i = 0; i < a.indices.count(); ++i) EXPECT_EQ(a.indices[i], b.indices[i]) << i;
}

}  // namespace

TEST(KtTMeshData, AssignmentTakesTheOthersCounts) {
  KtTMeshData source = mesh(3, 6, 1);
  KtTMeshData target = mesh(5, 0, 7);
  // The target shrinks from 5 points to 3 and grows from 0 indices to 6.
  target = source;
  expectEqual(target, source);

  KtTMeshData grown = mesh(1, 9, 3);
  grown = mesh(4, 2, 5);
  expectEqual(grown, mesh(4, 2, 5));

  // Self-assignment through a reference must leave the record unchanged.
  KtTMeshData& alias = source;
  source = alias;
  expectEqual(source, mesh(3, 6, 1));
}

TEST(KtTMeshData, CopiesAreDeep) {
  KtTMeshData source = mesh(3, 3, 1);
  KtTMeshData copy(source);
  expectEqual(copy, source);
  EXPECT_NE(copy.points.data(), source.points.data());
  copy.points[0].x = 100;
  copy.indices[0] = 100;
  EXPECT_EQ(source.points[0].x, 1);
  EXPECT_EQ(source.indices[0], 0);
}

TEST(KtTMeshData, ArraysOfRecords) {
  KtArray<KtTMeshData> records(2);
  records[0] = mesh(3, 6, 1);
  records[1] = mesh(2, 3, 2);
  records.append(mesh(4, 0, 3));
  // The copy is taken before the shrink, so it must keep all three records on its own.
  KtArray<KtTMeshData> copy(records);
  records.resize(1);  // the dropped records release their arrays
  ASSERT_EQ(copy.count(), 3);
  expectEqual(copy[1], mesh(2, 3, 2));
  expectEqual(copy[2], mesh(4, 0, 3));
  expectEqual(records[0], mesh(3, 6, 1));
  copy = records;
  ASSERT_EQ(copy.count(), 1);
  expectEqual(copy[0], mesh(3, 6, 1));
  records.resize(0);
  // Resizing to zero is expected to free the buffer, leaving a null data pointer.
  EXPECT_EQ(records.data(), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
