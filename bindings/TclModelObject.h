#pragma once
// TclModelObject is the member of the graphic model set reached at
// .model_set.<name>; its data is a graphic model (KagModel). Its Tcl class is
// "Model". The member contract is TclDataMemberObject's.

#include "base/KtStr.h"
#include "bindings/TclDataMemberObject.h"

class TclHandler;
class KagModel;

class TclModelObject : public TclDataMemberObject<TclModelObject, KagModel> {
public:
  static constexpr const char* kClassName = "Model";

  using TclDataMemberObject::TclDataMemberObject;

  // Registers the "Model" method table.
  static void registerCommands(TclHandler* handler);
  // Runs Model:<method>; 5 (no such command) for a name it does not know.
  int runMethod(TclHandler* handler, const KtStr& method, int argc, const char** argv, const char* path);
};
