/*
 * Walks one body's polygons and triangle strips as separate primitives, and uses that walk to find
 * the surface point nearest a query point. The constructor and every next call end with skip, so
 * element_ rests on a primitive or past the end and atEnd needs no lookahead. A strip spans
 * several next calls: stripPos_, stripVertices_, stripFlags_ and replaceSlot_ hold its progress
 * until endStrip moves on. KagNearestSurfacePoint copies each primitive's vertices into a point
 * list and keeps the strictly nearest closest point.
 */
#include "animation/KagBodyTriangleIterator.h"

#include <cmath>

#include "graphics/KagBody.h"
#include "graphics/KagPolygon.h"
#include "graphics/KagTMesh.h"
#include "graphics/KagVertex.h"
#include "graphics/Kag_BodyElement.h"
#include "math/KtPolygon.h"

namespace {

bool isPolygon(int kind) { return kind == Kag_BodyElement::kPolygon || kind == Kag_BodyElement::kTexturedPolygon; }
bool isStrip(int kind) { return kind == Kag_BodyElement::kTMesh || kind == Kag_BodyElement::kTexturedTMesh; }

}  // namespace

KagBodyTriangleIterator::KagBodyTriangleIterator(KagBody* body) : body_(body) {
  triangle_.resizeFill(3, nullptr);
  skip();
}

bool KagBodyTriangleIterator::atEnd() const { return element_ >= body_->elementCount; }

void KagBodyTriangleIterator::skip() {
  // While a strip is under way, element_ still names the strip and must not move.
  if (stripPos_ > 0) return;
  while (element_ < body_->elementCount) {
    const Kag_BodyElement* e = body_->elements[element_];
    if (e && (isPolygon(e->kind) || isStrip(e->kind))) break;
    ++element_;
  }
}

void KagBodyTriangleIterator::endStrip() {
  ++element_;
  stripPos_ = 0;
  stripVertices_ = nullptr;
  stripFlags_ = nullptr;
  stripLength_ = 0;
  replaceSlot_ = -1;
}

KagVertex* const* KagBodyTriangleIterator::next(int& count) {
  KagVertex* const* result = triangle_.data();
  if (stripPos_ > 0) {
    count = 3;
    // Example with five strip vertices and no flags set: [v0, v1, v2], then slot 0 takes v2 and v3
    // goes last, giving [v2, v1, v3], then slot 1 gives [v2, v3, v4], after which endStrip runs.
    triangle_[replaceSlot_] = triangle_[2];
    triangle_[2] = stripVertices_[stripPos_];
    if (stripFlags_[stripPos_] == 0) replaceSlot_ = 1 - replaceSlot_;
    if (++stripPos_ >= stripLength_) endStrip();
  } else {
    Kag_BodyElement* e = body_->elements[element_];
    if (isPolygon(e->kind)) {
      auto* polygon = static_cast<KagPolygon*>(e);
      result = polygon->vertices.data();
      count = polygon->vertices.count();
      ++element_;
    } else {
      auto* strip = static_cast<KagTMesh*>(e);
      count = 3;
      int n = strip->vertices.count();
      // Strips with fewer than three vertices leave null corners, which callers must skip.
      for (int i = 0; i < 3; ++i) triangle_[i] = i < n ? strip->vertices[i] : nullptr;
      if (n <= 3) {
        ++element_;
      } else {
        stripPos_ = 3;
        stripVertices_ = strip->vertices.data();
        stripFlags_ = strip->swapFlags.data();
        stripLength_ = n;
        replaceSlot_ = 0;
      }
    }
  }
  skip();
  return result;
}

void KagNearestSurfacePoint(KtPoint& out, KagBody* body, const KtPoint& p, float* distance, KagVertex** triangle) {
  out = KtPoint(0.0f, 0.0f, 0.0f);
  float best = KtLargestFloat;
  float bestSigned = 0.0f;
  KtDArray<KtPoint> polygon;
  for (KagBodyTriangleIterator walk(body); !walk.atEnd();) {
    int count = 0;
    KagVertex* const* corners = walk.next(count);
    // The same point array is reused for every primitive and resized to each primitive's count.
    polygon.resize(count);
    bool complete = true;
    for (int i = 0; i < count; ++i) {
      if (!corners[i]) {
        complete = false;
        break;
      }
      polygon[i] = *corners[i];
    }
    // A strip shorter than three vertices has no triangle.
    if (!complete) continue;
    KtPoint q;
    float s = 0.0f;
    int indices[3] = {0, -2, -1};
    KtClosestPointOnPolygon(q, polygon, p, &s, indices);
    // No proper triangle in this primitive.
    if (indices[1] < 0) continue;
    KtPoint d(p.x - q.x, p.y - q.y, p.z - q.z);
    float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // The comparison is strict, so of equally near primitives the first keeps its place.
    if (length < best) {
      out = q;
      best = length;
      bestSigned = s;
      if (triangle)
        for (int i = 0; i < 3; ++i) triangle[i] = corners[indices[i]];
    }
  }
  if (distance) *distance = bestSigned;
}
