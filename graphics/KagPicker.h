#pragma once
// The process-wide picker, and the unlit drawing colours and the do-nothing
// element operation that the graphics code shares with the model animation.
//
// KagPicker hands out one pick record per body drawn while a pick is in
// progress; the record's index is the GL selection name the body is drawn
// under. A pick is in progress while the picker holds a select buffer; in this
// form nothing starts one, so the picker stays inactive. The picker owns its
// records and its owner cells, not the bodies or drawables they point to.

#include <cfloat>
#include <cstdint>

#include "base/KtArray.h"
#include "base/KtDoubleLinkedList.h"

class KagBody;
class KagDrawable;

// One pick record: the drawable that owned the body when it was drawn, the
// body, and the depth of its nearest hit (FLT_MAX until a hit sets it).
struct KagPickAnimBody {
  KagDrawable* owner = nullptr;
  KagBody* body = nullptr;
  float depth = FLT_MAX;
};

class KagPicker {
public:
  KagPicker();
  ~KagPicker();
  KagPicker(const KagPicker&) = delete;
  KagPicker& operator=(const KagPicker&) = delete;

  // The one picker of the process.
  static KagPicker& instance();

  // Whether a pick is in progress.
  bool isPicking() const { return selectBuffer_ != nullptr; }
  // Appends a record {current owner, body, FLT_MAX} and returns its index, the
  // name to load for the body. Records grow by 25 when all are used.
  int addBody(KagBody* body);
  // The owner stack: the drawable whose bodies are drawn next goes on top
  // before they are drawn and comes off afterwards. The current owner is
  // the top one, null when the stack is empty.
  void pushOwner(KagDrawable* owner);
  void popOwner();
  KagDrawable* currentOwner() const;

  int usedCount() const { return used_; }
  const KagPickAnimBody& record(int i) const { return records_[i]; }

private:
  KtDoubleLinkedList owners_;
  KtDArray<KagPickAnimBody> records_;
  int used_ = 0;
  uint32_t* selectBuffer_ = nullptr;
};

// Ends the current material (KagMaterial::unbindCurrent), then draws unlit in
// the packed colour (red in the low byte) with the alpha byte, through the GL
// layer's colour masks (KgSetColor).
void KagSetColor(uint32_t rgb, uint8_t alpha);
// KagSetColor of the colour packed from floats 0 to 1: each channel and the
// alpha become v × 255 + 0.5 cut, kept within 0-255 (a NaN gives 0).
void KagSetColorF(float red, float green, float blue, float alpha);
// The alpha byte of KagSetColorF.
uint8_t KagAlphaByte(float alpha);
// Does nothing; the graphic model applies it to each light it switches off.
void KagNullElementOp(void* element);
