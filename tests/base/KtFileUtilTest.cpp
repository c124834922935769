/*
 * Checks the file and path helpers against real files in fresh temporary directories, and against
 * special files such as a FIFO, /dev/zero and /dev/full. Helpers report failures through a message
 * channel that takeMessages drains. Each failing call is therefore followed by a check of the
 * exact text, whose parts are joined by " | ", and a passing call by a check for an empty string.
 * Tests that change the working directory or PATH set them back at the end.
 */
#include "base/KtFileUtil.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

using testsupport::readFile;
using testsupport::takeMessages;
using testsupport::TempDir;

// Creates or truncates the file and writes text, "x" by default.
void touch(const std::string& p, const std::string& text = "x") { std::ofstream(p) << text; }

}  // namespace

TEST(KtFileUtil, CheckReadable) {
  TempDir t;
  EXPECT_FALSE(KtCheckReadable((t / "missing").c_str()));
  EXPECT_EQ(takeMessages(), "Unable to open \"" + (t / "missing") + "\". | File does not exist.");
  // Nothing but a regular file is read, and nothing waits for a writer.
  ASSERT_EQ(mkfifo((t / "fifo").c_str(), 0600), 0);
  // The temporary directory, a FIFO and a character device are each rejected with the same "not a
  // regular file" message.
  for (std::string special : {t.path(), t / "fifo", std::string("/dev/zero")}) {
    EXPECT_FALSE(KtCheckReadable(special.c_str()));
    EXPECT_EQ(takeMessages(), "\"" + special + "\" is not a regular file.");
  }
  touch(t / "f");
  EXPECT_TRUE(KtCheckReadable((t / "f").c_str()));
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtFileUtil, ReadsLinesOfAnyLength) {
  std::string longLine(5000, 'x');
  std::string text = "one\n\n" + longLine + "\nlast";
  // fmemopen reads straight from the string; the 5000-character line and the final line with no
  // newline test both ends of line reading.
  FILE* in = fmemopen(text.data(), text.size(), "r");
  ASSERT_NE(in, nullptr);
  KtStr line;
  for (const std::string& expected : {std::string("one"), std::string(), longLine, std::string("last")}) {
    ASSERT_TRUE(KtReadLine(in, line));
    EXPECT_EQ(std::string(line.chars()), expected);
  }
  EXPECT_FALSE(KtReadLine(in, line));
  // At end of input the line is emptied rather than left holding "last".
  EXPECT_EQ(line.length(), 0);
  fclose(in);
}

TEST(KtFileUtil, CheckWritable) {
  EXPECT_FALSE(KtCheckWritable("/no/such/dir/f"));
  EXPECT_EQ(takeMessages(), "File \"/no/such/dir/f\" is unwritable. | Parent directory \"/no/such/dir\" does not exist.");
  TempDir t;
  EXPECT_TRUE(KtCheckWritable((t / "new").c_str()));
  EXPECT_FALSE(KtCheckWritable(t.path().c_str()));
  EXPECT_EQ(takeMessages(), "File \"" + t.path() + "\" is unwritable. | File is a directory.");
  char* cwd = getcwd(nullptr, 0);
  ASSERT_EQ(chdir(t.path().c_str()), 0);
  // A bare name with no directory part passes once the current directory is the writable temporary
  // one.
  EXPECT_TRUE(KtCheckWritable("plain-name"));
  ASSERT_EQ(chdir(cwd), 0);
  free(cwd);
}

TEST(KtFileUtil, PathNames) {
  // A backslash separates like a slash, and "dir/sub/" loses its trailing slash; "name/" keeps it
  // and has no directory, and an empty path gives null for both.
  struct Case {
    const char* path;
    const char* base;  // null for the null string
    const char* dir;
  } cases[] = {
      {"a/b/c", "c", "a/b"}, {"dir/sub/", "sub", "dir"}, {"a\\b", "b", "a"}, {"name/", "name/", nullptr},
      {"/", "/", nullptr},   {"/a", "a", "/"},          {"a", "a", nullptr}, {"", nullptr, nullptr},
  };
  for (const Case& c : cases) {
    KtStr b = KtBaseName(c.path), d = KtDirName(c.path);
    EXPECT_EQ(b, c.base) << c.path;
    EXPECT_EQ(d, c.dir) << c.path;
  }
  EXPECT_EQ(KtJoinPath("/a/", "b"), "/a/b");
  EXPECT_EQ(KtJoinPath("/a", "b"), "/a/b");
  // An empty directory still gets a separator, giving "/b".
  EXPECT_EQ(KtJoinPath("", "b"), "/b");
  EXPECT_EQ(KtJoinPathExt("/d", "f", "mot"), "/d/f.mot");

  KtStr dir, base, ext;
  // Only the last dot splits: "c.tar.gz" gives base "c.tar" and ext "gz"; a leading-dot name like
  // ".x" gives an empty base.
  KtSplitPath("/a/b/c.tar.gz", &dir, &base, &ext);
  EXPECT_EQ(dir, "/a/b");
  EXPECT_EQ(base, "c.tar");
  EXPECT_EQ(ext, "gz");
  KtSplitPath("/a/.x", &dir, &base, &ext);
  EXPECT_EQ(base, "");
  EXPECT_EQ(ext, "x");
  KtSplitPath("plain", &dir, &base, &ext);
  EXPECT_TRUE(dir.isNull());
  EXPECT_EQ(base, "plain");
  EXPECT_TRUE(ext.isNull());
}

TEST(KtFileUtil, AbsolutePath) {
  EXPECT_EQ(KtAbsolutePath("x/./y/../z", "/w"), "/w/x/z");
  EXPECT_EQ(KtAbsolutePath("/a/b/..", nullptr), "/a");
  EXPECT_EQ(KtAbsolutePath("/", nullptr), "/");
  // Climbing above the root answers the null string instead of stopping at "/".
  EXPECT_EQ(KtAbsolutePath("..", "/"), KtStr());  // above the root
  EXPECT_EQ(KtAbsolutePath("../../..", "/a"), KtStr());
  EXPECT_TRUE(KtIsAbsolutePath(KtCurrentDir()));
  KtStr exe = KtExecutablePath();
  ASSERT_FALSE(exe.isNull());
  EXPECT_TRUE(KtIsExecutableFile(exe.chars()));
}

TEST(KtFileUtil, CompressedNames) {
  KtStr kind("none");
  // ".Z" has no name before the extension, so the call fails and leaves kind as it was.
  EXPECT_FALSE(KtCompressionKind(".Z", &kind));
  EXPECT_EQ(kind, "none");
  EXPECT_TRUE(KtCompressionKind("a.Z", &kind));
  EXPECT_EQ(kind, "Z");
  EXPECT_TRUE(KtCompressionKind("m.gz", &kind));
  EXPECT_EQ(kind, "gz");
  EXPECT_TRUE(KtCompressionKind("f.jpeg", &kind));
  EXPECT_EQ(kind, "jpeg");
  // "jpeg" counts as a compression kind, "jpg" does not.
  EXPECT_FALSE(KtCompressionKind("f.jpg"));
  KtStr ext;
  EXPECT_EQ(KtStripCompressionExt("m.mot.gz", &ext), "m.mot");
  EXPECT_EQ(ext, ".gz");
  EXPECT_EQ(KtStripCompressionExt("m.Z", &ext), "m");
  EXPECT_EQ(KtStripCompressionExt("m.mot", &ext), "m.mot");
  EXPECT_TRUE(ext.isNull());

  TempDir t;
  touch(t / "m.Z");
  // The bare name resolves to an existing compressed file, m.gz over m.Z once both exist; with
  // neither present, the path comes back unchanged.
  EXPECT_EQ(KtResolveCompressedPath((t / "m").c_str()), (t / "m.Z").c_str());
  touch(t / "m.gz");
  EXPECT_EQ(KtResolveCompressedPath((t / "m").c_str()), (t / "m.gz").c_str());
  EXPECT_EQ(KtResolveCompressedPath((t / "q").c_str()), (t / "q").c_str());
}

TEST(KtFileUtil, CommandOnPath) {
  TempDir t;
  std::string a = t / "a", b = t / "b";
  mkdir(a.c_str(), 0755);
  mkdir(b.c_str(), 0755);
  touch(b + "/tool");
  chmod((b + "/tool").c_str(), 0755);
  touch(a + "/tool");  // not executable: skipped
  const char* old = getenv("PATH");
  std::string saved = old ? old : "";
  // Besides the non-executable a/tool, PATH holds empty entries and a trailing slash on b.
  // KtCommandOnPath reports "b/tool", while KtFindExecutableOnPath joins the entry as written,
  // giving "b//tool".
  setenv("PATH", (":" + a + "::" + b + "/").c_str(), 1);
  KtStr found;
  EXPECT_TRUE(KtCommandOnPath("tool", &found));
  EXPECT_EQ(found, (b + "/tool").c_str());
  EXPECT_EQ(KtFindExecutableOnPath("tool"), (b + "//tool").c_str());
  EXPECT_FALSE(KtCommandOnPath("nothing"));
  unsetenv("PATH");
  EXPECT_FALSE(KtCommandOnPath("tool"));
  EXPECT_TRUE(KtFindExecutableOnPath("tool").isNull());
  setenv("PATH", saved.c_str(), 1);
}

TEST(KtFileUtil, MakeDirs) {
  TempDir t;
  KtStr err;
  EXPECT_TRUE(KtMakeDirs((t / "a/b/c").c_str(), &err));
  EXPECT_TRUE(KtIsDirectory((t / "a/b/c").c_str()));
  touch(t / "plain");
  EXPECT_FALSE(KtMakeDirs((t / "plain").c_str(), &err));
  EXPECT_EQ(err, (t / "plain" + " already exists, but is not a directory.").c_str());
  // A directory cannot be made below a plain file.
  EXPECT_FALSE(KtMakeDirs((t / "plain/sub").c_str(), &err));
}

TEST(KtFileUtil, CopyFileAndTimeStamp) {
  TempDir t;
  std::string big(200000, '\0');
  // i*7 taken as a char varies every byte and includes zeros, so a copy that drops, reorders or
  // truncates bytes differs from big.
  for (size_t i = 0; i < big.size(); ++i) big[i] = char(i * 7);
  touch(t / "src", big);
  EXPECT_TRUE(KtCopyFile((t / "src").c_str(), (t / "dst").c_str()));
  std::ifstream in(t / "dst", std::ios::binary);
  std::string copy((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(copy, big);
  EXPECT_FALSE(KtCopyFile((t / "none").c_str(), (t / "x").c_str()));
  EXPECT_EQ(takeMessages(), "Couldn't open " + (t / "none"));
  EXPECT_FALSE(KtCopyFile((t / "src").c_str(), "/dev/full"));
  EXPECT_EQ(takeMessages(),
            "Couldn't create /dev/full | File \"/dev/full\" is unwritable. | \"/dev/full\" is not a regular file.");
  EXPECT_FALSE(KtCopyFile("/dev/zero", (t / "x").c_str()));
  EXPECT_EQ(takeMessages(), "Couldn't open /dev/zero | \"/dev/zero\" is not a regular file.");
  // A copy that cannot be finished leaves the old target.
  {
    // While this object is in scope, copying the 200000-byte source over dst fails, and dst must
    // still hold its earlier full copy.
    testsupport::FileSizeLimit full(4096);
    EXPECT_FALSE(KtCopyFile((t / "src").c_str(), (t / "dst").c_str()));
  }
  EXPECT_EQ(readFile(t / "dst"), big);
  // None of the failed copies to x left a file behind.
  EXPECT_FALSE(KtFileExists((t / "x").c_str()));

  KtFileTimeStamp stamp(KtStr((t / "src").c_str()));
  // A fresh stamp reports a change, update records the current time, and a default stamp with no
  // path never reports one.
  EXPECT_TRUE(stamp.changed(false));
  stamp.update(false);
  EXPECT_FALSE(stamp.changed(false));
  EXPECT_FALSE(KtFileTimeStamp().changed(false));
  // A missing file's modification time reads as 0.
  EXPECT_EQ(KtFileModTime((t / "none").c_str(), false), 0);
}

}  // namespace ZTCL_TEST_FILE_ID
