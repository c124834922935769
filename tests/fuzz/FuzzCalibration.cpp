// Calibration file: read, write, read again and write again gives the same text.
#include <sstream>

#include "defs/KhCalibrationFileData.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, size_t size) {
  fuzzClearMessages();
  std::istringstream in(fuzzText(data, size));
  KhCalibrationFileData first;
  // Input the reader rejects, or a writer that refuses the data, ends the run without a finding.
  if (!KhReadCalibrationFile(first, in) || fuzzHasError()) return 0;
  std::ostringstream out;
  if (!KhWriteCalibrationFile(first, out) || fuzzHasError()) return 0;
  std::istringstream again(out.str());
  KhCalibrationFileData second;
  fuzzCheck(KhReadCalibrationFile(second, again) && !fuzzHasError(), "written calibration does not read", out.str());
  std::ostringstream out2;
  KhWriteCalibrationFile(second, out2);
  // A second write must give the same text as the first, so the text form is stable across a read.
  fuzzCheck(out.str() == out2.str(), "calibration read back writes differently", out.str() + "\n---\n" + out2.str());
  for (int k = 0; k < KhCalibrationFileData::kNumDLT; ++k) {
    // Both sides must hold at least one entry per camera in each DLT set, so cameraDLT has data to
    // fetch.
    fuzzCheck(first.dlt[k].count() >= first.numCameras && second.dlt[k].count() >= first.numCameras, "camera count");
    for (int i = 0; i < first.numCameras; ++i) {
      KtDArray<float> a, b;
      first.cameraDLT(a, i);
      second.cameraDLT(b, i);
      for (int j = 0; j < a.count() && j < b.count(); ++j)
        fuzzCheck(a[j] == b[j] || (a[j] != a[j] && b[j] != b[j]), "DLT coefficient read back differs", out.str());
    }
  }
  return 0;
}
