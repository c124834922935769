#pragma once
// Small numeric helpers kept beside the geometry types: angles from a sine and
// the sign of a cosine, number writers with a fixed precision (KtWriteFixed,
// the fixed-notation one and the exact float reader and writer of the text data
// files are in base/KtSStream.h), an integer hash, the
// interpolation of sub-frame positions and the frame rate of a timecode rate
// code. Stateless; nothing here reports on the message stack.

#include <iosfwd>

// asin of the sine clamped to [-1, 1] (a NaN passes through), mirrored to
// π − a when the cosine is negative: an angle in [−π/2, 3π/2].
double KtAngleFromSine(double sine, double cosine);
float KtAngleFromSineF(float sine, float cosine);

// Write the value with 16 (double) or 9 (float) significant digits, not in
// fixed notation; the stream's flags and precision are restored. Return the stream.
std::ostream& KtWriteDouble(std::ostream& out, double value);
std::ostream& KtWriteFloat(std::ostream& out, float value);

// The key modulo 31, negative for a negative key.
int KtIntHash31(int key);

// A position is a whole frame and a fraction of the way to the next one.
// Interpolates at t between (frameA, fractionA) and (frameB, fractionB).
// Requires: frameB is frameA or the frame after it.
void KtInterpolateFramePosition(int& frameOut, float& fractionOut, int frameA, int frameB, float fractionA,
                                float fractionB, float t);

// Frames per second of a timecode rate code (kKtRate23_976 ... kKtRate30); 0 for any other code.
float KtTimecodeRateFps(unsigned rateCode);
