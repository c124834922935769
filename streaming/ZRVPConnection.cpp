/*
 * Carries one ZRVP connection: it sets up the socket, reads input in two styles, and frames and
 * queues outgoing packets. The take calls read the non-blocking socket into a reusable buffer
 * whose live bytes are [inStart_, inEnd_). They hand out whole greetings or packets from it, and
 * they time a begun one from begunAt_. The read calls go through KtSocket::receive instead. Every
 * send builds a body, and sendPacket then adds the 16-bit length and writes it through the writer
 * queue. Any send failure goes to sendFailed, which logs it, keeps the text, tells the handler and
 * closes the connection.
 */
#include "streaming/ZRVPConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include <sys/socket.h>

#include "base/KtMessageStack.h"
#include "base/KtSystem.h"
#include "streaming/ZRVPPeerLog.h"

namespace {

// A body of n bytes whose first byte is the letter; `at` points after it.
uint8_t* startBody(KtByteBuffer& body, char letter, size_t n) {
  // The body is sized to exactly n bytes, and n counts the letter. The caller must fill the other
  // n - 1 bytes through the returned pointer.
  body.reset(n);
  uint8_t* at = body.begin();
  *at++ = uint8_t(letter);
  return at;
}

}  // namespace

ZRVPConnection::ErrorHandler::~ErrorHandler() = default;

// errno is saved right away, so that the send-error text built later from lastError still
// describes this failed send.
int ZRVPConnection::Writer::rawWrite(const void* data, uint32_t n) {
  int sent = socket_->send(data, int(n));
  if (sent < 0) lastError_ = errno;
  return sent;
}

// Only the non-blocking switch decides the result; the outcome of turning Nagle off is not
// checked.
bool ZRVPConnection::configureSocket() {
  if (!socket_.setNonBlocking(true)) return false;
  SetSocketNoDelay(socket_.descriptor(), 1);
  return true;
}

// Closing first drops the previous peer's queued output and buffered input before a new descriptor
// is installed.
bool ZRVPConnection::accept(KtSocket& listener) {
  close();
  int fd = -1;
  if (!listener.accept(&fd)) return false;
  socket_.setDescriptor(fd);
  if (configureSocket()) return true;
  close();
  return false;
}

bool ZRVPConnection::connect(const char* host, unsigned port) {
  close();
  if (!socket_.create()) return false;
  if (socket_.connect(host, port, connectLimitMs_) && configureSocket()) return true;
  close();
  return false;
}

// The queue and the input buffer are cleared even when the socket is already closed, so nothing
// from one peer reaches the next.
void ZRVPConnection::close() {
  if (socket_.isValid()) socket_.close();
  writer_.discardPending();
  resetInput();
}

void ZRVPConnection::resetInput() {
  inStart_ = inEnd_ = 0;
}

// The 256 KiB buffer is allocated on first use. Once less than 64 KiB is free at its end, the live
// bytes move to the front. For example, with inStart_ 200000 and inEnd_ 230000, only 32144 bytes
// are free, so 30000 bytes move and inEnd_ becomes 30000.
int ZRVPConnection::fillInput(size_t most) {
  if (!socket_.isValid()) return 0;
  if (in_.empty()) in_.resize(kInputBuffer);
  // What stays is less than one packet, so moving it to the front leaves room.
  if (inStart_ == inEnd_) {
    inStart_ = inEnd_ = 0;
  } else if (in_.size() - inEnd_ < kMinRead) {
    memmove(in_.data(), in_.data() + inStart_, inEnd_ - inStart_);
    inEnd_ -= inStart_;
    inStart_ = 0;
  }
  for (;;) {
    size_t room = std::min(in_.size() - inEnd_, most);
    ssize_t r = ::recv(socket_.descriptor(), in_.data() + inEnd_, room, MSG_DONTWAIT);
    if (r > 0) {
      lastReadAt_ = std::chrono::steady_clock::now();
      // begunAt_ is set only when the buffer was empty before this read, so it marks the first
      // byte of a new greeting or packet.
      if (inStart_ == inEnd_) begunAt_ = lastReadAt_;
      inEnd_ += size_t(r);
      return int(r);
    }
    // A return of 0 means the peer closed, and EINTR is retried. EAGAIN or EWOULDBLOCK means
    // nothing is there yet; any other errno counts as a failed receive.
    if (r == 0) return -1;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -2;
  }
}

// The bytes left were read by the last read at the latest, so their age counts from that read and
// not from the first byte of the packet just taken.
void ZRVPConnection::consumeInput(size_t n) {
  inStart_ += n;
  if (inStart_ == inEnd_)
    inStart_ = inEnd_ = 0;
  else
    begunAt_ = lastReadAt_;  // a buffered packet was whole before that read
}

// A zero length counts as waiting because takePacket answers it with kZeroLength without reading.
bool ZRVPConnection::packetWaiting() const {
  size_t have = inEnd_ - inStart_;
  if (have < 2) return false;
  size_t length = size_t(in_[inStart_]) << 8 | in_[inStart_ + 1];
  return length == 0 || have >= 2 + length;
}

// For example, with the read limit at 5000 ms, input begun 1200 ms ago has 3800 left. Input begun
// 5200 ms ago gives 0, and an empty buffer gives -1.
long ZRVPConnection::inputTimeLeft() const {
  if (inEnd_ == inStart_) return -1;
  auto used = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begunAt_);
  long left = readLimitMs_ - long(used.count());
  return left > 0 ? left : 0;
}

// Flushing first sends queued requests before the wait, since the peer may be waiting for them.
// For example, 2500 ms becomes 2 s and 500000 µs; a negative value is passed as -1 seconds.
bool ZRVPConnection::waitForInput(long milliseconds) {
  flush();
  if (!socket_.isValid()) return false;
  int fd = socket_.descriptor();
  long ms = milliseconds < 0 ? -1 : milliseconds;
  return SocketWaitReadable(&fd, 1, ms < 0 ? -1 : ms / 1000, ms < 0 ? 0 : (ms % 1000) * 1000) > 0;
}

int ZRVPConnection::takeGreeting() {
  flush();
  stalled_ = false;
  // When nothing has begun, inputTimeLeft gives -1, so this call returns kNoInputYet and never
  // stalls a greeting that has not started.
  while (inEnd_ - inStart_ < 4) {
    int n = fillInput();
    if (n < 0) {
      resetInput();
      return n == -1 ? kBadGreeting : kGreetingError;
    }
    if (n == 0) {
      if (inputTimeLeft() != 0) return kNoInputYet;
      resetInput();
      stalled_ = true;
      return kGreetingError;
    }
  }
  // The 4 bytes are consumed whether or not they match.
  bool good = ZRVPIsGreeting(in_.data() + inStart_);
  consumeInput(4);
  return good ? kGreeting : kBadGreeting;
}

int ZRVPConnection::takePacket(KtByteBuffer& body, size_t readBudget) {
  flush();
  stalled_ = false;
  for (;;) {
    size_t have = inEnd_ - inStart_;
    if (have >= 2) {
      const uint8_t* at = in_.data() + inStart_;
      size_t length = size_t(at[0]) << 8 | at[1];
      // The 2 bytes of a zero length are consumed here, so the next call starts at the following
      // length field.
      if (length == 0) {
        consumeInput(2);
        return kZeroLength;
      }
      if (have >= 2 + length) {
        body.reset(length);
        memcpy(body.begin(), at + 2, length);
        consumeInput(2 + length);
        return kComplete;
      }
    }
    // Once the budget is spent, input still waiting in the socket is left for later calls, which
    // bounds the work one call does.
    if (readBudget == 0) return kNoInput;  // the rest is read by the next call
    int n = fillInput(readBudget);
    if (n < 0) {
      resetInput();
      return kReadFailed;
    }
    if (n == 0) {
      // An empty buffer gives -1 here as well, so a silent server is never counted as stalled by
      // this call.
      if (inputTimeLeft() != 0) return kNoInput;
      resetInput();
      stalled_ = true;
      return kReadFailed;
    }
    // fillInput read at most readBudget bytes, so this subtraction cannot wrap.
    readBudget -= size_t(n);
  }
}

bool ZRVPConnection::hasInput() {
  flush();
  return socket_.hasInput();
}

int ZRVPConnection::receive(void* buffer, int n, bool limitFirst) {
  flush();
  return socket_.receive(buffer, n, readLimitMs_, limitFirst);
}

bool ZRVPConnection::receiveBuffer(KtByteBuffer& buffer, bool limitFirst) {
  int n = int(buffer.size());
  return receive(buffer.begin(), n, limitFirst) == n;
}

bool ZRVPConnection::sendGreeting() {
  if (write("zrvp", 4) >= 0) return true;
  sendFailed(KtStr("Error sending data on socket: ") + KtErrorText(writer_.lastError()));
  return false;
}

// The result code carries the outcome, so the receive's message is cleared. A short count means
// the peer closed before the 4 bytes arrived.
int ZRVPConnection::readGreeting(bool wait) {
  if (!wait && !hasInput()) return kNoInputYet;
  uint8_t bytes[4];
  int n = receive(bytes, 4);
  if (n < 0) {
    KtGlobalMessages().clear();
    return kGreetingError;
  }
  return n == 4 && ZRVPIsGreeting(bytes) ? kGreeting : kBadGreeting;
}

int ZRVPConnection::readLength(unsigned* length) {
  uint8_t field[2];
  if (receive(field, 2) != 2) {
    KtGlobalMessages().clear();
    return kReadFailed;
  }
  unsigned n = unsigned(field[0]) << 8 | field[1];
  if (n == 0) return kZeroLength;
  *length = n;
  return kComplete;
}

// The body is received with limitFirst, so all of it must arrive within the read limit after its
// length field.
int ZRVPConnection::readPacket(KtByteBuffer& body, bool wait) {
  if (!wait && !hasInput()) return kNoInput;
  unsigned n = 0;
  int code = readLength(&n);
  if (code != kComplete) return code;
  body.reset(n);
  if (receiveBuffer(body, true)) return kComplete;
  KtGlobalMessages().clear();
  return kReadFailed;
}

// A body over 65535 bytes cannot be stated in the 16-bit length field. The queue check refuses a
// packet when queued bytes plus 2 plus n would pass 8 MiB. For example, 8388600 queued bytes plus
// a 100-byte body is refused.
bool ZRVPConnection::sendPacket(const KtByteBuffer& body) {
  size_t n = body.size();
  if (n > kZRVPMaxBody) {
    KtStr why;
    sendFailed(why.sprintf("ZRVP packet body of %zu bytes exceeds 65535", n));
    return false;
  }
  // Whatever still waits goes first; a peer that leaves too much unread is dropped.
  if (flush() < 0) {
    sendFailed(KtStr("Error sending data on socket: ") + KtErrorText(writer_.lastError()));
    return false;
  }
  if (writer_.pendingBytes() + 2 + n > kMaxQueued) {
    sendFailed("ZRVP output queue limit exceeded");
    return false;
  }
  // Length field and body in one write, so that they leave in one segment.
  frame_.resize(2 + n);
  frame_[0] = uint8_t(n >> 8);
  frame_[1] = uint8_t(n);
  if (n > 0) memcpy(frame_.data() + 2, body.begin(), n);
  if (write(frame_.data(), uint32_t(frame_.size())) < 0) {
    sendFailed(KtStr("Error sending data on socket: ") + KtErrorText(writer_.lastError()));
    return false;
  }
  return true;
}

// sendError_ is set before the handler runs, so the handler can read it. The close comes last.
void ZRVPConnection::sendFailed(const KtStr& text) {
  if (peerLog_)
    peerLog_->write("packet send error\n");
  else
    fputs("packet send error\n", stderr);
  sendError_ = text;
  if (errorHandler_) errorHandler_->handleError(text);
  close();
}

bool ZRVPConnection::sendCommand(char letter) {
  KtByteBuffer body;
  startBody(body, letter, 1);
  return sendPacket(body);
}

// Each string adds its bytes and a terminating zero to the one letter byte. For example, 'j' with
// "arm" and an empty object gives 1 + 4 + 1 = 6 bytes.
bool ZRVPConnection::sendStrings(char letter, const KtStr* strings, int count) {
  size_t n = 1;
  for (int i = 0; i < count; ++i) n += ZRVPStringSize(strings[i]);
  KtByteBuffer body;
  uint8_t* at = startBody(body, letter, n);
  for (int i = 0; i < count; ++i) ZRVPPutString(at, strings[i]);
  return sendPacket(body);
}

bool ZRVPConnection::sendJointProperty(const KtStr& joint, const KtStr& property, const KtStr& value) {
  const KtStr strings[] = {joint, property, value};
  return sendStrings('p', strings, 3);
}

bool ZRVPConnection::sendJointAttachment(const KtStr& joint, const KtStr& object) {
  const KtStr strings[] = {joint, object};
  return sendStrings('j', strings, 2);
}

bool ZRVPConnection::sendString(const KtStr& text) { return sendStrings('s', &text, 1); }

bool ZRVPConnection::sendMark(int type, uint32_t frame, const KtStr& description) {
  KtByteBuffer body;
  // The 6 bytes are the letter, the type byte and the 4-byte frame number; the description and its
  // zero follow.
  uint8_t* at = startBody(body, 'm', 6 + ZRVPStringSize(description));
  *at++ = type == 1 ? 's' : 'e';
  ZRVPPut32(at, frame);
  ZRVPPutString(at, description);
  return sendPacket(body);
}

bool ZRVPConnection::sendFrame(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode) {
  bool withTimecode = timecode.isSet();
  KtByteBuffer body;
  // The body is the letter, the frame number, 4 bytes per value, the flag byte and, when set, 4
  // timecode bytes. For example, 3 channels with a timecode give 10 + 12 = 22 bytes.
  uint8_t* at = startBody(body, 'f', (withTimecode ? 10 : 6) + 4 * size_t(values.count()));
  ZRVPPut32(at, frame);
  for (float v : values) {
    uint32_t word;
    memcpy(&word, &v, sizeof word);
    ZRVPPut32(at, word);
  }
  *at++ = withTimecode ? 4 : 0;
  if (withTimecode) memcpy(at, timecode.bytes, 4);
  return sendPacket(body);
}

bool ZRVPConnection::sendRequestedFrame(uint32_t frame) {
  KtByteBuffer body;
  uint8_t* at = startBody(body, 'F', 5);
  ZRVPPut32(at, frame);
  return sendPacket(body);
}

// The whole animation is checked before anything goes out. An 'a' packet then carries the joints
// that fit, and 'A' packets carry the rest. A failed packet has already closed the connection
// through sendFailed.
bool ZRVPConnection::sendAnimation(const ZRVPAnimation& animation) {
  KtStr why = ZRVPCheckAnimation(animation, 0);
  if (!why.isNull()) {
    sendFailed(why);
    return false;
  }
  KtByteBuffer body;
  int sent = 0;
  ZRVPBuildAnimationPacket(animation, body, &sent);
  if (!sendPacket(body)) return false;
  while (sent < animation.joints.count()) {
    ZRVPBuildMoreJointsPacket(animation, &sent, body);
    if (!sendPacket(body)) return false;
  }
  return true;
}

// The check starts at *index, so only the joints still to send are tested one by one, while the
// earlier ones count toward the total size.
bool ZRVPConnection::sendMoreJoints(const ZRVPAnimation& animation, int* index) {
  KtStr why = ZRVPCheckAnimation(animation, *index);
  if (!why.isNull()) {
    sendFailed(why);
    return false;
  }
  KtByteBuffer body;
  ZRVPBuildMoreJointsPacket(animation, index, body);
  return sendPacket(body);
}
