#pragma once
// A range finder answers, per animation, whether it has a motion, which frame
// with data lies before or after a frame, and which is its last frame. The
// searches built on those four answers combine them over an animation and all
// its descendants (its tree), a child's frame c standing at c + its frame
// offset in its parent, and never before the parent's first frame. A different
// finder changes every search. Finders hold no data; one serves any number of
// animations and calls.
//
// Frame numbers are signed 32-bit; -1 means no frame in every argument and
// result. A walk that reaches -1 stays there. The direction of a nearest-frame
// search picks between two equally distant frames: 0 the later, 1 the earlier;
// any other value there writes "Invalid search direction.\n" to standard error
// and aborts.

#include <map>
#include <utility>

class KagAnim;

class KagRangeFinder {
public:
  virtual ~KagRangeFinder() = default;

  virtual bool hasMotion(const KagAnim* animation) const = 0;
  // The nearest frame with data strictly before (after) f, or -1.
  virtual int previousFrame(const KagAnim* animation, int f) const = 0;
  virtual int nextFrame(const KagAnim* animation, int f) const = 0;
  virtual int lastFrame(const KagAnim* animation) const = 0;

  // ---- one animation ----
  // f has data (never -1).
  bool hasFrame(const KagAnim* animation, int f) const;
  // The frame n steps of nextFrame after f; f itself for n <= 0 or f = -1.
  int stepFrames(const KagAnim* animation, int f, int n) const;
  // f when it has data, else the nearer of the frames with data around it.
  int nearestFrame(const KagAnim* animation, int f, int direction) const;

  // ---- the tree, in the animation's numbering ----
  int previousFrameInTree(const KagAnim* animation, int f) const;
  // From below the first frame (-1 too) the search starts just before it.
  int nextFrameInTree(const KagAnim* animation, int f) const;
  bool hasFrameInTree(const KagAnim* animation, int f) const;
  // n > 0: n steps of nextFrameInTree; n <= 0: f when some animation of the
  // tree has data at f, else -1.
  int stepFramesInTree(const KagAnim* animation, int f, int n) const;
  int firstFrameInTree(const KagAnim* animation) const;
  // -1 without frames; else the largest of the own last frame (0 without a
  // motion) and the children's last frames shifted by their offsets.
  int lastFrameInTree(const KagAnim* animation) const;
  // Frames with data anywhere in the tree from max(from, first frame) to `to`.
  int countFramesInTree(const KagAnim* animation, int from, int to) const;
  int nearestFrameInTree(const KagAnim* animation, int f, int direction) const;
  // Enters (first, last) frame with data for the animation and every
  // descendant, each in its own numbering and spanning its subtree; an entry
  // already in the table is kept.
  void collectFrameRanges(std::map<KagAnim*, std::pair<int, int>>& table, KagAnim* animation) const;

  // The same searches for an animation given by reference.
  bool hasFrame(const KagAnim& a, int f) const { return hasFrame(&a, f); }
  int stepFrames(const KagAnim& a, int f, int n) const { return stepFrames(&a, f, n); }
  int nearestFrame(const KagAnim& a, int f, int direction) const { return nearestFrame(&a, f, direction); }
  int previousFrameInTree(const KagAnim& a, int f) const { return previousFrameInTree(&a, f); }
  int nextFrameInTree(const KagAnim& a, int f) const { return nextFrameInTree(&a, f); }
  bool hasFrameInTree(const KagAnim& a, int f) const { return hasFrameInTree(&a, f); }
  int stepFramesInTree(const KagAnim& a, int f, int n) const { return stepFramesInTree(&a, f, n); }
  int firstFrameInTree(const KagAnim& a) const { return firstFrameInTree(&a); }
  int lastFrameInTree(const KagAnim& a) const { return lastFrameInTree(&a); }
  int countFramesInTree(const KagAnim& a, int from, int to) const { return countFramesInTree(&a, from, to); }
  int nearestFrameInTree(const KagAnim& a, int f, int direction) const { return nearestFrameInTree(&a, f, direction); }
  void collectFrameRanges(std::map<KagAnim*, std::pair<int, int>>& table, KagAnim& a) const {
    collectFrameRanges(table, &a);
  }
};

// Answers from the animation itself: its motion, its frame index
// (KagAnim::previousFrameWithData, nextFrameWithData) and the index size as
// last frame (0 without a motion or frames).
class KagDefaultRangeFinder : public KagRangeFinder {
public:
  bool hasMotion(const KagAnim* animation) const override;
  int previousFrame(const KagAnim* animation, int f) const override;
  int nextFrame(const KagAnim* animation, int f) const override;
  int lastFrame(const KagAnim* animation) const override;
};
