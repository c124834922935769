#pragma once
// The marker records of a problem definition. KhPDDFixMarker is the base: a point
// number (id), a weight and the name of the body the point sits on. Real markers add
// a prediction type, double markers a double point number, and artificial markers
// are pairs with a second point id on a second body. Values; the definition owns
// its copies and deletes them through the virtual destructor. A marker names its
// body only; it never checks that the body exists.
//
// KhConcat*Markers fill an empty target table with new copies of two tables'
// markers, each copy's body name followed by its source table's suffix.

#include "base/KtArray.h"
#include "base/KtStr.h"

class KhPDDFixMarker {
public:
  // id -1, weight 0, no body name.
  KhPDDFixMarker() = default;
  KhPDDFixMarker(int id_, float weight_, const KtStr& body_) : id(id_), weight(weight_), body(body_) {}
  KhPDDFixMarker(const KhPDDFixMarker&) = default;
  KhPDDFixMarker& operator=(const KhPDDFixMarker&) = default;
  virtual ~KhPDDFixMarker() = default;

  virtual int isFix() const { return 1; }
  virtual int isReal() const { return 0; }
  virtual int isDouble() const { return 0; }
  virtual int isArtificial() const { return 0; }

  int id = -1;
  float weight = 0;
  KtStr body;
};

class KhPDDRealMarker : public KhPDDFixMarker {
public:
  KhPDDRealMarker() = default;
  KhPDDRealMarker(int id_, float weight_, const KtStr& body_, int predictionType_ = 0)
      : KhPDDFixMarker(id_, weight_, body_), predictionType(predictionType_) {}

  int isFix() const override { return 0; }
  int isReal() const override { return 1; }

  int predictionType = 0;
};

class KhPDDDoubleMarker : public KhPDDFixMarker {
public:
  KhPDDDoubleMarker() = default;
  KhPDDDoubleMarker(int id_, float weight_, const KtStr& body_, int doublePointNumber_ = 0)
      : KhPDDFixMarker(id_, weight_, body_), doublePointNumber(doublePointNumber_) {}

  int isFix() const override { return 0; }
  int isDouble() const override { return 1; }

  int doublePointNumber = 0;
};

class KhPDDArtificialMarker : public KhPDDFixMarker {
public:
  KhPDDArtificialMarker() = default;
  KhPDDArtificialMarker(int id_, int secondId_, float weight_, const KtStr& body_, const KtStr& secondBody_)
      : KhPDDFixMarker(id_, weight_, body_), secondId(secondId_), secondBody(secondBody_) {}

  int isFix() const override { return 0; }
  int isArtificial() const override { return 1; }

  int secondId = -1;
  KtStr secondBody;
};

void KhConcatFixMarkers(KtDArray<KhPDDFixMarker*>& target, const KtDArray<KhPDDFixMarker*>& first,
                        const KtDArray<KhPDDFixMarker*>& second, const KtStr& firstSuffix, const KtStr& secondSuffix);
void KhConcatRealMarkers(KtDArray<KhPDDRealMarker*>& target, const KtDArray<KhPDDRealMarker*>& first,
                         const KtDArray<KhPDDRealMarker*>& second, const KtStr& firstSuffix,
                         const KtStr& secondSuffix);
void KhConcatDoubleMarkers(KtDArray<KhPDDDoubleMarker*>& target, const KtDArray<KhPDDDoubleMarker*>& first,
                           const KtDArray<KhPDDDoubleMarker*>& second, const KtStr& firstSuffix,
                           const KtStr& secondSuffix);
// Both body names of each pair get the suffix.
void KhConcatArtificialMarkers(KtDArray<KhPDDArtificialMarker*>& target,
                               const KtDArray<KhPDDArtificialMarker*>& first,
                               const KtDArray<KhPDDArtificialMarker*>& second, const KtStr& firstSuffix,
                               const KtStr& secondSuffix);

// The text followed by the suffix; a null or empty suffix leaves the text as it is,
// and a null text with a suffix counts as "".
KtStr KhWithSuffix(const KtStr& text, const KtStr& suffix);
