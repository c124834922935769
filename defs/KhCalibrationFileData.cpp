/*
 * Holds the calibration of a set of cameras and moves it to and from a tagged text file.
 * Coefficients are stored column-wise, one array per DLT coefficient indexed by camera. Beside
 * them are parallel arrays of extra parameters and of per-frame coefficient sets, and growTo and
 * setNumCameras resize all of them together. Reading runs KhLoadCalibrationFile,
 * KhReadCalibrationFile, readFile, then readCameraBlock for each CAMERA block, which hands nested
 * blocks to the distortion, region and frame readers. Each step reports through the global message
 * stack, and callers test hasError after every sub-read. Writing walks the cameras in order and
 * emits K, distortion and region only when they differ from their defaults.
 */
#include "defs/KhCalibrationFileData.h"

#include <fstream>
#include <iostream>

#include "base/KtDataFileHeader.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"

// Its leading 'K' is the character KhReadCalibrationFile peeks for before it clears anything.
const char* const kKhCalibrationFileHeader = "Kem Camera Calibration File";

namespace {

// The same version is passed to the header reader and the header writer.
const float kFileVersion = 1.0f;
const int kNumDLT = KhCalibrationFileData::kNumDLT;

// Written as a negation so that a NaN counts as non-zero: NaN == 0 is false, so the result is
// true.
bool nonZeroValue(float v) { return !(v == 0); }

// Errors pile up on the global stack, so testing it after each sub-read lets the first error stop
// the parse.
bool calibrationHasError() { return KtGlobalMessages().hasError(); }

// A null string becomes an empty one, so the stream constructors always get a valid pointer.
const char* textOf(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// Grows every array to n cameras; new cameras are blank.
void growTo(KhCalibrationFileData& data, int n) {
  // Only grows, never shrinks. The current count is taken from extra because all arrays share one
  // length. With 2 cameras stored, n = 2 does nothing and n = 3 adds one camera to every array.
  if (n <= data.extra.count()) return;
  for (int k = 0; k < kNumDLT; ++k) data.dlt[k].resize(n);
  data.extra.resize(n);
  data.frames.resize(n);
}

// Eleven numbers, each read as a double; the text after them is ignored.
bool readDLT(const KtStr& value, float out[kNumDLT]) {
  KtISStream in(textOf(value));
  // The values go into a local array first, so out is left untouched when any of the eleven fails
  // to parse.
  float values[kNumDLT];
  for (int k = 0; k < kNumDLT; ++k)
    if (!KtReadFloat(in, values[k])) return false;
  for (int k = 0; k < kNumDLT; ++k) out[k] = values[k];
  return true;
}

// The items of one CAMERA block into camera i, the last one of the data.
bool readCameraBlock(KhCalibrationFileData& data, const KtStr& text, int i) {
  KtISStream in(textOf(text));
  // Holding this reference across the loop is valid because nothing inside the loop resizes extra;
  // the FRAME reader only appends to data.frames[i].
  KhCalibrationData::ExtraParameters& extra = data.extra[i];
  KtStr tag, value;
  for (;;) {
    if (!KtReadTaggedBlock(in, tag, value) || calibrationHasError()) return false;
    // The tag loop ends when the stream reaches its end after a read. A failed tag read, or any
    // error on the stack, aborts the camera.
    if (in.eof()) break;
    if (tag == "DLT") {
      float values[kNumDLT];
      if (!readDLT(value, values)) {
        KtPushError("Error reading DLT parameters in camera %d.", i + 1);
        return false;
      }
      // Stored column-wise: array k holds coefficient k of every camera.
      for (int k = 0; k < kNumDLT; ++k) data.dlt[k][i] = values[k];
    } else if (tag == "K") {
      float K;
      if (!value.toFloat(K)) {
        KtPushError("Invalid K value in camera %d.", i + 1);
        return false;
      }
      extra.K = K;
    } else if (tag == "DISTORTION") {
      KtISStream block(textOf(value));
      // The distortion reader returns nothing, so success is judged only from the message stack.
      KhReadDistortionBlock(block, extra.distortion);
      if (calibrationHasError()) {
        KhPushCameraReadError("DISTORTION", i);
        return false;
      }
    } else if (tag == "IMAGE_REGION") {
      KtISStream block(textOf(value));
      KhReadImageRegionBlock(block, extra.region);
      if (calibrationHasError()) {
        KhPushCameraReadError("IMAGE_REGION", i);
        return false;
      }
    } else if (tag == "FRAME") {
      KtISStream block(textOf(value));
      // The frame reader pushes its own error first; this camera-level message then goes on top of
      // it.
      if (!KhReadFrameBlock(data, block, i)) {
        KhPushCameraReadError("FRAME", i);
        return false;
      }
    } else {
      // Inside CAMERA an unknown keyword is only a warning, and parsing goes on.
      KtPushWarningStr(KtStr("Unknown keyword \"") + KtQuoteForMessage(tag) + "\" in camera " +
                       KtStr().sprintf("%d", i + 1) + ".");
    }
  }
  // Checked after the whole block, so the conflict is found whichever order K and DISTORTION
  // appear in. The writer emits K in preference, so its own output never holds both.
  if (nonZeroValue(extra.K) && extra.hasDistortion()) {
    KtPushError("A camera cannot have both K and DISTORTION values\n");
    return false;
  }
  return true;
}

// Six significant digits where they read back as the same float, else the digits that do.
void writeValue(std::ostream& out, float v) { KtWriteFloatExact(out, v); }

// Eleven lines of coefficients; a short set is completed with zeros.
void writeDLTLines(std::ostream& out, const char* indent, const KtArray<float>& values) {
  for (int k = 0; k < kNumDLT; ++k) {
    out << indent;
    // A set of 9 values writes those 9 lines, then two lines of 0.
    writeValue(out, k < values.count() ? values[k] : 0.0f);
    out << "\n";
  }
}

}  // namespace

// ---- KhCalibrationFileData ----

void KhCalibrationFileData::setNumCameras(int n) {
  // Every array is resized together. Setting numCameras alone would let the writer index frames
  // past their end.
  numCameras = n;
  for (int k = 0; k < kNumDLT; ++k) dlt[k].resize(n);
  extra.resize(n);
  frames.resize(n);
}

// The index i is not checked here and must be a valid camera index.
KhCameraCalibration KhCalibrationFileData::camera(int i) const {
  KhCameraCalibration c;
  cameraDLT(c.dlt, i);
  c.extra = extra[i];
  c.frames = frames[i];
  return c;
}

void KhCalibrationFileData::setCamera(int i, const KhCameraCalibration& c) {
  setCameraDLT(i, c.dlt);
  extra[i] = c.extra;
  frames[i] = c.frames;
}

void KhCalibrationFileData::cameraDLT(KtArray<float>& out, int i) const {
  // Resizing to eleven first means any previous content of out is replaced.
  out.resize(kNumDLT);
  for (int k = 0; k < kNumDLT; ++k) out[k] = dlt[k][i];
}

void KhCalibrationFileData::setCameraDLT(int i, const KtArray<float>& values) {
  // The values are read by index, so the array must hold at least eleven of them.
  for (int k = 0; k < kNumDLT; ++k) dlt[k][i] = values[k];
}

void KhCalibrationFileData::dltForFrame(KtArray<float>& out, int i, int frameId) const {
  const KtDArray<KtDArray<float> >& list = frames[i];
  if (list.isEmpty()) {
    cameraDLT(out, i);
    return;
  }
  // Frame ids start at 1 and are clamped into the list. With 3 sets, frameId 5 gives f = 4,
  // clamped to 2 (the third set); frameId 0 gives -1, clamped to 0 (the first set).
  int f = frameId - 1;
  if (f < 0) f = 0;
  if (f > list.count() - 1) f = list.count() - 1;
  out = list[f];
}

void KhCalibrationFileData::copyDLTs(const KtDArray<float> (&source)[kNumDLT]) {
  // Only the first numCameras cameras are copied, so each source[k] must hold that many entries.
  for (int i = 0; i < numCameras; ++i)
    for (int k = 0; k < kNumDLT; ++k) dlt[k][i] = source[k][i];
}

bool KhCalibrationFileData::hasFrames() const {
  for (int i = 0; i < frames.count(); ++i)
    if (!frames[i].isEmpty()) return true;
  return false;
}

bool KhCalibrationFileData::isCameraCalibrated(int i) const {
  // A camera with frames counts as calibrated even when its own coefficients are all zero.
  if (!frames[i].isEmpty()) return true;
  for (int k = 0; k < kNumDLT; ++k)
    if (nonZeroValue(dlt[k][i])) return true;
  return false;
}

// ---- reading ----

void KhPushInvalidValue(const char* keyword) { KtPushError("Invalid %s value.", keyword); }

void KhPushCameraReadError(const char* name, int i) {
  KtPushError("Error reading %s parameters in camera %d.", name, i + 1);
}

bool KhReadFloatItem(const KtStr& tag, const KtStr& value, const char* keyword, float& out) {
  // Answers true for a matching tag even when the value is invalid, so the caller's keyword search
  // stops. The failure shows only as the pushed error.
  if (tag != keyword) return false;
  float v;
  if (value.isNull() || !value.toFloat(v))
    KhPushInvalidValue(keyword);
  else
    out = v;
  return true;
}

void KhReadDistortionBlock(std::istream& in, KhLensDistortion& distortion) {
  KtStr tag, value;
  for (;;) {
    // The block ends quietly at the end of the stream; callers judge the result from the message
    // stack.
    if (!KtReadTaggedBlock(in, tag, value) || calibrationHasError() || in.eof()) return;
    bool known = false;
    // Keywords are tried in table order, and the member pointer at the same index receives the
    // value.
    for (int k = 0; k < KhLensDistortion::kNumValues && !known; ++k)
      known = KhReadFloatItem(tag, value, KhLensDistortion::kKeywords[k], distortion.*KhLensDistortion::kMembers[k]);
    // Unlike the region reader, an unknown distortion keyword never reaches the message stack, so
    // it cannot fail the read.
    if (!known) std::cerr << "Unknown keyword " << KtEscapeForMessage(tag).chars() << "\n";
    if (calibrationHasError()) return;
  }
}

void KhReadImageRegionBlock(std::istream& in, KhImageRegion& region) {
  KtStr tag, value;
  for (;;) {
    if (!KtReadTaggedBlock(in, tag, value) || calibrationHasError() || in.eof()) return;
    bool known = false;
    for (int k = 0; k < KhImageRegion::kNumEdges && !known; ++k)
      known = KhReadFloatItem(tag, value, KhImageRegion::kKeywords[k], region.*KhImageRegion::kMembers[k]);
    if (!known) KtPushWarningStr(KtStr("Unknown keyword ") + KtQuoteForMessage(tag) + ".");
    if (calibrationHasError()) return;
  }
}

bool KhReadFrameBlock(KhCalibrationFileData& data, std::istream& in, int i) {
  // Zero means "not yet seen", since valid ids are at least 1. It is used to catch both a repeated
  // FRAME_ID and a missing one.
  int frameId = 0;
  bool haveDLT = false;
  float values[kNumDLT];
  KtStr tag, value;
  for (;;) {
    if (!KtReadTaggedBlock(in, tag, value) || calibrationHasError()) return false;
    if (in.eof()) break;
    if (tag == "FRAME_ID") {
      if (frameId != 0) {
        KtPushError("FRAME_ID specified multiple times.");
        return false;
      }
      KtStr text = value;
      int id = 0;
      if (!KtParseInt(text, id)) {
        KtPushError("Error reading FRAME_ID.");
        return false;
      }
      if (id < 1) {
        KtPushError("Invalid value for FRAME_ID.");
        return false;
      }
      frameId = id;
    } else if (tag == "DLT") {
      if (haveDLT) {
        KtPushError("DLT specified multiple times.");
        return false;
      }
      if (!readDLT(value, values)) {
        KhPushCameraReadError("DLT", i);
        return false;
      }
      haveDLT = true;
    } else {
      // Inside FRAME an unknown keyword is an error, not a warning.
      KtPushErrorStr(KtStr("Unknown keyword ") + KtQuoteForMessage(tag) + ".");
      return false;
    }
  }
  if (frameId == 0) {
    KtPushError("No FRAME_ID specified.");
    return false;
  }
  if (!haveDLT) {
    KtPushError("No DLT specified.");
    return false;
  }
  KtDArray<KtDArray<float> >& list = data.frames[i];
  // With two frames already stored, FRAME_ID 3 is appended while 2 or 4 is refused. This keeps
  // frames[i][f] holding frame id f + 1, which dltForFrame relies on.
  if (frameId != list.count() + 1) {
    KtPushError("Camera frames must be consecutive starting at 1.");
    return false;
  }
  KtDArray<float> frame(kNumDLT);
  for (int k = 0; k < kNumDLT; ++k) frame[k] = values[k];
  list.append(frame);
  return true;
}

namespace {

bool readFile(KhCalibrationFileData& data, std::istream& in) {
  KtReadDataFileHeader(in, kKhCalibrationFileHeader, kFileVersion);
  if (calibrationHasError()) return false;
  int read = 0;
  KtStr tag, value;
  for (;;) {
    if (!KtReadTaggedBlock(in, tag, value) || calibrationHasError()) return false;
    if (in.eof()) break;
    if (tag != "CAMERA") {
      KtPushErrorStr(KtStr("Invalid keyword \"") + KtQuoteForMessage(tag) + "\".");
      return false;
    }
    // The arrays are grown before the block is read, so readCameraBlock can index camera `read`.
    growTo(data, read + 1);
    if (!readCameraBlock(data, value, read)) return false;
    ++read;
  }
  // Zero accepts any count. A file with more cameras than expected is also accepted: with
  // numCameras 2 and 3 CAMERA blocks, the arrays grow to 3 and numCameras stays 2. With 1 block,
  // the read is an error.
  if (data.numCameras == 0) {
    data.numCameras = read;
  } else if (data.numCameras > read) {
    KtPushError("The calibration file contains %d cameras, but %d cameras were expected.", read, data.numCameras);
    return false;
  }
  // Cleared only when the whole file was read without error.
  data.isNew = false;
  return true;
}

}  // namespace

bool KhReadCalibrationFile(KhCalibrationFileData& data, std::istream& in) {
  for (int i = 0; i < data.numCameras && i < data.extra.count(); ++i) data.extra[i].K = 0;
  // peek consumes nothing. A stream that does not start with 'K' is refused before any array is
  // cleared.
  if (in.peek() != 'K') {
    KtPushError("Invalid calibration file header.");
    return false;
  }
  // The arrays are emptied so that readFile rebuilds them camera by camera from index 0.
  for (int k = 0; k < kNumDLT; ++k) data.dlt[k].clear();
  data.extra.clear();
  data.frames.clear();
  bool ok = readFile(data, in);
  // Whatever was read, the arrays hold every camera counted.
  growTo(data, data.numCameras);
  return ok;
}

bool KhLoadCalibrationFile(KhCalibrationFileData& data, const char* fileName) {
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Cannot open calibration data file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  // The reader's own errors are already on the stack; this message adds the file name on top.
  if (!KhReadCalibrationFile(data, in)) {
    KtPushError("Unable to read calibration file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}

// ---- writing ----

bool KhWriteCalibrationFile(const KhCalibrationFileData& data, std::ostream& out) {
  KtWriteDataFileHeader(out, kKhCalibrationFileHeader, kFileVersion);
  // The caller's formatting is saved and restored at the end. Clearing floatfield gives general
  // notation, so precision 6 means six significant digits.
  std::ios::fmtflags flags = out.flags();
  std::streamsize precision = out.precision();
  out.unsetf(std::ios::floatfield);
  out.precision(6);

  int n = data.numCameras;
  // Cameras beyond the stored arrays are not written.
  if (n > data.extra.count()) n = data.extra.count();
  for (int i = 0; i < n; ++i) {
    const KhCalibrationData::ExtraParameters& extra = data.extra[i];
    out << "CAMERA {\n";
    const KtDArray<KtDArray<float> >& list = data.frames[i];
    KtDArray<float> values;
    data.cameraDLT(values, i);
    // Beside frames, the camera's own coefficients are written when a read gave it some.
    bool ownDLT = list.isEmpty();
    // A camera with 2 frames and all-zero coefficients gets no camera DLT block; one non-zero
    // coefficient makes it write all eleven.
    for (int k = 0; k < kNumDLT && !ownDLT; ++k) ownDLT = nonZeroValue(values[k]);
    if (ownDLT) {
      out << "  DLT {\n";
      writeDLTLines(out, "    ", values);
      out << "  }\n";
    }
    for (int f = 0; f < list.count(); ++f) {
      out << "  FRAME {\n"
          << "    FRAME_ID: " << f + 1 << "\n"
          << "    DLT {\n";
      writeDLTLines(out, "      ", list[f]);
      out << "    }\n"
          << "  }\n";
    }
    // K is written in preference, and distortion only when K is zero, which matches the reader's
    // refusal of both.
    if (nonZeroValue(extra.K)) {
      out << "  K: ";
      writeValue(out, extra.K);
      out << "\n";
    } else if (extra.hasDistortion()) {
      out << "  DISTORTION {\n";
      for (int k = 0; k < KhLensDistortion::kNumValues; ++k) {
        float v = extra.distortion.*KhLensDistortion::kMembers[k];
        // Values equal to their defaults are left out.
        if (v == KhLensDistortion::kDefaults[k]) continue;
        out << "    " << KhLensDistortion::kKeywords[k] << ": ";
        writeValue(out, v);
        out << "\n";
      }
      out << "  }\n";
    }
    // When any edge differs from a default-constructed region, every edge is written.
    if (extra.region != KhImageRegion()) {
      out << "  IMAGE_REGION {\n";
      for (int k = 0; k < KhImageRegion::kNumEdges; ++k) {
        out << "    " << KhImageRegion::kKeywords[k] << ": ";
        writeValue(out, extra.region.*KhImageRegion::kMembers[k]);
        out << "\n";
      }
      out << "  }\n";
    }
    out << "}\n";
  }

  out.flags(flags);
  out.precision(precision);
  // The header goes through the same stream, so its failure also shows here.
  return !out.fail();
}

bool KhSaveCalibrationFile(const KhCalibrationFileData& data, const char* fileName) {
  // The writability check runs first, so a refused path never opens the stream.
  if (!KtCheckWritable(fileName)) return false;
  KtOFStream out(fileName);
  if (!out.is_open()) {
    KtPushError("Cannot write calibration data file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  // A failed write keeps the old file.
  if (!KhWriteCalibrationFile(data, out) || calibrationHasError()) out.setstate(std::ios::failbit);
  if (!out.closeChecked()) {
    KtPushError("Unable to write calibration file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}
