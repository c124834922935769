#pragma once
// Shared by the reader fuzz targets: the input as a stream, a check that stops
// the run with a message, and a clean message stack for each input.
//
// A target reads the input; when the reader accepts it, the target writes what
// was read, reads that text again and requires the same values (a round trip).
// A reader's error is an accepted outcome, never a finding.

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/KtMessageStack.h"

inline std::string fuzzText(const unsigned char* data, size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

inline bool fuzzHasError() { return KtGlobalMessages().hasError(); }

inline void fuzzClearMessages() { KtGlobalMessages().clear(); }

// Stops the run: what failed, the written text and the messages on the stack.
inline void fuzzCheck(bool ok, const char* what, const std::string& written = std::string()) {
  if (ok) return;
  fprintf(stderr, "round trip failed: %s\n--- written ---\n%s\n--- messages ---\n", what, written.c_str());
  KtFlushMessages();
  abort();
}
