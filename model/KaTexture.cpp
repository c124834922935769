/*
 * Reads and writes the texture part of a material record: a source code, then, for a file source,
 * a delimited file name and a list of parameter codes ended by -1. readDelimited works on the
 * stream buffer character by character, so white space inside a name is kept. write quotes and
 * escapes names in the way readDelimited undoes. Copying and comparison go field by field and
 * leave the tag as it is.
 */
#include "model/KaTexture.h"

#include <cctype>
#include <istream>
#include <ostream>
#include <string>

#include "base/KtMessageStack.h"
#include "model/KaRecordIO.h"

namespace {

// A string between delimiters: white space is skipped, the next character is
// the delimiter, and the characters up to its next occurrence form the text; a
// backslash takes the next character as it is. A line end before the closing
// delimiter gives null without a message; the end of the input pushes an error
// and gives null.
KtStr readDelimited(std::istream& in) {
  std::streambuf* sb = in.rdbuf();
  const int eof = std::char_traits<char>::eof();
  // Each character comes straight from the buffer. At the end of the input, take sets eofbit and
  // pushes the error itself, so every end-of-input return below has already reported.
  auto take = [&]() {
    int c = sb->sbumpc();
    if (c == eof) {
      in.setstate(std::ios::eofbit);
      KtPushError("Unable to read character.");
    }
    return c;
  };
  // Any first non-blank character serves as the delimiter. For `  |a b|` the delimiter is '|' and
  // the text is "a b".
  int delimiter = take();
  while (delimiter != eof && std::isspace(delimiter)) delimiter = take();
  if (delimiter == eof) return KtStr();
  std::string text;
  for (;;) {
    int c = take();
    if (c == eof) return KtStr();
    if (c == delimiter) break;
    // An unescaped line end stops the name. An escaped one passes the backslash check below and is
    // kept in the text.
    if (c == '\n') return KtStr();
    if (c == '\\') {
      c = take();
      if (c == eof) return KtStr();
    }
    text += char(c);
  }
  return KtStr(text.c_str(), unsigned(text.size()));
}

}  // namespace

KaTexture& KaTexture::operator=(const KaTexture& other) {
  imageSource = other.imageSource;
  fileName = other.fileName;
  textureType = other.textureType;
  textureUnit = other.textureUnit;
  return *this;
}

bool KaTexture::operator==(const KaTexture& other) const {
  return imageSource == other.imageSource && textureType == other.textureType && textureUnit == other.textureUnit &&
         fileName == other.fileName;
}

void KaTexture::read(std::istream& in) {
  int source = 0;
  if (!(in >> source)) {
    KtPushError("Unable to read texture data type.");
    return;
  }
  // The source is recorded as explicit before the error is pushed.
  if (source == 2) {
    imageSource = kExplicit;
    KtPushError("Explicit texture images not implemented.");
    return;
  }
  if (source != 1) {
    KtPushError("Unknown texture image specification.");
    return;
  }
  imageSource = kFile;
  // The mark tells the end of the input, which take reports, apart from a line end, which yields
  // null silently and is reported below.
  KtMessageMark mark;
  fileName = readDelimited(in);
  if (mark.newError()) {
    KtPushError("Unable to read texture file name.");
    return;
  }
  if (fileName.isNull()) {
    KtPushError("Unterminated texture file name.");
    return;
  }
  if (!KaCheckNameLine(fileName)) return;
  // Parameter codes are read and discarded until -1, with no values taken for them. "5 3 -1"
  // consumes three integers.
  for (;;) {
    int parameter = 0;
    if (!(in >> parameter)) {
      KtPushError("Unable to read texture parameter type.");
      return;
    }
    if (parameter == -1) return;
  }
}

void KaTexture::write(std::ostream& out) const {
  // The code 100 comes first, because the reader starts after it.
  out << "100 ";
  if (!out) {
    KtPushError("Unable to write texture type id.");
    return;
  }
  if (imageSource == kExplicit) {
    out << "2" << std::endl << "[" << std::endl << "  EXPLICIT IMAGE OUTPUT NOT IMPLEMENTED" << std::endl << "]" << std::endl;
    out << "-1" << std::endl;
    if (!out) KtPushError("Unable to write explicit texture image data.");
    return;
  }
  // A null name leaves only "100 " written.
  if (fileName.isNull()) {
    KtPushError("Unable to write texture file name.");
    return;
  }
  out << "1 \"";
  for (const char* c = fileName.chars(); *c; ++c) {
    // Escaping mirrors readDelimited. A name a"b is written as "a\"b", and an escaped line end
    // keeps the reader from stopping early.
    if (*c == '"' || *c == '\\' || *c == '\n') out << '\\';
    out << *c;
  }
  // A single -1 ends the parameter list, since no parameters are kept.
  out << "\"" << std::endl << "-1" << std::endl;
  if (!out) KtPushError("Unable to write texture file name.");
}
