/*
 * Turns the eleven DLT coefficients of a camera calibration into KpCamera objects, either one per
 * camera or one per camera and frame. Each camera's lens is chosen by KhpCameraLens. The cameras
 * are then used to recompute blob rays in a blob frame set. KhpMakeBlobFrame builds a one-frame
 * set from 2D images and glob records, which KhpSetBlobCameras can then give rays.
 */
#include "analysis/KhpCameraList.h"

#include "analysis/KpCamera.h"
#include "analysis/KtBlobFrameSet.h"
#include "defs/KhCalibrationData.h"
#include "defs/KhGlobData.h"

KhLensDistortion KhpCameraLens(const KhCalibrationData& calibration, int c) {
  const KhCalibrationData::ExtraParameters& extra = calibration.extra[c];
  // Only an exact 0 for K selects the stored distortion.
  return extra.K == 0.0f ? extra.distortion : KhLensDistortion(extra.K);
}

KpCamera* KhpMakeCamera(const double L[11], const KhLensDistortion& lens) {
  for (int k = 0; k < 11; ++k)
    if (L[k] != 0) return new KpCamera(L, lens);
  return nullptr;
}

KpCamera* KhpCameraFromFrameDlt(const float L[11], const KhLensDistortion& lens) {
  double wide[11];
  for (int k = 0; k < 11; ++k) wide[k] = L[k];
  return KhpMakeCamera(wide, lens);
}

KpCamera* KhpCameraOfCalibration(const KhCalibrationData& calibration, int c) {
  float L[11];
  // The calibration stores its coefficients indexed [coefficient][camera].
  for (int k = 0; k < 11; ++k) L[k] = calibration.dlt[k][c];
  return KhpCameraFromFrameDlt(L, KhpCameraLens(calibration, c));
}

KpCamera* KhpCameraOfFrame(const KhCalibrationData& calibration, int c, int f) {
  const KtDArray<KtDArray<float> >& records = calibration.frames[c];
  // Per-frame records are 1-based.
  if (f < 1 || f > records.count() || records[f - 1].count() < 11) return nullptr;
  return KhpCameraFromFrameDlt(records[f - 1].data(), KhpCameraLens(calibration, c));
}

void KhpCamerasOfCalibration(KtArray<KpCamera*>& out, const KhCalibrationData& calibration) {
  out.resize(0);
  out.resize(calibration.numCameras);
  for (int c = 0; c < calibration.numCameras; ++c) out[c] = KhpCameraOfCalibration(calibration, c);
}

void KhpDeleteCameras(KtArray<KpCamera*>& cameras) {
  for (KpCamera* camera : cameras) delete camera;
  cameras.resize(0);
}

void KhpDeleteCamera(KpCamera*& camera) {
  delete camera;
  camera = nullptr;
}

void KhpClearFrameCameras(KhpFrameCameras& frames, KtArray<KpCamera*>& owners) {
  KhpDeleteCameras(owners);
  frames.resize(0);
}

void KhpBuildFrameCameras(KhpFrameCameras& frames, KtArray<KpCamera*>& owners, const KhCalibrationData& calibration,
                          int frameCount) {
  if (frameCount < 0) frameCount = 0;
  int cameras = calibration.numCameras;
  frames.resize(0);
  frames.resize(frameCount);
  for (KtArray<KpCamera*>& frame : frames) frame.resize(cameras);
  for (int c = 0; c < cameras; ++c) {
    int records = calibration.numFrames(c);
    int f = 1;
    // Frames are filled up to the smaller of the camera's record count and frameCount; each camera
    // made is appended to owners exactly once.
    for (; f <= records && f <= frameCount; ++f) {
      KpCamera* camera = KhpCameraOfFrame(calibration, c, f);
      if (camera) owners.append(camera);
      frames[f - 1][c] = camera;
    }
    // Later frames reuse the previous frame's pointer, so one owned camera is shared. Example: two
    // records with frameCount 4 give frames 3 and 4 the camera of record 2. With no records this
    // loop does not run.
    for (; f > 1 && f <= frameCount; ++f) frames[f - 1][c] = frames[f - 2][c];
  }
}

void KhpSetBlobCameras(KtBlobFrameSet& set, const KtArray<KpCamera*>& cameras) {
  if (set.frameCount() == 0) return;
  // Frame 1's camera count caps the cameras handled in every frame.
  uint32_t cameraCount = set.cameraCount(1);
  for (uint32_t f = 1; f <= set.frameCount(); ++f) {
    for (uint32_t c = 1; c <= cameraCount && c <= set.cameraCount(f); ++c) {
      const KpCamera* camera = int(c) <= cameras.count() ? cameras[c - 1] : nullptr;
      KtBlobCamera& entry = set.camera(f, c);
      for (uint32_t b = 0; b < entry.blobCount; ++b) entry.blobs[b].updateRay(camera);
    }
  }
}

void KhpSetBlobCamerasFromCalibration(KtBlobFrameSet& set, const KhCalibrationData& calibration) {
  KtArray<KpCamera*> cameras;
  KhpCamerasOfCalibration(cameras, calibration);
  KhpSetBlobCameras(set, cameras);
  KhpDeleteCameras(cameras);
}

KtBlobFrameSet* KhpMakeBlobFrame(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& records,
                                 uint32_t markerCapacity, uint32_t markerCount) {
  // The marker count is clamped to the capacity before use.
  if (markerCount > markerCapacity) markerCount = markerCapacity;
  KtBlobFrameSet* set = new KtBlobFrameSet;
  set->reset(1);
  set->setCameraCount(uint32_t(images.count()));
  set->setMarkerCapacity(markerCapacity);
  set->setMarkerCount(markerCount);
  for (const KhGlobRecord* record : records) {
    if (!record || record->cameraId < 1 || record->cameraId > images.count()) continue;
    uint32_t c = uint32_t(record->cameraId);
    const KtDArray<Kh2DEntry>& image = images[record->cameraId - 1];
    // The blob count covers every image entry, but only entries with a glob id at most markerCount
    // get a blob set.
    set->setBlobCount(1, c, uint32_t(image.count()));
    for (int b = 0; b < image.count() && b < record->globIds.count(); ++b) {
      int glob = record->globIds[b];
      // A glob id above the marker count gets no blob at all, not just no assignment.
      if (glob > int(markerCount)) continue;
      const Kh2DEntry& entry = image[b];
      set->setBlob(1, c, uint32_t(b + 1), KtBlob(uint32_t(entry.id), double(entry.u), double(entry.v)));
      // Ids of 0 or below name no marker.
      set->assignBlob(1, c, uint32_t(b + 1), glob >= 1 ? uint32_t(glob) : 0);
    }
  }
  return set;
}
