/*
 * Binds a KhProbDef to Tcl as a "ProbDef" set member. runMethod maps each method name to a private
 * helper. Each helper checks every word and every id range before its single change, so a refused
 * call leaves the definition as it was. Counts and ids go back through setCount. set_transform_map
 * and transform_map share transformOf to find the body and the transformation slot.
 */
#include "bindings/TclProbDefObject.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "base/KtCheckedAllocation.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "defs/KhProbDef.h"
#include "shell/TclHandler.h"

namespace {

// The number after each slash fixes how many words reach runMethod, so the helpers read argv[0..2]
// without checking argc.
const char* const kProbDefMethods[] = {
    "read/1",         "save/1",         "last_sys_var_id/0", "real_marker_count/0", "marker_count/0",
    "body_names/0",   "add_body_map/3", "add_sysvar/1",      "add_real_marker/2",   "set_transform_map/3",
    "transform_map/2", nullptr};

// Widened to long long so any int count or id prints as it is; it returns kOk so callers can
// return it directly.
int setCount(TclInterp* interp, long long n) {
  interp->setResultF("%lld", n);
  return TclInterp::kOk;
}

// The body and the index 0-5 of its transformation numbered by `number` (1-6).
// Result: "Invalid body name", "Invalid transform id: <number>" or "Invalid
// transform id" when either is wrong; null is returned then.
KhPDDBodyMap* transformOf(TclInterp* interp, const KhProbDef& def, const char* body, const char* number,
                          int* index) {
  KhPDDBodyMap* map = def.findBodyByName(body);
  if (!map) {
    interp->setResult("Invalid body name");
    return nullptr;
  }
  int n = 0;
  // The conversion's own message is replaced by one that quotes the word, escaped.
  if (interp->getInt(number, &n) != TclInterp::kOk) {
    interp->setResult((KtStr("Invalid transform id: ") + KtEscapeForMessage(number)).chars());
    return nullptr;
  }
  // Checking against both kTransformCount and the body's mappings count keeps mappings[index] in
  // range; number "3" gives index 2.
  if (n < 1 || n > KhPDDBodyMap::kTransformCount || n > map->mappings.count()) {
    interp->setResult("Invalid transform id");
    return nullptr;
  }
  *index = n - 1;
  return map;
}

}  // namespace

void TclProbDefObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, kProbDefMethods, handleCommand, nullptr);
}

int TclProbDefObject::runMethod(TclHandler* handler, const KtStr& method, int, const char** argv, const char*) {
  TclInterp* interp = handler->interp();
  if (method == "read") return read(interp, argv[0]);
  if (method == "save") return save(interp, argv[0]);
  if (method == "last_sys_var_id") return setCount(interp, data_->lastSysVarId());
  if (method == "real_marker_count") return setCount(interp, data_->realMarkers().count());
  if (method == "marker_count") return setCount(interp, data_->markerCount());
  if (method == "body_names") {
    KtDArray<KtStr> names;
    // A null table entry still gives a list element, a null name, so positions match the table.
    for (const KhPDDBodyMap* body : data_->bodies()) names.append(body ? body->name : KtStr());
    interp->setResult(TclInterp::mergeArray(names).chars());
    return TclInterp::kOk;
  }
  if (method == "add_body_map") return addBodyMap(interp, argv[0], argv[1], argv[2]);
  if (method == "add_sysvar") return addSysVar(interp, argv[0]);
  if (method == "add_real_marker") return addRealMarker(interp, argv[0], argv[1]);
  if (method == "set_transform_map") return setTransformMap(interp, argv[0], argv[1], argv[2]);
  if (method == "transform_map") return transformMap(interp, argv[0], argv[1]);
  return TclInterp::kNoCommand;
}

int TclProbDefObject::read(TclInterp* interp, const char* file) {
  KtReadChecked(file, [&] { data_->load(file, true); });
  return interp->checkPendingErrors();
}

int TclProbDefObject::save(TclInterp* interp, const char* file) {
  data_->save(file);
  return interp->checkPendingErrors();
}

int TclProbDefObject::addBodyMap(TclInterp* interp, const char* name, const char* parent, const char* idText) {
  int id = 0;
  // The id word is converted before any name is checked, so a bad id fails with the conversion
  // message first.
  if (interp->getInt(idText, &id) != TclInterp::kOk) return TclInterp::kError;
  if (data_->findBodyByName(name)) {
    interp->setResult("Body name already exists.");
    return TclInterp::kError;
  }
  if (!data_->findBodyByName(parent)) {
    interp->setResult("Parent does not exist.");
    return TclInterp::kError;
  }
  if (data_->findBodyById(id)) {
    interp->setResult("Body id already exists.");
    return TclInterp::kError;
  }
  // Reached only after the name is found new, the parent known and the id unused.
  data_->addBodyMap(name, parent, id);
  interp->resetResult();
  return TclInterp::kOk;
}

int TclProbDefObject::addSysVar(TclInterp* interp, const char* description) {
  // Computed in long long so lastSysVarId()+1 cannot overflow int; a last id of 7 yields 8, which
  // becomes the result.
  long long id = static_cast<long long>(data_->lastSysVarId()) + 1;
  // The file holds ids up to kKhProbDefMaxId; a larger one would neither save nor read back.
  if (id > kKhProbDefMaxId) {
    interp->setResultF("System variable id %lld is out of range: ids go up to %d.", id, kKhProbDefMaxId);
    return TclInterp::kError;
  }
  KtDArray<KhPDDSysVar> values;
  values.append(KhPDDSysVar(int(id), description));
  // addSysVars takes an array, so the one new variable goes in a one-element array.
  data_->addSysVars(values);
  return setCount(interp, id);
}

int TclProbDefObject::addRealMarker(TclInterp* interp, const char* body, const char* weightText) {
  if (!data_->findBodyByName(body)) {
    interp->setResult("Invalid body");
    return TclInterp::kError;
  }
  double weight = 0;
  // A weight is stored as a float: one that no float holds is as invalid as no number.
  if (interp->getDouble(weightText, &weight) != TclInterp::kOk || !KtFitsFloat(weight)) {
    interp->setResult("Invalid weight.");
    return TclInterp::kError;
  }
  // Inserting moves every later marker up by one id; none may leave the file's range.
  int count = data_->realMarkers().count();
  // The marker gets id count+1; the range check uses the larger of the last marker id and count,
  // plus one. With count 3 and last id 5, 6 is checked and the new marker is 4.
  long long highest = std::max<long long>(data_->lastMarkerId(), count) + 1;
  if (highest > kKhProbDefMaxId) {
    interp->setResultF("Marker id %lld is out of range: ids go up to %d.", highest, kKhProbDefMaxId);
    return TclInterp::kError;
  }
  data_->addRealMarker(KhPDDRealMarker(count + 1, float(weight), body, 0));
  interp->resetResult();
  return TclInterp::kOk;
}

int TclProbDefObject::setTransformMap(TclInterp* interp, const char* body, const char* number, const char* sysVarText) {
  int index = 0;
  KhPDDBodyMap* map = transformOf(interp, *data_, body, number, &index);
  if (!map) return TclInterp::kError;
  int sysVar = 0;
  // -1 is the constant mapping and 0 none; below -1 a mapping would claim terms it
  // lacks, and above the file's range it could never be saved.
  if (interp->getInt(sysVarText, &sysVar) != TclInterp::kOk || sysVar < -1 || sysVar > kKhProbDefMaxId) {
    interp->setResult("Invalid transform sysvar");
    return TclInterp::kError;
  }
  map->setTransformMap(index, sysVar);
  interp->resetResult();
  return TclInterp::kOk;
}

int TclProbDefObject::transformMap(TclInterp* interp, const char* body, const char* number) {
  int index = 0;
  KhPDDBodyMap* map = transformOf(interp, *data_, body, number, &index);
  if (!map) return TclInterp::kError;
  // The id is printed through setCount.
  return setCount(interp, map->mappings[index].var);
}
