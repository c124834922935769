#include "graphics/KagSlider.h"

#include "base/KtStrUtil.h"
#include "modelfile/KaModelText.h"

void KagSliderGroup::rebuildIndex() {
  int n = sliders.count();
  KtArray<KtStr> names(n);
  KtArray<int> order(n);
  for (int i = 0; i < n; ++i) {
    names[i] = sliders[i].name;
    order[i] = i;
  }
  KtQuickSortStrings(names, order, 0, 0, n - 1);
  index = order;
}

void KagSliderGroup::buildFromRecord(const KaMDSliderGroup& record) {
  id = -1;
  name = record.name;
  int n = record.sliders.count();
  sliders.resize(0);
  sliders.resize(n);
  for (int i = 0; i < n; ++i) {
    sliders[i].id = i;
    sliders[i].name = record.sliders[i];
    sliders[i].value = 0.0f;
  }
  rebuildIndex();
}

void KagSliderGroup::setSliders(const KtDArray<KagSlider>& source) {
  if (&source == &sliders) {
    rebuildIndex();
    return;
  }
  sliders = source;
  rebuildIndex();
}

void KagSliderGroup::toRecord(KaMDSliderGroup& record) const {
  record.name = name;
  KtDArray<KtStr> names(sliders.count());
  for (int i = 0; i < sliders.count(); ++i) names[i] = sliders[i].name;
  record.setSliders(names);
}

int KagSliderGroup::findSlider(const KtStr& sliderName) const {
  int low = 0;
  int high = index.count() - 1;
  while (low <= high) {
    int mid = low + (high - low) / 2;
    int p = index[mid];
    const KtStr& s = sliders[p].name;
    int c = KtStrCompare(sliderName, s);
    if (c == 0) return p;
    if (c < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

void KagSliderGroup::setValues(const KtArray<float>& values) {
  for (int i = 0; i < values.count() && i < sliders.count(); ++i) sliders[i].value = values[i];
}
