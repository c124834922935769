/*
 * Runs the BodyDef methods on the member's body definition. read and save resolve the ProbDef
 * path, take that member's data, load or save against it, release any object made for the call and
 * turn stacked messages into the result. add_body appends a named body with type-one length 1.
 * add_real_marker parses three floats with takePosition, refuses trailing text, checks that the
 * highest id stays in range and appends a marker with id count + 1; parse failures reach the
 * result through the message stack.
 */
#include "bindings/TclBodyDefObject.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "base/KtCheckedAllocation.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "bindings/TclProbDefObject.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "shell/TclHandler.h"

namespace {

const char* const kBodyDefMethods[] = {"read/2", "save/2", "add_body/1", "add_real_marker/1", nullptr};

bool isBlank(char c) { return isspace(static_cast<unsigned char>(c)) != 0; }

// Takes three numbers off the front of `text`, separated by white space: each
// a whole word that Tcl reads as a double and a float holds. On failure the
// number's message and the component's are on the message stack, and `xyz` is
// untouched; on success `text` points past the third number.
bool takePosition(TclInterp* interp, const char*& text, float xyz[3]) {
  static const char* const components[] = {"Invalid X component", "Invalid Y component", "Invalid Z component"};
  float v[3];
  const char* p = text;
  for (int k = 0; k < 3; ++k) {
    while (isBlank(*p)) ++p;
    const char* end = p;
    while (*end && !isBlank(*end)) ++end;
    double value = 0;
    // An empty word only happens once the text has run out, as in "1 2".
    if (end == p) {
      KtPushError("No value given.");
    } else if (interp->getDouble(std::string(p, end).c_str(), &value) != TclInterp::kOk || !KtFitsFloat(value)) {
      KtPushError("Invalid floating point value.");
    } else {
      // Values go to a local array so xyz keeps its contents when a later component fails.
      v[k] = float(value);
      p = end;
      continue;
    }
    // Example: "1 abc 3" pushes "Invalid floating point value." and then "Invalid Y component",
    // the component on top.
    KtPushError("%s", components[k]);
    return false;
  }
  std::copy(v, v + 3, xyz);
  text = p;
  return true;
}

}  // namespace

void TclBodyDefObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kBodyDefMethods, handleCommand, nullptr);
}

int TclBodyDefObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  TclInterp* interp = handler->interp();
  if (method == "read") return readOrSave(handler, true, argv[0], argv[1]);
  if (method == "save") return readOrSave(handler, false, argv[0], argv[1]);
  if (method == "add_body") {
    KhBDBody body;
    body.name = argv[0];
    body.typeOneLength = 1.0f;
    data_->addBody(body);
    interp->resetResult();
    return TclInterp::kOk;
  }
  if (method == "add_real_marker") return addRealMarker(interp, argv[0]);
  return TclInterp::kNoCommand;
}

int TclBodyDefObject::readOrSave(TclHandler* handler, bool read, const char* file, const char* probDefPath) {
  TclObjectRef ref = handler->resolveTypedObject(probDefPath, "ProbDef", this);
  if (!ref.object) return TclInterp::kError;
  TclProbDefObject* member = dynamic_cast<TclProbDefObject*>(ref.object);
  const KhProbDef* probDef = member ? member->data() : nullptr;
  if (!probDef) {
    if (ref.owned) delete ref.object;
    handler->interp()->setResult("Object is not type 'ProbDef'.");
    return TclInterp::kError;
  }
  if (read)
    KtReadChecked(file, [&] { data_->loadFile(file, probDef, true); });
  else
    data_->save(file, probDef);
  // Released only after the file call, since probDef belongs to the resolved object.
  if (ref.owned) delete ref.object;
  return handler->interp()->checkPendingErrors();
}

int TclBodyDefObject::addRealMarker(TclInterp* interp, const char* position) {
  const char* rest = position;
  float xyz[3];
  if (!takePosition(interp, rest, xyz)) {
    // Pushed last, so it sits above the parser's messages in the result.
    KtPushError("Invalid local position");
    return interp->checkPendingErrors();
  }
  while (isBlank(*rest)) ++rest;
  if (*rest) {
    interp->setResult("Extra characters after local position");
    return TclInterp::kError;
  }
  // Inserting moves every later marker up by one id; none may leave the file's range.
  int count = data_->realMarkers().count();
  // Example: lastMarkerId 10 with 4 markers gives 11, which must not pass kKhProbDefMaxId; the
  // long long keeps the +1 from overflowing.
  long long highest = std::max<long long>(data_->lastMarkerId(), count) + 1;
  if (highest > kKhProbDefMaxId) {
    interp->setResultF("Marker id %lld is out of range: ids go up to %d.", highest, kKhProbDefMaxId);
    return TclInterp::kError;
  }
  // The new marker's id is one past the current marker count.
  data_->addRealMarker(KhBDMarker(count + 1, xyz[0], xyz[1], xyz[2]));
  interp->resetResult();
  return TclInterp::kOk;
}
