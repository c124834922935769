#pragma once
// The binding of one blend-effect map entry of a mapping to a slider group of
// the animated model: the group and, in the mapping's order, the model slider
// index and system variable of each mapped slider the group has. The group
// belongs to the model.

#include "base/KtArray.h"
#include "motion/KaUnlockedMapping.h"

class KagSliderGroup;

struct KagSliderMap {
  // Position of the slider in the group's slider list.
  int sliderIndex = -1;
  int sysVarId = -1;
};

struct KagSliderGroupMap {
  // Rebuilds the map from the entry: the first model group of the entry's
  // name (else an error on the message stack, the map left empty and
  // unbound), then one slider map per entry slider the group has, in the
  // entry's order (a warning for each it lacks).
  void bind(const KaUnlockedMapping::BlendEffectMap& entry, const KtDArray<KagSliderGroup*>& groups);

  KtDArray<KagSliderMap> sliders;
  // Null until bound.
  KagSliderGroup* group = nullptr;
};
