/*
 * Builds every frame search on a finder's four per-animation answers. Single-animation searches
 * call them directly. Tree searches recurse into children, shift each child's result by its frame
 * offset into the parent's numbering, and keep the closest result not before the parent's first
 * frame. Frame arithmetic goes through addFrames, so offsets near the int limits clamp instead of
 * wrapping. KagDefaultRangeFinder supplies the answers from the animation's own frame index.
 */
#include "animation/KagRangeFinder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "animation/KagAnim.h"

namespace {

// a + b, kept within the int range.
int addFrames(int64_t a, int64_t b) {
  int64_t s = a + b;
  // e.g. INT_MAX + 1 stays INT_MAX instead of wrapping to INT_MIN.
  return int(std::clamp<int64_t>(s, INT_MIN, INT_MAX));
}

// Picks between p and n (both frames, p < f < n) for f; equal distances go by direction.
int pickNearest(int f, int p, int n, int direction) {
  // Distances are taken in 64 bits so frames far apart cannot overflow; f = 10, p = 7, n = 13 ties
  // at 3, and the direction decides.
  int64_t before = int64_t(f) - p, after = int64_t(n) - f;
  if (before == after) {
    if (direction == 0) return n;
    if (direction == 1) return p;
    std::fputs("Invalid search direction.\n", stderr);
    std::abort();
  }
  return before < after ? p : n;
}

}  // namespace

// f has data exactly when the next frame after f - 1 is f itself.
bool KagRangeFinder::hasFrame(const KagAnim* a, int f) const { return f != -1 && nextFrame(a, addFrames(f, -1)) == f; }

int KagRangeFinder::stepFrames(const KagAnim* a, int f, int n) const {
  for (int i = 0; i < n && f != -1; ++i) f = nextFrame(a, f);
  return f;
}

int KagRangeFinder::nearestFrame(const KagAnim* a, int f, int direction) const {
  if (hasFrame(a, f)) return f;
  int p = previousFrame(a, f), n = nextFrame(a, f);
  if (n == -1) return p;
  if (p == -1) return n;
  return pickNearest(f, p, n, direction);
}

int KagRangeFinder::previousFrameInTree(const KagAnim* a, int f) const {
  int best = previousFrame(a, f);
  for (const KagAnim* child : a->children) {
    if (!child) continue;
    // f is moved into the child's numbering before the search: with offset 5, parent frame 12 is
    // child frame 7.
    int c = previousFrameInTree(child, addFrames(f, -int64_t(child->frameOffset)));
    if (c == -1) continue;
    int g = addFrames(c, child->frameOffset);
    if (g < a->firstFrame) continue;
    if (best == -1 || g > best) best = g;
  }
  return best;
}

int KagRangeFinder::nextFrameInTree(const KagAnim* a, int f) const {
  // Lifting f to just before the first frame lets a frame at the first frame itself still be
  // found.
  if (f < a->firstFrame) f = addFrames(a->firstFrame, -1);
  int best = nextFrame(a, f);
  for (const KagAnim* child : a->children) {
    if (!child) continue;
    int c = nextFrameInTree(child, addFrames(f, -int64_t(child->frameOffset)));
    if (c == -1) continue;
    int g = addFrames(c, child->frameOffset);
    if (g < a->firstFrame) continue;
    if (best == -1 || g < best) best = g;
  }
  return best;
}

bool KagRangeFinder::hasFrameInTree(const KagAnim* a, int f) const {
  return f != -1 && nextFrameInTree(a, addFrames(f, -1)) == f;
}

int KagRangeFinder::stepFramesInTree(const KagAnim* a, int f, int n) const {
  if (f == -1) return -1;
  if (n <= 0) return hasFrameInTree(a, f) ? f : -1;
  for (int i = 0; i < n && f != -1; ++i) f = nextFrameInTree(a, f);
  return f;
}

int KagRangeFinder::firstFrameInTree(const KagAnim* a) const {
  return nextFrameInTree(a, addFrames(a->firstFrame, -1));
}

int KagRangeFinder::lastFrameInTree(const KagAnim* a) const {
  if (firstFrameInTree(a) == -1) return -1;
  // Without a motion the start is 0, so a child's last frame 4 at offset -10 (that is, -6) still
  // gives 0.
  int last = hasMotion(a) ? lastFrame(a) : 0;
  for (const KagAnim* child : a->children)
    if (child && firstFrameInTree(child) != -1)
      last = std::max(last, addFrames(lastFrameInTree(child), child->frameOffset));
  return last;
}

int KagRangeFinder::countFramesInTree(const KagAnim* a, int from, int to) const {
  if (to == -1 || from == -1 || firstFrameInTree(a) == -1) return 0;
  // The walk starts one before max(from, first frame) so that frame itself is counted; from 3 to 5
  // with data at 3, 4 and 5 counts 3.
  int s = addFrames(std::max(from, a->firstFrame), -1);
  if (to <= s) return 0;
  int count = 0;
  for (;;) {
    int x = nextFrameInTree(a, s);
    if (x == -1 || x > to) break;
    ++count;
    if (x >= to) break;
    s = x;
  }
  return count;
}

int KagRangeFinder::nearestFrameInTree(const KagAnim* a, int f, int direction) const {
  if (hasFrameInTree(a, f)) return f;
  int p = previousFrameInTree(a, f), n = nextFrameInTree(a, f);
  if (n == -1) return p;
  if (p == -1) return n;
  return pickNearest(f, p, n, direction);
}

void KagRangeFinder::collectFrameRanges(std::map<KagAnim*, std::pair<int, int>>& table, KagAnim* a) const {
  int first = nextFrame(a, addFrames(a->firstFrame, -1));
  int last = lastFrame(a);
  for (KagAnim* child : a->children) {
    if (!child) continue;
    collectFrameRanges(table, child);
    // The recursion has just entered the child, so this lookup finds its entry.
    std::pair<int, int>& range = table[child];
    // A child subtree without data (first -1) leaves the range unchanged.
    if (range.first == -1) continue;
    int cf = addFrames(range.first, child->frameOffset), cl = addFrames(range.second, child->frameOffset);
    if (first == -1) {
      first = cf;
      last = cl;
    } else {
      first = std::min(first, cf);
      last = std::max(last, cl);
    }
  }
  table.emplace(a, std::make_pair(first, last));
}

bool KagDefaultRangeFinder::hasMotion(const KagAnim* a) const { return a->hasMotion(); }

int KagDefaultRangeFinder::previousFrame(const KagAnim* a, int f) const { return a->previousFrameWithData(f); }

int KagDefaultRangeFinder::nextFrame(const KagAnim* a, int f) const { return a->nextFrameWithData(f); }

int KagDefaultRangeFinder::lastFrame(const KagAnim* a) const { return a->frameIndexSize(); }
