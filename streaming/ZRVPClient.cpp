/*
 * Runs the client side of a ZRVP connection. connect opens the transport and resets all state;
 * poll first waits for the server's greeting through checkGreeting, then takes at most one packet
 * per call and dispatches it in handlePacket to the on* hooks. link_ is bumped by every connect
 * and disconnect, so code that resumes after a hook can tell whether the hook reconnected or
 * disconnected and then stop. Animations arrive as an 'a' packet followed by 'A' packets and
 * collect in pending_, under a byte bound, until the announced joint count is reached. Send
 * methods go through request, which drops the connection when a send fails.
 */
#include "streaming/ZRVPClient.h"

#include <chrono>
#include <cstdio>
#include <utility>

#include "base/KtMessageStack.h"

ZRVPClient::ZRVPClient() = default;

ZRVPClient::~ZRVPClient() = default;

// Flags, any partly received animation and linkError_ are reset before the attempt, so a failure
// leaves nothing from the previous link.
bool ZRVPClient::connect(const char* host, unsigned port) {
  ++link_;
  connected_ = online_ = streaming_ = retrieving_ = false;
  dropPendingAnimation();
  linkError_ = KtStr();
  if (connection_.connect(host, port)) {
    connectedAt_ = Clock::now();
    return true;
  }
  // The reason is the text of the top error message, or empty when none was pushed; the stack is
  // cleared before the error hook runs.
  KtStr why = KtGlobalMessages().hasError() ? KtGlobalMessages().top()->text() : KtStr("");
  KtGlobalMessages().clear();
  connectFailed(why);
  return false;
}

void ZRVPClient::connectFailed(const KtStr& why) {
  linkError_ = why;
  onError(why);
}

// link_ is captured before the hook runs. If the error hook connects or disconnects, link_ changes
// and the disconnect is skipped, so a connection the hook made survives.
void ZRVPClient::dropConnection(const KtStr& why) {
  linkError_ = why;
  uint64_t link = link_;
  onError(why);
  if (link == link_) disconnect();
}

void ZRVPClient::disconnect() {
  ++link_;
  connection_.close();
  connected_ = online_ = streaming_ = retrieving_ = false;
  onDisconnected();
}

// Elapsed time on Clock since t, in whole milliseconds.
long ZRVPClient::millisecondsSince(Clock::time_point t) {
  return long(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Returns true when a packet or an error was handled, and false when nothing complete arrived in
// time or the socket is closed.
bool ZRVPClient::poll(bool wait) {
  if (!connection_.isOpen()) return false;
  if (!connected_) return checkGreeting(wait);
  KtByteBuffer body;
  Clock::time_point start = Clock::now();
  for (;;) {
    switch (connection_.takePacket(body)) {
      case ZRVPConnection::kZeroLength:
        // A zero-length packet is reported but leaves the connection open.
        onError("Invalid packet received from server.");
        return true;
      case ZRVPConnection::kReadFailed:
        // Only a stalled read reports through the error hook before disconnecting; other read
        // failures disconnect without running the error hook.
        if (connection_.stalled()) {
          dropConnection(stallText("Packet"));
        } else {
          disconnect();
        }
        return true;
      case ZRVPConnection::kComplete:
        handlePacket(body);
        return true;
      default:
        break;
    }
    if (!wait) return false;
    // A begun packet is waited for until it stalls; a silent server for the read limit.
    long left = connection_.inputTimeLeft();
    if (left < 0) {
      left = connection_.readLimit() - millisecondsSince(start);
      if (left <= 0) return false;
    }
    connection_.waitForInput(left);
  }
}

// The deadline counts from connectedAt_, not from this call. Running out of time is turned into a
// stalled greeting error, which closes the socket and reports the stall text.
bool ZRVPClient::checkGreeting(bool wait) {
  for (;;) {
    int code = connection_.takeGreeting();
    bool stalled = connection_.stalled();
    if (code == ZRVPConnection::kNoInputYet) {
      // The whole greeting is due within the read limit of the connection being made.
      long left = connection_.readLimit() - millisecondsSince(connectedAt_);
      if (left <= 0) {
        code = ZRVPConnection::kGreetingError;
        stalled = true;
      } else if (wait) {
        connection_.waitForInput(left);
        continue;
      } else {
        return false;
      }
    }
    switch (code) {
      case ZRVPConnection::kGreeting:
        // connected_ is set before the hook, so the hook may already call the stream methods.
        connected_ = true;
        onConnectionEstablished();
        return true;
      case ZRVPConnection::kBadGreeting:
        connection_.close();
        connectFailed("Invalid header from server.");
        return false;
      default:
        connection_.close();
        connectFailed(stalled ? stallText("Greeting") : KtStr("Read error from server while reading header."));
        return false;
    }
  }
}

// The read limit is in milliseconds and is printed in seconds; for example, 5000 gives "Greeting
// from server stalled for 5 seconds."
KtStr ZRVPClient::stallText(const char* what) const {
  KtStr text;
  return text.sprintf("%s from server stalled for %g seconds.", what, connection_.readLimit() / 1000.0);
}

// The first byte selects the packet kind. Empty bodies and unknown kinds are ignored silently.
void ZRVPClient::handlePacket(const KtByteBuffer& body) {
  if (body.size() == 0) return;
  ZRVPCursor cursor(body);
  switch (body.begin()[0]) {
    case 'a': {
      // A malformed packet keeps what it carried whole, within the bound.
      bool read = ZRVPReadAnimation(cursor, pending_, &announced_);
      // Passing 0 makes pendingFits recount the whole pending animation, since an 'a' packet
      // starts it anew.
      bool fits = pendingFits(0);
      if (!fits) dropPendingAnimation();
      if (!read || !fits)
        onError("Invalid animation data packet.");
      else
        checkAnimationComplete();
      break;
    }
    case 'A': {
      // The count before reading lets pendingFits add only the size of the newly read joints.
      int before = pending_.joints.count();
      bool read = ZRVPReadMoreJoints(cursor, pending_);
      if (announced_ == 0) {
        dropPendingAnimation();  // no animation was announced
        if (!read) onError("Invalid additional joints packet.");
      } else if (!pendingFits(before)) {
        dropPendingAnimation();
        onError("Invalid additional joints packet.");
      } else if (!read) {
        onError("Invalid additional joints packet.");
      } else {
        checkAnimationComplete();
      }
      break;
    }
    case '1':
    case '0':
      // '1' sets online and '0' clears it; the hook runs even when the value did not change.
      online_ = body.begin()[0] == '1';
      onOnlineChanged();
      break;
    case 'b':
      beginState(streaming_, &ZRVPClient::onStreamingChanged, retrieving_, &ZRVPClient::onRetrievingChanged,
                 "Begin streaming received while retrieving.\n");
      break;
    case 'r':
      beginState(retrieving_, &ZRVPClient::onRetrievingChanged, streaming_, &ZRVPClient::onStreamingChanged,
                 "Begin retrieving received while streaming.\n");
      break;
    case 'e':
      handleEnd();
      break;
    case 'f': {
      uint32_t frame = 0;
      KtArray<float> values;
      ZRVPTimecode timecode;
      // Values are read using channelCount_ from the last complete animation; a frame that fails
      // to parse is dropped without any report.
      if (ZRVPReadFrame(cursor, &frame, values, channelCount_, timecode)) onFrameReceived(frame, values, timecode);
      break;
    }
    case 'm': {
      ZRVPMark mark;
      if (ZRVPReadMark(cursor, mark)) onMark(mark);
      break;
    }
    case 'j': {
      KtStr joint, object;
      if (ZRVPReadTwoStrings(cursor, joint, object))
        onJointAttached(joint, object);
      else
        fputs("Invalid joint attach packet\n", stderr);
      break;
    }
    case 'p': {
      ZRVPJointProperty property;
      if (ZRVPReadJointProperty(cursor, property))
        onJointProperties(property);
      else
        fputs("Invalid joint property packet\n", stderr);
      break;
    }
    default:
      break;
  }
}

// A conflicting state is cleared and its hook runs first; if that hook reconnected or
// disconnected, link_ has changed and the new state is not set.
void ZRVPClient::beginState(bool& state, void (ZRVPClient::*changed)(), bool& other,
                            void (ZRVPClient::*otherChanged)(), const char* conflict) {
  if (other) {
    fputs(conflict, stderr);
    other = false;
    uint64_t link = link_;
    (this->*otherChanged)();
    if (link != link_) return;
  }
  state = true;
  (this->*changed)();
}

// Streaming is ended in preference to retrieving; an 'e' packet when neither is active does
// nothing.
void ZRVPClient::handleEnd() {
  if (streaming_) {
    streaming_ = false;
    onStreamingChanged();
  } else if (retrieving_) {
    retrieving_ = false;
    onRetrievingChanged();
  }
}

// Fewer joints than announced means more packets are due; more joints than announced discards the
// animation without an error.
void ZRVPClient::checkAnimationComplete() {
  uint64_t received = uint64_t(pending_.joints.count());
  if (received < announced_) return;
  if (received > announced_) {
    dropPendingAnimation();
    return;
  }
  // The hook gets the animation on its own, so that it may connect anew.
  ZRVPAnimation done = std::move(pending_);
  dropPendingAnimation();
  // channelCount_ is set before the hook, so later frames parse against the new animation's
  // channel count.
  channelCount_ = done.channelCount;
  onAnimationChanged(done);
}

void ZRVPClient::dropPendingAnimation() {
  pending_.joints.resize(0);
  pending_.channelCount = 0;
  announced_ = 0;
  pendingBytes_ = 0;
}

// Checks that the size so far plus a minimum for the joints still to come stays within the bound.
// For example, with 10 joints announced and 4 read totalling S bytes, the test is S + 6 *
// kZRVPMinJointRecord <= kZRVPMaxAnimationBytes.
bool ZRVPClient::pendingFits(int from) {
  int count = pending_.joints.count();
  if (from == 0) pendingBytes_ = 0;
  pendingBytes_ += ZRVPJointInfoWireSize(pending_.joints.begin() + from, pending_.joints.begin() + count);
  // The joints still to come take at least the smallest record each.
  uint64_t toCome = announced_ > uint64_t(count) ? announced_ - uint64_t(count) : 0;
  return pendingBytes_ + toCome * kZRVPMinJointRecord <= kZRVPMaxAnimationBytes;
}

// Passes the send's outcome through unchanged, dropping the connection first when the send failed.
bool ZRVPClient::request(bool sent) {
  if (!sent) reportErrorAndDisconnect();
  return sent;
}

void ZRVPClient::reportErrorAndDisconnect() {
  const KtStr& why = connection_.sendError();
  // Falls back to kSendError when the connection gives no error text.
  dropConnection(why.isNull() ? KtStr(kSendError) : KtStr(why));
}

bool ZRVPClient::beginStreaming() { return request(connection_.sendBegin()); }

bool ZRVPClient::endStreaming() { return request(connection_.sendEnd()); }

bool ZRVPClient::beginRetrieving() { return request(connection_.sendRetrieve()); }

bool ZRVPClient::sendOnline() { return request(connection_.sendOnline()); }

bool ZRVPClient::sendOffline() { return request(connection_.sendOffline()); }

bool ZRVPClient::sendPacketR() { return request(connection_.sendPacketR()); }

bool ZRVPClient::sendString(const KtStr& text) { return request(connection_.sendString(text)); }

bool ZRVPClient::sendMark(int type, uint32_t frame, const KtStr& description) {
  // A description that is too long pushes kMarkTooLong and returns false without sending anything
  // or disconnecting.
  if (ZRVPStringSize(description) - 1 > kMaxMarkDescription) {
    KtPushErrorStr(kMarkTooLong);
    return false;
  }
  return request(connection_.sendMark(type, frame, description));
}

bool ZRVPClient::sendJointAttached(const KtStr& joint, const KtStr& object) {
  // Both name sizes, less one each, are checked against kMaxAttachmentNames. This send is not
  // routed through request, so a failure does not call dropConnection here.
  if (ZRVPStringSize(joint) + ZRVPStringSize(object) - 2 > kMaxAttachmentNames) {
    KtPushErrorStr(kNamesTooLong);
    return false;
  }
  return connection_.sendJointAttachment(joint, object);
}

// Like sendJointAttached, this bypasses request and returns the connection's result as is.
bool ZRVPClient::sendRequestedFrame(uint32_t frame) { return connection_.sendRequestedFrame(frame); }
