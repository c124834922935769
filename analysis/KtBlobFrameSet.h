#pragma once
// KtBlobFrameSet holds the blobs (KtBlob.h) of a capture: per frame, the
// blobs of every camera and, per marker, which blob of each camera belongs to
// it. Frame, camera, blob and marker numbers are 1-based; 0 stands for none.
// The set owns every frame, camera entry, blob array and blob-number array,
// all from KtCheckedAlloc (allocation failure ends the process with its
// message); the blobs' cameras are not owned.
//
// Invariant, kept by assignBlob, setMarkerBlob and the resizing operations:
// marker m lists blob b for camera c exactly when blob b of camera c has
// marker m, and a marker's count is the number of its non-zero blob numbers.
// Blobs that a resize drops leave their markers, and markers that a resize
// drops leave their blobs unassigned.
//
// Numbers given to the accessors and the assignment operations must lie in
// range: nothing is checked there. Not copyable.

#include <cstdint>
#include <iosfwd>

#include "analysis/KtBlob.h"
#include "analysis_kit/KtVector3d.h"

// The blobs of one camera in one frame.
struct KtBlobCamera {
  uint32_t blobCount;
  // A value of the caller's, kept with the camera.
  uint32_t value;
  KtBlob* blobs;
};

// One marker in one frame.
struct KtBlobMarker {
  // Number of cameras with a blob of the marker.
  uint32_t count;
  // Per camera (cameraCount of them) the blob number, 0 for none.
  uint32_t* blobs;
  KtVector3d position;
  KtVector3d vector;
};

struct KtBlobFrame {
  uint32_t cameraCount;
  KtBlobCamera* cameras;
  // Marker entries allocated.
  uint32_t markerCapacity;
  // Markers in use; set for all frames at once.
  uint32_t markerCount;
  KtBlobMarker* markers;
};

class KtBlobFrameSet {
public:
  // The most rays a marker point is made of: the rays of the first this many
  // cameras with a blob of the marker.
  static const uint32_t kMaxRays = 150;

  // No frames.
  KtBlobFrameSet() = default;
  KtBlobFrameSet(const KtBlobFrameSet&) = delete;
  KtBlobFrameSet& operator=(const KtBlobFrameSet&) = delete;
  ~KtBlobFrameSet();

  // Releases everything, then n frames with all fields 0.
  void reset(uint32_t n);
  // Keeps the first n frames (releasing the others) and adds empty ones.
  void resize(uint32_t n);
  // Every frame gets n camera entries: entries beyond n go with their blobs,
  // new ones are empty, and every marker's blob numbers follow (new ones 0).
  void setCameraCount(uint32_t n);
  // Every frame gets m marker entries; new ones have count 0 and a zero blob
  // number per camera.
  void setMarkerCapacity(uint32_t m);
  // Camera c of frame f gets n blobs; new ones are KtBlob().
  void setBlobCount(uint32_t f, uint32_t c, uint32_t n);
  // markerCount of every frame becomes m. Requires: m <= the marker capacity.
  void setMarkerCount(uint32_t m);

  uint32_t frameCount() const { return frameCount_; }
  KtBlobFrame& frame(uint32_t f) { return frames_[f - 1]; }
  const KtBlobFrame& frame(uint32_t f) const { return frames_[f - 1]; }
  uint32_t cameraCount(uint32_t f) const { return frame(f).cameraCount; }
  uint32_t markerCapacity(uint32_t f) const { return frame(f).markerCapacity; }
  uint32_t markerCount(uint32_t f) const { return frame(f).markerCount; }
  KtBlobCamera& camera(uint32_t f, uint32_t c) { return frame(f).cameras[c - 1]; }
  const KtBlobCamera& camera(uint32_t f, uint32_t c) const { return frame(f).cameras[c - 1]; }
  // Changing a blob's marker here breaks the invariant: use the assignments.
  KtBlob& blob(uint32_t f, uint32_t c, uint32_t b) { return camera(f, c).blobs[b - 1]; }
  const KtBlob& blob(uint32_t f, uint32_t c, uint32_t b) const { return camera(f, c).blobs[b - 1]; }
  // Copies the blob into its place, keeping the place's marker assignment.
  void setBlob(uint32_t f, uint32_t c, uint32_t b, const KtBlob& blob);
  const KtBlobMarker& marker(uint32_t f, uint32_t m) const { return frame(f).markers[m - 1]; }
  KtVector3d& markerPosition(uint32_t f, uint32_t m) { return frame(f).markers[m - 1].position; }
  KtVector3d& markerVector(uint32_t f, uint32_t m) { return frame(f).markers[m - 1].vector; }

  // Assigns blob b of camera c in frame f to marker m: the blob leaves its
  // old marker, and a blob that m had in camera c leaves m. m = 0 only detaches.
  void assignBlob(uint32_t f, uint32_t c, uint32_t b, uint32_t m);
  // Makes b marker m's blob in camera c (b = 0 clears it): m's old blob there
  // loses its marker, and b leaves the marker it had. Requires: m >= 1.
  void setMarkerBlob(uint32_t f, uint32_t c, uint32_t m, uint32_t b);

  // For frames first..last, the share of (marker, camera) pairs with a
  // measured blob, out of the frame's cameras times the marker count of frame
  // 1; ratios[f − first] gets frame f's share. Returns the largest share, at
  // least 0; a frame without cameras or markers has share 0.
  // Requires: 1 <= first, last <= frameCount(), ratios holds last − first + 1 values.
  double coverage(uint32_t first, uint32_t last, double* ratios) const;

  // The closest point of the rays of marker m's blobs in frame f, from the
  // first kMaxRays cameras with a blob, in camera order; (0, 0, 0) when fewer
  // than two cameras see the marker.
  static void markerPoint(KtVector3d& out, const KtBlobFrameSet& set, uint32_t f, uint32_t m);

private:
  void releaseFrames(uint32_t from);
  // Blob b of camera c leaves its marker.
  static void detachBlob(KtBlobFrame& frame, uint32_t c, uint32_t b);

  uint32_t frameCount_ = 0;
  KtBlobFrame* frames_ = nullptr;
};

// Every blob of a camera, every camera of a frame, every frame of a set, in
// order, one KtBlobDump line per blob.
std::ostream& KtBlobDump(const KtBlobCamera& camera, std::ostream& out);
std::ostream& KtBlobDump(const KtBlobFrame& frame, std::ostream& out);
std::ostream& KtBlobDump(const KtBlobFrameSet& set, std::ostream& out);
