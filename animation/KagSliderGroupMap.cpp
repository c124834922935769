/*
 * Binds a mapping's blend-effect entry to a model slider group by name. It then records, for each
 * entry slider found in that group, its index and system variable, pushing an error or warnings
 * for names the model lacks.
 */
#include "animation/KagSliderGroupMap.h"

#include "base/KtMessageStack.h"
#include "graphics/KagSlider.h"

void KagSliderGroupMap::bind(const KaUnlockedMapping::BlendEffectMap& entry, const KtDArray<KagSliderGroup*>& groups) {
  // Cleared first so that a failed bind leaves no sliders from an earlier bind.
  sliders.resize(0);
  group = nullptr;
  for (KagSliderGroup* g : groups) {
    if (g && g->name == entry.sliderGroup) {
      group = g;
      break;
    }
  }
  if (!group) {
    KtPushError("The mapping specifies a slider group that doesn't exist in the model.");
    return;
  }
  for (const KaUnlockedMapping::SliderVar& slider : entry.sliders) {
    int index = group->findSlider(slider.name);
    if (index < 0) {
      KtPushWarningStr(KtStr("The mapping specifies slider ") + slider.name +
                       KtStr(", which doesn't exist in the model."));
      continue;
    }
    sliders.append(KagSliderMap{index, slider.sysVarId});
  }
}
