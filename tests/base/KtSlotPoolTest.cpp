#include "base/KtSlotPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <random>
#include <set>
#include <vector>

#include "base/KtHugeArea.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Slots of a size that does not divide an area, so that the last slot of
// each area ends short of its boundary.
const size_t kOddSlot = 72;

// Each slot filled with a byte of its own; every slot still holds its byte.
bool slotsKeepTheirBytes(const std::vector<void*>& slots, size_t size) {
  for (size_t i = 0; i < slots.size(); ++i) {
    const unsigned char* p = static_cast<const unsigned char*>(slots[i]);
    for (size_t k = 0; k < size; ++k)
      if (p[k] != uint8_t(i * 31 + 7)) return false;
  }
  return true;
}

void fillSlots(const std::vector<void*>& slots, size_t size) {
  for (size_t i = 0; i < slots.size(); ++i) memset(slots[i], uint8_t(i * 31 + 7), size);
}

TEST(KtSlotPool, SlotsOverManyAreasAreAlignedAndApart) {
  KtSlotPool pool(kOddSlot);
  EXPECT_EQ(pool.slotSize(), 80u);
  size_t perArea = kKtHugePage / pool.slotSize();
  std::vector<void*> slots;
  for (size_t i = 0; i < 2 * perArea + 10; ++i) slots.push_back(pool.allocate());
  EXPECT_EQ(pool.areaCount(), 3);
  std::set<void*> distinct(slots.begin(), slots.end());
  EXPECT_EQ(distinct.size(), slots.size());
  for (void* p : slots) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
    // Inside an area and clear of its end.
    uintptr_t area = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kKtHugePage) - 1);
    EXPECT_LE(reinterpret_cast<uintptr_t>(p) + pool.slotSize(), area + kKtHugePage);
  }
  fillSlots(slots, pool.slotSize());
  EXPECT_TRUE(slotsKeepTheirBytes(slots, pool.slotSize()));
  for (void* p : slots) pool.deallocate(p);
  EXPECT_EQ(pool.areaCount(), 1);
}

TEST(KtSlotPool, FreedSlotsAreReusedBeforeNewOnes) {
  KtSlotPool pool(48);
  std::vector<void*> slots;
  for (int i = 0; i < 100; ++i) slots.push_back(pool.allocate());
  pool.deallocate(slots[40]);
  pool.deallocate(slots[7]);
  EXPECT_EQ(pool.allocate(), slots[7]);
  EXPECT_EQ(pool.allocate(), slots[40]);
  void* fresh = pool.allocate();
  EXPECT_EQ(std::count(slots.begin(), slots.end(), fresh), 0);
  pool.deallocate(fresh);
  for (void* p : slots) pool.deallocate(p);
}

// Frees and makes again in a shuffled order across areas: no slot is handed
// out twice, the bytes of live slots stay, and emptied areas go back.
TEST(KtSlotPool, ShuffledFreesKeepLiveSlotsAndReturnEmptyAreas) {
  KtSlotPool pool(kOddSlot);
  size_t perArea = kKtHugePage / pool.slotSize();
  std::vector<void*> slots;
  for (size_t i = 0; i < 3 * perArea; ++i) slots.push_back(pool.allocate());
  std::mt19937 random(5);
  std::shuffle(slots.begin(), slots.end(), random);
  size_t half = slots.size() / 2;
  for (size_t i = half; i < slots.size(); ++i) pool.deallocate(slots[i]);
  slots.resize(half);
  for (size_t i = 0; i < perArea; ++i) slots.push_back(pool.allocate());
  std::set<void*> distinct(slots.begin(), slots.end());
  EXPECT_EQ(distinct.size(), slots.size());
  fillSlots(slots, pool.slotSize());
  EXPECT_TRUE(slotsKeepTheirBytes(slots, pool.slotSize()));
  for (void* p : slots) pool.deallocate(p);
  EXPECT_EQ(pool.areaCount(), 1);
  // A steady make-and-free keeps its one area.
  for (int i = 0; i < 1000; ++i) pool.deallocate(pool.allocate());
  EXPECT_EQ(pool.areaCount(), 1);
}

TEST(KtHugeArea, AreasStartOnTheBoundaryAndRoundToPages) {
  for (size_t bytes : {size_t(1), size_t(411), size_t(64 * 1024), kKtHugePage, 2 * kKtHugePage + 5}) {
    SCOPED_TRACE(bytes);
    auto* p = static_cast<unsigned char*>(KtMapHugeArea(bytes, bytes < 100000));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % kKtHugePage, 0u);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[bytes - 1], 0);
    p[bytes - 1] = 1;
    KtUnmapHugeArea(p, bytes);
  }
  EXPECT_EQ(KtMapHugeArea(0, false), nullptr);
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
