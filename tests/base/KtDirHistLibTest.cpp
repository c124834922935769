/*
 * Tests KtDirHistLib, which keeps a list of directories for each context name, newest first, and
 * writes them to a history file. When a history path is set, addEntry saves the file at once,
 * writing only the 20 newest entries of a context, and load replaces every context with what the
 * file holds. Entries under a named path variable are written as references to it and expanded
 * again on load. Each library registers with the KtWorkspaceHandler instance, which moves
 * histories kept inside the data directory when the workspace changes. Failed saves print a
 * warning to standard error, while failed loads leave messages on the global stack and an empty
 * history.
 */
#include "base/KtDirHistLib.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testing::HasSubstr;

namespace {

const std::string kHistoryHeader = "Torva Studios Directory History File\nv1.00\n";

using testsupport::readFile;
using testsupport::takeMessages;
using testsupport::TempDir;
using testsupport::writeFile;

// A context that does not exist gives an empty vector, since getEntries empties the list first.
std::vector<std::string> entries(const KtDirHistLib& lib, const char* context) {
  KtList<KtStr> list;
  lib.getEntries(context, list);
  std::vector<std::string> out;
  for (KtListReadCursor<KtStr> c(&list); !c.atEnd(); c.next()) out.push_back(c.item().chars());
  return out;
}

using Strings = std::vector<std::string>;

using testsupport::ScopedEnv;

class KtDirHistLibTest : public testing::Test {
protected:
  void SetUp() override { KtGlobalMessages().clear(); }
  void TearDown() override { KtGlobalMessages().clear(); }
};

}  // namespace

TEST_F(KtDirHistLibTest, AddEntryPutsNewestFirstAndDropsTwins) {
  KtDirHistLib lib;
  lib.addEntry("open", "/a");
  lib.addEntry("open", "/b");
  // /a/ counts as the same directory as /a: the old entry goes and the new spelling is kept at the
  // front.
  lib.addEntry("open", "/a/");
  EXPECT_EQ(entries(lib, "open"), (Strings{"/a/", "/b"}));

  // A variable reference and its expanded form are the same directory.
  ScopedEnv var("ZTCL_DIRHIST_TEST", "/x");
  lib.addEntry("open", "/x/m");
  // With the variable set to /x this names /x/m, so it replaces that entry rather than adding one.
  lib.addEntry("open", "$ZTCL_DIRHIST_TEST/m/");
  EXPECT_EQ(entries(lib, "open"), (Strings{"$ZTCL_DIRHIST_TEST/m/", "/a/", "/b"}));

  lib.addEntry("save", "/s");
  EXPECT_EQ(lib.contextCount(), 2u);
  EXPECT_EQ(entries(lib, "save"), (Strings{"/s"}));
  EXPECT_TRUE(lib.hasEntry("open", "/b"));
  EXPECT_FALSE(lib.hasEntry("open", "/c"));
  EXPECT_FALSE(lib.hasEntry("nope", "/b"));

  KtList<KtStr> out;
  out.append("stale");
  // A missing context empties the output list instead of leaving it as it was.
  lib.getEntries("missing", out);
  EXPECT_EQ(out.count(), 0u);

  KtList<KtStr> given;
  given.append("/p");
  given.append("/q");
  // setEntries replaces an existing context's list and creates one that was not there, giving
  // three contexts.
  lib.setEntries("open", given);
  lib.setEntries("new", given);
  EXPECT_EQ(entries(lib, "open"), (Strings{"/p", "/q"}));
  EXPECT_EQ(entries(lib, "new"), (Strings{"/p", "/q"}));
  EXPECT_EQ(lib.contextCount(), 3u);
  lib.clear();
  EXPECT_EQ(lib.contextCount(), 0u);
  // With no history path set, none of these calls leaves a message.
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KtDirHistLibTest, SaveWritesTheTwentyNewestAndLoadReadsThemBack) {
  TempDir t;
  std::string path = t / "dir_history";
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  // Each addEntry saves the file because a path is set; all 25 entries stay in memory.
  for (int i = 0; i < 25; ++i) lib.addEntry("open", ("/d" + std::to_string(i)).c_str());
  lib.addEntry("other", "/o");
  EXPECT_EQ(entries(lib, "open").size(), 25u);

  std::string expected = kHistoryHeader + "CONTEXT {\n  NAME: \"open\"\n  ENTRIES {\n";
  Strings newest;
  // The file holds the 20 newest, /d24 down to /d5, while /d0 to /d4 exist only in memory.
  for (int i = 24; i >= 5; --i) {
    expected += "    /d" + std::to_string(i) + "\n";
    newest.push_back("/d" + std::to_string(i));
  }
  expected += "  }\n}\nCONTEXT {\n  NAME: \"other\"\n  ENTRIES {\n    /o\n  }\n}\n";
  EXPECT_EQ(readFile(path), expected);

  KtDirHistLib again;
  again.setHistoryFilePath(path.c_str());
  again.load();
  EXPECT_EQ(takeMessages(), "");
  EXPECT_EQ(entries(again, "open"), newest);
  EXPECT_EQ(entries(again, "other"), (Strings{"/o"}));
}

TEST_F(KtDirHistLibTest, PathVariableIsWrittenAsReference) {
  TempDir t;
  std::string path = t / "dir_history";
  // With KEM_DATA_DIR set to /d, /d/motion is written as $KEM_DATA_DIR/motion, but /dx/other stays
  // as it is because /d begins its text yet is not a directory above it.
  ScopedEnv var("KEM_DATA_DIR", "/d");
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  lib.setPathVarName("KEM_DATA_DIR");
  lib.addEntry("m", "/dx/other");
  lib.addEntry("m", "/d/motion");
  EXPECT_EQ(entries(lib, "m"), (Strings{"/d/motion", "/dx/other"}));
  EXPECT_EQ(readFile(path), kHistoryHeader + "CONTEXT {\n  NAME: \"m\"\n  ENTRIES {\n"
                                      "    $KEM_DATA_DIR/motion\n    /dx/other\n  }\n}\n");
  KtDirHistLib again;
  again.setHistoryFilePath(path.c_str());
  again.load();
  // Load expands the reference back, so both entries return in full form.
  EXPECT_EQ(entries(again, "m"), (Strings{"/d/motion", "/dx/other"}));
}

TEST_F(KtDirHistLibTest, LoadReadsWhatTheFormatAllows) {
  TempDir t;
  std::string path = t / "dir_history";
  ScopedEnv var("ZTCL_DIRHIST_TEST", "/x");
  // Extra words after the id, a minor version, comments, unknown items, a
  // replaced NAME, blanks around entries, a variable, no final line end.
  writeFile(path,
            "Torva Studios Directory History File, written by hand\n"
            "v1.50\n"
            "# comment\n"
            "COUNT: 3\n"
            "OTHER {\n  x: 1\n}\n"
            "CONTEXT {\n"
            "  NAME: \"first\"\n"
            "  NAME: \"open \\\"it\\\"\"\n"
            "  SIZE: 2\n"
            "  ENTRIES {\n"
            "      /a   \n"
            "    $ZTCL_DIRHIST_TEST/b\n"
            "  }\n"
            "}\n"
            "CONTEXT {\n  NAME: \"empty\"\n  ENTRIES {\n  }\n}");
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  lib.load();
  EXPECT_EQ(takeMessages(), "");
  // The second NAME replaces the first, so no context named first exists; COUNT, OTHER and SIZE
  // are passed over, leaving two contexts.
  EXPECT_EQ(lib.contextCount(), 2u);
  // Blanks around /a are trimmed and the variable reference is expanded to /x on load.
  EXPECT_EQ(entries(lib, "open \"it\""), (Strings{"/a", "/x/b"}));
  EXPECT_EQ(entries(lib, "empty"), Strings{});
  EXPECT_FALSE(lib.hasEntry("first", "/a"));
}

TEST_F(KtDirHistLibTest, LoadRejectsBadFilesAndEmptiesTheHistory) {
  const std::string id = "Torva Studios Directory History File\n";
  const std::string good = "CONTEXT {\n  NAME: \"g\"\n  ENTRIES {\n    /g\n  }\n}\n";
  struct Row {
    const char* what;
    std::string text;
    std::string messages;
  } rows[] = {
      {"other header", "Some Other File\nv1.00\n", "Invalid datafile header id."},
      {"empty file", "", "Error reading file."},
      {"first line too long", std::string(100, 'x') + "\n", "Error reading file."},
      {"no version line", id, "Unable to read datafile version number."},
      {"version 2", id + "v2.00\n", "Unsupported datafile version 2.00.  Application uses version 1.00."},
      {"version 0.9", id + "v0.90\n", "Unsupported datafile version 0.90.  Application uses version 1.00."},
      {"unquoted name", kHistoryHeader + good + "CONTEXT {\n  NAME: plain\n}\n",
       "Unable to read entry from CONTEXT section. | Unable to read value for NAME. | '\"' expected."},
      {"bad item in context", kHistoryHeader + "CONTEXT {\n  junk line\n}\n",
       "Unable to read entry from CONTEXT section. | No ':' or '{' following tag 'junk line'."},
      {"unclosed context", kHistoryHeader + good + "CONTEXT {\n  NAME: \"a\"\n",
       "Hit end of file without reading '}' for tag CONTEXT"},
  };
  TempDir t;
  std::string path = t / "dir_history";
  for (const Row& row : rows) {
    writeFile(path, row.text);
    KtDirHistLib lib;
    // Added before a path is set, so the row's file is not overwritten; its loss shows a refused
    // file leaves no context at all.
    lib.addEntry("before", "/kept?");
    lib.setHistoryFilePath(path.c_str());
    lib.load();
    // Each row's messages open with the file's name, and even the good context ahead of a bad one
    // is dropped.
    EXPECT_EQ(takeMessages(), "Unable to read \"" + path + "\". | " + row.messages) << row.what;
    EXPECT_EQ(lib.contextCount(), 0u) << row.what;
  }
}

TEST_F(KtDirHistLibTest, MissingFileOrNoPathGivesEmptyHistory) {
  TempDir t;
  KtDirHistLib lib;
  lib.addEntry("c", "/a");
  // Load with no path empties the history, as does a missing file below, and neither leaves a
  // message.
  lib.load();
  EXPECT_EQ(lib.contextCount(), 0u);
  lib.addEntry("c", "/a");
  lib.setHistoryFilePath((t / "missing").c_str());
  lib.load();
  EXPECT_EQ(lib.contextCount(), 0u);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KtDirHistLibTest, TextTheFileCannotHoldStaysInMemoryOnly) {
  TempDir t;
  std::string path = t / "dir_history";
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  // An unset variable reference is kept as written, and an empty entry survives the round trip.
  const Strings kept = {"/ok", "/x{y}", "/mid\\dle", "/a # b", "$NOT_SET_ZTCL/z", ""};
  // These start with '}', '#' or a blank, end with '{' (even before a comment), a blank or a
  // backslash, or span two lines.
  const Strings dropped = {"}x", "/a{", "/a{  # c", "#c", " lead", "trail ", "end\\", "two\nlines"};
  KtList<KtStr> all;
  for (const std::string& e : kept) all.append(e.c_str());
  for (const std::string& e : dropped) all.append(e.c_str());
  lib.setEntries("say \"hi\" \\o/", all);
  lib.setEntries("x{ #y", all);
  lib.setEntries("two\nlines", all);
  lib.save();
  EXPECT_EQ(takeMessages(), "");

  KtDirHistLib again;
  again.setHistoryFilePath(path.c_str());
  again.load();
  EXPECT_EQ(takeMessages(), "");
  // Only the first context is written; the ones whose names hold x{ #y or a line break are not.
  EXPECT_EQ(again.contextCount(), 1u);
  EXPECT_EQ(entries(again, "say \"hi\" \\o/"), kept);
  // The unwritten context still holds all 14 entries in memory.
  EXPECT_EQ(entries(lib, "x{ #y").size(), kept.size() + dropped.size());
}

TEST_F(KtDirHistLibTest, CallerMessagesDoNotSpoilLoadOrSave) {
  TempDir t;
  std::string path = t / "dir_history";
  writeFile(path, kHistoryHeader + "CONTEXT {\n  NAME: \"c\"\n  ENTRIES {\n    /a\n  }\n}\n");
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  // An error already on the stack does not stop load from reading or addEntry from saving, and it
  // is still the only message afterwards.
  KtPushError("earlier");
  lib.load();
  EXPECT_EQ(entries(lib, "c"), (Strings{"/a"}));
  lib.addEntry("c", "/b");
  // The new entry lands above the loaded one in the saved file.
  EXPECT_THAT(readFile(path), HasSubstr("    /b\n    /a\n"));
  EXPECT_EQ(takeMessages(), "earlier");
}

TEST_F(KtDirHistLibTest, FailedSavePrintsItsWarning) {
  // /dev/full fails on write and the missing directory on open; either way the warning goes to
  // standard error, the stack stays empty and the entry stays in memory.
  for (std::string path : {std::string("/dev/full"), std::string("/nonexistent-ztcl-dir/dir_history")}) {
    KtDirHistLib lib;
    lib.setHistoryFilePath(path.c_str());
    testing::internal::CaptureStderr();
    lib.addEntry("c", "/a");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_THAT(err, HasSubstr("WARNING: Unable to save file \"" + path + "\".")) << path;
    EXPECT_FALSE(KtGlobalMessages().hasMessages()) << path;
    EXPECT_EQ(entries(lib, "c"), (Strings{"/a"}));
  }
}

TEST_F(KtDirHistLibTest, SaveInsideTheDataDirectory) {
  TempDir t;
  std::string ws = t / "ws";
  std::string path = ws + "/.workspace/dir_history";
  // The data directory ws does not exist yet.
  KtSetDataDir(ws.c_str());
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  // A data directory that does not exist is not created.
  testing::internal::CaptureStderr();
  // No warning is printed and ws is not created while the data directory is missing.
  lib.addEntry("c", "/a");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(KtFileExists(ws.c_str()));

  // Once ws exists, the save creates .workspace inside it and writes the file.
  ASSERT_EQ(mkdir(ws.c_str(), 0777), 0);
  lib.addEntry("c", "/b");
  EXPECT_EQ(readFile(path), kHistoryHeader + "CONTEXT {\n  NAME: \"c\"\n  ENTRIES {\n    /b\n    /a\n  }\n}\n");
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KtDirHistLibTest, WorkspaceChangeMovesAHistoryInsideTheDataDirectory) {
  TempDir t;
  std::string oldWs = t / "old", newWs = t / "new";
  ASSERT_EQ(mkdir(oldWs.c_str(), 0777), 0);
  ASSERT_EQ(mkdir(newWs.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((newWs + "/.workspace").c_str(), 0777), 0);
  writeFile(newWs + "/.workspace/dir_history", kHistoryHeader + "CONTEXT {\n  NAME: \"n\"\n  ENTRIES {\n    /n\n  }\n}\n");

  KtWorkspaceHandler handler;
  // Each KtDirHistLib registers with this handler when built and leaves it when destroyed, as the
  // client counts of 2 and then 0 show.
  KtWorkspaceHandler::setInstance(&handler);
  KtSetDataDir(oldWs.c_str());
  {
    KtDirHistLib inside, outside;
    EXPECT_EQ(handler.clientCount(), 2u);
    inside.setHistoryFilePath((oldWs + "/.workspace/dir_history").c_str());
    inside.addEntry("o", "/o");
    outside.setHistoryFilePath((t / "elsewhere").c_str());
    outside.addEntry("e", "/e");

    // The history under the old data directory moves to the same place under the new one and is
    // reloaded, so its o context gives way to n; the outside history is left alone.
    handler.setWorkspace(newWs.c_str());
    EXPECT_EQ(inside.historyFilePath(), (newWs + "/.workspace/dir_history").c_str());
    EXPECT_EQ(inside.contextCount(), 1u);
    EXPECT_EQ(entries(inside, "n"), (Strings{"/n"}));
    EXPECT_EQ(outside.historyFilePath(), (t / "elsewhere").c_str());
    EXPECT_EQ(entries(outside, "e"), (Strings{"/e"}));

    // A sibling directory whose name starts with the old one's is not inside it.
    KtDirHistLib sibling;
    sibling.setHistoryFilePath((newWs + "2/h").c_str());
    sibling.workspaceChanged((newWs).c_str());
    EXPECT_EQ(sibling.historyFilePath(), (newWs + "2/h").c_str());
  }
  EXPECT_EQ(handler.clientCount(), 0u);
  // The handler is a local, so the instance is reset before the handler goes out of scope.
  KtWorkspaceHandler::setInstance(nullptr);
  EXPECT_EQ(takeMessages(), "");
}

TEST_F(KtDirHistLibTest, InstanceIsOneAndStartsEmpty) {
  // instance returns the same object on each call, starting with no history path or variable name.
  KtDirHistLib* lib = KtDirHistLib::instance();
  EXPECT_EQ(lib, KtDirHistLib::instance());
  EXPECT_TRUE(lib->historyFilePath().isNull());
  EXPECT_TRUE(lib->pathVarName().isNull());
}

TEST_F(KtDirHistLibTest, FailedSaveKeepsTheOldFile) {
  TempDir t;
  std::string path = t / "dir_history";
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  lib.addEntry("c", "/a");
  std::string before = readFile(path);
  {
    // Room for the warning on the captured standard error, not for the history.
    testsupport::FileSizeLimit full(1000);
    testing::internal::CaptureStderr();
    // A 2000-character entry pushes the new file past the limit, so the save fails.
    lib.addEntry("c", ("/" + std::string(2000, 'b')).c_str());
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("WARNING: Unable to save file \"" + path + "\"."));
  }
  // The old file is kept and no other file is left in the directory.
  EXPECT_EQ(readFile(path), before);
  EXPECT_EQ(t.names(), Strings{"dir_history"});
}

TEST_F(KtDirHistLibTest, LoadRefusesAPipeAtOnce) {
  TempDir t;
  std::string path = t / "dir_history";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  KtDirHistLib lib;
  lib.setHistoryFilePath(path.c_str());
  // The alarm ends the process if opening the FIFO blocks; the expected messages show load refuses
  // it as not a regular file.
  alarm(30);
  lib.load();
  alarm(0);
  EXPECT_EQ(takeMessages(), "Unable to open \"" + path + "\". | \"" + path + "\" is not a regular file.");
}

}  // namespace ZTCL_TEST_FILE_ID
