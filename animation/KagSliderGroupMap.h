#pragma once
// The binding of one blend-effect map entry of a mapping to a slider group of
// the animated model: the group and, in the mapping's order, the model slider
// index and system variable of each mapped slider the group has. The group
// belongs to the model.

#include "base/KtArray.h"

class KagSliderGroup;

struct KagSliderMap {
  // Position of the slider in the group's slider list.
  int sliderIndex = -1;
  int sysVarId = -1;
};

struct KagSliderGroupMap {
  KtDArray<KagSliderMap> sliders;
  // Null until bound.
  KagSliderGroup* group = nullptr;
};
