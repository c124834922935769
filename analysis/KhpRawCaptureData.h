#pragma once
// KhpRawCaptureData holds the measured data of a capture as the analysis
// manager loads it frame by frame (KhpAnalyzeManager::loadRawFrame): per frame
// the 2D images of the cameras, the cameras their blob rays go through and
// the 3D points measured directly; the glob data labelling the images, for
// all frames. A plain container with no file form: the caller fills it.
// It owns the cameras listed in cameraOwners (frames only point at them) and
// deletes them with itself. Not copyable.

#include <cstdint>

#include "base/KtArray.h"
#include "defs/KhGlobData.h"
#include "defs/KhReconstructPoint.h"

class KpCamera;

// A 3D point measured for a global marker id.
struct KhpRawPoint {
  int32_t id;
  float x;
  float y;
  float z;
};

// One frame of raw data.
struct KhpRawFrame {
  // Per camera (index camera number - 1) its image records.
  Kh2DFrame images;
  // The camera of each image (index camera number - 1; null for none).
  KtArray<KpCamera*> cameras;
  KtDArray<KhpRawPoint> points;
};

class KhpRawCaptureData {
public:
  KhpRawCaptureData() = default;
  KhpRawCaptureData(const KhpRawCaptureData&) = delete;
  KhpRawCaptureData& operator=(const KhpRawCaptureData&) = delete;
  // Deletes the cameras of cameraOwners.
  ~KhpRawCaptureData();

  // Frame f at f - 1.
  KtDArray<KhpRawFrame> frames;
  // The glob records, by the same frame numbers as frames.
  KhGlobData globs;
  // Every camera the frames use, each listed once.
  KtArray<KpCamera*> cameraOwners;
};
