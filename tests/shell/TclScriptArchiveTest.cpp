/*
 * Tests the writing of a script archive into a library directory and the interpreter's choice of
 * script library. Direct tests build small archives with the uufixture Lines helper and call
 * ExtractScriptArchive. They read its progress from standard error and its failures from the
 * global message stack. Process tests run the TCL_LIBRARY_PROBE program with a chosen environment
 * and compare what it prints. The Archive fixture gives each test a temporary directory and clears
 * the message stack before and after it.
 */
#include "shell/TclScriptArchive.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "tests/base/UuFixture.h"
#include "tests/support/TestSupport.h"

#ifndef TCL_LIBRARY_PROBE
#error "TCL_LIBRARY_PROBE must name the probe program"
#endif

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;
using uufixture::kGzSetX;
using uufixture::Lines;

namespace {

using testsupport::readFile;
using testsupport::takeMessages;

// Every file below dir with its size and modification time.
std::map<std::string, std::string> snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    struct stat st;
    lstat(e.path().c_str(), &st);
    files[e.path().string()] = std::to_string(st.st_size) + "@" + std::to_string(st.st_mtim.tv_sec) + "." +
                               std::to_string(st.st_mtim.tv_nsec);
  }
  return files;
}

struct ProbeRun {
  std::string out, err;
};

// Reads until end of file or an error, then closes the descriptor. End of file comes only once
// every copy of the pipe's write end is closed.
std::string drain(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, size_t(n));
  close(fd);
  return s;
}

// Runs the probe with exactly the given environment.
ProbeRun probe(const std::vector<std::string>& env, const char* mode = nullptr) {
  // The child gets the write ends as its standard output and error and closes its copies of the
  // read ends.
  int out[2], err[2];
  EXPECT_EQ(pipe(out), 0);
  EXPECT_EQ(pipe(err), 0);
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_adddup2(&fa, err[1], 2);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, err[0]);
  // With mode null the argument list ends right after the program name.
  char* argv[] = {const_cast<char*>(TCL_LIBRARY_PROBE), const_cast<char*>(mode), nullptr};
  std::vector<char*> envp;
  // envp points into the strings of env, which outlive the spawn because env is held by the
  // caller.
  for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, TCL_LIBRARY_PROBE, &fa, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&fa);
  // The parent closes its write ends so that drain sees end of file once the child exits.
  close(out[1]);
  close(err[1]);
  // The error output is small; reading standard output first cannot block the child.
  ProbeRun run;
  run.out = drain(out[0]);
  run.err = drain(err[0]);
  int status;
  // The child is reaped. Its exit status is not checked; the tests judge it by its output alone.
  waitpid(pid, &status, 0);
  return run;
}

// Runs each test in a fresh temporary directory, the working directory elsewhere.
class Archive : public ::testing::Test {
protected:
  void SetUp() override { KtGlobalMessages().clear(); }
  void TearDown() override { KtGlobalMessages().clear(); }
  testsupport::TempDir tmp_;
  // dir_ is initialised from tmp_, which is declared first and so is constructed first.
  fs::path dir_ = tmp_.path();
};

}  // namespace

// A first extraction creates the directory and drops ".gz" from each name, creating subdirectories
// as needed. It reports two lines, each prefixed with the application name when one is set. A
// second extraction over the unchanged library writes nothing and says nothing.
TEST_F(Archive, FreshDirectoryIsCreatedAndFilled) {
  Lines archive;
  archive.add("a.tcl.gz", kGzSetX).add("sub/b.tcl.gz", kGzSetX).add("tclIndex.gz", kGzSetX);
  fs::path lib = dir_ / "tcllib" / "tcl8.6";
  fs::path cwd = fs::current_path();

  const std::string app = KtApplicationName().isNull() ? "" : std::string(KtApplicationName().chars()) + ": ";
  testing::internal::CaptureStderr();
  ExtractScriptArchive(archive.archive(), lib.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            app + "Created directory " + lib.string() + "\n" + app + "Configuring scripts in " + lib.string() + "\n");
  EXPECT_EQ(takeMessages(), "");
  // Extraction must leave the working directory as it found it.
  EXPECT_EQ(fs::current_path(), cwd);
  for (const char* name : {"a.tcl", "sub/b.tcl", "tclIndex"}) EXPECT_EQ(readFile(lib / name), "set x 1\n") << name;

  auto before = snapshot(lib);
  testing::internal::CaptureStderr();
  ExtractScriptArchive(archive.archive(), lib.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(snapshot(lib), before);

  RemoveScriptDirectory(lib.c_str());  // tells what it does on standard error
  EXPECT_FALSE(fs::exists(lib));
}

// A plain file given as the library path is refused outright. When a plain file has the name of a
// subdirectory the archive needs, extraction stops there. Files before it stay written, and later
// ones are not.
TEST_F(Archive, DirectoryInTheWayOrFailingHalfWay) {
  Lines archive;
  archive.add("a.tcl.gz", kGzSetX).add("blocker/c.tcl.gz", kGzSetX).add("z.tcl.gz", kGzSetX);
  fs::path file = dir_ / "plain";
  std::ofstream(file) << "x";
  ExtractScriptArchive(archive.archive(), file.c_str());
  EXPECT_EQ(takeMessages(), "Expecting \"" + file.string() + "\" to be a directory.");

  fs::path lib = dir_ / "lib";
  fs::create_directory(lib);
  std::ofstream(lib / "blocker") << "x";
  fs::path cwd = fs::current_path();
  testing::internal::CaptureStderr();
  ExtractScriptArchive(archive.archive(), lib.c_str());
  // Standard error is captured only to keep it out of the test output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(takeMessages(), "File blocker is in the way.");
  EXPECT_TRUE(fs::exists(lib / "a.tcl"));
  EXPECT_FALSE(fs::exists(lib / "z.tcl"));
  EXPECT_EQ(fs::current_path(), cwd);
}

TEST_F(Archive, InterpreterWritesAndUsesItsOwnLibrary) {
  // A base directory with blanks and shell characters, and a library of another version in it.
  fs::path base = dir_ / "my base $(touch pwned);'q'";
  fs::path other = base / "tcllib" / "tcl8.5";
  fs::create_directories(other);
  std::ofstream(other / "init.tcl") << "error {wrong library}\n";
  std::vector<std::string> env = {"HOME=" + dir_.string(), "TORVA_DIR=" + base.string(), "PATH=/usr/bin:/bin"};
  fs::path lib = base / "tcllib" / TclScriptLibraryName;

  ProbeRun first = probe(env);
  EXPECT_EQ(first.err,
            "ztcl: Created directory " + lib.string() + "\nztcl: Configuring scripts in " + lib.string() + "\n");
  EXPECT_EQ(first.out, "code=0\nlibrary=" + lib.string() + "\nyear=1970\n");
  // A "pwned" file in the working directory would mean that a shell had run the path's command
  // substitution.
  EXPECT_FALSE(fs::exists(fs::current_path() / "pwned"));
  // The written init.tcl must equal the system library's copy.
  EXPECT_EQ(readFile(lib / "init.tcl"), readFile(fs::path(TclSystemScriptLibrary) / "init.tcl"));

  auto written = snapshot(base);
  // A second run finds the library complete, says nothing and changes no file below the base
  // directory.
  ProbeRun second = probe(env);
  EXPECT_EQ(second.err, "");
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(snapshot(base), written);

  // With TCL_LIBRARY set nothing is written.
  fs::path emptyBase = dir_ / "unused";
  fs::create_directory(emptyBase);
  // With TCL_LIBRARY given, the probe uses that directory as is and leaves the base directory
  // empty.
  ProbeRun preset = probe({"HOME=" + dir_.string(), "TORVA_DIR=" + emptyBase.string(), "PATH=/usr/bin:/bin",
                           std::string("TCL_LIBRARY=") + ZTCL_TCL_SCRIPT_DIR});
  EXPECT_EQ(preset.err, "");
  EXPECT_EQ(preset.out, std::string("code=0\nlibrary=") + ZTCL_TCL_SCRIPT_DIR + "\nyear=1970\n");
  EXPECT_TRUE(fs::is_empty(emptyBase));
}

// When the library cannot be created, one line on standard error names the failure and the system
// library, and the probe then runs on the system library.
TEST_F(Archive, UnwritableLibraryFallsBackToTheSystemLibrary) {
  // A base directory below a plain file cannot be created, even by root.
  fs::path file = dir_ / "plain";
  std::ofstream(file) << "x";
  fs::path lib = file / "base" / "tcllib" / TclScriptLibraryName;
  ProbeRun run = probe({"HOME=" + dir_.string(), "TORVA_DIR=" + (file / "base").string(), "PATH=/usr/bin:/bin"});
  EXPECT_EQ(run.err, "ztcl: Unable to install the script library in " + lib.string() + ": Failed to create \"" +
                         lib.string() + "\". Using " + TclSystemScriptLibrary + " instead.\n");
  EXPECT_EQ(run.out, std::string("code=0\nlibrary=") + TclSystemScriptLibrary + "\nyear=1970\n");

  // The library's place taken by a plain file.
  fs::path base = dir_ / "base";
  fs::create_directories(base / "tcllib");
  std::ofstream(base / "tcllib" / TclScriptLibraryName) << "x";
  // A plain file at the library path gives the "Expecting ..." failure, again followed by the
  // fallback.
  run = probe({"HOME=" + dir_.string(), "TORVA_DIR=" + base.string(), "PATH=/usr/bin:/bin"});
  EXPECT_NE(run.err.find("Expecting \""), std::string::npos) << run.err;
  EXPECT_EQ(run.out, std::string("code=0\nlibrary=") + TclSystemScriptLibrary + "\nyear=1970\n");
}

// With HOME unset or set empty, the probe writes nothing and silently uses the system library.
// Nothing appears under /Documents, whether or not /Documents existed before.
TEST_F(Archive, WithoutHomeNothingIsCreatedUnderRoot) {
  bool before = fs::exists("/Documents");
  for (const std::vector<std::string>& env :
       {std::vector<std::string>{"PATH=/usr/bin:/bin"}, std::vector<std::string>{"HOME=", "PATH=/usr/bin:/bin"}}) {
    ProbeRun run = probe(env);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, std::string("code=0\nlibrary=") + TclSystemScriptLibrary + "\nyear=1970\n");
  }
  EXPECT_EQ(fs::exists("/Documents"), before);
  EXPECT_FALSE(fs::exists("/Documents/torva/tcllib"));
}

TEST_F(Archive, HandlerReportsAFailedInitialisationAndStillInstallsItsCommands) {
  // A library whose init.tcl fails and leaves Tcl's search for another unable to go on.
  fs::path broken = dir_ / "broken";
  fs::create_directory(broken);
  std::ofstream(broken / "init.tcl") << "rename file {}\nerror {broken library}\n";
  // In handler mode, standard error must begin with the failure line, and standard output must
  // still show what the probe prints after it.
  ProbeRun run = probe({"HOME=" + dir_.string(), "TCL_LIBRARY=" + broken.string(), "PATH=/usr/bin:/bin"}, "handler");
  EXPECT_EQ(run.err.rfind("Tcl initialization failed.\n", 0), 0u) << run.err;
  EXPECT_EQ(run.out, "endwith=1 No current objects.\n");
}

// A failure during a fresh extraction removes what was written. blocker.gz writes a file named
// blocker, and then blocker/c.tcl.gz needs a directory of that name. The parent stays as an empty
// directory, and nothing is reported on standard error.
TEST_F(Archive, FreshLibraryFailingHalfWayLeavesNothingBehind) {
  Lines archive;
  archive.add("a.tcl.gz", kGzSetX).add("blocker.gz", kGzSetX).add("blocker/c.tcl.gz", kGzSetX);
  fs::path parent = dir_ / "tcllib";
  fs::path lib = parent / "tcl8.6";
  fs::path cwd = fs::current_path();
  testing::internal::CaptureStderr();
  ExtractScriptArchive(archive.archive(), lib.c_str());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(takeMessages(), "File blocker is in the way.");
  EXPECT_EQ(fs::current_path(), cwd);
  EXPECT_TRUE(fs::is_directory(parent));
  EXPECT_TRUE(fs::is_empty(parent));  // neither the library nor the private directory
}

// Each built-in archive is a null-terminated list of groups. Each group is a null-terminated run
// of lines from a "begin " header to "end". Each pass of the loop steps over one group and counts
// it, and the loop checks that the required script is among the headers.
TEST_F(Archive, BuiltInLibrariesAreWellFormed) {
  struct Row {
    const char* const* archive;
    const char* name;
    const char* expectedName;
    const char* required;
  } rows[] = {{TclScriptArchive, TclScriptLibraryName, "tcl8.6", "begin 644 init.tcl"},
              {TkScriptArchive, TkScriptLibraryName, "tk8.6", "begin 644 tk.tcl"}};
  for (const Row& r : rows) {
    EXPECT_STREQ(r.name, r.expectedName);
    int files = 0;
    bool found = false;
    // The loop stops at the null that follows the last group.
    for (const char* const* group = r.archive; *group; ++files) {
      EXPECT_EQ(std::string(*group).rfind("begin ", 0), 0u) << *group;
      // Kept uncompressed: writing them out runs no decompressor.
      EXPECT_FALSE(KtStr(*group).endsWith(".gz")) << *group;
      found = found || std::string(*group) == r.required;
      while (*group) ++group;
      // group now points at the group's terminating null, so group[-1] is its last line.
      EXPECT_EQ(std::string(group[-1]), "end");
      // Steps past that null to the next group's header, or to the list's final null.
      ++group;
    }
    EXPECT_TRUE(found) << r.name;
    EXPECT_GT(files, 10) << r.name;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
