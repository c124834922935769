#pragma once
// ZRVPServer serves live joint data to the streaming clients that connect to
// its listener: TCP port 4161 on every address, or on the one IPv4 address that
// ZTCL_ZRVP_LISTEN names when the listener opens. It greets each client, sends
// it the current state (animation, joint attachments, joint properties) and,
// while online, '1'; then it reads the clients' requests, one packet per
// polling pass, keeps track of which clients stream and which one retrieves,
// and sends frames and marks. Nothing happens between calls: the owner polls.
// A pass never waits on one client: each keeps its begun packet between
// passes, and one that stays inside a packet past the read limit is closed.
// The listener and the clients take turns, so that no client, however much it
// sends, and no stream of connections keeps the others waiting.
//
// Every event reaches a pure virtual hook. Hooks may call back into the server
// (all but poll); after each hook the server checks that the client it was
// serving is still listed before it goes on.
//
// A send that fails closes that client's connection (ZRVPConnection::sendFailed).
// Once the operation that sent is done, the server reports the failure through
// onError with the connection's sendError text and removes the client with
// closeClient, so the last client to go fires onClientDisconnected; no client
// stays listed with a dead connection, and none is sent to again. Hooks never
// run from inside a connection.
//
// Its lines about peers on standard error (refused, dropped, failed sends,
// invalid or untimely packets, busy clients, failed accepts) go through a
// ZRVPPeerLog: at most one of each kind a second, the rest counted and the
// count told in the next line of that kind, or on a line of its own once the
// kind has been quiet for a second (at the end of a pass, or during its wait),
// when the listener closes and when the server goes.
//
// The server owns its clients and their connections; at most kMaxClients are
// served at once and each keeps at most kMaxAttachments joint attachments,
// which hold at most kMaxAttachmentBytes of the heap: the blocks of both
// names and kAttachmentEntryBytes for the map's node of each entry.

#include <chrono>
#include <cstdint>
#include <vector>

#include "base/KtArray.h"
#include "base/KtByteBuffer.h"
#include "base/KtSocket.h"
#include "base/KtStr.h"
#include "base/KtSystem.h"
#include "streaming/ZRVPClass.h"
#include "streaming/ZRVPConnection.h"
#include "streaming/ZRVPMessages.h"
#include "streaming/ZRVPPeerLog.h"

class ZRVPServer : public ZRVPClass {
public:
  static constexpr int kMaxClients = 64;
  static constexpr size_t kMaxAttachments = 4096;
  static constexpr size_t kMaxAttachmentBytes = 1u << 20;
  // The heap block of one node of an attachment map: the pair and the tree's links.
  static constexpr size_t kAttachmentEntryBytes =
      KtHeapBlockBytes(sizeof(ZRVPAttachmentMap::value_type) + 4 * sizeof(void*));
  // Connections that may wait to be accepted; a pass accepts as many.
  static constexpr int kListenBacklog = 4 * kMaxClients;
  // The most a pass reads from one client.
  static constexpr size_t kPassReadBytes = 64u << 10;
  static constexpr const char* kListenVariable = "ZTCL_ZRVP_LISTEN";

  // One connected client.
  class ClientData : public ZRVPConnection::ErrorHandler {
  public:
    explicit ClientData(ZRVPServer* owner) : server(owner) {}
    // Closes the socket when open; the queued output goes with it.
    ~ClientData() override;
    // Notes the failure; the server reports it once the send has returned.
    void handleError(const KtStr& text) override;

    ZRVPConnection connection;
    bool streamingRequested = false;  // set by the client's 'b', cleared by its 'e'
    bool streaming = false;           // the server sent it 'b' (and no 'e' since)
    ZRVPAnimation animation;          // the animation last sent to it
    ZRVPAttachmentMap attachments;    // the joints it attached with 'j'
    size_t attachmentBytes = 0;       // the bytes they hold, as kMaxAttachmentBytes counts them
    ZRVPServer* server;
    bool failed = false;  // a send failed; the server reports it and closes the client
    bool sentPacket = false;  // a whole packet came from it
    std::chrono::steady_clock::time_point acceptedAt;
    uint64_t serial = 0;  // counts acceptances: later clients have larger ones
  };

  // Visit every listed client; the result is ignored by the visiting loop.
  class ClientVisitor : public ZRVPClass {
  public:
    virtual bool visit(ClientData& client) = 0;
  };
  class ConstClientVisitor : public ZRVPClass {
  public:
    virtual bool visit(const ClientData& client) = 0;
  };

  // Not listening, offline, no client.
  ZRVPServer();
  // Closes every client and the listener; no hook runs. The peer log tells
  // what it held back.
  ~ZRVPServer() override;
  ZRVPServer(const ZRVPServer&) = delete;
  ZRVPServer& operator=(const ZRVPServer&) = delete;

  // Opens the listener on port 4161 or closes it; a listener already in the
  // asked state is left alone. Closing it keeps the connected clients.
  // False when opening failed (onError has been told why).
  bool setListening(bool on);
  bool isListening() const { return listener_.isValid(); }
  // Binds the port on the address of ZTCL_ZRVP_LISTEN (every address when it is
  // unset or empty) and listens. On failure the listener is closed, onError gets
  // the reason ("Error binding socket: ...", or "Invalid listen address '...' in
  // ZTCL_ZRVP_LISTEN" for a value that is no dotted IPv4 address), the message
  // stack is cleared and the result is false.
  bool openListener(unsigned port);
  // Closes the listener; the peer log tells what it held back.
  void closeListener();
  const KtSocket& listener() const { return listener_; }

  // One polling pass. The listener and the clients, in list order, take turns
  // starting after the one served last: the first that has something is served
  // and ends the pass. The listener's turn accepts every pending connection, up
  // to kListenBacklog of them; a client's turn takes what has come from it, at
  // most kPassReadBytes, and handles one whole packet (or its failure). When
  // none had anything, a client whose begun packet passed the read limit is
  // closed. With wait, the pass first sleeps until the listener or a client
  // has input or a begun packet reaches the limit (not at all when there is
  // nothing to watch) and then serves only what the wait found ready. True
  // when something was handled.
  // With every slot taken, a new connection takes the slot of the client
  // longest connected that has sent nothing at all for the idle limit; without
  // one it is closed at once ("ZRVP: too many clients" on standard error).
  bool poll(bool wait);
  // How long the rest of a begun packet may take before the client is closed
  // (5 s); applies to clients accepted from now on.
  void setReadLimit(long milliseconds) { readLimitMs_ = milliseconds; }
  // How long a client that has sent nothing keeps its slot from newcomers (5 s).
  void setIdleLimit(long milliseconds) { idleLimitMs_ = milliseconds; }
  // The log of the lines about peers (standard error, 1 s between two of a kind).
  ZRVPPeerLog& peerLog() { return peerLog_; }

  // Stores the flag and, when it changed, tells every client: '1' and, when it
  // asked to stream, 'b'; or, going offline, 'e' to those streaming and '0'.
  void setOnline(bool on);
  bool isOnline() const { return online_; }
  bool isAnyClientStreaming() const;

  // One 'f' to every streaming client. A client whose earlier output is still
  // pending loses this frame ("ZRVP: client busy -- not sending frame N" on
  // standard error) rather than queueing it. A frame too large for a packet
  // goes to nobody: onError tells why when a client streams. Always true.
  bool sendFrame(uint32_t frame, const KtArray<float>& values, const ZRVPTimecode& timecode);
  // One 'm' to every client. Always true.
  bool sendMarkToAll(int type, uint32_t frame, const KtStr& description);
  // Tells the recorded retrieving client that retrieving starts ('r') or ends
  // ('e'); nothing when the flag would not change or no client is recorded.
  void setRetrieving(bool on);
  bool isRetrieving() const { return retrieving_; }
  // The frame of the last 'F' from any client (0 before the first).
  uint32_t requestedFrame() const { return requestedFrame_; }
  // The state of getInitialState to every client.
  void sendStateToAll();
  void sendJointPropertiesToAll(const ZRVPPropertyMap& properties);
  void sendJointAttachmentsToAll(const ZRVPAttachmentMap& attachments);
  // The first client with a joint attachment, else the first client; null
  // without clients.
  ClientData* attachingClient();
  // Hands the text to onError; the source plays no part.
  void reportError(const ZRVPClass* source, const KtStr& text);

  // Visit a copy of the client list in order, skipping clients that an earlier
  // visit removed.
  void visitClients(ClientVisitor& visitor);
  void visitClientsConst(ConstClientVisitor& visitor) const;

  int clientCount() const { return int(clients_.size()); }
  const ClientData* clientAt(int index) const { return clients_[size_t(index)]; }

protected:
  // A connection was accepted while the server had no client.
  virtual void onClientConnected() = 0;
  // A client was closed and none is left.
  virtual void onClientDisconnected() = 0;
  // The listener failed to open, or a send to a listed client failed.
  virtual void onError(const KtStr& text) = 0;
  // Fills the state for a new client and for sendStateToAll; given empty.
  virtual void getInitialState(ZRVPAnimation& animation, ZRVPAttachmentMap& attachments,
                               ZRVPPropertyMap& properties) = 0;
  // A client's 'b' made the first client stream.
  virtual void onBeginStreaming() = 0;
  // A client's 'e' left no client streaming; also 'r' while a client streams.
  virtual void onEndStreaming() = 0;
  // A client sent 'r'.
  virtual void onBeginRetrieving() = 0;
  // The retrieving client sent 'b', or a client sent 'e' while one is recorded.
  virtual void onEndRetrieving() = 0;
  virtual void onMark(const ZRVPMark& mark) = 0;
  // A client sent a 'j' that was taken (also when nothing changed).
  virtual void onJointAttachmentsChanged() = 0;
  // A client sent '1' (true) or '0' (false).
  virtual void onClientOnline(bool online) = 0;
  virtual void onString(const KtStr& text) = 0;
  virtual void onPacketR() = 0;

private:
  class SetIsOnLineVisitor;
  class SendJointPropertiesVisitor;
  class SendJointAttachmentsVisitor;
  class IsStreamingVisitor;

  // poll without the peer log's quiet counts at its end.
  bool pass(bool wait);
  void buildDescriptorList(KtDArray<int>& descriptors) const;
  // The shortest time left to a begun packet of any client; -1 when none has begun.
  long stallWaitLimit() const;
  // The client connected longest that has sent no byte, once the idle limit
  // has passed since it came; null when none.
  ClientData* idleClient() const;
  // acceptClient while connections are pending, at most kListenBacklog times,
  // until an accept fails.
  void acceptPending();
  // Takes one pending connection; false when the accept failed.
  bool acceptClient();
  // Writes the accept's error from the message stack to the peer log and clears it.
  void acceptFailed();
  void handleClientPacket(const KtByteBuffer& body, ClientData* client);
  void handleBegin(ClientData* client);
  void handleEnd(ClientData* client);
  void handleRetrieve(ClientData* client);
  // Takes a 'j': a new joint past kMaxAttachments, or names past
  // kMaxAttachmentBytes, are refused with a line on standard error and no hook.
  void handleAttachment(const KtByteBuffer& body, ClientData* client);
  // The heap an entry of the two names takes, once stored.
  static size_t attachmentBytes(const KtStr& joint, const KtStr& object);
  bool sendInitialState(ClientData* client);
  bool sendAnimationToClient(const ZRVPAnimation& animation, ClientData* client);
  bool sendJointAttachments(const ZRVPAttachmentMap& attachments, ClientData* client);
  bool sendJointProperties(const ZRVPPropertyMap& properties, ClientData* client);
  bool isListed(const ClientData* client) const;
  // Reports a failed send of a listed client through onError, then closes it.
  void dropFailedClient(ClientData* client);
  // dropFailedClient for every listed client whose connection failed.
  void dropFailedClients();
  void closeClient(ClientData* client);
  void closeAllClients();

  std::vector<ClientData*> clients_;  // owned, in the order of acceptance
  bool online_ = false;
  ClientData* retrievingClient_ = nullptr;  // the client that last sent 'r'; cleared when it goes
  bool retrieving_ = false;
  uint32_t requestedFrame_ = 0;
  KtSocket listener_;
  ZRVPPeerLog peerLog_;
  long readLimitMs_ = 5000;
  long idleLimitMs_ = 5000;
  uint64_t lastSerial_ = 0;  // of the client accepted last
  uint64_t lastServed_ = 0;  // serial of the client served last; 0 for the listener
};
