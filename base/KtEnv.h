#pragma once
// The application environment: the base directory, the data directory
// (workspace) and its subdirectories, configuration, volume, live-tracking,
// script-library and scripts directories, all from environment variables with
// built-in defaults; the application name; and the workspace handler that tells
// its clients when the data directory changes.
// The two data-directory variables are captured when the process starts.
// Directory getters answer with a trailing "/"; values written to variables carry none.

#include "base/KtDoubleLinkedList.h"
#include "base/KtStr.h"

// Base directory.
KtStr KtBaseDir();
const KtStr& KtBaseDirWithSlash();
const KtStr& KtBaseDirChecked();
const char* KtBaseDirChars();
bool KtHasBaseDir();
bool KtBaseDirKnown();
void KtSetBaseDir(const KtStr& dir);
bool KtBaseDirVarIsSet();
// True when the base directory is the built-in default and HOME is unset or
// empty, so that it lies under "/", where the program should create nothing.
bool KtBaseDirIsHomeless();
KtStr KtBinDir();

// Data directory. The first call without a data-directory variable exports the default.
const KtStr& KtDataDir();
bool KtDataDirIsSet();
// True when a data-directory variable held a value when the process started
// (not once the default is exported).
bool KtWorkspaceIsSet();
void KtSetDataDir(const KtStr& dir);

// Variable names that file writers store in paths.
KtStr KtDataDirVarName();
KtStr KtBaseDirVarName();
KtStr KtMaterialLibVarName();
KtStr KtSvDataDirVar();
KtStr KtTorvaDataDirVar();
KtStr KtKemDataDirVar();
KtStr KtTorvaDirVar();
KtStr KtSvDirVar();
KtStr KtKemDirVar();

KtStr KtEnvDirOrDefault(const char* varName, const char* defaultName);
KtStr KtConfigDir();
KtStr KtVolumeDir();
KtStr KtViewpointDir();
KtStr KtMarkerDir();
KtStr KtCdfDir();
KtStr KtFfdDir();
KtStr KtCspDir();
KtStr KtSliderProjectDir();
KtStr KtCharmapDir();
KtStr KtThresholdsDir();
KtStr KtCameraDir();
KtStr KtAudioDir();
KtStr KtFlipbookDir();
KtStr KtMotionDir();
KtStr KtBvhDir();
KtStr KtHtrDir();
KtStr KtScalingDir();
KtStr KtDofDir();
KtStr KtModelDir();
KtStr KtCalibDir();
KtStr KtSubjectDir();
KtStr KtProbSpecDir();
KtStr KtCaptureDir();
KtStr KtAnimDir();
KtStr KtWorkspaceInfoDir();
KtStr KtDirHistoryFile();
KtStr KtTclLibDir();
KtStr KtScriptsDir();
void KtVembrixDir();
// Sets the variable to dir without one trailing "/".
void KtSetEnvDirectory(const char* name, const KtStr& dir);

// Application name and label.
const KtStr& KtApplicationName();
void KtSetApplicationName(const KtStr& name);
KtStr KtApplicationLabel();
void KtSetApplicationLabel(const KtStr& label);
void KtSetLegacyMode();
bool KtIsLegacyMode();

// Tells registered clients when the data directory changes. It does not own them.
class KtWorkspaceHandler {
public:
  class Client {
  public:
    virtual void workspaceChanged(const KtStr& previousDir) = 0;
    virtual ~Client() = default;
  };

  KtWorkspaceHandler() = default;
  ~KtWorkspaceHandler();
  KtWorkspaceHandler(const KtWorkspaceHandler&) = delete;
  KtWorkspaceHandler& operator=(const KtWorkspaceHandler&) = delete;

  void addClient(Client* client);
  void removeClient(Client* client);
  unsigned clientCount() const { return clients_.count(); }
  void setWorkspace(const KtStr& newDir);

  // The process-wide handler, null until the application creates one.
  static KtWorkspaceHandler* instance();
  static void setInstance(KtWorkspaceHandler* handler);

private:
  KtDoubleLinkedList clients_;  // cells holding Client*
};
