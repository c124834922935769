#pragma once
// KagSlider is one named weight of a slider group; blend vertex effects follow
// its value. KagSliderGroup holds a group's sliders in record order with an
// index of their positions sorted by name (strcmp order) for whatever lists
// them, and a hash of the names beside it, through which findSlider looks.
// The graphic model owns its groups; a group owns its sliders.
// Nothing here reports: an absent name is -1.

#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "base/KtStr.h"

class KaMDSliderGroup;

class KagSlider {
public:
  // -1 and a null name in a fresh slot; otherwise the position in its group.
  int id = -1;
  KtStr name;
  float value = 0.0f;
};

class KagSliderGroup {
public:
  // Fills a fresh group from a SLIDER_GROUP record: the record's name, one
  // slider per name (id = position, value 0) and the name index.
  void buildFromRecord(const KaMDSliderGroup& record);
  // The sliders become a copy of the array (ids, names and values kept) and the
  // index is rebuilt from their names.
  void setSliders(const KtDArray<KagSlider>& source);
  // The record gets the group's name and the slider names in slider order.
  void toRecord(KaMDSliderGroup& record) const;
  // The position of the slider of that name, or -1. Of two equal names either
  // position may come back. Names count as they were when the index was built.
  int findSlider(const KtStr& sliderName) const;
  // Value i goes to slider i, for i below both counts.
  void setValues(const KtArray<float>& values);

  // -1 until the model numbers the group.
  int id = -1;
  KtStr name;
  KtDArray<KagSlider> sliders;
  // Slider positions in ascending name order.
  KtArray<int> index;

private:
  void rebuildIndex();
  static uint32_t hashName(const char* name);

  // Open addressing over the names: per slot the name's hash, its slider
  // position plus one (0: empty) and where its copy starts in names_, so that
  // a lookup reads no slider. A null name is kept apart.
  struct Slot {
    uint32_t hash = 0;
    int position = 0;
    size_t name = 0;
  };
  std::vector<Slot> slots_;
  std::vector<char> names_;
  int nullName_ = -1;
};
