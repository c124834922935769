/*
 * Converts video timecodes (hour, minute, second, frame and frames per second) to and from frame
 * counts, seconds, a packed 32-bit number and text. Frame counts are the common ground: adding
 * frames to a packed value unpacks it, turns it into a count, adds, converts back and packs again.
 * Parts are numbered 1 to 4 from hour to frame, while field indices run 0 to 3, and an index or
 * part outside its range aborts the process. An fps of zero or less means no rate is known, and
 * the last frame then counts as 29.
 */
#include "base/KtTimecode.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "base/KtMessageStack.h"
#include "base/KtStrUtil.h"

namespace {

const int kSecondsPerDay = 86400;
// Drop-frame counting at 29.97: frames per ten minutes and per dropped minute.
const int kDropTenMinutes = 17982;
const int kDropMinute = 1798;

[[noreturn]] void invalidPart() {
  std::cerr << "Invalid timecode part.\n" << std::flush;
  abort();
}

// Without a known rate the frame range is that of 30 fps.
int maxFrame(int fps) { return fps > 0 ? fps - 1 : 29; }

}  // namespace

// Index 0 is the hour and 3 the frame; the reference lets callers such as KtTimecodeNormalize
// write a field chosen by number.
int& KtTimecode::field(int index) {
  switch (index) {
    case 0: return hour;
    case 1: return minute;
    case 2: return second;
    case 3: return frame;
    default: invalidPart();
  }
}

int KtTimecode::field(int index) const { return const_cast<KtTimecode*>(this)->field(index); }

int KtTimecodePartIndex(int part) {
  if (part < 1 || part > 4) invalidPart();
  return part - 1;
}

int KtTimecodePartFromIndex(int index) {
  if (index < 0 || index > 3) invalidPart();
  return index + 1;
}

void KtTimecodeFromFrames(KtTimecode& tc, int frames, int fps, bool drop) {
  if (fps <= 0) {
    tc = KtTimecode();
    return;
  }
  // Only negative counts wrap: at 25 fps, -1 becomes 2159999, which is 23:59:59:24.
  if (frames < 0) {
    // Before midnight: wrap into the previous day.
    int day = fps * kSecondsPerDay;
    frames %= day;
    if (frames < 0) frames += day;
  }
  // Puts back the two frame numbers that drop-frame counting skips in each minute except every
  // tenth. For example, 1800 gives (1798 / 1798 + 0) × 2 = 2 and becomes 1802, which is
  // 00:01:00;02 at 30 fps. 17982 gives -2 / 1798 = 0 and 9 × 2 = 18, so it becomes 18000, which is
  // 00:10:00;00.
  if (drop)
    frames += ((frames % kDropTenMinutes - 2) / kDropMinute + (frames / kDropTenMinutes) * 9) * 2;
  int seconds = frames / fps;
  tc.frame = frames % fps;
  tc.hour = seconds / 3600;
  tc.minute = (seconds % 3600) / 60;
  tc.second = seconds % 60;
  tc.fps = fps;
}

int KtTimecodeToFrames(const KtTimecode& tc, int fps, bool drop) {
  int n = ((tc.hour * 60 + tc.minute) * 60 + tc.second) * fps + tc.frame;
  // This is the inverse of the drop step above at 30 fps: 1802 loses 2 × (1 - 0) and becomes 1800,
  // and 18000 loses 2 × (10 - 1) and becomes 17982.
  if (drop) n -= 2 * (n / 1800 - n / 18000);
  return n;
}

double KtTimecodeToSeconds(const KtTimecode& tc, int fps) {
  double s = (tc.hour * 60.0 + tc.minute) * 60.0 + tc.second;
  if (fps > 0) s += double(tc.frame) / fps;
  return s;
}

void KtTimecodeFromSeconds(KtTimecode& tc, int fps, double seconds) {
  KtTimecodeFromFrames(tc, int(std::floor(fps * seconds)), fps, false);
}

// Returns the index of the highest field that changed: 3 when only the frame moved, 0 when the
// hour did, which wraps from 23 to 0.
int KtTimecodeIncrement(KtTimecode& tc, int fps) {
  if (++tc.frame <= maxFrame(fps)) return 3;
  tc.frame = 0;
  if (++tc.second <= 59) return 2;
  tc.second = 0;
  if (++tc.minute <= 59) return 1;
  tc.minute = 0;
  if (++tc.hour > 23) tc.hour = 0;
  return 0;
}

int KtTimecodeDecrement(KtTimecode& tc, int fps) {
  if (--tc.frame >= 0) return 3;
  tc.frame = maxFrame(fps);
  if (--tc.second >= 0) return 2;
  tc.second = 59;
  if (--tc.minute >= 0) return 1;
  tc.minute = 59;
  if (--tc.hour < 0) tc.hour = 23;
  return 0;
}

// Runs from the frame (index 3) up to the minute, and each field gives at most one carry. At 25
// fps, frame 27 becomes 2 and the second goes up by one. Hours wrap once by 24, and negative
// values are left as they are.
void KtTimecodeNormalize(KtTimecode& tc, int fps) {
  int carry = 0;
  for (int index = 3; index >= 1; --index) {
    int max = index == 3 ? maxFrame(fps) : 59;
    int v = tc.field(index) + carry;
    carry = 0;
    if (v > max) {
      v -= max + 1;
      carry = 1;
    }
    tc.field(index) = v;
  }
  tc.hour += carry;
  if (tc.hour > 23) tc.hour -= 24;
}

// A part above 4 gives 0 instead of aborting.
int KtTimecodeMaxValue(int part, int fps) {
  switch (part) {
    case 1: return 23;
    case 2:
    case 3: return 59;
    case 4: return maxFrame(fps);
    default:
      if (part < 1) invalidPart();
      return 0;
  }
}

bool KtTimecodeIsPartValid(const KtTimecode& tc, int part) {
  int v = tc.field(KtTimecodePartIndex(part));
  return v >= 0 && v <= KtTimecodeMaxValue(part, tc.fps);
}

bool KtTimecodeIsValid(const KtTimecode& tc) {
  for (int part = 1; part <= 4; ++part)
    if (!KtTimecodeIsPartValid(tc, part)) return false;
  return true;
}

const char* KtTimecodePartName(int part) {
  static const char* const names[] = {"hour", "minute", "second", "frame"};
  return names[KtTimecodePartIndex(part)];
}

// The fields are packed on a fixed base of 30 frames a second (108000 = 3600 × 30), and the rate
// takes the low digit in base 31. For example, 01:00:00:00/25 gives 108000 × 31 + 25 = 3348025. A
// rate of 31 or more would be stored modulo 31, so the parser stops at 30.
uint32_t KtTimecodePackFields(int hour, int minute, int second, int frame, int fps) {
  uint32_t n = uint32_t(hour) * 108000u + uint32_t(minute) * 1800u + uint32_t(second) * 30u + uint32_t(frame);
  return n * 31u + uint32_t(fps) % 31u;
}

void KtTimecodePack(const KtTimecode& tc, uint32_t& packed) {
  packed = KtTimecodePackFields(tc.hour, tc.minute, tc.second, tc.frame, tc.fps);
}

// The frame comes back modulo 30, which matches the base the packing uses.
void KtTimecodeUnpack(uint32_t packed, KtTimecode& tc) {
  tc.fps = int(packed % 31u);
  uint32_t n = packed / 31u;
  tc.hour = int(n / 108000u);
  n %= 108000u;
  tc.minute = int(n / 1800u);
  n %= 1800u;
  tc.second = int(n / 30u);
  tc.frame = int(n % 30u);
}

// A packed value without a rate comes back unchanged. Otherwise the step is non-drop, and a
// negative result wraps across midnight, so 00:00:00:00/25 minus 1 gives 23:59:59:24/25.
uint32_t KtTimecodeAddFrames(uint32_t packed, int n) {
  KtTimecode tc;
  KtTimecodeUnpack(packed, tc);
  if (tc.fps == 0) return packed;
  int fps = tc.fps;
  KtTimecodeFromFrames(tc, KtTimecodeToFrames(tc, fps, false) + n, fps, false);
  uint32_t out;
  KtTimecodePack(tc, out);
  return out;
}

namespace {

// Brings the difference to within half a day, the shorter way round midnight. For example,
// 00:00:01 minus 23:59:59 gives -86398, which becomes 2.
double wrapDay(double d) {
  if (d > 43200.0) d -= 86400.0;
  if (d < -43200.0) d += 86400.0;
  return d;
}

}  // namespace

double KtTimecodeDiffSeconds(uint32_t a, uint32_t b) {
  KtTimecode ta, tb;
  KtTimecodeUnpack(a, ta);
  KtTimecodeUnpack(b, tb);
  return wrapDay(KtTimecodeToSeconds(ta, ta.fps) - KtTimecodeToSeconds(tb, tb.fps));
}

double KtTimecodeDiffSecondsAtRate(uint32_t a, uint32_t b, int fps) {
  KtTimecode ta, tb;
  KtTimecodeUnpack(a, ta);
  KtTimecodeUnpack(b, tb);
  return wrapDay(KtTimecodeToSeconds(ta, fps) - KtTimecodeToSeconds(tb, fps));
}

void KtTimecodeFormat(KtStr& out, const KtTimecode& tc, bool drop, bool withRate, float fraction) {
  out.sprintf("%02d:%02d:%02d%c%02d", tc.hour, tc.minute, tc.second, drop ? ';' : ':', tc.frame);
  if (fraction != -1.0f) {
    char digits[64];
    snprintf(digits, sizeof digits, "%.4f", double(fraction));
    // Only the digits from the point on are appended. Fraction 0.25 adds ".2500", and 1.5 adds
    // ".5000" because its whole part is dropped. A result without a point adds nothing.
    if (const char* point = strchr(digits, '.')) out.append(point);
  }
  if (withRate && tc.fps >= 1) out.appendf("/%d", tc.fps);
}

void KtTimecodeFormat(KtStr& out, const KtTimecode& tc, bool withRate) {
  KtTimecodeFormat(out, tc, false, withRate, -1.0f);
}

void KtTimecodeFormatPacked(KtStr& out, uint32_t packed, bool drop, bool withRate, float fraction) {
  KtTimecode tc;
  KtTimecodeUnpack(packed, tc);
  KtTimecodeFormat(out, tc, drop, withRate, fraction);
}

void KtTimecodeFormatPacked(KtStr& out, uint32_t packed, bool withRate) {
  KtTimecodeFormatPacked(out, packed, false, withRate, -1.0f);
}

namespace {

// Pushes only when asked; every parse failure returns through here.
bool fail(bool report, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool fail(bool report, const char* format, ...) {
  if (!report) return false;
  char text[1024];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  KtPushErrorStr(text);
  return false;
}

}  // namespace

// Drop and fraction are reset even when parsing fails, while tc is written only on success. In
// "10:00:00;15/30" the rate is split off first and bounds the frame, and the ';' before the frame
// sets drop.
bool KtTimecodeParse(const KtStr& text, KtTimecode& tc, float& fraction, bool& drop, bool report) {
  drop = false;
  fraction = -1.0f;
  std::string rest = text.isNull() ? std::string() : std::string(text.chars());

  int fps = 0;
  size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    std::string rate = rest.substr(slash + 1);
    if (rate.empty()) return fail(report, "No value given for timecode frame rate.");
    int v = 0;
    if (!KtStr(rate.c_str()).toInt(v) || v < 1)
      return fail(report, "Invalid value \"%s\" given for timecode frame rate.",
                  KtEscapeForMessage(rate.c_str()).chars());
    if (v > 30) return fail(report, "The timecode frame rate cannot be greater than %d.", 30);
    fps = v;
    rest.erase(slash);
  }

  int values[4];
  const char* p = rest.c_str();
  for (int part = 1; part <= 4; ++part) {
    const char* name = KtTimecodePartName(part);
    if (!*p) return fail(report, "No value given for %s.", name);
    // Refused here because strtol would otherwise skip leading white space.
    if (isspace(static_cast<unsigned char>(*p))) return fail(report, "Invalid character ' ' in timecode.");
    char* end = nullptr;
    errno = 0;
    long v = strtol(p, &end, 10);
    if (end == p) {
      // The bad text runs up to the next ':'; an empty one, as in "10::", means no value was
      // given.
      std::string bad(p, strcspn(p, ":"));
      if (!bad.empty())
        return fail(report, "Invalid value (%s) for %s.", KtEscapeForMessage(bad.c_str()).chars(), name);
      return fail(report, "No value given for %s.", name);
    }
    int max = KtTimecodeMaxValue(part, fps);
    // strtol also accepts a sign, so "+5" passes while any negative value fails here.
    if (v < 0 || v > max)
      return fail(report, "Invalid value (%ld) for %s.  Valid range of value is 0-%d.", v, name, max);
    values[part - 1] = int(v);
    p = end;
    if (part == 4) break;
    if (!*p) return fail(report, "No value given for %s.", KtTimecodePartName(part + 1));
    if (*p == ';' && part == 3) {
      drop = true;
    } else if (*p != ':') {
      return fail(report, "Expecting separator character '%s' after %s.", KtEscapeForMessage(KtStr(p, 1)).chars(),
                  name);
    }
    ++p;
  }

  if (*p == '.') {
    // Text such as ".5" is read as "0.5".
    KtStr number = KtStr("0") + p;
    float f = 0;
    if (!number.toFloat(f))
      return fail(report, "Invalid value \"%s\" for timecode percentage.", KtEscapeForMessage(p).chars());
    fraction = f;
    p += strlen(p);
  }
  if (*p) return fail(report, "Unexpected extra characters \"%s\" in timecode.", KtEscapeForMessage(p).chars());

  tc.hour = values[0];
  tc.minute = values[1];
  tc.second = values[2];
  tc.frame = values[3];
  tc.fps = fps;
  return true;
}

bool KtTimecodeParse(const KtStr& text, KtTimecode& tc, bool report) {
  float fraction;
  bool drop;
  return KtTimecodeParse(text, tc, fraction, drop, report);
}

bool KtTimecodeParsePacked(const KtStr& text, uint32_t& packed, float& fraction, bool& drop, bool report) {
  KtTimecode tc;
  if (!KtTimecodeParse(text, tc, fraction, drop, report)) return false;
  KtTimecodePack(tc, packed);
  return true;
}

bool KtTimecodeParsePacked(const KtStr& text, uint32_t& packed, bool report) {
  float fraction;
  bool drop;
  return KtTimecodeParsePacked(text, packed, fraction, drop, report);
}

KtStr KtTimecodeRateName(unsigned code) {
  static const char* const names[] = {"23.976", "24", "25", "29.97", "29.97df", "30"};
  // Code 6 or more gives a null string.
  return code < 6 ? KtStr(names[code]) : KtStr();
}
