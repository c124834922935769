#include "model/KaMuscle.h"

#include <cctype>
#include <climits>
#include <istream>
#include <ostream>

#include "base/KtMessageStack.h"
#include "model/KaRecordIO.h"

KaMuscle::KaMuscle(const KaMuscle& other) : name(other.name), materialId(other.materialId) {
  bodyIds.appendAll(other.bodyIds);
}

void KaMuscle::replaceBodyId(int oldId, int newId) {
  for (KtListReadCursor<int> c(&bodyIds); !c.atEnd(); c.next())
    if (c.item() == oldId) c.item() = newId;
}

void KaMuscle::read(std::istream& in) {
  if (!(in >> materialId)) {
    KtPushError("Unable to read material id for muscle data.");
    return;
  }
  KtStr text;
  text.readUntil(in, UINT_MAX, '\n');
  if (in.fail() || text.length() == 0) {
    KtPushError("Unable to read name for muscle data.");
    return;
  }
  in.rdbuf()->sbumpc();  // the line end, when there is one
  if (text.chars()[text.length() - 1] == '\r') text = text.left(text.length() - 1);  // a CRLF line end
  if (!KaCheckNameLine(text)) return;
  name = text.trimLeft().trimRight();

  std::streambuf* sb = in.rdbuf();
  const int eof = std::char_traits<char>::eof();
  bool lineStarted = false;
  for (;;) {
    int c = sb->sgetc();
    if (c == eof) {
      in.setstate(std::ios::eofbit);
      // The last line of the input needs no line end; a missing id line is an error.
      if (!lineStarted) KtPushError("Error reading muscle data.");
      return;
    }
    lineStarted = true;
    if (c == '\n') {
      sb->sbumpc();
      return;
    }
    // Blanks, tabs and a carriage return separate ids; they never let the
    // number reader run on into the next line.
    if (std::isspace(c)) {
      sb->sbumpc();
      continue;
    }
    int id = 0;
    if (!(in >> id)) {
      KtPushError("Error reading body id for muscle.");
      return;
    }
    bodyIds.append(id);
  }
}

void KaMuscle::write(std::ostream& out) const {
  out << "m " << materialId << " ";
  // The name ends at the line end, so one inside it is written as a blank.
  if (!name.isNull()) KaWriteOneLine(out, name);
  out << std::endl;
  out.setf(std::ios::fixed, std::ios::floatfield);
  for (KtListReadCursor<int> c(&bodyIds); !c.atEnd(); c.next()) out << "  " << c.item();
  out << std::endl;
}
