// The combined model, mapping, motion and scaling file.

#include "motion/KaCombinedFile.h"

#include <ios>
#include <ostream>

#include "base/KtFileUtil.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "model/KaScaling.h"
#include "modelfile/KaModelText.h"
#include "motion/KaMotion.h"
#include "motion/KaUnlockedMapping.h"

namespace {

const char* const kSeparator = "END:\n";

bool hasScaling(const KaScaling& scaling) { return scaling.tableSize() != 0 || scaling.includes().count() > 0; }

// Pushes the message unless the part and the stream are fine.
bool checked(bool written, std::ostream& out, const char* message) {
  if (written && out.good()) return true;
  KtPushError("%s", message);
  return false;
}

}  // namespace

bool KaWriteCombinedFile(std::ostream& out, const KaModelText& model, const KaUnlockedMapping& mapping,
                         const KaMotion& motion, const KaScaling& scaling) {
  if (!checked(model.write(out), out, "Unable to write model.")) return false;
  out << kSeparator;
  if (!checked(out.good() && writeMapping(mapping, out), out, "Unable to write mapping.")) return false;
  // The body as a motion file holds it, where the header leaves the stream
  // fixed and left-adjusted.
  out << kSeparator << std::fixed << std::left;
  bool motionWritten =
      out.good() && motion.checkWritable(motion.format()) && motion.writeBody(out, motion.format());
  if (!checked(motionWritten, out, "Unable to write motion.")) return false;
  if (!hasScaling(scaling)) return true;
  out << kSeparator;
  return checked(out.good() && scaling.write(out), out, "Unable to write scaling.");
}

void KaSaveCombinedFile(const KtStr& fileName, const KaModelText& model, const KaUnlockedMapping& mapping,
                        const KaMotion& motion, const KaScaling& scaling) {
  const char* name = fileName.isNull() ? "" : fileName.chars();
  if (!KtCheckWritable(name)) return;
  KtOFStream out(name);
  if (!out.good()) {
    KtPushError("Unable to create \"%s\".", KtEscapeForMessage(name).chars());
    return;
  }
  if (!KaWriteCombinedFile(out, model, mapping, motion, scaling)) {
    // The fail state keeps the old file.
    out.setstate(std::ios::failbit);
    out.closeChecked();
    return;
  }
  if (!out.closeChecked()) KtPushError("Unable to write \"%s\".", KtEscapeForMessage(name).chars());
}
