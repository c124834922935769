/*
 * Builds the base object's defaults and the method-table machinery. Each table entry is parsed
 * into a count range, stored in a TclMethodRecord and registered with the handler as a
 * "<Class>:<method>" command. On each call TclRunClassCommand checks the word count, resolves the
 * object path through the handler, runs the body, then deletes an owned object. The base lookups
 * name no object, so only a class that overrides classes and object can be addressed.
 */
#include "shell/TclObject.h"

#include <cctype>
#include <cstring>

#include "shell/TclHandler.h"

uint64_t TclObject::treeGeneration_ = 0;

TclObject::~TclObject() {
  // Only a remembered object bumps the generation, so a lookup remembered before it went no longer
  // matches the count.
  if (remembered_) treeChanged();
}

const KtDArray<KtStr>& TclObject::classes(const KtStr&) {
  static const KtDArray<KtStr> empty;
  return empty;
}

TclObjectRef TclObject::object(const KtStr&) { return TclObjectRef{}; }

const KtDArray<KtStr>& TclObject::ownClasses() { return classes(KtStr()); }

bool TclObject::isA(const char* className) {
  for (const KtStr& name : ownClasses())
    if (name == className) return true;
  return false;
}

KtStr TclObject::mostDerivedClass(const KtStr& path) {
  const KtDArray<KtStr>& list = classes(path);
  return list.count() ? list[0] : KtStr();
}

void TclObject::appendClassNames(KtDArray<KtStr>& list) { list.append("Object"); }

namespace {

// A run of decimal digits at p (possibly empty, giving 0), clamped to the int32 range.
int32_t readCount(const char*& p) {
  int64_t value = 0;
  while (isdigit(static_cast<unsigned char>(*p))) {
    value = value * 10 + (*p++ - '0');
    // Clamping inside the loop keeps value far below int64 overflow however many digits follow:
    // "99999999999" gives INT32_MAX.
    if (value > INT32_MAX) value = INT32_MAX;
  }
  return int32_t(value);
}

}  // namespace

// Traces: "get/2" gives 2..2; "add/1-" gives 1..INT32_MAX; "put/-3" gives 0..3; "x/1-3" gives
// 1..3; "run" with no slash gives 0..INT32_MAX.
void TclObject::parseArgSpec(const char* entry, KtStr* method, int32_t* minArgs, int32_t* maxArgs) {
  KtStr text(entry);
  int slash;
  *minArgs = 0;
  *maxArgs = INT32_MAX;
  if (!text.find('/', &slash)) {
    *method = text;
    return;
  }
  *method = text.left(slash);
  const char* p = entry + slash + 1;
  // A slash followed by nothing reads 0 and stops at the NUL, so "run/" takes exactly 0 words.
  if (*p != '-') {
    *minArgs = readCount(p);
    if (*p != '-') {
      *maxArgs = *minArgs;
      return;
    }
  }
  ++p;  // past the "-"
  if (*p) *maxArgs = readCount(p);
}

void TclObject::registerMethodTable(TclHandler* handler, const char* className, const char* const* table,
                                    TclCommandProc* proc, void* data) {
  for (const char* const* entry = table; *entry; ++entry) {
    TclMethodRecord* record = new TclMethodRecord;
    record->handler = handler;
    record->data = data;
    parseArgSpec(*entry, &record->method, &record->minArgs, &record->maxArgs);
    handler->addMethodCommand(KtStr(className) + ":" + record->method, proc, record);
  }
}

bool TclSplitPath(const KtStr& path, KtStr* head, KtStr* rest) {
  if (path.isNull()) return false;
  int dot;
  if (path.find('.', &dot)) {
    *head = path.left(dot);
    *rest = path.from(dot + 1);
  } else {
    *head = path;
    *rest = KtStr();
  }
  return true;
}

TclObjectRef TclCheckMethodCall(TclHandler* handler, int argc, const char** argv, TclMethodRecord* record) {
  TclInterp* interp = handler->interp();
  // argv[0] is the command and argv[1] the object path, so n counts only the method's own words.
  int n = argc - 2;
  const char* problem = nullptr;
  int32_t count = 0;
  // The exact-count case is tested first, so "get/2" called with 3 words reports "expects 2
  // parameters" rather than a bound.
  if (record->minArgs == record->maxArgs && n != record->minArgs) {
    problem = " expects ";
    count = record->minArgs;
  } else if (record->minArgs > n) {
    problem = " expects at least ";
    count = record->minArgs;
  } else if (record->maxArgs < n) {
    problem = " expects no more than ";
    count = record->maxArgs;
  }
  if (problem) {
    KtStr text = KtStr(argv[0]) + problem;
    text.appendf("%d parameters", int(count));
    interp->setResult(text.chars());
    return TclObjectRef{};
  }
  // The class is the command name before its last ":" (none: the empty class),
  // cut out without an allocation when it is short.
  const char* colon = strrchr(argv[0], ':');
  // For "Model:get", length is 5 and the class is "Model".
  size_t length = colon ? size_t(colon - argv[0]) : 0;
  char buffer[128];
  // The buffer needs room for the terminating NUL, so a class name of 128 or more bytes takes the
  // allocating KtStr path.
  if (length >= sizeof buffer) return handler->resolveTypedObject(argv[1], KtStr(argv[0], unsigned(length)), nullptr);
  memcpy(buffer, argv[0], length);
  buffer[length] = '\0';
  return handler->resolveTypedObject(argv[1], buffer, nullptr);
}

int TclRunClassCommand(int argc, const char** argv, void* record, TclMethodBody body) {
  TclMethodRecord* r = static_cast<TclMethodRecord*>(record);
  TclObjectRef ref = TclCheckMethodCall(r->handler, argc, argv, r);
  if (!ref.object) return TclInterp::kError;
  int code = body(ref.object, r->handler, r->method, argc - 2, argv + 2, argv[1]);
  // The owned object is deleted whatever code the body returned.
  if (ref.owned) delete ref.object;
  return code;
}
