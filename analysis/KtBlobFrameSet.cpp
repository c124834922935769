/*
 * Manages the arrays behind KtBlobFrameSet: frames, their camera entries and blob arrays, and for
 * each marker a blob number per camera. The arrays grow and shrink by reallocation, and new
 * entries are zero-filled, so they hold no blobs and no assignments. Before anything is dropped it
 * is unlinked: blobs leave their markers and markers leave their blobs, so the two-way link
 * between a marker's numbers and a blob's marker survives every resize. detachBlob clears one link
 * at both ends, and assignBlob and setMarkerBlob detach before linking. coverage and markerPoint
 * only read the links.
 */
#include "analysis/KtBlobFrameSet.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <ostream>

#include "analysis_kit/KtCheckedAlloc.h"

namespace {

// Resizes an array of plain records from `from` to `to` elements; new ones
// are zero. An array of no elements is null.
template <class T>
T* resizeZeroed(T* array, uint32_t from, uint32_t to) {
  // A size of 0 frees the array instead of reallocating it, so an empty array is null and the
  // release helpers can free it.
  if (to == 0) {
    std::free(array);
    return nullptr;
  }
  array = static_cast<T*>(KtCheckedRealloc(array, sizeof(T) * size_t(to)));
  // Only the added tail is zeroed and kept elements stay as they are; growing from 3 to 5 clears
  // elements 3 and 4.
  if (to > from) std::memset(static_cast<void*>(array + from), 0, sizeof(T) * size_t(to - from));
  return array;
}

void releaseMarker(KtBlobMarker& marker) {
  std::free(marker.blobs);
  marker.blobs = nullptr;
}

void releaseCamera(KtBlobCamera& camera) {
  std::free(camera.blobs);
  camera.blobs = nullptr;
  camera.blobCount = 0;
}

void releaseFrame(KtBlobFrame& frame) {
  for (uint32_t c = 0; c < frame.cameraCount; ++c) releaseCamera(frame.cameras[c]);
  for (uint32_t m = 0; m < frame.markerCapacity; ++m) releaseMarker(frame.markers[m]);
  std::free(frame.cameras);
  std::free(frame.markers);
  // Zeroing the frame leaves it as a fresh empty frame, with counts 0 and pointers null.
  std::memset(static_cast<void*>(&frame), 0, sizeof frame);
}

// The blob numbers of a marker for n cameras; the count follows the numbers kept.
void resizeBlobNumbers(KtBlobMarker& marker, uint32_t from, uint32_t to) {
  // The count is recomputed from the numbers that remain. Shrinking from 4 cameras to 2, where
  // cameras 2 and 4 had blobs, leaves count 1.
  marker.blobs = resizeZeroed(marker.blobs, from, to);
  marker.count = 0;
  for (uint32_t c = 0; c < to; ++c)
    if (marker.blobs[c]) ++marker.count;
}

}  // namespace

KtBlobFrameSet::~KtBlobFrameSet() { reset(0); }

void KtBlobFrameSet::releaseFrames(uint32_t from) {
  for (uint32_t f = from; f < frameCount_; ++f) releaseFrame(frames_[f]);
}

void KtBlobFrameSet::reset(uint32_t n) {
  // Unlike resize, reset discards every frame. The new frames are zero-filled, so their arrays are
  // null and their counts 0.
  releaseFrames(0);
  std::free(frames_);
  frames_ = nullptr;
  frameCount_ = 0;
  if (n == 0) return;
  frames_ = static_cast<KtBlobFrame*>(KtCheckedAlloc(sizeof(KtBlobFrame) * size_t(n)));
  std::memset(static_cast<void*>(frames_), 0, sizeof(KtBlobFrame) * size_t(n));
  frameCount_ = n;
}

void KtBlobFrameSet::resize(uint32_t n) {
  // Frames from n on are released before the reallocation drops them, otherwise the arrays they
  // own would be lost.
  releaseFrames(n);
  frames_ = resizeZeroed(frames_, frameCount_, n);
  frameCount_ = n;
}

void KtBlobFrameSet::setCameraCount(uint32_t n) {
  for (uint32_t f = 0; f < frameCount_; ++f) {
    KtBlobFrame& frame = frames_[f];
    uint32_t old = frame.cameraCount;
    if (old == n) continue;
    // Dropped cameras take their blobs with them. Each marker's numbers are cut to n right after,
    // so no marker keeps a number for a freed camera.
    for (uint32_t c = n; c < old; ++c) releaseCamera(frame.cameras[c]);
    frame.cameras = resizeZeroed(frame.cameras, old, n);
    // Also in a frame that had no cameras: its markers' numbers must cover n.
    for (uint32_t m = 0; m < frame.markerCapacity; ++m) resizeBlobNumbers(frame.markers[m], old, n);
    frame.cameraCount = n;
  }
}

void KtBlobFrameSet::setMarkerCapacity(uint32_t m) {
  for (uint32_t f = 0; f < frameCount_; ++f) {
    KtBlobFrame& frame = frames_[f];
    uint32_t old = frame.markerCapacity;
    if (old == m) continue;
    // Before a marker entry goes, each of its blobs has its marker cleared, which keeps the
    // invariant.
    for (uint32_t k = m; k < old; ++k) {
      KtBlobMarker& marker = frame.markers[k];
      for (uint32_t c = 0; c < frame.cameraCount; ++c)
        if (uint32_t b = marker.blobs[c]) frame.cameras[c].blobs[b - 1].marker = 0;
      releaseMarker(marker);
    }
    frame.markers = resizeZeroed(frame.markers, old, m);
    // Each new marker entry gets one zero number per existing camera.
    for (uint32_t k = old; k < m; ++k) resizeBlobNumbers(frame.markers[k], 0, frame.cameraCount);
    frame.markerCapacity = m;
  }
}

void KtBlobFrameSet::setBlobCount(uint32_t f, uint32_t c, uint32_t n) {
  KtBlobFrame& fr = frame(f);
  KtBlobCamera& cam = fr.cameras[c - 1];
  uint32_t old = cam.blobCount;
  if (old == n) return;
  // Blob numbers are 1-based, so blobs n + 1 to old are the ones dropped; they leave their markers
  // before the array shrinks.
  for (uint32_t b = n + 1; b <= old; ++b) detachBlob(fr, c, b);
  if (n == 0) {
    releaseCamera(cam);
    return;
  }
  // After the reallocation, places old to n − 1 are raw memory, so they are constructed in place
  // as KtBlob().
  cam.blobs = static_cast<KtBlob*>(KtCheckedRealloc(static_cast<void*>(cam.blobs), sizeof(KtBlob) * size_t(n)));
  for (uint32_t b = old; b < n; ++b) new (&cam.blobs[b]) KtBlob();
  cam.blobCount = n;
}

void KtBlobFrameSet::setMarkerCount(uint32_t m) {
  for (uint32_t f = 0; f < frameCount_; ++f) frames_[f].markerCount = m;
}

void KtBlobFrameSet::setBlob(uint32_t f, uint32_t c, uint32_t b, const KtBlob& value) {
  KtBlob& place = blob(f, c, b);
  // The place's marker number is saved and restored, so a copied blob never carries another blob's
  // assignment.
  uint32_t marker = place.marker;
  place = value;
  place.marker = marker;
}

void KtBlobFrameSet::detachBlob(KtBlobFrame& frame, uint32_t c, uint32_t b) {
  KtBlob& blob = frame.cameras[c - 1].blobs[b - 1];
  if (blob.marker == 0) return;
  // Both ends of the link are cleared and the count is decremented, so the count stays equal to
  // the number of non-zero entries.
  KtBlobMarker& marker = frame.markers[blob.marker - 1];
  marker.blobs[c - 1] = 0;
  --marker.count;
  blob.marker = 0;
}

void KtBlobFrameSet::assignBlob(uint32_t f, uint32_t c, uint32_t b, uint32_t m) {
  KtBlobFrame& fr = frame(f);
  detachBlob(fr, c, b);
  if (m == 0) return;
  KtBlobMarker& marker = fr.markers[m - 1];
  // A marker holds one blob per camera, so m's previous blob in camera c is detached. If that blob
  // was b, the first detach has already zeroed it and b1 is 0.
  if (uint32_t b1 = marker.blobs[c - 1]) detachBlob(fr, c, b1);
  marker.blobs[c - 1] = b;
  ++marker.count;
  fr.cameras[c - 1].blobs[b - 1].marker = m;
}

void KtBlobFrameSet::setMarkerBlob(uint32_t f, uint32_t c, uint32_t m, uint32_t b) {
  KtBlobFrame& fr = frame(f);
  KtBlobMarker& marker = fr.markers[m - 1];
  // When b is already m's blob nothing changes. Otherwise m's old blob loses its marker before the
  // new link is made.
  uint32_t old = marker.blobs[c - 1];
  if (old == b) return;
  if (old) detachBlob(fr, c, old);
  if (b == 0) return;
  // b may belong to another marker, which would otherwise keep listing it.
  detachBlob(fr, c, b);
  marker.blobs[c - 1] = b;
  ++marker.count;
  fr.cameras[c - 1].blobs[b - 1].marker = m;
}

double KtBlobFrameSet::coverage(uint32_t first, uint32_t last, double* ratios) const {
  double best = 0;
  if (frameCount_ == 0) return best;
  // Frame 1's marker count is the denominator for every frame. A frame with fewer marker entries
  // than that counts only the entries it has.
  uint32_t markers = frames_[0].markerCount;
  for (uint32_t f = first; f <= last; ++f) {
    const KtBlobFrame& fr = frame(f);
    uint32_t inFrame = markers < fr.markerCapacity ? markers : fr.markerCapacity;
    uint32_t seen = 0;
    for (uint32_t m = 0; m < inFrame; ++m)
      for (uint32_t c = 0; c < fr.cameraCount; ++c) {
        uint32_t b = fr.markers[m].blobs[c];
        // Only measured blobs count, so blobs from generated are never counted.
        if (b && fr.cameras[c].blobs[b - 1].measured) ++seen;
      }
    // For example, 4 cameras and 10 markers give 40 pairs, and 30 measured blobs then give a share
    // of 0.75.
    double pairs = double(fr.cameraCount) * double(markers);
    double share = pairs > 0 ? seen / pairs : 0.0;
    ratios[f - first] = share;
    if (share > best) best = share;
  }
  return best;
}

void KtBlobFrameSet::markerPoint(KtVector3d& out, const KtBlobFrameSet& set, uint32_t f, uint32_t m) {
  const KtBlobFrame& fr = set.frame(f);
  const KtBlobMarker& marker = fr.markers[m - 1];
  out = KtVector3d::zeros();
  // A point needs at least two rays, so a smaller count returns the zero vector at once.
  if (marker.count < 2) return;
  KtRay rays[kMaxRays];
  int n = 0;
  // Rays are taken in camera order and capped at kMaxRays to fit the stack array.
  for (uint32_t c = 0; c < fr.cameraCount && n < int(kMaxRays); ++c)
    if (uint32_t b = marker.blobs[c]) rays[n++] = fr.cameras[c].blobs[b - 1].ray;
  if (n >= 2) KtRay::closestPoint(out, rays, n);
}

std::ostream& KtBlobDump(const KtBlobCamera& camera, std::ostream& out) {
  for (uint32_t b = 0; b < camera.blobCount; ++b) KtBlobDump(camera.blobs[b], out);
  return out;
}

std::ostream& KtBlobDump(const KtBlobFrame& frame, std::ostream& out) {
  for (uint32_t c = 0; c < frame.cameraCount; ++c) KtBlobDump(frame.cameras[c], out);
  return out;
}

std::ostream& KtBlobDump(const KtBlobFrameSet& set, std::ostream& out) {
  // Frames are numbered from 1 here, as frame(f) expects.
  for (uint32_t f = 1; f <= set.frameCount(); ++f) KtBlobDump(set.frame(f), out);
  return out;
}
