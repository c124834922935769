#include "defs/KtMetaDataTag.h"

#include <cstdarg>
#include <cstdint>
#include <istream>
#include <ostream>

#include "base/KtArray.h"
#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "base/KtTimecode.h"
#include "math/KtPoint.h"

namespace {

const char* text(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// The non-empty components of a dotted path.
KtDArray<KtStr> components(const KtStr& path) {
  KtDArray<KtStr> out;
  const char* s = text(path);
  for (int i = 0; s[i];) {
    if (s[i] == '.') {
      ++i;
      continue;
    }
    int start = i;
    while (s[i] && s[i] != '.') ++i;
    out.append(KtStr(s + start, unsigned(i - start)));
  }
  return out;
}

// The components joined by single dots.
KtStr joined(const KtDArray<KtStr>& parts) {
  KtStr out("");
  for (int i = 0; i < parts.count(); ++i) {
    if (i > 0) out.append(".");
    out.append(parts[i]);
  }
  return out;
}

// True when the reader's block scanner would take the line as the opening of a
// block: some "{" followed only by blanks, up to the end, a comment or a line end.
bool readsAsBlockOpening(const KtStr& line) {
  const char* s = line.chars();
  for (int i = 0; s[i]; ++i) {
    if (s[i] != '{') continue;
    int j = i + 1;
    while (s[j] == ' ' || s[j] == '\t') ++j;
    if (s[j] == '\0' || s[j] == '#' || s[j] == '\r') return true;
  }
  return false;
}

}  // namespace

// ---- writer state ----

KtMetaDataTagWriter::KtMetaDataTagWriter(std::ostream& out, int level) : out_(out), indent_("") {
  for (int i = 0; i < level; ++i) enter();
}

// ---- life cycle ----

KtMetaDataTag::KtMetaDataTag(const KtMetaDataTag& other) : name_(other.name_), value_(other.value_) {
  copyChildren(other);
}

KtMetaDataTag& KtMetaDataTag::operator=(const KtMetaDataTag& other) {
  if (this == &other) return *this;
  KtMetaDataTag copy(other);  // other may live below this tag
  deleteChildren();
  name_ = copy.name_;
  value_ = copy.value_;
  copyChildren(copy);
  return *this;
}

KtMetaDataTag::~KtMetaDataTag() { deleteChildren(); }

void KtMetaDataTag::deleteChildren() { children_.clear(); }

void KtMetaDataTag::copyChildren(const KtMetaDataTag& source) { children_.appendAll(source.children_); }

void KtMetaDataTag::clear() {
  value_ = KtStr();
  deleteChildren();
}

bool KtMetaDataTag::operator==(const KtMetaDataTag& other) const {
  if (this == &other) return true;
  if (name_ != other.name_ || value_ != other.value_ || numChildren() != other.numChildren()) return false;
  KtListReadCursor<KtMetaDataTag> a(&children_);
  KtListReadCursor<KtMetaDataTag> b(&other.children_);
  for (; !a.atEnd() && !b.atEnd(); a.next(), b.next())
    if (!(a.item() == b.item())) return false;
  return true;
}

// ---- children ----

KtMetaDataTag* KtMetaDataTag::instance(const KtStr& name, unsigned index) const {
  unsigned count = 0;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next())
    if (c.item().name_ == name && count++ == index) return &c.item();
  return nullptr;
}

unsigned KtMetaDataTag::countNamed(const KtStr& name) const {
  unsigned count = 0;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next())
    if (c.item().name_ == name) ++count;
  return count;
}

KtMetaDataTag* KtMetaDataTag::appendChild(const KtStr& name) {
  KtMetaDataTag* tag = new KtMetaDataTag(name);
  children_.KtDoubleLinkedList::append(tag);
  return tag;
}

void KtMetaDataTag::removeChild(KtMetaDataTag*& child) {
  for (KtDLListCursor c(&children_); !c.atEnd(); c.next()) {
    if (c.data() == child) {
      delete static_cast<KtMetaDataTag*>(c.remove());
      child = nullptr;
      return;
    }
  }
}

// ---- paths ----

KtStr KtMetaDataTag::parentPath(const KtStr& path) {
  int i = 0;
  if (path.isNull() || !path.findLast('.', &i) || i == 0) return KtStr("");
  return path.left(i);
}

void KtMetaDataTag::splitInstance(const KtStr& component, KtStr& baseOut, unsigned& indexOut) {
  const char* s = text(component);
  int length = int(component.isNull() ? 0 : component.length());
  int start = length;
  while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
  baseOut = component.isNull() ? KtStr("") : component;
  indexOut = 0;
  if (start == length || start == 0) return;
  uint64_t n = 0;
  for (int i = start; i < length; ++i) {
    n = n * 10 + uint64_t(s[i] - '0');
    if (n > UINT32_MAX) n = UINT32_MAX;
  }
  if (n == 0) return;
  baseOut = component.left(start);
  indexOut = unsigned(n - 1);
}

const KtMetaDataTag* KtMetaDataTag::findTag(const KtStr& path) const {
  KtDArray<KtStr> parts = components(path);
  if (parts.isEmpty()) return nullptr;
  const KtMetaDataTag* tag = this;
  for (const KtStr& part : parts) {
    KtStr base;
    unsigned index = 0;
    splitInstance(part, base, index);
    tag = tag->instance(base, index);
    if (!tag) return nullptr;
  }
  return tag;
}

KtMetaDataTag* KtMetaDataTag::findTag(const KtStr& path) {
  return const_cast<KtMetaDataTag*>(static_cast<const KtMetaDataTag*>(this)->findTag(path));
}

KtMetaDataTag* KtMetaDataTag::findOrCreateTag(const KtStr& path) {
  KtDArray<KtStr> parts = components(path);
  if (parts.isEmpty()) return nullptr;
  if (parts.count() > kMaxDepth) {
    KtPushError("Tag path '%s' has more than %d components.", path.chars(), kMaxDepth);
    return nullptr;
  }
  // Check the whole path before anything is created.
  const KtMetaDataTag* existing = this;
  for (const KtStr& part : parts) {
    KtStr base;
    unsigned index = 0;
    splitInstance(part, base, index);
    if (existing) existing = existing->instance(base, index);
    if (!existing && index >= kMaxInstances) {
      KtPushError("Instance number of tag '%s' exceeds the limit of %u.", KtQuoteForMessage(part).chars(),
                  kMaxInstances);
      return nullptr;
    }
  }

  KtMetaDataTag* tag = this;
  for (const KtStr& part : parts) {
    KtStr base;
    unsigned index = 0;
    splitInstance(part, base, index);
    KtMetaDataTag* next = tag->instance(base, index);
    if (!next) {
      // A tag with children is a block: its value would hide them.
      tag->value_ = KtStr();
      for (unsigned n = tag->countNamed(base); n <= index; ++n) next = tag->appendChild(base);
    }
    tag = next;
  }
  return tag;
}

unsigned KtMetaDataTag::numTagInstances(const KtStr& path) const {
  KtDArray<KtStr> parts = components(path);
  if (parts.isEmpty()) return 0;
  const KtMetaDataTag* tag = this;
  for (int i = 0; i + 1 < parts.count(); ++i) {
    KtStr base;
    unsigned index = 0;
    splitInstance(parts[i], base, index);
    tag = tag->instance(base, index);
    if (!tag) return 0;
  }
  return tag->countNamed(parts.last());
}

// ---- editing ----

bool KtMetaDataTag::setValue(const KtStr& path, const KtStr& value) {
  if (components(path).isEmpty()) return true;
  KtMetaDataTag* tag = findOrCreateTag(path);
  if (!tag) return false;
  if (tag->value_ == value) return true;
  if (!value.isNull() && value.length() > 0) {
    tag->value_ = value;
    tag->deleteChildren();
  } else {
    removeTag(path);
  }
  return true;
}

bool KtMetaDataTag::setValueF(const KtStr& path, const char* format, ...) {
  char buffer[1024];
  va_list args;
  va_start(args, format);
  KtVsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return setValue(path, KtStr(buffer));
}

bool KtMetaDataTag::setTag(const KtStr& path, const KtMetaDataTag& source) {
  if (components(path).isEmpty()) return true;
  KtMetaDataTag copy(source);  // the source may be changed or deleted below
  KtMetaDataTag* tag = findOrCreateTag(path);
  if (!tag) return false;
  if (copy.isBlock()) {
    tag->value_ = KtStr();
    tag->deleteChildren();
    tag->copyChildren(copy);
  } else if (tag->value_ != copy.value_) {
    if (copy.value_.length() > 0) {
      tag->value_ = copy.value_;
      tag->deleteChildren();
    } else {
      removeTag(path);
    }
  }
  return true;
}

KtMetaDataTag* KtMetaDataTag::addTag(const KtStr& path) {
  KtStr parent = parentPath(path);
  KtMetaDataTag* container = this;
  KtStr name = path.isNull() ? KtStr("") : path;
  if (parent.length() > 0) {
    name = path.from(parent.length() + 1);
    container = findTag(parent);
    if (!container) container = findOrCreateTag(parent);
    if (!container) return nullptr;
  }
  if (name.length() == 0) return nullptr;
  container->value_ = KtStr();
  return container->appendChild(name);
}

void KtMetaDataTag::removeTag(const KtStr& path) {
  // Work on the path without empty components, so that its parent path is right.
  KtStr clean = joined(components(path));
  for (;;) {
    KtMetaDataTag* target = findTag(clean);
    KtStr parentName = parentPath(clean);
    KtMetaDataTag* parent = parentName.length() > 0 ? findTag(parentName) : nullptr;
    KtMetaDataTag* container = parent ? parent : this;
    for (KtDLListCursor c(&container->children_); !c.atEnd(); c.next())
      if (target && c.data() == target) delete static_cast<KtMetaDataTag*>(c.remove());
    if (!parent || parent->numChildren() > 0) return;
    clean = parentName;
  }
}

// ---- reading ----

bool KtMetaDataTag::read(std::istream& in) { return readItems(in, 0); }

bool KtMetaDataTag::readItems(std::istream& in, int depth) {
  for (;;) {
    KtStr tag;
    KtStr body;
    bool simple = false;
    if (!KtReadTaggedBlock(in, tag, body, &simple)) return false;
    if (in.eof() || in.fail()) return true;
    if (body.isNull() || body.length() == 0) continue;
    if (simple) {
      if (!setValue(tag, body)) return false;
      continue;
    }
    if (depth >= kMaxDepth) {
      KtPushError("Tag '%s' is nested more than %d blocks deep.", KtQuoteForMessage(tag).chars(), kMaxDepth);
      return false;
    }
    KtMetaDataTag* block = new KtMetaDataTag(tag);
    KtISStream blockIn(body.chars());
    bool ok = block->readItems(blockIn, depth + 1);
    if (!block->value_.isNull() || block->numChildren() > 0)
      children_.KtDoubleLinkedList::append(block);
    else
      delete block;
    if (!ok) return false;
  }
}

// ---- writing ----

void KtMetaDataTag::write(std::ostream& out, const KtStr& indent) const {
  KtMetaDataTagWriter w(out, indent.isNull() ? 0 : indent.length() / 2);
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next()) c.item().writeSelf(w);
}

void KtMetaDataTag::writeSelf(std::ostream& out, const KtStr& indent) const {
  KtMetaDataTagWriter w(out, indent.isNull() ? 0 : indent.length() / 2);
  writeSelf(w);
}

void KtMetaDataTag::writeSelf(KtMetaDataTagWriter& w) const {
  if (!isBlock()) {
    writeValue(w, name_, value_);
    return;
  }
  std::ostream& out = w.out();
  out << w.indent() << text(name_) << " {\n";
  w.enter();
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next()) c.item().writeSelf(w);
  w.leave();
  out << w.indent() << "}\n";
}

void KtMetaDataTag::writeValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& value) {
  std::ostream& out = w.out();
  out << w.indent() << text(name) << ": ";
  KtDArray<KtStr> pieces;
  for (KtStr rest(text(value)); !rest.isNull();) {
    KtStr line = rest.takeLine();
    if (!line.isNull() && line.length() > 0) pieces.append(line);
  }
  // The block scanner of the reader passes continuation lines through unseen.
  if (pieces.count() == 1 && readsAsBlockOpening(pieces[0])) out << "\\\n";
  for (int i = 0; i < pieces.count(); ++i) {
    if (i > 0) out << "\\\n";
    out << pieces[i];
  }
  // A final backslash would join the next line; the reader trims the blank.
  if (pieces.count() > 0) {
    const KtStr& last = pieces.last();
    if (last[last.length() - 1] == '\\') out << ' ';
  }
  out << '\n';
}

void KtMetaDataTag::writeTextBlock(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& blockText) {
  std::ostream& out = w.out();
  out << w.indent() << text(name) << " {\n";
  w.enter();
  for (KtStr rest(text(blockText)); !rest.isNull();) {
    KtStr line = rest.takeLine();
    if (!line.isNull() && line.length() > 0) out << w.indent() << line << '\n';
  }
  w.leave();
  out << w.indent() << "}\n";
}

void KtMetaDataTag::writeHexValue(KtMetaDataTagWriter& w, const KtStr& name, uint64_t value, bool prefix) {
  std::ostream& out = w.out();
  {
    KtFormatGuard guard(out);
    out << w.indent() << text(name) << ": ";
    if (prefix) out << "0x";
    out.unsetf(std::ios::uppercase | std::ios::showbase);
    out << std::hex << value << '\n';
  }
  out << std::dec;
}

void KtMetaDataTag::writePointValue(KtMetaDataTagWriter& w, const KtStr& name, const KtPoint& p) {
  std::ostream& out = w.out();
  KtFormatGuard guard(out);
  out.unsetf(std::ios::floatfield);
  out.precision(6);
  out << w.indent() << text(name) << ": " << p.x << " " << p.y << " " << p.z << '\n';
}

void KtMetaDataTag::writeTimecodeValue(KtMetaDataTagWriter& w, const KtStr& name, uint32_t packed, bool withRate) {
  KtStr formatted;
  KtTimecodeFormatPacked(formatted, packed, withRate);
  writeValue(w, name, formatted);
}

void KtMetaDataTag::writePathValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& path) {
  writeValue(w, name, KtSubstituteEnvVar(path, KtDataDirVarName().chars()));
}
