#pragma once
// Small numeric helpers kept beside the geometry types: angles from a sine and
// the sign of a cosine, number writers with a fixed precision (KtWriteFixed,
// the fixed-notation one, is in base/KtSStream.h), the float reader and writer
// of the text data files, an integer hash, the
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

// Reads a number in double precision into a float. A number outside the float
// range fails the stream like any unreadable number; value is written only on success.
bool KtReadFloat(std::istream& in, float& value);
// Writes value in the stream's notation and precision when that text reads back
// as the same float, otherwise with the 9 significant digits that always do;
// the stream's format is left as it was. Non-finite values are written as the
// stream writes them.
std::ostream& KtWriteFloatExact(std::ostream& out, float value);

// The key modulo 31, negative for a negative key.
int KtIntHash31(int key);

// A position is a whole frame and a fraction of the way to the next one.
// Interpolates at t between (frameA, fractionA) and (frameB, fractionB).
// Requires: frameB is frameA or the frame after it.
void KtInterpolateFramePosition(int& frameOut, float& fractionOut, int frameA, int frameB, float fractionA,
                                float fractionB, float t);

// Frames per second of a timecode rate code (kKtRate23_976 ... kKtRate30); 0 for any other code.
float KtTimecodeRateFps(unsigned rateCode);
