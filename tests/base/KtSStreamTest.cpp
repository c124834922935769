#include "base/KtSStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/TestSupport.h"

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
  EXPECT_TRUE(in.eof());
  char c;
  EXPECT_FALSE(in.get(c));
}

TEST(KtWriteFixed, RestoresStreamState) {
  KtOSStream s;
  s.precision(3);
  KtWriteFixed(s, 2, 1.5f);
  s << " " << 1.23456;
  EXPECT_EQ(std::string(s.str()), "1.50 1.23");
}

TEST(KtOFStream, CloseCheckedReportsFailure) {
  testsupport::TempDir t;
  KtOFStream ok((t / "ok").c_str());
  ok << "x";
  EXPECT_TRUE(ok.closeChecked());
  {
    testsupport::FileSizeLimit noSpace(4096);
    KtOFStream full((t / "ok").c_str());
    full << std::string(100000, 'x');
    EXPECT_FALSE(full.closeChecked());
  }
  EXPECT_EQ(testsupport::readFile(t / "ok"), "x");
  KtOFStream missing("/no/such/dir/file");
  EXPECT_FALSE(missing.closeChecked());
  testsupport::takeMessages();
}
