#pragma once
// KhCalibrationData is the calibration of a set of cameras. Per camera it holds
// the eleven DLT coefficients L1-L11 in use (the constant terms L4 and L8 stored
// divided by 10), optionally one coefficient set per range of frames, the lens
// distortion and image region (ExtraParameters), a valid flag, and geometry
// derived from the coefficients (projection centre and image axes) from which
// image rays are formed. DLT image coordinates are centred on the image point
// (256, 256) with v upwards: u = u_d + 256, v = 256 - v_d.
//
// The calibration owns all its arrays; copies are deep. It is built from and
// turned back into KhCalibrationFileData, through which it reads and writes
// calibration files. Camera indices and frame ids are the caller's to keep in
// range: no operation checks them. Failures go to the global message stack.

#include <cstdint>
#include <iosfwd>

#include "base/KtArray.h"
#include "defs/KhImageRegion.h"
#include "defs/KhLensDistortion.h"
#include "math/KtCoordSystem.h"
#include "math/KtPoint.h"

class KhCalibrationFileData;

class KhCalibrationData {
public:
  // The non-linear part and the picture extent of one camera. K = 0 means the
  // distortion is given by its nine values; any other K means the distortion
  // is the one made from K. A plain value, copied bitwise by the arrays.
  struct ExtraParameters {
    float K = 0;
    KhLensDistortion distortion;
    KhImageRegion region;

    // Some distortion value differs from its default (a NaN counts as different); K is not looked at.
    bool hasDistortion() const;
  };

  // No cameras.
  KhCalibrationData();
  // An empty calibration, then setFromFileData.
  explicit KhCalibrationData(const KhCalibrationFileData& file);
  KhCalibrationData(const KhCalibrationData& other);
  KhCalibrationData& operator=(const KhCalibrationData& other);
  ~KhCalibrationData();

  // Same cameras, valid flags, frames, K, distortion and current coefficients,
  // compared exactly; image regions and derived geometry are not compared.
  bool operator==(const KhCalibrationData& other) const;

  // No camera is valid and none has frames.
  bool isEmpty() const;
  bool isCameraValid(int i) const { return valid[i] != 0; }
  int numFrames(int i) const { return frames[i].count(); }
  // 1, 2, ..., numFrames(i).
  KtDArray<int> frameIds(int i) const;
  // The coefficients for the frame, the index clamped to the frames held;
  // null when the camera has no frames.
  const KtDArray<float>* frameDLT(int i, int frameId) const;
  // P: rows (L1 L5 L9 0), (L2 L6 L10 0), (L3 L7 L11 0), (10 L4, 10 L8, 1, 1),
  // columns 0-2 negated when the upper-left 3×3 block has a positive determinant.
  void cameraMatrix(KtCoordSystem& out, int i) const;
  // The affine inverse of P.
  void inverseCameraMatrix(KtCoordSystem& out, int i) const;

  // Resizes every array to n; cameras added are cleared, cameras from n on dropped.
  void setNumCameras(int n);
  // Invalid, zero coefficients and geometry, K 0 with the default distortion,
  // no frames; the image region stays.
  void clearCamera(int i);
  // Every camera invalid and without frames; coefficients and extras stay.
  void invalidateAll();
  // Requires: dlt holds at least eleven values. The camera becomes valid.
  void setCameraDLT(int i, const KtArray<float>& dlt);
  // Cameras with frames take the coefficients of the frame.
  void selectFrame(int frameId);
  // Stores the current coefficients as the frame's; frame numFrames(i) + 1 appends.
  // Requires: 1 <= frameId <= numFrames(i) + 1.
  void storeFrameDLT(int i, int frameId);
  // K and the distortion made from it (K = 0 restores the defaults).
  void setK(int i, float K);
  // When K is not 0, the distortion is made from it.
  void applyK(int i);
  void updateCameraGeometry(int i);
  // For every valid camera.
  void updateAllCameraGeometry();

  // (L1 x + L2 y + L3 z + 10 L4, L5 x + L6 y + L7 z + 10 L8, L9 x + L10 y + L11 z + 1).
  void projectHomogeneous(const float p[3], int i, float out[3]) const;
  // The image point at which the camera observes p, lens distortion included.
  void project(const float p[3], int i, float& u, float& v) const;
  // The ray of an observed image point: origin the projection centre, direction
  // not normalised. Requires: a valid camera.
  void rayOf(int i, float u, float v, float origin[3], float direction[3]) const;
  // The coefficients from a camera matrix, scaled by 1 / M(3, 2); the camera
  // becomes valid. M(3, 2) = 0 gives non-finite coefficients.
  void setCameraMatrix(const KtCoordSystem& m, int i);
  // setCameraMatrix with the general inverse of q.
  void setInverseCameraMatrix(const KtCoordSystem& q, int i);
  // P = A · P: the camera maps x where it mapped x · A before.
  void transformCamera(const KtCoordSystem& a, int i);
  // The camera follows the transform m applied to the whole scene: it maps
  // x · m where it mapped x before. Computed in double precision.
  void applyWorldTransform(const KtCoordSystem& m, int i);
  // Moves every projection by (dx, dy), the distortion centre with it; K becomes 0.
  void shiftImage(int i, float dx, float dy);

  // Takes the cameras of the file data; cameras with frames select frame 1.
  void setFromFileData(const KhCalibrationFileData& file);
  void toFileData(KhCalibrationFileData& file) const;
  // Reads a calibration file; the current camera count is the number of cameras
  // the file must hold at least (0: any). On error the calibration is unchanged.
  // True when no error tops the message stack afterwards.
  bool read(std::istream& in);
  // True when the stream took every write.
  bool write(std::ostream& out) const;
  // Plain files. Failures are pushed; the calibration is unchanged on a failed load.
  bool load(const char* fileName);
  bool save(const char* fileName) const;

  static const int kNumDLT = 11;

  // Per camera, the per-frame coefficient sets; entry f applies from frame f + 1 on.
  KtDArray<KtDArray<KtDArray<float> > > frames;
  uint64_t magic;
  int numCameras = 0;
  // Derived geometry: centre + λ·(u_d·uAxis + v_d·vAxis + wAxis) maps to (u_d, v_d);
  // unitPoint = centre + wAxis.
  KtDArray<KtPoint> centre;
  KtDArray<KtPoint> uAxis;
  KtDArray<KtPoint> vAxis;
  KtDArray<KtPoint> wAxis;
  KtDArray<KtPoint> unitPoint;
  // dlt[k][i] is coefficient L(k + 1) of camera i.
  KtDArray<float> dlt[kNumDLT];
  KtDArray<ExtraParameters> extra;
  KtDArray<int> valid;
};
