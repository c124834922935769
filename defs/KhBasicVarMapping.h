#pragma once
// KhBasicVarMapping<T> ties one transformation of a body to the system variables:
// var > 0 follows system variable `var`; var 0 is not mapped; var -1 is the
// constant; var < -1 is the constant plus the -var - 1 terms (id, coefficient).
// While var is negative, var == -1 - (number of terms); the operations that change
// the terms keep it so. The mapping owns its terms. The system uses T = float.
// read and readTerm report on the global message stack; callers test its top.

#include <iosfwd>
#include <set>

#include "base/KtArray.h"
#include "base/KtList.h"

template <class T>
struct KhVarMappingTerm {
  int id = 0;
  T coefficient = 0;
  bool operator==(const KhVarMappingTerm& o) const { return id == o.id && coefficient == o.coefficient; }
};

template <class T>
class KhBasicVarMapping {
public:
  using Term = KhVarMappingTerm<T>;

  KhBasicVarMapping() = default;
  KhBasicVarMapping(const KhBasicVarMapping& other);
  KhBasicVarMapping& operator=(const KhBasicVarMapping& other);
  ~KhBasicVarMapping();

  // var equal; for a negative var also the constants and the terms, pairwise in order.
  bool operator==(const KhBasicVarMapping& other) const;
  bool operator!=(const KhBasicVarMapping& other) const { return !(*this == other); }

  // Follow one system variable: var = id, constant 0, no terms.
  void setVar(int id);
  // Appends a term and lowers var to match (a mapping that was not combined becomes one).
  void appendTerm(int id, T coefficient);
  int termCount() const { return int(terms.count()); }

  // The ids the mapping uses: var when positive, the term ids (repeats kept) when negative.
  KtArray<int> sysVarIds() const;
  // Removes the terms whose id is in the set, sets var to -1 - (terms left) and
  // returns how many were removed. For mappings with a negative var.
  int removeSysVars(const std::set<int>& ids);

  // Reads the text form; `highest` is the number of system variables. Stops at the
  // first failure with its message pushed; the mapping may be partly filled then.
  void read(std::istream& in, int highest);
  // Reads one term "id coefficient" into `term`.
  static void readTerm(std::istream& in, int highest, Term& term);
  // Writes the text form without the final line end, in the stream's notation.
  void write(std::ostream& out) const;

  int var = 0;
  T constant = 0;
  KtList<Term> terms;
};

using KhVarMapping = KhBasicVarMapping<float>;
