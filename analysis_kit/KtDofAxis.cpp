/*
 * Implements the degree-of-freedom axis. Construction picks a unit direction from the axis index.
 * Every path that changes var (the constructors with terms, assignment and setExpression) frees
 * the arrays before copyArrays rebuilds them, so the arrays always follow var. KtLinearExpr
 * evaluates the expression against a vector of system values, and the dump functions print one
 * axis or a chain of them.
 */
#include "analysis_kit/KtDofAxis.h"

#include <algorithm>
#include <ostream>

#include "analysis_kit/KtVectorN.h"
#include "base/KtDoubleLinkedList.h"

namespace {

KtVector3d unitOfAxis(int32_t axis) {
  switch (axis) {
    case 0: return KtVector3d(1, 0, 0);
    case 1: return KtVector3d(0, 1, 0);
    case 2: return KtVector3d(0, 0, 1);
    default: return KtVector3d(0, 0, 0);
  }
}

}  // namespace

KtDofAxis::KtDofAxis()
    : tag(kTag), kind(0), axis(0), var(0), direction(1, 0, 0), moment(0, 0, 0), jointPosition(0, 0, 0) {}

KtDofAxis::KtDofAxis(int32_t k, int32_t a, int32_t v)
    : tag(kTag), kind(k), axis(a), var(v), direction(unitOfAxis(a)), moment(0, 0, 0), jointPosition(0, 0, 0) {}

KtDofAxis::KtDofAxis(int32_t k, int32_t a, int32_t v, const uint32_t* ids, const double* coeffs)
    : KtDofAxis(k, a, v) {
  copyArrays(ids, coeffs);
}

// Delegating to the default constructor sets both arrays to null first, so the freeArrays inside
// assignment has nothing to delete.
KtDofAxis::KtDofAxis(const KtDofAxis& other) : KtDofAxis() { *this = other; }

KtDofAxis& KtDofAxis::operator=(const KtDofAxis& other) {
  if (this == &other) return *this;
  freeArrays();
  kind = other.kind;
  axis = other.axis;
  var = other.var;
  direction = other.direction;
  moment = other.moment;
  jointPosition = other.jointPosition;
  // The next link is copied as a plain pointer, so the copy points into the same chain as its
  // source.
  next = other.next;
  copyArrays(other.termIds, other.coefficients);
  return *this;
}

KtDofAxis::~KtDofAxis() {
  freeArrays();
  // Volatile, so the store outlives the end of the object's lifetime.
  *static_cast<volatile uint32_t*>(&tag) = 0;
}

void KtDofAxis::setExpression(int32_t v, const uint32_t* ids, const double* coeffs) {
  freeArrays();
  var = v;
  copyArrays(ids, coeffs);
}

void KtDofAxis::setVariable(int32_t v) {
  freeArrays();
  var = v;
}

void KtDofAxis::freeArrays() {
  delete[] termIds;
  delete[] coefficients;
  termIds = nullptr;
  coefficients = nullptr;
}

// Copies what var implies of the given arrays; an absent source array stays absent.
void KtDofAxis::copyArrays(const uint32_t* ids, const double* coeffs) {
  // Example: var = −3 gives 2 terms, so three coefficients (the constant first) and two ids; var =
  // −1 gives the constant alone, and var >= 0 gives nothing.
  if (var >= 0) return;
  int64_t terms = termCount();
  if (coeffs) {
    coefficients = new double[terms + 1];
    std::copy(coeffs, coeffs + terms + 1, coefficients);
  }
  if (terms > 0 && ids) {
    termIds = new uint32_t[terms];
    std::copy(ids, ids + terms, termIds);
  }
}

double KtLinearExpr(const KtDofAxis& axis, const KtVectorN& x) {
  double sum = axis.constant();
  // With either array absent, only the constant counts.
  if (!axis.termIds || !axis.coefficients) return sum;
  for (int64_t i = 1, n = axis.termCount(); i <= n; ++i) {
    // Term ids are 1-based into x, so id 1 reads x.values[0]; coefficient i pairs with id i − 1
    // because coefficients[0] holds the constant.
    uint32_t id = axis.termIds[i - 1];
    if (id >= 1 && id <= x.count) sum += axis.coefficients[i] * x.values[id - 1];
  }
  return sum;
}

std::ostream& KtDofAxisDump(const KtDofAxis& axis, std::ostream& out) {
  out << (axis.kind == KtDofAxis::kRotate ? "Rotate   " : "Translate") << "  "
      << (axis.axis == 0 ? "XAxis" : axis.axis == 1 ? "YAxis" : "ZAxis") << "  " << axis.var;
  if (axis.var < 0) out << std::endl << axis.constant();
  if (axis.termIds && axis.coefficients)
    for (int64_t i = 1, n = axis.termCount(); i <= n; ++i)
      out << std::endl << axis.termIds[i - 1] << "  " << axis.coefficients[i];
  return out;
}

std::ostream& KtDofAxisListDump(std::ostream& out, const KtDoubleLinkedList& list) {
  bool first = true;
  for (KtDLListRange r(&list); !r.done(); r.next()) {
    if (!first) out << std::endl;
    first = false;
    KtDofAxisDump(*static_cast<const KtDofAxis*>(r.data()), out);
  }
  return out;
}
