#pragma once
// The arrow glyph that marks axes, and the small drawing pieces it is built
// from. An arrow runs from its foot along its direction; its shaft is either a
// line or a square tube of half width h with a cap at the foot, and its head a
// four-sided pyramid whose base is four times as wide as the tube. A label is
// drawn in white at the label position through hook 1 of the GL call layer.
// Everything is drawn in immediate mode on the current context.

// The description of one arrow.
struct KgArrow {
  float length = 0;                  // kept for the caller; the direction gives the drawn length
  float position[3] = {0, 0, 0};     // the foot
  float labelPosition[3] = {0, 0, 0};
  float halfWidth = 0;
  const char* label = nullptr;       // null for none
  int head = 0;                      // non-zero: draw the head
  int lineWidth = 0;                 // above 0: a line shaft of this width; else a solid shaft
  float direction[3] = {0, 0, 0};    // from the foot to the tip
};

void KgDrawArrow(const KgArrow& arrow);
// One polygon a, b, c with the unit normal of the side from which a, b, c run
// counter-clockwise, (c - b) × (a - b) normalised.
void KgDrawTriangle(const float a[3], const float b[3], const float c[3]);
// out = in divided by its length; a zero vector is copied as it is.
void KgNormalize3(const float in[3], float out[3]);
