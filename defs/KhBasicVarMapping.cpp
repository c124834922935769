/*
 * Implements the mapping of one body transformation to system variables, for T = float. The edits
 * keep var equal to -1 minus the term count whenever var is negative. read takes var first, then,
 * for a negative var, the constant and -var - 1 terms through readTerm. write emits the same
 * layout. Errors go to the global message stack.
 */
#include "defs/KhBasicVarMapping.h"

#include <cmath>
#include <iomanip>
#include <istream>
#include <limits>
#include <ostream>

#include "base/KtMessageStack.h"
#include "base/KtSStream.h"

namespace {

// Discards everything up to and including the next line end, so the next record starts on a fresh
// line.
void skipRestOfLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

}  // namespace

template <class T>
KhBasicVarMapping<T>::KhBasicVarMapping(const KhBasicVarMapping& other) : var(other.var), constant(other.constant) {
  terms.appendAll(other.terms);
}

template <class T>
KhBasicVarMapping<T>& KhBasicVarMapping<T>::operator=(const KhBasicVarMapping& other) {
  if (this == &other) return *this;
  var = other.var;
  constant = other.constant;
  terms.clear();
  terms.appendAll(other.terms);
  return *this;
}

template <class T>
KhBasicVarMapping<T>::~KhBasicVarMapping() {
  var = 0;
  constant = 0;
}

template <class T>
bool KhBasicVarMapping<T>::operator==(const KhBasicVarMapping& other) const {
  if (var != other.var) return false;
  // For var 0 or above, the constant and the terms are not compared: an equal var alone makes the
  // mappings equal.
  if (var >= 0) return true;
  if (!(constant == other.constant) || terms.count() != other.terms.count()) return false;
  KtListReadCursor<Term> a(&terms), b(&other.terms);
  for (; !a.atEnd(); a.next(), b.next())
    if (!(a.item() == b.item())) return false;
  return true;
}

template <class T>
void KhBasicVarMapping<T>::setVar(int id) {
  var = id;
  constant = 0;
  terms.clear();
}

template <class T>
void KhBasicVarMapping<T>::appendTerm(int id, T coefficient) {
  terms.append(Term{id, coefficient});
  // Example: the first term appended to a mapping with var 5 makes the count 1, so var becomes -2.
  var = -1 - int(terms.count());
}

template <class T>
KtArray<int> KhBasicVarMapping<T>::sysVarIds() const {
  KtArray<int> ids;
  if (var > 0) {
    ids.append(var);
  } else if (var < 0) {
    for (KtListReadCursor<Term> c(&terms); !c.atEnd(); c.next()) ids.append(c.item().id);
  }
  return ids;
}

template <class T>
int KhBasicVarMapping<T>::removeSysVars(const std::set<int>& ids) {
  int removed = 0;
  {
    KtDLListCursor c(&terms);
    while (!c.atEnd()) {
      Term* term = static_cast<Term*>(c.data());
      if (ids.count(term->id)) {
        delete static_cast<Term*>(c.remove());
        ++removed;
      }
      c.next();
    }
  }
  // Recomputed from what is left: with every term removed, var becomes -1, the constant alone.
  var = -1 - int(terms.count());
  return removed;
}

template <class T>
void KhBasicVarMapping<T>::readTerm(std::istream& in, int highest, Term& term) {
  if (!(in >> term.id)) {
    KtPushError("Unable to read system variable id for coefficient.");
    return;
  }
  // Ids 1 to highest take a coefficient. Any other id, 0 and negatives included, gets the invalid
  // message, with the highest added only when the id is too large.
  if (term.id >= 1 && term.id <= highest) {
    if (!KtReadFloat(in, term.coefficient)) KtPushError("Unable to read coefficient.");
    return;
  }
  KtStr message;
  message.sprintf("Invalid system variable (%d) in linear combination term.", term.id);
  if (term.id > highest) message.appendf("  The highest variable is %d.", highest);
  KtPushErrorStr(message);
}

template <class T>
void KhBasicVarMapping<T>::read(std::istream& in, int highest) {
  if (!(in >> var)) {
    KtPushError("Unable to read system variable id for mapping.");
    return;
  }
  // A negative var is not checked against highest here; only its term ids are.
  if (var > highest) {
    KtStr message;
    message.sprintf("Invalid system variable (%d) specified for transformation.  The highest system variable is %d.",
                    var, highest);
    KtPushErrorStr(message);
    return;
  }
  if (var >= 0) {
    skipRestOfLine(in);
    return;
  }
  if (!KtReadFloat(in, constant)) {
    KtPushError("Unable to constant for mapping.");
    return;
  }
  // -var - 1 terms; the count only bounds the loop, each term comes from the input.
  long long n = -static_cast<long long>(var) - 1;
  for (long long k = 1; k <= n; ++k) {
    Term term;
    readTerm(in, highest, term);
    // readTerm returns nothing, so the global stack is asked whether it failed; a term is appended
    // only when it did not.
    if (KtGlobalMessages().hasError()) {
      KtPushError("Unable to read linear combination term %lld.", k);
      return;
    }
    terms.append(term);
  }
  skipRestOfLine(in);
}

template <class T>
void KhBasicVarMapping<T>::write(std::ostream& out) const {
  out << ' ' << std::setw(3) << var;
  if (var >= 0) return;
  out << std::endl << ' ' << std::setw(3);
  KtWriteFloatExact(out, constant);
  // With var -1 there are no terms, so writing stops after the constant.
  if (var == -1) return;
  for (KtListReadCursor<Term> c(&terms); !c.atEnd(); c.next()) {
    out << std::endl << "    " << c.item().id << "   ";
    KtWriteFloatExact(out, c.item().coefficient);
  }
}

// The member definitions live only in this file, so float is the one instantiation other units can
// use.
template class KhBasicVarMapping<float>;
