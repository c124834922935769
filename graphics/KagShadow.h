#pragma once
// KagShadow is a graphic body's shadow data: its faces and their shared edges
// for drawing shadow volumes. The body owns it and deletes it with its clear.
// In this form it holds nothing.

class KagShadow {
public:
  KagShadow() = default;
  KagShadow(const KagShadow&) = delete;
  KagShadow& operator=(const KagShadow&) = delete;
};
