#pragma once
// KagLight is the drawable form of a model light (KaLight): its attributes set
// up one fixed-function GL light when it is enabled, scaled by the light's
// intensity. It also reads and writes the light record of the version-1 model
// file ("I", id and on flag, one line per attribute, "0"). The light owns its
// attributes (through KaLight); its registered id is an entry of the
// process-wide light-id list, given back when the light goes.

#include <cstdio>

#include "base/KtList.h"
#include "model/KaLight.h"

class KagLight : public KaLight {
public:
  // Id 0, off, no attributes.
  KagLight() = default;
  // The model light's id, on flag and copies of its attributes.
  explicit KagLight(const KaLight& light) : KaLight(light) {}
  // Also the GL light and the intensity; no registered id.
  KagLight(const KagLight& other);
  KagLight& operator=(const KagLight&) = delete;
  // Gives the registered id back first.
  ~KagLight() override;

  // Sets up GL_LIGHT0 + index from the attributes in list order (colours times
  // the intensity, alpha 1) and enables it; nothing for a light that is off.
  // Requires: index 0 to 7 and attribute kinds 0 to 7; anything else aborts.
  void enable(int index);
  // Removes the registered id from the light-id list; the id becomes 0.
  void releaseId();

  // Writes the record: the head "I   <id>   <on>", a line for each diffuse,
  // ambient, position, spot-direction and spot-light attribute, and "0".
  // Numbers have six decimals, or the digits that read back the same. False
  // when a write fails.
  bool write(FILE* out) const;
  // Reads a record whose letter "I" the caller has consumed, appending the
  // attributes; lines of unknown codes are skipped. False, with "Unable to
  // read light record." on the message stack, at the end of the input or on
  // a line that does not scan before the "0" line.
  bool read(FILE* in);

  // The entry of the light-id list this light holds; 0 for none.
  int registeredId = 0;
  // The GL light it was last enabled as (GL_LIGHT0 + index); -1 before.
  int glLight = -1;
  float intensity = 1.0f;
};

// The registered light ids of the process.
KtList<int>& KagLightIds();
