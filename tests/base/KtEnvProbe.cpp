// Prints the environment getters, one "name=value" per line, for KtEnvTest.
// Arguments select extra steps: "setenv-after" changes TORVA_DATA_DIR after start,
// "workspace" switches the workspace to /new.
#include <cstdlib>
#include <cstring>
#include <iostream>

#include "base/KtEnv.h"
#include "base/KtSystem.h"

namespace {
// A null string prints as "(null)" so the test can tell an unset value from an empty one; the
// reader splits each line at its first '='.
void show(const char* name, const KtStr& v) { std::cout << name << "=" << (v.isNull() ? "(null)" : v.chars()) << "\n"; }
void showVar(const char* name) { show(name, KtGetEnvStr(name)); }

struct Client : KtWorkspaceHandler::Client {
  // Prints the previous data directory on every notification; the test expects exactly one such
  // line.
  void workspaceChanged(const KtStr& previous) override { show("changed-from", previous); }
};
}  // namespace

int main(int argc, char** argv) {
  // The setenv happens before any getter runs, so the output shows whether the data directory was
  // taken from the environment at start.
  for (int i = 1; i < argc; ++i)
    if (strcmp(argv[i], "setenv-after") == 0) setenv("TORVA_DATA_DIR", "/changed", 1);
  show("workspaceSet", KtWorkspaceIsSet() ? "1" : "0");
  show("base", KtBaseDir());
  show("baseSlash", KtBaseDirWithSlash());
  show("baseVar", KtBaseDirVarName());
  show("homeless", KtBaseDirIsHomeless() ? "1" : "0");
  show("data", KtDataDir());
  // Asked again after the getters ran, to show they did not mark the workspace as set.
  show("workspaceSetAfter", KtWorkspaceIsSet() ? "1" : "0");
  showVar("TORVA_DATA_DIR");
  showVar("KEM_DATA_DIR");
  showVar("SV_DATA_DIR");
  show("dataVar", KtDataDirVarName());
  show("camera", KtCameraDir());
  show("history", KtDirHistoryFile());
  show("config", KtConfigDir());
  show("tcllib", KtTclLibDir());
  // Called only so the vembrix variables it exports can be printed next.
  KtVembrixDir();
  showVar("TORVA_VEMBRIX_DIR");
  showVar("KEM_VEMBRIX_DIR");
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "workspace") == 0) {
      KtWorkspaceHandler h;
      Client c;
      h.addClient(&c);
      // The same client is added twice; the count of 1 the test expects shows the duplicate is not
      // kept.
      h.addClient(&c);
      show("clients", KtStr("").appendf("%u", h.clientCount()));
      h.setWorkspace("/new");
      show("data", KtDataDir());
      showVar("TORVA_DATA_DIR");
      showVar("KEM_DATA_DIR");
    }
  }
  return 0;
}
