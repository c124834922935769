#pragma once
// KaTextReader reads the text forms of the motion files from a stream through
// a buffer of its own and scans it in place: skips, lines and the decimal
// numbers of the value lines. Each operation has the effect of the stream
// operation it stands for (ignore, getline as KtStr::readLine uses it, the
// decimal extraction operators), down to the end-of-input and failure states
// that later operations see; finish() puts that state on the stream.
// A reader that owns the stream (nothing reads it after) takes up to 1 MiB at
// a time of what has arrived, waiting only while nothing has (from a
// decompressor, as KtCompIFStream::readBlock waits). Any other
// reader takes only what the stream's buffer holds already and, when it
// finishes, gives back what it did not use, so that the stream stands just
// after the last character taken, even a stream that cannot seek.
// The buffer grows to hold the longest line asked for; a number of more than
// 127 characters is refused, as the stream readers of this system refuse it.

#include <cstddef>
#include <istream>
#include <string>

class KtCompIFStream;

class KaTextReader {
public:
  KaTextReader(std::istream& in, bool ownsStream);
  // finish().
  ~KaTextReader();
  KaTextReader(const KaTextReader&) = delete;
  KaTextReader& operator=(const KaTextReader&) = delete;

  // Neither the end of input nor a failure reached so far.
  bool good() const { return state_ == std::ios::goodbit; }
  bool fail() const { return (state_ & std::ios::failbit) != 0; }

  // Skips n characters or up to the end (istream::ignore(n)).
  void ignore(int n);
  // Skips through the next line end (istream::ignore(max, '\n')).
  void skipLine();
  // The next line without its line end and a carriage return before that, as
  // KtStr::readLine reads it: a last line without a line end is a line. False,
  // failing, when no character was left. The text is valid until the next call.
  bool readLine(const char*& begin, const char*& end);
  // The decimal number after white space, as the stream's extraction of an
  // int or a double with decimal base reads it. False, failing, when there is
  // none or it is out of the type's range (a double that underflows is read).
  bool readInt(int& value);
  bool readDouble(double& value);
  // readDouble, then readInt: the pair of a value line.
  bool readValuePair(double& value, int& id);
  // The text of the number that the last readDouble or readValuePair took
  // when a float cannot hold it (KtFitsFloat), a number beyond the double
  // range included (which fails the reading, as the stream's extraction
  // does); empty after any other number and after no number.
  const std::string& outsideFloat() const { return outsideFloat_; }
  // Fails the reading, as a caller that finds a number unusable fails a stream.
  void refuse() { state_ |= std::ios::failbit; }

  // What went wrong with the value of a value line, as valueFault tells it.
  enum class ValueFault {
    kNone,       // nothing that concerns the value: the id is at fault
    kNotNumber,  // the value field holds no number (text: what it holds)
    kTooLong,    // a number of more than 127 characters (text: its start)
    kAtEnd,      // the input ends where the value should be
  };
  // After readValuePair failed, or read a pair whose id is not expectedId: the
  // fault of the value, with its text as the line has it. A field that holds
  // more than a number ("1.2.3", "0.5abc") is no number; so is an empty one,
  // which shows as a line that holds only the expected id, the next line's
  // value taken for its id. A number outside the float range is no fault
  // here (outsideFloat tells it). Takes no character.
  ValueFault valueFault(int expectedId, std::string& text);

  // Puts the end-of-input and failure states on the stream (with any bad
  // state of its own) and, unless the reader owns the stream, gives back the
  // characters read ahead. Later calls do nothing.
  void finish();

private:
  // The next character without taking it, or -1 at the end of input.
  int peek() { return pos_ < end_ || refill() ? static_cast<unsigned char>(*pos_) : -1; }
  // Fills the buffer after everything was taken, keeping [keep_, end_);
  // false at the end of input.
  bool refill();
  // As the stream's sentry with white space skipping: false, failing, when
  // the state is not good or only white space is left.
  bool startNumber();
  // Takes [sign] digits [. digits] [e [sign] digits] (only digits when
  // !real) into the kept token; false, failing, when it is too long.
  bool scanNumber(bool real, const char*& first, const char*& last);
  bool quickValuePair(double& value, int& id);
  // readInt after its startNumber.
  bool takeInt(int& value);
  // The characters up to the next white space (at most `most`), not taken.
  std::string peekWord(size_t most);

  std::istream& in_;
  bool ownsStream_;
  KtCompIFStream* pipe_ = nullptr;  // an owned stream from a decompressor
  char* buffer_ = nullptr;
  size_t capacity_ = 0;
  size_t take_ = 0;  // most characters one refill asks for
  char* pos_ = nullptr;
  char* end_ = nullptr;
  char* keep_ = nullptr;  // start of the text a refill keeps, or null
  std::ios::iostate state_ = std::ios::goodbit;
  bool finished_ = false;
  std::string outsideFloat_;
  // What the last readValuePair saw of its value, for valueFault.
  struct ValueSeen {
    bool slow = false;       // read by readDouble and readInt, not the quick scan
    bool converted = false;  // readDouble took a number
    bool tooLong = false;    // scanNumber refused a number of too many characters
    bool glued = false;      // the id's characters followed the value's without a blank
    bool alone = false;      // a line end stood between the value and the id
    std::string text;        // the value's characters (the start of one too long)
  } seen_;
  int blanksSkipped_ = 0;    // white space that the last startNumber skipped
  int lineEndsSkipped_ = 0;  // line ends among it
};

// The decimal number text in [first, last) (the form KaTextReader takes) as
// the stream extraction of a double converts it: the correctly rounded
// double; false when the text is no number or overflows.
bool KaDecimalToDouble(const char* first, const char* last, double& value);
