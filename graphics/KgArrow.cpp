/*
 * Draws an arrow glyph in immediate GL mode: a shaft drawn either as a line or as a four-sided
 * tube with a cap at the foot, an optional pyramid head and an optional label passed to hook 1.
 * Local vector helpers build every corner from the arrow's foot and direction. drawQuad and
 * KgDrawTriangle each emit one polygon with its normal through the KgGL begin/end wrappers.
 * KgNormalize3 is shared by these helpers and passes a zero vector through unchanged.
 */
#include "graphics/KgArrow.h"

#include <GL/gl.h>

#include <cmath>

#include "graphics/KgGL.h"
#include "math/KtPoint.h"

namespace {

KtPoint operator+(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x + b.x, a.y + b.y, a.z + b.z); }
KtPoint operator-(const KtPoint& a, const KtPoint& b) { return KtPoint(a.x - b.x, a.y - b.y, a.z - b.z); }
KtPoint operator-(const KtPoint& a) { return KtPoint(-a.x, -a.y, -a.z); }
KtPoint operator*(float s, const KtPoint& a) { return KtPoint(s * a.x, s * a.y, s * a.z); }

KtPoint toPoint(const float v[3]) { return KtPoint(v[0], v[1], v[2]); }

// Goes through KgNormalize3, so a zero vector comes back as zero.
KtPoint normalised(const KtPoint& v) {
  KtPoint out;
  KgNormalize3(&v.x, &out.x);
  return out;
}

void drawQuad(const KtPoint& normal, const KtPoint& a, const KtPoint& b, const KtPoint& c, const KtPoint& d) {
  KtPoint n = normalised(normal);
  KgBeginPolygon();
  glNormal3fv(&n.x);
  glVertex3fv(&a.x);
  glVertex3fv(&b.x);
  glVertex3fv(&c.x);
  glVertex3fv(&d.x);
  KgEndPolygon();
}

}  // namespace

void KgNormalize3(const float in[3], float out[3]) {
  float length = std::sqrt(in[0] * in[0] + in[1] * in[1] + in[2] * in[2]);
  // A zero vector is copied rather than divided, so no division by zero occurs.
  if (length == 0) {
    for (int i = 0; i < 3; ++i) out[i] = in[i];
    return;
  }
  for (int i = 0; i < 3; ++i) out[i] = in[i] / length;
}

void KgDrawTriangle(const float a[3], const float b[3], const float c[3]) {
  KtPoint normal;
  KtTriangleNormal(normal, toPoint(a), toPoint(b), toPoint(c));  // (c - b) × (a - b), unit
  KgBeginPolygon();
  glNormal3fv(&normal.x);
  glVertex3fv(a);
  glVertex3fv(b);
  glVertex3fv(c);
  KgEndPolygon();
}

void KgDrawArrow(const KgArrow& arrow) {
  const KtPoint foot = toPoint(arrow.position);
  const KtPoint direction = toPoint(arrow.direction);
  // With a head, the shaft covers only 0.8 of the direction and the head fills the rest. For
  // example, a foot at the origin with direction (0,0,10) gives a shaft end of (0,0,8) and a tip
  // of (0,0,10).
  const KtPoint shaftEnd = foot + (arrow.head ? 0.8f : 1.0f) * direction;
  const KtPoint n = normalised(direction);
  // a is the cross product of n with a permutation of n's components, so it lies across the shaft.
  // b = n × a lies across both n and a, and the offsets along ±a and ±b give the tube's corners.
  const KtPoint a = KtCross(n, KtPoint(n.y, -n.z, n.x));
  const KtPoint b = KtCross(n, a);
  const float h = arrow.halfWidth;

  if (arrow.lineWidth > 0) {
    KgLineWidth(arrow.lineWidth);
    KgBeginLineStrip();
    glVertex3fv(&foot.x);
    glVertex3fv(&shaftEnd.x);
    KgEndLineStrip();
  } else {
    const KtPoint A = h * a, B = h * b;
    // p[0..3] are the four corners around the foot and p[4..7] the same offsets at the shaft end,
    // so p[k+4] lies straight above p[k].
    const KtPoint p[8] = {foot + A,     foot + B,     foot - A,     foot - B,
                          shaftEnd + A, shaftEnd + B, shaftEnd - A, shaftEnd - B};
    // Each side quad's normal is the sum of its two corner offsets, so it points outward from the
    // shaft. The fifth quad caps the foot and faces back along -direction.
    drawQuad(A + B, p[5], p[4], p[0], p[1]);
    drawQuad(A - B, p[4], p[7], p[3], p[0]);
    drawQuad(-(A + B), p[7], p[6], p[2], p[3]);
    drawQuad(B - A, p[6], p[5], p[1], p[2]);
    drawQuad(-direction, p[1], p[0], p[3], p[2]);
  }

  if (arrow.head) {
    const KtPoint tip = foot + direction;
    // The head's base corners lie 4h out along ±a and ±b from the shaft end, four times the tube's
    // offsets.
    const KtPoint q1 = shaftEnd + (4 * h) * a, q2 = shaftEnd + (4 * h) * b;
    const KtPoint q3 = shaftEnd - (4 * h) * a, q4 = shaftEnd - (4 * h) * b;
    KgDrawTriangle(&tip.x, &q1.x, &q2.x);
    KgDrawTriangle(&tip.x, &q2.x, &q3.x);
    KgDrawTriangle(&tip.x, &q3.x, &q4.x);
    KgDrawTriangle(&tip.x, &q4.x, &q1.x);
    drawQuad(-direction, q4, q3, q2, q1);
  }

  if (arrow.label) {
    // The label colour still passes through KgSetColor's masks, which also turns lighting off.
    KgSetOpaqueColor(0xFFFFFF);
    KgRasterPos3f(arrow.labelPosition[0], arrow.labelPosition[1], arrow.labelPosition[2]);
    KgCallHook1(arrow.label);
  }
}
