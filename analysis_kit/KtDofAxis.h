#pragma once
// KtDofAxis is one degree of freedom of a bone of the fitting skeleton: a
// translation along or a rotation about the bone's X, Y or Z axis, whose amount
// is system variable var (var >= 1), a constant (var = −1), or a constant plus
// −var − 1 weighted system variables (var <= −2). The axis owns its term-id and
// coefficient arrays; they exist only as far as var implies them. A live axis
// carries kTag in its first field; destruction clears it. Axes of a bone are
// chained through next and owned by the bone.

#include <cstdint>
#include <iosfwd>

#include "analysis_kit/KtVector3d.h"

class KtDoubleLinkedList;
class KtVectorN;

class KtDofAxis {
public:
  static constexpr uint32_t kTag = 0x987ABC;
  static constexpr int32_t kRotate = 1;

  // Kind 0, axis 0, var 0, no arrays, direction (1, 0, 0).
  KtDofAxis();
  // A plain-variable axis. The direction is the unit vector of axis 0, 1 or 2
  // (zero for any other axis).
  KtDofAxis(int32_t kind, int32_t axis, int32_t var);
  // For var = −1 keeps coefficients[0]; for var <= −2 copies −var − 1 term ids
  // and −var coefficients; for var >= 0 keeps no arrays.
  // Requires: the arrays hold that many entries.
  KtDofAxis(int32_t kind, int32_t axis, int32_t var, const uint32_t* termIds, const double* coefficients);
  KtDofAxis(const KtDofAxis& other);
  // Copies kind, axis, var, direction, working state, the next link and the
  // arrays; assigning an axis to itself leaves it unchanged.
  KtDofAxis& operator=(const KtDofAxis& other);
  ~KtDofAxis();

  // Replaces var and the arrays as the construction with terms does.
  void setExpression(int32_t var, const uint32_t* termIds, const double* coefficients);
  // Releases the arrays and sets var; allocates nothing.
  void setVariable(int32_t var);
  void freeArrays();

  // Number of terms: −var − 1 for var <= −2, else 0.
  int64_t termCount() const { return var <= -2 ? -int64_t(var) - 1 : 0; }
  // The constant: coefficients[0], 0 when there are no coefficients.
  double constant() const { return coefficients ? coefficients[0] : 0; }

  uint32_t tag;
  // 1 rotate, any other value translate.
  int32_t kind;
  // 0 X, 1 Y, 2 Z.
  int32_t axis;
  int32_t var;
  uint32_t* termIds = nullptr;
  double* coefficients = nullptr;
  KtVector3d direction;
  // Working state of the skeleton fitting, zero at construction.
  KtVector3d moment;
  KtVector3d jointPosition;
  KtDofAxis* next = nullptr;

private:
  void copyArrays(const uint32_t* ids, const double* coeffs);
};

// The amount of an axis with var < 0 for the values x: the constant plus
// coefficient i times the value of term variable i. A term variable outside
// x contributes nothing.
double KtLinearExpr(const KtDofAxis& axis, const KtVectorN& x);

// "Rotate   " or "Translate", two spaces, "XAxis", "YAxis" or "ZAxis", two
// spaces, var; for var < 0 the constant on the next line; for var <= −2 one
// more line per term: term id, two spaces, coefficient. No end of line after
// the last line.
std::ostream& KtDofAxisDump(const KtDofAxis& axis, std::ostream& out);
// Every axis of the list (KtDofAxis pointers) by KtDofAxisDump, an end of line
// between two axes and none after the last.
std::ostream& KtDofAxisListDump(std::ostream& out, const KtDoubleLinkedList& list);
