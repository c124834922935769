/*
 * Tests the per-directory configuration file .torva_dir_config, which holds a header and a
 * HIDDEN_FILES block of quoted file names. KtSetHiddenFile and KtClearHiddenFiles edit a list in
 * memory, KtSaveDirConfig writes that list into a directory, and KtLoadDirConfig replaces a list
 * with what it reads. Load and save report their failures on standard error rather than on the
 * global message stack. The load and save helpers therefore capture standard error, and the tests
 * check that the stack stays empty. The fixture clears the stack before and after each test.
 */
#include "base/KtDirConfig.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using testing::HasSubstr;

namespace {

const std::string kHeader = "Torva Studios Directory Configuration File\nv1.00\n";
using Strings = std::vector<std::string>;

using testsupport::readFile;
using testsupport::TempDir;
using testsupport::writeFile;

// Copies the list's names in order, so whole lists compare with one EXPECT_EQ.
Strings names(const KtList<KtStr>& list) {
  Strings out;
  for (KtListReadCursor<KtStr> c(&list); !c.atEnd(); c.next()) out.push_back(c.item().chars());
  return out;
}

// Loads dir's file; returns what went to standard error.
std::string load(KtList<KtStr>& list, const std::string& dir) {
  // The capture must start before the call, because a failure is printed during the call and would
  // otherwise be lost to the check.
  testing::internal::CaptureStderr();
  KtLoadDirConfig(list, dir.c_str());
  return testing::internal::GetCapturedStderr();
}

std::string save(const KtList<KtStr>& list, const std::string& dir) {
  testing::internal::CaptureStderr();
  KtSaveDirConfig(list, dir.c_str());
  return testing::internal::GetCapturedStderr();
}

class KtDirConfigTest : public testing::Test {
protected:
  void SetUp() override { KtGlobalMessages().clear(); }
  void TearDown() override { KtGlobalMessages().clear(); }
};

}  // namespace

TEST_F(KtDirConfigTest, FileNameAndPath) {
  EXPECT_EQ(KtDirConfigFileName(), ".torva_dir_config");
  struct {
    KtStr dir;
    const char* path;
  } rows[] = {
      {"/d", "/d/.torva_dir_config"},
      {"/d/", "/d/.torva_dir_config"},
      {"/", "/.torva_dir_config"},
      {"", ".torva_dir_config"},
      {KtStr(), ".torva_dir_config"},
  };
  for (const auto& row : rows) EXPECT_EQ(KtDirConfigPath(row.dir), row.path) << row.path;
}

TEST_F(KtDirConfigTest, HideAndShow) {
  KtList<KtStr> list;
  // The second b.dat is dropped as a twin, /x/c.dat is stored as c.dat so the later c.dat is a
  // twin too, and the empty name is ignored.
  KtSetHiddenFile(list, "b.dat", true);
  KtSetHiddenFile(list, "b.dat", true);
  KtSetHiddenFile(list, "/x/c.dat", true);
  KtSetHiddenFile(list, "c.dat", true);
  KtSetHiddenFile(list, "", true);
  EXPECT_EQ(names(list), (Strings{"b.dat", "c.dat"}));
  EXPECT_TRUE(list.contains("c.dat"));
  EXPECT_FALSE(list.contains("/x/c.dat"));

  // The appended copy gives two b.dat entries, and unhiding removes both; unhiding /y/c.dat
  // likewise goes by the file name alone.
  list.append("b.dat");
  KtSetHiddenFile(list, "b.dat", false);
  EXPECT_EQ(names(list), (Strings{"c.dat"}));
  KtSetHiddenFile(list, "/y/c.dat", false);
  EXPECT_EQ(names(list), Strings{});

  list.append("z");
  // Clears every name, including ones added straight through append.
  KtClearHiddenFiles(list);
  EXPECT_EQ(list.count(), 0u);
}

TEST_F(KtDirConfigTest, SaveWritesTheLayoutAndLoadReadsItBack) {
  TempDir t;
  KtList<KtStr> list;
  KtSetHiddenFile(list, "b.dat", true);
  KtSetHiddenFile(list, "c.dat", true);
  EXPECT_EQ(save(list, t.path()), "");
  EXPECT_EQ(readFile(t / ".torva_dir_config"), kHeader + "HIDDEN_FILES {\n  \"b.dat\"\n  \"c.dat\"\n}\n");

  KtList<KtStr> back;
  // Load replaces what the list held, and accepts the directory with a trailing slash.
  back.append("stale");
  EXPECT_EQ(load(back, t.path() + "/"), "");
  EXPECT_EQ(names(back), (Strings{"b.dat", "c.dat"}));

  // Quotes, backslashes and blanks come back; names no line can hold stay out.
  const Strings odd = {"say \"hi\"", "back\\slash\\", " spaced ", "a{", "#c", "}", ""};
  KtList<KtStr> awkward;
  // Of these nine names only the seven in odd come back: the one with a line break and x{ #y are
  // left out of the file, with nothing printed.
  for (const std::string& n : odd) awkward.append(n.c_str());
  awkward.append("two\nlines");
  awkward.append("x{ #y");
  EXPECT_EQ(save(awkward, t.path()), "");
  EXPECT_EQ(load(back, t.path()), "");
  EXPECT_EQ(names(back), odd);
}

TEST_F(KtDirConfigTest, QuietLoads) {
  TempDir t;
  KtList<KtStr> list;
  list.append("stale");
  // No file: the check's messages are dropped, the caller's stay.
  KtPushWarning("keep me");
  // A missing file empties the list and prints nothing.
  EXPECT_EQ(load(list, t.path()), "");
  EXPECT_EQ(list.count(), 0u);
  ASSERT_TRUE(KtGlobalMessages().hasMessages());
  EXPECT_EQ(KtGlobalMessages().top()->text(), "keep me");
  // No next message means the warning pushed before the load is the only one on the stack.
  EXPECT_FALSE(KtGlobalMessages().top()->hasNext());
  KtGlobalMessages().clear();

  // A file without the block, and one whose last line has no line end.
  writeFile(t / ".torva_dir_config", kHeader + "# nothing hidden\nOTHER: 1\n");
  list.append("stale");
  EXPECT_EQ(load(list, t.path()), "");
  EXPECT_EQ(list.count(), 0u);
  // Version 1.20 passes against 1.00, two quoted names may share a line, and a file ending right
  // after the closing brace still loads.
  writeFile(t / ".torva_dir_config", "Torva Studios Directory Configuration File\nv1.20\nHIDDEN_FILES {\n  \"a\" \"b\"\n}");
  EXPECT_EQ(load(list, t.path()), "");
  EXPECT_EQ(names(list), (Strings{"a", "b"}));
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

// Each row gives a bad file, the texts that must appear on standard error, and the names the list
// may still hold: reading stops at the unquoted b, so a is kept but c is not.
TEST_F(KtDirConfigTest, BadFilesArePrintedNotHandedBack) {
  TempDir t;
  std::string file = t / ".torva_dir_config";
  struct {
    const char* what;
    std::string text;
    Strings printed;
    Strings names;
  } rows[] = {
      {"other header",
       "Torva Studios Directory History File\nv1.00\nHIDDEN_FILES {\n  \"a\"\n}\n",
       {"ERROR: Not a valid Torva Studios Directory Configuration File.", "Unable to validate datafile header.",
        "Invalid datafile header id."},
       {}},
      {"version 2", "Torva Studios Directory Configuration File\nv2.00\nHIDDEN_FILES {\n  \"a\"\n}\n",
       {"Not a valid", "Unsupported datafile version 2.00.  Application uses version 1.00."},
       {}},
      {"unquoted name", kHeader + "HIDDEN_FILES {\n  \"a\"\n  b\n  \"c\"\n}\n", {"ERROR: '\"' expected."}, {"a"}},
      {"unclosed block", kHeader + "HIDDEN_FILES {\n  \"a\"\n", {"Hit end of file"}, {}},
  };
  for (const auto& row : rows) {
    writeFile(file, row.text);
    KtList<KtStr> list;
    std::string err = load(list, t.path());
    for (const std::string& p : row.printed) EXPECT_THAT(err, HasSubstr(p)) << row.what;
    EXPECT_EQ(names(list), row.names) << row.what;
    EXPECT_FALSE(KtGlobalMessages().hasMessages()) << row.what;
  }
}

TEST_F(KtDirConfigTest, RefusedAndFailedSavesArePrinted) {
  TempDir t;
  KtList<KtStr> list;
  list.append("a");

  // A missing directory is reported both as missing and as unwritable, and nothing is created at
  // its path.
  std::string err = save(list, t / "missing");
  EXPECT_THAT(err, HasSubstr("does not exist."));
  EXPECT_THAT(err, HasSubstr("is unwritable."));
  EXPECT_FALSE(KtFileExists((t / "missing").c_str()));

  // The configuration path is taken by a directory: it stays as it was.
  std::string taken = t / "taken";
  ASSERT_EQ(mkdir(taken.c_str(), 0777), 0);
  ASSERT_EQ(mkdir((taken + "/.torva_dir_config").c_str(), 0777), 0);
  err = save(list, taken);
  EXPECT_THAT(err, HasSubstr("File is a directory."));
  EXPECT_TRUE(KtIsDirectory((taken + "/.torva_dir_config").c_str()));

  // Writes that fail are reported.
  std::string full = t / "full";
  ASSERT_EQ(mkdir(full.c_str(), 0777), 0);
  // Writes to /dev/full fail for lack of space, so the link lets the open succeed and the write
  // fail.
  ASSERT_EQ(symlink("/dev/full", (full + "/.torva_dir_config").c_str()), 0);
  err = save(list, full);
  EXPECT_THAT(err, HasSubstr("Unable to save file \"" + full + "/.torva_dir_config\"."));
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

TEST_F(KtDirConfigTest, CallerErrorsDoNotEmptyTheFile) {
  TempDir t;
  KtList<KtStr> list;
  list.append("b.dat");
  KtPushError("earlier");
  // An error already on the stack is printed along with the save, yet the file is still written in
  // full.
  EXPECT_THAT(save(list, t.path()), HasSubstr("earlier"));
  EXPECT_EQ(readFile(t / ".torva_dir_config"), kHeader + "HIDDEN_FILES {\n  \"b.dat\"\n}\n");

  KtPushError("earlier again");
  KtList<KtStr> back;
  // Load likewise prints the caller's error and still reads the names back.
  EXPECT_THAT(load(back, t.path()), HasSubstr("earlier again"));
  EXPECT_EQ(names(back), (Strings{"b.dat"}));
}

TEST_F(KtDirConfigTest, FailedSaveKeepsTheOldFile) {
  TempDir t;
  KtList<KtStr> list;
  KtSetHiddenFile(list, "b.dat", true);
  EXPECT_EQ(save(list, t.path()), "");
  std::string file = t / ".torva_dir_config";
  std::string before = readFile(file);
  // A 2000-character name makes the new contents larger than the limit set below, so the save
  // fails.
  KtSetHiddenFile(list, std::string(2000, 'c').c_str(), true);
  {
    // Room for the warning on the captured standard error, not for the list.
    testsupport::FileSizeLimit full(1000);
    EXPECT_THAT(save(list, t.path()), HasSubstr("Unable to save file \"" + file + "\"."));
  }
  // The old contents stay and no other file is left beside it in the directory.
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(t.names(), Strings{".torva_dir_config"});
}

TEST_F(KtDirConfigTest, APipeInPlaceOfTheFileIsPassedOver) {
  TempDir t;
  ASSERT_EQ(mkfifo((t / ".torva_dir_config").c_str(), 0600), 0);
  KtList<KtStr> list;
  KtSetHiddenFile(list, "x", true);
  // Opening a FIFO for reading blocks until a writer comes, so the alarm ends the process if load
  // waits; alarm(0) cancels it.
  alarm(30);
  EXPECT_EQ(load(list, t.path()), "");
  alarm(0);
  // The FIFO is passed over like a missing file: nothing is printed and the list is emptied.
  EXPECT_TRUE(list.isEmpty());
}

}  // namespace ZTCL_TEST_FILE_ID
