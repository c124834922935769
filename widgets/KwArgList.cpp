/*
 * Builds Xt argument lists for widget creation and XtSetValues, and owns the compound strings made
 * through addString until clear or destruction. Copying duplicates those strings and repoints the
 * entries that held them, so a copy stands on its own. The attach functions turn side letters into
 * form constraint entries through KwSideResources; sideOrAbort is the strict form they use, which
 * stops the program on a bad letter.
 */
#include "widgets/KwArgList.h"

#include <Xm/Form.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <iostream>

#include "widgets/KwXmStr.h"

namespace {

// One table per side, so attach code can pick a side's four constraint names by letter instead of
// switching on each resource.
const KwAttachmentResources kBottom = {XmNbottomAttachment, XmNbottomWidget, XmNbottomOffset, XmNbottomPosition};
const KwAttachmentResources kLeft = {XmNleftAttachment, XmNleftWidget, XmNleftOffset, XmNleftPosition};
const KwAttachmentResources kRight = {XmNrightAttachment, XmNrightWidget, XmNrightOffset, XmNrightPosition};
const KwAttachmentResources kTop = {XmNtopAttachment, XmNtopWidget, XmNtopOffset, XmNtopPosition};

// Used by the attach functions; KwSideResources is the lenient form that answers null instead.
const KwAttachmentResources& sideOrAbort(char side) {
  const KwAttachmentResources* r = KwSideResources(side);
  if (!r) {
    std::cerr << "invalid direction\n" << std::flush;
    abort();
  }
  return *r;
}

}  // namespace

const KwAttachmentResources* KwSideResources(char side) {
  switch (side) {
    case 'B':
    case 'b':
      return &kBottom;
    case 'L':
    case 'l':
      return &kLeft;
    case 'R':
    case 'r':
      return &kRight;
    case 'T':
    case 't':
      return &kTop;
    default:
      return nullptr;
  }
}

KwArgList::KwArgList(const char* firstName, ...) {
  va_list ap;
  va_start(ap, firstName);
  // Each pass reads a name, then a value; the first null name ends the list, so names and values
  // must strictly alternate.
  for (const char* name = firstName; name; name = va_arg(ap, const char*)) add(name, va_arg(ap, XtArgVal));
  va_end(ap);
}

// The label's compound string is not added to strings_: the KwXmStr passed in must outlive every
// use of this list.
KwArgList::KwArgList(const KwXmStr& label) { add(XmNlabelString, label.xmString()); }

KwArgList::KwArgList(const KwArgList& other) { copyFrom(other); }

// The self check matters: without it clear would delete the very strings copyFrom is about to
// duplicate.
KwArgList& KwArgList::operator=(const KwArgList& other) {
  if (this != &other) {
    clear();
    copyFrom(other);
  }
  return *this;
}

// Entries are copied first, then every entry whose value is the source string's pointer is pointed
// at the fresh copy; for example an entry labelString = S1 in other becomes labelString = C1 here,
// so deleting other leaves this list valid.
void KwArgList::copyFrom(const KwArgList& other) {
  args_ = other.args_;
  for (KwXmStr* source : other.strings_) {
    KwXmStr* copy = new KwXmStr(*source);
    strings_.append(copy);
    for (Arg& arg : args_)
      if (arg.value == reinterpret_cast<XtArgVal>(source->xmString()))
        arg.value = reinterpret_cast<XtArgVal>(copy->xmString());
  }
}

void KwArgList::add(const char* name, XtArgVal value) {
  Arg arg;
  arg.name = const_cast<char*>(name);
  arg.value = value;
  args_.append(arg);
}

void KwArgList::addArgs(const Arg* args, unsigned count) {
  for (unsigned i = 0; i < count; ++i) args_.append(args[i]);
}

void KwArgList::resize(unsigned n) { args_.resize(int(n)); }

XtArgVal KwArgList::find(const char* name) const { return find(name, nullptr); }

// A null found pointer is allowed; passing one tells an entry whose value is 0 apart from no entry
// at all.
XtArgVal KwArgList::find(const char* name, bool* found) const {
  // Entries with a null name are skipped, and the first match wins when a name was added twice.
  for (const Arg& arg : args_)
    if (arg.name && strcmp(arg.name, name) == 0) {
      if (found) *found = true;
      return arg.value;
    }
  if (found) *found = false;
  return 0;
}

void KwArgList::setValues(Widget widget) {
  if (args_.count()) XtSetValues(widget, args_.data(), Cardinal(args_.count()));
}

void KwArgList::clear() {
  args_.clear();
  strings_.deleteAll();
}

XmString KwArgList::addString(const char* text) {
  KwXmStr* string = new KwXmStr(text);
  strings_.append(string);
  return string->xmString();
}

// The value is printed as a number padded to eight characters, so pointer values show as integers.
void KwArgList::dump(std::ostream& out) const {
  out << "KwArgList: [\n";
  for (const Arg& arg : args_) out << "  " << (arg.name ? arg.name : "") << "     " << std::setw(8) << arg.value << "\n";
  out << "]\n";
}

// Only widget attachments take a widget entry, and the offset entry is added only when an offset
// is given, so the form keeps its own offset otherwise.
void KwArgList::attachSide(char side, unsigned char attachment, Widget widget, const int* offset) {
  const KwAttachmentResources& r = sideOrAbort(side);
  add(r.attachment, XtArgVal(attachment));
  if (attachment == XmATTACH_WIDGET || attachment == XmATTACH_OPPOSITE_WIDGET) add(r.widget, widget);
  if (offset) add(r.offset, XtArgVal(*offset));
}

// Each letter gets its own entries: "LTB" adds three attachment entries, or six when an offset is
// given.
void KwArgList::attachSides(const char* sides, unsigned char attachment, const int* offset) {
  for (const char* s = sides; *s; ++s) attachSide(*s, attachment, nullptr, offset);
}

void KwArgList::attachForm(const char* sides) { attachSides(sides, XmATTACH_FORM, nullptr); }
void KwArgList::attachForm(const char* sides, int offset) { attachSides(sides, XmATTACH_FORM, &offset); }
void KwArgList::attachOppositeForm(const char* sides) { attachSides(sides, XmATTACH_OPPOSITE_FORM, nullptr); }
void KwArgList::attachOppositeForm(const char* sides, int offset) {
  attachSides(sides, XmATTACH_OPPOSITE_FORM, &offset);
}
void KwArgList::attachWidget(const char* side, Widget widget) { attachSide(side[0], XmATTACH_WIDGET, widget, nullptr); }
void KwArgList::attachWidget(const char* side, Widget widget, int offset) {
  attachSide(side[0], XmATTACH_WIDGET, widget, &offset);
}
void KwArgList::attachOppositeWidget(const char* side, Widget widget) {
  attachSide(side[0], XmATTACH_OPPOSITE_WIDGET, widget, nullptr);
}
void KwArgList::attachOppositeWidget(const char* side, Widget widget, int offset) {
  attachSide(side[0], XmATTACH_OPPOSITE_WIDGET, widget, &offset);
}

// Each side gets an attachment and a position entry: "LR" with 50 adds four entries.
void KwArgList::attachPosition(const char* sides, int position) {
  for (const char* s = sides; *s; ++s) {
    const KwAttachmentResources& r = sideOrAbort(*s);
    add(r.attachment, XtArgVal(XmATTACH_POSITION));
    add(r.position, XtArgVal(position));
  }
}

void KwArgList::attachPosition(const char* sides, int position, int offset) {
  for (const char* s = sides; *s; ++s) {
    const KwAttachmentResources& r = sideOrAbort(*s);
    add(r.attachment, XtArgVal(XmATTACH_POSITION));
    add(r.position, XtArgVal(position));
    add(r.offset, XtArgVal(offset));
  }
}
