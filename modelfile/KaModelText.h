#pragma once
// The records of a version-2 graphic model file in parsed form. Records are
// plain data holders; names are resolved only when a model is built from them.
// KaMDSliderGroup, one SLIDER_GROUP section, is also the type of the model
// container's slider groups.

#include "base/KtArray.h"
#include "base/KtStr.h"

// A named group of sliders with an index of them in name order, so that a
// slider is found by name with a binary search. Copies are deep.
class KaMDSliderGroup {
public:
  // The sliders become a copy of the names (file order kept) and the sorted
  // index is rebuilt.
  void setSliders(const KtDArray<KtStr>& names);
  // The slider's position in `sliders`, or -1. Names compare exactly.
  int sliderIndex(const KtStr& sliderName) const;

  KtStr name;
  // In file order.
  KtDArray<KtStr> sliders;
  // The positions of the sliders in ascending strcmp order of their names;
  // equal names in no particular order. Kept by setSliders.
  KtDArray<int> sortedIndex;
};
