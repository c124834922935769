/*
 * Tests the Motif argument-list wrappers by what each call leaves in the list: KwArgList's
 * attachment helpers, its lookup, dump and copies, KwXmStr's text and null state, and KwCArgList's
 * variadic pairs, append and clear. Most checks go through names(), which turns a list into the
 * order of its resource names.
 */
#include "tests/widgets/WidgetTestSupport.h"

#include <Xm/Form.h>

#include <sstream>

#include "widgets/KwArgList.h"
#include "widgets/KwCArgList.h"
#include "widgets/KwXmStr.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// Joins the names in list order with one blank between them, so one comparison checks both which
// arguments a call added and their order; width then height give "width height".
std::string names(KwArgList& list) {
  std::string s;
  for (unsigned i = 0; i < list.count(); ++i) s += std::string(s.empty() ? "" : " ") + list.args()[i].name;
  return s;
}

}  // namespace

TEST(KwArgList, AttachmentsBySideLetters) {
  // Both cases must give the same eight arguments, an attachment then its offset for each side, in
  // the order the letters came.
  for (const char* sides : {"LRTB", "lrtb"}) {
    KwArgList list;
    list.attachForm(sides, 15);
    EXPECT_EQ(names(list),
              "leftAttachment leftOffset rightAttachment rightOffset topAttachment topOffset bottomAttachment "
              "bottomOffset")
        << sides;
    EXPECT_EQ(list.find(XmNtopAttachment), XmATTACH_FORM);
    EXPECT_EQ(list.find(XmNbottomOffset), 15);
  }
  KwArgList list;
  Widget sibling = reinterpret_cast<Widget>(0x1234);
  list.attachWidget("TB", sibling, 4);  // only the first letter counts
  list.attachPosition("r", 30);
  list.attachOppositeForm("b");
  EXPECT_EQ(names(list), "topAttachment topWidget topOffset rightAttachment rightPosition bottomAttachment");
  EXPECT_EQ(list.find(XmNtopWidget), reinterpret_cast<XtArgVal>(sibling));
  EXPECT_EQ(list.find(XmNrightAttachment), XmATTACH_POSITION);
  EXPECT_EQ(list.find(XmNbottomAttachment), XmATTACH_OPPOSITE_FORM);
}

TEST(KwArgList, FindDumpAndCopies) {
  // The null pointer ends the name-value pairs; width comes twice so that find can be seen to take
  // the first.
  KwArgList list(XmNwidth, XtArgVal(10), XmNwidth, XtArgVal(20), static_cast<const char*>(nullptr));
  bool found = false;
  EXPECT_EQ(list.find(XmNwidth, &found), 10);  // the first of two
  EXPECT_TRUE(found);
  // A missing name gives 0 too, so only found tells it from a stored 0.
  EXPECT_EQ(list.find(XmNheight, &found), 0);
  EXPECT_FALSE(found);
  std::ostringstream dump;
  list.dump(dump);
  EXPECT_EQ(dump.str(), "KwArgList: [\n  width           10\n  width           20\n]\n");

  // A copy holds its own compound strings and outlives its source.
  KwArgList* source = new KwArgList;
  source->add(XmNlabelString, source->addString("Label"));
  KwArgList copy(*source);
  delete source;
  EXPECT_STREQ(KwXmStringToText(reinterpret_cast<XmString>(copy.find(XmNlabelString))), "Label");

  KwXmStr label("Two\nlines");
  EXPECT_STREQ(label.text().chars(), "Two\nlines");
  KwArgList labelled(label);  // not owned: the string stays the caller's
  EXPECT_EQ(labelled.find(XmNlabelString), reinterpret_cast<XtArgVal>(label.xmString()));
  EXPECT_TRUE(KwXmStr().isNull());
  EXPECT_TRUE(KwXmStr().text().isNull());
}

TEST(KwCArgList, VariadicPairsAndAppend) {
  KwCArgList first(XmNwidth, XtArgVal(5), XmNheight, XtArgVal(6), static_cast<const char*>(nullptr));
  KwCArgList second;
  second.add(XmNx, 1);
  second.append(first);
  // append adds after what is there: x, then width, then height at index 2.
  ASSERT_EQ(second.count(), 3);
  EXPECT_STREQ(second.args()[2].name, XmNheight);
  EXPECT_EQ(second.args()[2].value, 6);
  second.clear();
  EXPECT_EQ(second.count(), 0);
  // After clear the array itself is gone, not just emptied.
  EXPECT_EQ(second.args(), nullptr);
}

}  // namespace ZTCL_TEST_FILE_ID
