#pragma once
// Parsers for structured method arguments: a tree of parser objects, built once
// per method and reused, through which the method's words run. Each parser
// consumes words from a shared index and keeps the converted value; on failure
// it leaves an error text, and the texts compose upwards into one message that
// TclParser::parseArguments puts in the interpreter result.
// The root of a tree is a TclCommandParser, which also holds the parse context.
// A group only refers to its children: they are owned by whoever built them
// (usually as members) and unlink themselves from the group when destroyed.
// Values and found flags keep the last parse's results until the next parse.

#include "base/KtDoubleLinkedList.h"
#include "base/KtStr.h"

class TclInterp;
class TclGroupParser;

struct TclParseContext {
  TclInterp* interp = nullptr;
  int failureCode = 0;  // the Tcl code of the last failed parse, 0 until one fails
};

class TclParser {
public:
  // A top-level parser.
  TclParser(TclParseContext* context, const char* name);
  // A parser inside a group: shares its context and joins its child list.
  TclParser(TclGroupParser* group, const char* name);
  TclParser(const TclParser&) = delete;
  TclParser& operator=(const TclParser&) = delete;
  // Leaves the group.
  virtual ~TclParser();

  // Whether this parser would accept the words at index; by default a trial parse.
  virtual bool matches(int argc, const char** argv, int index);
  // 1 on success, with index moved past the consumed words; otherwise 0 (or a
  // Tcl code passed up) with the error text set.
  virtual int parse(int argc, const char** argv, int& index) = 0;
  // Whether the parser may run when no words are left.
  virtual bool isOptional() const { return false; }

  // Runs this parser over a whole argument vector. Returns 1 when every word
  // was taken; otherwise 0, with the message as the interpreter result and the
  // context's failure code set to the Tcl code to return.
  int parseArguments(int argc, const char** argv);

  void setError(const KtStr& text) { error_ = text; }
  const KtStr& error() const { return error_; }
  const char* name() const { return name_; }
  TclParseContext* context() const { return context_; }

private:
  friend class TclGroupParser;
  const char* name_;
  KtStr error_;
  TclParseContext* context_;
  TclGroupParser* group_ = nullptr;
};

class TclGroupParser : public TclParser {
public:
  using TclParser::TclParser;
  ~TclGroupParser() override;
  void addChild(TclParser* child);
  void removeChild(TclParser* child);
  const KtDoubleLinkedList& children() const { return children_; }

private:
  KtDoubleLinkedList children_;  // TclParser*, in construction order
};

class TclStringParser : public TclParser {
public:
  using TclParser::TclParser;
  int parse(int argc, const char** argv, int& index) override;
  const KtStr& value() const { return value_; }

private:
  KtStr value_;
};

class TclIntParser : public TclParser {
public:
  using TclParser::TclParser;
  int parse(int argc, const char** argv, int& index) override;
  int value() const { return value_; }

private:
  int value_ = 0;
};

class TclBoolParser : public TclParser {
public:
  using TclParser::TclParser;
  int parse(int argc, const char** argv, int& index) override;
  int value() const { return value_; }

private:
  int value_ = 0;
};

// A word that Tcl reads as a double (Tcl_GetDouble: "+1", " 1 ", "0x10", ".5",
// "1e3"); anything else, NaN and trailing text included, is refused. An
// infinity passes: a caller that uses the value as geometry refuses it.
class TclDoubleParser : public TclParser {
public:
  using TclParser::TclParser;
  int parse(int argc, const char** argv, int& index) override;
  double value() const { return value_; }

private:
  double value_ = 0.0;
};

// The children in order, each on the words after the previous one.
class TclSeqParser : public TclGroupParser {
public:
  using TclGroupParser::TclGroupParser;
  int parse(int argc, const char** argv, int& index) override;
};

// One word read as a Tcl list whose elements the children take in order.
class TclListParser : public TclSeqParser {
public:
  using TclSeqParser::TclSeqParser;
  int parse(int argc, const char** argv, int& index) override;
};

// A list of three numbers "x y z".
class TclXYZParser : public TclListParser {
public:
  TclXYZParser(TclParseContext* context, const char* name);
  TclXYZParser(TclGroupParser* group, const char* name);
  double x() const { return x_.value(); }
  double y() const { return y_.value(); }
  double z() const { return z_.value(); }

private:
  TclDoubleParser x_{this, "x"};
  TclDoubleParser y_{this, "y"};
  TclDoubleParser z_{this, "z"};
};

// The option word (the name, with its "-") followed by the children's values.
class TclOptionParser : public TclSeqParser {
public:
  using TclSeqParser::TclSeqParser;
  bool matches(int argc, const char** argv, int index) override;
  int parse(int argc, const char** argv, int& index) override;
  int found() const { return found_; }

private:
  int found_ = 0;
};

// Options in any order; the first word that no option takes ends them.
class TclOptionsParser : public TclGroupParser {
public:
  using TclGroupParser::TclGroupParser;
  int parse(int argc, const char** argv, int& index) override;
  bool isOptional() const override { return true; }
};

// The first alternative that parses.
class TclOrParser : public TclGroupParser {
public:
  using TclGroupParser::TclGroupParser;
  int parse(int argc, const char** argv, int& index) override;
};

// The root of a tree, named after its method; holds the parse context.
class TclCommandParser : public TclSeqParser {
public:
  TclCommandParser(TclInterp* interp, const char* name);
  int failureCode() const { return parseContext_.failureCode; }

private:
  TclParseContext parseContext_;
};
