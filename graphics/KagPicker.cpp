/*
 * Finds which bodies lie under a window point through GL selection, and holds the colour helpers
 * the graphics code shares. beginPick saves the projection, allocates a select buffer from the
 * process-wide size and enters selection mode. While the scene is drawn, bodies are registered
 * with addBody between pushOwner and popOwner, so each record index becomes the body's selection
 * name. endPick restores the projection, and readHits turns the buffer into per-record flags and
 * depths that hits() collects. The select buffer exists only from beginPick to endPick, which is
 * what isPicking() reports.
 */
#include "graphics/KagPicker.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include "graphics/KagMaterial.h"
#include "graphics/KgGL.h"
#include "math/KtFColor.h"

namespace {

// Read once per pick in beginPick, so a change made during a pick takes effect at the next pick.
int gSelectBufferSize = 50000;

// The name pushed under every pick: it never names a record.
const uint32_t kNoName = 0xFFFFFFFF;

}  // namespace

KagPicker::KagPicker() { records_.resize(kInitialRecords); }

// Frees the owner cells that pushOwner allocated and popOwner never removed, then any select
// buffer left by a pick that was never ended.
KagPicker::~KagPicker() {
  while (KtDLListNode* node = owners_.lastNode()) delete static_cast<KagDrawable**>(owners_.remove(node));
  delete[] selectBuffer_;
}

KagPicker& KagPicker::instance() {
  // Built on the first call and kept until the process exits.
  static KagPicker picker;
  return picker;
}

int KagPicker::selectBufferSize() { return gSelectBufferSize; }

bool KagPicker::setSelectBufferSize(int entries) {
  if (entries < 1) return false;
  gSelectBufferSize = entries;
  return true;
}

void KagPicker::setPickBoxSize(float width, float height) {
  boxWidth_ = width;
  boxHeight_ = height;
}

void KagPicker::beginPick(float x, float y) {
  if (isPicking()) return;
  KgMatrixMode(1);
  KgGetCurrentMatrix(savedProjection_);
  // The size is copied here so that readHits walks exactly the buffer that GL was given.
  selectBufferEntries_ = gSelectBufferSize;
  selectBuffer_ = new uint32_t[size_t(selectBufferEntries_)];
  glSelectBuffer(selectBufferEntries_, selectBuffer_);
  glRenderMode(GL_SELECT);
  KgInitNames();
  KgPushName(kNoName);
  // Identity, then the pick matrix, then the saved projection: the result is pick × saved, which
  // narrows drawing to the box around the point.
  KgLoadIdentity();
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);
  gluPickMatrix(double(x), double(y), double(boxWidth_), double(boxHeight_), viewport);
  KgMultMatrixf(savedProjection_);
  KgMatrixMode(0);
  // Each pick names its bodies from record 0 again, overwriting the records of the previous pick.
  used_ = 0;
}

void KagPicker::endPick() {
  if (!isPicking()) return;
  // This is the hit record count, or negative when the buffer overflowed; a negative n runs no
  // loop in readHits, so the pick reports no hits.
  int n = glRenderMode(GL_RENDER);
  KgMatrixMode(1);
  KgLoadMatrixf(savedProjection_);
  KgMatrixMode(0);

  records_.resize(used_);
  readHits(selectBuffer_, selectBufferEntries_, n);
  delete[] selectBuffer_;
  selectBuffer_ = nullptr;
}

void KagPicker::readHits(const uint32_t* buffer, int64_t entries, int n) {
  hitFlags_.resize(used_);
  for (int& flag : hitFlags_) flag = 0;
  hitCount_ = 0;
  // Each hit record: name count c, zmin, zmax, then c names. GL fits n whole
  // records in the buffer; the walk stops at its end all the same.
  int64_t at = 0;
  for (int h = 0; h < n && at + 3 <= entries; ++h) {
    int64_t c = buffer[at];
    // Divides zmin by 2^32 to get 0 to 1; for example, zmin 2^31 gives 0.5.
    float depth = float(buffer[at + 1]) * (1.0f / 4294967296.0f);
    int64_t names = at + 3;
    if (names + c > entries) break;
    for (int64_t k = 0; k < c; ++k) {
      uint32_t name = buffer[names + k];
      if (name == kNoName || name >= uint32_t(used_) || int(name) >= records_.count()) continue;
      // A record is counted once, even when several hit records name it.
      if (!hitFlags_[int(name)]) ++hitCount_;
      hitFlags_[int(name)] = 1;
      records_[int(name)].depth = depth;
    }
    at = names + c;
  }
}

KtArray<KagPickAnimBody> KagPicker::hits() const {
  KtArray<KagPickAnimBody> out(hitCount_);
  int k = 0;
  for (int i = 0; i < hitFlags_.count() && k < hitCount_; ++i)
    if (hitFlags_[i]) out[k++] = records_[i];
  return out;
}

int KagPicker::addBody(KagBody* body) {
  // With 250 records all used, the next body grows the records to 275; endPick shrinks them back
  // to the used count.
  if (used_ >= records_.count()) records_.resize(records_.count() + kRecordGrowth);
  records_[used_] = KagPickAnimBody{currentOwner(), body, FLT_MAX};
  return used_++;
}

void KagPicker::pushOwner(KagDrawable* owner) { owners_.prepend(new KagDrawable*(owner)); }

void KagPicker::popOwner() {
  if (KtDLListNode* top = owners_.nthNode(0)) delete static_cast<KagDrawable**>(owners_.remove(top));
}

KagDrawable* KagPicker::currentOwner() const {
  KtDLListNode* top = owners_.nthNode(0);
  return top ? *static_cast<KagDrawable**>(top->data) : nullptr;
}

void KagSetColor(uint32_t rgb, uint8_t alpha) {
  KagMaterial::unbindCurrent();
  KgSetColor(rgb, alpha);
}

uint8_t KagAlphaByte(float alpha) { return uint8_t(KtPackColor(alpha, 0, 0) & 0xFF); }

void KagSetColorF(float red, float green, float blue, float alpha) {
  KagSetColor(KtPackColor(red, green, blue), KagAlphaByte(alpha));
}

void KagNullElementOp(void*) {}
