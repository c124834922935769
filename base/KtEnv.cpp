/*
 * Works out the base and data (workspace) directories from environment variables, with defaults
 * under HOME, and keeps them in one state built on first use. The data directory is the
 * TORVA_DATA_DIR value captured at load when set, else the KEM_DATA_DIR one. Asking for it before
 * either exists picks base/workspace/default and exports it under all three data variable names.
 * Most workspace paths are subdirectories of it, each ending in a slash. KtWorkspaceHandler keeps
 * its clients and tells each of them the previous data directory after setWorkspace moves it.
 */
#include "base/KtEnv.h"

#include <cstdlib>
#include <iostream>

#include "base/KtFileUtil.h"
#include "base/KtSystem.h"

namespace {

// Reached only through env(), a function static built on first call, so the load-time constructor
// below can fill it whatever the order of static initialization.
struct EnvState {
  KtStr baseDirCache;
  bool baseDirSet = false;  // by KtSetBaseDir
  KtStr defaultBaseDir;
  KtStr defaultDataDir;
  // Null when the variable was unset at load; from then on these two slots, not the environment,
  // decide the data directory.
  KtStr torvaDataDir;
  KtStr kemDataDir;
  KtStr applicationName{"Undefined"};
  KtStr applicationLabel;
  bool legacy = false;
  KtWorkspaceHandler* handler = nullptr;
  bool workspaceSetAtStart = false;
};

EnvState& env() {
  static EnvState state;
  return state;
}

// The data-directory variables as they were when the process started.
__attribute__((constructor)) void captureDataDirs() {
  env().torvaDataDir = KtGetEnvStr("TORVA_DATA_DIR");
  env().kemDataDir = KtGetEnvStr("KEM_DATA_DIR");
  // A variable set to an empty value is kept, and can win in currentDataDir, but does not count as
  // a workspace chosen at start.
  for (const KtStr* dir : {&env().torvaDataDir, &env().kemDataDir})
    if (!dir->isNull() && dir->length() > 0) env().workspaceSetAtStart = true;
}

KtStr withSlash(const KtStr& dir) {
  // Example: "" gives "/", "/a" gives "/a/", "/a/" comes back unchanged.
  if (dir.length() > 0 && dir.chars()[dir.length() - 1] == '/') return dir;
  return dir + "/";
}

// Returns the stored slot itself so callers can fill or replace it; TORVA_DATA_DIR wins whenever
// it is not null, even when empty.
KtStr& currentDataDir() { return env().torvaDataDir.isNull() ? env().kemDataDir : env().torvaDataDir; }

KtStr defaultBaseDir() {
  EnvState& e = env();
  if (e.defaultBaseDir.isNull()) {
    KtStr home = KtGetEnvStr("HOME");
    KtStr h = home.isNull() || home.length() == 0 ? KtStr("/") : withSlash(home);
    e.defaultBaseDir = KtJoinPath(KtJoinPath(h, "Documents"), "torva");
  }
  return e.defaultBaseDir;
}

KtStr workspaceSubdir(const char* name) { return KtDataDir() + name + "/"; }

}  // namespace

KtStr KtBaseDir() {
  // Order: TORVA_DIR, SV_DIR only in legacy mode, KEM_DIR, then the default; a set but empty
  // variable is returned as it is.
  KtStr v = KtGetEnvStr("TORVA_DIR");
  if (!v.isNull()) return v;
  if (env().legacy) {
    v = KtGetEnvStr("SV_DIR");
    if (!v.isNull()) return v;
  }
  v = KtGetEnvStr("KEM_DIR");
  if (!v.isNull()) return v;
  return defaultBaseDir();
}

const KtStr& KtBaseDirWithSlash() {
  KtStr& cache = env().baseDirCache;
  // The first answer is kept; later changes to the variables or to legacy mode do not move it,
  // only KtSetBaseDir replaces it.
  if (cache.isNull()) cache = withSlash(KtBaseDir());
  return cache;
}

const KtStr& KtBaseDirChecked() { return KtBaseDirWithSlash(); }
const char* KtBaseDirChars() { return KtBaseDirWithSlash().chars(); }
bool KtHasBaseDir() { return !KtBaseDirWithSlash().isNull(); }
bool KtBaseDirKnown() { return KtHasBaseDir(); }
void KtSetBaseDir(const KtStr& dir) {
  env().baseDirCache = withSlash(dir);
  env().baseDirSet = true;
}

bool KtBaseDirVarIsSet() {
  return (env().legacy && KtHasEnv("SV_DIR")) || KtHasEnv("TORVA_DIR") || KtHasEnv("KEM_DIR");
}

bool KtBaseDirIsHomeless() {
  // True only when the base directory falls back to the default rooted at "/".
  if (env().baseDirSet || KtBaseDirVarIsSet()) return false;
  KtStr home = KtGetEnvStr("HOME");
  return home.isNull() || home.length() == 0;
}

KtStr KtBinDir() { return withSlash(KtJoinPath(KtBaseDirChecked(), "bin")); }

const KtStr& KtDataDir() {
  EnvState& e = env();
  // With neither data variable known, the default fills the KEM slot and the environment under all
  // three names, so KtDataDirIsSet is true from then on and programs started later see it.
  if (currentDataDir().isNull()) {
    if (e.defaultDataDir.isNull())
      e.defaultDataDir = KtJoinPath(KtJoinPath(KtBaseDirWithSlash(), "workspace"), "default");
    e.kemDataDir = e.defaultDataDir;
    KtSetEnv("KEM_DATA_DIR", e.defaultDataDir.chars());
    KtSetEnv("TORVA_DATA_DIR", e.defaultDataDir.chars());
    KtSetEnv("SV_DATA_DIR", e.defaultDataDir.chars());
  }
  KtStr& d = currentDataDir();
  // The slash is added to the stored slot in place, so later calls find it there; an empty value
  // becomes "/".
  if (d.length() == 0 || d.chars()[d.length() - 1] != '/') d = d + "/";
  return d;
}

bool KtDataDirIsSet() { return !currentDataDir().isNull(); }

bool KtWorkspaceIsSet() { return env().workspaceSetAtStart; }

// Replaces only the slot currentDataDir picks; the other keeps its value.
void KtSetDataDir(const KtStr& dir) { currentDataDir() = withSlash(dir); }

KtStr KtDataDirVarName() {
  if (env().legacy) return "SV_DATA_DIR";
  // KEM_DATA_DIR is reported whenever it is in the environment, as it is once KtDataDir has
  // exported a default.
  return KtHasEnv("KEM_DATA_DIR") ? "KEM_DATA_DIR" : "TORVA_DATA_DIR";
}

KtStr KtBaseDirVarName() {
  if (env().legacy) return "SV_DIR";
  return KtHasEnv("KEM_DIR") ? "KEM_DIR" : "TORVA_DIR";
}

KtStr KtMaterialLibVarName() { return env().legacy ? "SV_MTL_LIB" : "WF_MTL_LIB"; }
KtStr KtSvDataDirVar() { return "SV_DATA_DIR"; }
KtStr KtTorvaDataDirVar() { return "TORVA_DATA_DIR"; }
KtStr KtKemDataDirVar() { return "KEM_DATA_DIR"; }
KtStr KtTorvaDirVar() { return "TORVA_DIR"; }
KtStr KtSvDirVar() { return "SV_DIR"; }
KtStr KtKemDirVar() { return "KEM_DIR"; }

KtStr KtEnvDirOrDefault(const char* varName, const char* defaultName) {
  KtStr v = KtGetEnvStr(varName);
  // A variable's value is used as given, with a slash added; otherwise, for "volume", the data
  // directory followed by "volume/".
  if (v.isNull()) v = KtDataDir() + defaultName;
  return withSlash(v);
}

KtStr KtConfigDir() { return KtEnvDirOrDefault("Z_CONFIG_DIR", "default"); }
KtStr KtVolumeDir() { return KtEnvDirOrDefault("Z_VOLUME_DIR", "volume"); }
KtStr KtViewpointDir() { return workspaceSubdir("viewpoint"); }
KtStr KtMarkerDir() { return workspaceSubdir("marker"); }
KtStr KtCdfDir() { return workspaceSubdir("cdf"); }
KtStr KtFfdDir() { return workspaceSubdir("ffd"); }
KtStr KtCspDir() { return workspaceSubdir("csp"); }
KtStr KtSliderProjectDir() { return workspaceSubdir("sliderproject"); }
KtStr KtCharmapDir() { return workspaceSubdir("charmap"); }
KtStr KtThresholdsDir() { return workspaceSubdir("thresholds"); }
KtStr KtCameraDir() { return workspaceSubdir("camera"); }
KtStr KtAudioDir() { return workspaceSubdir("audio"); }
KtStr KtFlipbookDir() { return workspaceSubdir("flipbook"); }
KtStr KtMotionDir() { return workspaceSubdir("motion"); }
KtStr KtBvhDir() { return workspaceSubdir("bvh"); }
KtStr KtHtrDir() { return workspaceSubdir("htr"); }
KtStr KtScalingDir() { return workspaceSubdir("scaling"); }
KtStr KtDofDir() { return workspaceSubdir("dof"); }
KtStr KtModelDir() { return workspaceSubdir("model"); }
KtStr KtCalibDir() { return workspaceSubdir("calib"); }
KtStr KtSubjectDir() { return workspaceSubdir("subject"); }
KtStr KtProbSpecDir() { return workspaceSubdir("probspec"); }
KtStr KtCaptureDir() { return workspaceSubdir("capture"); }
KtStr KtAnimDir() { return workspaceSubdir("anim"); }
KtStr KtWorkspaceInfoDir() { return workspaceSubdir(".workspace"); }
KtStr KtDirHistoryFile() { return KtWorkspaceInfoDir() + "dir_history"; }
KtStr KtTclLibDir() { return withSlash(KtJoinPath(KtBaseDirChecked(), "tcllib")); }

KtStr KtScriptsDir() {
  KtStr own = KtJoinPath(KtJoinPath(KtBaseDirChecked(), "lib"), "tcl");
  // The base directory's lib/tcl is used when it exists; otherwise lib/tcl is sought under what
  // KtDirName gives, applied twice, to the executable's path.
  if (KtIsDirectory(own.chars())) return withSlash(own);
  KtStr exe = KtExecutablePath();
  if (exe.isNull()) {
    std::cerr << "Could not get path of executable\n";
    exe = ".";
  }
  KtStr dir = KtDirName(exe.chars());
  KtStr up = KtDirName(dir.isNull() ? "" : dir.chars());
  return withSlash(KtJoinPath(KtJoinPath(up, "lib"), "tcl"));
}

void KtSetEnvDirectory(const char* name, const KtStr& dir) {
  KtStr v = dir;
  // Only one trailing slash is dropped, so "/" is exported as the empty value.
  if (v.length() > 0 && v.chars()[v.length() - 1] == '/') v = v.dropRight(1);
  KtSetEnv(name, v.chars());
}

void KtVembrixDir() {
  KtStr torva = KtGetEnvStr("TORVA_VEMBRIX_DIR");
  KtStr kem = KtGetEnvStr("KEM_VEMBRIX_DIR");
  // TORVA_VEMBRIX_DIR wins and is copied over KEM_VEMBRIX_DIR; with neither set, both get vembrix
  // under the temporary directory.
  if (!torva.isNull()) {
    KtSetEnvDirectory("KEM_VEMBRIX_DIR", torva);
  } else if (!kem.isNull()) {
    KtSetEnvDirectory("TORVA_VEMBRIX_DIR", kem);
  } else {
    KtStr d = KtJoinPath(KtTempDir(), "vembrix");
    KtSetEnvDirectory("TORVA_VEMBRIX_DIR", d);
    KtSetEnvDirectory("KEM_VEMBRIX_DIR", d);
  }
}

const KtStr& KtApplicationName() { return env().applicationName; }
void KtSetApplicationName(const KtStr& name) { env().applicationName = name; }
KtStr KtApplicationLabel() { return env().applicationLabel; }
void KtSetApplicationLabel(const KtStr& label) { env().applicationLabel = label; }

void KtSetLegacyMode() {
  // Has to come before the base directory is first asked for, since the cached value ignores
  // SV_DIR otherwise.
  env().applicationName = "Sarvin";
  env().legacy = true;
}

bool KtIsLegacyMode() { return env().legacy; }

// The list holds heap boxes of Client pointers; only the boxes are freed, never the clients, and
// the global instance is cleared only when it is this handler.
KtWorkspaceHandler::~KtWorkspaceHandler() {
  while (clients_.count() > 0) delete static_cast<Client**>(clients_.remove(clients_.lastNode()));
  if (env().handler == this) env().handler = nullptr;
}

void KtWorkspaceHandler::addClient(Client* client) {
  // A client already present is not added again, so it is told of each change once.
  for (KtDLListReadCursor c(&clients_); !c.atEnd(); c.next())
    if (*static_cast<Client**>(c.data()) == client) return;
  clients_.append(new Client*(client));
}

void KtWorkspaceHandler::removeClient(Client* client) {
  for (KtDLListCursor c(&clients_); !c.atEnd(); c.next()) {
    if (*static_cast<Client**>(c.data()) == client) {
      // While this cursor, or a notification walk, stands on the node, it is only marked; the last
      // cursor to leave frees it.
      delete static_cast<Client**>(c.remove());
      return;
    }
  }
}

void KtWorkspaceHandler::setWorkspace(const KtStr& newDir) {
  // Taken before the move so clients learn where their files were; asking may itself pick and
  // export the default data directory.
  KtStr previous = KtDataDir();
  KtSetDataDir(newDir);
  KtSetEnv("KEM_DATA_DIR", newDir.chars());
  KtSetEnv("SV_DATA_DIR", newDir.chars());
  // The variables get newDir as given while the stored directory gets a trailing slash; in legacy
  // mode this call sets SV_DATA_DIR a second time.
  KtSetEnv(KtDataDirVarName().chars(), newDir.chars());
  // Clients are told in order of registration; one removed during the walk is only marked, and the
  // walk goes on past it.
  for (KtDLListReadCursor c(&clients_); !c.atEnd(); c.next())
    (*static_cast<Client**>(c.data()))->workspaceChanged(previous);
}

// Null until setInstance is called, and again once that handler is destroyed.
KtWorkspaceHandler* KtWorkspaceHandler::instance() { return env().handler; }
void KtWorkspaceHandler::setInstance(KtWorkspaceHandler* handler) { env().handler = handler; }
