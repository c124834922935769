/*
 * Tests ZRVPPeerLog, which writes lines to a stream but lets at most one line of each kind through
 * per interval, counts the rest and reports that count later. write takes a kind key, the text and
 * a time, and returns whether the line went out. The next written line of the kind carries "(N
 * more like this suppressed)" before its trailing newlines. untilQuiet, tellQuiet and tellAll
 * report held counts on lines of their own, once a kind has been quiet or at once, and an ending
 * signal reports every live log's counts before the process dies.
 */
#include "streaming/ZRVPPeerLog.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <cstdio>
#include <string>

namespace ZTCL_TEST_FILE_ID {

namespace {

using Clock = ZRVPPeerLog::Clock;

// What the log wrote into its stream so far.
std::string written(FILE* stream) {
  // Flushes so buffered output reaches the file, then rewinds and reads from the start; the stream
  // is left at its end.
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
  // The default interval is 1000 ms.
  EXPECT_EQ(log.interval(), 1000);
  Clock::time_point t0 = Clock::now();
  // Times are offsets from one time point, so the tests never sleep.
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
  // A line goes out once at least the interval has passed since its kind's last written line: 1000
  // ms after 0 is written, 999 is not. Held lines do not restart the wait, and the count goes
  // before the trailing newlines, as the accept rows show.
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
  // A count told on a written line is cleared, and a kind never seen has none.
  EXPECT_EQ(log.heldBack("packet send error\n"), 0u);
  EXPECT_EQ(log.heldBack("never written"), 0u);

  // Without an interval every line goes out.
  log.setInterval(0);
  // Two lines at the same instant both go out once the interval is 0.
  EXPECT_TRUE(log.write("packet send error\n", "packet send error\n", at(3100)));
  EXPECT_TRUE(log.write("packet send error\n", "packet send error\n", at(3100)));
  fclose(stream);
}

TEST(ZRVPPeerLog, AQuietKindTellsWhatItHeldBack) {
  FILE* stream = tmpfile();
  ASSERT_NE(stream, nullptr);
  ZRVPPeerLog log(stream);
  Clock::time_point t0 = Clock::now();
  auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
  const char* refused = "ZRVP: too many clients\n";
  const char* busy = "ZRVP: client busy -- not sending frame";
  // -1 means nothing is held back, so there is nothing to wait for.
  EXPECT_EQ(log.untilQuiet(at(0)), -1);
  log.write(refused, refused, at(0));
  log.write(refused, refused, at(100));
  log.write(refused, refused, at(400));
  log.write(busy, "ZRVP: client busy -- not sending frame 1\n", at(500));
  log.write(busy, "ZRVP: client busy -- not sending frame 2\n", at(600));
  // Quiet is counted from the last line of the kind, held back or not.
  EXPECT_EQ(log.untilQuiet(at(400)), 1000);
  // The refused kind was last seen at 400, so it is quiet at 1400: 1000 ms from 400, 100 from
  // 1300.
  EXPECT_EQ(log.untilQuiet(at(1300)), 100);
  // One millisecond early tells nothing.
  log.tellQuiet(at(1399));
  EXPECT_EQ(log.heldBack(refused), 2u);
  // At 1400 the refused count, 2, goes out on a line of its own.
  log.tellQuiet(at(1400));
  EXPECT_EQ(log.heldBack(refused), 0u);
  // Only busy remains; it was last seen at 600 and so is quiet at 1600, 200 ms away.
  EXPECT_EQ(log.untilQuiet(at(1400)), 200);
  // The told count is a line of its kind: the next one within the interval is held.
  EXPECT_FALSE(log.write(refused, refused, at(1500)));
  // The busy count is overdue at 1700, which reads as 0 rather than a negative wait.
  EXPECT_EQ(log.untilQuiet(at(1700)), 0);
  // Told at once, quiet or not; nothing is told twice.
  log.tellAll();
  log.tellAll();
  log.tellQuiet(at(5000));
  EXPECT_EQ(log.untilQuiet(at(5000)), -1);
  // Counts told on their own lines quote the kind without its trailing newline; the line held at
  // 1500 is told by tellAll.
  EXPECT_EQ(written(stream),
            "ZRVP: too many clients\n"
            "ZRVP: client busy -- not sending frame 1\n"
            "(2 more like \"ZRVP: too many clients\" suppressed)\n"
            "(1 more like \"ZRVP: too many clients\" suppressed)\n"
            "(1 more like \"ZRVP: client busy -- not sending frame\" suppressed)\n");
  fclose(stream);
}

// A signal that ends the program tells every count still held back, of every
// kind and log, on lines of their own; a count told already, or a log gone,
// is not told again.
TEST(ZRVPPeerLog, AnEndingSignalTellsWhatIsHeldBack) {
  const char* refused = "ZRVP: too many clients\n";
  const char* busy = "ZRVP: client busy -- not sending frame";
  const char* sendError = "packet send error\n";
  // In each child the three signals are first reset to their defaults. The remaining counts are
  // then told in the order their logs and kinds were created, refused before busy before other,
  // and the child still dies by the signal it raised.
  for (int number : {SIGHUP, SIGINT, SIGTERM})
    EXPECT_EXIT(
        {
          for (int s : {SIGHUP, SIGINT, SIGTERM}) signal(s, SIG_DFL);
          Clock::time_point t0 = Clock::now();
          auto at = [&](int ms) { return t0 + std::chrono::milliseconds(ms); };
          {
            ZRVPPeerLog gone(stderr);
            gone.write("gone\n", "gone\n", at(0));
            gone.write("gone\n", "gone\n", at(1));
          }
          ZRVPPeerLog log(stderr);
          for (int i = 0; i < 4; ++i) log.write(refused, refused, at(i));
          log.write(busy, "ZRVP: client busy -- not sending frame 7\n", at(0));
          log.write(busy, "ZRVP: client busy -- not sending frame 8\n", at(1));
          log.write(sendError, sendError, at(0));
          log.write(sendError, sendError, at(1));
          log.write(sendError, sendError, at(1000));
          ZRVPPeerLog other(stderr);
          other.write("other\n", "other\n", at(0));
          other.write("other\n", "other\n", at(1));
          raise(number);
        },
        testing::KilledBySignal(number),
        "^gone\n"
        "ZRVP: too many clients\n"
        "ZRVP: client busy -- not sending frame 7\n"
        "packet send error\n"
        "packet send error \\(1 more like this suppressed\\)\n"
        "other\n"
        "\\(3 more like \"ZRVP: too many clients\" suppressed\\)\n"
        "\\(1 more like \"ZRVP: client busy -- not sending frame\" suppressed\\)\n"
        "\\(1 more like \"other\" suppressed\\)\n$")
        << "signal " << number;
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
