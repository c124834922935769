// The "Kem Problem Definition File": header, system variables, bodies, real, fix,
// double and artificial markers, then INCLUDE blocks. Counted sections read their
// numbers by stream extraction; body names sit in 20-column fields.
#include <cmath>
#include <iomanip>
#include <istream>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <string>

#include "base/KtCompStream.h"
#include "base/KtDataFileHeader.h"
#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtIncludeGuard.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "defs/KhProbDef.h"

namespace {

// Width of an unquoted body name field, in columns. The reader takes at most this many characters
// bare, and the writer pads to it. Longer names are written in quotes instead.
const int kNameFieldWidth = 20;

// Reports whether the global message stack holds an error. Sections and the reader helpers report
// failure this way rather than by return value alone.
bool probHasError() { return KtGlobalMessages().hasError(); }

// Drops the rest of the current line, including its line end, so the next extraction starts on the
// following line.
void skipProbLine(std::istream& in) { in.ignore(std::numeric_limits<std::streamsize>::max(), '\n'); }

// A null string comes back null rather than empty, so callers can still tell a failed field read
// from a blank one.
KtStr trimmed(const KtStr& s) {
  if (s.isNull()) return s;
  KtStr t(s);
  t.trimLeft().trimRight();
  return t;
}

// The cancel check after storing record `stored` (1-based): records 4, 7, 10, ...
// True when the read was cancelled; the warning "Read aborted." is then on top.
bool probCanceledAfter(long long stored) {
  // Example: stored 4, 7 and 10 give remainders of 0, so they are checked; 5, 6 and 8 return false
  // without calling KtCheckCanceled.
  if (stored < 4 || (stored - 4) % 3 != 0 || !KtCheckCanceled()) return false;
  KtPushWarning("Read aborted.");
  return true;
}

// An id that the id maps can hold. A number that is no int, or above the largest
// id, fails; the reason is pushed when the number itself was read.
bool readProbId(std::istream& in, int& out, const char* what) {
  long long v = 0;
  if (!(in >> v)) return false;
  // The value is read as long long so that a number too large for an int is caught here rather
  // than wrapping. For example, 3000000000 fails either as above the largest id or as out of int
  // range.
  if (v > kKhProbDefMaxId || v < std::numeric_limits<int>::min()) {
    KtPushError("%s %lld is out of range: ids go up to %d.", what, v, kKhProbDefMaxId);
    return false;
  }
  out = int(v);
  return true;
}

// The count line of a section; a negative count is refused like an unreadable one
// unless the section has its own message for it.
bool readProbCount(std::istream& in, long long& count, const char* unreadable, const char* negative) {
  // On a failed extraction the rest of the line is not skipped, because the read already failed
  // and the section returns false.
  if (!(in >> count)) {
    KtPushError("%s", unreadable);
    return false;
  }
  skipProbLine(in);
  // A count of zero is accepted and gives an empty section; only a negative count is refused after
  // the line is consumed.
  if (count < 0) {
    KtPushError("%s", negative ? negative : unreadable);
    return false;
  }
  return true;
}

// Keeps the stream's notation, precision and width while a section changes them.
class ProbFormatSaver {
public:
  // Captures the flags and precision at construction. The destructor puts them back, so a
  // section's fixed or precision change never leaks into the next section or the caller's stream.
  explicit ProbFormatSaver(std::ostream& out) : out_(out), flags_(out.flags()), precision_(out.precision()) {}
  ~ProbFormatSaver() {
    out_.flags(flags_);
    out_.precision(precision_);
    // Width is reset to 0 because a setw left pending by a section would otherwise apply to the
    // caller's next insertion.
    out_.width(0);
  }

private:
  std::ostream& out_;
  std::ios::fmtflags flags_;
  std::streamsize precision_;
};

// A name the field reader gives back: no line end, and no double quote where the
// reader would take it for the field's quotes.
bool nameFieldWritable(const KtStr& name) {
  // The checks follow readBodyNameField. Over 20 characters the writer quotes the name, so an
  // inner quote would close the field early. Up to 20 the name is written bare, so a leading quote
  // would make the reader expect a quoted field.
  if (name.isNull()) return true;
  if (name.find('\n')) return false;
  if (name.length() > kNameFieldWidth) return !name.find('"');
  return name.length() == 0 || name[0] != '"';
}

// Always returns false, so callers can push the message and fail in one expression.
bool pushUnwritableName(const KtStr& name) {
  KtPushErrorStr(KtStr("The name \"") + KtQuoteForMessage(name) + "\" cannot be written in a name field.");
  return false;
}

}  // namespace

// ---- load and save ----

bool KhProbDef::load(const char* fileName, bool mergeIncludes) {
  // Read into a fresh definition, taken over only when the whole file was read.
  KhProbDef fresh;
  // The guard is created here, so every file merged through this load shares one guard.
  KtIncludeGuard guard = KtIncludeGuard::forFile();
  // On failure this object is untouched, because records go into it only after the whole read
  // succeeded.
  if (!fresh.loadGuarded(fileName, mergeIncludes, guard)) return false;
  Changing changing(this);
  takeRecords(fresh);
  // Includes are cleared before appending, so the result holds only the blocks of the file just
  // read.
  includes_.clear();
  includes_.appendAll(fresh.includes_);
  return true;
}

bool KhProbDef::loadGuarded(const char* fileName, bool mergeIncludes, KtIncludeGuard& guard) {
  Changing changing(this);
  // A null name is treated as empty, so the guard, the stream and the messages never see a null
  // pointer.
  if (!fileName) fileName = "";
  KtIncludeGuard::Scope scope(guard, fileName);
  // When the guard refuses to enter this file, the load fails before the file is opened.
  if (!scope.entered()) return false;
  KtCompIFStream in(fileName);
  // The stream may push its own error while opening, for example from a decompressor; that counts
  // as failure before the good() check.
  if (probHasError()) return false;
  if (!in.good()) {
    KtPushError("Unable to open '%s'.", KtQuoteForMessage(fileName).chars());
    return false;
  }
  // closeChecked runs even after a failed read, so the stream is always closed. The outer error is
  // added only when something on the stack is an error.
  bool complete = readGuarded(in, mergeIncludes, guard);
  // A decompressor that failed after delivering its data is a failed read too.
  in.closeChecked();
  if (probHasError()) {
    KtPushError("Unable to read '%s'.", KtQuoteForMessage(fileName).chars());
    return false;
  }
  return complete;
}

bool KhProbDef::read(std::istream& in, bool mergeIncludes) {
  Changing changing(this);
  // A stream read gets its own guard with no file entered, so includes merged from it start from
  // nothing.
  KtIncludeGuard guard;
  return readGuarded(in, mergeIncludes, guard);
}

bool KhProbDef::readGuarded(std::istream& in, bool mergeIncludes, KtIncludeGuard& guard) {
  Changing changing(this);
  // The definition is emptied first. A read that fails partway leaves only the sections read so
  // far; load avoids this by reading into a fresh object.
  clear();
  readHeader(in);
  if (probHasError()) return false;
  // Sections must come in this order, matching writeRecords; each starts where the previous one
  // left the stream.
  if (!readSysVars(in) || !readBodies(in) || !readMarkers(in) || !readKeywordSections(in)) return false;
  // The same guard is passed on, so nested includes see the files already entered.
  if (mergeIncludes) return mergeIncludesGuarded(guard);
  return true;
}

bool KhProbDef::save(const char* fileName) const {
  if (!fileName) fileName = "";
  // Both checks run before the stream is created, so a definition the reader could not take back
  // never truncates an existing file.
  if (!KtCheckWritable(fileName)) return false;
  if (!checkWritable()) {
    KtPushError("Unable to write file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  // A compression extension gets the compressor, so that load, which decompresses
  // such names, reads the file back.
  KtCompOFStream out(fileName);
  if (!out.good()) {
    KtPushError("Couldn't create file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  writeRecords(out);  // checked above
  if (!out.closeChecked()) {
    KtPushError("Unable to write file \"%s\".", KtEscapeForMessage(fileName).chars());
    return false;
  }
  return true;
}

void KhProbDef::write(std::ostream& out) const {
  if (!checkWritable()) {
    // Here the only failure signal is the stream's failbit, next to the messages checkWritable
    // pushed.
    out.setstate(std::ios::failbit);
    return;
  }
  writeRecords(out);
}

// The order must match readGuarded, section for section.
void KhProbDef::writeRecords(std::ostream& out) const {
  writeHeader(out);
  writeSysVars(out);
  writeBodies(out);
  writeMarkers(out);
  writeIncludes(out);
}

// ---- header ----

void KhProbDef::writeHeader(std::ostream& out) {
  KtWriteDataFileHeader(out, KhProbDefFileId().chars(), kKhProbDefFileVersion);
}

void KhProbDef::readHeader(std::istream& in) { KtReadDataFileHeader(in, KhProbDefFileId(), kKhProbDefFileVersion); }

// Reads the header from the stream, consuming it, and reports success as the absence of an error.
bool KhProbDef::hasValidHeader(std::istream& in) {
  readHeader(in);
  return !probHasError();
}

// ---- name field ----

KtStr KhProbDef::readBodyNameField(std::istream& in) {
  const int kEnd = std::char_traits<char>::eof();
  int c = in.peek();
  // Returns null at end of stream; callers treat null as a failed field.
  if (c == kEnd) return KtStr();
  std::string name;
  if (c != '"') {
    // Up to 20 characters; a line end ends the field early and stays in the stream.
    while (int(name.size()) < kNameFieldWidth) {
      c = in.peek();
      if (c == kEnd || c == '\n') break;
      name += char(in.get());
    }
    // A NUL would not survive as part of the KtStr text, so the field is refused.
    if (name.find('\0') != std::string::npos) {
      KtPushError("A name field holds a NUL character.");
      return KtStr();
    }
    return KtStr(name.c_str(), unsigned(name.size()));
  }
  // Drops the opening quote; the name then runs to the closing quote, whatever its length.
  in.get();
  for (;;) {
    c = in.get();
    // A quoted name may not span lines, so a line end before the closing quote is an error.
    if (c == kEnd || c == '\n') {
      KtPushError("Name has an opening quote but no closing quote.");
      return KtStr();
    }
    if (c == '"') break;
    if (c == '\0') {
      KtPushError("A name field holds a NUL character.");
      return KtStr();
    }
    name += char(c);
  }
  KtStr result(name.c_str(), unsigned(name.size()));
  // The space after the closing quote is the separator the writer puts there; without it the
  // field's end is ambiguous.
  if (in.peek() != ' ') {
    KtPushErrorStr(KtStr("No space after closing quote around body name ") + KtQuoteForMessage(result) + ".\n");
    return KtStr();
  }
  in.get();
  return result;
}

void KhProbDef::writeBodyNameField(std::ostream& out, const KtStr& name) {
  int n = name.isNull() ? 0 : name.length();
  // Over 20 characters: quoted and followed by one space, so a 25-character name takes 28 columns.
  if (n > kNameFieldWidth) {
    out << '"' << name << "\" ";
    return;
  }
  // Up to 20 characters: padded to exactly 20, so "Femur" is followed by 15 spaces. A null or
  // empty name gives 20 spaces.
  if (n > 0) out << name;
  for (int i = n; i < kNameFieldWidth; ++i) out << ' ';
}

// ---- system variables ----

bool KhProbDef::readSysVars(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  // A negative count uses the unreadable message, since nullptr is passed as the negative one.
  if (!readProbCount(in, count, "Unable to read number of system variables.", nullptr)) return false;
  for (long long i = 1; i <= count; ++i) {
    int id = 0;
    // readProbId pushes its own reason when the number was read, so there can be two messages on
    // the stack.
    if (!readProbId(in, id, "System variable id")) {
      KtPushError("Unable to read system variable id.");
      return false;
    }
    // The rest of the line, whatever its length; an id at the very end has none.
    KtStr description("");
    if (!in.eof()) {
      description.readLine(in);
      if (description.isNull()) {
        KtPushError("Unable to read system variable description.");
        return false;
      }
      // Leading and trailing spaces are dropped; the writer's padding after the id is not part of
      // the description.
      description.trimLeft().trimRight();
    }
    sysVars_.append(new KhPDDSysVar(id, description));
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

void KhProbDef::writeSysVars(std::ostream& out) const {
  ProbFormatSaver keep(out);
  out << "  " << sysVars_.count() << "    # of variables, var num, lim type, description\n";
  for (const KhPDDSysVar* v : sysVars_) {
    // The description is written to the end of the line. checkWritable refuses descriptions with a
    // line end, which readLine would split.
    out << "  " << std::setw(3) << v->id << "    ";
    if (!v->description.isNull()) out << v->description;
    out << "\n";
  }
}

// ---- bodies ----

bool KhProbDef::readBodies(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  if (!readProbCount(in, count, "Unable to read number of bodies.", nullptr)) return false;
  // Mappings may refer only to system variables 1 through this count. Example: with 5 variables, a
  // mapping to variable 6 fails in read.
  const int highest = sysVars_.count();
  std::set<KtStr, KtStrLess> names;
  // The set is seeded with bodies already present, so duplicates are caught against them as well
  // as within this section.
  for (const KhPDDBodyMap* b : bodies_) names.insert(b->name);
  for (long long i = 1; i <= count; ++i) {
    // Skips the single leading column that writeBodies puts before each name field.
    in.ignore(1);
    KtStr nameField = readBodyNameField(in);
    if (nameField.isNull()) {
      KtPushError("Unable to read body name.");
      return false;
    }
    KtStr parentField = readBodyNameField(in);
    if (parentField.isNull()) {
      KtPushError("Unable to read parent name.");
      return false;
    }
    // Held by unique_ptr until appended, so every early return frees the partly read body.
    std::unique_ptr<KhPDDBodyMap> body(new KhPDDBodyMap);
    if (!(in >> body->id >> body->type)) {
      KtPushErrorStr(KtStr("Unable to read body id and type number for body ") + KtQuoteForMessage(nameField) + ".");
      return false;
    }
    // Each fixed part of a body record ends its line; the rest is dropped so the next read starts
    // on the following line.
    skipProbLine(in);
    for (int k = 0; k < KhPDDBodyMap::kTransformCount; ++k) {
      int t = 0;
      if (!(in >> t)) {
        KtPushError("Unable to read transformation order.");
        return false;
      }
      // Every entry must name one of the transformations, counted from 1. Repeats are not refused
      // here.
      if (t < 1 || t > KhPDDBodyMap::kTransformCount) {
        KtPushError("Invalid transformation %d specified in transformation order.", t);
        return false;
      }
      body->order[k] = t;
    }
    skipProbLine(in);
    for (int k = 0; k < KhPDDBodyMap::kTransformCount; ++k) {
      body->mappings[k].read(in, highest);
      if (probHasError()) {
        KtStr message;
        message.sprintf("Unable to read transformation %d for body ", k + 1);
        KtPushErrorStr(message + KtQuoteForMessage(nameField) + ".");
        return false;
      }
    }
    // The type-one and type-two variable lines are present only for bodies whose type uses them,
    // in that order.
    if (body->usesTypeOne()) {
      if (!readProbId(in, body->typeOneVar, "System variable id")) {
        KtPushError("Unable to read type one variable");
        return false;
      }
      skipProbLine(in);
    }
    if (body->usesTypeTwo()) {
      if (!readProbId(in, body->typeTwoVar, "System variable id")) {
        KtPushError("Unable to read type two variable");
        return false;
      }
      skipProbLine(in);
    }
    // Names are compared and stored trimmed, so padding from the 20-column field is never part of
    // a name.
    body->name = trimmed(nameField);
    body->parent = trimmed(parentField);
    if (body->name.length() == 0) {
      KtPushError("Body with ID %d has no name.", body->id);
      return false;
    }
    // insert reports false for a name already in the set, which makes the duplicate check one
    // step.
    if (!names.insert(body->name).second) {
      KtPushErrorStr(KtStr("Multiple bodies are named \"") + KtQuoteForMessage(body->name) + "\".");
      return false;
    }
    if (body->parent.length() == 0) {
      KtPushError("Body with ID %d has no parent name.", body->id);
      return false;
    }
    bodies_.append(body.release());
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

void KhProbDef::writeBodies(std::ostream& out) const {
  ProbFormatSaver keep(out);
  // Fixed notation with 6 decimals stays set for the whole section; keep restores the caller's
  // format at the end.
  out << std::fixed << std::setprecision(6);
  out << "  " << bodies_.count() << "    # of bodies, body names, parent names, graphics #, type\n";
  for (const KhPDDBodyMap* b : bodies_) {
    out << " ";
    writeBodyNameField(out, b->name);
    writeBodyNameField(out, b->parent);
    // The name fields fill 40 columns, or more when quoted, before the id and the type.
    out << std::setw(8) << b->id << std::setw(4) << b->type << "\n";
    out << "    ";
    for (int k = 0; k < b->order.count(); ++k) out << (k ? "   " : "") << b->order[k];
    out << "\n";
    for (const KhVarMapping& m : b->mappings) {
      m.write(out);
      out << "\n";
    }
    if (b->usesTypeOne()) out << " " << std::setw(3) << b->typeOneVar << "\n";
    if (b->usesTypeTwo()) out << " " << std::setw(3) << b->typeTwoVar << "\n";
  }
}

// ---- markers ----

bool KhProbDef::readMarkers(std::istream& in) {
  Changing changing(this);
  // The four marker sections are read in this fixed order, and the first failure stops the rest.
  return readRealMarkers(in) && readFixMarkers(in) && readDoubleMarkers(in) && readArtificialMarkers(in);
}

bool KhProbDef::readRealMarkers(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  if (!readProbCount(in, count, "Unable to read number of Real markers.",
                     "The number of Real markers must be specified by a positive integer."))
    return false;
  for (long long i = 1; i <= count; ++i) {
    std::unique_ptr<KhPDDRealMarker> m(new KhPDDRealMarker);
    // Fields are read left to right, and any failure gives the one message below after
    // readProbId's own.
    if (!readProbId(in, m->id, "Marker id") || !(in >> m->predictionType) || !KtReadFloat(in, m->weight)) {
      KtPushError("Unable to read Real marker point number, prediction type and weight.");
      return false;
    }
    // Skips the four separator columns writeRealMarkers puts between the weight and the name
    // field.
    in.ignore(4);
    m->body = readBodyNameField(in);
    if (m->body.isNull()) {
      KtPushError("Unable to read Real marker body name.");
      return false;
    }
    m->body = trimmed(m->body);
    realMarkers_.append(m.release());
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

bool KhProbDef::readFixMarkers(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  if (!readProbCount(in, count, "Unable to read number of Fix markers.",
                     "The number of Fix markers must be specified by a positive integer."))
    return false;
  for (long long i = 1; i <= count; ++i) {
    std::unique_ptr<KhPDDFixMarker> m(new KhPDDFixMarker);
    if (!readProbId(in, m->id, "Marker id") || !KtReadFloat(in, m->weight)) {
      KtPushError("Unable to read Fix marker point number and weight.");
      return false;
    }
    // Fix markers use two separator columns, matching the "  " the writer emits after the weight.
    in.ignore(2);
    m->body = readBodyNameField(in);
    if (m->body.isNull()) {
      KtPushError("Unable to read Fix marker body name.");
      return false;
    }
    // Drops whatever follows the name on the line.
    skipProbLine(in);
    m->body = trimmed(m->body);
    fixMarkers_.append(m.release());
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

bool KhProbDef::readDoubleMarkers(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  if (!readProbCount(in, count, "Unable to read number of Double markers.",
                     "The number of Double markers must be specified by a positive integer."))
    return false;
  for (long long i = 1; i <= count; ++i) {
    std::unique_ptr<KhPDDDoubleMarker> m(new KhPDDDoubleMarker);
    if (!readProbId(in, m->id, "Marker id") || !(in >> m->doublePointNumber) || !KtReadFloat(in, m->weight)) {
      KtPushError("Unable to read Double marker point number, double point number and weight.");
      return false;
    }
    in.ignore(4);
    m->body = readBodyNameField(in);
    if (m->body.isNull()) {
      KtPushError("Unable to read Double marker body name.");
      return false;
    }
    skipProbLine(in);
    m->body = trimmed(m->body);
    doubleMarkers_.append(m.release());
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

bool KhProbDef::readArtificialMarkers(std::istream& in) {
  Changing changing(this);
  long long count = 0;
  if (!readProbCount(in, count, "Unable to read number of artificial markers.",
                     "The number of Artificial markers must be specified by a positive integer."))
    return false;
  for (long long i = 1; i <= count; ++i) {
    std::unique_ptr<KhPDDArtificialMarker> m(new KhPDDArtificialMarker);
    // Both ids get the same range check; the second is the other point of the pair.
    if (!readProbId(in, m->id, "Marker id") || !readProbId(in, m->secondId, "Marker id") ||
        !KtReadFloat(in, m->weight)) {
      KtPushError("Unable to read Artificial marker point number, other point number and weight.");
      return false;
    }
    // Four columns separate the weight from the first name, and four more separate the two names,
    // as writeArtificialMarkers writes them.
    in.ignore(4);
    m->body = readBodyNameField(in);
    if (m->body.isNull()) {
      KtPushError("Unable to read Artificial marker body name.");
      return false;
    }
    in.ignore(4);
    m->secondBody = readBodyNameField(in);
    if (m->secondBody.isNull()) {
      KtPushError("Unable to read Artificial marker other body name.");
      return false;
    }
    m->body = trimmed(m->body);
    m->secondBody = trimmed(m->secondBody);
    artificialMarkers_.append(m.release());
    if (probCanceledAfter(i)) return false;
  }
  return true;
}

void KhProbDef::writeMarkers(std::ostream& out) const {
  writeRealMarkers(out);
  writeFixMarkers(out);
  writeDoubleMarkers(out);
  writeArtificialMarkers(out);
}

void KhProbDef::writeRealMarkers(std::ostream& out) const {
  ProbFormatSaver keep(out);
  out << std::fixed << std::setprecision(3);
  out << "  " << realMarkers_.count() << "    # real points, point#, pred type #, weight, body name\n";
  for (const KhPDDRealMarker* m : realMarkers_) {
    // Columns written here are undone by read: the id and prediction type by extraction, the four
    // spaces by ignore(4), the name by the field reader.
    out << "  " << std::setw(3) << m->id << "   " << m->predictionType << " " << std::setw(7);
    // The float is written with KtWriteFloatExact after setw(7), in fixed notation at 3 decimals.
    KtWriteFloatExact(out, m->weight) << "    ";
    writeBodyNameField(out, m->body);
    out << "\n";
  }
}

void KhProbDef::writeFixMarkers(std::ostream& out) const {
  ProbFormatSaver keep(out);
  out << std::fixed << std::setprecision(3);
  out << "  " << fixMarkers_.count() << "    # fix points, point#, weight, body name\n";
  for (const KhPDDFixMarker* m : fixMarkers_) {
    // The two spaces after the weight match the ignore(2) in readFixMarkers.
    out << "  " << std::setw(3) << m->id << " " << std::setw(7);
    KtWriteFloatExact(out, m->weight) << "  ";
    writeBodyNameField(out, m->body);
    out << "\n";
  }
}

void KhProbDef::writeDoubleMarkers(std::ostream& out) const {
  ProbFormatSaver keep(out);
  out << std::fixed << std::setprecision(3);
  out << "  " << doubleMarkers_.count() << "    # double points, point #, double #, weight, body name\n";
  for (const KhPDDDoubleMarker* m : doubleMarkers_) {
    out << "  " << std::setw(3) << m->id << " " << std::setw(3) << m->doublePointNumber << " " << std::setw(7);
    KtWriteFloatExact(out, m->weight) << "    ";
    writeBodyNameField(out, m->body);
    out << "\n";
  }
}

void KhProbDef::writeArtificialMarkers(std::ostream& out) const {
  ProbFormatSaver keep(out);
  out << std::fixed << std::setprecision(3);
  out << "  " << artificialMarkers_.count()
      << "    # artificial pairs, pt1#, pt2#, weight, body1 name, body2 name\n";
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    out << "  " << std::setw(3) << m->id << " " << std::setw(3) << m->secondId << " " << std::setw(7);
    KtWriteFloatExact(out, m->weight) << "    ";
    writeBodyNameField(out, m->body);
    out << "    ";
    writeBodyNameField(out, m->secondBody);
    out << "\n";
  }
}

// ---- INCLUDE blocks ----

bool KhProbDef::readKeywordSections(std::istream& in) {
  Changing changing(this);
  // Cleared first, and filled only from the local list after every block parsed. On failure
  // includes_ stays empty.
  includes_.clear();
  KtList<KhPDDInclude> records;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    KtReadTaggedBlock(in, tag, value, &simple);
    if (probHasError()) return false;
    // End of stream after a block read without error ends the section; nothing follows the INCLUDE
    // blocks.
    if (in.eof()) break;
    // INCLUDE is matched without regard to case; any other top-level key word fails the read.
    if (tag.compareNoCase("INCLUDE") != 0) {
      KtPushErrorStr(KtStr("Unexpected key word \"") + KtQuoteForMessage(tag) + "\".");
      return false;
    }
    auto failBlock = [&]() {
      KtPushErrorStr(KtStr("Unable to read ") + KtQuoteForMessage(tag) + " section.");
      return false;
    };
    KhPDDInclude record;
    // Starts as an empty, non-null suffix, so writeIncludes writes a BODY_NAME_SUFFIX line for
    // every block read from a file.
    record.suffix = "";
    KtStr text = value.isNull() ? KtStr("") : value;
    // The block's value is parsed again as its own stream of key and value pairs.
    KtISStream block(text.chars());
    for (;;) {
      KtStr key, v;
      KtReadTaggedBlock(block, key, v);
      if (probHasError()) return failBlock();
      if (block.eof()) break;
      if (v.isNull()) v = "";
      if (key.compareNoCase("FILE_NAME") == 0) {
        // The length is checked before environment variables are expanded, so the limit applies to
        // the name as written.
        if (!KtIncludeGuard::checkFileNameLength(v)) return failBlock();
        record.fileName = v;
        record.fileName.expandEnvVars();
      } else if (key.compareNoCase("BODY_NAME_SUFFIX") == 0) {
        record.suffix = v;
      } else if (key.compareNoCase("BODY_ID_OFFSET") == 0 || key.compareNoCase("SYS_VAR_ID_OFFSET") == 0) {
        int n = 0;
        if (!KtParseInt(v, n)) {
          KtPushErrorStr(KtStr("Invalid value for ") + KtQuoteForMessage(key) + ".");
          return failBlock();
        }
        (key.compareNoCase("BODY_ID_OFFSET") == 0 ? record.bodyIdOffset : record.sysVarIdOffset) = n;
      } else {
        KtPushErrorStr(KtStr("Unexpected key word \"") + KtQuoteForMessage(key) + "\".");
        return failBlock();
      }
    }
    // FILE_NAME is the only required key; offsets and suffix keep their defaults when missing.
    if (record.fileName.isNull()) {
      KtPushError("No FILE_NAME specified.");
      return failBlock();
    }
    records.append(record);
  }
  includes_.appendAll(records);
  return true;
}

void KhProbDef::writeIncludes(std::ostream& out) const {
  ProbFormatSaver keep(out);
  for (KtListReadCursor<KhPDDInclude> c(&includes_); !c.atEnd(); c.next()) {
    const KhPDDInclude& inc = c.item();
    out << "INCLUDE {\n";
    // KtIncludeWrittenName decides the form of the file name as written.
    out << "  FILE_NAME: " << KtIncludeWrittenName(inc.fileName) << "\n";
    if (!inc.suffix.isNull()) out << "  BODY_NAME_SUFFIX: " << inc.suffix << "\n";
    out << "  BODY_ID_OFFSET: " << inc.bodyIdOffset << "\n";
    // A system variable offset of -1 is left out of the block, and BODY_ID_OFFSET is always
    // written.
    if (inc.sysVarIdOffset != -1) out << "  SYS_VAR_ID_OFFSET: " << inc.sysVarIdOffset << "\n";
    out << "}\n";
  }
}

// ---- what the reader can take back ----

bool KhProbDef::checkWritable() const {
  // Every check mirrors a rule the reader enforces, so whatever passes here reads back; write and
  // save call it before writing anything.
  const int highest = sysVars_.count();
  for (const KhPDDSysVar* v : sysVars_) {
    if (v->id > kKhProbDefMaxId) {
      KtPushError("System variable id %d is out of range: ids go up to %d.", v->id, kKhProbDefMaxId);
      return false;
    }
    // The description is read back with readLine, so a line end inside it would split the record.
    if (!v->description.isNull() && v->description.find('\n')) {
      KtPushError("The description of system variable %d holds a line end.", v->id);
      return false;
    }
  }

  std::set<KtStr, KtStrLess> names;
  for (const KhPDDBodyMap* b : bodies_) {
    // Both the name and the parent must survive the name field before their trimmed forms are
    // checked.
    if (!nameFieldWritable(b->name)) return pushUnwritableName(b->name);
    if (!nameFieldWritable(b->parent)) return pushUnwritableName(b->parent);
    // Uniqueness and emptiness are judged on trimmed names, since the reader trims before
    // comparing.
    KtStr name = trimmed(b->name);
    if (name.isNull() || name.length() == 0) {
      KtPushError("Body with ID %d has no name.", b->id);
      return false;
    }
    if (!names.insert(name).second) {
      KtPushErrorStr(KtStr("Multiple bodies are named \"") + KtQuoteForMessage(name) + "\".");
      return false;
    }
    KtStr parent = trimmed(b->parent);
    if (parent.isNull() || parent.length() == 0) {
      KtPushError("Body with ID %d has no parent name.", b->id);
      return false;
    }
    for (int t : b->order) {
      if (t < 1 || t > KhPDDBodyMap::kTransformCount) {
        KtPushError("Invalid transformation %d specified in transformation order.", t);
        return false;
      }
    }
    for (int k = 0; k < b->mappings.count(); ++k) {
      const KhVarMapping& m = b->mappings[k];
      // Formatted only for a message.
      auto where = [&]() {
        KtStr text;
        text.sprintf("Transformation %d of body ", k + 1);
        return text + KtQuoteForMessage(name);
      };
      // Any var above the system variable count is refused, and so is a negative var that does not
      // encode the number of terms.
      if (m.var > highest) {
        KtStr tail;
        tail.sprintf(" refers to system variable %d; the highest system variable is %d.", m.var, highest);
        KtPushErrorStr(where() + tail);
        return false;
      }
      if (m.var >= 0) continue;
      // A negative var encodes the term count as -1 - count. Example: two terms need var -3; var
      // -3 with three terms fails.
      if (m.var != -1 - m.termCount()) {
        KtStr tail;
        tail.sprintf(" has %d terms where its var %d asks for %d.", m.termCount(), m.var, -1 - m.var);
        KtPushErrorStr(where() + tail);
        return false;
      }
      bool finite = std::isfinite(m.constant);
      for (KtListReadCursor<KhVarMapping::Term> c(&m.terms); !c.atEnd(); c.next()) {
        const KhVarMapping::Term& term = c.item();
        finite = finite && std::isfinite(term.coefficient);
        // Term ids run from 1 to the system variable count, matching the bound readBodies passes
        // to the mapping reader.
        if (term.id < 1 || term.id > highest) {
          KtStr tail;
          tail.sprintf(" has a term of system variable %d; the highest system variable is %d.", term.id, highest);
          KtPushErrorStr(where() + tail);
          return false;
        }
      }
      // Non-finite values are refused because the text the writer would produce for them is not
      // expected to read back as a number.
      if (!finite) {
        KtPushErrorStr(where() + " holds a value that is not a finite number.");
        return false;
      }
    }
    // A type variable that the body's type does not use counts as 0 and always passes.
    int typeVars[2] = {b->usesTypeOne() ? b->typeOneVar : 0, b->usesTypeTwo() ? b->typeTwoVar : 0};
    for (int v : typeVars) {
      if (v > kKhProbDefMaxId) {
        KtPushError("System variable id %d is out of range: ids go up to %d.", v, kKhProbDefMaxId);
        return false;
      }
    }
  }

  // Each marker kind is passed as a KhPDDFixMarker, so this lambda checks only the shared id,
  // weight and body.
  auto markerOk = [](const KhPDDFixMarker* m) {
    if (m->id > kKhProbDefMaxId) {
      KtPushError("Marker id %d is out of range: ids go up to %d.", m->id, kKhProbDefMaxId);
      return false;
    }
    if (!std::isfinite(m->weight)) {
      KtPushError("Marker %d has a weight that is not a finite number.", m->id);
      return false;
    }
    return nameFieldWritable(m->body) || pushUnwritableName(m->body);
  };
  for (const KhPDDRealMarker* m : realMarkers_)
    if (!markerOk(m)) return false;
  for (const KhPDDFixMarker* m : fixMarkers_)
    if (!markerOk(m)) return false;
  for (const KhPDDDoubleMarker* m : doubleMarkers_)
    if (!markerOk(m)) return false;
  for (const KhPDDArtificialMarker* m : artificialMarkers_) {
    if (!markerOk(m)) return false;
    // The artificial marker's second id and second body get the same checks as the first.
    if (m->secondId > kKhProbDefMaxId) {
      KtPushError("Marker id %d is out of range: ids go up to %d.", m->secondId, kKhProbDefMaxId);
      return false;
    }
    if (!nameFieldWritable(m->secondBody)) return pushUnwritableName(m->secondBody);
  }

  for (KtListReadCursor<KhPDDInclude> c(&includes_); !c.atEnd(); c.next()) {
    // Each include must be writable by KtCheckIncludeWritable, given its file name and suffix.
    if (!KtCheckIncludeWritable(c.item().fileName, c.item().suffix)) return false;
  }
  return true;
}
