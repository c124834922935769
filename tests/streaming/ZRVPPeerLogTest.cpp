#include "streaming/ZRVPPeerLog.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

using Clock = ZRVPPeerLog::Clock;

// What the log wrote into its stream so far.
std::string written(FILE* stream) {
  std::string text;
  fflush(stream);
  rewind(stream);
  for (int c; (c = fgetc(stream)) != EOF;) text += char(c);
  return text;
}

TEST(ZRVPPeerLog, OneLineOfAKindEachIntervalAndTheCountOfTheOthers) {
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  ZRVPPeerLog log(stream);
  EXPECT_EQ(log.interval(), 1000);
  Clock::time_point t0 = Clock::now();
  auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
  const char* busy = "ZRVP: client busy -- not sending frame";
  struct Row {
    int ms;
    const char* kind;
    std::string text;
    bool written;
  } rows[] = {
      {0, "packet send error\n", "packet send error\n", true},
      {0, busy, "ZRVP: client busy -- not sending frame 7\n", true},  // kinds are apart
      {1, "packet send error\n", "packet send error\n", false},
      {999, "packet send error\n", "packet send error\n", false},
      {999, busy, "ZRVP: client busy -- not sending frame 8\n", false},
      {1000, "packet send error\n", "packet send error\n", true},
      {1500, busy, "ZRVP: client busy -- not sending frame 9\n", true},
      {2000, "packet send error\n", "packet send error\n", true},  // nothing held back
      {2100, "accept failed", "\n\nERROR: Error accepting connection\n\n", true},
      {2200, "accept failed", "\n\nERROR: Error accepting connection\n\n", false},
      {3100, "accept failed", "\n\nERROR: Error accepting connection\n\n", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.ms);
    EXPECT_EQ(log.write(row.kind, row.text, at(row.ms)), row.written);
  }
  EXPECT_EQ(written(stream),
            "packet send error\n"
            "ZRVP: client busy -- not sending frame 7\n"
            "packet send error (2 more like this suppressed)\n"
            "ZRVP: client busy -- not sending frame 9 (1 more like this suppressed)\n"
            "packet send error\n"
            "\n\nERROR: Error accepting connection\n\n"
            "\n\nERROR: Error accepting connection (1 more like this suppressed)\n\n");
  EXPECT_EQ(log.heldBack("packet send error\n"), 0u);
  EXPECT_EQ(log.heldBack("never written"), 0u);

  // Without an interval every line goes out.
  log.setInterval(0);
  EXPECT_TRUE(log.write("packet send error\n", "packet send error\n", at(3100)));
  EXPECT_TRUE(log.write("packet send error\n", "packet send error\n", at(3100)));
  fclose(stream);
}

}  // namespace
