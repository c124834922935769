/*
 * Keeps the per-directory list of names to hide and stores it in a header-checked file of tagged
 * blocks, where a HIDDEN_FILES block holds one double-quoted name per line. Loading empties the
 * list before reading, so a missing or broken file leaves it empty. Saving writes the header, then
 * that block. Both end by flushing the global message stack, so no message outlives the call. The
 * edit helpers store base names.
 */
#include "base/KtDirConfig.h"

#include <fstream>
#include <istream>
#include <ostream>

#include "base/KtDirHistLib.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"

namespace {

const char* const kConfigId = "Torva Studios Directory Configuration File";
const float kConfigVersion = 1.0f;

// c.remove() hands back the node's heap string, which is freed here; every equal entry goes,
// duplicates included.
void removeEqual(KtList<KtStr>& list, const KtStr& name) {
  for (KtDLListCursor c(&list); !c.atEnd(); c.next())
    if (*static_cast<KtStr*>(c.data()) == name) delete static_cast<KtStr*>(c.remove());
}

// A failed header leaves the caller's list as it was (empty after KtLoadDirConfig) and pushes two
// messages. Each HIDDEN_FILES block clears the list first, so only the last one counts; simple
// "tag: value" lines and other blocks are skipped.
void readConfig(std::istream& in, KtList<KtStr>& list) {
  if (!KtReadDirFileHeader(in, kConfigId, kConfigVersion)) {
    KtPushError("Unable to validate datafile header.");
    KtPushErrorStr(KtStr("Not a valid ") + kConfigId + ".");
    return;
  }
  KtMessageMark mark;
  for (;;) {
    KtStr tag, value;
    bool simple = false;
    KtReadTaggedBlock(in, tag, value, &simple);
    if (mark.newError() || in.eof()) return;
    if (simple || tag != "HIDDEN_FILES") continue;
    list.clear();
    value.trimLeft();
    // Each pass takes one quoted name off the front of value; a name that does not parse ends
    // reading and keeps the names taken so far.
    while (!value.isNull() && value.length() > 0) {
      KtStr name;
      if (!KtParseDoubleQuoted(value, name)) return;
      if (!value.isNull()) value.trimLeft();
      list.append(name);
    }
  }
}

}  // namespace

KtStr KtDirConfigFileName() { return ".torva_dir_config"; }

KtStr KtDirConfigPath(const KtStr& dir) {
  // Example: "/tmp" and "/tmp/" both give "/tmp/.torva_dir_config".
  if (dir.isNull() || dir.length() == 0) return KtDirConfigFileName();
  if (dir[dir.length() - 1] == '/') return dir + KtDirConfigFileName();
  return dir + "/" + KtDirConfigFileName();
}

void KtClearHiddenFiles(KtList<KtStr>& list) { list.clear(); }

// Only base names are stored, so hiding "/a/b/x" appends "x". Unhiding removes both forms, which
// catches entries stored either way.
void KtSetHiddenFile(KtList<KtStr>& list, const KtStr& name, bool hidden) {
  if (name.isNull() || name.length() == 0) return;
  KtStr base = KtBaseName(name.chars());
  if (base.isNull() || base.length() == 0) base = name;
  if (hidden) {
    if (!list.contains(name) && !list.contains(base)) list.append(base);
  } else {
    removeEqual(list, name);
    removeEqual(list, base);
  }
}

void KtLoadDirConfig(KtList<KtStr>& list, const KtStr& dir) {
  KtClearHiddenFiles(list);
  KtStr path = KtDirConfigPath(dir);
  // The usual directory has no file: drop what the check said, keep the rest.
  KtMessageStack before(KtGlobalMessages());
  if (!KtCheckReadable(path.chars())) {
    KtGlobalMessages() = before;
    return;
  }
  KtIFStream in(path.chars());
  if (in.is_open())
    readConfig(in, list);
  else
    KtPushError("Unable to open \"%s\".", KtEscapeForMessage(path).chars());
  // Prints and empties everything on the stack, including messages pushed before this call.
  KtFlushMessages();
}

void KtSaveDirConfig(const KtList<KtStr>& list, const KtStr& dir) {
  KtStr path = KtDirConfigPath(dir);
  // Without write access nothing is opened; only the check's own messages get flushed.
  if (KtCheckWritable(path.chars())) {
    KtOFStream out(path.chars(), std::ios::out | std::ios::trunc);
    if (!out.is_open()) {
      KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(path).chars());
    } else {
      // The names follow only a good header; messages left on the stack by
      // the caller do not keep them out of the file.
      bool ok = KtWriteDirFileHeader(out, kConfigId, kConfigVersion);
      if (ok) {
        out << "HIDDEN_FILES {\n";
        for (KtListReadCursor<KtStr> c(&list); !c.atEnd(); c.next()) {
          KtStr quoted = KtDoubleQuote(c.item());
          if (!quoted.isNull()) out << "  " << quoted << "\n";
        }
        out << "}\n";
      }
      // Also reported after a failed header, so the stack shows the header's reason under this
      // message.
      if (!out.closeChecked() || !ok) KtPushError("Unable to save file \"%s\".", KtEscapeForMessage(path).chars());
    }
  }
  KtFlushMessages();
}
