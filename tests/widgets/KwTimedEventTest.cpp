/*
 * Checks timed events. Each added event calls back once after its interval, cancelling stops a
 * pending one and does nothing on one already cancelled or fired, and a callback may add the next
 * event itself.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include "widgets/KwTimedEvent.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

void count(KtTimedEvent*, void* data) { ++*static_cast<int*>(data); }

struct Chain {
  XtAppContext app;
  int fired = 0;
};

// Starts the next event of the chain from inside its own call.
void chained(KtTimedEvent*, void* data) {
  Chain* chain = static_cast<Chain*>(data);
  // The chain stops after the third call.
  if (++chain->fired < 3) KwAddTimedEvent(chain->app, 0, chained, chain);
}

}  // namespace

TEST(KwTimedEvent, FiresOnceAndNeverAfterCancel) {
  ZTCL_WIDGET_SHELL(shell);
  int fired = 0, cancelled = 0, later = 0;
  KtTimedEvent* event = KwAddTimedEvent(shell.app(), 0, count, &fired);
  EXPECT_TRUE(KtTimedEventAllocator::hasInstance());
  EXPECT_EQ(event->interval(), 0u);
  KtTimedEvent* stopped = KwAddTimedEvent(shell.app(), 0, count, &cancelled);
  KtCancelTimedEvent(stopped);
  KtCancelTimedEvent(stopped);  // cancelled already: nothing
  KwAddTimedEvent(shell.app(), 30, count, &later);
  // The 30 ms event is the last to fire, so both zero-interval events have had their chance.
  widgettest::runUntil(shell.app(), [&] { return later > 0; });
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(cancelled, 0);
  EXPECT_EQ(later, 1);
  KtCancelTimedEvent(event);  // fired already: nothing

  Chain chain{shell.app()};
  KwAddTimedEvent(shell.app(), 0, chained, &chain);
  widgettest::runUntil(shell.app(), [&] { return chain.fired >= 3; });
  EXPECT_EQ(chain.fired, 3);
}

}  // namespace ZTCL_TEST_FILE_ID
