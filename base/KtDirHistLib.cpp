/*
 * Keeps a process-wide history of directory paths grouped under named contexts and stores it in a
 * tagged-text file at path_. addEntry moves a path to the front of its context and saves at once.
 * load replaces every context from the file and drops them all on any error. save writes one
 * CONTEXT block per context, holding NAME and ENTRIES. The library registers with the workspace
 * handler, so a moved data directory moves path_ and reloads. The header and quoting helpers here
 * also serve the directory configuration file.
 */
#include "base/KtDirHistLib.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <fstream>
#include <istream>
#include <memory>
#include <ostream>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"

namespace {

const char* const kHistoryId = "Torva Studios Directory History File";
const float kHistoryVersion = 1.0f;

// Inside a block body, a brace followed only by blanks or by a comment opens
// a nested block, whatever stands before it on the line.
bool opensNestedBlock(const char* line) {
  // Every brace is checked, not only the first: "x { #c" and "a{b {" open a block, "x {y" does
  // not.
  for (const char* p = strchr(line, '{'); p; p = strchr(p + 1, '{')) {
    const char* q = p + 1;
    while (*q == ' ' || *q == '\t') ++q;
    if (*q == '\0' || *q == '#') return true;
  }
  return false;
}

// True when the block reader gives the line back as it stands: the entry is
// written alone on a line inside a block, and read back trimmed.
bool fitsOnEntryLine(const KtStr& entry) {
  // The reader trims lines, so leading or trailing white space would not come back. A leading '#'
  // or '}', a trailing backslash or a line break changes how the line is read, so such entries are
  // refused. An empty entry fits.
  if (entry.isNull()) return false;
  int n = entry.length();
  if (n == 0) return true;
  const char* s = entry.chars();
  if (strpbrk(s, "\n\r")) return false;
  if (isspace(static_cast<unsigned char>(s[0])) || isspace(static_cast<unsigned char>(s[n - 1]))) return false;
  if (s[0] == '#' || s[0] == '}' || s[n - 1] == '\\') return false;
  return !opensNestedBlock(s);
}

// The path is dir itself or lies below it.
bool isInside(const KtStr& path, const KtStr& dir) {
  // A prefix match must end at a separator. With dir "/data", both "/data" and "/data/x" are
  // inside but "/database" is not. A dir ending in '/' needs no such check. Reading at
  // dir.length() stays in range because the prefix matched.
  if (path.isNull() || dir.isNull() || dir.length() == 0) return false;
  if (path.comparePrefix(dir.chars()) != 0) return false;
  char after = path.chars()[dir.length()];
  return dir.chars()[dir.length() - 1] == '/' || after == '\0' || after == '/';
}

// "/a/" gives "/a", and "/a" gives "/a/".
KtStr toggledSlash(const KtStr& path) {
  int n = path.length();
  if (n > 0 && path[n - 1] == '/') return path.left(n - 1);
  return path + "/";
}

}  // namespace

// ---- shared file helpers ----

bool KtWriteDirFileHeader(std::ostream& out, const char* id, float version) {
  out << id << "\n";
  if (!out) {
    KtPushError("Unable to write data file id.");
    return false;
  }
  out << "v";
  KtWriteFixed(out, 2, version);
  out << "\n";
  if (!out) {
    KtPushError("Unable to write data file version.");
    return false;
  }
  return true;
}

// A first line of 80 or more characters fails getline. Only the id's length is compared, so text
// after the id is accepted. The character after the id line is taken as the 'v' without being
// checked. Versions match on their whole-number part: a file at 1.5 passes for 1.0, and 2.0 is
// refused.
bool KtReadDirFileHeader(std::istream& in, const char* id, float version) {
  char line[80];
  if (!in.getline(line, sizeof line)) {
    KtPushError("Error reading file.");
    return false;
  }
  if (strncmp(line, id, strlen(id)) != 0) {
    KtPushError("Invalid datafile header id.");
    return false;
  }
  char v;
  double fileVersion = 0;
  if (!in.get(v) || !(in >> fileVersion)) {
    KtPushError("Unable to read datafile version number.");
    return false;
  }
  if (std::floor(fileVersion) != std::floor(double(version))) {
    KtPushError("Unsupported datafile version %.2f.  Application uses version %.2f.", fileVersion,
                double(version));
    return false;
  }
  return true;
}

KtStr KtDoubleQuote(const KtStr& text) {
  // Backslashes are escaped before quotes, so the quote escapes are not doubled: a"b gives "a\"b".
  // The result is null when there is a line break, or when the quoted form would open a block, as
  // "{ #x" would.
  if (text.isNull() || strpbrk(text.chars(), "\n\r")) return KtStr();
  KtStr body(text);
  body.replaceAll("\\", "\\\\");
  body.replaceAll("\"", "\\\"");
  KtStr quoted = KtStr("\"") + body + "\"";
  return opensNestedBlock(quoted.chars()) ? KtStr() : quoted;
}

// ---- the library ----

KtDirHistLib* KtDirHistLib::instance() {
  // The static holds only a pointer, so the instance is built on first use and its destructor
  // never runs at exit.
  static KtDirHistLib* lib = new KtDirHistLib;
  return lib;
}

KtDirHistLib::KtDirHistLib() {
  if (KtWorkspaceHandler* h = KtWorkspaceHandler::instance()) h->addClient(this);
}

KtDirHistLib::~KtDirHistLib() {
  if (KtWorkspaceHandler* h = KtWorkspaceHandler::instance()) h->removeClient(this);
  clear();
}

KtDirHistLib::Context* KtDirHistLib::find(const char* name) const {
  if (!name) return nullptr;
  for (KtDLListReadCursor c(&contexts_); !c.atEnd(); c.next()) {
    Context* ctx = static_cast<Context*>(c.data());
    if (ctx->name == name) return ctx;
  }
  return nullptr;
}

KtDirHistLib::Context* KtDirHistLib::findOrAdd(const char* name) {
  if (Context* ctx = find(name)) return ctx;
  Context* ctx = new Context;
  ctx->name = name;
  contexts_.append(ctx);
  return ctx;
}

void KtDirHistLib::getEntries(const char* contextName, KtList<KtStr>& out) const {
  out.clear();
  if (const Context* ctx = find(contextName))
    for (KtListReadCursor<KtStr> c(&ctx->entries); !c.atEnd(); c.next()) out.append(c.item());
}

void KtDirHistLib::addEntry(const char* contextName, const char* path) {
  if (!contextName || !path) return;
  Context* ctx = find(contextName);
  if (ctx) {
    KtStr unchanged(path);
    KtStr toggled = toggledSlash(unchanged);
    // Entries read from the file have their variables expanded (see readContext). The expanded
    // forms let a path given with a variable replace its stored copy. Example: entries {"/a/",
    // "/b"} plus "/a" give {"/a", "/b"}.
    const KtStr forms[4] = {unchanged, toggled, KtExpandEnvVars(unchanged), KtExpandEnvVars(toggled)};
    for (KtDLListCursor c(&ctx->entries); !c.atEnd(); c.next()) {
      const KtStr& entry = *static_cast<KtStr*>(c.data());
      for (const KtStr& form : forms) {
        if (entry == form) {
          delete static_cast<KtStr*>(c.remove());
          break;
        }
      }
    }
    ctx->entries.prepend(unchanged);
  } else {
    // A new context starts with the path as its only entry.
    findOrAdd(contextName)->entries.append(KtStr(path));
  }
  if (!path_.isNull()) save();
}

void KtDirHistLib::setEntries(const char* contextName, const KtList<KtStr>& entries) {
  if (!contextName) return;
  Context* ctx = findOrAdd(contextName);
  // Clearing first would empty the source when it is the context's own list. setEntries never
  // saves.
  if (&ctx->entries == &entries) return;
  ctx->entries.clear();
  for (KtListReadCursor<KtStr> c(&entries); !c.atEnd(); c.next()) ctx->entries.append(c.item());
}

bool KtDirHistLib::hasEntry(const char* contextName, const char* entry) const {
  const Context* ctx = find(contextName);
  return ctx && entry && ctx->entries.contains(KtStr(entry));
}

void KtDirHistLib::clear() {
  while (contexts_.count() > 0) delete static_cast<Context*>(contexts_.remove(contexts_.lastNode()));
}

void KtDirHistLib::workspaceChanged(const KtStr& oldDataDir) {
  // Only a file inside the old data directory moves. Example: old "/w/data" and path_
  // "/w/data/h/x" leave rest "h/x", which is appended to KtDataDir() before reloading.
  if (!isInside(path_, oldDataDir)) return;
  KtStr rest = path_.from(oldDataDir.length());
  if (rest.length() > 0 && rest[0] == '/') rest = rest.from(1);
  path_ = KtDataDir() + rest;
  load();
}

// ---- reading ----

void KtDirHistLib::load() {
  // A missing or unreadable file empties the history without a message.
  if (path_.isNull() || !KtFileExists(path_.chars()) || !KtIsReadable(path_.chars())) {
    clear();
    return;
  }
  KtIFStream in(path_.chars());
  if (!in.is_open()) {
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(path_).chars());
    return;
  }
  KtMessageMark mark;
  read(in);
  // Any error while reading discards everything read, so the history never holds part of a file.
  if (mark.newError()) {
    KtPushError("Unable to read \"%s\".", KtEscapeForMessage(path_).chars());
    clear();
  }
}

void KtDirHistLib::read(std::istream& in) {
  // A failed header returns before clear(), but load sees its message and clears anyway.
  if (!KtReadDirFileHeader(in, kHistoryId, kHistoryVersion)) return;
  clear();
  KtMessageMark mark;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    KtReadTaggedBlock(in, tag, value, &simple);
    if (mark.newError() || in.eof()) return;
    if (simple || tag != "CONTEXT") continue;
    Context* ctx = readContext(value);
    // One bad context ends reading, and load then drops all of them.
    if (!ctx) return;
    contexts_.append(ctx);
  }
}

// The context of one CONTEXT body; null after pushing why not.
KtDirHistLib::Context* KtDirHistLib::readContext(const KtStr& body) const {
  // The unique_ptr frees the partly built context on the null return.
  std::unique_ptr<Context> ctx(new Context);
  KtMessageMark mark;
  KtISStream in(body.chars());
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    KtReadTaggedBlock(in, tag, value, &simple);
    if (mark.newError() || in.eof()) break;
    if (simple && tag == "NAME") {
      KtStr name;
      if (!KtParseDoubleQuoted(value, name)) {
        KtPushError("Unable to read value for NAME.");
        break;
      }
      ctx->name = name;
    } else if (!simple && tag == "ENTRIES") {
      // A later ENTRIES block replaces an earlier one. Each line is trimmed and has its variables
      // expanded.
      ctx->entries.clear();
      KtISStream lines(value.chars());
      for (;;) {
        KtStr line;
        line.readLine(lines);
        if (line.isNull()) break;
        line.trimLeft().trimRight();
        ctx->entries.append(line.expandEnvVars());
      }
      if (mark.newError()) {
        KtPushError("Unable to read ENTRIES section.");
        break;
      }
    }
  }
  // This also catches an error from the ENTRIES break, so this message lands above the more
  // specific one.
  if (mark.newError()) {
    KtPushError("Unable to read entry from CONTEXT section.");
    return nullptr;
  }
  return ctx.release();
}

// ---- writing ----

void KtDirHistLib::warnUnsaved() const {
  KtPushWarning("Unable to save file \"%s\".", KtEscapeForMessage(path_).chars());
  KtFlushMessages();
}

void KtDirHistLib::save() {
  if (path_.isNull()) return;
  const char* path = path_.chars();
  // Inside the data directory, saving needs that directory to exist and creates the file's missing
  // parent directories. Elsewhere, no directory is created.
  if (KtDataDirIsSet()) {
    const KtStr& dataDir = KtDataDir();
    if (isInside(path_, dataDir)) {
      if (!KtIsDirectory(dataDir.chars())) return;
      KtStr dir = KtDirName(path);
      KtStr why;
      if (!dir.isNull() && !KtIsDirectory(dir.chars()) && !KtMakeDirs(dir, &why)) {
        if (!why.isNull()) KtPushErrorStr(why);
        warnUnsaved();
        return;
      }
    }
  }
  // An existing file without write permission is skipped silently.
  if (KtFileExists(path) && !KtIsWritable(path)) return;

  KtOFStream out(path, std::ios::out | std::ios::trunc);
  if (!out.is_open()) {
    warnUnsaved();
    return;
  }
  // The contexts follow only a good header; messages left on the stack by
  // someone else do not keep them out of the file.
  bool ok = KtWriteDirFileHeader(out, kHistoryId, kHistoryVersion);
  if (ok) write(out);
  // Only a successful closeChecked replaces the old file. Failures are warnings, flushed at once.
  if (!out.closeChecked() || !ok) warnUnsaved();
}

void KtDirHistLib::write(std::ostream& out) const {
  for (KtDLListReadCursor c(&contexts_); !c.atEnd(); c.next()) {
    const Context* ctx = static_cast<const Context*>(c.data());
    KtStr name = KtDoubleQuote(ctx->name);
    // A context whose name cannot be quoted is left out entirely, and its entries with it.
    if (name.isNull()) continue;
    out << "CONTEXT {\n";
    out << "  NAME: " << name << "\n";
    out << "  ENTRIES {\n";
    int written = 0;
    // At most kMaxSavedEntries are written per context. Skipped entries do not count, so later
    // ones can take their place.
    for (KtListReadCursor<KtStr> e(&ctx->entries); !e.atEnd() && written < kMaxSavedEntries; e.next()) {
      KtStr entry = e.item();
      // Turns the path back into the variable given by pathVar_, so that the file holds the
      // unexpanded form.
      if (!pathVar_.isNull()) entry.substituteEnvVar(pathVar_.chars());
      if (!fitsOnEntryLine(entry)) continue;
      out << "    " << entry << "\n";
      ++written;
    }
    out << "  }\n";
    out << "}\n";
  }
}
