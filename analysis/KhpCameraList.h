#pragma once
// Camera lists of the analysis: KpCamera objects made from a camera
// calibration (KhCalibrationData.h), as one list or one list per frame, the
// blob rays recomputed through them, and a one-frame blob frame set built
// from the 2D images and glob records of a frame. Calibration cameras are
// counted from 0 (the calibration's index), frames from 1. Every camera made
// here is new and belongs to whoever deletes it with KhpDeleteCameras or
// KhpDeleteCamera. Nothing here reports: a camera without coefficients is
// simply none (null).

#include <cstdint>

#include "base/KtArray.h"
#include "defs/KhLensDistortion.h"
#include "defs/KhReconstructPoint.h"

class KhCalibrationData;
class KhGlobRecord;
class KpCamera;
class KtBlobFrameSet;

// One list of cameras per frame (index frame − 1), one entry per calibration
// camera (null when none). The entries are owned by an owner list beside it.
using KhpFrameCameras = KtDArray<KtArray<KpCamera*> >;

// Camera c's stored distortion when its K value is 0, else the distortion
// made from K. Requires: 0 <= c < the calibration's camera count.
KhLensDistortion KhpCameraLens(const KhCalibrationData& calibration, int c);
// A new camera of the eleven coefficients and the lens, or null when every
// coefficient is 0 (a NaN is not 0).
KpCamera* KhpMakeCamera(const double L[11], const KhLensDistortion& lens);
// The same of eleven floats, widened.
KpCamera* KhpCameraFromFrameDlt(const float L[11], const KhLensDistortion& lens);
// Camera c of the calibration, with KhpCameraLens. Requires: c in range.
KpCamera* KhpCameraOfCalibration(const KhCalibrationData& calibration, int c);
// Camera c of the calibration from its per-frame coefficients f (1-based),
// with KhpCameraLens; null when there is no such record or it holds fewer
// than eleven values. Requires: c in range.
KpCamera* KhpCameraOfFrame(const KhCalibrationData& calibration, int c, int f);
// out becomes one entry per calibration camera, in camera order. Entries it
// held are overwritten, not deleted.
void KhpCamerasOfCalibration(KtArray<KpCamera*>& out, const KhCalibrationData& calibration);

// Deletes every non-null camera, then empties the array.
void KhpDeleteCameras(KtArray<KpCamera*>& cameras);
// Deletes one camera and sets the pointer to null.
void KhpDeleteCamera(KpCamera*& camera);

// KhpDeleteCameras on the owners, then no frames.
void KhpClearFrameCameras(KhpFrameCameras& frames, KtArray<KpCamera*>& owners);
// frames gets frameCount lists of one null entry per calibration camera.
// Each camera with per-frame coefficients gets the camera of record f in
// frame f, for f up to the number of its records or frameCount; later frames
// keep the camera of its last record. Every camera made is appended to owners.
void KhpBuildFrameCameras(KhpFrameCameras& frames, KtArray<KpCamera*>& owners, const KhCalibrationData& calibration,
                          int frameCount);

// Recomputes the ray of every blob of camera c through cameras[c − 1], for c
// up to the camera count of frame 1 of the set, in every frame; a camera
// missing from the array gives the ray of no camera. Blobs keep their camera
// field.
void KhpSetBlobCameras(KtBlobFrameSet& set, const KtArray<KpCamera*>& cameras);
// The same with the cameras of the calibration, made for the call.
void KhpSetBlobCamerasFromCalibration(KtBlobFrameSet& set, const KhCalibrationData& calibration);

// A new one-frame blob frame set (the caller owns it) with one camera per
// image, marker capacity markerCapacity and marker count markerCount
// (at most the capacity). For each glob record (null entries and records of
// cameras without an image are skipped), its camera gets one blob per image
// entry; blob b with glob id g (the record's b-th id) of at most markerCount
// is made of the entry's number and position and, when g >= 1, assigned to
// marker g. Blobs without a glob id stay unassigned.
KtBlobFrameSet* KhpMakeBlobFrame(const Kh2DFrame& images, const KtArray<KhGlobRecord*>& records,
                                 uint32_t markerCapacity, uint32_t markerCount);
