#pragma once
// The process-wide picker, and the unlit drawing colours and the do-nothing
// element operation that the graphics code shares with the model animation.
//
// KagPicker tells which bodies lie under a window point through GL selection:
// beginPick switches GL to selection mode under a pick matrix, the caller
// draws the scene as usual, and endPick reads the hits back. Every body drawn
// in between gets a pick record (addBody), whose index is the GL selection
// name the body is drawn under; hits() then lists the records that were hit
// with the depth of their nearest hit. A pick is in progress while the picker
// holds a select buffer, exactly from beginPick to endPick; the drawing code
// asks isPicking() to leave out what a pick must not draw.
//
// Each pick starts again at record 0, so the records of one pick are reused by
// the next. Hit names that name no record of the pick are ignored. The picker
// owns its records, its owner cells and the select buffer, not the bodies or
// drawables they point to. It needs the current GL context of the drawing thread.

#include <cfloat>
#include <cstdint>

#include "base/KtArray.h"
#include "base/KtDoubleLinkedList.h"

class KagBody;
class KagDrawable;

// One pick record: the drawable that owned the body when it was drawn, the
// body, and the depth of its nearest hit, 0 to 1 (FLT_MAX until a hit sets it).
struct KagPickAnimBody {
  KagDrawable* owner = nullptr;
  KagBody* body = nullptr;
  float depth = FLT_MAX;
};

class KagPicker {
public:
  // Records at construction, and the step by which they grow when all are used.
  static constexpr int kInitialRecords = 250;
  static constexpr int kRecordGrowth = 25;

  KagPicker();
  ~KagPicker();
  KagPicker(const KagPicker&) = delete;
  KagPicker& operator=(const KagPicker&) = delete;

  // The one picker of the process.
  static KagPicker& instance();

  // Entries of the select buffer of every pick (50000 at start); a pick whose
  // hits need more reports none. Sizes below 1 are refused (false).
  static int selectBufferSize();
  static bool setSelectBufferSize(int entries);

  // Starts a pick at the window point (GL window coordinates, origin bottom
  // left): saves the projection, enters GL selection mode with the pick box
  // around the point over the saved projection, and leaves the model-view
  // stack current. The used count goes back to 0. Nothing while a pick is in progress.
  void beginPick(float x, float y);
  // Back to render mode with the saved projection restored; the hits of the
  // pick are read: each record named by a hit gets its flag and the depth of
  // the last hit record naming it (zmin / 2^32). The records shrink to the
  // used count. Nothing when no pick is in progress.
  void endPick();
  // Reads n hit records of a select buffer of that many entries (endPick
  // hands over its own): the flags are cleared, then each record that a hit
  // names gets its flag and the hit's depth. Names that are no record of the
  // pick (below the used count) are ignored; the walk stays inside the buffer.
  void readHits(const uint32_t* buffer, int64_t entries, int n);
  // The records hit by the last pick, in record order.
  KtArray<KagPickAnimBody> hits() const;
  // Records hit by the last pick.
  int hitCount() const { return hitCount_; }
  bool isHit(int i) const { return i >= 0 && i < hitFlags_.count() && hitFlags_[i] != 0; }
  // The pick box around the point, in pixels (4 × 4 at start).
  void setPickBoxSize(float width, float height);
  float pickBoxWidth() const { return boxWidth_; }
  float pickBoxHeight() const { return boxHeight_; }
  // The projection as it was when the last pick began (GL order).
  const float* savedProjection() const { return savedProjection_; }

  // Whether a pick is in progress.
  bool isPicking() const { return selectBuffer_ != nullptr; }
  // Appends a record {current owner, body, FLT_MAX} and returns its index, the
  // name to load for the body. Records grow by kRecordGrowth when all are used.
  int addBody(KagBody* body);
  // The owner stack: the drawable whose bodies are drawn next goes on top
  // before they are drawn and comes off afterwards. The current owner is
  // the top one, null when the stack is empty.
  void pushOwner(KagDrawable* owner);
  void popOwner();
  KagDrawable* currentOwner() const;

  int usedCount() const { return used_; }
  // The capacity: records handed out or ready to be.
  int recordCount() const { return records_.count(); }
  const KagPickAnimBody& record(int i) const { return records_[i]; }

private:
  float boxWidth_ = 4.0f;
  float boxHeight_ = 4.0f;
  KtDoubleLinkedList owners_;
  KtDArray<KagPickAnimBody> records_;
  KtDArray<int> hitFlags_;
  int used_ = 0;
  int hitCount_ = 0;
  float savedProjection_[16] = {};
  uint32_t* selectBuffer_ = nullptr;
  int selectBufferEntries_ = 0;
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
