/*
 * Tests the uuencoded built-in file support: KtUudecodeLine decodes single lines,
 * KtExtractUuencodedFile turns a begin/end block of lines into a file on disk and gunzips names
 * ending in .gz when asked, and KtDecodeUuencodedFile, KtWriteByteBuffer and KtReadFileBytes move
 * bytes between such blocks, a KtByteBuffer and files. The Extract fixture moves into a fresh
 * temporary directory so that relative names land there. It clears the global message stack before
 * and after each test, so takeMessages sees only what the current test reported.
 */
#include "base/KtByteBuffer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "base/KtMessageStack.h"
#include "tests/base/UuFixture.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace fs = std::filesystem;
using uufixture::kGzSetX;
using uufixture::Lines;

namespace {

using testsupport::readFile;
using testsupport::takeMessages;

// Runs each test inside a fresh temporary working directory.
class Extract : public ::testing::Test {
protected:
  // old_ must be taken before the switch so that TearDown can return to the caller's directory.
  void SetUp() override {
    old_ = fs::current_path();
    fs::current_path(dir_);
    KtGlobalMessages().clear();
  }
  void TearDown() override {
    fs::current_path(old_);
    KtGlobalMessages().clear();
  }
  testsupport::TempDir tmp_;
  // Declared after tmp_, so tmp_ is built first and its path is valid when dir_ is initialised;
  // old_ stays empty until SetUp.
  fs::path dir_ = tmp_.path(), old_;
};

}  // namespace

TEST(KtUudecodeLine, Lines) {
  struct Row {
    const char* line;
    std::string bytes;
  } rows[] = {
      {"#86)C", "abc"},
      {"82&5L;&\\L('=O<FQD(2`P,3(S-#4V-S@Y", "Hello, world! 0123456789"},
      {"`", ""},
      {" ", ""},
      {"", ""},
      {"\"86)C", "ab"},               // the count keeps only two of three bytes
      {"#8", std::string("`\0\0", 3)},  // a short line reads no further than its end
  };
  // Only the first n bytes of out are compared, so each row checks both the returned count and the
  // decoded bytes; the empty, blank and backquote lines must return 0.
  for (const Row& r : rows) {
    unsigned char out[64];
    int n = KtUudecodeLine(r.line, out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), size_t(n)), r.bytes) << r.line;
  }
}

// With gunzip on, the name loses its .gz, no compressed copy is left, and the result is readable
// by owner, group and others.
TEST_F(Extract, GzipFileIsDecompressedReadableAndNotWrittenTwice) {
  Lines x;
  x.add("x.tcl.gz", kGzSetX);
  ASSERT_TRUE(KtExtractUuencodedFile(x.file(), true)) << takeMessages();
  EXPECT_EQ(readFile("x.tcl"), "set x 1\n");
  EXPECT_FALSE(fs::exists("x.tcl.gz"));
  struct stat st;
  ASSERT_EQ(stat("x.tcl", &st), 0);
  EXPECT_EQ(st.st_mode & 0444, 0444u);
  EXPECT_EQ(takeMessages(), "");

  // Changing the extracted file shows that the second call neither rewrites it nor reports
  // anything, yet still returns false.
  std::ofstream("x.tcl") << "changed\n";
  EXPECT_FALSE(KtExtractUuencodedFile(x.file(), true));
  EXPECT_EQ(readFile("x.tcl"), "changed\n");
  EXPECT_EQ(takeMessages(), "");
}

// With gunzip off, a .gz name is written as the raw decoded bytes and no uncompressed sibling
// appears.
TEST_F(Extract, PlainAndKeptCompressedFilesAreWrittenAsDecoded) {
  Lines plain, kept;
  plain.add("readme", "plain text\n");
  kept.add("k.tcl.gz", kGzSetX);
  EXPECT_TRUE(KtExtractUuencodedFile(plain.file(), true));
  EXPECT_EQ(readFile("readme"), "plain text\n");
  EXPECT_TRUE(KtExtractUuencodedFile(kept.file(), false));
  EXPECT_EQ(readFile("k.tcl.gz"), kGzSetX);
  EXPECT_FALSE(fs::exists("k.tcl"));
}

TEST_F(Extract, NameWithShellCharactersRunsNoShell) {
  Lines x;
  // If this name ever reached a shell, the $(>pwned) part would create a file called pwned, which
  // the last check rules out.
  const std::string name = "-a;$(>pwned)'x'&.tcl";  // header names carry no blanks
  x.add(name + ".gz", kGzSetX);
  ASSERT_TRUE(KtExtractUuencodedFile(x.file(), true)) << takeMessages();
  EXPECT_EQ(readFile(name), "set x 1\n");
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(Extract, SubdirectoriesAreCreatedAndObstaclesReported) {
  Lines sub;
  sub.add("sub/deeper/y.tcl.gz", kGzSetX);
  ASSERT_TRUE(KtExtractUuencodedFile(sub.file(), true)) << takeMessages();
  EXPECT_EQ(readFile("sub/deeper/y.tcl"), "set x 1\n");

  // A plain file where a directory is needed makes the call fail with a message naming that path.
  std::ofstream("blocker") << "x";
  Lines blocked;
  blocked.add("blocker/z.tcl.gz", kGzSetX);
  EXPECT_FALSE(KtExtractUuencodedFile(blocked.file(), true));
  EXPECT_EQ(takeMessages(), "File blocker is in the way.");
}

TEST_F(Extract, BadHeadersAndEscapingNamesAreRefused) {
  struct Row {
    const char* header;
    const char* message;
  } rows[] = {
      {"begin 644", "Invalid built-in file header."},
      {"begin 644 ../up.tcl", "Invalid built-in file name \"../up.tcl\"."},
      {"begin 644 /tmp/abs.tcl", "Invalid built-in file name \"/tmp/abs.tcl\"."},
  };
  for (const Row& r : rows) {
    const char* lines[] = {r.header, "#86)C", "end", nullptr};
    EXPECT_FALSE(KtExtractUuencodedFile(lines, true)) << r.header;
    EXPECT_EQ(takeMessages(), r.message);
  }
  // Nothing may have been written one level up by the .. header.
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "up.tcl"));
}

TEST_F(Extract, FailedDecompressionIsAnErrorAndLeavesNothing) {
  Lines bad;
  bad.add("bad.tcl.gz", "this is no gzip data");
  // Content that is not gzip fails with a message and leaves neither the target nor the .gz on
  // disk.
  EXPECT_FALSE(KtExtractUuencodedFile(bad.file(), true));
  EXPECT_EQ(takeMessages(), "Unable to decompress bad.tcl.gz.");
  EXPECT_FALSE(fs::exists("bad.tcl"));
  EXPECT_FALSE(fs::exists("bad.tcl.gz"));
}

TEST_F(Extract, UnwritableDirectoryGivesTheWritabilityMessages) {
  // Root ignores permission bits, so the failure could not happen; the mode is restored before the
  // messages are checked.
  if (geteuid() == 0) GTEST_SKIP() << "root may write anywhere";
  chmod(".", 0555);
  Lines x;
  x.add("x.tcl.gz", kGzSetX);
  EXPECT_FALSE(KtExtractUuencodedFile(x.file(), true));
  chmod(".", 0755);
  EXPECT_NE(takeMessages().find("File \"x.tcl.gz\" is unwritable."), std::string::npos);
}

TEST_F(Extract, BuffersRoundTripThroughFiles) {
  Lines x;
  x.add("data.bin", std::string("\0\1\2binary\xff", 10));
  KtByteBuffer buffer;
  KtStr name;
  // Decoding keeps NUL and 0xff bytes and reports the header name; the file round trip must give
  // the same 10 bytes back.
  EXPECT_TRUE(KtDecodeUuencodedFile(x.file(), buffer, name));
  EXPECT_EQ(name, "data.bin");
  ASSERT_EQ(buffer.size(), 10u);
  ASSERT_TRUE(KtWriteByteBuffer(buffer, "copy.bin"));

  KtByteBuffer back;
  ASSERT_TRUE(KtReadFileBytes(back, "copy.bin"));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.begin()), back.size()), std::string("\0\1\2binary\xff", 10));

  EXPECT_FALSE(KtReadFileBytes(back, "missing.bin"));
  EXPECT_NE(takeMessages(), "");
}

TEST(KtByteBuffer, GrowsByManySmallAppends) {
  KtByteBuffer buffer;
  unsigned char chunk[45];
  for (int i = 0; i < 45; ++i) chunk[i] = static_cast<unsigned char>(i);
  // 10000 appends of 45 bytes force repeated growth; the last byte is the chunk's final value 44.
  for (int i = 0; i < 10000; ++i) buffer.append(chunk, sizeof chunk);
  ASSERT_EQ(buffer.size(), 450000u);
  EXPECT_EQ(buffer.begin()[449999], 44);
  buffer.clear();
  EXPECT_EQ(buffer.size(), 0u);
}

}  // namespace ZTCL_TEST_FILE_ID
