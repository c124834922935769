/*
 * Builds blobs, each holding an image position, a saved starting copy of it, a pixel count, a
 * marker number and the camera ray through the position. Every constructor goes through the (px,
 * py) one. updateRay recomputes the ray whenever the position or the camera changes, and it keeps
 * the ray's weight. restorePosition moves the blob back to the saved copy.
 */
#include "analysis/KtBlob.h"

#include <ostream>

#include "analysis/KpCamera.h"

KtBlob::KtBlob() : KtBlob(0.0, 0.0) {}

KtBlob::KtBlob(double px, double py)
    : numPixels(0),
      x(px),
      y(py),
      x0(px),
      y0(py),
      measured(1),
      ray(1.0, KtVector3d::zeros(), KtVector3d(1, 0, 0)),
      camera(nullptr),
      marker(0) {}

// A blob with no camera looks along +z, as updateRay sets for a null camera; only the plain (px,
// py) constructor leaves the direction along +x.
KtBlob::KtBlob(uint32_t pixels, double px, double py) : KtBlob(px, py) {
  numPixels = pixels;
  ray.unitDirection = KtVector3d(0, 0, 1);
}

KtBlob::KtBlob(const KpCamera* cam, uint32_t pixels, double px, double py, double weight) : KtBlob(px, py) {
  numPixels = pixels;
  camera = cam;
  updateRay(cam);
  // The weight is set after updateRay, because updateRay puts back the previous weight, which is
  // 1.0 from the delegated constructor.
  ray.weight = weight;
}

KtBlob::KtBlob(const KpCamera* cam, uint32_t pixels, double px, double py) : KtBlob(cam, pixels, px, py, 1.0) {}

KtBlob::KtBlob(const KpCamera* cam, double px, double py) : KtBlob(cam, 0u, px, py, 1.0) {}

// With a null camera, x and y stay 0 and the ray is the +z ray through the origin.
KtBlob::KtBlob(const KtVector3d& point, const KpCamera* cam) : KtBlob(0.0, 0.0) {
  if (cam) {
    cam->projectTo(point, x, y);
    x0 = x;
    y0 = y;
  }
  camera = cam;
  updateRay(cam);
}

KtBlob KtBlob::generated(const KpCamera* cam, uint32_t pixels, double px, double py, double weight) {
  KtBlob blob(cam, pixels, px, py, weight);
  // measured = 0 marks the blob as not observed, so coverage does not count it.
  blob.measured = 0;
  return blob;
}

void KtBlob::updateRay(const KpCamera* cam) {
  // rayOf replaces the whole ray, weight included, so the weight is saved first and put back
  // afterwards.
  double weight = ray.weight;
  if (cam) {
    ray = cam->rayOf(x, y);
  } else {
    ray.point = KtVector3d::zeros();
    ray.unitDirection = KtVector3d(0, 0, 1);
  }
  ray.weight = weight;
}

void KtBlob::setCamera(const KpCamera* cam) {
  camera = cam;
  updateRay(cam);
}

void KtBlob::setPosition(double px, double py) {
  x = px;
  y = py;
  updateRay(camera);
}

void KtBlob::restorePosition() { setPosition(x0, y0); }

double KtBlob::distance2(const KtBlob& other) const {
  double dx = x - other.x, dy = y - other.y;
  return dx * dx + dy * dy;
}

std::ostream& KtBlobDump(const KtBlob& blob, std::ostream& out) {
  return out << "id: " << blob.marker << "  x: " << blob.x << "  y: " << blob.y << "  num pixels: " << blob.numPixels
             << "  camera ptr: " << static_cast<const void*>(blob.camera) << std::endl;
}
