#pragma once
// KtTimecode is a video timecode: hour, minute, second and frame with the
// frames per second of the source (0 when unknown, at most 30). The packed
// form fits 32 bits: ((h*108000 + m*1800 + s*30 + f) * 31) + fps.
// The functions convert to and from frame counts and seconds, step, format and
// parse with precise messages (on the global message stack when asked).
// Part numbers are 1 hour, 2 minute, 3 second, 4 frame; field indices 0 to 3.
// Conversions need frames per second above 0; none of them allocates.

#include <cstdint>

#include "base/KtStr.h"

struct KtTimecode {
  int hour = 0;
  int minute = 0;
  int second = 0;
  int frame = 0;
  int fps = 0;

  // Field by index 0 (hour) to 3 (frame). Requires: 0 <= index <= 3.
  int& field(int index);
  int field(int index) const;
};

// Part 1-4 to index 0-3 and back; any other argument aborts.
int KtTimecodePartIndex(int part);
int KtTimecodePartFromIndex(int index);

void KtTimecodeFromFrames(KtTimecode& tc, int frames, int fps, bool drop);
int KtTimecodeToFrames(const KtTimecode& tc, int fps, bool drop);
double KtTimecodeToSeconds(const KtTimecode& tc, int fps);
void KtTimecodeFromSeconds(KtTimecode& tc, int fps, double seconds);
// One frame forward or back with carry; the hour wraps. Returns the index of the
// highest field changed.
int KtTimecodeIncrement(KtTimecode& tc, int fps);
int KtTimecodeDecrement(KtTimecode& tc, int fps);
void KtTimecodeNormalize(KtTimecode& tc, int fps);

// 23, 59, 59 and fps - 1 (29 when fps is 0) for parts 1 to 4; 0 above 4.
// Requires: part >= 1 (otherwise "Invalid timecode part." and abort).
int KtTimecodeMaxValue(int part, int fps);
bool KtTimecodeIsPartValid(const KtTimecode& tc, int part);
bool KtTimecodeIsValid(const KtTimecode& tc);
// "hour", "minute", "second", "frame". Requires: 1 <= part <= 4.
const char* KtTimecodePartName(int part);

uint32_t KtTimecodePackFields(int hour, int minute, int second, int frame, int fps);
void KtTimecodePack(const KtTimecode& tc, uint32_t& packed);
void KtTimecodeUnpack(uint32_t packed, KtTimecode& tc);
// Requires: the packed value carries frames per second (returned unchanged otherwise).
uint32_t KtTimecodeAddFrames(uint32_t packed, int n);
// a - b in seconds, each at its own rate, the shorter way across midnight.
double KtTimecodeDiffSeconds(uint32_t a, uint32_t b);
double KtTimecodeDiffSecondsAtRate(uint32_t a, uint32_t b, int fps);

// "hh:mm:ss:ff" (";" before the frames with drop), then the fraction's ".dddd"
// unless it is -1, then "/fps" with withRate when fps is at least 1.
void KtTimecodeFormat(KtStr& out, const KtTimecode& tc, bool drop, bool withRate, float fraction);
void KtTimecodeFormat(KtStr& out, const KtTimecode& tc, bool withRate = false);
void KtTimecodeFormatPacked(KtStr& out, uint32_t packed, bool drop, bool withRate, float fraction);
void KtTimecodeFormatPacked(KtStr& out, uint32_t packed, bool withRate = false);

// Parses "hh:mm:ss:ff[.fraction][/fps]" (";" before the frames marks drop).
// On failure returns false, leaves tc unchanged, and pushes the reason only
// when report is set. The fraction is -1 when none was given.
bool KtTimecodeParse(const KtStr& text, KtTimecode& tc, float& fraction, bool& drop, bool report);
bool KtTimecodeParse(const KtStr& text, KtTimecode& tc, bool report);
bool KtTimecodeParsePacked(const KtStr& text, uint32_t& packed, float& fraction, bool& drop, bool report);
bool KtTimecodeParsePacked(const KtStr& text, uint32_t& packed, bool report);

// Rate codes 0 "23.976", 1 "24", 2 "25", 3 "29.97", 4 "29.97df", 5 "30".
enum KtTimecodeRate : unsigned {
  kKtRate23_976 = 0,
  kKtRate24 = 1,
  kKtRate25 = 2,
  kKtRate29_97 = 3,
  kKtRate29_97df = 4,
  kKtRate30 = 5,
};
// The rate's name; null for any other code.
KtStr KtTimecodeRateName(unsigned code);
