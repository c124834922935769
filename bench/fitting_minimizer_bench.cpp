// Fits the synthetic chains of 5, 15 and 30 bones (three rotation records and
// three Fixed markers per bone, no bounds) with the minimiser's core (family
// B, BFGS, line search 1) and with NLopt's L-BFGS on the same objective and
// gradient, and prints for both the iterations (core: line searches; NLopt:
// its objective-and-gradient evaluations), the objective evaluations (core:
// the line searches' values and its gradient evaluations), iterations per
// second, milliseconds per fit and the final objective. Then the bounded
// known-answer fit: the core with its penalty bound against NLopt with a hard
// bound, and the difference in the bounded variable. For each chain also the
// milliseconds per fit at equal value: the core stopped after the fewest line
// searches that reach NLopt's final value, against NLopt's fit, best and
// median of interleaved rounds.
// Usage: fitting_minimizer_bench [fits per chain]

#include <nlopt.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "FittingBenchChain.h"
#include "fitting/KhpMarkerFitError.h"
#include "fitting/KhpMinimizer.h"
#include "fitting/KtActiveSet.h"

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The objective as NLopt sees it: the value, and twice the half gradient.
struct Problem {
  KpBone* root;
  KtActiveSet* set;
  double boundWeight;
  KtVectorN x;
  KtVectorN gradient;
  long evaluations = 0;
  // NLopt stopped on its evaluation limit in the last fit.
  bool limited = false;
};

double objective(unsigned n, const double* values, double* grad, void* data) {
  Problem& p = *static_cast<Problem*>(data);
  ++p.evaluations;
  p.x.setValues(values);
  if (!grad) return KhpMarkerFitErrorB(p.root, p.x, *p.set, nullptr, p.boundWeight, 0);
  double f = KhpMarkerFitErrorGradientB(p.root, p.x, *p.set, p.gradient, nullptr, p.boundWeight, 0);
  for (unsigned i = 0; i < n; ++i) grad[i] = 2 * p.gradient[i];
  return f;
}

// NLopt's L-BFGS from start; x receives the result, the answer is the value.
double fitWithNlopt(Problem& p, const KtVectorN& start, KtVectorN& x, const double* lower, const double* upper) {
  unsigned n = start.count;
  nlopt_opt opt = nlopt_create(NLOPT_LD_LBFGS, n);
  nlopt_set_min_objective(opt, objective, &p);
  nlopt_set_ftol_rel(opt, 1e-12);
  nlopt_set_xtol_rel(opt, 1e-8);
  nlopt_set_maxeval(opt, 20000);
  // Ten correction pairs, the usual L-BFGS memory; NLopt's own choice grows with n.
  nlopt_set_vector_storage(opt, 10);
  if (lower) nlopt_set_lower_bounds(opt, lower);
  if (upper) nlopt_set_upper_bounds(opt, upper);
  x = start;
  double f = 0;
  nlopt_result result = nlopt_optimize(opt, x.values, &f);
  if (result < 0) std::fprintf(stderr, "NLopt failed: %d\n", int(result));
  p.limited = result == NLOPT_MAXEVAL_REACHED;
  nlopt_destroy(opt);
  return f;
}

void configure(KhpMinimizer& m) {
  m.gradientTolerance = 1e-8;
  m.minStep = 1e-12;
  m.iterationLimit = 200;
  m.initialStep = 0.03;
  m.boundWeight = 2000;
  m.updateFormula = 1;
  m.lineSearchMethod = 1;
}

void printRow(const char* who, double iterations, double evaluations, double seconds, long fits, double f,
              bool limited = false) {
  std::printf("  %-14s %10.1f %12.1f %14.0f %10.3f   %.6g%s\n", who, iterations, evaluations,
              iterations / seconds * double(fits), seconds * 1e3 / double(fits), f,
              limited ? " (at its evaluation limit)" : "");
}

// Milliseconds per fit of `fits` fits from start, and the last final value.
double coreMs(KhpMinimizer& m, const KtVectorN& start, KtVectorN& x, long fits, double* f) {
  auto begin = std::chrono::steady_clock::now();
  for (long k = 0; k < fits; ++k) {
    x = start;
    *f = m.minimizeB(x, nullptr, 0);
  }
  return secondsSince(begin) * 1e3 / double(fits);
}

double nloptMs(Problem& p, const KtVectorN& start, KtVectorN& x, long fits, double* f) {
  auto begin = std::chrono::steady_clock::now();
  for (long k = 0; k < fits; ++k) *f = fitWithNlopt(p, start, x, nullptr, nullptr);
  return secondsSince(begin) * 1e3 / double(fits);
}

// The fewest line searches after which the core's value is at most target;
// 0 when even its own limit does not get there.
unsigned searchesToReach(KhpMinimizer& m, const KtVectorN& start, KtVectorN& x, double target, unsigned limit) {
  auto reaches = [&](unsigned searches) {
    m.iterationLimit = int(searches);
    x = start;
    return m.minimizeB(x, nullptr, 0) <= target;
  };
  if (!reaches(limit)) return 0;
  unsigned low = 0, high = limit;  // low fails, high reaches
  while (high - low > 1) {
    unsigned mid = (low + high) / 2;
    (reaches(mid) ? high : low) = mid;
  }
  return high;
}

const int kRounds = 5;

void bestAndMedian(std::vector<double> v, double* best, double* median) {
  std::sort(v.begin(), v.end());
  *best = v.front();
  *median = v[v.size() / 2];
}

void chains(long fits) {
  std::printf("Unbounded chains, %ld fits each (per fit: iterations, objective evaluations; iterations/s; ms)\n",
              fits);
  std::printf("  %-14s %10s %12s %14s %10s   %s\n", "", "iterations", "evaluations", "iterations/s", "ms/fit",
              "final objective");
  for (int bones : {5, 15, 30}) {
    KpBone* root = buildBenchChain(bones);
    KtActiveSet set(3 * bones);
    KpBone::prepareChain(root, set);
    uint32_t n = uint32_t(3 * bones);
    KtVectorN start(n), x(n);
    benchStart(start);
    std::printf(" %d bones, %u variables\n", bones, n);

    KhpMinimizer m(root, &set);
    configure(m);
    double f = 0;
    auto begin = std::chrono::steady_clock::now();
    for (long k = 0; k < fits; ++k) {
      x = start;
      f = m.minimizeB(x, nullptr, 0);
    }
    double seconds = secondsSince(begin);
    double coreFinal = f;
    // The line searches' values, and the gradient at the start and after every search.
    double evaluations = double(m.valueCount + m.searchCount) / double(fits) + 1;
    printRow("core", double(m.searchCount) / double(fits), evaluations, seconds, fits, f);

    Problem p{root, &set, 2000, KtVectorN(n), KtVectorN(n)};
    begin = std::chrono::steady_clock::now();
    for (long k = 0; k < fits; ++k) f = fitWithNlopt(p, start, x, nullptr, nullptr);
    seconds = secondsSince(begin);
    double nloptFinal = f;
    double each = double(p.evaluations) / double(fits);
    printRow("NLopt L-BFGS", each, each, seconds, fits, f, p.limited);

    // Equal value: the core stopped after the fewest searches that reach
    // NLopt's final value, against NLopt's whole fit; rounds interleaved.
    unsigned searches = searchesToReach(m, start, x, nloptFinal, 200);
    if (searches == 0) {
      std::printf("  equal value: the core does not reach NLopt's %.9g within 200 searches\n", nloptFinal);
    } else {
      std::vector<double> core, nlopt;
      double fc = 0, fn = 0;
      for (int r = 0; r < kRounds; ++r) {
        m.iterationLimit = int(searches);
        core.push_back(coreMs(m, start, x, fits, &fc));
        nlopt.push_back(nloptMs(p, start, x, fits, &fn));
      }
      double cb, cm, nb, nm;
      bestAndMedian(core, &cb, &cm);
      bestAndMedian(nlopt, &nb, &nm);
      std::printf("  to NLopt's final value %.9g (core: %u searches, %.9g; own limit: %.9g):\n", nloptFinal, searches,
                  fc, coreFinal);
      std::printf("    ms/fit best / median: core %.3f / %.3f, NLopt %.3f / %.3f; NLopt/core %.2f / %.2f\n", cb, cm,
                  nb, nm, nb / cb, nm / cm);
    }
    configure(m);

    KtActiveSet scratch;
    KpBone::unfoldAll(root, scratch);
    KpBone::deleteTree(root);
  }
}

// The known-answer fit: "B1" moved along X and Y and turned about Z, the turn
// bounded to [−0.2, 0.2].
void boundedFit() {
  KpBone* root = new KpBone("ReferenceSystemZero", "ReferenceSystemZero", KtPose(), nullptr, 0);
  KpBone* b1 = new KpBone("B1", "ReferenceSystemZero", KtPose(), root, 1);
  KtDoubleLinkedList records;
  records.append(new KtDofAxis(0, 0, 1));
  records.append(new KtDofAxis(0, 1, 2));
  records.append(new KtDofAxis(KtDofAxis::kRotate, 2, 3));
  b1->addDofs(records);
  const KtVector3d local[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  const KtVector3d measured[3] = {
      {1.1775825618903728, 0.279425538604203, 0}, {-0.17942553860420302, 0.6775825618903728, 0}, {0.3, -0.2, 1}};
  for (int i = 0; i < 3; ++i) (new KtMarkerRecord(i + 1, kMarkerFixed, local[i], b1))->measured = measured[i];
  root->buildEvaluationOrder();
  KtActiveSet set(3);
  KpBone::prepareChain(root, set);
  set.boundKind[2] = KtActiveSet::kBothBounds;
  set.lowerBound[2] = -0.2;
  set.upperBound[2] = 0.2;

  KhpMinimizer m(root, &set);
  configure(m);
  KtVectorN start(3), core(3), hard(3);
  core = start;
  double fCore = m.minimizeB(core, nullptr, 0);
  Problem p{root, &set, 2000, KtVectorN(3), KtVectorN(3)};
  const double lower[3] = {-HUGE_VAL, -HUGE_VAL, -0.2};
  const double upper[3] = {HUGE_VAL, HUGE_VAL, 0.2};
  double fNlopt = fitWithNlopt(p, start, hard, lower, upper);
  std::printf("Bounded known-answer fit, variable 3 within [-0.2, 0.2] (core: penalty weight 2000)\n");
  std::printf("  core          x = (%.7f, %.7f, %.7f)  objective %.8f  searches %u\n", core[0], core[1], core[2],
              fCore, m.searchCount);
  std::printf("  NLopt L-BFGS  x = (%.7f, %.7f, %.7f)  objective %.8f  evaluations %ld\n", hard[0], hard[1],
              hard[2], fNlopt, p.evaluations);
  std::printf("  bounded variable: core - NLopt = %.3g\n", core[2] - hard[2]);
  KtActiveSet scratch;
  KpBone::unfoldAll(root, scratch);
  KpBone::deleteTree(root);
}

}  // namespace

int main(int argc, char** argv) {
  long fits = argc > 1 ? std::atol(argv[1]) : 50;
  if (fits <= 0) {
    std::fprintf(stderr, "usage: fitting_minimizer_bench [fits per chain > 0]\n");
    return 1;
  }
  chains(fits);
  boundedFit();
  return 0;
}
