/*
 * Defines 4-vectors and 4×4 matrices held as four row vectors. The vector is multiplied by the
 * matrix in place, as row vector times matrix. Transposition goes through flat row-major 16-float
 * buffers, and printing uses scientific notation.
 */
#include "math/KtHomogenCoord.h"

#include <ostream>

const KtHomogenMatrix KtHomogenMatrix::identity(0);
const KtHomogenMatrix KtHomogenMatrix::zero(1);

void KtHomogenCoord::set(float px, float py, float pz, float pw) {
  x = px;
  y = py;
  z = pz;
  w = pw;
}

void KtHomogenCoord::set(const float v[4]) { set(v[0], v[1], v[2], v[3]); }

void KtHomogenCoord::get(float out[4]) const {
  out[0] = x;
  out[1] = y;
  out[2] = z;
  out[3] = w;
}

void KtHomogenCoord::transformBy(const KtHomogenMatrix& h) {
  const KtHomogenCoord* r = h.rows;
  // Each new component is the dot product of (x, y, z, w) with one column. All four are computed
  // before set, so no input is overwritten early.
  float nx = x * r[0].x + y * r[1].x + z * r[2].x + w * r[3].x;
  float ny = x * r[0].y + y * r[1].y + z * r[2].y + w * r[3].y;
  float nz = x * r[0].z + y * r[1].z + z * r[2].z + w * r[3].z;
  float nw = x * r[0].w + y * r[1].w + z * r[2].w + w * r[3].w;
  set(nx, ny, nz, nw);
}

// The diagonal gets 0 for kind 1 and 1 for every other kind, which is how zero and identity above
// are made; only the diagonal is set here.
KtHomogenMatrix::KtHomogenMatrix(int kind) {
  float d = kind == 1 ? 0.0f : 1.0f;
  rows[0].x = rows[1].y = rows[2].z = rows[3].w = d;
}

KtHomogenMatrix::KtHomogenMatrix(const KtHomogenCoord& r0, const KtHomogenCoord& r1, const KtHomogenCoord& r2,
                                 const KtHomogenCoord& r3)
    : rows{r0, r1, r2, r3} {}

KtHomogenMatrix KtHomogenMatrix::transposedOf(const KtHomogenMatrix& other) {
  float v[16], t[16];
  other.get(v);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t[4 * c + r] = v[4 * r + c];
  KtHomogenMatrix result;
  result.set(t);
  return result;
}

void KtHomogenMatrix::set(const float v[16]) {
  for (int r = 0; r < 4; ++r) rows[r].set(v + 4 * r);
}

void KtHomogenMatrix::get(float out[16]) const {
  for (int r = 0; r < 4; ++r) rows[r].get(out + 4 * r);
}

std::ostream& KtPrintHomogenCoord(std::ostream& out, const KtHomogenCoord& v) {
  // flags replaces every format flag with scientific, and the setting stays on the stream
  // afterwards, including for the rest of KtPrintHomogenMatrix's output.
  out.flags(std::ios::scientific);
  return out << double(v.x) << "  " << double(v.y) << "  " << double(v.z) << "  " << double(v.w);
}

std::ostream& KtPrintHomogenMatrix(std::ostream& out, const KtHomogenMatrix& h) {
  // Each row is indented by two spaces and ended by endl, which flushes.
  out << "[" << std::endl;
  for (const KtHomogenCoord& row : h.rows) {
    out << "  ";
    KtPrintHomogenCoord(out, row) << std::endl;
  }
  return out << "]" << std::endl;
}
