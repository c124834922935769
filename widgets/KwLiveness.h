#pragma once
// KwLiveness tells code that runs a callback whether the object it belongs to
// survived the callback. A callback script may destroy its own widget, an
// ancestor or the whole widget tree, and with it the object whose member
// function is still running; that function takes a guard before the call and
// returns at once when the guard says the owner is gone.
//
// An object holds one KwLiveness as a member; the member's destructor marks
// every outstanding guard dead. Guards share one small flag with it and may
// outlive it. An owner that keeps its C++ object but loses its widget tree
// calls markDead (every guard taken so far then answers false) and renew
// before it builds a new tree.
//
//   KwLiveness::Guard guard = liveness_.guard();
//   runCallback();
//   if (!guard.alive()) return;

#include <memory>

class KwLiveness {
public:
  class Guard {
  public:
    bool alive() const { return *alive_; }

  private:
    friend class KwLiveness;
    explicit Guard(std::shared_ptr<const bool> alive) : alive_(std::move(alive)) {}
    std::shared_ptr<const bool> alive_;
  };

  KwLiveness() : alive_(std::make_shared<bool>(true)) {}
  ~KwLiveness() { *alive_ = false; }
  KwLiveness(const KwLiveness&) = delete;
  KwLiveness& operator=(const KwLiveness&) = delete;

  Guard guard() const { return Guard(alive_); }
  // Every guard taken so far answers false from now on.
  void markDead() { *alive_ = false; }
  // A fresh flag for the guards taken from now on; earlier guards keep theirs.
  void renew() {
    *alive_ = false;
    alive_ = std::make_shared<bool>(true);
  }

private:
  std::shared_ptr<bool> alive_;
};
