#pragma once
// The tolerance-band smoothing spline: a cubic Hermite spline with one knot
// per sample (value f_i, slope s_i at abscissa t_i, increasing) whose values
// stay within δ of their samples and which, within that band, minimises the
// bending energy plus λ Σ (f_i − y_i)². The unknowns are interleaved as
// x = (f_0, s_0, f_1, s_1, ...); the system matrix K (2n rows, bandwidth 4) is
// factorized once with KtBandSolver and then modified by rank-one updates as
// knots are fixed at an edge of the band or released from it.
//
// Knot states: 0 free, 1 fixed at the upper edge (f = y + δ), −1 fixed at the
// lower edge (f = y − δ).
//
// The fit works in one process-wide workspace sized by KtBandSplineAlloc and
// released by KtBandSplineFree; a fit or driver call given a series longer
// than the workspace grows it first. Fits never run at the same time or
// nested: single thread only. The driver writes its verbose output to
// standard output, flushed after each item; the self-check writes to
// standard error. Nothing here reports failure.

#include <cstdint>

// out = the four weights of a Hermite segment of length h at the fraction u:
// (2u³ − 3u² + 1, 1 − out[0], (u³ − 2u² + u) h, (u³ − u²) h).
void KtHermiteBasis(double* out, double h, double u);
// p0 w0 + p1 w1 + m0 w2 + m1 w3 (first slope, first value, second value, second slope).
double KtHermiteEvaluate(const double* weights, double m0, double p0, double p1, double m1);

// s = the slopes of the spline of least bending energy through the values f.
// One knot gets slope 0.
void KtSplineSlopes(int n, const double* t, const double* f, double* s);

// Fits the least-squares line y = a + b t (a and b are always written; with
// fewer than two distinct abscissae the line is flat through the mean). When
// every sample lies within δ of it, sets every state to 0, f_i on the line,
// s_i = b and answers 1; otherwise answers 0 and leaves states, f and s alone.
int KtLineFit(int n, const double* t, const double* y, int32_t* states, double* f, double* s, double& a, double& b,
              double delta);

// Normalises the residuals of y against the line a + b t into [−1, 1]:
// r_i = (y_i − a − b t_i − mid) / half, δ' = δ / half, and a start inside the
// narrowed band with its states (a residual beyond ±0.999 starts fixed at the
// edge nearer zero). r may be y. Requires: the residuals are not all equal.
void KtBandNormalize(int n, const double* y, int32_t* states, double* r, double* f, double& deltaOut, double& half,
                     double& mid, const double* t, double delta, double a, double b);
// Undoes KtBandNormalize on r and f, and scales the slopes back.
void KtBandDenormalize(int n, double* r, double* f, double* s, const double* t, double mid, double half, double a,
                       double b);

// The active-set fit. f, s and states hold a start inside the band and receive
// the result; before and after get the bending energy at the start and at the
// end. Answers the number of solve steps.
int KtBandSplineFit(int n, const double* t, const double* y, double* f, double* s, int32_t* states, double& before,
                    double& after, double delta, double lambda);

// The driver: a straight line when one fits within δ, else the normalised
// series fitted in overlapping windows of about `window` samples (below 1: one
// window), blended, and fitted once more as a whole. Answers the total number
// of solve steps (0 for a line). Verbose output: n, "L " for a line, the
// window count, each window's number, the steps and the final and start
// energies.
int KtBandSplineSmooth(int n, const double* t, const double* y, int32_t* states, double* f, double* s, int window,
                       int overlap, bool verbose, double delta, double lambda);

// Sizes the workspace for series of up to n samples (it never shrinks), and
// releases it.
void KtBandSplineAlloc(int n);
void KtBandSplineFree(int n);

// The workspace's system rows (four doubles each) and factor rows (five
// doubles each) of the last fit, for KtBandSplineCheck; null before any.
const double* const* KtBandSplineSystemRows();
const double* const* KtBandSplineFactorRows();

// Multiplies the factor F back and compares it, within the band, with K in
// which the rows and columns of fixed knot values are unit rows; each
// difference goes to KtBandSplineReport.
void KtBandSplineCheck(int rows, const int32_t* states, const double* const* F, const double* const* K);
// "\nToo big <difference> <i> <j>" and a newline on standard error when
// |difference| > 1e-9.
void KtBandSplineReport(int i, int j, double difference);
