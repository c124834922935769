#pragma once
// Walks over the trees of KaGenericBody without recursion, so that a chain of
// any depth needs no deep stack: one tree in pre-order, or two trees side by
// side. The walks hold pointers into the trees only while they run; they
// change nothing themselves.

#include <algorithm>
#include <utility>
#include <vector>

#include "model/KaGenericBody.h"

// Visits the body and its descendants in pre-order, children in order,
// without recursion (a deep chain needs no deep stack). Stops, answering
// false, when visit does.
template <class Visit>
bool KaVisitGenericBodyTree(const KaGenericBody& top, Visit visit) {
  std::vector<const KaGenericBody*> pending{&top};
  while (!pending.empty()) {
    const KaGenericBody* b = pending.back();
    pending.pop_back();
    if (!visit(*b)) return false;
    for (int i = b->childCount() - 1; i >= 0; --i) pending.push_back(b->child(i));
  }
  return true;
}

// Walks two trees side by side without recursion: the two tops, then child i
// of the one with child i of the other, in pre-order, as far as the shorter
// child list reaches. Stops, answering false, when visit does.
template <class Visit>
bool KaVisitBodyTreePairs(const KaGenericBody& a, const KaGenericBody& b, Visit visit) {
  std::vector<std::pair<const KaGenericBody*, const KaGenericBody*>> pending{{&a, &b}};
  while (!pending.empty()) {
    std::pair<const KaGenericBody*, const KaGenericBody*> top = pending.back();
    pending.pop_back();
    if (!visit(*top.first, *top.second)) return false;
    for (int i = std::min(top.first->childCount(), top.second->childCount()) - 1; i >= 0; --i)
      pending.emplace_back(top.first->child(i), top.second->child(i));
  }
  return true;
}
