#pragma once
// KhCalibrationFileData is the in-memory form of a camera calibration file:
// per camera eleven DLT coefficients, the extra parameters (K, distortion,
// region) and a list of per-frame coefficient sets. KhReadCalibrationFile and
// KhWriteCalibrationFile move it to and from the "Kem Camera Calibration File"
// text; what the writer writes the reader reads back (values with six
// significant digits where those read back as the same float, else with the
// digits that do). The object owns its arrays; copies are deep.
// Readers report on the global message stack and stop at the first error,
// keeping what was read; the arrays always hold at least numCameras cameras.

#include <iosfwd>

#include "base/KtArray.h"
#include "base/KtStr.h"
#include "defs/KhCalibrationData.h"

// One camera taken out of the file data.
class KhCameraCalibration {
public:
  KtDArray<float> dlt;
  KhCalibrationData::ExtraParameters extra;
  KtDArray<KtDArray<float> > frames;
};

class KhCalibrationFileData {
public:
  static const int kNumDLT = KhCalibrationData::kNumDLT;

  KhCalibrationFileData() = default;
  ~KhCalibrationFileData() = default;

  // numCameras = n; cameras added have no frames, zero coefficients and a default extra record.
  void setNumCameras(int n);
  KhCameraCalibration camera(int i) const;
  // Requires: c.dlt holds at least eleven values.
  void setCamera(int i, const KhCameraCalibration& c);
  // out = the eleven coefficients of camera i.
  void cameraDLT(KtArray<float>& out, int i) const;
  // Requires: at least eleven values.
  void setCameraDLT(int i, const KtArray<float>& values);
  // The coefficients for the frame (index clamped), or cameraDLT without frames.
  void dltForFrame(KtArray<float>& out, int i, int frameId) const;
  // Coefficient Lk of every camera from entry i of the k-th array.
  void copyDLTs(const KtDArray<float> (&source)[kNumDLT]);
  bool hasFrames() const;
  // Frames, or a coefficient that is not 0 (a NaN counts as not 0).
  bool isCameraCalibrated(int i) const;

  // True until a file has been read without error.
  bool isNew = true;
  // The camera count; before a read, the count the file must hold at least (0: any).
  int numCameras = 0;
  // dlt[k][i] is coefficient L(k + 1) of camera i.
  KtDArray<float> dlt[kNumDLT];
  KtDArray<KhCalibrationData::ExtraParameters> extra;
  KtDArray<KtDArray<KtDArray<float> > > frames;
};

// The first line of every calibration file.
extern const char* const kKhCalibrationFileHeader;

// Reads a whole file into the data; true when no error tops the stack afterwards.
bool KhReadCalibrationFile(KhCalibrationFileData& data, std::istream& in);
// Writes the file; true when the stream took every write. A camera with
// frames gets its own DLT block as well only when a coefficient is not 0.
bool KhWriteCalibrationFile(const KhCalibrationFileData& data, std::ostream& out);
// Plain files; the failure is pushed with the file name on top.
bool KhLoadCalibrationFile(KhCalibrationFileData& data, const char* fileName);
bool KhSaveCalibrationFile(const KhCalibrationFileData& data, const char* fileName);

// Pieces of the reader.
// False when the tag is not the keyword; otherwise stores a numeric value or
// pushes "Invalid <keyword> value.", and answers true.
bool KhReadFloatItem(const KtStr& tag, const KtStr& value, const char* keyword, float& out);
void KhPushInvalidValue(const char* keyword);
// The items of a DISTORTION block; an unknown keyword is only noted on standard error.
void KhReadDistortionBlock(std::istream& in, KhLensDistortion& distortion);
// The items of an IMAGE_REGION block; an unknown keyword is a warning.
void KhReadImageRegionBlock(std::istream& in, KhImageRegion& region);
// One FRAME block of camera i; appends the frame when its id is the next one.
bool KhReadFrameBlock(KhCalibrationFileData& data, std::istream& in, int i);
// "Error reading <name> parameters in camera <i + 1>."
void KhPushCameraReadError(const char* name, int i);
