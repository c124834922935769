/*
 * Exercises KhProbDef file input and output. save writes the exact text layout of the small.pd
 * fixture, load and read parse it back, and a name ending in .gz goes through gzip. Failures push
 * messages that the tests read as one string joined by " | ", outer context first. A failed read
 * keeps what it parsed before the error, but a failed include or a refused save leaves the
 * definition and the disk unchanged. The second argument of load and read decides whether INCLUDE
 * sections are merged, recursively and in file order, or kept as entries.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "DefsTestSupport.h"
#include "base/KtFileUtil.h"
#include "defs/KhProbDef.h"

namespace ZTCL_TEST_FILE_ID {

namespace {

// The definition of small.pd: two variables, one body with six mappings (one a
// constant, one a combination), one real marker.
KhProbDef smallDef() {
  // Builds in code the same definition the fixture holds, so a save can be compared byte for byte
  // with small.pd.
  KhProbDef d;
  KtDArray<KhPDDSysVar> vars;
  vars.append(KhPDDSysVar(1, "Hip tx"));
  vars.append(KhPDDSysVar(2, "Hip ty"));
  d.addSysVars(vars);
  // The returned body is edited in place through the pointer; slots 0 and 1 map to system
  // variables 1 and 2.
  KhPDDBodyMap* b = d.addBodyMap("Hips", kKhReferenceSystemZero, 1);
  b->setTransformMap(0, 1);
  b->setTransformMap(1, 2);
  KhVarMapping constant;
  // A mapping with var -1 and no terms is a pure constant; the second mapping adds one weighted
  // term of variable 1 to its constant.
  constant.setVar(-1);
  constant.constant = 90;
  b->setMapping(2, constant);
  KhVarMapping combined;
  combined.setVar(-1);
  combined.constant = 10;
  combined.appendTerm(1, 0.5f);
  b->setMapping(3, combined);
  d.appendRealMarker(KhPDDRealMarker(1, 1, "Hips"));
  return d;
}

std::string smallText() { return readFile(fixturePath("small.pd")); }

std::string written(const KhProbDef& d) {
  std::ostringstream out;
  d.write(out);
  return out.str();
}

// Two bodies, the second one's order line given.
std::string twoBodies(const std::string& secondOrder) {
  std::string body =
      " Hips                ReferenceSystemZero        1   0\n"
      "    1   2   3   6   5   4\n"
      "   1\n   2\n   0\n   0\n   0\n   0\n";
  std::string second =
      " Spine               Hips                       2   0\n"
      "    " + secondOrder + "\n"
      "   0\n   0\n   0\n   0\n   0\n   0\n";
  std::string text = replaced(smallText(), "  1    # of bodies", "  2    # of bodies");
  size_t from = text.find(" Hips ");
  size_t to = text.find("  1    # real points");
  return text.substr(0, from) + body + second + text.substr(to);
}

struct CancelEveryTime {
  // The hook answers true on every call; the destructor clears it so later tests read without
  // cancelling.
  CancelEveryTime() { KtMessageStack::setCancelHook([](void*) { return true; }, nullptr); }
  ~CancelEveryTime() { KtMessageStack::setCancelHook(nullptr, nullptr); }
};

}  // namespace

TEST(KhProbDefFile, SavesTheExactLayoutAndReadsItBack) {
  TempDir dir;
  KhProbDef d = smallDef();
  std::string path = dir / "small.pd";
  ASSERT_TRUE(d.save(path.c_str())) << takeMessages();
  // The saved bytes must equal the fixture exactly, padding and comments included.
  EXPECT_EQ(readFile(path), smallText());

  KhProbDef back;
  ASSERT_TRUE(back.load(path.c_str(), true)) << takeMessages();
  EXPECT_EQ(takeMessages(), "");
  EXPECT_TRUE(back == d);
  // Descriptions survive the trip, not just ids.
  EXPECT_EQ(back.sysVars()[1]->description, "Hip ty");

  // A last line without its line end reads the same.
  std::string text = smallText();
  // Drops the final character, the line end of the last line.
  text.pop_back();
  std::istringstream in(text);
  KhProbDef cut;
  EXPECT_TRUE(cut.read(in, true));
  EXPECT_TRUE(cut == d);
}

TEST(KhProbDefFile, RoundTripsNamesTypesMarkersIncludesAndLongDescriptions) {
  KhProbDef d;
  // A 100-character description checks that text longer than the usual column still reads back
  // whole.
  std::string longText(100, 'd');
  KtDArray<KhPDDSysVar> vars;
  for (int id = 1; id <= 4; ++id) vars.append(KhPDDSysVar(id, id == 3 ? KtStr(longText.c_str()) : KtStr("v")));
  d.addSysVars(vars);
  const char* names[] = {"a", "TwentyCharactersLong", "TwentyOneCharactersLo", "A name of thirty characters.."};
  const char* parent = kKhReferenceSystemZero;
  for (int i = 0; i < 4; ++i) {
    KhPDDBodyMap* b = d.addBodyMap(names[i], parent, i + 1);
    parent = names[i];
    // type 0 writes no type lines (see the read test below); the error cases show type 1 adds one
    // extra variable line and type 3 adds two.
    b->type = i;
    b->typeOneVar = (i & 1) ? 1 : 0;
    b->typeTwoVar = (i & 2) ? 4 : 0;
    b->setTransformMap(i, i + 1);
    KhVarMapping combined;
    combined.setVar(-1);
    // Numbers that the fixed notation of the file would round get the digits that read back.
    combined.constant = i == 3 ? 1e-7f : -2.5f;
    combined.appendTerm(2, i == 2 ? 1.2345678e-5f : 0.125f);
    combined.appendTerm(4, -3);
    b->setMapping(5, combined);
  }
  d.appendRealMarker(KhPDDRealMarker(1, 0.25f, "a", 2));
  KtDArray<KhPDDFixMarker*> fix;
  fix.append(new KhPDDFixMarker(2, 0.0004f, names[3]));
  d.setFixMarkers(fix);
  fix.deleteAll();
  KtDArray<KhPDDDoubleMarker*> doubles;
  doubles.append(new KhPDDDoubleMarker(3, -1, names[1], 2));
  d.setDoubleMarkers(doubles);
  doubles.deleteAll();
  d.appendArtificialMarker(KhPDDArtificialMarker(4, 5, 2, names[2], "a"));
  // With an empty suffix and a system variable offset of -1, neither line is written, as the first
  // INCLUDE expected below shows.
  d.addInclude("/nowhere/one.pd", KtStr(), 3, -1);
  d.addInclude("/nowhere/two.pd", "_R", 0, 7);

  std::string text = written(d);
  // A twenty-character name fills its field, so the parent "a" follows with no blank between.
  EXPECT_NE(text.find(" TwentyCharactersLonga                          2   1\n"), std::string::npos);
  // A twenty-one-character name no longer fits, so it is quoted and a blank separates it from the
  // parent.
  EXPECT_NE(text.find(" \"TwentyOneCharactersLo\" TwentyCharactersLong"), std::string::npos);
  // The weight 0.0004f is written as 0.00039999999, enough digits to read back the same float.
  EXPECT_NE(text.find("    2 0.00039999999  \"A name of thirty"), std::string::npos) << text;
  EXPECT_NE(text.find("INCLUDE {\n  FILE_NAME: /nowhere/one.pd\n  BODY_ID_OFFSET: 3\n}\n"), std::string::npos);
  EXPECT_NE(text.find("  BODY_NAME_SUFFIX: _R\n  BODY_ID_OFFSET: 0\n  SYS_VAR_ID_OFFSET: 7\n}"), std::string::npos);

  std::istringstream in(text);
  KhProbDef back;
  // Reading with false keeps the INCLUDE entries, so == also compares them.
  ASSERT_TRUE(back.read(in, false)) << takeMessages();
  EXPECT_TRUE(back == d);
  EXPECT_EQ(back.sysVars()[2]->description, longText.c_str());
  EXPECT_EQ(back.findBodyByName(names[3])->typeTwoVar, 4);
  EXPECT_EQ(back.findBodyByName(names[0])->typeTwoVar, 0);  // type 0 writes no type lines
  EXPECT_EQ(back.includes().at(1).fileName, "/nowhere/two.pd");
}

TEST(KhProbDefFile, CompressedNamesAreWrittenAndReadThroughGzip) {
  if (!KtCommandOnPath("gzip")) GTEST_SKIP() << "gzip is not installed";
  TempDir dir;
  KhProbDef d = smallDef();
  std::string path = dir / "small.pd.gz";
  ASSERT_TRUE(d.save(path.c_str())) << takeMessages();
  std::string bytes = readFile(path);
  ASSERT_GE(bytes.size(), 2u);
  // These are the two bytes that open a gzip stream, so the .gz name really compressed the output.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0x1f);
  EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0x8b);
  // Only small.pd.gz was written, yet the plain name also loads, so load falls back to the
  // compressed file.
  for (std::string name : {path, dir / "small.pd"}) {
    KhProbDef back;
    EXPECT_TRUE(back.load(name.c_str(), true)) << takeMessages();
    EXPECT_TRUE(back == d) << name;
  }
}

TEST(KhProbDefFile, ReadErrorsStackNewestFirst) {
  struct Case {
    const char* what;
    std::string text;
    const char* messages;
  };
  const std::string s = smallText();
  // The fixture's whole body line, replaced by the cases that damage the name or parent.
  const std::string body = " Hips                ReferenceSystemZero        1   0";
  // The first three mapping lines of Hips, the third being the constant's -1.
  const std::string mappings = "   1\n   2\n  -1\n";
  const std::string empty = "  0    # artificial pairs, pt1#, pt2#, weight, body1 name, body2 name\n";
  // Each case damages one spot of the fixture. The NUL cases use the pointer-and-length string
  // form so the embedded NUL survives. Ids above 1000000 are rejected. Control characters in an
  // unknown key word come back as \x escapes. The no-space-after-quote messages end with a line
  // end.
  const Case cases[] = {
      {"header id", replaced(s, "Kem Problem Definition File", "Kem Problem"),
       "File is not a Kem Problem Definition File | Invalid datafile header id."},
      {"version", replaced(s, "v1.00", "v2.00"), "Unsupported datafile version 2.00. Application uses version 1.00."},
      {"variable count", replaced(s, "  2    # of variables", "  -1    # of variables"),
       "Unable to read number of system variables."},
      {"variable id", replaced(s, "    2    Hip ty", "    x    Hip ty"), "Unable to read system variable id."},
      {"NUL in a name field", replaced(s, " Hips                Ref", std::string(" Hi\0s                Ref", 24)),
       "Unable to read body name. | A name field holds a NUL character."},
      {"NUL in a quoted name", replaced(s, " Hips                Ref", std::string(" \"Hi\0s\" Ref", 12)),
       "Unable to read body name. | A name field holds a NUL character."},
      {"variable id too large", replaced(s, "    2    Hip ty", "    5000000    Hip ty"),
       "Unable to read system variable id. | System variable id 5000000 is out of range: ids go up to 1000000."},
      {"body count", replaced(s, "  1    # of bodies", "  -3    # of bodies"), "Unable to read number of bodies."},
      {"open quote", replaced(s, body, " \"Hips"),
       "Unable to read body name. | Name has an opening quote but no closing quote."},
      {"no space after quote", replaced(s, body, " \"Hips\"ReferenceSystemZero        1   0"),
       "Unable to read body name. | No space after closing quote around body name Hips.\n"},
      {"parent", replaced(s, body, " Hips                \"Reference"),
       "Unable to read parent name. | Name has an opening quote but no closing quote."},
      {"id and type", replaced(s, "        1   0", "        x   0"),
       "Unable to read body id and type number for body Hips                ."},
      {"order value", replaced(s, "    1   2   3   6   5   4", "    1   2   3   7   5   4"),
       "Invalid transformation 7 specified in transformation order."},
      {"order text", replaced(s, "    1   2   3   6   5   4", "    1   2   x"), "Unable to read transformation order."},
      {"mapping", replaced(s, mappings, "   1\n   9\n  -1\n"),
       "Unable to read transformation 2 for body Hips                . | Invalid system variable (9) specified for "
       "transformation.  The highest system variable is 2."},
      {"type one", replaced(replaced(s, "        1   0", "        1   1"), "   0\n   0\n  1    # real",
                            "   0\n   0\n x\n  1    # real"),
       "Unable to read type one variable"},
      {"type two", replaced(replaced(s, "        1   0", "        1   3"), "   0\n   0\n  1    # real",
                            "   0\n   0\n   1\n x\n  1    # real"),
       "Unable to read type two variable"},
      {"no name", replaced(s, body, "                     ReferenceSystemZero        4   0"),
       "Body with ID 4 has no name."},
      {"no parent", replaced(s, body, " Hips                \"  \"        5   0"), "Body with ID 5 has no parent name."},
      {"real count", replaced(s, "  1    # real points", "  -1    # real points"),
       "The number of Real markers must be specified by a positive integer."},
      {"real record", replaced(s, "    1   0   1.000", "    1   x   1.000"),
       "Unable to read Real marker point number, prediction type and weight."},
      {"real id too large", replaced(s, "    1   0   1.000", " 2000000   0   1.000"),
       "Unable to read Real marker point number, prediction type and weight. | Marker id 2000000 is out of range: "
       "ids go up to 1000000."},
      {"real body", replaced(s, "1.000    Hips", "1.000    \"Hips"),
       "Unable to read Real marker body name. | Name has an opening quote but no closing quote."},
      {"fix count", replaced(s, "  0    # fix", "  -1    # fix"),
       "The number of Fix markers must be specified by a positive integer."},
      {"fix record", replaced(s, "  0    # fix points, point#, weight, body name\n",
                              "  1    # fix points, point#, weight, body name\n    2 x\n"),
       "Unable to read Fix marker point number and weight."},
      {"double count", replaced(s, "  0    # double", "  x    # double"), "Unable to read number of Double markers."},
      {"double negative", replaced(s, "  0    # double", "  -2    # double"),
       "The number of Double markers must be specified by a positive integer."},
      {"double record", replaced(s, "  0    # double points, point #, double #, weight, body name\n",
                                 "  1    # double points, point #, double #, weight, body name\n    2 1 x\n"),
       "Unable to read Double marker point number, double point number and weight."},
      {"artificial count", replaced(s, empty, "  x\n"), "Unable to read number of artificial markers."},
      {"artificial negative", replaced(s, empty, "  -1\n"),
       "The number of Artificial markers must be specified by a positive integer."},
      {"artificial record", replaced(s, empty, "  1\n    2   x"),
       "Unable to read Artificial marker point number, other point number and weight."},
      {"artificial body", replaced(s, empty, "  1\n    2   3   1.000    \"Hips"),
       "Unable to read Artificial marker body name. | Name has an opening quote but no closing quote."},
      {"artificial other body", replaced(s, empty, "  1\n    2   3   1.000    Hips                    \"Hips\"x"),
       "Unable to read Artificial marker other body name. | No space after closing quote around body name Hips.\n"},
      {"unexpected tag", s + "FOO: 1\n", "Unexpected key word \"FOO\"."},
      {"unexpected tag with control characters", s + "F\x1bO\x7f: 1\n", "Unexpected key word \"F\\x1bO\\x7f\"."},
      {"no file name", s + "INCLUDE {\n  BODY_ID_OFFSET: 1\n}\n",
       "Unable to read INCLUDE section. | No FILE_NAME specified."},
      {"bad offset", s + "include {\n  FILE_NAME: x.pd\n  BODY_ID_OFFSET: abc\n}\n",
       "Unable to read include section. | Invalid value for BODY_ID_OFFSET. | Invalid integer value."},
      {"unexpected key", s + "INCLUDE {\n  FILE_NAME: x.pd\n  COLOR: red\n}\n",
       "Unable to read INCLUDE section. | Unexpected key word \"COLOR\"."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::istringstream in(c.text);
    KhProbDef d;
    EXPECT_FALSE(d.read(in, true));
    EXPECT_EQ(takeMessages(), c.messages);
    // No failed read leaves INCLUDE entries behind.
    EXPECT_TRUE(d.includes().isEmpty());
  }
}

TEST(KhProbDefFile, FailedReadsKeepWhatCameBefore) {
  // The first body reads; the failure comes at the second body's order line.
  std::istringstream in(twoBodies("1   2   3   7   5   4"));
  KhProbDef d;
  EXPECT_FALSE(d.read(in, true));
  EXPECT_EQ(takeMessages(), "Invalid transformation 7 specified in transformation order.");
  // What was parsed before the error stays: both variables and Hips.
  EXPECT_EQ(d.sysVars().count(), 2);
  ASSERT_EQ(d.bodies().count(), 1);
  EXPECT_EQ(d.bodies()[0]->name, "Hips");

  std::istringstream vars(replaced(smallText(), "    2    Hip ty", "    x"));
  // Reading into the same d starts over: after failing at variable 2, only variable 1 remains and
  // the earlier Hips is gone.
  EXPECT_FALSE(d.read(vars, true));
  takeMessages();
  EXPECT_EQ(d.sysVars().count(), 1);
  EXPECT_TRUE(d.bodies().isEmpty());

  // Names that differ only in trailing blanks are the same name.
  std::istringstream dup(replaced(twoBodies("1   2   3   6   5   4"), " Spine               Hips ",
                                  " \"Hips  \" Hips                "));
  EXPECT_FALSE(d.read(dup, true));
  // The quoted "Hips  " loses its trailing blanks and so collides with the first body.
  EXPECT_EQ(takeMessages(), "Multiple bodies are named \"Hips\".");

  // A count far above the records present sizes nothing: the records run out first.
  std::istringstream many(replaced(smallText(), "  1    # real points", "  2000000000    # real points"));
  EXPECT_FALSE(d.read(many, true));
  EXPECT_EQ(takeMessages(), "Unable to read Real marker point number, prediction type and weight.");
  // The one real marker actually present is kept.
  EXPECT_EQ(d.realMarkers().count(), 1);
}

TEST(KhProbDefFile, LoadNamesTheFile) {
  TempDir dir;
  struct Case {
    const char* file;
    std::string text;
    const char* reason;
  };
  const Case cases[] = {
      {"order.pd", replaced(smallText(), "    1   2   3   6   5   4", "    1   2   3   7   5   4"),
       "Invalid transformation 7 specified in transformation order."},
      {"real.pd", replaced(smallText(), "  1    # real points", "  -1    # real points"),
       "The number of Real markers must be specified by a positive integer."},
  };
  for (const Case& c : cases) {
    std::string path = dir / c.file;
    writeFile(path, c.text);
    KhProbDef d;
    EXPECT_FALSE(d.load(path.c_str(), true));
    // load puts "Unable to read '<path>'." in front of the reason read gives.
    EXPECT_EQ(takeMessages(), "Unable to read '" + path + "'. | " + c.reason);
  }
  std::string missing = dir / "missing.pd";
  KhProbDef d;
  EXPECT_FALSE(d.load(missing.c_str(), true));
  // A missing file fails at opening, with the path in double quotes.
  EXPECT_EQ(takeMessages(), "Unable to open \"" + missing + "\". | File does not exist.");
}

TEST(KhProbDefFile, IncludeMergeAppendsVariablesBodiesAndMarkers) {
  KhProbDef d;
  // merge_main.pd includes merge_sub.pd with the suffix _L, and load with true merges it.
  ASSERT_TRUE(d.load(fixturePath("merge_main.pd").c_str(), true)) << takeMessages();
  ASSERT_EQ(d.sysVars().count(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d.sysVars()[i]->id, i + 1);
  EXPECT_EQ(d.sysVars()[3]->description, "T rx_L");
  EXPECT_EQ(d.sysVars()[4]->description, "T ry_L");
  ASSERT_EQ(d.bodies().count(), 2);
  const KhPDDBodyMap* t = d.bodies()[1];
  EXPECT_EQ(t->name, "T_L");
  EXPECT_EQ(t->parent, kKhReferenceSystemZero);
  // The included variables follow the main file's, so T_L's first two mappings point at 4 and 5,
  // and marker ids continue to 3.
  EXPECT_EQ(t->mappings[0].var, 4);
  EXPECT_EQ(t->mappings[1].var, 5);
  ASSERT_EQ(d.realMarkers().count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.realMarkers()[i]->id, i + 1);
  EXPECT_EQ(d.realMarkers()[2]->body, "T_L");
  EXPECT_TRUE(d.includes().isEmpty());

  KhProbDef shared;
  ASSERT_TRUE(shared.load(fixturePath("merge_main_offset0.pd").c_str(), true)) << takeMessages();
  EXPECT_EQ(shared.sysVars().count(), 3);
  // Here the included variables share ids with the main file's: the count stays 3 and T_L maps var
  // 1.
  EXPECT_EQ(shared.findBodyByName("T_L")->mappings[0].var, 1);

  KhProbDef unmerged;
  // With false the INCLUDE stays an entry, holding the resolved path and suffix, and only the main
  // body is loaded.
  ASSERT_TRUE(unmerged.load(fixturePath("merge_main.pd").c_str(), false));
  ASSERT_EQ(unmerged.includes().count(), 1u);
  EXPECT_EQ(unmerged.includes().at(0).fileName, fixturePath("merge_sub.pd").c_str());
  EXPECT_EQ(unmerged.includes().at(0).suffix, "_L");
  EXPECT_EQ(unmerged.bodies().count(), 1);
  KhProbDef before(unmerged);
  EXPECT_TRUE(before.mergeIncludes());
  // Merging afterwards gives the same result as merging while loading.
  EXPECT_TRUE(before == d);
  KhProbDef none = smallDef();
  // With no includes, mergeIncludes succeeds and changes nothing.
  EXPECT_TRUE(none.mergeIncludes());
  EXPECT_TRUE(none == smallDef());
}

TEST(KhProbDefFile, IncludesMergeInFileOrderToAnyDepth) {
  TempDir dir;
  auto withBody = [](const char* name, const std::string& includes) {
    // Each file is the fixture with its body renamed and padded back to the twenty-character
    // field, then its INCLUDE sections appended.
    return replaced(smallText(), "Hips                ReferenceSystemZero",
                    std::string(name) + std::string(20 - std::string(name).size(), ' ') + "ReferenceSystemZero") +
           includes;
  };
  auto include = [&](const std::string& file, const char* suffix) {
    return "INCLUDE {\n  FILE_NAME: " + (dir / file) + "\n  BODY_NAME_SUFFIX: " + suffix + "\n}\n";
  };
  // Marker bodies keep naming Hips; only the body names matter here.
  writeFile(dir / "c.pd", withBody("C", ""));
  writeFile(dir / "b.pd", withBody("B", include("c.pd", "_c")));
  writeFile(dir / "a.pd", withBody("A", include("b.pd", "_b") + include("c.pd", "_2")));
  KhProbDef d;
  ASSERT_TRUE(d.load((dir / "a.pd").c_str(), true)) << takeMessages();
  std::vector<std::string> names;
  for (const KhPDDBodyMap* b : d.bodies()) names.push_back(b->name.chars());
  // Suffixes stack from the inside out: c's body becomes C_c inside b, then C_c_b inside a. a's
  // own second include of c follows b's whole subtree.
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B_b", "C_c_b", "C_2"}));
  // Four bodies from four files, each adding the fixture's two variables and one marker.
  EXPECT_EQ(d.sysVars().count(), 8);
  EXPECT_EQ(d.realMarkers().count(), 4);
}

TEST(KhProbDefFile, IncludeFailuresLeaveTheDefinitionAsItWas) {
  TempDir dir;
  auto including = [&](const std::string& file, const std::string& extra = "") {
    return smallText() + "INCLUDE {\n  FILE_NAME: " + file + "\n" + extra + "}\n";
  };
  std::string self = dir / "self.pd", a = dir / "a.pd", b = dir / "b.pd", lost = dir / "lost.pd";
  // self includes itself, and a and b include each other, to test cycle detection.
  writeFile(self, including(self));
  writeFile(a, including(b));
  writeFile(b, including(a));
  writeFile(lost, including(dir / "missing.pd"));
  // An offset of 2147483647 pushes the included body ids past the allowed range.
  writeFile(dir / "offset.pd", including(dir / "small.pd", "  BODY_ID_OFFSET: 2147483647\n"));
  writeFile(dir / "small.pd", smallText());
  const std::string merge = "Unable to include sub-problem definition data.";
  struct Case {
    std::string file;
    std::string messages;
  };
  const Case cases[] = {
      {self, "Unable to read '" + self + "'. | " + merge + " | Circular INCLUDE: \"" + self + "\" is already being read."},
      {a, "Unable to read '" + a + "'. | " + merge + " | Unable to read '" + b + "'. | " + merge +
              " | Circular INCLUDE: \"" + a + "\" is already being read."},
      {lost, "Unable to read '" + lost + "'. | " + merge + " | Unable to open \"" + dir / "missing.pd" +
                 "\". | File does not exist."},
      {dir / "offset.pd", "Unable to read '" + dir / "offset.pd" + "'. | " + merge + " | BODY_ID_OFFSET of \"" +
                              dir / "small.pd" + "\" takes body ids out of range."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The definition holds the small one, without includes, before each load.
    KhProbDef d;
    ASSERT_TRUE(d.load((dir / "small.pd").c_str(), true)) << takeMessages();
    const KhProbDef before(d);
    EXPECT_FALSE(d.load(c.file.c_str(), true));
    // Each nested read adds its own context, so the expected string walks from the outer file down
    // to the cause.
    EXPECT_EQ(takeMessages(), c.messages);
    // Even after reading part of the new file, the definition equals what it held before the load.
    EXPECT_TRUE(d == before);
    EXPECT_EQ(d.bodies().count(), 1);
    EXPECT_EQ(d.includes().count(), 0u);
  }
}

TEST(KhProbDefFile, IncludeFileNamesUseEnvironmentReferences) {
  // Key words match without regard to case, and $HOME in the file name is expanded.
  std::istringstream in(smallText() + "Include {\n  File_Name: $HOME/x.pd\n  body_id_offset: 4\n}\n");
  KhProbDef d;
  ASSERT_TRUE(d.read(in, false)) << takeMessages();
  ASSERT_EQ(d.includes().count(), 1u);
  const char* home = getenv("HOME");
  if (home) {
    EXPECT_EQ(d.includes().at(0).fileName, (std::string(home) + "/x.pd").c_str());
  }
  EXPECT_EQ(d.includes().at(0).bodyIdOffset, 4);
  // An include with no SYS_VAR_ID_OFFSET line gets -1.
  EXPECT_EQ(d.includes().at(0).sysVarIdOffset, -1);

  const char* old = getenv("KEM_DATA_DIR");
  std::string saved = old ? old : "";
  // Writing replaces a leading KEM_DATA_DIR value with $KEM_DATA_DIR; the old value is restored
  // right after writing, before any check runs.
  setenv("KEM_DATA_DIR", "/data/ws", 1);
  KhProbDef e;
  e.addInclude("/data/ws/subjects/arm.pd", "", 0, -1);
  std::string text = written(e);
  if (old)
    setenv("KEM_DATA_DIR", saved.c_str(), 1);
  else
    unsetenv("KEM_DATA_DIR");
  EXPECT_NE(text.find("  FILE_NAME: $KEM_DATA_DIR/subjects/arm.pd\n"), std::string::npos) << text;
}

TEST(KhProbDefFile, SaveReportsFailures) {
  TempDir dir;
  KhProbDef d = smallDef();
  std::string full = dir / "full.pd";
  {
    // A zero file-size limit makes any write fail with "File too large"; leaving the scope lifts
    // the limit again.
    testsupport::FileSizeLimit noSpace(0);
    EXPECT_FALSE(d.save(full.c_str()));
  }
  EXPECT_EQ(takeMessages(), "Unable to write file \"" + full + "\". | File too large");
  // A failed save leaves no partial file.
  EXPECT_FALSE(KtFileExists(full.c_str()));

  std::string nowhere = dir / "no/such/dir/x.pd";
  EXPECT_FALSE(d.save(nowhere.c_str()));
  std::string messages = takeMessages();
  // Only the start of the message is checked, via rfind at position 0, since the rest is not fixed
  // by the test.
  EXPECT_EQ(messages.rfind("File \"" + nowhere + "\" is unwritable.", 0), 0u) << messages;
}

TEST(KhProbDefFile, SaveRefusesWhatCouldNotBeReadBack) {
  struct Case {
    const char* what;
    void (*change)(KhProbDef&);
    const char* reason;
  };
  // Each change makes the definition impossible to read back. "Hips " collides with Hips because
  // trailing blanks do not count. Transformation 6 is slot 5 counted from one. A negative var -n
  // asks for n - 1 terms, so -4 asks for 3 where mapping 3 holds one.
  const Case cases[] = {
      {"duplicate names", [](KhProbDef& d) { d.addBodyMap("Hips ", kKhReferenceSystemZero, 2); },
       "Multiple bodies are named \"Hips\"."},
      {"no name", [](KhProbDef& d) { d.addBodyMap("  ", kKhReferenceSystemZero, 2); }, "Body with ID 2 has no name."},
      {"null parent", [](KhProbDef& d) { d.addBodyMap("Spine", KtStr(), 3); }, "Body with ID 3 has no parent name."},
      {"quote in a long name",
       [](KhProbDef& d) { d.addBodyMap("A \"quoted\" long body name", kKhReferenceSystemZero, 2); },
       "The name \"A \"quoted\" long body name\" cannot be written in a name field."},
      {"leading quote", [](KhProbDef& d) { d.addBodyMap("\"x", kKhReferenceSystemZero, 2); },
       "The name \"\"x\" cannot be written in a name field."},
      {"line end", [](KhProbDef& d) { d.appendRealMarker(KhPDDRealMarker(2, 1, "a\nb")); },
       "The name \"a\\nb\" cannot be written in a name field."},
      {"missing variable", [](KhProbDef& d) { d.findBodyByName("Hips")->setTransformMap(5, 3); },
       "Transformation 6 of body Hips refers to system variable 3; the highest system variable is 2."},
      {"term count",
       [](KhProbDef& d) { d.findBodyByName("Hips")->mappings[3].var = -4; },
       "Transformation 4 of body Hips has 1 terms where its var -4 asks for 3."},
      {"weight", [](KhProbDef& d) { d.appendRealMarker(KhPDDRealMarker(2, NAN, "Hips")); },
       "Marker 2 has a weight that is not a finite number."},
      {"description", [](KhProbDef& d) {
         KtDArray<KhPDDSysVar> v;
         v.append(KhPDDSysVar(3, "two\nlines"));
         d.addSysVars(v);
       },
       "The description of system variable 3 holds a line end."},
      {"include name", [](KhProbDef& d) { d.addInclude(KtStr(), "", 0, -1); }, "No FILE_NAME specified."},
      {"include brace", [](KhProbDef& d) { d.addInclude("x{.pd", "", 0, -1); },
       "The INCLUDE of \"x{.pd\" holds a line end, a brace, a final backslash or white space at an end, "
       "which cannot be written."},
  };
  TempDir dir;
  std::string path = dir / "refused.pd";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    KhProbDef d = smallDef();
    c.change(d);
    EXPECT_FALSE(d.save(path.c_str()));
    EXPECT_EQ(takeMessages(), std::string("Unable to write file \"") + path + "\". | " + c.reason);
    EXPECT_FALSE(KtFileExists(path.c_str()));
    std::ostringstream out;
    d.write(out);
    // write checks the same rules: it sets failbit and emits nothing at all.
    EXPECT_TRUE(out.fail());
    EXPECT_EQ(out.str(), "");
    // Discards what write pushed, so the next case starts with an empty stack.
    takeMessages();
  }
}

TEST(KhProbDefFile, CancelStopsTheWholeRead) {
  // Six variable records give the cancel hook several chances to stop the read partway.
  std::string text = replaced(smallText(), "  2    # of variables, var num, lim type, description\n    1    Hip tx\n",
                              "  6    # of variables\n    1 a\n    2 b\n    3 c\n    4 d\n    5 e\n    1    Hip tx\n");
  CancelEveryTime cancel;
  std::istringstream in(text);
  KhProbDef d;
  EXPECT_FALSE(d.read(in, true));
  ASSERT_TRUE(KtGlobalMessages().hasMessages());
  EXPECT_TRUE(KtGlobalMessages().top()->isWarning());
  // Cancelling is a warning, not an error, and read still returns false.
  EXPECT_EQ(takeMessages(), "Warning: Read aborted. | Canceled.");
  // Four of the six variables were kept when the read stopped, and no body was reached.
  EXPECT_EQ(d.sysVars().count(), 4);
  EXPECT_TRUE(d.bodies().isEmpty());
}

}  // namespace ZTCL_TEST_FILE_ID
