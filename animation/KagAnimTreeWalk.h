#pragma once
// Walks over an animation and its descendants for the library's own tree
// operations: each animation before its children, children in their order,
// null children skipped. The walks own nothing and change nothing themselves.

#include "animation/KagAnim.h"

// fn on the animation, then, when recursive, on every child's subtree in order.
template <class Fn>
void KagAnimForTree(KagAnim& anim, bool recursive, Fn fn) {
  fn(anim);
  if (!recursive) return;
  for (KagAnim* child : anim.children)
    if (child) KagAnimForTree(*child, true, fn);
}

// Some animation of the subtree (only this one unless recursive) passes the test.
template <class Test>
bool KagAnimAnyInTree(const KagAnim& anim, bool recursive, Test test) {
  if (test(anim)) return true;
  if (!recursive) return false;
  for (const KagAnim* child : anim.children)
    if (child && KagAnimAnyInTree(*child, true, test)) return true;
  return false;
}
