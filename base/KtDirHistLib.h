#pragma once
// KtDirHistLib remembers, per named context, the directories a user visited
// most recently, newest first, and can keep them in the directory history file.
// The library owns its contexts and their entries. It touches a file only when
// a history file path has been set, and never creates the data directory
// itself; a failed load leaves its messages on the global stack, a failed save
// prints its warning at once. As a workspace client it follows a history file
// that lies inside the data directory when the workspace changes. The
// application uses the one instance of instance(), which is never destroyed.
//
// Memory keeps every entry; the file gets the 20 newest of each context. An
// entry or a context name that the file cannot hold so that it reads back the
// same (line ends, surrounding blanks, text the block reader would take for a
// comment, a brace or a continued line) is left out of the file.
//
// The free functions at the end are the header and quoting shared with the
// directory configuration file.

#include <iosfwd>

#include "base/KtDoubleLinkedList.h"
#include "base/KtEnv.h"
#include "base/KtList.h"
#include "base/KtStr.h"

class KtDirHistLib : public KtWorkspaceHandler::Client {
public:
  static const int kMaxSavedEntries = 20;

  // The process-wide instance, created on first use.
  static KtDirHistLib* instance();

  // No file, no path variable, no contexts; registers with the workspace
  // handler when one exists.
  KtDirHistLib();
  // Leaves the workspace handler when one exists.
  ~KtDirHistLib() override;
  KtDirHistLib(const KtDirHistLib&) = delete;
  KtDirHistLib& operator=(const KtDirHistLib&) = delete;

  // A history file inside oldDataDir moves to the same place inside the new
  // data directory and is loaded from there.
  void workspaceChanged(const KtStr& oldDataDir) override;

  // Null: the history lives in memory only.
  const KtStr& historyFilePath() const { return path_; }
  void setHistoryFilePath(const KtStr& path) { path_ = path; }
  // Name of the variable whose value saved entries refer to as "$name/";
  // null: entries are saved as they are.
  const KtStr& pathVarName() const { return pathVar_; }
  void setPathVarName(const KtStr& name) { pathVar_ = name; }

  // Empties out, then appends the context's entries, newest first.
  void getEntries(const char* contextName, KtList<KtStr>& out) const;
  // Puts path in front, dropping its twins (trailing "/" toggled, variables
  // expanded); a new context goes to the end. Saves when a file is set.
  void addEntry(const char* contextName, const char* path);
  // Replaces the context's entries (creating it at the end); saves nothing.
  void setEntries(const char* contextName, const KtList<KtStr>& entries);
  bool hasEntry(const char* contextName, const char* entry) const;
  unsigned contextCount() const { return contexts_.count(); }
  void clear();

  // A missing or unreadable file gives an empty history. Otherwise failures
  // are on the global stack, the file named on top, and the history is empty.
  void load();
  // Writes the history file when one is set; see the notes above.
  void save();

private:
  struct Context {
    KtStr name;
    KtList<KtStr> entries;
  };

  Context* find(const char* name) const;
  Context* findOrAdd(const char* name);
  void read(std::istream& in);
  Context* readContext(const KtStr& body) const;
  void write(std::ostream& out) const;
  void warnUnsaved() const;

  KtStr path_;
  KtStr pathVar_;
  KtDoubleLinkedList contexts_;  // Context*, owned, in order of creation
};

// Writes id, "\n", "v", the version with 2 decimals, "\n". False after pushing
// "Unable to write data file id." or "Unable to write data file version.".
bool KtWriteDirFileHeader(std::ostream& out, const char* id, float version);
// Checks a header written by KtWriteDirFileHeader: the first line (at most 79
// characters) begins with id; one character, then a number whose whole part is
// that of version. False after pushing the reason.
bool KtReadDirFileHeader(std::istream& in, const char* id, float version);
// The text in double quotes, quotes and backslashes escaped, so that
// KtParseDoubleQuoted gives it back from a line of a block body; null for a
// text that no such line can hold (a line end, or a brace the block reader
// would take for the start of a nested block).
KtStr KtDoubleQuote(const KtStr& text);
