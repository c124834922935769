#pragma once
// TclScalingObject is the member of the scaling set reached at
// .scaling_set.<name>; its data is a scaling (KaScaling). Its Tcl class is
// "Scaling". The member contract is TclDataMemberObject's.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KaScaling;

class TclScalingObject : public TclDataMemberObject<TclScalingObject, KaScaling> {
public:
  static constexpr const char* kClassName = "Scaling";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers the "Scaling" method table.
  static void registerCommands(TclHandler* handler);
  // Runs Scaling:<method>; 5 (no such command) for a name it does not know.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);
};
