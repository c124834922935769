#include "graphics/KagPicker.h"

#include "graphics/KagMaterial.h"
#include "graphics/KgGL.h"
#include "math/KtFColor.h"

namespace {

const int kInitialRecords = 250;
const int kRecordGrowth = 25;

}  // namespace

KagPicker::KagPicker() { records_.resize(kInitialRecords); }

KagPicker::~KagPicker() {
  while (KtDLListNode* node = owners_.lastNode()) delete static_cast<KagDrawable**>(owners_.remove(node));
  delete[] selectBuffer_;
}

KagPicker& KagPicker::instance() {
  static KagPicker picker;
  return picker;
}

int KagPicker::addBody(KagBody* body) {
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
