/*
 * Builds merged marker tables when two problem definitions are combined. One template copies two
 * source tables into one target, the first table's markers before the second's. It renames each
 * copy's body with its own table's suffix through KhWithSuffix. The four typed entry points share
 * that template, and the artificial one also suffixes the second body name.
 */
#include "defs/KhPDDFixMarker.h"

KtStr KhWithSuffix(const KtStr& text, const KtStr& suffix) {
  if (suffix.isNull() || suffix.length() == 0) return text;
  return (text.isNull() ? KtStr("") : text) + suffix;
}

namespace {

template <class M>
void concat(KtDArray<M*>& target, const KtDArray<M*>& first, const KtDArray<M*>& second, const KtStr& firstSuffix,
            const KtStr& secondSuffix) {
  // Resizing to 0 drops the target's former pointers without deleting them, so the target is
  // expected to be empty.
  target.resize(0);
  target.resize(first.count() + second.count());
  int slot = 0;
  auto copyAll = [&](const KtDArray<M*>& table, const KtStr& suffix) {
    for (const M* m : table) {
      // A null entry stays null in its slot. With 2 and 3 entries, the copies fill slots 0-1 and
      // 2-4.
      M* copy = m ? new M(*m) : nullptr;
      if (copy) copy->body = KhWithSuffix(m->body, suffix);
      target[slot++] = copy;
    }
  };
  copyAll(first, firstSuffix);
  copyAll(second, secondSuffix);
}

}  // namespace

void KhConcatFixMarkers(KtDArray<KhPDDFixMarker*>& target, const KtDArray<KhPDDFixMarker*>& first,
                        const KtDArray<KhPDDFixMarker*>& second, const KtStr& firstSuffix, const KtStr& secondSuffix) {
  concat(target, first, second, firstSuffix, secondSuffix);
}

void KhConcatRealMarkers(KtDArray<KhPDDRealMarker*>& target, const KtDArray<KhPDDRealMarker*>& first,
                         const KtDArray<KhPDDRealMarker*>& second, const KtStr& firstSuffix,
                         const KtStr& secondSuffix) {
  concat(target, first, second, firstSuffix, secondSuffix);
}

void KhConcatDoubleMarkers(KtDArray<KhPDDDoubleMarker*>& target, const KtDArray<KhPDDDoubleMarker*>& first,
                           const KtDArray<KhPDDDoubleMarker*>& second, const KtStr& firstSuffix,
                           const KtStr& secondSuffix) {
  concat(target, first, second, firstSuffix, secondSuffix);
}

void KhConcatArtificialMarkers(KtDArray<KhPDDArtificialMarker*>& target,
                               const KtDArray<KhPDDArtificialMarker*>& first,
                               const KtDArray<KhPDDArtificialMarker*>& second, const KtStr& firstSuffix,
                               const KtStr& secondSuffix) {
  concat(target, first, second, firstSuffix, secondSuffix);
  // Slots below first.count() came from the first table, which is why they take firstSuffix.
  for (int i = 0; i < target.count(); ++i)
    if (target[i])
      target[i]->secondBody = KhWithSuffix(target[i]->secondBody, i < first.count() ? firstSuffix : secondSuffix);
}
