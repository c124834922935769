/*
 * Each test logs into a fresh temporary directory with an empty prefix and a 100000-byte limit.
 * The stamped helper masks time stamps so whole files can be compared. The tests cover line format
 * and mode, rotation past the limit, cut lines, reports on standard error, symbolic links, and
 * removal.
 */
#include "base/KtLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>

#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;

// Points the log into a fresh temporary directory.
class Log : public ::testing::Test {
protected:
  // The setters take no object, so the paths, prefix and limit are set again before every test
  // rather than carried over from the one before.
  void SetUp() override {
    log_ = dir_ / "default.log";
    last_ = dir_ / "default.last_log";
    KtLogSetPath(log_.c_str());
    KtLogSetLastPath(last_.c_str());
    KtLogSetPrefix(KtStr());
    KtLogSetMaxSize(100000);
  }
  void TearDown() override { KtLogSetPrefix(KtStr()); }
  testsupport::TempDir tmp_;
  // tmp_ is declared before dir_, so it already exists when dir_ is initialised from its path;
  // swapping the two would read a directory not yet made.
  fs::path dir_ = tmp_.path(), log_, last_;
};

// The text with every "(mm/dd/yyyy hh:mm:ss) " stamp replaced by "(T) ".
std::string stamped(const std::string& text) {
  // A 'd' matches any digit and every other character matches itself; the mask covers the 21
  // characters after the '('.
  const std::string mask = "dd/dd/dddd dd:dd:dd) ";
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    bool stamp = text[i] == '(' && i + 1 + mask.size() <= text.size();
    for (size_t k = 0; stamp && k < mask.size(); ++k) {
      char c = text[i + 1 + k];
      stamp = mask[k] == 'd' ? (c >= '0' && c <= '9') : c == mask[k];
    }
    if (stamp) {
      out += "(T) ";
      i += mask.size();
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace

TEST_F(Log, LinesCarryPrefixAndStamp) {
  KtLogWrite("plain");
  KtLogSetPrefix("ztcl");
  KtLogWrite("hello");
  KtLogWrite(nullptr);
  EXPECT_EQ(stamped(readFile(log_)), "(T) plain\nztcl: (T) hello\nztcl: (T) \n");
  struct stat st;
  ASSERT_EQ(stat(log_.c_str(), &st), 0);
  // Only the permission bits are compared: the log is readable and writable by its owner alone.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Log, PrintfRotatesOnlyPastTheLimit) {
  std::ofstream(log_) << std::string(100000, 'a');
  // A log of exactly 100000 bytes is not past the limit, so nothing is moved to the last-log path.
  KtLogPrintf("kept %d", 1);
  EXPECT_FALSE(fs::exists(last_));

  std::ofstream(log_) << std::string(100001, 'a');
  std::ofstream(last_) << "older run";
  KtLogPrintf("new %s", "line");
  // One byte over, the old log replaces the earlier last log, whose 'older run' text is gone, and
  // the new line starts an empty log.
  EXPECT_EQ(fs::file_size(last_), 100001u);
  EXPECT_EQ(stamped(readFile(log_)), "(T) new line\n");

  KtLogWrite("no rotation here");  // KtLogWrite never rotates
  KtLogSetMaxSize(10);
  KtLogWrite("still none");
  EXPECT_EQ(fs::file_size(last_), 100001u);
}

TEST_F(Log, PrintfCutsLongLines) {
  KtLogPrintf("%s", std::string(2000, 'x').c_str());
  std::string text = readFile(log_);
  EXPECT_EQ(text.size() - text.find(") ") - 2, 1024u);  // 1023 characters and the line end
}

TEST_F(Log, FailuresAreToldOnStandardError) {
  KtLogSetPath((dir_ / "missing" / "default.log").c_str());
  KtLogSetPrefix("p");
  testing::internal::CaptureStderr();
  KtLogWrite("x");
  KtLogPrintf("y");
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "p: Unable to open log file.\n"
            "p: Unable to create \"" + (dir_ / "missing" / "default.log").string() + "\".\n"
            "p: Unable to create log file.\n");
}

TEST_F(Log, SymbolicLinksAreNotFollowed) {
  fs::path target = dir_ / "target";
  std::ofstream(target) << "precious\n";
  fs::create_symlink(target, log_);
  testing::internal::CaptureStderr();
  KtLogWrite("x");
  KtLogPrintf("y");
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Unable to open log file.\n"), std::string::npos);
  EXPECT_EQ(readFile(target), "precious\n");
}

TEST_F(Log, RemoveFiles) {
  EXPECT_FALSE(KtLogRemoveFiles());
  KtLogWrite("x");
  std::ofstream(last_) << "y";
  EXPECT_TRUE(KtLogRemoveFiles());
  EXPECT_FALSE(fs::exists(log_));
  EXPECT_FALSE(fs::exists(last_));
  EXPECT_TRUE(KtLogCreate());
  EXPECT_EQ(fs::file_size(log_), 0u);
}

}  // namespace ZTCL_TEST_FILE_ID
