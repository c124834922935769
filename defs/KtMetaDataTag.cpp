/*
 * Implements a tree of named tags, where each tag holds either a text value or child tags,
 * addressed by dotted paths. A path component may end in a 1-based instance number, so "note2" is
 * the second child named "note". Paths are split by components and splitInstance and walked
 * through instance, which uses a name index built lazily once a tag has 16 children. The index is
 * extended on append and dropped on other child changes. read parses the text form recursively
 * through readItems, with one budget for padding instances shared by the whole read. checkWritable
 * verifies that names, values, line lengths and depths will read back before writeChildren,
 * writeSelf and writeValue emit the same form.
 */
#include "defs/KtMetaDataTag.h"

#include <cstdarg>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <istream>
#include <map>
#include <ostream>
#include <string>

#include "base/KtArray.h"
#include "base/KtEnv.h"
#include "base/KtMessageStack.h"
#include "base/KtSStream.h"
#include "base/KtStrUtil.h"
#include "base/KtTaggedText.h"
#include "base/KtTimecode.h"
#include "math/KtPoint.h"

namespace {

const char* tagText(const KtStr& s) { return s.isNull() ? "" : s.chars(); }

// The non-empty components of a dotted path.
KtDArray<KtStr> components(const KtStr& path) {
  KtDArray<KtStr> out;
  const char* s = tagText(path);
  // Runs of dots are skipped, so "a..b." gives "a" and "b", and an empty or all-dot path gives no
  // components.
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
  // An empty list yields an empty, non-null string.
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
  // Every "{" is tried, not only the first: in "a { b {  # x" the first brace is followed by "b"
  // and fails, while the second is followed by blanks and "#" and matches.
  for (int i = 0; s[i]; ++i) {
    if (s[i] != '{') continue;
    int j = i + 1;
    while (s[j] == ' ' || s[j] == '\t') ++j;
    if (s[j] == '\0' || s[j] == '#' || s[j] == '\r') return true;
  }
  return false;
}

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// True when a name line of the text form gives the name back: no ":", "{" or
// line end, no leading "#" (a comment) or "}" (the end of a block), no white
// space at an end (the reader trims it).
bool nameCarried(const KtStr& name) {
  if (name.isNull()) return false;
  if (name.find(':') || name.find('{') || name.find('\n') || name.find('\r')) return false;
  // An empty name has no first character to test and is accepted as it is.
  if (name.length() == 0) return true;
  if (name[0] == '#' || name[0] == '}') return false;
  // A trimmed copy catches blanks at either end: " a" differs from its trimmed form "a" and is
  // refused.
  KtStr trimmed(name);
  trimmed.trimLeft().trimRight();
  return trimmed == name;
}

// True when a block of that name is an instance of the name before its
// number: the name ends in a number of 1 or more after other characters, and
// the file can carry the name before it.
bool numberedBlock(const KtStr& name, KtStr& baseOut, unsigned& indexOut) {
  KtMetaDataTag::splitInstance(name, baseOut, indexOut);
  // For "take3" the base is "take" and the index 2. For "3" or "take0", splitInstance leaves the
  // name whole, so neither counts as numbered.
  return baseOut != name && nameCarried(baseOut);
}

void pushUncarriedName(const KtStr& name) {
  KtPushErrorStr(KtStr("Tag name '") + KtQuoteForMessage(name) +
                 "' holds ':', '{', a line end, a leading '#' or '}' or white space at an end, "
                 "which the file cannot carry.");
}

void pushTooDeep(const KtStr& tag) {
  KtPushError("Tag '%s' is nested more than %d blocks deep.", KtQuoteForMessage(tag).chars(),
              KtMetaDataTag::kMaxDepth);
}

}  // namespace

// ---- writer state ----

KtMetaDataTagWriter::KtMetaDataTagWriter(std::ostream& out, int level) : out_(out), indent_("") {
  // Each level adds one indent step, so level 2 starts the writer two steps in.
  for (int i = 0; i < level; ++i) enter();
}

// ---- life cycle ----

KtMetaDataTag::KtMetaDataTag(const KtMetaDataTag& other) : name_(other.name_), value_(other.value_) {
  copyChildren(other);
}

KtMetaDataTag& KtMetaDataTag::operator=(const KtMetaDataTag& other) {
  if (this == &other) return *this;
  // Copying first keeps the source alive when it is a descendant of this tag, which deleteChildren
  // would otherwise free before it is read.
  KtMetaDataTag copy(other);  // other may live below this tag
  deleteChildren();
  // setName is used rather than a plain assignment so that the parent's name index is dropped.
  // parent_ itself is not taken from other, so the tag keeps its place in its own tree.
  setName(copy.name_);
  value_ = copy.value_;
  copyChildren(copy);
  return *this;
}

KtMetaDataTag::~KtMetaDataTag() { deleteChildren(); }

void KtMetaDataTag::setName(const KtStr& name) {
  name_ = name;
  if (parent_) parent_->dropIndex();
}

void KtMetaDataTag::deleteChildren() {
  children_.clear();
  dropIndex();
}

void KtMetaDataTag::copyChildren(const KtMetaDataTag& source) {
  // The children appended from the source are then pointed at this tag as their parent, and the
  // index is rebuilt on next use.
  children_.appendAll(source.children_);
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next()) c.item().parent_ = this;
  dropIndex();
}

void KtMetaDataTag::clear() {
  // The name is kept; only the value and the children are cleared.
  value_ = KtStr();
  deleteChildren();
}

bool KtMetaDataTag::operator==(const KtMetaDataTag& other) const {
  if (this == &other) return true;
  // Names, values and child counts are compared first, then the children pairwise in list order,
  // so the same tags in another order are unequal.
  if (name_ != other.name_ || value_ != other.value_ || numChildren() != other.numChildren()) return false;
  KtListReadCursor<KtMetaDataTag> a(&children_);
  KtListReadCursor<KtMetaDataTag> b(&other.children_);
  for (; !a.atEnd() && !b.atEnd(); a.next(), b.next())
    if (!(a.item() == b.item())) return false;
  return true;
}

// ---- children ----

const std::vector<KtMetaDataTag*>* KtMetaDataTag::named(const KtStr& name) const {
  // A few children are searched in place.
  const unsigned kIndexedFrom = 16;
  // Null names are never indexed. Below 16 children nullptr is returned, which tells callers to
  // scan the list instead.
  if (name.isNull() || children_.count() < kIndexedFrom) return nullptr;
  // The index maps each name to its children of that name in list order, so position i in a vector
  // is instance i.
  if (!index_) {
    index_.reset(new std::unordered_map<std::string, std::vector<KtMetaDataTag*> >);
    for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next())
      if (!c.item().name_.isNull()) (*index_)[c.item().name_.chars()].push_back(&c.item());
  }
  // A shared empty vector means "indexed, none of that name", unlike nullptr, which means "not
  // indexed".
  static const std::vector<KtMetaDataTag*> none;
  auto found = index_->find(name.chars());
  return found == index_->end() ? &none : &found->second;
}

KtMetaDataTag* KtMetaDataTag::instance(const KtStr& name, unsigned index) const {
  // Instances count from 0 among children with exactly that name, so index 1 is the second.
  if (const std::vector<KtMetaDataTag*>* tags = named(name)) return index < tags->size() ? (*tags)[index] : nullptr;
  unsigned count = 0;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next())
    if (c.item().name_ == name && count++ == index) return &c.item();
  return nullptr;
}

unsigned KtMetaDataTag::countNamed(const KtStr& name) const {
  if (const std::vector<KtMetaDataTag*>* tags = named(name)) return unsigned(tags->size());
  unsigned count = 0;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next())
    if (c.item().name_ == name) ++count;
  return count;
}

KtMetaDataTag* KtMetaDataTag::appendChild(const KtStr& name) {
  KtMetaDataTag* tag = new KtMetaDataTag(name);
  tag->parent_ = this;
  // The list takes the new tag; removeChild and removeTag delete the tags they unlink from it.
  children_.KtDoubleLinkedList::append(tag);
  // An existing index is extended rather than dropped, since the new tag is the last of its name.
  if (index_ && !name.isNull()) (*index_)[name.chars()].push_back(tag);
  return tag;
}

// Does nothing when child is not a direct child; on removal the caller's pointer is set to null.
void KtMetaDataTag::removeChild(KtMetaDataTag*& child) {
  for (KtDLListCursor c(&children_); !c.atEnd(); c.next()) {
    if (c.data() == child) {
      delete static_cast<KtMetaDataTag*>(c.remove());
      dropIndex();
      child = nullptr;
      return;
    }
  }
}

// ---- paths ----

KtStr KtMetaDataTag::parentPath(const KtStr& path) {
  int i = 0;
  // A path with no dot, or whose last dot is its first character, gives "". For example, "a.b.c"
  // gives "a.b".
  if (path.isNull() || !path.findLast('.', &i) || i == 0) return KtStr("");
  return path.left(i);
}

void KtMetaDataTag::splitInstance(const KtStr& component, KtStr& baseOut, unsigned& indexOut) {
  const char* s = tagText(component);
  int length = int(component.isNull() ? 0 : component.length());
  int start = length;
  while (start > 0 && s[start - 1] >= '0' && s[start - 1] <= '9') --start;
  baseOut = component.isNull() ? KtStr("") : component;
  indexOut = 0;
  // A name with no trailing digits, or made only of digits, keeps its whole text as the base, with
  // index 0.
  if (start == length || start == 0) return;
  uint64_t n = 0;
  for (int i = start; i < length; ++i) {
    n = n * 10 + uint64_t(s[i] - '0');
    // Clamping keeps a long digit run from overflowing: "a99999999999" gives index UINT32_MAX - 1.
    if (n > UINT32_MAX) n = UINT32_MAX;
  }
  // A number of 0 ("a0", "a00") is no instance and stays part of the name. "a3" gives base "a" and
  // index 2.
  if (n == 0) return;
  baseOut = component.left(start);
  indexOut = unsigned(n - 1);
}

bool KtMetaDataTag::checkPathNames(const KtStr& path) {
  const char* s = tagText(path);
  // An empty path fails. Each dot and the final end also fail when the component before them is
  // empty, so "a..b", ".a" and "a." are refused.
  bool ok = s[0] != '\0';
  for (int i = 0; ok; ++i) {
    bool start = i == 0 || s[i - 1] == '.';
    char c = s[i];
    if (c == '\0' || c == '.') ok = !start;  // an empty component
    if (c == '\0') break;
    // "#" is refused only at the start of a component, so "a#b" passes while "a.#b" fails.
    if (isspace(static_cast<unsigned char>(c)) || c == ':' || c == '{' || c == '}' || (start && c == '#')) ok = false;
  }
  if (!ok)
    KtPushErrorStr(KtStr("Invalid tag path '") + KtQuoteForMessage(path) +
                   "': a name is empty, holds white space, ':', '{' or '}', or starts with '#'.");
  return ok;
}

KtStr KtMetaDataTag::canonicalValue(const KtStr& value) {
  if (value.isNull()) return value;
  const char* s = value.chars();
  int n = value.length();
  std::string out;
  out.reserve(size_t(n));
  for (int i = 0; i < n; ++i) {
    // A CR LF pair becomes LF and a lone CR becomes LF, so "a", CR, LF, "b", CR, "c" gives
    // "a\nb\nc".
    if (s[i] != '\r') {
      out += s[i];
    } else if (i + 1 >= n || s[i + 1] != '\n') {
      out += '\n';
    }
  }
  KtStr canonical(out.c_str(), unsigned(out.size()));
  // With carriage returns gone and the ends trimmed, valueUncarried can refuse the result only
  // when it is empty or holds a NUL.
  canonical.trimLeft().trimRight();
  return canonical;
}

const char* KtMetaDataTag::valueUncarried(const KtStr& value) {
  // writeValue joins the lines of a value by continuations, which the block
  // scanner copies unseen, and starts on a continuation line where the first
  // line would open a block; so the value line reads back at every depth as
  // at the top, where the reader trims the value and read takes every
  // carriage return for a line end.
  size_t n = value.isNull() ? 0 : size_t(value.length());
  // A null value counts as empty, and the reader skips value lines with empty bodies, so neither
  // would read back.
  if (n == 0) return "is empty";
  const char* s = value.chars();
  // memchr scans the full stored length, so a NUL inside the value is found where a C string scan
  // would stop.
  if (memchr(s, '\0', n)) return "holds a NUL character";
  if (memchr(s, '\r', n)) return "holds a carriage return";
  if (isspace(static_cast<unsigned char>(s[0])) || isspace(static_cast<unsigned char>(s[n - 1])))
    return "starts or ends with white space or a line end";
  return nullptr;
}

KtStr KtMetaDataTag::valueComponent(const KtStr& name, unsigned index) {
  // Null means no value line can name that instance: the name is null, empty or dotted.
  if (name.isNull() || name.length() == 0 || name.find('.')) return KtStr();
  // Instance 0 is written under the bare name, which must not itself read as a numbered instance:
  // "take" passes, but "take3" gives null.
  if (index == 0) {
    KtStr base;
    unsigned at = 0;
    splitInstance(name, base, at);
    return base == name && at == 0 ? name : KtStr();
  }
  // A name ending in a digit cannot take a number: index 1 of "cam2" would write "cam22", which
  // reads back as instance 22 of "cam".
  if (isAsciiDigit(name[name.length() - 1])) return KtStr();
  KtStr component(name);
  // Numbers in the text are 1-based, so index 1 of "note" is written as "note2".
  component.appendf("%u", index + 1);
  return component;
}

const KtMetaDataTag* KtMetaDataTag::findTag(const KtStr& path) const {
  KtDArray<KtStr> parts = components(path);
  // An empty path finds nothing rather than this tag. Each component resolves through instance, so
  // "a.b2" is the second "b" in the first "a".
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

KtMetaDataTag* KtMetaDataTag::findOrCreateTag(const KtStr& path) { return findOrCreate(path, nullptr); }

KtMetaDataTag* KtMetaDataTag::findOrCreate(const KtStr& path, unsigned* createBudget) {
  return findOrCreate(components(path), path, createBudget);
}

KtMetaDataTag* KtMetaDataTag::findOrCreate(const KtDArray<KtStr>& parts, const KtStr& path, unsigned* createBudget) {
  if (parts.isEmpty()) return nullptr;
  // A path with too many components is refused before any lookup.
  if (parts.count() > kMaxDepth) {
    KtPushError("Tag path '%s' has more than %d components.", KtQuoteForMessage(path).chars(), kMaxDepth);
    return nullptr;
  }
  // Check the whole path before anything is created.
  const KtMetaDataTag* existing = this;
  // padding counts the empty instances created ahead of missing ones. Asking for "n4" with one "n"
  // present adds 3 - 1 = 2. Once a step is missing, each later component adds its full index.
  uint64_t padding = 0;
  for (const KtStr& part : parts) {
    KtStr base;
    unsigned index = 0;
    splitInstance(part, base, index);
    const KtMetaDataTag* next = existing ? existing->instance(base, index) : nullptr;
    if (!next) {
      // Only missing instances are limited; an existing one of any number is found.
      if (index >= kMaxInstances) {
        KtPushError("Instance number of tag '%s' exceeds the limit of %u.", KtQuoteForMessage(part).chars(),
                    kMaxInstances);
        return nullptr;
      }
      padding += index - (existing ? existing->countNamed(base) : 0);
    }
    existing = next;
  }
  // With a budget, padding is charged against a count shared by every call that passes it. Without
  // a budget (findOrCreateTag) only kMaxInstances limits it.
  if (createBudget) {
    if (padding > *createBudget) {
      KtPushError("Instance numbers create more than %u empty tags, the last at tag '%s'.", kMaxCreatedInstances,
                  KtQuoteForMessage(path).chars());
      return nullptr;
    }
    *createBudget -= unsigned(padding);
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
      // Appends every missing instance up to index, so all lower instances exist and next is the
      // last one appended.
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
  // All but the last component are resolved. The last is counted by its literal text, so "a.b2"
  // counts children named "b2", not instances of "b".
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

bool KtMetaDataTag::setValue(const KtStr& path, const KtStr& value) { return setValue(path, value, nullptr); }

bool KtMetaDataTag::setValue(const KtStr& path, const KtStr& value, unsigned* createBudget) {
  // A path with no components changes nothing and reports success.
  if (components(path).isEmpty()) return true;
  KtMetaDataTag* tag = findOrCreate(path, createBudget);
  if (!tag) return false;
  // An equal value changes nothing. A null or empty value removes the tag instead, pruning parents
  // it leaves empty.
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
  // A block source replaces the target's children. A value source behaves like setValue, removing
  // the target when the value is empty.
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
  // Unlike setValue, always appends a new child under the last component taken literally; the
  // parent path is found or created first.
  KtStr parent = parentPath(path);
  KtMetaDataTag* container = this;
  KtStr name = path.isNull() ? KtStr("") : path;
  if (parent.length() > 0) {
    name = path.from(parent.length() + 1);
    container = findTag(parent);
    if (!container) container = findOrCreateTag(parent);
    if (!container) return nullptr;
  }
  // A path ending in a dot leaves an empty name, and nothing is added.
  if (name.length() == 0) return nullptr;
  // The container becomes a block, so any value it held is dropped.
  container->value_ = KtStr();
  return container->appendChild(name);
}

void KtMetaDataTag::removeTag(const KtStr& path) {
  // Work on the path without empty components, so that its parent path is right.
  KtStr clean = joined(components(path));
  // Each pass deletes the target from its container, then climbs while the parent has no children
  // left. Removing "a.b.c" where each tag has one child therefore also removes "b" and "a".
  for (;;) {
    KtMetaDataTag* target = findTag(clean);
    KtStr parentName = parentPath(clean);
    KtMetaDataTag* parent = parentName.length() > 0 ? findTag(parentName) : nullptr;
    KtMetaDataTag* container = parent ? parent : this;
    for (KtDLListCursor c(&container->children_); !c.atEnd(); c.next())
      if (target && c.data() == target) delete static_cast<KtMetaDataTag*>(c.remove());
    container->dropIndex();
    if (!parent || parent->numChildren() > 0) return;
    clean = parentName;
  }
}

// ---- reading ----

bool KtMetaDataTag::read(std::istream& in) {
  // One budget is shared by the whole read, nested blocks included, so padding from instance
  // numbers is limited across the file.
  unsigned createBudget = kMaxCreatedInstances;
  return readItems(in, 0, createBudget);
}

bool KtMetaDataTag::readItems(std::istream& in, int depth, unsigned& createBudget) {
  for (;;) {
    KtStr tag;
    KtStr body;
    bool simple = false;
    if (!KtReadTaggedBlock(in, tag, body, &simple)) return false;
    // A scanner failure ends the read with false; reaching the end of the stream ends it with
    // success.
    if (in.eof() || in.fail()) return true;
    if (simple) {
      // Value lines with empty bodies are skipped and add no tag.
      if (body.isNull() || body.length() == 0) continue;
      // Only names that a save gives back, and no deeper than a save can nest.
      KtDArray<KtStr> parts = components(tag);
      for (const KtStr& part : parts) {
        KtStr base;
        unsigned index = 0;
        splitInstance(part, base, index);
        if (!nameCarried(base)) {
          pushUncarriedName(base);
          return false;
        }
      }
      // A dotted name at depth d puts its value d + parts - 1 levels deep, which must not exceed
      // kMaxDepth.
      if (depth + parts.count() - 1 > kMaxDepth) {
        pushTooDeep(tag);
        return false;
      }
      // Values are made canonical before they are stored, and a setValue failure, such as an
      // exhausted budget, ends the read.
      if (!setValue(tag, canonicalValue(body), &createBudget)) return false;
      continue;
    }
    if (!nameCarried(tag)) {
      pushUncarriedName(tag);
      return false;
    }
    if (depth >= kMaxDepth) {
      pushTooDeep(tag);
      return false;
    }
    // A numbered block is that instance of its name, as in a value line, and
    // gets the items of every block that names it; any other is the next
    // instance of its name. Empty blocks are kept: they hold the place of an
    // instance.
    KtMetaDataTag* block = nullptr;
    bool created = true;
    KtStr base;
    unsigned index = 0;
    if (numberedBlock(tag, base, index)) {
      // created records whether this block made the instance, so a failed read removes only tags
      // it added.
      created = !instance(base, index);
      KtDArray<KtStr> parts;
      // The whole block name is one component, so a dot in it is part of the name rather than a
      // path step.
      parts.append(tag);
      block = findOrCreate(parts, tag, &createBudget);
      if (!block) return false;
    } else {
      block = appendChild(tag);
    }
    // A tag with children is a block: its value would hide them.
    value_ = KtStr();
    // The body is read as its own stream one level deeper, with the same budget.
    KtISStream blockIn(tagText(body));
    if (!block->readItems(blockIn, depth + 1, createBudget)) {
      // On failure, a block this read created and left without children is removed. A block that
      // existed before is kept with whatever was read into it.
      if (created && block->numChildren() == 0) removeChild(block);
      return false;
    }
  }
}

// ---- writing ----

namespace {

// Counts the instances of each name among the children of one tag, in order.
class KtInstanceCounter {
public:
  // Returns the count before incrementing it, so the first child of a name gets 0 and the second
  // gets 1.
  unsigned next(const KtStr& name) { return counts_[std::string(tagText(name))]++; }

private:
  std::map<std::string, unsigned> counts_;
};

// True when the longest line written for the tag at that level, with its
// indentation, instance number and continuation marks, fits the reader's line
// limit (with a few characters to spare).
bool lineFits(const KtMetaDataTag& tag, int level) {
  // Two characters of indent per level plus the name and a 16-character margin, plus the value for
  // a value tag: at level 3, a tag "x" with a 10-character value needs 6 + 1 + 16 + 10 = 33.
  size_t length = size_t(2 * level) + size_t(tag.name().length()) + 16;
  if (!tag.isBlock()) length += size_t(tag.value().length());
  return length <= kKtTaggedMaxLineLength;
}

}  // namespace

bool KtMetaDataTag::checkWritable() const { return checkWritable(KtStr(""), 0); }

bool KtMetaDataTag::checkWritable(const KtStr& path, int level) const {
  KtInstanceCounter counter;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next()) {
    const KtMetaDataTag& child = c.item();
    // Counting in the same order as writeChildren makes the name checked here the name that will
    // be written.
    unsigned index = counter.next(child.name_);
    KtStr component = child.isBlock() ? KtStr() : valueComponent(child.name_, index);
    KtStr base;
    unsigned baseIndex = 0;
    KtStr childPath(path);
    if (childPath.length() > 0) childPath.append(".");
    childPath.append(tagText(child.name_));
    // childPath serves only the messages, with the same 1-based numbering as value lines.
    if (index > 0) childPath.appendf("%u", index + 1);
    const char* uncarriedValue = child.isBlock() ? nullptr : valueUncarried(child.value_);
    if (!nameCarried(child.name_)) {
      pushUncarriedName(child.name_);
    } else if (uncarriedValue) {
      KtPushError("The value %s, which the file cannot carry.", uncarriedValue);
    } else if (!lineFits(child, level)) {
      KtPushError("The tag's line would be longer than %zu characters, which the file cannot carry.",
                  kKtTaggedMaxLineLength);
    } else if (!child.isBlock() && component.isNull()) {
      KtPushErrorStr(KtStr("No value line can name instance ") + KtStr().sprintf("%u", index + 1) + " of tag '" +
                     KtQuoteForMessage(child.name_) + "'.");
    } else if (child.isBlock() && numberedBlock(child.name_, base, baseIndex)) {
      KtPushErrorStr(KtStr("A block named '") + KtQuoteForMessage(child.name_) + "' reads back as instance " +
                     KtStr().sprintf("%u", baseIndex + 1) + " of '" + KtQuoteForMessage(base) + "'.");
    } else if (child.isBlock() && level >= kMaxDepth) {
      pushTooDeep(child.name_);
    } else if (!child.isBlock() || child.checkWritable(childPath, level + 1)) {
      continue;
    } else {
      return false;
    }
    // Every failure found directly at this level ends with this message naming the full instance
    // path, after the specific reason.
    KtPushErrorStr(KtStr("Tag '") + KtQuoteForMessage(childPath) + "' cannot be saved so that it reads back.");
    return false;
  }
  return true;
}

void KtMetaDataTag::write(std::ostream& out, const KtStr& indent) const {
  // Indents are two characters per level, so a four-character indent string starts at level 2.
  KtMetaDataTagWriter w(out, indent.isNull() ? 0 : indent.length() / 2);
  writeChildren(w);
}

void KtMetaDataTag::writeChildren(KtMetaDataTagWriter& w) const {
  // A value line names its instance (note2: ...); a block is the next one of its name.
  KtInstanceCounter counter;
  for (KtListReadCursor<KtMetaDataTag> c(&children_); !c.atEnd(); c.next()) {
    const KtMetaDataTag& child = c.item();
    unsigned index = counter.next(child.name_);
    KtStr component = child.isBlock() ? KtStr() : valueComponent(child.name_, index);
    child.writeSelf(w, component.isNull() ? child.name_ : component);
  }
}

// Writes this tag itself under its own name, whereas write writes only its children.
void KtMetaDataTag::writeSelf(std::ostream& out, const KtStr& indent) const {
  KtMetaDataTagWriter w(out, indent.isNull() ? 0 : indent.length() / 2);
  writeSelf(w, name_);
}

void KtMetaDataTag::writeSelf(KtMetaDataTagWriter& w, const KtStr& writtenName) const {
  if (!isBlock()) {
    writeValue(w, writtenName, value_);
    return;
  }
  std::ostream& out = w.out();
  // A block is written as its name and " {", then its children one level in, then "}" back at the
  // block's own level.
  out << w.indent() << tagText(writtenName) << " {\n";
  w.enter();
  writeChildren(w);
  w.leave();
  out << w.indent() << "}\n";
}

void KtMetaDataTag::writeValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& value) {
  std::ostream& out = w.out();
  out << w.indent() << tagText(name) << ": ";
  // Empty lines between others are kept; the reader drops those at the ends.
  KtDArray<KtStr> pieces;
  int lastFilled = -1;
  // Leading empty lines are never kept, and trailing ones are cut below by resizing to the last
  // filled line, so lines "a", "", "b", "" keep "a", "", "b".
  for (KtStr rest(tagText(value)); !rest.isNull();) {
    KtStr line = rest.takeLine();
    if (line.isNull() || (line.length() == 0 && pieces.isEmpty())) continue;
    pieces.append(line);
    if (line.length() > 0) lastFilled = pieces.count() - 1;
  }
  // With no filled line lastFilled is -1 and nothing is kept, so an empty value writes only the
  // name and ": ".
  pieces.resize(lastFilled + 1);
  // The block scanner of the reader passes continuation lines through unseen.
  if (pieces.count() > 0 && readsAsBlockOpening(pieces[0])) out << "\\\n";
  // Each line after the first starts after a backslash line end, so a three-line value spans three
  // text lines.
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
  out << w.indent() << tagText(name) << " {\n";
  w.enter();
  for (KtStr rest(tagText(blockText)); !rest.isNull();) {
    KtStr line = rest.takeLine();
    // Empty lines are dropped. Each other line is written one level in exactly as given, without
    // continuation handling.
    if (!line.isNull() && line.length() > 0) out << w.indent() << line << '\n';
  }
  w.leave();
  out << w.indent() << "}\n";
}

void KtMetaDataTag::writeHexValue(KtMetaDataTagWriter& w, const KtStr& name, uint64_t value, bool prefix) {
  std::ostream& out = w.out();
  {
    // The guard restores the stream's format state when it ends. Digits are lowercase, and the
    // "0x" prefix is written by hand only when asked for.
    KtFormatGuard guard(out);
    out << w.indent() << tagText(name) << ": ";
    if (prefix) out << "0x";
    out.unsetf(std::ios::uppercase | std::ios::showbase);
    out << std::hex << value << '\n';
  }
  // Decimal output is set once more after the guard's scope has closed.
  out << std::dec;
}

void KtMetaDataTag::writePointValue(KtMetaDataTagWriter& w, const KtStr& name, const KtPoint& p) {
  std::ostream& out = w.out();
  KtFormatGuard guard(out);
  // Default float notation with 6 significant digits; the three coordinates are separated by
  // single spaces.
  out.unsetf(std::ios::floatfield);
  out.precision(6);
  out << w.indent() << tagText(name) << ": " << p.x << " " << p.y << " " << p.z << '\n';
}

void KtMetaDataTag::writeTimecodeValue(KtMetaDataTagWriter& w, const KtStr& name, uint32_t packed, bool withRate) {
  KtStr formatted;
  // The formatted timecode goes through writeValue, so it gets the same line handling as any other
  // value.
  KtTimecodeFormatPacked(formatted, packed, withRate);
  writeValue(w, name, formatted);
}

void KtMetaDataTag::writePathValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& path) {
  // The path is written after KtSubstituteEnvVar has applied the data directory variable's name to
  // it.
  writeValue(w, name, KtSubstituteEnvVar(path, KtDataDirVarName().chars()));
}
