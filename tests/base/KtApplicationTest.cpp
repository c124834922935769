/*
 * Tests the application search and launch helpers. KtFindApplication looks in the base directory's
 * bin/, then the executable's directory, then each PATH entry; when it fails, it reports every
 * directory tried on stderr. KtApplicationPath gives the full path instead of the directory.
 * KtRunApplication splits a command line into words and starts the program detached, and
 * KtRunInTerminal starts a command under rxvt, reporting failures on the global message stack. The
 * fixture gives each test a fresh base directory and restores PATH, the base directory and the
 * messages afterwards.
 */
#include "base/KtApplication.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/KtEnv.h"
#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Writes the text, then sets the mode, which decides whether the file can be run.
void writeFile(const std::string& path, const std::string& text, mode_t mode) {
  testsupport::writeFile(path, text);
  chmod(path.c_str(), mode);
}

// A stand-in program that records its argument count and arguments,
// NUL-separated, in `out`.
std::string recorder(const std::string& out) {
  // The script writes $# and then each argument, each ended by NUL, to a .part file. It then moves
  // that file into place, so the reader never sees a partial record.
  return "#!/bin/sh\nprintf '%s\\0' \"$#\" \"$@\" > '" + out + ".part' && /bin/mv '" + out + ".part' '" + out + "'\n";
}

// Waits up to ten seconds (scaled) for the detached program's record.
std::vector<std::string> recordedArgs(const std::string& out) {
  // Polls every 10 ms until the record exists or the deadline passes; a missing file reads as
  // empty.
  auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(10000));
  while (access(out.c_str(), F_OK) != 0 && std::chrono::steady_clock::now() < deadline) usleep(10000);
  std::vector<std::string> args;
  std::string all = testsupport::readFile(out);
  // Splits at each NUL, so "2\0a\0b\0" gives {"2", "a", "b"}.
  for (size_t at = 0; at < all.size();) {
    size_t end = all.find('\0', at);
    args.push_back(all.substr(at, end - at));
    at = end + 1;
  }
  // The first field must equal the count of the rest. Here 2 == 3 - 1, giving {"a", "b"}; an empty
  // or mismatched record gives "(no record)".
  if (args.empty() || args[0] != std::to_string(args.size() - 1)) return {"(no record)"};
  args.erase(args.begin());
  return args;
}

std::string exeDir() { return KtDirName(KtExecutablePath().chars()).chars(); }

// A base directory with bin/ and two PATH directories, in a fresh temporary
// directory; PATH, the base directory and the message stack are restored after.
class KtApplicationTest : public ::testing::Test {
protected:
  void SetUp() override {
    for (const char* d : {"/base", "/base/bin", "/p1", "/p2", "/empty"}) mkdir((root_ + d).c_str(), 0755);
    const char* path = getenv("PATH");
    // Kept apart from savedPath_ so that TearDown unsets a PATH that was unset, rather than
    // setting it to empty.
    hadPath_ = path != nullptr;
    if (path) savedPath_ = path;
    savedBase_ = KtBaseDirWithSlash();
    KtSetBaseDir((root_ + "/base").c_str());
    KtGlobalMessages().clear();
  }
  void TearDown() override {
    if (hadPath_)
      setenv("PATH", savedPath_.c_str(), 1);
    else
      unsetenv("PATH");
    KtSetBaseDir(savedBase_);
    KtGlobalMessages().clear();
  }
  std::string bin() const { return root_ + "/base/bin/"; }
  std::string dir(const char* name) const { return root_ + "/" + name; }

  testsupport::TempDir tmp_;
  // Relies on tmp_ being declared, and so built, before root_.
  std::string root_ = tmp_.path();
  std::string savedPath_;
  bool hadPath_ = false;
  KtStr savedBase_;
};

}  // namespace

TEST_F(KtApplicationTest, BinDirectoryComesBeforePath) {
  writeFile(bin() + "tool", "#!/bin/sh\n", 0755);
  writeFile(dir("p1") + "/tool", "#!/bin/sh\n", 0755);
  setenv("PATH", dir("p1").c_str(), 1);
  // bin/ wins over PATH, and the directory found keeps its trailing slash.
  EXPECT_EQ(KtFindApplication("tool"), bin().c_str());
  EXPECT_EQ(KtApplicationPath("tool"), (bin() + "tool").c_str());

  // The fixed search directories are only bin/ and the executable's directory, without the PATH
  // entries.
  KtDArray<KtStr> dirs = KtApplicationSearchDirs();
  ASSERT_EQ(dirs.count(), 2);
  EXPECT_EQ(dirs[0], bin().c_str());
  EXPECT_EQ(dirs[1], exeDir().c_str());
}

TEST_F(KtApplicationTest, PathEntriesInOrderSkippingEmptyOnes) {
  // Mode 0644: existence alone counts for the search.
  writeFile(dir("p2") + "/tool", "", 0644);  // existing is enough to be found
  writeFile(dir("empty") + "/other", "", 0644);
  // Leading and doubled colons give empty entries, which are skipped; p1 has no tool.
  setenv("PATH", (":" + dir("p1") + "::" + dir("p2") + ":" + dir("empty")).c_str(), 1);
  EXPECT_EQ(KtFindApplication("tool"), dir("p2").c_str());
}

TEST_F(KtApplicationTest, NotFoundReportsEveryDirectoryTried) {
  // The empty entry between the colons is not listed as tried.
  setenv("PATH", "/usr/bin::/bin", 1);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(KtFindApplication("kt-no-such-application").isNull());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Couldn't find application kt-no-such-application\n  looked in " + bin() + "\n  looked in " + exeDir() +
                "\n  looked in /usr/bin\n  looked in /bin\n");
  testing::internal::CaptureStderr();
  EXPECT_TRUE(KtApplicationPath("kt-no-such-application").isNull());
  EXPECT_NE(testing::internal::GetCapturedStderr(), "");
}

TEST_F(KtApplicationTest, UnsetPathEndsTheProcess) {
  // The death test runs in a child, so unsetting PATH there leaves this process's PATH alone.
  EXPECT_EXIT(
      {
        unsetenv("PATH");
        KtFindApplication("kt-no-such-application");
      },
      testing::ExitedWithCode(1), "Environment variable 'PATH' not defined\\.");
}

TEST_F(KtApplicationTest, RunApplicationSplitsWordsAndPassesThemLiterally) {
  std::string out = root_ + "/args";
  writeFile(bin() + "recorder", recorder(out), 0755);
  setenv("PATH", dir("empty").c_str(), 1);
  // Words are split at spaces, tabs, CR and LF. Quotes, $, ; and & reach the program unchanged,
  // since no shell reads them.
  EXPECT_TRUE(KtRunApplication("recorder  one\ttwo 'three four' $HOME;touch\r\n\"x\" &"));
  EXPECT_EQ(recordedArgs(out), (std::vector<std::string>{"one", "two", "'three", "four'", "$HOME;touch", "\"x\"", "&"}));
  // The program runs detached: nothing is left to wait for.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);

  // Removed so that the next wait sees only the new record. A command with no further words runs
  // the program with no arguments.
  unlink(out.c_str());
  EXPECT_TRUE(KtRunApplication("recorder"));
  EXPECT_EQ(recordedArgs(out), std::vector<std::string>{});
}

TEST_F(KtApplicationTest, RunApplicationFailures) {
  setenv("PATH", dir("empty").c_str(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KtRunApplication("kt-no-such-application arg"));
  EXPECT_EQ(testing::internal::GetCapturedStderr().rfind("Couldn't find application kt-no-such-application\n", 0), 0u);

  writeFile(bin() + "plain", "not a program\n", 0644);
  testing::internal::CaptureStderr();
  // The file is found but cannot be executed. The report quotes the command as given, double space
  // kept.
  EXPECT_FALSE(KtRunApplication("plain  arg"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Couldn't execute plain  arg\n");
}

TEST_F(KtApplicationTest, RunInTerminalNeedsRxvt) {
  setenv("PATH", dir("empty").c_str(), 1);
  EXPECT_FALSE(KtRunInTerminal("ls", "title"));
  ASSERT_TRUE(KtGlobalMessages().hasError());
  EXPECT_EQ(KtGlobalMessages().top()->text(),
            "The command \"rxvt\" is required for this operation.  Install and try again.");
  // Exactly one message is left.
  EXPECT_FALSE(KtGlobalMessages().top()->hasNext());

  // Found on PATH but not startable.
  KtGlobalMessages().clear();
  // A directory named rxvt is found on PATH but cannot be executed.
  mkdir((dir("p1") + "/rxvt").c_str(), 0755);
  setenv("PATH", dir("p1").c_str(), 1);
  EXPECT_FALSE(KtRunInTerminal("ls"));
  ASSERT_TRUE(KtGlobalMessages().hasError());
  EXPECT_EQ(KtGlobalMessages().top()->text(), "Unable to execute command.");
}

TEST_F(KtApplicationTest, RunInTerminalPassesTitleAndIconNameLiterally) {
  std::string out = root_ + "/args";
  writeFile(dir("p2") + "/rxvt", recorder(out), 0755);
  setenv("PATH", (dir("p1") + ":" + dir("p2")).c_str(), 1);
  const std::string tail = ";echo \"Command COMPLETE\";read";
  // The title and icon name reach rxvt as separate arguments, each after its own flag and before
  // -e. The command runs under sh -c with a tail that echoes a completion line and reads input.
  struct Case {
    const char* name;
    const char* title;
    const char* icon;
    std::vector<std::string> args;
  } cases[] = {
      {"neither", nullptr, nullptr, {"-e", "sh", "-c", "echo it's done" + tail}},
      {"both, with quotes and shell syntax", "My \"take\" ' ; touch x", "$(touch y)",
       {"-title", "My \"take\" ' ; touch x", "-n", "$(touch y)", "-e", "sh", "-c", "echo it's done" + tail}},
      {"icon name only", nullptr, "icon", {"-n", "icon", "-e", "sh", "-c", "echo it's done" + tail}},
  };
  for (const Case& c : cases) {
    unlink(out.c_str());
    EXPECT_TRUE(KtRunInTerminal("echo it's done", c.title, c.icon)) << c.name;
    EXPECT_EQ(recordedArgs(out), c.args) << c.name;
    EXPECT_FALSE(KtGlobalMessages().hasMessages()) << c.name;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
