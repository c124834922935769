/*
 * Binds a 3D point table (data_) to script commands. registerCommands installs the names in
 * k3DDataMethods, and runMethod sends each call by name either to inline code or to a helper.
 * Points are addressed by 1-based ids: id n lives in data_->points[n - 1], and a null slot means
 * that point is absent. calc_predicted resolves a problem definition, a body and a motion object,
 * runs the analysis manager on one frame's system variable values, and replaces the whole table
 * with the predicted marker positions. Failures are reported through the interpreter result, or
 * through checkPendingErrors after library calls.
 */
#include "bindings/Tcl3DDataObject.h"

#include <cfloat>
#include <cmath>

#include "analysis/KhpAnalyzeManager.h"
#include "analysis_kit/KtVectorN.h"
#include "base/KtCheckedAllocation.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "bindings/TclBodyDefObject.h"
#include "bindings/TclMotionObject.h"
#include "bindings/TclProbDefObject.h"
#include "defs/Kh3DData.h"
#include "defs/KhBodyDef.h"
#include "defs/KhProbDef.h"
#include "defs/KhSysVarLimits.h"
#include "motion/KaMotion.h"
#include "shell/TclHandler.h"
#include "shell/TclParser.h"

namespace {

// The number after each slash matches how many argv entries that method's branch reads; for
// example, calc_predicted reads argv[0] to argv[3]. The nullptr entry ends the table.
const char* const k3DDataMethods[] = {
    "read/1",
    "save/1",
    "generate/4",
    "calc_predicted/4",
    "num_points/0",
    "has_point/1",
    "point/1",
    "add_point/2",
    nullptr,
};

const char* const kInvalidPointId = "Invalid point id";
const char* const kInvalidFrameId = "Invalid frame id";

// An object argument resolved for one call; an owned object goes with it.
class ResolvedArgument {
public:
  ResolvedArgument() = default;
  ResolvedArgument(const ResolvedArgument&) = delete;
  ResolvedArgument& operator=(const ResolvedArgument&) = delete;
  // The object is deleted only when the resolver marked it as owned. Copying is deleted so that
  // the delete happens at most once.
  ~ResolvedArgument() {
    if (ref_.owned) delete ref_.object;
  }
  // Result: the resolver's message when the path names nothing of the class.
  bool resolve(TclHandler* handler, const char* path, const char* className, TclObject* base) {
    ref_ = handler->resolveTypedObject(path, className, base);
    return ref_.object != nullptr;
  }
  TclObject* object() const { return ref_.object; }

private:
  TclObjectRef ref_;
};

}  // namespace

void Tcl3DDataObject::registerCommands(TclHandler* handler) {
  registerMethodTable(handler, kClassName, k3DDataMethods, handleCommand, nullptr);
}

// A word that is not an integer keeps getInt's error. Zero or a negative value gets
// kInvalidPointId instead, since ids start at 1.
bool Tcl3DDataObject::pointIdArgument(TclInterp* interp, const char* word, int* id) {
  if (interp->getInt(word, id) != TclInterp::kOk) return false;
  if (*id < 1) {
    interp->setResult(kInvalidPointId);
    return false;
  }
  return true;
}

int Tcl3DDataObject::runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv,
                               const char*) {
  TclInterp* interp = handler->interp();

  if (method == "read") {
    KtReadChecked(argv[0], [&] { data_->load(argv[0]); });
    return interp->checkPendingErrors();
  }
  if (method == "save") {
    data_->save(argv[0]);
    return interp->checkPendingErrors();
  }
  if (method == "num_points") {
    interp->setResultF("%d", data_->points.count());
    return TclInterp::kOk;
  }
  if (method == "has_point") {
    int id = 0;
    if (!pointIdArgument(interp, argv[0], &id)) return TclInterp::kError;
    // An id past the end answers 0 rather than an error, and the short-circuit keeps the index in
    // range. For example, with 3 slots, id 5 gives 0, and id 2 with a null slot also gives 0.
    bool has = id <= data_->points.count() && data_->points[id - 1];
    interp->setResult(has ? "1" : "0");
    return TclInterp::kOk;
  }
  if (method == "add_point") return addPoint(interp, argc, argv);
  if (method == "point") {
    int id = 0;
    if (!pointIdArgument(interp, argv[0], &id)) return TclInterp::kError;
    // This uses the same bound as has_point, but a missing point here is an error.
    const KtPoint* p = id <= data_->points.count() ? data_->points[id - 1] : nullptr;
    if (!p) {
      interp->setResult("No such point");
      return TclInterp::kError;
    }
    KtOSStream text;
    // The three coordinates are widened to double and separated by single spaces.
    text << double(p->x) << ' ' << double(p->y) << ' ' << double(p->z);
    interp->setResult(text.str());
    return TclInterp::kOk;
  }
  if (method == "generate") return generate(handler, argv);
  if (method == "calc_predicted") return calcPredicted(handler, argv);
  return TclInterp::kNoCommand;
}

int Tcl3DDataObject::addPoint(TclInterp* interp, int argc, const char** argv) {
  TclCommandParser parser(interp, "add_point");
  TclIntParser idParser(&parser, "point id");
  TclXYZParser position(&parser, "position");
  if (!parser.parseArguments(argc, argv)) return parser.failureCode();

  // The id range is checked here, after parsing, because TclIntParser accepts any integer.
  int id = idParser.value();
  if (id < 1) {
    interp->setResult(kInvalidPointId);
    return TclInterp::kError;
  }
  // The id sizes the table: one past the limit is refused before anything grows.
  if (!Kh3DData::checkPointId(id)) return interp->checkPendingErrors();
  // A coordinate that single precision cannot hold would be saved as a file
  // that no reader takes back.
  double xyz[3] = {position.x(), position.y(), position.z()};
  for (double v : xyz) {
    if (!KtFitsFloat(v)) {
      interp->setResult("Point coordinates are out of range");
      return TclInterp::kError;
    }
  }
  // A duplicate is refused only after every range check has passed, so a failed call never alters
  // the table.
  if (id <= data_->points.count() && data_->points[id - 1]) {
    interp->setResult("Point already exists");
    return TclInterp::kError;
  }
  // The table only grows, to exactly id entries. For example, 3 entries and id 7 give 7 entries,
  // with slots 4 to 6 left as resize leaves them.
  if (data_->points.count() < id) data_->points.resize(id);
  data_->setPointXYZ(id, float(xyz[0]), float(xyz[1]), float(xyz[2]));
  interp->resetResult();
  return TclInterp::kOk;
}

int Tcl3DDataObject::generate(TclHandler* handler, const char** argv) {
  // No class of this program is raw data, glob id data or calibration data, so
  // the first resolution always fails; the rest stands for the argument order.
  ResolvedArgument raw, globIds, calibration;
  // Each argument is resolved in turn, and the first failure returns with the resolver's message.
  if (!raw.resolve(handler, argv[0], "RawData", this)) return TclInterp::kError;
  if (!globIds.resolve(handler, argv[1], "GlobIdData", this)) return TclInterp::kError;
  if (!calibration.resolve(handler, argv[3], "CalibData", this)) return TclInterp::kError;
  handler->interp()->setResult("Reconstruction from raw data is not available");
  return TclInterp::kError;
}

int Tcl3DDataObject::calcPredicted(TclHandler* handler, const char** argv) {
  TclInterp* interp = handler->interp();
  ResolvedArgument probDef, bodyDef, motion;
  if (!probDef.resolve(handler, argv[0], "ProbDef", this)) return TclInterp::kError;
  if (!bodyDef.resolve(handler, argv[1], "BodyDef", this)) return TclInterp::kError;
  if (!motion.resolve(handler, argv[2], "Motion", this)) return TclInterp::kError;
  int frameId = 0;
  if (interp->getInt(argv[3], &frameId) != TclInterp::kOk) return TclInterp::kError;
  // Only TclMotionObject carries the class "Motion", and likewise for the other two.
  const KaMotion* frames = static_cast<TclMotionObject*>(motion.object())->data();
  // A frame id below 1, or a motion without data, gets kInvalidFrameId without calling findFrame.
  const KaFrame* frame = frameId >= 1 && frames ? frames->findFrame(frameId) : nullptr;
  if (!frame) {
    interp->setResult(kInvalidFrameId);
    return TclInterp::kError;
  }
  const KhProbDef* definition = static_cast<TclProbDefObject*>(probDef.object())->data();
  const KhBodyDef* model = static_cast<TclBodyDefObject*>(bodyDef.object())->data();
  if (!definition || !model) {
    // The message names the type whose data came back null, checking the problem definition first.
    interp->setResultF("Object is not type '%s'.", definition ? "BodyDef" : "ProbDef");
    return TclInterp::kError;
  }
  int sysVarCount = definition->lastSysVarId();
  // The frame's values must cover exactly the system variables that the definition declares.
  if (sysVarCount != frames->numSysVars()) {
    interp->setResultF("The motion is not compatible with the problem definition.  The motion contains %d system"
                       " variables, but the problem definition contains %d.",
                       frames->numSysVars(), sysVarCount);
    return TclInterp::kError;
  }
  // Every marker id becomes a point id, and the table must read back.
  int pointCount = definition->lastMarkerId();
  // A definition with no markers skips the check.
  if (pointCount > 0 && !Kh3DData::checkPointId(pointCount)) return interp->checkPendingErrors();

  KhpAnalyzeManager manager;
  KhSysVarLimits limits;
  // Four zero settings are passed to setup.
  const float settings[4] = {0, 0, 0, 0};
  manager.setup(*definition, *model, limits, settings);
  // Setup reports its failures through the global message stack, not through a return value.
  if (KtGlobalMessages().hasError()) return interp->checkPendingErrors();

  KtVectorN x(static_cast<uint32_t>(sysVarCount));
  const KaVarArray& values = frame->values();
  // This copies the smaller of the two counts. For example, 6 system variables and 4 frame values
  // fill x[0] to x[3].
  for (int i = 0; i < sysVarCount && i < values.count(); ++i) x[uint32_t(i)] = double(values[i].value);
  manager.calcPredicted(x);

  // Existing points are discarded. The table is sized to numMarkers so that predicted marker n
  // lands in slot n - 1.
  data_->clear();
  data_->points.resize(manager.numMarkers());
  for (int n = 1; n <= manager.numMarkers(); ++n) {
    const KtVector3d* p = manager.predictions().predictedPosition(n);
    data_->setPointXYZ(n, float(p->x), float(p->y), float(p->z));
  }
  // The messages the analysis left behind are dropped before success is returned.
  KtGlobalMessages().clear();
  interp->resetResult();
  return TclInterp::kOk;
}
