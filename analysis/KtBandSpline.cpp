#include "analysis/KtBandSpline.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "analysis_kit/KtBandSolver.h"
#include "analysis_kit/KtCheckedAlloc.h"

namespace {

// Entries of the rank-one vectors and multipliers below this are taken as 0.
const double kTiny = 1e-13;
// A rank-one modification smaller than this share of a pivot has faded out.
const double kFaded = 1e-18;

// The tridiagonal parts of K, one row per knot: value-value (diagonal, to the
// next value), value-slope (to the previous, own and next slope), slope-value
// negated (from the previous, own and next value) and slope-slope (diagonal,
// to the next slope; factorized in place as a tridiagonal LDLᵀ).
struct Parts {
  double* ffd;
  double* ffo;
  double* fs;
  double* sf;
  double* ssd;
  double* sso;
};

// The process-wide workspace; capacity is in knots.
struct Workspace {
  int capacity = 0;
  double* samples = nullptr;  // normalised samples
  double* prevValues = nullptr;
  int32_t* prevStates = nullptr;
  double* partData = nullptr;  // 10 doubles per knot
  Parts parts{};
  double* residuals = nullptr;
  double* systemData = nullptr;  // 4 doubles per unknown
  double* factorData = nullptr;  // 5 doubles per unknown
  double** system = nullptr;
  double** factor = nullptr;
};

Workspace ws;

template <typename T>
T* allocArray(size_t count) {
  return static_cast<T*>(KtCheckedAlloc(sizeof(T) * count));
}

void releaseWorkspace() {
  std::free(ws.samples);
  std::free(ws.prevValues);
  std::free(ws.prevStates);
  std::free(ws.partData);
  std::free(ws.residuals);
  std::free(ws.systemData);
  std::free(ws.factorData);
  std::free(ws.system);
  std::free(ws.factor);
  ws = Workspace();
}

void ensureWorkspace(int n) {
  if (n <= ws.capacity) return;
  releaseWorkspace();
  size_t k = size_t(n), rows = 2 * k;
  ws.capacity = n;
  ws.samples = allocArray<double>(k);
  ws.prevValues = allocArray<double>(k);
  ws.prevStates = allocArray<int32_t>(k);
  ws.partData = allocArray<double>(10 * k);
  ws.parts = Parts{ws.partData, ws.partData + k, ws.partData + 2 * k, ws.partData + 5 * k, ws.partData + 8 * k,
                   ws.partData + 9 * k};
  ws.residuals = allocArray<double>(k);
  ws.systemData = allocArray<double>(4 * rows);
  ws.factorData = allocArray<double>(5 * rows);
  ws.system = allocArray<double*>(rows);
  ws.factor = allocArray<double*>(rows);
  for (size_t r = 0; r < rows; ++r) {
    ws.system[r] = ws.systemData + 4 * r;
    ws.factor[r] = ws.factorData + 5 * r;
  }
}

// Band rows of K for n knots: the bending energy of every interval and λ on
// the value diagonal.
void assembleSystem(int n, const double* t, double lambda, double* const* k) {
  for (int r = 0; r < 2 * n; ++r) std::fill(k[r], k[r] + 4, 0.0);
  for (int i = 0; i + 1 < n; ++i) {
    double h = t[i + 1] - t[i];
    double a = 12 / (h * h * h), b = 6 / (h * h);
    int fi = 2 * i, si = fi + 1, fj = fi + 2, sj = fi + 3;
    k[fi][0] += a;
    k[fj][0] += a;
    k[fi][2] -= a;
    k[fi][1] += b;
    k[fi][3] += b;
    k[si][1] -= b;
    k[fj][1] -= b;
    k[si][0] += 4 / h;
    k[sj][0] += 4 / h;
    k[si][2] += 2 / h;
  }
  for (int i = 0; i < n; ++i) k[2 * i][0] += lambda;
}

// The tridiagonal parts for n knots, the slope-slope part factorized.
void buildParts(int n, const double* t, double lambda, const Parts& p) {
  std::fill(p.ffd, p.ffd + n, lambda);
  std::fill(p.ffo, p.ffo + n, 0.0);
  std::fill(p.fs, p.fs + 3 * n, 0.0);
  std::fill(p.ssd, p.ssd + n, 0.0);
  std::fill(p.sso, p.sso + n, 0.0);
  for (int i = 0; i + 1 < n; ++i) {
    double h = t[i + 1] - t[i];
    double a = 12 / (h * h * h), b = 6 / (h * h);
    p.ffd[i] += a;
    p.ffd[i + 1] += a;
    p.ffo[i] = -a;
    p.fs[3 * i + 1] += b;
    p.fs[3 * i + 2] = b;
    p.fs[3 * (i + 1)] = -b;
    p.fs[3 * (i + 1) + 1] -= b;
    p.ssd[i] += 4 / h;
    p.ssd[i + 1] += 4 / h;
    p.sso[i] = 2 / h;
  }
  for (int i = 0; i < n; ++i) {
    p.sf[3 * i] = i > 0 ? -p.fs[3 * (i - 1) + 2] : 0;
    p.sf[3 * i + 1] = -p.fs[3 * i + 1];
    p.sf[3 * i + 2] = i + 1 < n ? -p.fs[3 * (i + 1)] : 0;
  }
  for (int i = 0; i + 1 < n; ++i) {
    double l = p.sso[i] / p.ssd[i];
    p.ssd[i + 1] -= p.ssd[i] * l * l;
    p.sso[i] = l;
  }
}

// s = −K_ss⁻¹ K_sf f with the factorized parts; one knot gets slope 0.
void slopesFromValues(int n, const Parts& p, const double* f, double* s) {
  if (n < 2) {
    if (n == 1) s[0] = 0;
    return;
  }
  for (int i = 0; i < n; ++i) {
    double v = p.sf[3 * i + 1] * f[i];
    if (i > 0) v += p.sf[3 * i] * f[i - 1] - p.sso[i - 1] * s[i - 1];
    if (i + 1 < n) v += p.sf[3 * i + 2] * f[i + 1];
    s[i] = v;
  }
  for (int i = 0; i < n; ++i) s[i] /= p.ssd[i];
  for (int i = n - 2; i >= 0; --i) s[i] -= p.sso[i] * s[i + 1];
}

// r_i = (K x)_i − λ y_i on the value row of knot i.
double residual(int n, int i, const Parts& p, const double* f, const double* s, const double* y, double lambda) {
  double r = p.ffd[i] * f[i] + p.fs[3 * i + 1] * s[i] - lambda * y[i];
  if (i > 0) r += p.ffo[i - 1] * f[i - 1] + p.fs[3 * i] * s[i - 1];
  if (i + 1 < n) r += p.ffo[i] * f[i + 1] + p.fs[3 * i + 2] * s[i + 1];
  return r;
}

// fᵀ(K_ff f + K_fs s) − λ Σ f², from the residuals.
double energy(int n, const double* f, const double* y, const double* r, double lambda) {
  double e = 0;
  for (int i = 0; i < n; ++i) e += f[i] * (r[i] + lambda * y[i]) - lambda * f[i] * f[i];
  return e;
}

// L D Lᵀ += α z zᵀ on the rows from k down, z[0] = 1 at row k and z[1..3] on
// the rows that follow. The modification fades as it moves down the band;
// once what is left, α z zᵀ, lies below the rounding of the pivot it would
// change no stored value, and the walk to the last row stops there.
void rankOne(int rows, int k, double* const* F, double* z, double alpha) {
  while (k < rows) {
    double* row = F[k];
    int last = std::min(3, rows - 1 - k);
    double d = row[0], dn = d + alpha;
    if (std::fabs(alpha) * (1 + z[1] * z[1] + z[2] * z[2] + z[3] * z[3]) <= kFaded * std::fabs(d)) return;
    if (dn == 0) {
      // The modification made the matrix singular here: a zero pivot row.
      std::fill(row, row + 4, 0.0);
      return;
    }
    double zn[3] = {0, 0, 0};
    for (int j = 1; j <= last; ++j) {
      double l = row[j];
      row[j] = (d * l + alpha * z[j]) / dn;
      zn[j - 1] = l - z[j];
    }
    row[0] = dn;
    alpha = alpha * d / dn;
    int lead = -1;
    for (int j = 0; j < last; ++j) {
      if (std::fabs(zn[j]) >= kTiny) {
        lead = j;
        break;
      }
    }
    if (lead < 0) return;
    double v = zn[lead];
    z[0] = 1;
    for (int j = 1; j <= 3; ++j) z[j] = lead + j < last ? zn[lead + j] / v : 0;
    alpha *= v * v;
    k += lead + 1;
  }
}

// Passes the column of row r (pivot D, multipliers in row[1..3]) on to the
// rows below as α = sign D l_m², z from the first non-zero multiplier l_m.
void passColumn(int rows, int r, double* const* F, double sign) {
  double* row = F[r];
  int last = std::min(3, rows - 1 - r);
  for (int m = 1; m <= last; ++m) {
    if (row[m] == 0) continue;
    double z[4] = {1, 0, 0, 0};
    for (int j = 1; m + j <= last; ++j) z[j] = row[m + j] / row[m];
    rankOne(rows, r + m, F, z, sign * row[0] * row[m] * row[m]);
    return;
  }
}

// Knot i's value row becomes a unit row of the factor.
void fixKnot(int rows, int i, double* const* F) {
  int r = 2 * i;
  for (int k = std::max(0, r - 3); k < r; ++k) F[k][r - k] = 0;
  passColumn(rows, r, F, 1);
  double* row = F[r];
  row[0] = 1;
  row[1] = row[2] = row[3] = 0;
}

// Knot i's value row is rebuilt from K (its state already 0) and the rows above.
void releaseKnot(int rows, int i, const int32_t* states, double* const* F, const double* const* K) {
  int r = 2 * i;
  // K with the rows and columns of fixed values as unit rows; p <= q.
  auto a = [&](int p, int q) {
    bool fixedP = p % 2 == 0 && states[p / 2] != 0, fixedQ = q % 2 == 0 && states[q / 2] != 0;
    if (fixedP || fixedQ) return p == q ? 1.0 : 0.0;
    return K[p][q - p];
  };
  auto clean = [](double v) { return std::fabs(v) < kTiny ? 0.0 : v; };
  int first = std::max(0, r - 3);
  for (int c = first; c < r; ++c) {
    double v = a(c, r);
    for (int m = first; m < c; ++m) v -= F[m][0] * F[m][c - m] * F[m][r - m];
    F[c][r - c] = F[c][0] != 0 ? clean(v / F[c][0]) : 0;
  }
  double d = a(r, r);
  for (int m = first; m < r; ++m) d -= F[m][0] * F[m][r - m] * F[m][r - m];
  F[r][0] = d;
  int last = std::min(3, rows - 1 - r);
  for (int j = 1; j <= last; ++j) {
    int col = r + j;
    double v = a(r, col);
    for (int m = std::max(0, col - 3); m < r; ++m) v -= F[m][0] * F[m][r - m] * F[m][col - m];
    F[r][j] = d != 0 ? clean(v / d) : 0;
  }
  passColumn(rows, r, F, -1);
}

// Δ into element 4 of the factor rows: −r on free value rows, 0 elsewhere.
void solve(int n, const int32_t* states, const double* res, double* const* F) {
  int rows = 2 * n;
  for (int r = 0; r < rows; ++r) F[r][4] = r % 2 == 0 && states[r / 2] == 0 ? -res[r / 2] : 0;
  for (int r = 0; r < rows; ++r) {
    int last = std::min(3, rows - 1 - r);
    for (int j = 1; j <= last; ++j) F[r + j][4] -= F[r][j] * F[r][4];
  }
  for (int r = 0; r < rows; ++r) F[r][4] = F[r][0] != 0 ? F[r][4] / F[r][0] : 0;
  for (int r = rows - 1; r >= 0; --r) {
    int last = std::min(3, rows - 1 - r);
    for (int j = 1; j <= last; ++j) F[r][4] -= F[r][j] * F[r + j][4];
  }
}

// Window fit of the driver on normalised samples y (restored afterwards).
void fitWindow(int n, const double* t, double* y, int32_t* states, double* f, double* s, double delta,
               double lambda, int& steps) {
  double a, b;
  if (KtLineFit(n, t, y, states, f, s, a, b, delta)) return;
  double dn, half, mid, before, after;
  KtBandNormalize(n, y, states, y, f, dn, half, mid, t, delta, a, b);
  steps += KtBandSplineFit(n, t, y, f, s, states, before, after, dn, lambda);
  KtBandDenormalize(n, y, f, s, t, mid, half, a, b);
}

}  // namespace

void KtHermiteBasis(double* out, double h, double u) {
  double u2 = u * u, u3 = u2 * u;
  out[0] = 2 * u3 - 3 * u2 + 1;
  out[1] = 1 - out[0];
  out[2] = (u3 - 2 * u2 + u) * h;
  out[3] = (u3 - u2) * h;
}

double KtHermiteEvaluate(const double* w, double m0, double p0, double p1, double m1) {
  return p0 * w[0] + p1 * w[1] + m0 * w[2] + m1 * w[3];
}

void KtSplineSlopes(int n, const double* t, const double* f, double* s) {
  if (n <= 0) return;
  size_t k = size_t(n);
  double* data = allocArray<double>(10 * k);
  Parts p{data, data + k, data + 2 * k, data + 5 * k, data + 8 * k, data + 9 * k};
  buildParts(n, t, 0, p);
  slopesFromValues(n, p, f, s);
  std::free(data);
}

int KtLineFit(int n, const double* t, const double* y, int32_t* states, double* f, double* s, double& a, double& b,
              double delta) {
  double st = 0, stt = 0, sy = 0, sty = 0;
  for (int i = 0; i < n; ++i) {
    st += t[i];
    stt += t[i] * t[i];
    sy += y[i];
    sty += t[i] * y[i];
  }
  double d = n * stt - st * st;
  if (d != 0) {
    a = (stt * sy - st * sty) / d;
    b = (n * sty - st * sy) / d;
  } else {
    // No two distinct abscissae: the flat line through the mean.
    a = n > 0 ? sy / n : 0;
    b = 0;
  }
  double top = 0, bottom = 0;
  for (int i = 0; i < n; ++i) {
    double r = y[i] - a - b * t[i];
    top = std::max(top, r);
    bottom = std::min(bottom, r);
  }
  if (!(top <= delta && bottom >= -delta)) return 0;
  for (int i = 0; i < n; ++i) {
    states[i] = 0;
    f[i] = a + b * t[i];
    s[i] = b;
  }
  return 1;
}

void KtBandNormalize(int n, const double* y, int32_t* states, double* r, double* f, double& deltaOut, double& half,
                     double& mid, const double* t, double delta, double a, double b) {
  double top = 0, bottom = 0;
  for (int i = 0; i < n; ++i) {
    r[i] = y[i] - a - b * t[i];
    if (i == 0 || r[i] > top) top = r[i];
    if (i == 0 || r[i] < bottom) bottom = r[i];
  }
  mid = (top + bottom) / 2;
  half = (top - bottom) / 2;
  deltaOut = delta / half;
  for (int i = 0; i < n; ++i) {
    r[i] = (r[i] - mid) / half;
    if (r[i] > 0.999) {
      states[i] = -1;
      f[i] = r[i] - deltaOut;
    } else if (r[i] < -0.999) {
      states[i] = 1;
      f[i] = r[i] + deltaOut;
    } else {
      states[i] = 0;
      f[i] = (1 - deltaOut) * r[i];
    }
  }
}

void KtBandDenormalize(int n, double* r, double* f, double* s, const double* t, double mid, double half, double a,
                       double b) {
  for (int i = 0; i < n; ++i) {
    double line = b * t[i] + (mid + a);
    r[i] = half * r[i] + line;
    f[i] = half * f[i] + line;
    s[i] = half * s[i] + b;
  }
}

int KtBandSplineFit(int n, const double* t, const double* y, double* f, double* s, int32_t* states, double& before,
                    double& after, double delta, double lambda) {
  before = after = 0;
  if (n <= 0) return 0;
  ensureWorkspace(n);
  int rows = 2 * n;
  double* const* K = ws.system;
  double* const* F = ws.factor;
  const Parts& p = ws.parts;
  double* res = ws.residuals;

  assembleSystem(n, t, lambda, K);
  KtBandSolver(rows, 4, K, F);
  for (int i = 0; i < n; ++i)
    if (states[i] != 0) fixKnot(rows, i, F);
  buildParts(n, t, lambda, p);
  slopesFromValues(n, p, f, s);
  for (int i = 0; i < n; ++i) res[i] = residual(n, i, p, f, s, y, lambda);
  before = energy(n, f, y, res, lambda);

  // A strictly convex programme ends long before this; the bound only keeps
  // rounding from cycling the active set forever.
  const long maxSteps = 20L * n + 1000;
  int steps = 0;
  for (;;) {
    solve(n, states, res, F);
    double alpha = 1;
    int block = -1, edge = 0;
    for (int i = 0; i < n; ++i) {
      if (states[i] != 0) continue;
      double df = F[2 * i][4], next = f[i] + df;
      double limit;
      if (next > y[i] + delta + kTiny) {
        limit = (y[i] + delta - f[i]) / df;
        if (limit < alpha) alpha = limit, block = i, edge = 1;
      } else if (next < y[i] - delta - kTiny) {
        limit = (y[i] - delta - f[i]) / df;
        if (limit < alpha) alpha = limit, block = i, edge = -1;
      }
    }
    if (alpha < 0) alpha = 0;
    for (int i = 0; i < n; ++i) {
      f[i] += alpha * F[2 * i][4];
      s[i] += alpha * F[2 * i + 1][4];
    }
    if (block >= 0) {
      states[block] = edge;
      f[block] = y[block] + edge * delta;
      fixKnot(rows, block, F);
    }
    for (int i = 0; i < n; ++i)
      if (states[i] == 0) res[i] = residual(n, i, p, f, s, y, lambda);
    ++steps;
    if (block >= 0 && steps < maxSteps) continue;

    for (int i = 0; i < n; ++i) res[i] = residual(n, i, p, f, s, y, lambda);
    after = energy(n, f, y, res, lambda);
    bool released = false;
    for (int i = 0; i < n; ++i) {
      if ((states[i] == 1 && res[i] > kTiny) || (states[i] == -1 && res[i] < -kTiny)) {
        states[i] = 0;
        releaseKnot(rows, i, states, F, K);
        released = true;
      }
    }
    if (!released || steps >= maxSteps) return steps;
  }
}

int KtBandSplineSmooth(int n, const double* t, const double* y, int32_t* states, double* f, double* s, int window,
                       int overlap, bool verbose, double delta, double lambda) {
  std::ostream& out = std::cout;
  if (verbose) out << n << ' ' << std::flush;
  double a, b;
  if (KtLineFit(n, t, y, states, f, s, a, b, delta)) {
    if (verbose) out << "L " << std::flush;
    return 0;
  }
  ensureWorkspace(n);
  double* samples = ws.samples;
  double dn, half, mid;
  KtBandNormalize(n, y, states, samples, f, dn, half, mid, t, delta, a, b);

  int m = window >= 1 ? (n - 1) / window : 0;
  if (m > 0 && verbose) out << m + 1 << ' ' << std::flush;
  int base = n / (m + 1), rest = n % (m + 1);
  int o = m == 0 ? 0 : std::max(0, base > overlap ? overlap : base - 1);
  int steps = 0, start = 0;
  for (int k = 0; k <= m; ++k) {
    int length = base + (k < rest ? 1 : 0);
    int span = m == 0 ? n : length + o + (k > 0 && k < m ? o : 0);
    if (verbose) out << k + 1 << ' ' << std::flush;
    fitWindow(span, t + start, samples + start, states + start, f + start, s + start, dn, lambda, steps);
    if (k > 0) {
      for (int j = 1; j <= 2 * o; ++j) {
        int i = start + j - 1;
        if (ws.prevStates[j - 1] != 0 && ws.prevStates[j - 1] == states[i]) {
          f[i] = samples[i] + states[i] * dn;
        } else {
          double w = double(j) / (2 * o + 1);
          states[i] = 0;
          f[i] = w * ws.prevValues[j - 1] + (1 - w) * f[i];
        }
      }
    }
    if (k < m) {
      int from = start + span - 2 * o;
      std::copy(f + from, f + from + 2 * o, ws.prevValues);
      std::copy(states + from, states + from + 2 * o, ws.prevStates);
    }
    start += span - 2 * o;
  }

  double before, after;
  steps += KtBandSplineFit(n, t, samples, f, s, states, before, after, dn, lambda);
  KtBandDenormalize(n, samples, f, s, t, mid, half, a, b);
  if (verbose) out << steps << ' ' << after * half * half << '(' << before * half * half << ") " << std::flush;
  return steps;
}

void KtBandSplineAlloc(int n) { ensureWorkspace(n); }

void KtBandSplineFree(int) { releaseWorkspace(); }

const double* const* KtBandSplineSystemRows() { return ws.system; }

const double* const* KtBandSplineFactorRows() { return ws.factor; }

void KtBandSplineCheck(int rows, const int32_t* states, const double* const* F, const double* const* K) {
  auto fixed = [&](int r) { return r % 2 == 0 && states[r / 2] != 0; };
  for (int i = 0; i < rows; ++i) {
    for (int j = i; j < std::min(i + 4, rows); ++j) {
      double sum = 0;
      for (int m = std::max(0, j - 3); m <= i; ++m) {
        double li = m == i ? 1 : F[m][i - m];
        double lj = m == j ? 1 : F[m][j - m];
        sum += F[m][0] * li * lj;
      }
      double expected = fixed(i) || fixed(j) ? (i == j ? 1 : 0) : K[i][j - i];
      KtBandSplineReport(i, j, sum - expected);
    }
  }
}

void KtBandSplineReport(int i, int j, double difference) {
  if (std::fabs(difference) > 1e-9) std::cerr << "\nToo big " << difference << ' ' << i << ' ' << j << '\n';
}
