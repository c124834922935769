/*
 * Tests KtCompOFStream and KtCompIFStream, streams that choose a compressor or decompressor from
 * the file name (.gz, .Z and .jpeg here), run it as a child process joined by a pipe, and report
 * failures on the global message stack. A writer feeds the command until closeChecked, which waits
 * for it, checks its status and only then puts the new file in place, so a failed save leaves an
 * old file as it was. A reader given a bare name also finds its .gz form. The helpers run commands
 * without a shell and swap PATH to hide or fake commands; several tests fork, block signals or set
 * alarms and so rely on process-wide state.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/KtCompStream.h"
#include "base/KtFileUtil.h"
#include "base/KtSystem.h"
#include "tests/support/TestSupport.h"
#include "tests/support/TimeScale.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::readFile;
using testsupport::takeMessages;
using testsupport::TempDir;
using testsupport::writeFile;

// Reads the whole stream through its buffer; used for compressed and plain readers alike.
std::string slurp(std::istream& in) {
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a command by argument vector and returns its standard output.
std::string run(const std::vector<std::string>& args, int* status = nullptr) {
  // The child points its standard output at the pipe and execs the arguments directly, so no shell
  // interprets them, and exits with 127 if the exec fails.
  int fds[2];
  if (pipe(fds) != 0) return "";
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    close(fds[0]);
    close(fds[1]);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  // The parent's write end must be closed first, or read would never see end of file; the waitpid
  // afterwards reaps the child so no zombie is left.
  close(fds[1]);
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int st = 0;
  waitpid(pid, &st, 0);
  if (status) *status = st;
  return out;
}

// Lets a script stand in for a real command found through PATH.
void writeExecutable(const std::string& path, const std::string& text) {
  std::ofstream(path) << text;
  chmod(path.c_str(), 0755);
}

// Sets PATH for one test and restores it.
class PathOverride {
 public:
  // A null result from KtGetEnvStr means PATH was unset, and the destructor restores that state
  // instead of setting PATH to an empty value.
  explicit PathOverride(const std::string& path) : old_(KtGetEnvStr("PATH")) { setenv("PATH", path.c_str(), 1); }
  ~PathOverride() {
    if (old_.isNull())
      unsetenv("PATH");
    else
      setenv("PATH", old_.chars(), 1);
  }

 private:
  KtStr old_;
};

// Lets tests skip when an optional command such as compress or cjpeg is missing.
bool haveCommand(const char* name) { return KtCommandOnPath(name); }

// Saves the text through a compressing stream; true when closeChecked was.
bool saveText(const std::string& path, const std::string& text) {
  KtCompOFStream out(path.c_str());
  out << text;
  return out.closeChecked();
}

}  // namespace

TEST(KtCompStream, GzipWrittenFileIsCompleteWhenClosed) {
  TempDir t;
  std::string f = t / "f.gz";
  KtCompOFStream out(f.c_str());
  ASSERT_TRUE(out.good()) << takeMessages();
  EXPECT_TRUE(out.compressing());
  out << "hello\n";
  ASSERT_TRUE(out.closeChecked()) << takeMessages();
  // gunzip -c succeeding proves the stream is complete once closeChecked returns; the first two
  // bytes are the gzip magic.
  EXPECT_EQ(run({"gunzip", "-c", f}), "hello\n");
  EXPECT_EQ(readFile(f).substr(0, 2), "\x1f\x8b");
  EXPECT_EQ(takeMessages(), "");

  // The destructor waits as well, but only closeChecked puts the file in place.
  std::string g = t / "g.gz";
  {
    KtCompOFStream out2(g.c_str());
    out2 << "bye\n";
  }
  // waitpid(-1) returning -1 means no child is left, so the destructor reaped the compressor; g.gz
  // is still absent because only f.gz was closed with closeChecked.
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(t.names(), std::vector<std::string>{"f.gz"});
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtCompStream, ReadFindsCompressedForm) {
  TempDir t;
  ASSERT_TRUE(saveText(t / "m.gz", "line one\nline two\n"));
  KtCompIFStream in((t / "m").c_str());
  ASSERT_TRUE(in.good()) << takeMessages();
  EXPECT_TRUE(in.compressed());
  EXPECT_EQ(slurp(in), "line one\nline two\n");
  EXPECT_TRUE(in.closeChecked());
  // The bare name counts as readable because its .gz form exists.
  EXPECT_TRUE(KtCheckReadableResolved((t / "m").c_str()));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtCompStream, PlainFilesAndMissingNames) {
  TempDir t;
  std::string f = t / "f.txt";
  KtCompOFStream out(f.c_str());
  EXPECT_FALSE(out.compressing());
  out << "plain\n";
  ASSERT_TRUE(out.closeChecked());
  EXPECT_EQ(readFile(f), "plain\n");

  KtCompIFStream in(f.c_str());
  EXPECT_FALSE(in.compressed());
  EXPECT_EQ(slurp(in), "plain\n");
  EXPECT_TRUE(in.closeChecked());

  std::string missing = t / "none";
  KtCompIFStream none(missing.c_str());
  EXPECT_TRUE(none.fail());
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");
  EXPECT_FALSE(KtCheckReadableResolved(missing.c_str()));
  // Discards what KtCheckReadableResolved reported so the next check sees only the writer's
  // messages.
  takeMessages();

  // A missing parent directory already fails at construction, with the reason joined after the
  // unwritable message.
  KtCompOFStream bad((t / "no/such/f.gz").c_str());
  EXPECT_TRUE(bad.fail());
  EXPECT_EQ(takeMessages(), "File \"" + (t / "no/such/f.gz") + "\" is unwritable. | Parent directory \"" +
                                (t / "no/such") + "\" does not exist.");
}

TEST(KtCompStream, MissingCommandsAreNamed) {
  TempDir t;
  std::string f = t / "m.gz";
  ASSERT_TRUE(saveText(f, "x\n"));
  // The directory is never created, so PATH finds nothing; the .gz reader names gunzip and the .Z
  // writer names compress.
  PathOverride path(t.path() + "/empty");
  KtCompIFStream in(f.c_str());
  EXPECT_TRUE(in.fail());
  EXPECT_EQ(takeMessages(),
            "Cannot find command 'gunzip' to uncompress\n'" + f + "'.\nThis command needs to be in your path.");
  KtCompOFStream out((t / "n.Z").c_str());
  EXPECT_TRUE(out.fail());
  EXPECT_EQ(takeMessages(), "Cannot find command 'compress' to compress\n'" + (t / "n.Z") +
                                "'.\nThis command needs to be in your path.");
}

TEST(KtCompStream, NamesNeverReachAShell) {
  TempDir t;
  std::string cwd = KtCurrentDir().chars();
  // Relative names need the temporary directory as the current one; cwd is restored before the
  // checks that look in both places.
  ASSERT_EQ(chdir(t.path().c_str()), 0);
  // Blanks, semicolons, command substitution, backquotes, a leading dash and quotes: each name
  // must come back with its data, and none of x.gz, y or z may be created.
  const char* names[] = {"a b;touch x.gz", "$(touch y).gz", "`touch z`.gz", "-c.gz", "it's \"q\".gz"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    {
      KtCompOFStream out(name);
      out << "data of " << name << "\n";
      EXPECT_TRUE(out.closeChecked()) << takeMessages();
    }
    KtCompIFStream in(name);
    EXPECT_EQ(slurp(in), std::string("data of ") + name + "\n");
    EXPECT_TRUE(in.closeChecked()) << takeMessages();
  }
  EXPECT_EQ(chdir(cwd.c_str()), 0);
  for (const char* made : {"x.gz", "y", "z"}) EXPECT_FALSE(KtFileExists((t / made).c_str())) << made;
  EXPECT_FALSE(KtFileExists((cwd + "/x.gz").c_str()));
}

TEST(KtCompStream, CompressRoundTripAcceptsItsNoGainStatus) {
  if (!haveCommand("compress") || !haveCommand("uncompress")) GTEST_SKIP() << "compress is not installed";
  TempDir t;
  std::string f = t / "f.Z";
  {
    KtCompOFStream out(f.c_str());
    out << "hello\n";  // too short to shrink: compress exits with 2
    // closeChecked must count that exit status 2 as success.
    ASSERT_TRUE(out.closeChecked()) << takeMessages();
  }
  KtCompIFStream in(f.c_str());
  EXPECT_TRUE(in.compressed());
  EXPECT_EQ(slurp(in), "hello\n");
  EXPECT_TRUE(in.closeChecked());
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtCompStream, FailingCompressorIsAnErrorNotADeath) {
  TempDir t;
  mkdir((t / "bin").c_str(), 0755);
  // This gzip exits at once without reading, so writes fill the pipe and fail; the stream must go
  // bad and report the status instead of the process dying.
  writeExecutable(t / "bin/gzip", "#!/bin/sh\nexit 1\n");
  PathOverride path(t / "bin");
  std::string f = t / "f.gz";
  KtCompOFStream out(f.c_str());
  ASSERT_TRUE(out.good()) << takeMessages();
  // 64 blocks of 64 KiB, 4 MiB in all; the loop stops early once the stream goes bad.
  std::string block(64 * 1024, 'x');
  for (int i = 0; i < 64 && out.good(); ++i) out << block;  // more than a pipe holds
  EXPECT_FALSE(out.good());
  EXPECT_FALSE(out.closeChecked());
  EXPECT_EQ(takeMessages(), "Unable to compress file. | Command 'gzip' failed on \"" + f + "\" with exit status 1.");
}

TEST(KtCompStream, FailingDecompressorIsReported) {
  TempDir t;
  std::string f = t / "bad.gz";
  std::ofstream(f) << "not gzip data\n";
  KtCompIFStream in(f.c_str());
  // Plain text under a .gz name opens fine; the failure only shows when closeChecked collects
  // gunzip's status.
  ASSERT_TRUE(in.good());
  slurp(in);
  EXPECT_FALSE(in.closeChecked());
  // What gunzip said is part of the error, not on the terminal.
  EXPECT_EQ(takeMessages(), "Unable to decompress file. | Command 'gunzip' failed on \"" + f +
                                "\" with exit status 1. | gzip: stdin: not in gzip format");
}

TEST(KtCompStream, ReaderMayStopEarly) {
  TempDir t;
  std::string f = t / "big.gz";
  {
    KtCompOFStream out(f.c_str());
    // 200000 lines give far more output than a pipe holds, so the decompressor is still running
    // when the reader stops after one line.
    for (int i = 0; i < 200000; ++i) out << "line " << i << " of a file that is long enough\n";
    ASSERT_TRUE(out.closeChecked());
  }
  KtCompIFStream in(f.c_str());
  std::string first;
  std::getline(in, first);
  EXPECT_EQ(first, "line 0 of a file that is long enough");
  EXPECT_TRUE(in.closeChecked()) << takeMessages();
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtCompStream, BlockReadsTakeUpWhereTheStreamStopped) {
  TempDir t;
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "line " + std::to_string(i) + " of a file that is long enough\n";
  for (const char* name : {"plain.txt", "packed.txt.gz"}) {
    SCOPED_TRACE(name);
    std::string f = t / name;
    {
      KtCompOFStream out(f.c_str());
      out << text;
      ASSERT_TRUE(out.closeChecked());
    }
    KtCompIFStream in(f.c_str());
    std::string first;
    // getline has already filled the stream buffer, so readBlock must start with the bytes held
    // there; first, a newline and rest must rebuild the text exactly, and a read at the end
    // returns 0.
    std::getline(in, first);
    std::string rest;
    std::vector<char> block(300000);
    for (std::streamsize n; (n = in.readBlock(block.data(), std::streamsize(block.size()))) > 0;)
      rest.append(block.data(), size_t(n));
    EXPECT_FALSE(in.bad());
    EXPECT_EQ(first + "\n" + rest, text);
    EXPECT_EQ(in.readBlock(block.data(), 10), 0);
    EXPECT_TRUE(in.closeChecked()) << takeMessages();
  }
  // One block taken, then closed: the decompressor is stopped, no error.
  KtCompIFStream in((t / "packed.txt.gz").c_str());
  char some[100];
  EXPECT_GT(in.readBlock(some, sizeof some), 0);
  EXPECT_TRUE(in.closeChecked()) << takeMessages();
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtCompStream, StreamsOpenAtOnceDoNotHoldEachOther) {
  TempDir t;
  std::string a = t / "a.gz", b = t / "b.gz";
  KtCompOFStream outA(a.c_str());
  KtCompOFStream outB(b.c_str());
  // inA is opened only after outA is closed, since a.gz appears only then.
  KtCompIFStream inA;
  outA << "first\n";
  outB << "second\n";
  // Closing A must not wait on B's compressor, which was started later.
  ASSERT_TRUE(outA.closeChecked());
  inA.open(a.c_str());
  EXPECT_EQ(slurp(inA), "first\n");
  ASSERT_TRUE(outB.closeChecked());
  EXPECT_TRUE(inA.closeChecked());
  EXPECT_EQ(run({"gunzip", "-c", b}), "second\n");
}

TEST(KtCompStream, OtherChildrenDoNotHoldThePipe) {
  TempDir t;
  std::string f = t / "f.gz";
  KtCompOFStream out(f.c_str());
  out << "x\n";
  // A child started elsewhere in the program keeps only what is not close-on-exec.
  // Closing while it held the pipe would wait for it, twice the bound.
  const int boundMs = testsupport::scaledMs(3000);
  // With boundMs left at 3000, 2 * 3000 / 1000 + 1 gives a 7 second sleep, longer than twice the
  // bound.
  const std::string sleepFor = std::to_string(2 * boundMs / 1000 + 1);
  pid_t sleeper = fork();
  if (sleeper == 0) {
    execlp("sleep", "sleep", sleepFor.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(out.closeChecked());
  auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  EXPECT_LT(ms.count(), boundMs);
  // The sleeper is ended and reaped so it does not outlast the test.
  kill(sleeper, SIGTERM);
  waitpid(sleeper, nullptr, 0);
}

TEST(KtCompStream, RejectedJpegOptionIsReported) {
  if (!haveCommand("cjpeg")) GTEST_SKIP() << "cjpeg is not installed";
  TempDir t;
  std::string f = t / "f.jpeg";
  KtCompOFStream out(f.c_str());
  ASSERT_TRUE(out.good());
  // A one-pixel greyscale image; only the first 26 characters, the fixed prefix, are compared
  // because the rest comes from cjpeg.
  out << "P5\n1 1\n255\n" << '\0';
  EXPECT_FALSE(out.closeChecked());
  std::string messages = takeMessages();
  EXPECT_EQ(messages.substr(0, 26), "Unable to compress file. |") << messages;
}

TEST(KtCompStream, FailedSaveKeepsTheOldFileInEveryForm) {
  TempDir t;
  std::vector<std::string> names = {"f.txt", "f.gz"};
  if (haveCommand("compress")) names.push_back("f.Z");
  // 5000 bytes exceed the 8-byte limit in every form.
  const std::string longer(5000, 'y');
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    std::string f = t / name;
    ASSERT_TRUE(saveText(f, "good data\n")) << takeMessages();
    std::string before = readFile(f);
    {
      // A disk with room for 8 bytes more: the new data does not fit.
      testsupport::FileSizeLimit full(8);
      KtCompOFStream out(f.c_str());
      ASSERT_TRUE(out.good()) << takeMessages();
      out << longer;
      EXPECT_FALSE(out.closeChecked());
    }
    // Every form says why, found on the temporary file; the compressors add what they said.
    std::string messages = takeMessages();
    // Every form must begin with the reason found on the temporary file; the compressed forms then
    // add the compress failure and, for gzip, what gzip said.
    EXPECT_EQ(messages.rfind("File too large", 0), 0u) << messages;
    if (name != "f.txt") {
      EXPECT_EQ(messages.rfind("File too large | Unable to compress file. | ", 0), 0u) << messages;
    }
    if (name == "f.gz") {
      EXPECT_NE(messages.find("gzip: stdout: File too large"), std::string::npos) << messages;
    }
    EXPECT_EQ(readFile(f), before);
  }
  // Sorted to match t.names(); a temporary file left behind by a failed save would show up as an
  // extra name here.
  std::vector<std::string> expected = names;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(t.names(), expected);
}

TEST(KtCompStream, KilledCompressorLeavesTheOldFile) {
  TempDir t;
  std::string f = t / "f.gz";
  ASSERT_TRUE(saveText(f, "good data\n"));
  std::string before = readFile(f);
  mkdir((t / "bin").c_str(), 0755);
  // A gzip that writes some output, says why it stops, and is killed.
  writeExecutable(t / "bin/gzip", "#!/bin/sh\nhead -c 10\necho 'gzip: out of luck' >&2\nkill -KILL $$\n");
  PathOverride path((t / "bin") + ":/usr/bin:/bin");
  KtCompOFStream out(f.c_str());
  ASSERT_TRUE(out.good()) << takeMessages();
  out << std::string(100000, 'x');
  // Stderr is captured to prove the script's words go into the message and not onto the terminal.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(out.closeChecked());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(takeMessages(), "Unable to compress file. | Command 'gzip' on \"" + f +
                                "\" was ended by signal 9. | gzip: out of luck");
  EXPECT_EQ(readFile(f), before);
  // Only the fake bin directory and the old file remain, with no temporary from the killed save.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"bin", "f.gz"}));
}

// SIGPIPE stays blocked in each thread while it writes to a compressor,
// whatever other threads do meanwhile, and is let through again after.
TEST(KtCompStream, EachWritingThreadHoldsSigPipe) {
  TempDir t;
  auto blocked = [] {
    sigset_t now;
    pthread_sigmask(SIG_BLOCK, nullptr, &now);
    return sigismember(&now, SIGPIPE) == 1;
  };
  // SIGPIPE must start unblocked for the later checks to mean anything.
  ASSERT_FALSE(blocked());
  // The other thread starts before the first stream, with the mask this thread has then.
  std::atomic<bool> firstOpen{false};
  bool during = false, after = true;
  // The thread is created while SIGPIPE is still unblocked here and inherits that mask, so its own
  // stream has to block SIGPIPE itself.
  std::thread other([&] {
    while (!firstOpen.load()) std::this_thread::yield();
    KtCompOFStream second((t / "b.gz").c_str());
    during = blocked();
    EXPECT_TRUE(second.closeChecked()) << takeMessages();
    after = blocked();
  });
  // Opening the first stream blocks SIGPIPE in this thread only; the flag then lets the other
  // thread open its stream.
  KtCompOFStream first((t / "a.gz").c_str());
  firstOpen.store(true);
  other.join();
  EXPECT_TRUE(during);
  EXPECT_FALSE(after);
  // Still blocked here because first is open, even though the other thread's close unblocked its
  // own mask.
  EXPECT_TRUE(blocked());
  EXPECT_TRUE(first.closeChecked()) << takeMessages();
  EXPECT_FALSE(blocked());
}

// A signal that ends the program while commands run (the compressor of a
// save, the decompressor of a read) kills and reaps them before the program
// ends, even commands deaf to SIGTERM: no process by their ids is left, not
// even a zombie. A process of its own.
TEST(KtCompStreamSignals, ASignalEndsAndReapsTheCommandsFirst) {
  TempDir t;
  mkdir((t / "bin").c_str(), 0755);
  const std::vector<std::string> commands = {"gzip", "gunzip"};
  for (const std::string& name : commands)
    writeExecutable(t / ("bin/" + name), "#!/bin/sh\ntrap '' TERM\necho $$ > '" + t / (name + ".pid") +
                                             "'\nexec sleep 60\n");
  writeFile(t / "in.gz", "x");
  auto pidOf = [&](const std::string& name) { return atoi(readFile(t / (name + ".pid")).c_str()); };
  // Runs in the EXPECT_EXIT child: default SIGTERM handling, both commands started, a wait of up
  // to the scaled 30 seconds until both pids are written, then SIGTERM to itself; "^$" requires
  // silent stderr.
  auto run = [&] {
    signal(SIGTERM, SIG_DFL);
    PathOverride path((t / "bin") + ":/usr/bin:/bin");
    KtCompOFStream out((t / "out.gz").c_str());
    KtCompIFStream in((t / "in.gz").c_str());
    auto deadline = std::chrono::steady_clock::now() + testsupport::scaled(std::chrono::milliseconds(30000));
    while ((pidOf("gzip") <= 0 || pidOf("gunzip") <= 0) && std::chrono::steady_clock::now() < deadline)
      usleep(1000);
    raise(SIGTERM);
  };
  EXPECT_EXIT(run(), testing::KilledBySignal(SIGTERM), "^$");
  for (const std::string& name : commands) {
    pid_t pid = pidOf(name);
    ASSERT_GT(pid, 0) << name;
    // Signal 0 only tests whether a process with that pid exists, and a zombie would still count,
    // so failure means it was killed and reaped.
    bool left = kill(pid, 0) == 0;
    EXPECT_FALSE(left) << name << " is still there";
    // Ends a leftover so sleep does not linger for a minute.
    if (left) kill(pid, SIGKILL);
  }
  // Neither out.gz nor any temporary from the save may remain.
  EXPECT_EQ(t.names(), (std::vector<std::string>{"bin", "gunzip.pid", "gzip.pid", "in.gz"}));
}

TEST(KtCompStream, ControlCharactersOfNamesAndCommandOutputShowEscaped) {
  TempDir t;
  std::string f = t / "f\tx.gz";
  mkdir((t / "bin").c_str(), 0755);
  // The command's lines stay lines; its other control characters are escaped.
  writeExecutable(t / "bin/gzip", "#!/bin/sh\ncat >/dev/null\nprintf 'gzip: a\\rb\\033[31m\\nnext\\177' >&2\nexit 1\n");
  PathOverride path((t / "bin") + ":/usr/bin:/bin");
  KtCompOFStream out(f.c_str());
  ASSERT_TRUE(out.good()) << takeMessages();
  out << "data\n";
  EXPECT_FALSE(out.closeChecked());
  EXPECT_EQ(takeMessages(), "Unable to compress file. | Command 'gzip' failed on \"" + (t / "f\\tx.gz") +
                                "\" with exit status 1. | gzip: a\\rb\\x1b[31m\nnext\\x7f");
}

TEST(KtCompStream, ReadersRefuseWhatIsNotARegularFile) {
  TempDir t;
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((t / "fifo.gz").c_str(), 0600), 0);
  ASSERT_EQ(mkdir((t / "dir.gz").c_str(), 0755), 0);
  // No reader may wait for a writer or read without end: a hang ends the test.
  alarm(30);
  // Both fifos, the directory itself, a directory named like a .gz file and a device are each
  // refused by both stream types.
  for (std::string name : {t / "fifo", t / "fifo.gz", t.path(), t / "dir.gz", std::string("/dev/zero")}) {
    SCOPED_TRACE(name);
    KtCompIFStream in(name.c_str());
    EXPECT_TRUE(in.fail());
    EXPECT_EQ(takeMessages(), "\"" + name + "\" is not a regular file.");
    KtIFStream plain(name.c_str());
    EXPECT_FALSE(plain.is_open());
    EXPECT_EQ(takeMessages(), "\"" + name + "\" is not a regular file.");
  }
  alarm(0);
  std::string f = t / "plain";
  testsupport::writeFile(f, "text\n");
  KtIFStream plain(f.c_str());
  EXPECT_EQ(slurp(plain), "text\n");
  // A missing file simply fails to open and reports nothing, unlike KtCompIFStream.
  KtIFStream missing((t / "none").c_str());
  EXPECT_FALSE(missing.is_open());
  EXPECT_EQ(takeMessages(), "");
}

}  // namespace ZTCL_TEST_FILE_ID
