/*
 * Keeps a slider group's sorted name index and name hash in step with its sliders: building from a
 * record and setSliders both end in rebuildIndex, which sorts positions by name and refills an
 * open-addressed table of name copies. findSlider probes that table through hashName and never
 * reads the sliders, so a slider renamed later is still found under its old name until the next
 * rebuild.
 */
#include "graphics/KagSlider.h"

#include <cstring>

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

  // The hash: at most half full, the first slider of a name kept.
  size_t size = 16;
  while (size < 2 * size_t(n)) size *= 2;
  slots_.assign(size, Slot());
  names_.clear();
  nullName_ = -1;
  size_t mask = size - 1;
  for (int i = 0; i < n; ++i) {
    const KtStr& s = sliders[i].name;
    if (s.isNull()) {
      // Null names are not hashed; only the first slider with one is remembered.
      if (nullName_ < 0) nullName_ = i;
      continue;
    }
    uint32_t h = hashName(s.chars());
    for (size_t k = h & mask;; k = (k + 1) & mask) {
      Slot& slot = slots_[k];
      if (slot.position == 0) {
        slot.hash = h;
        slot.position = i + 1;
        // An offset into names_ rather than a pointer, because later inserts may reallocate
        // names_.
        slot.name = names_.size();
        names_.insert(names_.end(), s.chars(), s.chars() + strlen(s.chars()) + 1);
        break;
      }
      // A repeat of a stored name ends the probe without taking a slot, so the first position of
      // that name wins.
      if (slot.hash == h && strcmp(&names_[slot.name], s.chars()) == 0) break;
    }
  }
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
  // Copying the sliders onto themselves is skipped; only the index is rebuilt.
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

uint32_t KagSliderGroup::hashName(const char* name) {
  // Eight bytes at a time, then a final mix.
  size_t n = strlen(name);
  uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
  for (; n >= 8; n -= 8, name += 8) {
    uint64_t word;
    // memcpy reads each eight-byte word whatever the string's alignment.
    memcpy(&word, name, 8);
    h = (h ^ word) * 0xBF58476D1CE4E5B9ull;
    h ^= h >> 31;
  }
  uint64_t tail = 0;
  // The last 0 to 7 bytes land in a zeroed word, and the terminator is not read.
  memcpy(&tail, name, n);
  h = (h ^ tail) * 0x94D049BB133111EBull;
  h ^= h >> 29;
  return uint32_t(h ^ (h >> 32));
}

int KagSliderGroup::findSlider(const KtStr& sliderName) const {
  if (sliderName.isNull()) return nullName_;
  if (slots_.empty()) return -1;
  const char* name = sliderName.chars();
  uint32_t h = hashName(name);
  size_t mask = slots_.size() - 1;
  for (size_t k = h & mask;; k = (k + 1) & mask) {
    const Slot& slot = slots_[k];
    // An empty slot ends the probe, because a stored name would have been placed at or before it.
    if (slot.position == 0) return -1;
    if (slot.hash == h && strcmp(&names_[slot.name], name) == 0) return slot.position - 1;
  }
}

void KagSliderGroup::setValues(const KtArray<float>& values) {
  for (int i = 0; i < values.count() && i < sliders.count(); ++i) sliders[i].value = values[i];
}
