// Timecode text: what parses formats to a text that parses to the same fields.
#include "base/KtStr.h"
#include "base/KtTimecode.h"
#include "tests/fuzz/FuzzSupport.h"

// The final true is passed to both parse calls, so the formatted text is read back in the same
// mode it was first read in.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::string text = fuzzText(data, size);
  KtTimecode tc;
  float fraction = 0;
  bool drop = false;
  if (!KtTimecodeParse(KtStr(text.c_str()), tc, fraction, drop, true)) {
    fuzzClearMessages();
    return 0;
  }
  KtStr formatted;
  // The parsed fraction is not passed to the formatter, so only hour, minute, second, frame, fps
  // and the drop flag are compared after the second parse.
  KtTimecodeFormat(formatted, tc, drop, true, -1.0f);
  KtTimecode back;
  float backFraction = 0;
  bool backDrop = false;
  fuzzCheck(KtTimecodeParse(formatted, back, backFraction, backDrop, true), "formatted timecode does not parse",
            formatted.chars());
  fuzzCheck(back.hour == tc.hour && back.minute == tc.minute && back.second == tc.second && back.frame == tc.frame &&
                back.fps == tc.fps && backDrop == drop,
            "timecode read back differs", formatted.chars());
  // Packing into 32 bits and unpacking must keep the same five fields; the drop flag is not part
  // of this check.
  uint32_t packed = 0;
  KtTimecodePack(tc, packed);
  KtTimecode unpacked;
  KtTimecodeUnpack(packed, unpacked);
  fuzzCheck(unpacked.hour == tc.hour && unpacked.minute == tc.minute && unpacked.second == tc.second &&
                unpacked.frame == tc.frame && unpacked.fps == tc.fps,
            "packed timecode differs", formatted.chars());
  return 0;
}
