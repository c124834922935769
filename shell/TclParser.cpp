/*
 * Runs a command's words through a tree of parser objects. Each parse call takes words from argv
 * at a shared index and moves the index past what it used. It returns 1 on success, or else 0 (or
 * a Tcl code) with an error text set. Group parsers (sequence, list, options, alternatives) walk
 * their children in the order they were built, and add to or join the children's error texts. A
 * child joins its group's list when constructed and leaves it when destroyed. parseArguments,
 * called on the root, requires every word to be used and turns a failure into the interpreter
 * result and a failure code.
 */
#include "shell/TclParser.h"

#include "base/KtStrUtil.h"
#include "shell/TclInterp.h"

namespace {

// The child list holds untyped pointers; every entry was added as a TclParser* by addChild.
TclParser* childOf(const KtDLListReadCursor& c) { return static_cast<TclParser*>(c.data()); }

// "<first> <second> ..." of the words from index on.
KtStr wordsFrom(int argc, const char* const* argv, int index) {
  // Example: argc 4, argv {a, b, c, d}, index 2 gives "c d"; an index at or past argc gives "".
  KtStr text("");
  for (int i = index; i < argc; ++i) {
    if (i > index) text.append(" ");
    text.append(argv[i]);
  }
  return text;
}

// A parser's error text, "" when it has none.
KtStr errorOf(const TclParser* parser) { return parser->error().isNull() ? KtStr("") : parser->error(); }

}  // namespace

// A top-level parser has no group, so group_ stays null and the destructor unlinks nothing.
TclParser::TclParser(TclParseContext* context, const char* name) : name_(name), context_(context) {}

TclParser::TclParser(TclGroupParser* group, const char* name)
    : name_(name), context_(group->context()), group_(group) {
  // This runs in the base constructor, before the derived parts of this exist; the group only
  // stores the pointer.
  group->addChild(this);
}

TclParser::~TclParser() {
  // A group that dies first nulls group_ in every child it still holds, so this is skipped.
  if (group_) group_->removeChild(this);
}

// The index is a copy, so the caller's position does not move; the trial can still change this
// parser's value and error text.
bool TclParser::matches(int argc, const char** argv, int index) { return parse(argc, argv, index) == 1; }

int TclParser::parseArguments(int argc, const char** argv) {
  // Cleared so that a code from an earlier failed run is not reported again; a list parser may set
  // it during this run.
  context_->failureCode = 0;
  int index = 0;
  int code = parse(argc, argv, index);
  // Success needs every word used: with argc 3 and index left at 2, the third word is reported as
  // an extra parameter.
  if (code == 1 && index >= argc) return 1;
  if (code == 1)
    setError(KtStr("Extra parameters given ('") + KtQuoteForMessage(wordsFrom(argc, argv, index)) + "')");
  context_->interp->setResult(error_.isNull() ? "" : error_.chars());
  // A code a child already set, such as one from splitting a list, is kept; anything else fails as
  // kError.
  if (context_->failureCode == 0) context_->failureCode = TclInterp::kError;
  return 0;
}

TclGroupParser::~TclGroupParser() {
  // Children still alive outlive the group: they must not reach back into it.
  while (children_.count() > 0) {
    // The children are only unlinked, never deleted: their builders own them.
    TclParser* child = static_cast<TclParser*>(children_.remove(children_.lastNode()));
    child->group_ = nullptr;
  }
}

void TclGroupParser::addChild(TclParser* child) { children_.append(child); }

void TclGroupParser::removeChild(TclParser* child) {
  // Linear search; only the first entry equal to child is removed, and a pointer not in the list
  // changes nothing.
  for (KtDLListCursor c(&children_); !c.atEnd(); c.next()) {
    if (c.data() == child) {
      c.remove();
      return;
    }
  }
}

int TclStringParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr("No value specified for ") + name());
    return 0;
  }
  value_ = argv[index++];
  return 1;
}

int TclIntParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr("No value specified for ") + name());
    return 0;
  }
  TclInterp* interp = context()->interp;
  // On failure the index stays on the bad word, and the interpreter's message becomes the error
  // text.
  if (interp->getInt(argv[index], &value_) != TclInterp::kOk) {
    setError(interp->result());
    return 0;
  }
  ++index;
  return 1;
}

int TclBoolParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr("No value specified for ") + name());
    return 0;
  }
  TclInterp* interp = context()->interp;
  if (interp->getBoolean(argv[index], &value_) != TclInterp::kOk) {
    setError(interp->result());
    return 0;
  }
  ++index;
  return 1;
}

int TclDoubleParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr("No value specified for ") + name());
    return 0;
  }
  // Tcl's own reading: the whole word, blanks around it allowed; no NaN.
  const char* word = argv[index];
  // Read into a local so that value_ keeps the last good value when the word is refused.
  double value = 0.0;
  if (context()->interp->getDouble(word, &value) != TclInterp::kOk) {
    setError(KtStr("Invalid double ('") + KtQuoteForMessage(word) + "')");
    return 0;
  }
  value_ = value;
  ++index;
  return 1;
}

int TclSeqParser::parse(int argc, const char** argv, int& index) {
  for (KtDLListReadCursor c(&children()); !c.atEnd(); c.next()) {
    TclParser* child = childOf(c);
    // A child that may run with no words left, such as an options parser, is still called at the
    // end of the words; any other child fails here, named in the message.
    if (index >= argc && !child->isOptional()) {
      setError(KtStr("No value specified for ") + child->name());
      return 0;
    }
    int code = child->parse(argc, argv, index);
    if (code != 1) {
      // Example: child "n" fails with "expected integer but got \"a\"", giving "expected integer
      // but got \"a\" for parameter n". A nonzero Tcl code from the child is passed up unchanged.
      setError(errorOf(child) + " for parameter " + child->name());
      return code;
    }
  }
  return 1;
}

int TclListParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr("No value specified for ") + name());
    return 0;
  }
  TclInterp* interp = context()->interp;
  int count = 0;
  const char** elements = nullptr;
  int code = interp->splitListRaw(argv[index], &count, &elements);
  if (code != TclInterp::kOk) {
    setError(interp->result());
    // Makes parseArguments return the split's own code instead of kError.
    context()->failureCode = code;
    return 0;
  }
  int inner = 0;
  int result = 0;
  // The children parse the elements with their own index, starting at 0, through the sequence
  // logic rather than this override. Example: "1 2" for an x y z list fails with z missing, and "
  // in list" is added.
  if (TclSeqParser::parse(count, elements, inner) != 1) {
    setError(errorOf(this) + " in list");
  } else if (inner < count) {
    setError(KtStr("Extra parameters given (") + KtQuoteForMessage(wordsFrom(count, elements, inner)) + ") in list");
  } else {
    // The whole list counts as one word of the outer words.
    ++index;
    result = 1;
  }
  // Reached on every path after a successful split, so the elements are freed whether parsing
  // worked or not.
  TclInterp::freeList(elements);
  return result;
}

// The members x_, y_ and z_ are built after this base and join the group in that order, so the
// list is read as x, then y, then z.
TclXYZParser::TclXYZParser(TclParseContext* context, const char* name) : TclListParser(context, name) {}
TclXYZParser::TclXYZParser(TclGroupParser* group, const char* name) : TclListParser(group, name) {}

bool TclOptionParser::matches(int argc, const char** argv, int index) {
  // Only an exact match of the option word counts; its values are not tried.
  return index < argc && KtStr(argv[index]) == name();
}

int TclOptionParser::parse(int argc, const char** argv, int& index) {
  if (index >= argc) {
    setError(KtStr(name()) + " expected but not found\n");
    return 0;
  }
  if (KtStr(argv[index]) != name()) {
    setError(KtStr(name()) + " expected, but found " + argv[index]);
    return 0;
  }
  ++index;
  int code = TclSeqParser::parse(argc, argv, index);
  // found_ is set only on success and is not cleared here.
  if (code == 1) found_ = 1;
  return code;
}

int TclOptionsParser::parse(int argc, const char** argv, int& index) {
  // Options may come in any order and repeat. Each word goes to the first child that matches it.
  // The first word no child matches ends the options with success, leaving the index on that word
  // for the enclosing parser.
  while (index < argc) {
    TclParser* taker = nullptr;
    for (KtDLListReadCursor c(&children()); !c.atEnd(); c.next()) {
      if (childOf(c)->matches(argc, argv, index)) {
        taker = childOf(c);
        break;
      }
    }
    if (!taker) return 1;
    int code = taker->parse(argc, argv, index);
    if (code != 1) {
      setError(errorOf(taker));
      return code;
    }
  }
  return 1;
}

int TclOrParser::parse(int argc, const char** argv, int& index) {
  KtStr all("");
  bool first = true;
  for (KtDLListReadCursor c(&children()); !c.atEnd(); c.next()) {
    TclParser* alternative = childOf(c);
    // The index is restored after every alternative, so this check gives the same answer each time
    // and, in practice, only the first alternative is named.
    if (index >= argc) {
      setError(KtStr("No value specified for ") + alternative->name());
      return 0;
    }
    int start = index;
    if (alternative->parse(argc, argv, index) == 1) return 1;
    // The next alternative starts on the same word. The errors are joined, e.g. "A for parameter a
    // and B for parameter b".
    index = start;
    if (!first) all.append(" and ");
    first = false;
    all.append(errorOf(alternative) + " for parameter " + alternative->name());
  }
  setError(all);
  return 0;
}

// The base stores only the address of parseContext_; that member is initialised afterwards with
// the interpreter and failure code 0.
TclCommandParser::TclCommandParser(TclInterp* interp, const char* name)
    : TclSeqParser(&parseContext_, name), parseContext_{interp, 0} {}
