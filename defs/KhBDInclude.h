#pragma once
// KhBDInclude is one INCLUDE record of a body definition: the body definition
// file to merge in and the suffix its body names get. A plain value, as read
// from an INCLUDE block; it never opens the file.

#include "base/KtStr.h"

struct KhBDInclude {
  KtStr fileName;
  KtStr suffix;
};
