#pragma once
// The combined file: one plain text file carrying a complete animated model,
// its parts one after the other with a line "END:" between two: the
// version-2 model text, the graphic mapping file text, the motion body in the
// motion's own format (no motion header line) and, only when the scaling
// holds a body-scaling table of a size other than 0 or an include record, the
// graphic scaling file text. Each part is written by its own writer.
//
// A failing part pushes its writer's messages and then its own ("Unable to
// write model.", "Unable to write mapping.", "Unable to write motion.",
// "Unable to write scaling."), and writing stops there. The file is replaced
// only when every part, every write and the close succeeded; a failed save
// leaves the old file (or none) as it was.

#include <iosfwd>

#include "base/KtStr.h"

class KaModelText;
class KaMotion;
class KaScaling;
class KaUnlockedMapping;

// Writes the parts to the stream, stopping at the first one that fails or
// leaves the stream failed. True when all were written.
bool KaWriteCombinedFile(std::ostream& out, const KaModelText& model, const KaUnlockedMapping& mapping,
                         const KaMotion& motion, const KaScaling& scaling);
// Saves the combined file. Failures are on the message stack: KtCheckWritable's
// messages, "Unable to create \"%s\"." when the file cannot be opened, a
// part's message, or "Unable to write \"%s\"." when the close fails.
void KaSaveCombinedFile(const KtStr& fileName, const KaModelText& model, const KaUnlockedMapping& mapping,
                        const KaMotion& motion, const KaScaling& scaling);
