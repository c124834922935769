/*
 * Encodes and decodes the bodies of ZRVP packets: big-endian integers, zero-terminated strings,
 * joint records, the 'a' and 'A' animation packets, marks and frames. Readers take a ZRVPCursor
 * whose left() bounds every read; the get helpers move it only on success. Writers advance a
 * pointer reference past what they wrote, and callers size the buffer first with ZRVPStringSize
 * and ZRVPJointInfoWireSize. Faults in received joint data are reported on standard error.
 */
#include "streaming/ZRVPMessages.h"

#include <cstdio>
#include <cstring>

namespace {

// Each get helper leaves the cursor and the output unchanged when too few bytes remain.
bool get8(ZRVPCursor& c, uint8_t* v) {
  if (c.left() < 1) return false;
  *v = *c.at++;
  return true;
}

bool get16(ZRVPCursor& c, uint32_t* v) {
  if (c.left() < 2) return false;
  *v = uint32_t(c.at[0]) << 8 | c.at[1];
  c.at += 2;
  return true;
}

bool get32(ZRVPCursor& c, uint32_t* v) {
  if (c.left() < 4) return false;
  *v = uint32_t(c.at[0]) << 24 | uint32_t(c.at[1]) << 16 | uint32_t(c.at[2]) << 8 | c.at[3];
  c.at += 4;
  return true;
}

void complain(const char* text) { fputs(text, stderr); }

// Reads k records into joints from index `from` on; on a failure the joints
// end after the last record read whole.
bool readRecords(ZRVPCursor& c, ZRVPAnimation& animation, int from, uint32_t k) {
  // Every record takes at least kZRVPMinJointRecord bytes: a count the body
  // cannot hold fails before anything is allocated.
  if (uint64_t(k) * kZRVPMinJointRecord > c.left()) {
    // Every record needs at least kZRVPMinJointRecord bytes, so a count the body cannot hold is
    // refused before the array grows.
    animation.joints.resize(from);
    complain("Couldn't get joint data.\n");
    return false;
  }
  // The array grows to its full size first and records are read into place. A failure shrinks it
  // back to the records read whole.
  animation.joints.resize(from + int(k));
  for (uint32_t i = 0; i < k; ++i) {
    if (!ZRVPReadJointInfo(c, animation.joints[from + int(i)])) {
      animation.joints.resize(from + int(i));
      complain("Couldn't get joint data.\n");
      return false;
    }
  }
  return true;
}

}  // namespace

void ZRVPPut16(uint8_t*& at, uint32_t v) {
  *at++ = uint8_t(v >> 8);
  *at++ = uint8_t(v);
}

void ZRVPPut32(uint8_t*& at, uint32_t v) {
  *at++ = uint8_t(v >> 24);
  *at++ = uint8_t(v >> 16);
  *at++ = uint8_t(v >> 8);
  *at++ = uint8_t(v);
}

// A null string counts as empty. For example, "arm" needs 4 bytes and an empty string needs 1, its
// terminator.
size_t ZRVPStringSize(const KtStr& s) { return (s.isNull() ? 0 : size_t(s.length())) + 1; }

void ZRVPPutString(uint8_t*& at, const KtStr& s) {
  size_t n = ZRVPStringSize(s) - 1;
  if (n > 0) memcpy(at, s.chars(), n);
  at += n;
  *at++ = 0;
}

// Axes 1 to 3 map to 'x', 'y' and 'z', and any other value maps to a zero byte. ZRVPLetterAxis
// maps back, and unknown letters give 0.
char ZRVPAxisLetter(int axis) {
  switch (axis) {
    case 1: return 'x';
    case 2: return 'y';
    case 3: return 'z';
    default: return 0;
  }
}

int ZRVPLetterAxis(uint8_t letter) {
  switch (letter) {
    case 'x': return 1;
    case 'y': return 2;
    case 'z': return 3;
    default: return 0;
  }
}

bool ZRVPIsGreeting(const uint8_t* bytes) { return memcmp(bytes, "zrvp", 4) == 0; }

// The size includes the 2-byte length field. The -2 removes the two terminators that
// ZRVPStringSize counts, so a joint with empty names and no transforms measures exactly
// kZRVPMinJointRecord.
size_t ZRVPJointInfoWireSize(const ZRVPJointInfo& r) {
  return ZRVPStringSize(r.name) + ZRVPStringSize(r.parent) + 4 * size_t(r.transforms.count()) + kZRVPMinJointRecord - 2;
}

size_t ZRVPJointInfoWireSize(const ZRVPJointInfo* first, const ZRVPJointInfo* last) {
  size_t total = 0;
  for (; first != last; ++first) total += ZRVPJointInfoWireSize(*first);
  return total;
}

void ZRVPWriteJointInfo(uint8_t*& at, const ZRVPJointInfo& r) {
  // The length field excludes itself. The order written is the name, the three rotation letters,
  // the transform count, each transform's kind letter, axis letter and 16-bit channel, the first
  // and second words, and then the parent.
  ZRVPPut16(at, uint32_t(ZRVPJointInfoWireSize(r) - 2));
  ZRVPPutString(at, r.name);
  for (int32_t axis : r.rotationOrder) *at++ = uint8_t(ZRVPAxisLetter(axis));
  ZRVPPut16(at, uint32_t(r.transforms.count()));
  for (const ZRVPTransform& t : r.transforms) {
    *at++ = t.kind == 1 ? 't' : 'r';
    *at++ = uint8_t(ZRVPAxisLetter(t.axis));
    ZRVPPut16(at, t.channel);
  }
  for (uint32_t w : r.first) ZRVPPut32(at, w);
  for (uint32_t w : r.second) ZRVPPut32(at, w);
  ZRVPPutString(at, r.parent);
}

// Joints are counted until adding the next one would pass 65535. For example, with a 7-byte header
// and joints of 30000, 30000 and 10000 bytes, the totals run 30007, 60007 and 70007, so the result
// is 2.
int ZRVPJointsThatFit(size_t header, const ZRVPJointInfo* first, const ZRVPJointInfo* last) {
  size_t size = header;
  int n = 0;
  for (; first != last; ++first, ++n) {
    size += ZRVPJointInfoWireSize(*first);
    if (size > kZRVPMaxBody) break;
  }
  return n;
}

namespace {

// A zero inside a name would end the string early on the receiving side, where ZRVPReadString
// stops at the first zero.
bool holdsZero(const KtStr& s) { return !s.isNull() && memchr(s.chars(), 0, size_t(s.length())) != nullptr; }

}  // namespace

// A null result means the animation may be sent. Joints before `from` add only to the total size,
// which is checked against kZRVPMaxAnimationBytes at the end.
KtStr ZRVPCheckAnimation(const ZRVPAnimation& animation, int from) {
  KtStr why;
  if (animation.channelCount < 0)
    why.sprintf("ZRVP channel count %d is negative", int(animation.channelCount));
  else if (animation.channelCount > kZRVPMaxChannels)
    why.sprintf("ZRVP channel count %d exceeds %d: its frames fit in no packet", int(animation.channelCount),
                kZRVPMaxChannels);
  else if (animation.joints.count() > 65535)
    why.sprintf("ZRVP joint count %d exceeds 65535", animation.joints.count());
  if (!why.isNull()) return why;
  size_t total = 0;
  for (int i = 0; i < animation.joints.count(); ++i) {
    const ZRVPJointInfo& joint = animation.joints[i];
    size_t size = ZRVPJointInfoWireSize(joint);
    total += size;
    if (i < from) continue;
    // What the reader would refuse is not sent.
    if (size > kZRVPMaxJointRecord) return why.sprintf("ZRVP joint record of %zu bytes fits in no packet", size);
    if (uint32_t(joint.transforms.count()) > kZRVPMaxTransforms)
      return why.sprintf("ZRVP joint record with %d transforms exceeds %u", joint.transforms.count(),
                         unsigned(kZRVPMaxTransforms));
    if (holdsZero(joint.name) || holdsZero(joint.parent)) return why.sprintf("ZRVP joint name holds a zero byte");
  }
  if (total > kZRVPMaxAnimationBytes)
    why.sprintf("ZRVP joint records of %zu bytes exceed %zu", total, kZRVPMaxAnimationBytes);
  return why;
}

void ZRVPBuildAnimationPacket(const ZRVPAnimation& animation, KtByteBuffer& body, int* count) {
  const ZRVPJointInfo* first = animation.joints.begin();
  const ZRVPJointInfo* last = animation.joints.end();
  // The 7 header bytes are the letter, the channel count and the joint count here, plus the 16-bit
  // total of joints that follows the records.
  int k = ZRVPJointsThatFit(7, first, last);
  body.reset(7 + ZRVPJointInfoWireSize(first, first + k));
  uint8_t* at = body.begin();
  *at++ = 'a';
  ZRVPPut16(at, uint32_t(animation.channelCount));
  ZRVPPut16(at, uint32_t(k));
  for (int i = 0; i < k; ++i) ZRVPWriteJointInfo(at, first[i]);
  ZRVPPut16(at, uint32_t(animation.joints.count()));
  *count = k;
}

void ZRVPBuildMoreJointsPacket(const ZRVPAnimation& animation, int* index, KtByteBuffer& body) {
  const ZRVPJointInfo* first = animation.joints.begin() + *index;
  const ZRVPJointInfo* last = animation.joints.end();
  // The 3 header bytes are the letter and the 16-bit joint count.
  int k = ZRVPJointsThatFit(3, first, last);
  body.reset(3 + ZRVPJointInfoWireSize(first, first + k));
  uint8_t* at = body.begin();
  *at++ = 'A';
  ZRVPPut16(at, uint32_t(k));
  for (int i = 0; i < k; ++i) ZRVPWriteJointInfo(at, first[i]);
  *index += k;
}

// The text stops at the first zero byte, and the cursor moves past it. Without a zero in the
// remaining bytes the read fails and the cursor stays put.
bool ZRVPReadString(ZRVPCursor& c, KtStr& text) {
  if (c.left() == 0) return false;
  const void* zero = memchr(c.at, 0, c.left());
  if (!zero) return false;
  size_t n = size_t(static_cast<const uint8_t*>(zero) - c.at);
  text = KtStr(reinterpret_cast<const char*>(c.at), unsigned(n));
  c.at += n + 1;
  return true;
}

bool ZRVPReadTwoStrings(ZRVPCursor& c, KtStr& joint, KtStr& object) {
  return ZRVPReadString(c, joint) && ZRVPReadString(c, object);
}

bool ZRVPReadJointProperty(ZRVPCursor& c, ZRVPJointProperty& p) {
  return ZRVPReadString(c, p.joint) && ZRVPReadString(c, p.property) && ZRVPReadString(c, p.value);
}

bool ZRVPReadMark(ZRVPCursor& c, ZRVPMark& mark) {
  uint8_t letter;
  uint32_t frame;
  KtStr description;
  // The mark is written only after every field has been read and the letter checked; 's' becomes
  // type 1 and 'e' becomes type 2, as sendMark writes them.
  if (!get8(c, &letter) || !get32(c, &frame) || !ZRVPReadString(c, description)) return false;
  if (letter != 's' && letter != 'e') return false;
  mark.type = letter == 's' ? 1 : 2;
  mark.frame = frame;
  mark.description = description;
  return true;
}

bool ZRVPReadFrame(ZRVPCursor& c, uint32_t* frame, KtArray<float>& values, int channelCount,
                   ZRVPTimecode& timecode) {
  if (!get32(c, frame)) return false;
  // The value count comes from the caller's channel count and not from the body, and a negative
  // count reads no values.
  values.resize(channelCount < 0 ? 0 : channelCount);
  for (float& v : values) {
    uint32_t word;
    if (!get32(c, &word)) return false;
    memcpy(&v, &word, sizeof v);
  }
  uint8_t flag = 0;
  // A body ending after the values, or a zero flag, means no timecode, and the timecode is reset.
  if (!get8(c, &flag) || flag == 0) {
    timecode = ZRVPTimecode();
    return true;
  }
  // Read as a signed byte, flags 1 to 3 and 128 to 255 are refused. Larger flags up to 127 read
  // the same 4 timecode bytes.
  if (int8_t(flag) < 4) return false;
  if (c.left() < 4) return false;
  memcpy(timecode.bytes, c.at, 4);
  c.at += 4;
  return true;
}

bool ZRVPReadJointInfo(ZRVPCursor& c, ZRVPJointInfo& record) {
  // The record is reset first, so a failure leaves only the fields parsed before it.
  record = ZRVPJointInfo();
  uint32_t size;
  if (!get16(c, &size) || c.left() < size) {
    complain("Couldn't read joint data buffer.\n");
    return false;
  }
  // The fields are parsed within the announced length; bytes it covers beyond
  // the parent are skipped.
  ZRVPCursor r(c.at, c.at + size);
  // The outer cursor moves past the whole announced length before parsing begins, and fields read
  // from r cannot run past it.
  c.at += size;
  const void* zero = memchr(r.at, 0, r.left());
  if (!zero) {
    complain("Couldn't read joint name.\n");
    return false;
  }
  ZRVPReadString(r, record.name);
  if (r.left() < 3) {
    complain("Couldn't read rotation order.\n");
    return false;
  }
  for (int32_t& axis : record.rotationOrder) axis = ZRVPLetterAxis(*r.at++);
  uint32_t count;
  if (!get16(r, &count)) {
    complain("Couldn't read transform count.\n");
    return false;
  }
  // A transform count over kZRVPMaxTransforms is refused without a message.
  if (count > kZRVPMaxTransforms) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t kind, axis;
    uint32_t channel;
    if (!get8(r, &kind) || (kind != 't' && kind != 'r')) return false;
    if (!get8(r, &axis) || !get16(r, &channel)) return false;
    record.transforms.append(ZRVPTransform{kind == 't' ? 1 : 2, ZRVPLetterAxis(axis), uint16_t(channel)});
  }
  for (uint32_t& w : record.first)
    if (!get32(r, &w)) return false;
  for (uint32_t& w : record.second)
    if (!get32(r, &w)) return false;
  return ZRVPReadString(r, record.parent);
}

bool ZRVPReadAnimation(ZRVPCursor& c, ZRVPAnimation& animation, uint64_t* total) {
  uint32_t channels, k;
  if (!get16(c, &channels)) {
    complain("Couldn't get channel count\n");
    return false;
  }
  animation.channelCount = int32_t(channels);
  if (!get16(c, &k)) {
    complain("Couldn't get joint count\n");
    return false;
  }
  if (!readRecords(c, animation, 0, k)) return false;
  uint32_t announced;
  // A body without the trailing total means the animation arrived whole, so the total is k. For
  // example, k 40 with a trailer of 100 gives a total of 100, with 60 joints left for 'A' packets.
  if (!get16(c, &announced)) {
    *total = k;
    return true;
  }
  if (announced < k) {
    complain("Invalid total joints.\n");
    return false;
  }
  *total = announced;
  return true;
}

bool ZRVPReadMoreJoints(ZRVPCursor& c, ZRVPAnimation& animation) {
  uint32_t k;
  if (!get16(c, &k)) {
    complain("Couldn't get joint count\n");
    return false;
  }
  // New records are appended after the joints already held.
  return readRecords(c, animation, animation.joints.count(), k);
}
