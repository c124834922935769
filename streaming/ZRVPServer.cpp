/*
 * Serves ZRVP clients: a listener takes connections into clients_, each given a rising serial, and
 * each pass either accepts pending connections or takes one whole packet from one client and turns
 * it into a hook (onMark, onBeginStreaming, onBeginRetrieving and the others). Anything that may
 * run a hook or drop a client walks a copy of clients_ and checks isListed before each use,
 * because hooks and drops can remove clients. Send failures only mark a client failed through
 * handleError; dropFailedClient later reports the connection's error once and closes it. Lines
 * about peers go through peerLog_, whose held-back counts are told when quiet, on closing the
 * listener and on destruction.
 */
#include "streaming/ZRVPServer.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include <arpa/inet.h>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

// ---- visitors ----

class ZRVPServer::SetIsOnLineVisitor : public ZRVPServer::ClientVisitor {
public:
  explicit SetIsOnLineVisitor(bool online) : online_(online) {}
  // A connection that failed is not sent to again: the failure is reported once.
  bool visit(ClientData& client) override {
    ZRVPConnection& c = client.connection;
    // Going online, the online notice goes before the begin of a client that asked to stream;
    // going offline, the end goes before the offline notice. Failed sends are only marked here;
    // setOnline drops those clients after the visit.
    if (online_) {
      if (c.isOpen()) c.sendOnline();
      if (client.streamingRequested && c.isOpen() && c.sendBegin()) client.streaming = true;
    } else {
      if (client.streamingRequested && c.isOpen() && c.sendEnd()) client.streaming = false;
      if (c.isOpen()) c.sendOffline();
    }
    return true;
  }

private:
  bool online_;
};

class ZRVPServer::SendJointPropertiesVisitor : public ZRVPServer::ClientVisitor {
public:
  SendJointPropertiesVisitor(ZRVPServer* server, const ZRVPPropertyMap& properties)
      : server_(server), properties_(properties) {}
  bool visit(ClientData& client) override {
    // A closed connection is skipped; clients whose sends failed are removed by the
    // dropFailedClients call that follows the visit.
    return client.connection.isOpen() && server_->sendJointProperties(properties_, &client);
  }

private:
  ZRVPServer* server_;
  // A reference: the visitor lives only inside sendJointPropertiesToAll, while the caller's map
  // does.
  const ZRVPPropertyMap& properties_;
};

class ZRVPServer::SendJointAttachmentsVisitor : public ZRVPServer::ClientVisitor {
public:
  SendJointAttachmentsVisitor(ZRVPServer* server, const ZRVPAttachmentMap& attachments)
      : server_(server), attachments_(attachments) {}
  bool visit(ClientData& client) override {
    return client.connection.isOpen() && server_->sendJointAttachments(attachments_, &client);
  }

private:
  ZRVPServer* server_;
  const ZRVPAttachmentMap& attachments_;
};

class ZRVPServer::IsStreamingVisitor : public ZRVPServer::ConstClientVisitor {
public:
  bool visit(const ClientData& client) override {
    // Stays true once set, so one streaming client is enough.
    if (client.streaming) found = true;
    return true;
  }
  bool found = false;
};

// ---- clients ----

ZRVPServer::ClientData::~ClientData() {
  // Closes without any hook; the server decides about hooks before deleting.
  if (connection.isOpen()) connection.close();
}

// The text is not kept: dropFailedClient reads it later from the connection's sendError.
void ZRVPServer::ClientData::handleError(const KtStr&) { failed = true; }

// ---- server ----

ZRVPServer::ZRVPServer() = default;

// Clients are deleted without onClientDisconnected; the counts still held back are written last.
ZRVPServer::~ZRVPServer() {
  closeAllClients();
  if (listener_.isValid()) listener_.close();
  peerLog_.tellAll();
}

bool ZRVPServer::setListening(bool on) {
  if (on == isListening()) return true;
  if (on) return openListener(ZRVPConnection::kPort);
  closeListener();
  return true;
}

bool ZRVPServer::openListener(unsigned port) {
  if (listener_.isValid()) listener_.close();
  in_addr address;
  address.s_addr = htonl(INADDR_ANY);
  const char* value = getenv(kListenVariable);
  // An unset or empty variable keeps the any-address default.
  if (value && *value && inet_pton(AF_INET, value, &address) != 1) {
    KtStr why;
    why.sprintf("Invalid listen address '%s' in %s", KtQuoteForMessage(value).chars(), kListenVariable);
    onError(why);
    return false;
  }
  // Non-blocking, so that taking a connection that went away meanwhile cannot stall a pass.
  if (listener_.create() && listener_.bind(int(port), address) && listener_.listen(kListenBacklog) &&
      listener_.setNonBlocking(true))
    return true;
  // The error is taken from the top of the global message stack, which is then cleared so that a
  // later acceptFailed does not report it again; a half-made listener is closed.
  KtStr why = KtGlobalMessages().hasError() ? KtGlobalMessages().top()->text() : KtStr("");
  if (listener_.isValid()) listener_.close();
  KtGlobalMessages().clear();
  onError(why);
  return false;
}

void ZRVPServer::closeListener() {
  if (listener_.isValid()) listener_.close();
  // What was held back is told when the server stops listening.
  peerLog_.tellAll();
}

void ZRVPServer::buildDescriptorList(KtDArray<int>& descriptors) const {
  // Index 0 is the listener and index k is clients_[k-1]; pass reads ready[turn] by this layout.
  descriptors.append(listener_.descriptor());
  for (const ClientData* client : clients_) descriptors.append(client->connection.descriptor());
}

long ZRVPServer::stallWaitLimit() const {
  long limit = -1;
  for (const ClientData* client : clients_) {
    // In milliseconds, negative when no packet is begun. Example: clients with -1, 250 and 40 give
    // 40.
    long left = client->connection.inputTimeLeft();
    if (left >= 0 && (limit < 0 || left < limit)) limit = left;
  }
  return limit;
}

bool ZRVPServer::poll(bool wait) {
  bool handled = pass(wait);
  // A count of lines held back is told once its kind has been quiet.
  peerLog_.tellQuiet();
  return handled;
}

bool ZRVPServer::pass(bool wait) {
  KtDArray<int> descriptors;
  buildDescriptorList(descriptors);
  KtArray<bool> ready(descriptors.count());
  bool waited = false;
  // A packet already read ahead is taken without waiting.
  bool buffered = false;
  for (const ClientData* client : clients_) buffered = buffered || client->connection.packetWaiting();
  if (wait && !buffered) {
    // A begun packet bounds the wait: its client is closed when it stalls. A
    // count of held-back lines that falls due meanwhile is told, and the wait
    // goes on.
    for (;;) {
      // Example: a stall limit of 3000 ms and a log count due in 200 ms wait 0 s plus 200000 us;
      // on that timeout the count is told and the wait starts again. A stall timeout breaks out,
      // and the stall check below closes the client.
      long limit = stallWaitLimit();
      long quiet = peerLog_.untilQuiet(std::chrono::steady_clock::now());
      bool forLog = quiet >= 0 && (limit < 0 || quiet < limit);
      long bound = forLog ? quiet : limit;
      int n = SocketWaitReadable(descriptors.data(), descriptors.count(), bound < 0 ? -1 : bound / 1000,
                                 bound < 0 ? 0 : (bound % 1000) * 1000, ready.data());
      if (n == 0 && forLog) {
        peerLog_.tellQuiet();
        continue;
      }
      if (n == 0 && limit < 0) return false;  // nothing to watch
      waited = n >= 0;                        // a failed wait falls back to trying each one
      break;
    }
  }

  // The listener and the clients take turns, in that order, starting after the
  // one served last; the first that has something is served and ends the pass.
  // No hook has run yet, so the list is still the one the descriptors came from.
  // Each client's bytes are taken as far as they have come, at most
  // kPassReadBytes of them; none is waited for.
  size_t turns = clients_.size() + 1;
  // clients_ stays in rising serial order, so this finds the first client served after
  // lastServed_. Example: serials 3, 5, 8 with lastServed_ 5 start at turn 3 (serial 8), then the
  // listener, then turns 1 and 2; with lastServed_ 8 the listener goes first.
  size_t first = 0;
  while (first < clients_.size() && clients_[first]->serial <= lastServed_) ++first;
  first = first == clients_.size() ? 0 : first + 1;
  KtByteBuffer body;
  for (size_t k = 0; k < turns; ++k) {
    size_t turn = (first + k) % turns;
    if (turn == 0) {
      // Without a wait, the listener is asked directly.
      if (waited ? ready[0] : listener_.hasInput()) {
        lastServed_ = 0;
        acceptPending();
        return true;
      }
      continue;
    }
    if (waited && !ready[int(turn)]) continue;
    ClientData* client = clients_[turn - 1];
    int code = client->connection.takePacket(body, kPassReadBytes);
    // Partial input also counts as served, so a client sending a packet a little at a time does
    // not keep the first turn; the loop goes on to the other clients.
    if (code != ZRVPConnection::kNoInput) lastServed_ = client->serial;
    switch (code) {
      case ZRVPConnection::kZeroLength:
        peerLog_.write("Invalid packet received\n");
        closeClient(client);
        return true;
      case ZRVPConnection::kReadFailed:
        closeClient(client);
        return true;
      case ZRVPConnection::kComplete:
        // A client that finished a packet is never taken as idle by idleClient.
        client->sentPacket = true;
        // Its hooks may change clients_, so the pass ends here.
        handleClientPacket(body, client);
        return true;
      default:
        break;
    }
  }

  // A client that stays inside one packet past the read limit is closed.
  for (ClientData* client : clients_) {
    ZRVPConnection& c = client->connection;
    // A begun but unfinished packet whose time ran out closes its client.
    if (c.inputBegun() && !c.packetWaiting() && c.inputTimeLeft() == 0) {
      closeClient(client);
      return true;
    }
  }
  return false;
}

ZRVPServer::ClientData* ZRVPServer::idleClient() const {
  auto now = std::chrono::steady_clock::now();
  ClientData* found = nullptr;
  for (ClientData* client : clients_) {
    // Among clients that never finished a packet, are not inside one and have been connected for
    // idleLimitMs_ or more, the one accepted earliest wins; null when none qualifies.
    auto connected = std::chrono::duration_cast<std::chrono::milliseconds>(now - client->acceptedAt).count();
    if (!client->sentPacket && !client->connection.inputBegun() && connected >= idleLimitMs_ &&
        (!found || client->acceptedAt < found->acceptedAt))
      found = client;
  }
  return found;
}

void ZRVPServer::acceptPending() {
  // A burst as long as the queue is answered at once; the next pass takes more.
  // A failed accept ends it: the next pass tries again.
  for (int i = 0; i < kListenBacklog && listener_.isValid() && listener_.hasInput(); ++i)
    if (!acceptClient()) return;
}

void ZRVPServer::acceptFailed() {
  // Logged under the fixed kind "accept failed", so repeated failures are counted instead of each
  // written.
  if (!KtGlobalMessages().hasMessages()) return;
  std::ostringstream text;
  KtPrintMessages(text, KtGlobalMessages().top());
  KtGlobalMessages().clear();
  peerLog_.write("accept failed", text.str());
}

bool ZRVPServer::acceptClient() {
  if (clients_.size() >= size_t(kMaxClients)) {
    // The slot of a client that has said nothing for a while goes to the newcomer.
    if (ClientData* idle = idleClient()) {
      peerLog_.write("ZRVP: too many clients -- closing one that sent nothing\n");
      closeClient(idle);
    }
  }
  size_t before = clients_.size();
  // Still full: the connection is taken and closed at once, so the queue keeps moving; true lets
  // the burst go on.
  if (before >= size_t(kMaxClients)) {
    int fd = -1;
    if (!listener_.accept(&fd)) {
      acceptFailed();
      return false;
    }
    SocketClose(fd);
    peerLog_.write("ZRVP: too many clients\n");
    return true;
  }

  ClientData* client = new ClientData(this);
  // Set before accepting so the first read already has its limit and log.
  client->connection.setReadLimit(readLimitMs_);
  client->connection.setPeerLog(&peerLog_);
  if (!client->connection.accept(listener_)) {
    acceptFailed();
    delete client;
    return false;
  }
  // Not yet listed: a failure here reaches no hook.
  if (!client->connection.sendGreeting() || !sendInitialState(client) ||
      (online_ && !client->connection.sendOnline())) {
    client->connection.close();
    KtGlobalMessages().clear();
    delete client;
    return true;
  }
  // Idle time counts from listing, after the initial state went out.
  client->acceptedAt = std::chrono::steady_clock::now();
  client->serial = ++lastSerial_;
  clients_.push_back(client);
  // The error handler is set only once listed; before that failures are handled right here.
  client->connection.setErrorHandler(client);
  // onClientConnected fires only for the first client.
  if (before == 0) onClientConnected();
  return true;
}

bool ZRVPServer::sendInitialState(ClientData* client) {
  ZRVPAnimation animation;
  ZRVPAttachmentMap attachments;
  ZRVPPropertyMap properties;
  getInitialState(animation, attachments, properties);
  // Stops at the first failed part.
  return sendAnimationToClient(animation, client) && sendJointAttachments(attachments, client) &&
         sendJointProperties(properties, client);
}

bool ZRVPServer::sendAnimationToClient(const ZRVPAnimation& animation, ClientData* client) {
  // An animation with no channels is not sent and counts as success; the client's stored animation
  // and attachments stay.
  if (animation.channelCount <= 0) return true;
  if (!client->connection.sendAnimation(animation)) return false;
  // On success the client's copy is replaced and its attachments and their byte tally start over.
  client->animation = animation;
  client->attachments.clear();
  client->attachmentBytes = 0;
  return true;
}

bool ZRVPServer::sendJointAttachments(const ZRVPAttachmentMap& attachments, ClientData* client) {
  for (const auto& entry : attachments) {
    // The first failed send ends the loop and logs one line for the whole map.
    if (!client->connection.sendJointAttachment(entry.first, entry.second)) {
      peerLog_.write("ZRVP: Failed to send joint attachments\n");
      return false;
    }
  }
  return true;
}

bool ZRVPServer::sendJointProperties(const ZRVPPropertyMap& properties, ClientData* client) {
  for (const auto& joint : properties) {
    for (const auto& property : joint.second) {
      if (!client->connection.sendJointProperty(joint.first, property.first, property.second)) {
        peerLog_.write("ZRVP: Failed to send joint properties\n");
        return false;
      }
    }
  }
  return true;
}

void ZRVPServer::handleClientPacket(const KtByteBuffer& body, ClientData* client) {
  if (body.size() == 0) return;
  // Unknown type letters and empty bodies are ignored.
  switch (body.begin()[0]) {
    case 'b':
      handleBegin(client);
      break;
    case 'e':
      handleEnd(client);
      break;
    case 'r':
      handleRetrieve(client);
      break;
    case 'F':
      // Needs four bytes after the letter, read big-endian. Example: 00 00 01 02 gives frame 258.
      if (body.size() >= 5) {
        const uint8_t* b = body.begin() + 1;
        requestedFrame_ = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
      }
      break;
    case 'm': {
      ZRVPMark mark;
      ZRVPCursor cursor(body);
      if (ZRVPReadMark(cursor, mark)) onMark(mark);
      break;
    }
    case 'j':
      handleAttachment(body, client);
      break;
    case '1':
      onClientOnline(true);
      break;
    case '0':
      onClientOnline(false);
      break;
    case 's': {
      KtStr text;
      ZRVPCursor cursor(body);
      if (ZRVPReadString(cursor, text)) onString(text);
      break;
    }
    case 'R':
      onPacketR();
      break;
    default:
      break;
  }
}

void ZRVPServer::handleBegin(ClientData* client) {
  // Streaming asked for while retrieving ends the retrieval first; that hook may close the client.
  if (client == retrievingClient_) {
    peerLog_.write("Streaming requested during retrieving.\n");
    onEndRetrieving();
    if (!isListed(client)) return;
  }
  client->streamingRequested = true;
  // Offline, the request is remembered and the client told it is offline; SetIsOnLineVisitor
  // begins it once the server goes online.
  if (!online_) {
    if (!client->connection.sendOffline()) dropFailedClient(client);
    return;
  }
  bool before = isAnyClientStreaming();
  if (client->connection.sendBegin())
    client->streaming = true;
  else
    dropFailedClient(client);
  // The hook fires only when the first client starts streaming.
  if (!before && isAnyClientStreaming()) onBeginStreaming();
}

void ZRVPServer::handleEnd(ClientData* client) {
  client->streamingRequested = false;
  // An end with nothing to end is still answered with an end.
  if (!isAnyClientStreaming() && !retrieving_) {
    peerLog_.write("Client requested end streaming when not streaming or retrieving.\n");
    if (!client->connection.sendEnd()) dropFailedClient(client);
    return;
  }
  // Any retrieving client makes this end the retrieval rather than streaming.
  if (retrievingClient_) {
    onEndRetrieving();
    return;
  }
  bool before = isAnyClientStreaming();
  if (!client->connection.sendEnd()) {
    dropFailedClient(client);
    return;
  }
  client->streaming = false;
  // The hook fires only when the last streaming client stops.
  if (before && !isAnyClientStreaming()) onEndStreaming();
}

void ZRVPServer::handleRetrieve(ClientData* client) {
  if (isAnyClientStreaming()) {
    peerLog_.write("Retrieve requested during streaming.\n");
    onEndStreaming();
    if (!isListed(client)) return;
  }
  // retrieving_ itself is set only by setRetrieving once sendRetrieve succeeds.
  retrievingClient_ = client;
  onBeginRetrieving();
}

void ZRVPServer::handleAttachment(const KtByteBuffer& body, ClientData* client) {
  KtStr joint, object;
  ZRVPCursor cursor(body);
  if (!ZRVPReadTwoStrings(cursor, joint, object)) return;
  ZRVPAttachmentMap& map = client->attachments;
  auto at = map.find(joint);
  // An empty object removes the joint's entry; the hook still runs when there was none.
  if (object.length() == 0) {
    if (at != map.end()) {
      client->attachmentBytes -= attachmentBytes(at->first, at->second);
      map.erase(at);
    }
  } else {
    // New tally is the old one plus the new entry's cost, minus the replaced entry's; adding first
    // keeps the unsigned sum from dropping below zero. Example: 100 held, replacing a 40-byte
    // entry with a 60-byte one gives 120.
    size_t held = client->attachmentBytes + attachmentBytes(at != map.end() ? at->first : joint, object);
    if (at != map.end()) held -= attachmentBytes(at->first, at->second);
    // The count limit applies only to a joint not yet held; a refused change leaves map and tally
    // as they were.
    if (at == map.end() && map.size() >= kMaxAttachments) {
      peerLog_.write("ZRVP: too many joint attachments\n");
      return;
    }
    if (held > kMaxAttachmentBytes) {
      peerLog_.write("ZRVP: joint attachment names too long\n");
      return;
    }
    if (at != map.end())
      at->second = object;
    else
      map.emplace(joint, object);
    client->attachmentBytes = held;
  }
  onJointAttachmentsChanged();
}

size_t ZRVPServer::attachmentBytes(const KtStr& joint, const KtStr& object) {
  // Heap bytes of both strings plus a fixed cost per entry.
  return joint.heapBytes() + object.heapBytes() + kAttachmentEntryBytes;
}

bool ZRVPServer::isListed(const ClientData* client) const {
  return std::find(clients_.begin(), clients_.end(), client) != clients_.end();
}

void ZRVPServer::dropFailedClient(ClientData* client) {
  if (!isListed(client)) return;
  // failed is cleared before onError so the error is reported once; the hook may close the client,
  // hence the second isListed.
  if (client->failed) {
    client->failed = false;
    const KtStr& text = client->connection.sendError();
    onError(text.isNull() ? KtStr("") : text);
  }
  if (isListed(client)) closeClient(client);
}

void ZRVPServer::dropFailedClients() {
  // A copy, since dropping removes clients from clients_.
  std::vector<ClientData*> copy = clients_;
  for (ClientData* client : copy)
    if (isListed(client) && (client->failed || !client->connection.isOpen())) dropFailedClient(client);
}

void ZRVPServer::closeClient(ClientData* client) {
  // The client is deleted after onClientDisconnected, so no pointer to it may be kept past this
  // call.
  if (client == retrievingClient_) retrievingClient_ = nullptr;
  if (client->connection.isOpen()) client->connection.close();
  clients_.erase(std::find(clients_.begin(), clients_.end(), client));
  if (clients_.empty()) onClientDisconnected();
  delete client;
}

void ZRVPServer::closeAllClients() {
  retrievingClient_ = nullptr;
  // No hooks run; each ClientData destructor closes its connection.
  while (!clients_.empty()) {
    ClientData* client = clients_.back();
    clients_.pop_back();
    delete client;
  }
}

void ZRVPServer::setOnline(bool on) {
  if (on == online_) return;
  online_ = on;
  SetIsOnLineVisitor visitor(on);
  visitClients(visitor);
  dropFailedClients();
}

bool ZRVPServer::isAnyClientStreaming() const {
  IsStreamingVisitor visitor;
  visitClientsConst(visitor);
  return visitor.found;
}

bool ZRVPServer::sendFrame(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode) {
  // A frame too large for one packet goes to nobody; the clients stay.
  size_t size = (timecode.isSet() ? 10 : 6) + 4 * size_t(values.count());
  if (size > kZRVPMaxBody) {
    if (isAnyClientStreaming()) {
      KtStr why;
      onError(why.sprintf("ZRVP frame %u of %d channel values fits in no packet", unsigned(frame), values.count()));
    }
    return true;
  }
  std::vector<ClientData*> copy = clients_;
  for (ClientData* client : copy) {
    if (!isListed(client) || !client->streaming) continue;
    ZRVPConnection& c = client->connection;
    if (!c.isOpen()) {
      dropFailedClient(client);
      continue;
    }
    // A failing flush is left to sendFrame, which reports it.
    if (!c.outputDrained() && c.flush() >= 0 && !c.outputDrained()) {
      peerLog_.write("ZRVP: client busy -- not sending frame",
                     "ZRVP: client busy -- not sending frame " + std::to_string(frame) + "\n");
      continue;
    }
    if (!c.sendFrame(frame, values, timecode)) dropFailedClient(client);
  }
  return true;
}

bool ZRVPServer::sendMarkToAll(int type, uint32_t frame, const KtStr& description) {
  std::vector<ClientData*> copy = clients_;
  // Marks go to every listed client, streaming or not; a closed or failing one is dropped.
  for (ClientData* client : copy)
    if (isListed(client) && (!client->connection.isOpen() || !client->connection.sendMark(type, frame, description)))
      dropFailedClient(client);
  return true;
}

void ZRVPServer::setRetrieving(bool on) {
  // Needs a retrieving client; on sends sendRetrieve, off sends sendEnd.
  if (on == retrieving_ || !retrievingClient_) return;
  ClientData* client = retrievingClient_;
  bool sent = on ? client->connection.sendRetrieve() : client->connection.sendEnd();
  if (sent) {
    retrieving_ = on;
    return;
  }
  // A failed send ends the retrieval and drops its client.
  retrievingClient_ = nullptr;
  retrieving_ = false;
  dropFailedClient(client);
}

void ZRVPServer::sendStateToAll() {
  ZRVPAnimation animation;
  ZRVPAttachmentMap attachments;
  ZRVPPropertyMap properties;
  getInitialState(animation, attachments, properties);
  std::vector<ClientData*> copy = clients_;
  for (ClientData* client : copy) {
    if (!isListed(client)) continue;
    // Any closed connection or failed part drops the client.
    if (!client->connection.isOpen() || !sendAnimationToClient(animation, client) ||
        !sendJointAttachments(attachments, client) || !sendJointProperties(properties, client))
      dropFailedClient(client);
  }
}

void ZRVPServer::sendJointPropertiesToAll(const ZRVPPropertyMap& properties) {
  SendJointPropertiesVisitor visitor(this, properties);
  visitClients(visitor);
  dropFailedClients();
}

void ZRVPServer::sendJointAttachmentsToAll(const ZRVPAttachmentMap& attachments) {
  SendJointAttachmentsVisitor visitor(this, attachments);
  visitClients(visitor);
  dropFailedClients();
}

ZRVPServer::ClientData* ZRVPServer::attachingClient() {
  for (ClientData* client : clients_)
    if (!client->attachments.empty()) return client;
  // The first client holding attachments, else the first listed, else null.
  return clients_.empty() ? nullptr : clients_.front();
}

void ZRVPServer::reportError(const ZRVPClass*, const KtStr& text) { onError(text); }

void ZRVPServer::visitClients(ClientVisitor& visitor) {
  // Copied and checked with isListed, so a visitor may close clients.
  std::vector<ClientData*> copy = clients_;
  for (ClientData* client : copy)
    if (isListed(client)) visitor.visit(*client);
}

void ZRVPServer::visitClientsConst(ConstClientVisitor& visitor) const {
  std::vector<ClientData*> copy = clients_;
  for (const ClientData* client : copy)
    if (isListed(client)) visitor.visit(*client);
}
