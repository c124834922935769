#include "modelfile/KaModelText.h"

#include "base/KtStrUtil.h"

void KaMDSliderGroup::setSliders(const KtDArray<KtStr>& names) {
  KtDArray<KtStr> sorted(names);
  sortedIndex.resize(0);
  for (int i = 0; i < names.count(); ++i) sortedIndex.append(i);
  KtQuickSortStrings(sorted, sortedIndex, 0, 0, names.count() - 1);
  sliders = names;
}

int KaMDSliderGroup::sliderIndex(const KtStr& sliderName) const {
  int low = 0;
  int high = (sliders.count() < sortedIndex.count() ? sliders.count() : sortedIndex.count()) - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    int i = sortedIndex[middle];
    if (i < 0 || i >= sliders.count()) return -1;
    if (sliderName == sliders[i]) return i;
    if (KtStrCompare(sliderName, sliders[i]) < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return -1;
}
