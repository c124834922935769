#pragma once
// KhPDDInclude is one INCLUDE record of a problem definition: the file to merge in,
// the suffix its body names get, the offset added to its body ids, and the offset
// of its system variable references (-1: its variables are appended instead).
// A plain value; it never opens the file.

#include "base/KtStr.h"

struct KhPDDInclude {
  KtStr fileName;
  KtStr suffix;
  int bodyIdOffset = 0;
  int sysVarIdOffset = -1;
};
