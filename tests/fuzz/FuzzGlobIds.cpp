// Glob id data file: read, write, read again gives the records that were written.
#include <sstream>

#include "defs/KhGlobData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhGlobData first;
  first.read(in);
  if (fuzzHasError()) return 0;
  std::ostringstream out;
  first.write(out);
  std::istringstream again(out.str());
  KhGlobData second;
  second.read(again);
  fuzzCheck(!fuzzHasError(), "written glob ids do not read", out.str());
  // Records without a glob id are not written.
  KhGlobData written;
  for (KtListReadCursor<KhGlobRecord*> c(&first.records()); !c.atEnd(); c.next())
    if (c.item()->hasGlobs()) written.addCopy(*c.item());
  fuzzCheck(written == second, "glob ids read back differ", out.str());
  return 0;
}
