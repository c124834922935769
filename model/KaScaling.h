#pragma once
// KaScaling holds the body scalings of one graphic model, indexed by body id.
// The scaling set of the shell makes one per "Scaling" member and deletes it
// with the member. In this form it stores no body scalings and reads and writes
// no file; it owns nothing and never fails.

class KaScaling {
public:
  // An empty scaling.
  KaScaling();
  ~KaScaling();
  KaScaling(const KaScaling&) = delete;
  KaScaling& operator=(const KaScaling&) = delete;
};
