// The version-2 model text writer: one item per line, two blanks of
// indentation per level, numbers in the stream's own notation and precision
// (general, six significant digits on a fresh stream), with the digits that
// read back as the same float wherever those are too few.

#include <cctype>
#include <charconv>
#include <cmath>
#include <ostream>
#include <set>
#include <string>

#include "base/KtDataFileHeader.h"
#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "modelfile/KaModel.h"
#include "modelfile/KaModelText.h"

namespace {

// ---- output ----

std::ostream& number(std::ostream& out, float v) { return KtWriteFloatExact(out, v); }

// The lines of a list, each built in memory with the numbers in the stream's
// notation and precision (as KtWriteFloatExact writes them) and written at
// once: a million points should not cost ten million stream insertions.
class ListLines {
public:
  // Captures the stream's floatfield bits and precision once, so every number on every line of
  // this list uses the settings the stream had when the list began. The indent pointer is kept as
  // given and must outlive the object.
  ListLines(std::ostream& out, const char* indent)
      : out_(out), indent_(indent), field_(out.flags() & std::ios::floatfield), precision_(int(out.precision())) {}

  // Appends one float after its separator, formatted by KtExactFloatText with the captured
  // notation and precision.
  ListLines& number(float v) {
    separate();
    line_ += KtExactFloatText(v, field_, precision_);
    return *this;
  }
  // Appends x, y and z in that order, one blank apart. Chaining lets one line hold two points, as
  // the bone lines do.
  ListLines& point(const KtPoint& p) { return number(p.x).number(p.y).number(p.z); }
  // std::to_chars writes into a 16-byte buffer, which is enough for any 32-bit int with its sign
  // (at most 11 characters). Only the characters it actually wrote are appended.
  ListLines& integer(int v) {
    separate();
    char text[16];
    line_.append(text, std::to_chars(text, text + sizeof text, v).ptr);
    return *this;
  }
  ListLines& pair(int vertex, int texture) {
    integer(vertex);
    line_ += '/';
    started_ = false;
    return integer(texture);
  }
  // Writes the line; false, after "Unable to write file.", when the stream failed.
  bool end() {
    // The newline goes into the buffer, so the whole line from indent to newline reaches the
    // stream in one write call.
    line_ += '\n';
    out_.write(line_.data(), std::streamsize(line_.size()));
    // Clearing the buffer and resetting started_ readies the object for the next line, whose first
    // item gets the indent again.
    line_.clear();
    started_ = false;
    // fail() is tested after every line, so a list stops at the first line the stream rejects.
    if (!out_.fail()) return true;
    KtPushError("Unable to write file.");
    return false;
  }

private:
  // The first item of a line is preceded by the indent and every later item by one blank. Example:
  // with indent "    " and the point (1, 2, 3), the line becomes "    1 2 3".
  void separate() {
    line_ += started_ ? " " : indent_;
    started_ = true;
  }

  std::ostream& out_;
  const char* indent_;
  // The notation bits (fixed, scientific, both or neither) as they were when the object was built.
  std::ios::fmtflags field_;
  int precision_;
  std::string line_;
  // Whether the current line already holds an item, which decides between indent and blank.
  bool started_ = false;
};

// Writes the three coordinates straight to the stream, one blank apart, with no indent and no
// newline; the caller writes the text around them.
std::ostream& point(std::ostream& out, const KtPoint& p) {
  number(out, p.x) << ' ';
  number(out, p.y) << ' ';
  return number(out, p.z);
}

// File names keep the data directory as a reference to its variable.
KtStr writtenFileName(const KtStr& name) { return KtSubstituteEnvVar(name, KtDataDirVarName().chars()); }

// True, after pushing the message, when the stream has failed.
bool failed(std::ostream& out, const char* message = "Unable to write file.") {
  // fail() is true on failbit or badbit, so a stream that had already failed before this record
  // also reports here.
  if (!out.fail()) return false;
  KtPushError("%s", message);
  return true;
}

// The indices of one element, separated by one blank.
void writeIndexList(ListLines& line, const KtDArray<int>& indices) {
  // Every index goes through ListLines::integer, so the first one gets the line's indent and each
  // later one a blank.
  for (int index : indices) line.integer(index);
}

// The vertex/texture pairs of one element, separated by one blank.
void writeTexturedIndexList(ListLines& line, const KtDArray<KaMDTVertexIndex>& pairs) {
  for (const KaMDTVertexIndex& p : pairs) line.pair(p.vertexIndex, p.textureIndex);
}

// One element block of a material group: a line per element.
template <class T, class WriteLine>
bool writeElements(std::ostream& out, const char* keyword, const KtList<KtDArray<T>>& elements, WriteLine writeLine) {
  // An empty list writes no block at all, not even an empty pair of braces.
  if (elements.count() == 0) return true;
  out << "    " << keyword << " {\n";
  // Six blanks: each element line sits one level inside the keyword block, which is itself at
  // four.
  ListLines line(out, "      ");
  for (KtListReadCursor<KtDArray<T>> c(&elements); !c.atEnd(); c.next()) {
    writeLine(line, c.item());
    // Stops at the first line that fails to write; end() has already pushed the message.
    if (!line.end()) return false;
  }
  out << "    }\n";
  return true;
}

// The indent is "" for top-level includes and two blanks from KaMDInclude::write. The file name
// goes through writtenFileName, so a path in the data directory is written as a reference to its
// variable. The stream state is not tested here; callers test it.
void writeInclude(std::ostream& out, const KaMDInclude& include, const char* indent) {
  out << indent << "INCLUDE {\n";
  out << indent << "  FILE_NAME: " << writtenFileName(include.fileName) << '\n';
  out << indent << "  BODY_ID_OFFSET: " << include.bodyIdOffset << '\n';
  out << indent << "  BODY_NAME_SUFFIX: " << include.bodyNameSuffix << '\n';
  out << indent << "}\n";
}

// An unset color writes no line. A set one is written as "  KEYWORD: r g b".
void writeColor(std::ostream& out, const char* keyword, const KtOptional<KtFColor>& color) {
  const KtFColor* c = color.constValue();
  if (!c) return;
  out << "  " << keyword << ": ";
  number(out, c->r) << ' ';
  number(out, c->g) << ' ';
  number(out, c->b) << '\n';
}

// ---- what reads back ----

enum class NameKind {
  kName,      // a one-line name without blanks
  kBodyName,  // letters, digits and punctuation only
  kListName,  // a line of its own in a list block
  kText,      // a one-line value
};

// The text must first pass KtTaggedValueWritable and then the character rules of its kind. Body
// names allow only letters, digits and punctuation, and every kind except kText rejects
// whitespace. Example: "arm 1" fails as kName but passes as kText, while "arm-1" passes as
// kBodyName.
bool nameReadsBack(const KtStr& v, NameKind kind) {
  if (!KtTaggedValueWritable(v)) return false;
  for (int i = 0; i < v.length(); ++i) {
    // The value is cast to unsigned char because passing a negative char to the <cctype> functions
    // is undefined.
    unsigned char c = static_cast<unsigned char>(v[i]);
    if (kind == NameKind::kBodyName && !isalnum(c) && !ispunct(c)) return false;
    if (kind != NameKind::kText && isspace(c)) return false;
  }
  // A list line that is empty or starts a comment is skipped by the reader.
  return kind != NameKind::kListName || (v.length() > 0 && v[0] != '#');
}

// Builds the prefix for error messages. A null name gives just the kind, e.g. BODY; otherwise the
// quoted name follows, e.g. BODY "arm".
KtStr label(const char* kind, const KtStr& name) {
  if (name.isNull()) return kind;
  return KtStr(kind) + " \"" + KtQuoteForMessage(name) + "\"";
}

// A null value is reported as missing and any other value failing nameReadsBack as unreadable.
// Exactly one message is pushed when the check fails.
bool checkName(const KtStr& record, const char* keyword, const KtStr& value, NameKind kind = NameKind::kName) {
  if (value.isNull()) {
    KtPushError("%s: %s is missing.", record.chars(), keyword);
    return false;
  }
  if (!nameReadsBack(value, kind)) {
    KtPushError("%s: %s \"%s\" cannot be read back.", record.chars(), keyword, KtQuoteForMessage(value).chars());
    return false;
  }
  return true;
}

bool checkNumber(const KtStr& record, const char* keyword, float v) {
  // NaN and both infinities fail std::isfinite and are rejected.
  if (std::isfinite(v)) return true;
  KtPushError("%s: a %s value is not a finite number.", record.chars(), keyword);
  return false;
}

// The && chain stops at the first bad coordinate, so at most one message is pushed per point.
bool checkPoint(const KtStr& record, const char* keyword, const KtPoint& p) {
  return checkNumber(record, keyword, p.x) && checkNumber(record, keyword, p.y) && checkNumber(record, keyword, p.z);
}

// An unset color passes; a set one must have three finite channels.
bool checkColor(const KtStr& record, const char* keyword, const KtOptional<KtFColor>& color) {
  const KtFColor* c = color.constValue();
  return !c || (checkNumber(record, keyword, c->r) && checkNumber(record, keyword, c->g) &&
                checkNumber(record, keyword, c->b));
}

// The unit must be one of the two given words, compared without regard to case, so "meters" is
// accepted for LENGTH. A null unit gets the "missing" message and any other word the "cannot be
// read back" message.
bool checkUnit(const char* keyword, const KtStr& unit, const char* a, const char* b) {
  if (!unit.isNull() && (unit.compareNoCase(a) == 0 || unit.compareNoCase(b) == 0)) return true;
  if (unit.isNull())
    KtPushError("UNITS: %s is missing.", keyword);
  else
    KtPushError("UNITS: %s \"%s\" cannot be read back.", keyword, KtQuoteForMessage(unit).chars());
  return false;
}

// Body names use the stricter kBodyName rule, while parent names use only kName. Both the
// translation and the rotation must be finite.
bool checkBody(const KaMDBody& b) {
  KtStr record = label("BODY", b.name);
  return checkName(record, "NAME", b.name, NameKind::kBodyName) && checkName(record, "PARENT_NAME", b.parentName) &&
         checkPoint(record, "TRANSLATION", b.coordinateSystem.translation) &&
         checkPoint(record, "ROTATION", b.coordinateSystem.rotation);
}

bool checkMaterial(const KaMDMaterial& m) {
  KtStr record = label("MATERIAL", m.name);
  if (!checkName(record, "NAME", m.name) || !checkColor(record, "EMISSION", m.emission) ||
      !checkColor(record, "AMBIENT", m.ambient) || !checkColor(record, "DIFFUSE", m.diffuse) ||
      !checkColor(record, "SPECULAR", m.specular))
    return false;
  if (m.shininess.isSet() && !checkNumber(record, "SHININESS", *m.shininess.constValue())) return false;
  if (m.alpha.isSet() && !checkNumber(record, "ALPHA", *m.alpha.constValue())) return false;
  // Texture names are checked as they will be written, after writtenFileName substitutes the data
  // directory variable. A null name is passed through unchanged so that checkName reports it as
  // missing.
  for (const KaMDTexture& t : m.textures)
    if (!checkName(KtStr("TEXTURE of ") + record, "NAME", t.name.isNull() ? t.name : writtenFileName(t.name)))
      return false;
  return true;
}

bool checkSliderGroup(const KaMDSliderGroup& g) {
  KtStr record = label("SLIDER_GROUP", g.name);
  if (!checkName(record, "NAME", g.name)) return false;
  // Each slider becomes one line of the SLIDERS block, so kListName also rejects names that are
  // empty or start with '#'.
  for (const KtStr& s : g.sliders)
    if (!checkName(record, "SLIDERS", s, NameKind::kListName)) return false;
  return true;
}

bool checkVertexGroup(const KaMDVertexGroup& v) {
  KtStr record = label("VERTICES", v.name);
  // The vertex group name is optional; only a name that is present must read back.
  if (!v.name.isNull() && !checkName(record, "NAME", v.name)) return false;
  for (const KtPoint& p : v.coordinates)
    if (!checkPoint(record, "COORDINATES", p)) return false;
  for (KtListReadCursor<KaMDVEffects*> e(&v.effects); !e.atEnd(); e.next()) {
    // Null effect entries are skipped here, just as the writers skip them.
    if (!e.item()) continue;
    for (KtListReadCursor<KaMDFlexVEffects*> f(&e.item()->flexEffects); !f.atEnd(); f.next()) {
      if (!f.item()) continue;
      KtStr flex = KtStr("FLEX of ") + record;
      if (!checkName(flex, "BODY", f.item()->body)) return false;
      for (const KaMDFlexVEffects::Weight& w : f.item()->weights)
        if (!checkNumber(flex, "WEIGHTS", w.weight)) return false;
    }
    for (KtListReadCursor<KaMDBlendVEffects*> b(&e.item()->blendEffects); !b.atEnd(); b.next()) {
      if (!b.item()) continue;
      KtStr blend = KtStr("BLEND of ") + record;
      if (!checkName(blend, "SLIDER_GROUP", b.item()->sliderGroup) ||
          !checkName(blend, "SLIDER_NAME", b.item()->sliderName))
        return false;
      for (const KaMDBlendVEffects::Vector& vec : b.item()->vectors)
        if (!checkPoint(blend, "VECTORS", KtPoint(vec.x, vec.y, vec.z))) return false;
    }
  }
  return true;
}

// withBones decides whether bone points are checked, matching KaMDMaterialGroup::write, which
// writes BONES only when withBones is true.
bool checkGeometryRecord(const KaMDGeometry& g, bool withBones) {
  KtStr record = g.body.isNull() ? KtStr("GEOMETRY") : KtStr("GEOMETRY for body \"") + KtQuoteForMessage(g.body) + "\"";
  if (!checkName(record, "BODY", g.body)) return false;
  if (!g.vertices.isNull() && !checkName(record, "VERTICES", g.vertices)) return false;
  for (const KaTextureCoords& t : g.textureCoords)
    if (!checkNumber(record, "TEXTURE_COORDINATES", t.s) || !checkNumber(record, "TEXTURE_COORDINATES", t.t))
      return false;
  for (KtListReadCursor<KaMDMaterialGroup*> c(&g.materialGroups); !c.atEnd(); c.next()) {
    const KaMDMaterialGroup* m = c.item();
    // This is the same filter KaMDGeometry::write applies, so only the groups that will be written
    // are checked.
    if (!m || (!withBones && !m->hasFaces())) continue;
    if (!checkName(record, "MATERIAL", m->material)) return false;
    if (!withBones) continue;
    for (KtListReadCursor<KaMDBone> b(&m->bones); !b.atEnd(); b.next())
      if (!checkPoint(record, "BONES", b.item().start) || !checkPoint(record, "BONES", b.item().end)) return false;
  }
  return true;
}

// Each record's section; the first failure pushes `failure` on top.
template <class T>
bool writeRecords(std::ostream& out, const KtList<T*>& list, const char* failure) {
  // Null records are skipped. A failing record's write pushes its own message first, and `failure`
  // is pushed on top of it.
  for (KtListReadCursor<T*> c(&list); !c.atEnd(); c.next()) {
    if (c.item() && !c.item()->write(out)) {
      KtPushError("%s", failure);
      return false;
    }
  }
  return true;
}

template <class T, class Check>
bool checkRecords(const KtList<T*>& list, Check check) {
  // Null entries are skipped, and the loop stops at the first record the check rejects.
  for (KtListReadCursor<T*> c(&list); !c.atEnd(); c.next())
    if (c.item() && !check(*c.item())) return false;
  return true;
}

}  // namespace

// ---- record writers ----

bool KaMDCoordSystem::write(std::ostream& out) const {
  // Index 0 maps to "" so the table can be indexed by the codes 1 to 3 directly; the test below
  // skips any other code.
  static const char* const kAxes[4] = {"", " X", " Y", " Z"};
  out << "  COORDINATE_SYSTEM {\n    TRANSLATION: ";
  point(out, translation) << "\n    ROTATION: ";
  point(out, rotation);
  if (failed(out, "Error writing file.")) return false;
  // Each valid code appends an axis to the ROTATION line. Example: codes {3, 1, 2} add " Z X Y"
  // after the three angles.
  for (int code : rotationOrder)
    if (code >= 1 && code <= 3) out << kAxes[code];
  out << "\n  }\n";
  return !failed(out, "Error writing file.");
}

bool KaMDBody::write(std::ostream& out) const {
  out << "BODY {\n  NAME: " << name << '\n';
  // The ID line is written only when an id is set.
  if (const int* value = id.constValue()) out << "  ID: " << *value << '\n';
  if (failed(out)) return false;
  // The coordinate system pushes its own message first, and this one goes on top.
  if (!coordinateSystem.write(out)) {
    KtPushError("Unable to write COORDINATE_SYSTEM section.");
    return false;
  }
  out << "  PARENT_NAME: " << parentName << "\n}\n";
  return !failed(out);
}

bool KaMDTexture::write(std::ostream& out) const {
  out << "  TEXTURE {\n    NAME: " << writtenFileName(name) << '\n';
  // A unit of zero or less writes no UNIT line, and a type other than 1 or 2 writes no TYPE line.
  if (unit > 0) out << "    UNIT: " << unit << '\n';
  if (type == 1) out << "    TYPE: 2D_ENV\n";
  if (type == 2) out << "    TYPE: CUBE_ENV\n";
  out << "  }\n";
  return !out.fail();
}

bool KaMDMaterial::write(std::ostream& out) const {
  out << "MATERIAL {\n  NAME: " << name << '\n';
  writeColor(out, "EMISSION", emission);
  writeColor(out, "AMBIENT", ambient);
  writeColor(out, "DIFFUSE", diffuse);
  writeColor(out, "SPECULAR", specular);
  // The label is inserted first, as part of the argument expression, and then number writes the
  // value after it.
  if (const float* v = shininess.constValue()) number(out << "  SHININESS: ", *v) << '\n';
  if (const float* v = alpha.constValue()) number(out << "  ALPHA: ", *v) << '\n';
  for (const KaMDTexture& t : textures) t.write(out);
  out << "}\n";
  return !failed(out);
}

bool KaMDSliderGroup::write(std::ostream& out) const {
  out << "SLIDER_GROUP {\n  NAME: " << name << "\n  SLIDERS {\n";
  // Each slider is written on its own line at four blanks, which is why checkSliderGroup uses the
  // kListName rule.
  for (const KtStr& s : sliders) out << "    " << s << '\n';
  out << "  }\n}\n";
  return !failed(out);
}

bool KaMDBlendVEffects::write(std::ostream& out) const {
  out << "    BLEND {\n      SLIDER_GROUP: " << sliderGroup << "\n      SLIDER_NAME: " << sliderName
      << "\n      VECTORS {\n";
  ListLines line(out, "        ");
  // Each vector line is "x y z index"; the coordinates come first and the vertex index last.
  for (const Vector& v : vectors)
    if (!line.point(KtPoint(v.x, v.y, v.z)).integer(v.vertexIndex).end()) return false;
  out << "      }\n    }\n";
  return !failed(out);
}

bool KaMDFlexVEffects::write(std::ostream& out) const {
  out << "    FLEX {\n      BODY: " << body << "\n      WEIGHTS {\n";
  ListLines line(out, "        ");
  for (const Weight& w : weights)
    if (!line.number(w.weight).integer(w.vertexIndex).end()) return false;
  out << "      }\n    }\n";
  return !failed(out);
}

bool KaMDVEffects::write(std::ostream& out) const {
  // All BLEND blocks are written before all FLEX blocks, each with its own error message.
  for (KtListReadCursor<KaMDBlendVEffects*> c(&blendEffects); !c.atEnd(); c.next()) {
    if (c.item() && !c.item()->write(out)) {
      KtPushError("Unable to write BLEND effect.");
      return false;
    }
  }
  for (KtListReadCursor<KaMDFlexVEffects*> c(&flexEffects); !c.atEnd(); c.next()) {
    if (c.item() && !c.item()->write(out)) {
      KtPushError("Unable to write FLEX effect.");
      return false;
    }
  }
  return true;
}

bool KaMDVertexGroup::write(std::ostream& out) const {
  out << "VERTICES {\n";
  if (!name.isNull()) out << "  NAME: " << name << '\n';
  // An empty coordinate list writes no COORDINATES block at all.
  if (coordinates.count() > 0) {
    out << "  COORDINATES {\n";
    ListLines line(out, "    ");
    for (const KtPoint& p : coordinates)
      if (!line.point(p).end()) return false;
    out << "  }\n";
  }
  if (effects.count() > 0) {
    // Every effects record shares one EFFECTS block.
    out << "  EFFECTS {\n";
    for (KtListReadCursor<KaMDVEffects*> c(&effects); !c.atEnd(); c.next()) {
      if (c.item() && !c.item()->write(out)) {
        KtPushError("Unable to write EFFECTS section.");
        return false;
      }
    }
    out << "  }\n";
  }
  out << "}\n";
  return !failed(out);
}

bool KaMDMaterialGroup::write(std::ostream& out, bool withBones) const {
  out << "  MATERIAL_GROUP {\n    MATERIAL: " << material << '\n';
  // BONES are written only with bones and only when there are any. Each bone line holds six
  // numbers: the start point, then the end point.
  if (withBones && bones.count() > 0) {
    out << "    BONES {\n";
    ListLines line(out, "      ");
    for (KtListReadCursor<KaMDBone> c(&bones); !c.atEnd(); c.next())
      if (!line.point(c.item().start).point(c.item().end).end()) return false;
    out << "    }\n";
  }
  // Checked before the element blocks, so a failure in the header lines is reported before any
  // more output is written.
  if (failed(out)) return false;
  // The four element blocks are written in this fixed order, and writeElements leaves out the
  // empty ones.
  if (!writeElements(out, "POLYGONS", polygons, writeIndexList) ||
      !writeElements(out, "TEXTURED_POLYGONS", texturedPolygons, writeTexturedIndexList) ||
      !writeElements(out, "TRIANGLE_STRIPS", triangleStrips, writeIndexList) ||
      !writeElements(out, "TEXTURED_TRIANGLE_STRIPS", texturedTriangleStrips, writeTexturedIndexList))
    return false;
  out << "  }\n";
  return !failed(out);
}

bool KaMDGeometry::write(std::ostream& out, bool withBones) const {
  out << "GEOMETRY {\n  BODY: " << body << '\n';
  // The VERTICES reference is written only when it is named.
  if (!vertices.isNull()) out << "  VERTICES: " << vertices << '\n';
  if (failed(out)) return false;
  if (textureCoords.count() > 0) {
    out << "  TEXTURE_COORDINATES {\n";
    ListLines line(out, "    ");
    // Each texture coordinate line is "s t".
    for (const KaTextureCoords& t : textureCoords)
      if (!line.number(t.s).number(t.t).end()) return false;
    out << "  }\n";
  }
  for (KtListReadCursor<KaMDMaterialGroup*> c(&materialGroups); !c.atEnd(); c.next()) {
    const KaMDMaterialGroup* group = c.item();
    // Null groups are left out, and so are groups without faces when bones are not written.
    if (!group || (!withBones && !group->hasFaces())) continue;
    if (!group->write(out, withBones)) {
      KtPushError("Unable to write MATERIAL_GROUP section.");
      return false;
    }
  }
  out << "}\n";
  return !failed(out);
}

bool KaMDInclude::write(std::ostream& out) const {
  writeInclude(out, *this, "  ");
  return !out.fail();
}

// ---- the whole text ----

namespace {

// Names the reader requires to be unique; false after the reader's own
// message for the first repeat.
template <class T>
bool uniqueNames(const KtList<T*>& records, const char* message) {
  // The set holds each name seen so far; insert's second member is false for a repeat. Null names
  // are not counted. `message` is a format string with one %s for the name.
  std::set<KtStr> names;
  for (KtListReadCursor<T*> c(&records); !c.atEnd(); c.next()) {
    if (!c.item() || c.item()->name.isNull()) continue;
    if (!names.insert(c.item()->name).second) {
      KtPushError(message, KtQuoteForMessage(c.item()->name).chars());
      return false;
    }
  }
  return true;
}

}  // namespace

bool KaModelText::checkWritable() const {
  // Runs before any output, so a model the reader would reject leaves the stream untouched. The
  // checks run in writing order and stop at the first failure, each failure pushing one message.
  // External bodies or materials are not written, so their records and name uniqueness are not
  // checked.
  bool withBones = !bodiesExternal;
  return checkNumber("UNITS", "LENGTH", lengthScale) && checkUnit("LENGTH", lengthUnit, "INCHES", "METERS") &&
         checkNumber("UNITS", "ANGLE", angleScale) && checkUnit("ANGLE", angleUnit, "DEGREES", "RADIANS") &&
         (bodiesExternal || checkRecords(bodies, checkBody)) &&
         (materialsExternal || checkRecords(materials, checkMaterial)) &&
         checkRecords(sliderGroups, checkSliderGroup) && checkRecords(vertexGroups, checkVertexGroup) &&
         checkRecords(geometry,
                      [&](const KaMDGeometry& g) {
                        // Mirrors the filter in writeVerticesAndGeometry: with external bodies,
                        // geometry without faces is not written and so is not checked.
                        return (!bodiesExternal || g.hasFaces()) ? checkGeometryRecord(g, withBones) : true;
                      }) &&
         checkRecords(includes, [](const KaMDInclude& i) {
           KtStr record = label("INCLUDE", i.fileName);
           // Include file names and suffixes may contain blanks (kText), because each takes the
           // rest of its line.
           return checkName(record, "FILE_NAME", i.fileName.isNull() ? i.fileName : writtenFileName(i.fileName),
                            NameKind::kText) &&
                  checkName(record, "BODY_NAME_SUFFIX", i.bodyNameSuffix, NameKind::kText);
         }) &&
         // Names the reader requires to be unique.
         (bodiesExternal || uniqueNames(bodies, "Multiple bodies have name \"%s\".")) &&
         (materialsExternal || uniqueNames(materials, "Multiple materials have name \"%s\"."));
}

void KaModelText::writeUnits(std::ostream& out) const {
  // Example: a scale of 1 with the unit INCHES gives the line "  LENGTH: 1 INCHES".
  number(out << "UNITS {\n  LENGTH: ", lengthScale) << ' ' << lengthUnit << '\n';
  number(out << "  ANGLE: ", angleScale) << ' ' << angleUnit << "\n}\n";
}

bool KaModelText::writeVerticesAndGeometry(std::ostream& out) const {
  // Every vertex group is written before any geometry.
  if (!writeRecords(out, vertexGroups, "Unable to write VERTICES section.")) return false;
  // With the bodies elsewhere, only faces are written.
  bool withBones = !bodiesExternal;
  for (KtListReadCursor<KaMDGeometry*> c(&geometry); !c.atEnd(); c.next()) {
    const KaMDGeometry* g = c.item();
    if (!g || (bodiesExternal && !g->hasFaces())) continue;
    if (!g->write(out, withBones)) {
      KtPushError("Unable to write GEOMETRY section.");
      return false;
    }
  }
  return true;
}

bool KaModelText::write(std::ostream& out) const {
  if (!checkWritable()) {
    KtPushError("Unable to write file.");
    return false;
  }
  // The sections follow in this order: header, flag lines, units, bodies, materials, slider
  // groups, vertices, geometry, includes. COMBINE_VERTEX_NORMALS is written only when it is false.
  KtWriteDataFileHeader(out, kFileKind, 2.0f);
  if (failed(out)) return false;
  if (bodiesExternal) out << "BODIES: EXTERNAL\n";
  if (materialsExternal) out << "MATERIALS: EXTERNAL\n";
  if (!combineVertexNormals) out << "COMBINE_VERTEX_NORMALS: false\n";
  writeUnits(out);
  if (failed(out)) return false;

  if (!bodiesExternal && !writeRecords(out, bodies, "Unable to write BODY section.")) return false;
  if (!materialsExternal && !writeRecords(out, materials, "Unable to write MATERIAL section.")) return false;
  if (!writeRecords(out, sliderGroups, "Unable to write SLIDER_GROUP section.")) return false;
  if (!writeVerticesAndGeometry(out)) return false;
  for (KtListReadCursor<KaMDInclude*> c(&includes); !c.atEnd(); c.next()) {
    if (!c.item()) continue;
    writeInclude(out, *c.item(), "");
    if (failed(out)) return false;
  }
  return true;
}

bool KaModelText::save(const char* fileName) const {
  // A null file name becomes "". The stream that KaWriteModelFile provides is handed to write.
  return KaWriteModelFile(fileName ? fileName : "", [this](std::ostream& out) { write(out); });
}
