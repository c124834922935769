/*
 * Keeps each camera's eleven DLT coefficients together with derived ray geometry, optional
 * per-frame coefficient sets and lens data, and maps between world points, image points and rays.
 * The coefficients are changed through setCameraDLT, setCameraMatrix or the transforms built on
 * it, and each of these recomputes the camera's geometry at once, so rayOf always matches the
 * current coefficients. Camera matrices are 4×4 and row-vector: a world point x maps as x·P. Files
 * go through KhCalibrationFileData: read parses into a local copy and only then applies it.
 */
#include "defs/KhCalibrationData.h"

#include <fstream>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "defs/KhCalibrationFileData.h"
#include "math/KtDMatrix.h"

namespace {

const uint64_t kMagic = 0x91726A;

// The value is not 0; a NaN counts as not 0.
bool nonZero(float v) { return !(v == 0); }

// The first three columns of row r, which is the spatial part of a homogeneous row vector.
KtPoint row(const KtCoordSystem& m, int r) { return KtPoint(m(r, 0), m(r, 1), m(r, 2)); }

KtDMatrix4 widen(const KtCoordSystem& m) {
  KtDMatrix4 d;
  // Element-wise copy of all sixteen entries, so the matrix products below run in double
  // precision.
  for (int k = 0; k < 16; ++k) d.m[k] = m.m[k];
  return d;
}

}  // namespace

bool KhCalibrationData::ExtraParameters::hasDistortion() const {
  // Walks the member pointers and compares each one exactly with its default; the first difference
  // returns true.
  for (int k = 0; k < KhLensDistortion::kNumValues; ++k)
    if (!(distortion.*KhLensDistortion::kMembers[k] == KhLensDistortion::kDefaults[k])) return true;
  return false;
}

KhCalibrationData::KhCalibrationData() : magic(kMagic) {}

KhCalibrationData::KhCalibrationData(const KhCalibrationFileData& file) : magic(kMagic) { setFromFileData(file); }

// magic is set here rather than copied, and operator= never touches it, so every live object holds
// kMagic and the destructor clears it.
KhCalibrationData::KhCalibrationData(const KhCalibrationData& other) : magic(kMagic) { *this = other; }

KhCalibrationData& KhCalibrationData::operator=(const KhCalibrationData& other) {
  if (this == &other) return *this;
  numCameras = other.numCameras;
  valid = other.valid;
  frames = other.frames;
  extra = other.extra;
  for (int k = 0; k < kNumDLT; ++k) dlt[k] = other.dlt[k];
  centre = other.centre;
  uAxis = other.uAxis;
  vAxis = other.vAxis;
  wAxis = other.wAxis;
  unitPoint = other.unitPoint;
  return *this;
}

KhCalibrationData::~KhCalibrationData() { magic = 0; }

// numCameras is checked first, so the per-camera loop below can index both objects up to
// numCameras. Floats are compared with ==, so a NaN never equals itself.
bool KhCalibrationData::operator==(const KhCalibrationData& other) const {
  if (numCameras != other.numCameras) return false;
  if (valid.count() != other.valid.count()) return false;
  for (int i = 0; i < valid.count(); ++i)
    if (valid[i] != other.valid[i]) return false;
  if (frames.count() != other.frames.count()) return false;
  for (int i = 0; i < frames.count(); ++i) {
    const KtDArray<KtDArray<float> >& a = frames[i];
    const KtDArray<KtDArray<float> >& b = other.frames[i];
    if (a.count() != b.count()) return false;
    for (int f = 0; f < a.count(); ++f) {
      if (a[f].count() != b[f].count()) return false;
      for (int k = 0; k < a[f].count(); ++k)
        if (!(a[f][k] == b[f][k])) return false;
    }
  }
  for (int i = 0; i < numCameras; ++i) {
    if (!(extra[i].K == other.extra[i].K) || extra[i].distortion != other.extra[i].distortion) return false;
    for (int k = 0; k < kNumDLT; ++k)
      if (!(dlt[k][i] == other.dlt[k][i])) return false;
  }
  return true;
}

bool KhCalibrationData::isEmpty() const {
  // A calibration with no cameras at all is empty.
  if (valid.isEmpty()) return true;
  for (int i = 0; i < valid.count(); ++i)
    if (valid[i] != 0) return false;
  for (int i = 0; i < frames.count(); ++i)
    if (!frames[i].isEmpty()) return false;
  return true;
}

KtDArray<int> KhCalibrationData::frameIds(int i) const {
  KtDArray<int> ids(numFrames(i));
  for (int f = 0; f < ids.count(); ++f) ids[f] = f + 1;
  return ids;
}

const KtDArray<float>* KhCalibrationData::frameDLT(int i, int frameId) const {
  const KtDArray<KtDArray<float> >& list = frames[i];
  if (list.isEmpty()) return nullptr;
  // The clamp goes both ways. With 3 entries, frameId 0 gives entry 0 and frameId 7 gives entry 2.
  int f = frameId - 1;
  if (f < 0) f = 0;
  if (f > list.count() - 1) f = list.count() - 1;
  return &list[f];
}

void KhCalibrationData::cameraMatrix(KtCoordSystem& out, int i) const {
  const float L[kNumDLT] = {dlt[0][i], dlt[1][i], dlt[2][i], dlt[3][i], dlt[4][i],  dlt[5][i],
                            dlt[6][i], dlt[7][i], dlt[8][i], dlt[9][i], dlt[10][i]};
  out = KtCoordSystem();
  out(0, 0) = L[0], out(0, 1) = L[4], out(0, 2) = L[8], out(0, 3) = 0;
  out(1, 0) = L[1], out(1, 1) = L[5], out(1, 2) = L[9], out(1, 3) = 0;
  out(2, 0) = L[2], out(2, 1) = L[6], out(2, 2) = L[10], out(2, 3) = 0;
  // L4 and L8 are stored divided by 10, so they are scaled back here.
  out(3, 0) = 10 * L[3], out(3, 1) = 10 * L[7], out(3, 2) = 1, out(3, 3) = 1;
  KtRotMatrix block;
  out.getRotation(block);
  // Negating three columns flips the block's determinant, so the result always has a non-positive
  // block. Entry (3,2) becomes −1, and setCameraMatrix divides by it, which undoes the sign.
  if (block.determinant() > 0)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 3; ++c) out(r, c) = -out(r, c);
}

void KhCalibrationData::inverseCameraMatrix(KtCoordSystem& out, int i) const {
  KtCoordSystem p;
  cameraMatrix(p, i);
  // The fourth column of P is (0, 0, 0, 1) in both sign branches.
  KtCoordSystem::affineInverse(out, p);
}

void KhCalibrationData::setNumCameras(int n) {
  // old is taken before numCameras changes, so only newly added indices are cleared. When
  // shrinking, the loop runs zero times.
  int old = numCameras;
  frames.resize(n);
  centre.resize(n);
  uAxis.resize(n);
  vAxis.resize(n);
  wAxis.resize(n);
  unitPoint.resize(n);
  for (int k = 0; k < kNumDLT; ++k) dlt[k].resize(n);
  extra.resize(n);
  valid.resize(n);
  numCameras = n;
  for (int i = old; i < n; ++i) clearCamera(i);
}

void KhCalibrationData::clearCamera(int i) {
  valid[i] = 0;
  for (int k = 0; k < kNumDLT; ++k) dlt[k][i] = 0;
  centre[i] = uAxis[i] = vAxis[i] = wAxis[i] = unitPoint[i] = KtPoint();
  // Resets both K and the distortion made from 0.
  setK(i, 0);
  frames[i].clear();
}

void KhCalibrationData::invalidateAll() {
  for (int i = 0; i < valid.count(); ++i) valid[i] = 0;
  for (int i = 0; i < frames.count(); ++i) frames[i].clear();
}

void KhCalibrationData::setCameraDLT(int i, const KtArray<float>& values) {
  for (int k = 0; k < kNumDLT; ++k) dlt[k][i] = values[k];
  // Valid is set before the geometry is derived from the new coefficients.
  valid[i] = 1;
  updateCameraGeometry(i);
}

void KhCalibrationData::selectFrame(int frameId) {
  for (int i = 0; i < numCameras; ++i) {
    const KtDArray<float>* values = frameDLT(i, frameId);
    // Cameras without frames keep their coefficients and valid flag.
    if (values) setCameraDLT(i, *values);
  }
}

void KhCalibrationData::storeFrameDLT(int i, int frameId) {
  KtDArray<KtDArray<float> >& list = frames[i];
  // Example: with 2 frames, frameId 3 appends a third entry and frameId 2 overwrites entry 1.
  if (frameId - 1 == list.count()) list.append(KtDArray<float>(kNumDLT));
  KtDArray<float>& values = list[frameId - 1];
  // Covers a stored entry that is shorter than eleven values.
  values.resize(kNumDLT);
  for (int k = 0; k < kNumDLT; ++k) values[k] = dlt[k][i];
}

void KhCalibrationData::setK(int i, float K) {
  extra[i].K = K;
  extra[i].distortion = KhLensDistortion(K);
}

void KhCalibrationData::applyK(int i) {
  // A K of 0 leaves the distortion as given, for example the nine values read from a file.
  if (nonZero(extra[i].K)) extra[i].distortion = KhLensDistortion(extra[i].K);
}

void KhCalibrationData::updateCameraGeometry(int i) {
  KtCoordSystem q;
  inverseCameraMatrix(q, i);
  uAxis[i] = row(q, 0);
  vAxis[i] = row(q, 1);
  wAxis[i] = row(q, 2);
  // With a homogeneous image vector (λu_d, λv_d, λ, 1)·Q, row 3 is the point for λ = 0, which is
  // the projection centre.
  centre[i] = row(q, 3);
  // (0, 0, 1, 1) · Q
  unitPoint[i] = KtPoint(q(2, 0) + q(3, 0), q(2, 1) + q(3, 1), q(2, 2) + q(3, 2));
}

void KhCalibrationData::updateAllCameraGeometry() {
  for (int i = 0; i < numCameras; ++i)
    if (valid[i] != 0) updateCameraGeometry(i);
}

// ---- projection, rays and camera matrices ----

void KhCalibrationData::projectHomogeneous(const float p[3], int i, float out[3]) const {
  float x = p[0], y = p[1], z = p[2];
  out[0] = dlt[0][i] * x + dlt[1][i] * y + dlt[2][i] * z + 10 * dlt[3][i];
  out[1] = dlt[4][i] * x + dlt[5][i] * y + dlt[6][i] * z + 10 * dlt[7][i];
  // The fourth homogeneous output is 1 because P's last column is (0, 0, 0, 1).
  out[2] = dlt[8][i] * x + dlt[9][i] * y + dlt[10][i] * z + 1;
}

void KhCalibrationData::project(const float p[3], int i, float& u, float& v) const {
  float h[3];
  projectHomogeneous(p, i, h);
  // Example: h = (512, 256, 2) gives u = 256 + 256 = 512 and v = 256 − 128 = 128. Distortion is
  // then applied in these pixel coordinates.
  u = h[0] / h[2] + 256;
  v = 256 - h[1] / h[2];
  extra[i].distortion.distortPoint(u, v);
}

void KhCalibrationData::rayOf(int i, float u, float v, float origin[3], float direction[3]) const {
  // The method is const, so correctPoint runs on a copy of the camera's distortion.
  KhLensDistortion lens = extra[i].distortion;
  lens.correctPoint(u, v);
  // This inverts project: the distortion is removed first, then the pixel is re-centred with v
  // flipped.
  float ud = u - 256;
  float vd = 256 - v;
  const KtPoint& c = centre[i];
  const KtPoint& a = uAxis[i];
  const KtPoint& b = vAxis[i];
  const KtPoint& w = wAxis[i];
  origin[0] = c.x, origin[1] = c.y, origin[2] = c.z;
  direction[0] = (a.x * ud + w.x) + b.x * vd;
  direction[1] = (a.y * ud + w.y) + b.y * vd;
  direction[2] = (a.z * ud + w.z) + b.z * vd;
}

void KhCalibrationData::setCameraMatrix(const KtCoordSystem& m, int i) {
  // Projective scale: the coefficients are normalised so that L9..L11's constant term is 1.
  float s = 1 / m(3, 2);
  dlt[0][i] = m(0, 0) * s, dlt[4][i] = m(0, 1) * s, dlt[8][i] = m(0, 2) * s;
  dlt[1][i] = m(1, 0) * s, dlt[5][i] = m(1, 1) * s, dlt[9][i] = m(1, 2) * s;
  dlt[2][i] = m(2, 0) * s, dlt[6][i] = m(2, 1) * s, dlt[10][i] = m(2, 2) * s;
  // Divided by 10 to match the stored scale of L4 and L8.
  dlt[3][i] = m(3, 0) * s / 10;
  dlt[7][i] = m(3, 1) * s / 10;
  valid[i] = 1;
  updateCameraGeometry(i);
}

void KhCalibrationData::setInverseCameraMatrix(const KtCoordSystem& q, int i) {
  KtCoordSystem p;
  // The general inverse, not the affine one, because q may have any last column.
  KtCoordSystem::inverse(p, q);
  setCameraMatrix(p, i);
}

void KhCalibrationData::transformCamera(const KtCoordSystem& a, int i) {
  KtCoordSystem p;
  cameraMatrix(p, i);
  // A is applied on the left, so a world point passes through A before the old camera.
  KtCoordSystem::multiply(p, a, p);
  setCameraMatrix(p, i);
}

void KhCalibrationData::applyWorldTransform(const KtCoordSystem& m, int i) {
  // Rows of S, as homogeneous DLT image vectors: the points of weight 1 on the
  // rays through (256, 0), (0, 256) and (0, 0), and the projection centre.
  KtDMatrix4 s;
  // This matrix is laid out row-major, four values per row.
  const double sRows[16] = {256, 0, 1, 1, 0, 256, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1};
  for (int k = 0; k < 16; ++k) s.m[k] = sRows[k];

  KtCoordSystem qf;
  inverseCameraMatrix(qf, i);
  KtDMatrix4 a, b, n, e;
  // The rows of a are world points that the current camera images at the rows of S. b then moves
  // those points by m.
  KtDMatrix4::multiply(a, s, widen(qf));
  KtDMatrix4::multiply(b, a, widen(m));
  for (int r = 0; r < 4; ++r) {
    double w = b(r, 3);
    // De-homogenises each row. Example: (2, 4, 6, 2) becomes (1, 2, 3, 1).
    for (int c = 0; c < 3; ++c) b(r, c) /= w;
    b(r, 3) = 1;
  }
  KtDMatrix4::inverse(n, b);
  // The new camera must image each row of b at the matching row of S, so it solves b·e = S.
  KtDMatrix4::multiply(e, n, s);
  KtCoordSystem ef;
  // Narrowed to float only at the end. setCameraMatrix then rescales by 1 / e(3,2).
  for (int k = 0; k < 16; ++k) ef.m[k] = float(e.m[k]);
  setCameraMatrix(ef, i);
}

void KhCalibrationData::shiftImage(int i, float dx, float dy) {
  KtCoordSystem t;
  t(2, 0) = dx;
  // These entries add h2·dx and −h2·dy to the first two homogeneous outputs. That moves u by dx
  // and, through v = 256 − v_d, moves v by dy.
  t(2, 1) = -dy;
  KtCoordSystem p;
  cameraMatrix(p, i);
  KtCoordSystem::multiply(p, p, t);
  setCameraMatrix(p, i);
  extra[i].distortion.centerX += dx;
  extra[i].distortion.centerY += dy;
  // K becomes 0 so that applyK does not rebuild the distortion and lose the moved centre.
  extra[i].K = 0;
}

// ---- calibration file data ----

void KhCalibrationData::setFromFileData(const KhCalibrationFileData& file) {
  // A file count of 0 keeps the current cameras.
  if (file.numCameras > 0) setNumCameras(file.numCameras);
  // Only cameras the file data holds; the readers keep it at numCameras at least.
  int n = numCameras < file.extra.count() ? numCameras : file.extra.count();
  for (int i = 0; i < n; ++i) {
    extra[i] = file.extra[i];
    applyK(i);
    // Cameras with frames get their coefficients from selectFrame(1) below. Only the others take
    // file.dlt.
    frames[i] = file.frames[i];
    if (frames[i].isEmpty()) {
      bool any = false;
      for (int k = 0; k < kNumDLT; ++k) {
        dlt[k][i] = file.dlt[k][i];
        any = any || nonZero(file.dlt[k][i]);
      }
      // All-zero coefficients mark the camera invalid. A NaN counts as set.
      valid[i] = any ? 1 : 0;
    }
  }
  // Runs before selectFrame, whose setCameraDLT recomputes the geometry for cameras with frames.
  updateAllCameraGeometry();
  selectFrame(1);
}

void KhCalibrationData::toFileData(KhCalibrationFileData& file) const {
  file.setNumCameras(numCameras);
  for (int i = 0; i < numCameras; ++i) {
    file.frames[i] = frames[i];
    file.extra[i] = extra[i];
  }
  // copyDLTs is skipped when there are no cameras.
  if (numCameras > 0) file.copyDLTs(dlt);
}

bool KhCalibrationData::read(std::istream& in) {
  KhCalibrationFileData file;
  // The current count is passed as the minimum the file must hold.
  file.setNumCameras(numCameras);
  KhReadCalibrationFile(file, in);
  if (KtGlobalMessages().hasError()) return false;
  // The parse went into a local object, so on error this object is untouched.
  setFromFileData(file);
  return true;
}

bool KhCalibrationData::write(std::ostream& out) const {
  KhCalibrationFileData file;
  toFileData(file);
  return KhWriteCalibrationFile(file, out);
}

bool KhCalibrationData::load(const char* fileName) {
  KtIFStream in(fileName);
  if (!in.is_open()) {
    KtPushError("Cannot open calibration file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return read(in);
}

bool KhCalibrationData::save(const char* fileName) const {
  // Checked before opening, which would otherwise create the file.
  if (!KtCheckWritable(fileName)) return false;
  KtOFStream out(fileName);
  if (!out.is_open()) {
    KtPushError("Cannot create calibration file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  // A failed write keeps the old file.
  if (!write(out)) out.setstate(std::ios::failbit);
  // write's failure is folded into the stream state, so this single check reports either cause.
  if (!out.closeChecked()) {
    KtPushError("Unable to write calibration file '%s'.", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}
