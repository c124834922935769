#pragma once
// Smooths the image track of every marker in every camera of a blob frame set
// over frames first..last with the tolerance-band spline (KtBandSpline.h),
// fills the frames where a camera lost the marker with generated blobs
// (measured 0, one pixel, a weight that falls with the distance in frames
// from the nearest measured frame) and moves the measured blobs onto the
// track. A generated blob is appended behind its camera's blobs, growing the
// array, and assigned to its marker. Uses the spline's process-wide
// workspace: single thread, never nested in a spline fit. Output to standard
// output, flushed after each item: with verbose the marker and camera
// numbers, sample counts and the spline driver's lines, else one "." per
// camera. A range outside the set's frames does nothing.

#include "analysis/KtBlobFrameSet.h"

// Modes: 1 fill gaps, 2 fill gaps and move blobs, 3 move blobs, others
// nothing. window, overlap, verbose, δ and λ go to KtBandSplineSmooth; decay
// is in frames.
void KtSmoothBlobTracks(KtBlobFrameSet& set, int mode, int first, int last, int window, int overlap, bool verbose,
                        double delta, double lambda, double decay);
