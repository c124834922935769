/*
 * Tests of the shared message stack, emptied before and after each test, and of the wrapping and
 * copying behind its output. Flushing prints the messages as one block under a WARNING: or ERROR:
 * heading and empties the stack; KtReportErrors answers whether an error was on top.
 */
#include "base/KtMessageStack.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace ZTCL_TEST_FILE_ID {

class KtMessageStackTest : public testing::Test {
protected:
  void SetUp() override { KtGlobalMessages().clear(); }
  void TearDown() override { KtGlobalMessages().clear(); }
};

TEST_F(KtMessageStackTest, EmptyStack) {
  KtMessageStack& s = KtGlobalMessages();
  EXPECT_FALSE(s.hasError());
  EXPECT_FALSE(s.hasMessages());
  EXPECT_EQ(s.topKind(), 0);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KtFlushMessages());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(KtMessageStackTest, WarningOnTopOfError) {
  KtPushError("first");
  KtPushWarning("second");
  // Only the top message decides hasError, so an error lying under a warning does not count.
  EXPECT_FALSE(KtGlobalMessages().hasError());
  EXPECT_EQ(KtGlobalMessages().topKind(), 1);
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KtFlushMessages());
  // Messages below the top are indented to the width of 'WARNING: '; the block starts with two
  // line ends and ends with a blank line.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nWARNING: second\n         first\n\n");
  EXPECT_FALSE(KtGlobalMessages().hasMessages());
}

TEST_F(KtMessageStackTest, MarkSeesOnlyErrorsPushedSince) {
  KtPushError("left by the caller");
  // The mark notes the stack as it stands; newError turns true only for an error pushed after it,
  // not for warnings or older errors.
  KtMessageMark mark;
  EXPECT_FALSE(mark.newError());
  KtPushWarning("a warning");
  EXPECT_FALSE(mark.newError());
  KtPushError("ours");
  EXPECT_TRUE(mark.newError());
}

TEST_F(KtMessageStackTest, DemotedErrorAndReportErrors) {
  KtPushError("oops %d", 3);
  KtGlobalMessages().top()->setWarning();
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KtFlushMessages());
  testing::internal::GetCapturedStderr();

  KtPushWarning("only a warning");
  testing::internal::CaptureStderr();
  EXPECT_FALSE(KtReportErrors("context"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nWARNING: only a warning\n\n");

  KtPushError("low");
  testing::internal::CaptureStderr();
  // With an error on top, the formatted context becomes the first line under 'ERROR: ' and the
  // error follows, indented to match.
  EXPECT_TRUE(KtReportErrors("while %s", "loading"));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\n\nERROR: while loading\n       low\n\n");
}

TEST_F(KtMessageStackTest, LongMessagesWrapUnderThePrefix) {
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word ";
  words.pop_back();  // 149 characters
  KtPushError("%s", words.c_str());
  KtStr out;
  KtMessagesToStr(out, KtGlobalMessages().top());
  std::istringstream in(out.chars());
  std::string line;
  std::getline(in, line);
  std::getline(in, line);
  std::getline(in, line);
  EXPECT_EQ(line.rfind("ERROR: word", 0), 0u);
  int lines = 0;
  do {
    if (line.empty()) break;
    ++lines;
    // Each line holds at most 70 text columns after the 7-character 'ERROR: ' or its indent, so
    // the 149 characters take three lines.
    EXPECT_LE(line.size(), 7u + 70u);
    if (lines > 1) {
      EXPECT_EQ(line.rfind("       word", 0), 0u);
    }
  } while (std::getline(in, line));
  EXPECT_EQ(lines, 3);
}

TEST(KtWrapText, Rules) {
  struct Case {
    const char* text;
    int width;
    const char* wrapped;
  } cases[] = {
      {"aaa bbb ccc", 7, "aaa bbb\nccc"},
      {"aaa bbb ccc", 5, "aaa\nbbb\nccc"},
      {"one\ntwo", 70, "one\ntwo"},
      {"a\n\nb", 70, "a\n\nb"},
      {"xxxxxxxxxxxx yy", 5, "xxxxxxxxxxxx\nyy"},  // a long word stays whole
      {"\tab cd", 9, "\tab\ncd"},                   // the tab counts to column 8
      {"", 10, ""},
  };
  for (const Case& c : cases) {
    KtStr out;
    KtWrapText(out, KtStr(c.text), c.width, 8);
    EXPECT_EQ(out, c.wrapped) << c.text;
  }
}

TEST(KtMessage, PrependAppendAndDeepCopy) {
  KtMessage m(KtMessage::kError, KtStr("l1\nl2"), nullptr);
  m.prepend("ctx");
  EXPECT_EQ(m.text(), "ctx\nl1\nl2");
  m.append("tail");
  EXPECT_EQ(m.text(), "ctx\nl1\nl2\ntail");

  KtMessageStack a;
  a.pushError("e1");
  a.pushWarning("w2");
  a.prependToTop("p");
  // The copy is deep: clearing a afterwards leaves b's whole chain, with prependToTop's change on
  // the top message only.
  KtMessageStack b(a);
  a.clear();
  ASSERT_TRUE(b.hasMessages());
  EXPECT_EQ(b.top()->text(), "p\nw2");
  ASSERT_TRUE(b.top()->hasNext());
  EXPECT_EQ(b.top()->next()->text(), "e1");
  EXPECT_TRUE(b.top()->next()->isError());
}

static bool cancelAlways(void*) { return true; }

TEST_F(KtMessageStackTest, CancelHook) {
  EXPECT_FALSE(KtCheckCanceled());
  KtMessageStack::setCancelHook(cancelAlways, nullptr);
  EXPECT_TRUE(KtCheckCanceled());
  KtMessageStack::setCancelHook(nullptr, nullptr);
  // After a canceled check the top message reads 'Canceled.'; the hook is set back to null first
  // so no later check is canceled.
  EXPECT_EQ(KtGlobalMessages().top()->text(), "Canceled.");
}

}  // namespace ZTCL_TEST_FILE_ID
