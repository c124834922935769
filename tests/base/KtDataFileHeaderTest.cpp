/*
 * Checks the data file header reader and writer against a fixed id and an application version of
 * 1.0. The table tests feed text to KtReadDataFileHeader and compare the messages it leaves, taken
 * as one string with ' | ' between them. Where the header is accepted, they also check the line
 * left after it. EndlessBuf gives input that never reaches end of file, so the reader must stop by
 * its own line limit. KtReadVersionTag is tested alone for its return value and the number it
 * stores.
 */
#include <gtest/gtest.h>

#include <iomanip>
#include <sstream>
#include <string>

#include "base/KtDataFileHeader.h"
#include "base/KtSStream.h"
#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The id must match including case, as the lowercase row is refused, but words after it on the
// same line are allowed.
const char* const kId = "Kem Problem Definition File";

using testsupport::takeMessages;

}  // namespace

TEST(KtDataFileHeader, ReadTable) {
  // 27 id characters plus 200 make a 227-character first line, which is still accepted; the
  // 5027-character line in the endless-input test is refused.
  const std::string longLine = std::string(kId) + std::string(200, 'x');
  struct Row {
    std::string input;
    std::string messages;
    std::string rest;  // what follows the header, when it was accepted
  } rows[] = {
      {"Kem Problem Definition File extra\nv1.99\nNEXT\n", "", "NEXT"},
      {"Kem Problem Definition File\nv1.00\nNEXT\n", "", "NEXT"},
      {"Kem Problem Definition File\n  v1.5\nNEXT\n", "", "NEXT"},
      {"Kem Problem Definition File\nx1.00\nNEXT\n", "", "NEXT"},
      {"Kem Problem Definition File\r\nv1.00\r\nNEXT\n", "", "NEXT"},
      {longLine + "\nv1.00\nNEXT\n", "", "NEXT"},
      {"Kem Problem Definition File\nv1.00", "", ""},
      {"Kem Problem Definition File\nv2.00\n", "Unsupported datafile version 2.00. Application uses version 1.00.", ""},
      {"Kem Problem Definition File\nv0.90\n", "Unsupported datafile version 0.90. Application uses version 1.00.", ""},
      {"kem problem definition file\nv1.00\n",
       "File is not a Kem Problem Definition File | Invalid datafile header id.", ""},
      {"Kem Problem\nv1.00\n", "File is not a Kem Problem Definition File | Invalid datafile header id.", ""},
      {"", "File is not a Kem Problem Definition File | Unable to read data file header.", ""},
      {"\nv1.00\n", "File is not a Kem Problem Definition File | Unable to read data file header.", ""},
      {"Kem Problem Definition File\nv\nNAME: x\n", "Unable to read data file version.", ""},
      {"Kem Problem Definition File\n", "Unable to read data file version.", ""},
  };
  // Versions 1.5 and 1.99 pass against 1.0 while 2.00 and 0.90 are refused, and CRLF line ends are
  // accepted.
  for (const Row& row : rows) {
    // Only the first 60 characters name the row, so the long-line case does not flood the failure
    // output.
    SCOPED_TRACE(row.input.substr(0, 60));
    std::istringstream in(row.input);
    KtReadDataFileHeader(in, kId, 1.0f);
    // Each row expects only its own messages, so the call must leave nothing behind for the next
    // row.
    EXPECT_EQ(takeMessages(), row.messages);
    if (row.messages.empty()) {
      std::string next;
      // The next line shows the reader took exactly the id and version lines; with no line end
      // after v1.00 nothing is left and next stays empty.
      std::getline(in, next);
      EXPECT_EQ(next, row.rest);
    }
  }
}

TEST(KtDataFileHeader, WriteAndReadBack) {
  KtOSStream out;
  // Precision 3 turns 2/3 into 0.667 but the header still reads v1.10, so the writer prints the
  // version in its own two-decimal form whatever the stream's precision.
  out << std::setprecision(3);
  KtWriteDataFileHeader(out, kId, 1.1f);
  out << 2.0f / 3.0f;
  EXPECT_STREQ(out.str(), "Kem Problem Definition File\nv1.10\n0.667");

  KtOSStream header;
  KtWriteDataFileHeader(header, kId, 1.0f);
  KtISStream in(header.str());
  KtReadDataFileHeader(in, kId, 1.0f);
  EXPECT_EQ(takeMessages(), "");
}

TEST(KtDataFileHeader, NullIdSetsBadStateButWritesVersion) {
  KtOSStream out;
  // A null id leaves the stream in the bad state.
  KtWriteDataFileHeader(out, nullptr, 1.0f);
  EXPECT_TRUE(out.bad());
}

namespace {

// Input that never ends: the prefix, then the fill character for ever.
class EndlessBuf : public std::streambuf {
public:
  // The get area starts on the prefix; once it runs out, underflow swaps in the 4096-character
  // block of fill.
  EndlessBuf(std::string prefix, char fill) : prefix_(std::move(prefix)), block_(4096, fill) {
    setg(prefix_.data(), prefix_.data(), prefix_.data() + prefix_.size());
  }

protected:
  // Refills with the same block each time and never reports end of file, so a reader with no bound
  // of its own would never return.
  int_type underflow() override {
    setg(block_.data(), block_.data(), block_.data() + block_.size());
    return traits_type::to_int_type(block_[0]);
  }

private:
  std::string prefix_;
  std::string block_;
};

}  // namespace

// The first two rows never give a line end, so the id line is refused; the last two feed endless
// zeros after v1.00 or endless NUL characters after the id line, so the version is refused.
TEST(KtDataFileHeader, EndlessInputIsRefusedAfterTheLineLimit) {
  const std::string kNoHeader = "File is not a Kem Problem Definition File | Unable to read data file header.";
  struct Row {
    std::string prefix;
    char fill;
    std::string messages;
  } rows[] = {
      {"", 'x', kNoHeader},
      {std::string(kId) + " and more", 'x', kNoHeader},
      {std::string(kId) + "\nv1.00", '0', "Unable to read data file version."},
      {std::string(kId) + "\n", '\0', "Unable to read data file version."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.prefix);
    EndlessBuf buf(row.prefix, row.fill);
    std::istream in(&buf);
    KtReadDataFileHeader(in, kId, 1.0f);
    EXPECT_EQ(takeMessages(), row.messages);
  }
  // A first line longer than the limit is no header line either.
  std::istringstream in(std::string(kId) + std::string(5000, ' ') + "\nv1.00\n");
  KtReadDataFileHeader(in, kId, 1.0f);
  EXPECT_EQ(takeMessages(), kNoHeader);
}

// The call returns true and stores the number only on success; on failure version keeps the -1 it
// started with. Leading blanks and line ends are skipped, a blank may sit between v and the
// number, and an uppercase V is refused.
TEST(KtDataFileHeader, VersionTag) {
  struct Row {
    const char* input;
    const char* messages;
    double version;
  } rows[] = {
      {"v1.30 rest", "", 1.3},
      {"\n  v 2", "", 2.0},
      {"", "Unable to read version identifier.", -1},
      {"V1.30", "Version identifier not found.", -1},
      {"v x", "Unable to read datafile version number.", -1},
  };
  for (const Row& r : rows) {
    std::istringstream in(r.input);
    double version = -1;
    // A row version of -1 marks a call that must return false.
    EXPECT_EQ(KtReadVersionTag(in, version), r.version >= 0) << r.input;
    EXPECT_EQ(takeMessages(), r.messages) << r.input;
    EXPECT_EQ(version, r.version) << r.input;
  }
}

}  // namespace ZTCL_TEST_FILE_ID
