#pragma once
// KtMetaDataTag is a node of a take meta data tree: a name and either a text
// value (a value tag) or child tags in insertion order (a block tag, whose value
// is null). A tag owns its children and deletes them with itself; copies are
// deep. A root tag has a null name and a null value.
//
// Tags are addressed by dotted paths below a tag: empty components are skipped,
// and a component ending in a number n of 1 or more (after other characters)
// names the n-th sibling of the name without the number (camera2 is the second
// camera; camera0 and 2 are names as they stand). Path operations that create
// tags refuse, with an error and without changing the tree, paths deeper than
// kMaxDepth components or instance numbers above kMaxInstances; nothing else
// reports. Values are kept as they are given; read gives them as the file
// carries them (canonicalValue).
//
// The text form is the tagged text of KtTaggedText.h: "name: value" lines (a
// line break in a value is written as a backslash and the line break; a value
// line names its instance, "note2: x") and "name {" ... "}" blocks (a block
// is the next instance of its name; "cam2 {" names the second cam), two
// blanks of indentation per level. What write writes, read reads back as an
// equal tree when checkWritable passes: it refuses names with ":", "{", a
// line end, a leading "#" or "}" or white space at an end, values that the
// file cannot carry (valueUncarried), lines past the reader's limit, value
// tags with "." in their name or without a path component that names their
// instance, block tags whose name reads as an instance number (only addTag
// makes them), and trees nested deeper than kMaxDepth blocks. read refuses the
// names that the file cannot carry as well.

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/KtArray.h"
#include "base/KtList.h"
#include "base/KtStr.h"

class KtPoint;

// The state of one write: the stream and the current indentation.
class KtMetaDataTagWriter {
public:
  // Starts `level` levels deep (two blanks per level).
  explicit KtMetaDataTagWriter(std::ostream& out, int level = 0);
  std::ostream& out() const { return out_; }
  const KtStr& indent() const { return indent_; }
  void enter() { indent_.append("  "); }
  // Requires: a level entered before.
  void leave() { indent_.resize(indent_.length() - 2); }

private:
  std::ostream& out_;
  KtStr indent_;
};

class KtMetaDataTag {
public:
  // The most tags of one name that a path creates among siblings.
  static const unsigned kMaxInstances = 10000;
  // The most components of a path that creates tags, and the deepest block
  // nesting that read accepts.
  static const int kMaxDepth = 100;
  // The most tags that instance numbers may create in one read, besides the
  // tags they name (take9.note creates eight empty take blocks).
  static const unsigned kMaxCreatedInstances = 100000;

  KtMetaDataTag() = default;
  // A block tag of that name.
  explicit KtMetaDataTag(const KtStr& name) : name_(name) {}
  KtMetaDataTag(const KtMetaDataTag& other);
  KtMetaDataTag& operator=(const KtMetaDataTag& other);
  ~KtMetaDataTag();

  const KtStr& name() const { return name_; }
  void setName(const KtStr& name);
  // Null for a block tag.
  const KtStr& value() const { return value_; }
  bool isBlock() const { return value_.isNull(); }
  const KtList<KtMetaDataTag>& children() const { return children_; }
  unsigned numChildren() const { return children_.count(); }

  // The value becomes null and every child is deleted; the name stays.
  void clear();
  // Same names, values and children pairwise (null equals only null).
  bool operator==(const KtMetaDataTag& other) const;
  bool operator!=(const KtMetaDataTag& other) const { return !(*this == other); }

  // The tag at the path, or null; an empty path names nothing.
  KtMetaDataTag* findTag(const KtStr& path);
  const KtMetaDataTag* findTag(const KtStr& path) const;
  // The tag at the path, created with every missing instance and component on
  // the way. Null for an empty path, and null with an error when the path is too
  // deep or asks for too many instances (then nothing was created).
  KtMetaDataTag* findOrCreateTag(const KtStr& path);
  // The number of children named exactly like the last component, below the tag
  // that the leading components name; 0 for an empty path or when a leading
  // component names no tag.
  unsigned numTagInstances(const KtStr& path) const;

  // Sets or replaces the value at the path, kept as it is given, also when the
  // file cannot carry it (a save refuses it then); a non-empty value deletes
  // the tag's children, an empty one removes the tag and its ancestors left
  // empty. False, with the tree unchanged, only when findOrCreateTag refuses
  // the path.
  bool setValue(const KtStr& path, const KtStr& value);
  // printf into a 1024-byte area (cut to 1023 characters), then setValue.
  bool setValueF(const KtStr& path, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Gives the tag at the path the children of a block source (the tag becomes a
  // block) or the value of a value source, as setValue does. The source may be
  // part of this tree. False as for setValue.
  bool setTag(const KtStr& path, const KtMetaDataTag& source);
  // Appends a new block tag named by the last component as it stands (no
  // instance split) below the tag of the leading components, created when
  // missing. Null for an empty name, or when the leading path is refused.
  KtMetaDataTag* addTag(const KtStr& path);
  // Removes the tag at the path, then every ancestor left without children.
  void removeTag(const KtStr& path);
  // Removes and deletes a direct child and nulls the pointer; any other pointer
  // changes nothing.
  void removeChild(KtMetaDataTag*& child);

  // The text before the last "." that is not the first character; "" when none.
  static KtStr parentPath(const KtStr& path);
  // Splits a path component into its base name and 0-based instance index.
  // An instance number too large for an unsigned gives UINT32_MAX - 1.
  static void splitInstance(const KtStr& component, KtStr& baseOut, unsigned& indexOut);
  // True when every component of the path is a name that a script may give a
  // tag: not empty, no white space or line end, no ":", "{" or "}", no leading
  // "#". Else pushes an error naming the path.
  static bool checkPathNames(const KtStr& path);
  // The value as the file carries it: CR LF and CR become "\n", white space at
  // both ends is dropped. Null stays null.
  static KtStr canonicalValue(const KtStr& value);
  // Null when the value line that writeValue writes reads back as the value,
  // at any depth (its length aside); else why it does not: the value is
  // empty, holds a NUL character or a carriage return, or starts or ends with
  // white space or a line end.
  static const char* valueUncarried(const KtStr& value);
  // True when write writes this tag's children so that read gives back an
  // equal tree; else pushes an error naming the first tag that cannot be written.
  bool checkWritable() const;

  // Adds the items of the tagged text to this tag: value lines through setValue
  // (their tags are paths, their values as canonicalValue gives them); a block whose name ends in an instance number
  // (cam2) as that instance of the name before it (created with the instances
  // before it when missing, and given the items of every block that names it),
  // any other block as a new child, the next instance of its name (cam0, 007
  // and names whose part before the number the file cannot carry, such as
  // "Camera 2", are names as they stand). An empty block is kept, since it
  // holds the place of an instance. Empty values are skipped. Names that
  // checkWritable would refuse, paths below kMaxDepth blocks, and instance
  // numbers that create more than kMaxCreatedInstances empty tags in all are
  // errors. Stops at the first error, which is on the message stack, keeping
  // the tags read before it (an empty block that held the error is dropped);
  // false then.
  bool read(std::istream& in);
  // Writes this tag's children, starting indent.length() / 2 levels deep (null: level 0).
  void write(std::ostream& out, const KtStr& indent = KtStr()) const;
  // Writes this tag itself, its block or its value line, at that depth.
  void writeSelf(std::ostream& out, const KtStr& indent = KtStr()) const;

  // Text items; each starts with the writer's indentation.
  // name ": " value, line breaks written as a backslash and a line break. Line
  // breaks at both ends are dropped, empty lines between others kept. A value
  // whose last character is a backslash gets one blank after it, and a value
  // whose first line would read as the opening of a block starts on a
  // continuation line, so that the reader gives the value back.
  static void writeValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& value);
  // name " {", each non-empty line of the text one level deeper, "}".
  static void writeTextBlock(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& text);
  // name ": " [0x] lower-case hexadecimal; the stream is left in decimal mode.
  static void writeHexValue(KtMetaDataTagWriter& w, const KtStr& name, uint64_t value, bool prefix);
  // name ": " x " " y " " z with 6 significant digits.
  static void writePointValue(KtMetaDataTagWriter& w, const KtStr& name, const KtPoint& p);
  // The short timecode form (no drop marker, no fraction), with "/fps" when asked.
  static void writeTimecodeValue(KtMetaDataTagWriter& w, const KtStr& name, uint32_t packed, bool withRate);
  // The path with the data directory written as its variable ("$VAR/").
  static void writePathValue(KtMetaDataTagWriter& w, const KtStr& name, const KtStr& path);

private:
  bool readItems(std::istream& in, int depth, unsigned& createBudget);
  // findOrCreateTag; instances created besides the named ones are taken from
  // the budget when one is given, and refused past it.
  KtMetaDataTag* findOrCreate(const KtStr& path, unsigned* createBudget);
  // The same on the path's components; messages name the path.
  KtMetaDataTag* findOrCreate(const KtDArray<KtStr>& parts, const KtStr& path, unsigned* createBudget);
  bool setValue(const KtStr& path, const KtStr& value, unsigned* createBudget);
  bool checkWritable(const KtStr& path, int level) const;
  // The component that addresses this child as instance `index` of its name in
  // a value line; null when there is none.
  static KtStr valueComponent(const KtStr& name, unsigned index);
  // The block or value line under the name that the file gives it.
  void writeSelf(KtMetaDataTagWriter& w, const KtStr& writtenName) const;
  void writeChildren(KtMetaDataTagWriter& w) const;
  void deleteChildren();
  void copyChildren(const KtMetaDataTag& source);
  // The children of that name through the index; null when they are few
  // enough to search in place, or for a null name.
  const std::vector<KtMetaDataTag*>* named(const KtStr& name) const;
  // The child that is instance `index` of `name`, or null.
  KtMetaDataTag* instance(const KtStr& name, unsigned index) const;
  unsigned countNamed(const KtStr& name) const;
  KtMetaDataTag* appendChild(const KtStr& name);

  // The name index of the children changed: it is built again when needed.
  void dropIndex() const { index_.reset(); }

  KtStr name_;
  KtStr value_;
  KtList<KtMetaDataTag> children_;
  // The tag whose child this is; null for a root or a copy.
  KtMetaDataTag* parent_ = nullptr;
  // The children by name, in order: built by a lookup among many children,
  // so that a file of many tags reads in time proportional to its size.
  mutable std::unique_ptr<std::unordered_map<std::string, std::vector<KtMetaDataTag*> > > index_;
};
