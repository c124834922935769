/*
 * Tests of the stream helpers: output buffer growth and termination, in-place input, restored
 * stream state, checked file closing, and floats written so they read back. Float text is checked
 * against expected rows and, over tens of thousands of values, against the library's to_chars,
 * widened to nine digits when that would not read back.
 */
#include "base/KtSStream.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestSupport.h"

namespace ZTCL_TEST_FILE_ID {

TEST(KtOSStream, GrowsAndTerminates) {
  KtOSStream s;
  std::string text(3000, 'x');
  text[2999] = 'y';
  s << text;
  const char* out = s.str();
  EXPECT_EQ(strlen(out), 3000u);
  EXPECT_EQ(out[2999], 'y');
  s << "more";
  EXPECT_EQ(std::string(s.str()), text + "more");
}

TEST(KtOSStream, ExactlyFullBlockTerminates) {
  KtOSStream s;
  // 1024 characters fill a block exactly, so the terminator must still find room.
  s << std::string(1024, 'a');
  EXPECT_EQ(strlen(s.str()), 1024u);
  s << "b";
  EXPECT_EQ(strlen(s.str()), 1025u);  // the terminator is not part of the text
}

TEST(KtISStream, ReadsCallerTextInPlace) {
  const char* text = "12 abc";
  KtISStream in(text);
  int n = 0;
  std::string w;
  in >> n >> w;
  EXPECT_EQ(n, 12);
  EXPECT_EQ(w, "abc");
  // The last word ends the text, so reading it reaches end of file and a further get fails.
  EXPECT_TRUE(in.eof());
  char c;
  EXPECT_FALSE(in.get(c));
}

TEST(KtWriteFixed, RestoresStreamState) {
  KtOSStream s;
  s.precision(3);
  KtWriteFixed(s, 2, 1.5f);
  s << " " << 1.23456;
  // Fixed at precision 3 would give 1.235, so '1.23' shows that both the precision and the float
  // field were put back after '1.50'.
  EXPECT_EQ(std::string(s.str()), "1.50 1.23");
}

TEST(KtOFStream, CloseCheckedReportsFailure) {
  testsupport::TempDir t;
  KtOFStream ok((t / "ok").c_str());
  ok << "x";
  EXPECT_TRUE(ok.closeChecked());
  {
    // The file size limit of 4096 bytes makes the 100000-byte write fail.
    testsupport::FileSizeLimit noSpace(4096);
    KtOFStream full((t / "ok").c_str());
    full << std::string(100000, 'x');
    EXPECT_FALSE(full.closeChecked());
    // The system's reason, found at the close though the write failed earlier.
    EXPECT_EQ(testsupport::takeMessages(), "File too large");
  }
  // The failed write leaves the file's earlier 'x' as it was.
  EXPECT_EQ(testsupport::readFile(t / "ok"), "x");
  KtOFStream missing("/no/such/dir/file");
  EXPECT_FALSE(missing.closeChecked());
  testsupport::takeMessages();
}

TEST(KtExactFloat, FloatsAreWrittenSoThatTheyReadBack) {
  const std::ios::fmtflags fixed = std::ios::fixed, general = std::ios::fmtflags(0);
  struct Row {
    float value;
    std::ios::fmtflags field;
    int precision;
    const char* text;
  } rows[] = {
      {0.5f, fixed, 6, "0.500000"},         {-0.0f, fixed, 6, "-0.000000"},
      {1e6f, fixed, 6, "1000000.000000"},   {0.1234567f, fixed, 6, "0.123456702"},
      {1e-7f, fixed, 6, "1.00000001e-07"},  {0.25f, fixed, 1, "0.25"},
      {0.1f, general, 6, "0.1"},            {1.0f / 3, general, 6, "0.333333343"},
      {2.5f, std::ios::scientific, 2, "2.50e+00"},
  };
  // Where the text at the stream's precision would not read back the float, more digits appear, as
  // 0.123456702 for 0.1234567f; 1e-7f, which fixed at 6 would show only zeros, turns to
  // scientific.
  for (const Row& r : rows) {
    std::ostringstream out;
    out.setf(r.field, std::ios::floatfield);
    out.precision(r.precision);
    KtWriteFloatExact(out, r.value);
    EXPECT_EQ(out.str(), r.text) << r.value;
    // Writing leaves the stream's precision and float field as they were.
    EXPECT_EQ(out.precision(), r.precision);
    EXPECT_EQ(out.flags() & std::ios::floatfield, r.field);
    std::istringstream in(out.str());
    float back = 0;
    ASSERT_TRUE(KtReadFloat(in, back)) << r.text;
    EXPECT_EQ(back, r.value) << r.text;
  }
}

TEST(KtExactFloat, ReadFloatRefusesWhatAFloatCannotHold) {
  struct Row {
    const char* text;
    bool ok;
    float value;
  } rows[] = {{"-3.5", true, -3.5f},   {"3.4e38", true, 3.4e38f},          {"1e39", false, 7},
              {"-1e39", false, 7},      {"1e400", false, 7},                {"x", false, 7},
              {"1e-50", true, 0},       {"3.4028235e+38", true, FLT_MAX},   {"-3.40282356e38", true, -FLT_MAX},
              {"3.4028236e38", false, 7}};
  // A refused text leaves value at 7 and the stream failed. -3.40282356e38 lies under the midpoint
  // between FLT_MAX and 2^128 and rounds to -FLT_MAX, while 3.4028236e38 lies past it and is
  // refused; 1e-50 is taken as 0.
  for (const Row& r : rows) {
    std::istringstream in(r.text);
    float value = 7;
    EXPECT_EQ(KtReadFloat(in, value), r.ok) << r.text;
    EXPECT_EQ(bool(in), r.ok) << r.text;
    EXPECT_EQ(value, r.value) << r.text;
  }
}

// The text of the library's formatter, kept when it reads back, else 9 digits.
static std::string libraryExactText(float value, int precision) {
  char text[64];
  std::to_chars_result r = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, precision);
  double back = 0;
  // Nine significant digits always read back to the same float, so they serve when the shorter
  // text does not.
  if (std::from_chars(text, r.ptr, back).ec != std::errc() || float(back) != value)
    r = std::to_chars(text, text + sizeof text, double(value), std::chars_format::general, 9);
  return std::string(text, r.ptr);
}

TEST(KtExactFloat, GeneralNotationIsTheLibrarysTextThatReadsBack) {
  std::vector<float> values = {0.0f,           -0.0f,          1.0f,          1000.00006f,    1234567.25f,
                               0.1f,           1.0f / 3,       16777215.0f,   16777216.0f,    FLT_MAX,
                               -FLT_MAX,       FLT_MIN,        FLT_MIN / 8,   FLT_TRUE_MIN,   9.9999999e-5f,
                               1e-4f,          99999999.0f,    0.000123456789f, 8388608.5f,   4.2949673e9f};
  std::mt19937 random(7);
  for (int i = 0; i < 60000; ++i) {
    uint32_t bits = random();
    // Half of them near the values of a motion, half anywhere.
    if (i % 2) bits = (bits & 0x807fffffu) | ((uint32_t(110 + bits % 40)) << 23);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    // Random bits may form NaN or infinity, which are skipped.
    if (std::isfinite(f)) values.push_back(f);
  }
  char text[kKtExactFloatChars];
  for (float v : values)
    for (int precision : {1, 4, 6, 8, 9}) {
      std::string got(text, KtExactFloatChars(text, v, std::ios::fmtflags(0), precision));
      ASSERT_EQ(got, libraryExactText(v, precision)) << v << " at precision " << precision;
    }
  // At precision 8, '1000.0001' reads back as 1000.0001f, not 1000.00006f, so the first needs nine
  // digits.
  EXPECT_EQ(KtExactFloatText(1000.00006f, std::ios::fmtflags(0), 8), "1000.00006");
  EXPECT_EQ(KtExactFloatText(1000.0001f, std::ios::fmtflags(0), 8), "1000.0001");
}

}  // namespace ZTCL_TEST_FILE_ID
