#include "modelfile/KaModelText.h"

#include <gtest/gtest.h>

#include <string>

TEST(KaMDSliderGroup, SetSlidersKeepsFileOrderAndIndexesByName) {
  KaMDSliderGroup g;
  KtDArray<KtStr> names;
  for (const char* n : {"b", "c", "a"}) names.append(n);
  g.setSliders(names);
  ASSERT_EQ(g.sliders.count(), 3);
  EXPECT_STREQ(g.sliders[0].chars(), "b");
  EXPECT_STREQ(g.sliders[2].chars(), "a");
  ASSERT_EQ(g.sortedIndex.count(), 3);
  EXPECT_EQ(g.sortedIndex[0], 2);
  EXPECT_EQ(g.sortedIndex[1], 0);
  EXPECT_EQ(g.sortedIndex[2], 1);
  EXPECT_EQ(g.sliderIndex("a"), 2);
  EXPECT_EQ(g.sliderIndex("b"), 0);
  EXPECT_EQ(g.sliderIndex("c"), 1);
  EXPECT_EQ(g.sliderIndex("d"), -1);
  EXPECT_EQ(g.sliderIndex("A"), -1);
  EXPECT_EQ(g.sliderIndex(KtStr()), -1);

  // Replacing the sliders rebuilds the index; a copy is deep.
  KaMDSliderGroup copy(g);
  names.resize(0);
  g.setSliders(names);
  EXPECT_EQ(g.sliderIndex("a"), -1);
  EXPECT_EQ(g.sortedIndex.count(), 0);
  EXPECT_EQ(copy.sliderIndex("a"), 2);
}

TEST(KaMDSliderGroup, FindsEveryNameOfALargerGroup) {
  KaMDSliderGroup g;
  KtDArray<KtStr> names;
  for (int i = 0; i < 200; ++i) names.append(KtStr().sprintf("s%03d", (i * 37) % 200));
  g.setSliders(names);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(g.sliderIndex(names[i]), i) << names[i].chars();
}
