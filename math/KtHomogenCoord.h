#pragma once
// KtHomogenCoord is the homogeneous point (x, y, z, w), a polymorphic value
// that light positions derive from (w = 0 is a direction). KtHomogenMatrix is a
// 4×4 matrix of four KtHomogenCoord rows; a coordinate is transformed as v · H.
// Neither owns anything. Printing switches the stream to scientific notation,
// clearing its other format flags, and leaves it so.

#include <iosfwd>

class KtHomogenMatrix;

class KtHomogenCoord {
public:
  constexpr KtHomogenCoord() = default;
  constexpr KtHomogenCoord(const KtHomogenCoord&) = default;
  constexpr KtHomogenCoord(float px, float py, float pz, float pw) : x(px), y(py), z(pz), w(pw) {}
  virtual ~KtHomogenCoord() = default;
  KtHomogenCoord& operator=(const KtHomogenCoord&) = default;

  void set(float px, float py, float pz, float pw);
  void set(const float v[4]);
  void get(float out[4]) const;
  // (x, y, z, w) = (x, y, z, w) · H.
  void transformBy(const KtHomogenMatrix& h);

  float x = 0;
  float y = 0;
  float z = 0;
  float w = 0;
};

class KtHomogenMatrix {
public:
  // Four zero rows.
  KtHomogenMatrix() = default;
  // Four zero rows, with 1 on the diagonal unless kind is 1.
  explicit KtHomogenMatrix(int kind);
  KtHomogenMatrix(const KtHomogenCoord& r0, const KtHomogenCoord& r1, const KtHomogenCoord& r2,
                  const KtHomogenCoord& r3);
  KtHomogenMatrix(const KtHomogenMatrix&) = default;
  KtHomogenMatrix& operator=(const KtHomogenMatrix&) = default;
  // The transpose of other.
  static KtHomogenMatrix transposedOf(const KtHomogenMatrix& other);

  // Row r from (or into) the floats 4r to 4r + 3.
  void set(const float v[16]);
  void get(float out[16]) const;

  static const KtHomogenMatrix identity;
  static const KtHomogenMatrix zero;

  KtHomogenCoord rows[4];
};

// Writes x, "  ", y, "  ", z, "  ", w in scientific notation after replacing the
// stream's format flags by the scientific flag alone.
std::ostream& KtPrintHomogenCoord(std::ostream& out, const KtHomogenCoord& v);
// Writes "[" and a line end, each row as "  " and the coordinate and a line end,
// then "]" and a line end.
std::ostream& KtPrintHomogenMatrix(std::ostream& out, const KtHomogenMatrix& h);
