#pragma once
// The packet bodies of the joint-streaming protocol ZRVP: the payload types,
// the joint record on the wire, how an animation is cut into packets that stay
// within the 65535-byte body limit, and the readers of every body.
// A body starts with its type letter; integers are unsigned big-endian, channel
// values IEEE-754 single-precision bit patterns in big-endian words, strings
// their bytes and one zero byte. Readers never read past the body and never
// size anything from a count that the body cannot hold; their few messages go
// to standard error, as the peers expect. The senders are ZRVPConnection's.

#include <cstddef>
#include <cstdint>
#include <map>

#include "base/KtArray.h"
#include "base/KtByteBuffer.h"
#include "base/KtStr.h"

// One transform of a joint: kind 1 translation, 2 rotation; axis 1-3 (x, y, z)
// or 0; the position of its value among a frame's channel values.
struct ZRVPTransform {
  int32_t kind = 0;
  int32_t axis = 0;
  uint16_t channel = 0;
};

// One joint of an animation. The two triples are carried bit for bit; nothing
// computes or reads them. A default record has empty names, rotation order
// {0, 0, 0}, no transforms and zero triples.
struct ZRVPJointInfo {
  KtStr name = "";
  int32_t rotationOrder[3] = {0, 0, 0};
  KtDArray<ZRVPTransform> transforms;
  uint32_t first[3] = {0, 0, 0};
  uint32_t second[3] = {0, 0, 0};
  KtStr parent = "";  // empty for a root joint
};

// The joints in the order sent and the number of channel values per frame;
// a channel count of 0 or less marks an animation that is not sent.
struct ZRVPAnimation {
  KtDArray<ZRVPJointInfo> joints;
  int32_t channelCount = 0;
};

// A mark: type 1 start, 2 end (0 while not read), its frame and description.
struct ZRVPMark {
  int32_t type = 0;
  uint32_t frame = 0;
  KtStr description = "";
};

struct ZRVPJointProperty {
  KtStr joint = "";
  KtStr property = "";
  KtStr value = "";
};

// Joint name -> name of the object attached to it.
using ZRVPAttachmentMap = std::map<KtStr, KtStr>;
// Joint name -> property name -> value.
using ZRVPPropertyMap = std::map<KtStr, std::map<KtStr, KtStr>>;

// The 4 timecode bytes of a frame, carried as they are; 255 in the first byte
// (the default: all four) means the frame has none.
struct ZRVPTimecode {
  uint8_t bytes[4] = {255, 255, 255, 255};
  bool isSet() const { return bytes[0] < 255; }
};

// A read position in a packet body: the next byte and the end of the body.
struct ZRVPCursor {
  ZRVPCursor(const uint8_t* begin, const uint8_t* end) : at(begin), end(end) {}
  // Just after the type letter of a body (at its end when it is empty).
  explicit ZRVPCursor(const KtByteBuffer& body)
      : at(body.size() > 0 ? body.begin() + 1 : body.begin()), end(body.end()) {}
  size_t left() const { return size_t(end - at); }

  const uint8_t* at;
  const uint8_t* end;
};

const size_t kZRVPMaxBody = 65535;
// Whole record on the wire, length field included, that still fits behind an
// 'A' header.
const size_t kZRVPMaxJointRecord = kZRVPMaxBody - 3;
// The smallest record: empty names, no transforms.
const size_t kZRVPMinJointRecord = 33;
// The most wire bytes of joint records one animation may take; a receiver
// holds no more while it assembles one.
const size_t kZRVPMaxAnimationBytes = 4u << 20;
// The most transforms of one joint.
const uint32_t kZRVPMaxTransforms = 6;
// The most channels whose frame, timecode included, fits one packet.
const int kZRVPMaxChannels = int((kZRVPMaxBody - 10) / 4);

// Body fields written at `at`, which moves past them: big-endian integers and
// zero-terminated strings (a null string goes as an empty one).
void ZRVPPut16(uint8_t*& at, uint32_t value);
void ZRVPPut32(uint8_t*& at, uint32_t value);
void ZRVPPutString(uint8_t*& at, const KtStr& text);
// Bytes a string takes in a body, its zero byte included.
size_t ZRVPStringSize(const KtStr& text);

// 'x', 'y', 'z' for 1, 2, 3; a 0 byte for anything else.
char ZRVPAxisLetter(int axis);
// 1, 2, 3 for 'x', 'y', 'z'; 0 for anything else.
int ZRVPLetterAxis(uint8_t letter);
// True when the 4 bytes are "zrvp".
bool ZRVPIsGreeting(const uint8_t* bytes);

// Bytes one record takes in a packet: name + parent + 4 per transform + 33.
size_t ZRVPJointInfoWireSize(const ZRVPJointInfo& record);
size_t ZRVPJointInfoWireSize(const ZRVPJointInfo* first, const ZRVPJointInfo* last);
// Writes one record at `at` and moves it past the record.
// Requires: room for its wire size, and a wire size within kZRVPMaxJointRecord.
void ZRVPWriteJointInfo(uint8_t*& at, const ZRVPJointInfo& record);
// How many records from `first` fit behind a header of `header` bytes in one body.
int ZRVPJointsThatFit(size_t header, const ZRVPJointInfo* first, const ZRVPJointInfo* last);
// The reason the joints from `from` on cannot be sent as the readers take
// them, or a null string when they can: a channel count outside
// 0-kZRVPMaxChannels (its frames would not fit a packet), more than 65535
// joints, a record larger than kZRVPMaxJointRecord, more than
// kZRVPMaxTransforms transforms, a name or parent holding a zero byte, or
// records of the whole animation past kZRVPMaxAnimationBytes.
KtStr ZRVPCheckAnimation(const ZRVPAnimation& animation, int from);
// The 'a' body: channel count, k, the first k records that fit, the joint total.
// Requires: ZRVPCheckAnimation(animation, 0) is null.
void ZRVPBuildAnimationPacket(const ZRVPAnimation& animation, KtByteBuffer& body, int* count);
// The 'A' body of the records from *index that fit; *index moves past them.
// Requires: ZRVPCheckAnimation(animation, *index) is null.
void ZRVPBuildMoreJointsPacket(const ZRVPAnimation& animation, int* index, KtByteBuffer& body);

// Readers: each starts at the cursor (just after the type letter), moves it
// over what it read, and answers true when its payload was whole. A reader that
// fails keeps what it had stored before the failure, except where said.
bool ZRVPReadString(ZRVPCursor& cursor, KtStr& text);
// 'j': joint, object.
bool ZRVPReadTwoStrings(ZRVPCursor& cursor, KtStr& joint, KtStr& object);
// 'p': joint, property, value.
bool ZRVPReadJointProperty(ZRVPCursor& cursor, ZRVPJointProperty& property);
// 'm': letter 's' or 'e', frame, description; any other letter leaves the mark as it was.
bool ZRVPReadMark(ZRVPCursor& cursor, ZRVPMark& mark);
// 'f': frame, channelCount values, optional timecode. The values are resized to
// channelCount first; with no timecode flag the timecode becomes 255 x 4.
bool ZRVPReadFrame(ZRVPCursor& cursor, uint32_t* frame, KtArray<float>& values, int channelCount,
                   ZRVPTimecode& timecode);
// One record, into a record reset first; the cursor moves past the length it announces.
bool ZRVPReadJointInfo(ZRVPCursor& cursor, ZRVPJointInfo& record);
// 'a': replaces the joints with the k records of the body and stores the channel
// count; *total is the announced number of joints (k when the body ends before
// it). On failure the joints are those read whole.
bool ZRVPReadAnimation(ZRVPCursor& cursor, ZRVPAnimation& animation, uint64_t* total);
// 'A': appends the k records of the body; on failure the appended ones are those read whole.
bool ZRVPReadMoreJoints(ZRVPCursor& cursor, ZRVPAnimation& animation);
