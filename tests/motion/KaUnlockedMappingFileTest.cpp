/*
 * Checks reading, writing, saving and loading of mapping files. A file holds a two-line header,
 * the declared variable count, the body count, and one record per body: body id, a line of six
 * codes, then six value lines in code order. Each value line is a variable id, or a combination
 * written as minus one more than its term count, a constant and id/coefficient pairs. Optional
 * MATERIAL_TEXTURE_INDEX_MAPS, BLEND_EFFECT_MAP and INCLUDE blocks may follow, and a load can
 * merge INCLUDE files under body and variable id offsets.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <limits>
#include <sstream>
#include <string>

#include "base/KtEnv.h"
#include "base/KtIncludeGuard.h"
#include "base/KtSStream.h"
#include "motion/KaUnlockedMapping.h"
#include "tests/motion/MappingTestSupport.h"

namespace ZTCL_TEST_FILE_ID {

using mappingtest::arrayOf;
using mappingtest::bodyMap;
using mappingtest::codes;
using mappingtest::joined;
using motiontest::readFile;
using motiontest::takeMessages;
using motiontest::TempDir;
using motiontest::writeFile;

namespace {

const std::string kHead = "Kem Graphic Mapping File\nv1.0\n";
// Body 4: TX, TY locked, TZ = 1.25 + 0.5 x var 3, RX by 9, RY by 8, RZ by 7.
const std::string kRecord = "4\n1 2 3 6 5 4\n0\n0\n-2 1.25 3 0.5 \n9\n8\n7\n";

// Fixture around the stream reader and writer: dir holds files for load and save, and messages
// holds the text posted by the last read.
class KaUnlockedMappingFileTest : public testsupport::MessageStackTest {
protected:
  // Reads the text; the messages (warnings marked) come back through messages.
  bool read(const std::string& text, KaUnlockedMapping& m, bool resolve = false) {
    std::istringstream in(text);
    // resolve asks the reader to merge the INCLUDE blocks as it reads them.
    bool ok = readMappingFile(m, in, resolve);
    messages = takeMessages(true);
    return ok;
  }
  std::string written(const KaUnlockedMapping& m) {
    std::ostringstream out;
    // A failed write fails the check and shows its messages.
    EXPECT_TRUE(writeMapping(m, out)) << takeMessages();
    return out.str();
  }
  std::string file(const std::string& name, const std::string& text) {
    writeFile(dir / name, text);
    // Returns the full path so it can go into an INCLUDE block.
    return dir / name;
  }

  TempDir dir;
  std::string messages;
};

TEST_F(KaUnlockedMappingFileTest, EmptyMappingWritesFourLinesAndReadsBack) {
  KaUnlockedMapping m;
  // An empty mapping writes the header and two zero counts.
  EXPECT_EQ(written(m), "Kem Graphic Mapping File\nv1.0\n0\n0\n");
  KaUnlockedMapping back = m;
  back.addBodyMapCopy(bodyMap(1, {1, 2, 3, 4, 5, 6}));
  // Reading replaces what back held: its body map for body 1 is gone.
  EXPECT_TRUE(read(written(m), back));
  EXPECT_EQ(messages, "");
  EXPECT_TRUE(back == m);
  EXPECT_EQ(back.bodyMapCount(), 0);
}

TEST_F(KaUnlockedMappingFileTest, RecordReadsAndWritesBackIdentically) {
  // Declares nine variables and one body; writing the result gives the same text byte for byte.
  std::string text = kHead + "9\n1\n" + kRecord;
  KaUnlockedMapping m;
  ASSERT_TRUE(read(text, m)) << messages;
  EXPECT_EQ(messages, "");
  const KaUnlockedBodyMap* map = m.bodyMap(4);
  ASSERT_TRUE(map);
  EXPECT_EQ(codes(*map), "tx ty tz rz ry rx");
  EXPECT_EQ(map->translationXSysVar(), 0);
  EXPECT_EQ(map->rotationXSysVar(), 9);
  EXPECT_EQ(map->rotationYSysVar(), 8);
  EXPECT_EQ(map->rotationZSysVar(), 7);
  // In the tz line -2 1.25 3 0.5, -2 marks one term, then come constant 1.25 and the pair id 3,
  // coefficient 0.5.
  const KaSysVarComb* tz = map->findByCode(3)->combination();
  ASSERT_TRUE(tz);
  EXPECT_EQ(tz->constant(), 1.25f);
  EXPECT_EQ(joined(tz->ids()), "3");
  EXPECT_EQ(joined(tz->coefficients()), "0.5");
  EXPECT_EQ(m.numSysVars(), 9);
  EXPECT_EQ(written(m), text);
}

TEST_F(KaUnlockedMappingFileTest, ValueLinesFollowTheCodesNotTheOrderLine) {
  KaUnlockedMapping m;
  // Body 1 orders rz before rx, yet its fourth value line, 7, goes to rx and its sixth, 9, to rz.
  // Body 2's tx line -1 0.25 has no terms, and its rx line -3 0 4 1 5 -1 has two.
  ASSERT_TRUE(read(kHead + "9\n2\n1\n1 2 3 6 5 4\n0 0 0 7 8 9\n2\n4 5 6 1 2 3 -1 0.25\n0\n0\n-3 0 4 1 5 -1\n0\n0\n", m))
      << messages;
  EXPECT_EQ(m.bodyMap(1)->rotationZSysVar(), 9);
  EXPECT_EQ(m.bodyMap(1)->rotationXSysVar(), 7);
  const KaUnlockedBodyMap* two = m.bodyMap(2);
  // Reading reorders body 2: the codes come back as rx tx ty tz rz ry, not in the order of its
  // order line.
  EXPECT_EQ(codes(*two), "rx tx ty tz rz ry");
  const KaSysVarComb* tx = two->findByCode(1)->combination();
  ASSERT_TRUE(tx);
  EXPECT_EQ(tx->constant(), 0.25f);
  EXPECT_EQ(tx->termCount(), 0);
  const KaSysVarComb* rx = two->findByCode(4)->combination();
  ASSERT_TRUE(rx);
  EXPECT_EQ(joined(rx->ids()), "4 5");
  EXPECT_EQ(joined(rx->coefficients()), "1 -1");
  EXPECT_EQ(messages, "");
}

TEST_F(KaUnlockedMappingFileTest, DeclaredCountBelowTheUsedIdsWarns) {
  KaUnlockedMapping m;
  // tz uses variable 5 while the file declares 3: the read still succeeds, posts a warning and
  // raises the count.
  EXPECT_TRUE(read(kHead + "3\n1\n1\n1 2 3 4 5 6\n0\n0\n5\n0\n0\n0\n", m));
  EXPECT_EQ(messages, "Warning: Mapping file specifies 3 variables, but actually uses 5 variables.");
  EXPECT_EQ(m.numSysVars(), 5);
}

TEST_F(KaUnlockedMappingFileTest, NumbersKeepTheirValueThroughAFile) {
  KaUnlockedMapping m;
  KaUnlockedBodyMap map = bodyMap(2, {0, 0, 0, 0, 0, 0});
  map.replaceTransform(
      0, KaCombTranslation(0, arrayOf<float>({0.1f, 1e-7f, 123456.789f}), arrayOf<int>({1, 2, 3}), 3.14159274f));
  m.addBodyMapCopy(map);
  std::string text = written(m);
  // Each float is written with enough digits to read back equal, and -4 marks three terms.
  EXPECT_NE(text.find("-4 3.14159274 1 0.1 2 1e-07 3 123456.789 \n"), std::string::npos) << text;
  KaUnlockedMapping back;
  ASSERT_TRUE(read(text, back)) << messages;
  // The mapping read back equals the one written.
  EXPECT_TRUE(back == m);
}

TEST_F(KaUnlockedMappingFileTest, BadRecordsFailAndClearTheMapping) {
  struct Case {
    std::string records;
    const char* reason;
  } cases[] = {
      {"1\n1 2 3 4 5 7\n", "Invalid transformation type (7) for body id 1."},
      {"1\n0 2 3 4 5 6\n", "Invalid transformation type (0) for body id 1."},
      {"1\n1 2 3 4 5 5\n", "Transformation type 5 is specified more than once for body id 1."},
      {"1\n1 2 x\n", "Cannot read transformation type for body id 1."},
      {"x\n", "Error reading body id\n"},
      {"-1\n1 2 3 4 5 6\n", "Invalid body id (-1)."},
      {"2000000000\n1 2 3 4 5 6\n", "Invalid body id (2000000000)."},
      {"1\n1 2 3 4 5 6\n0 0 x\n", "Unable to read system variable id for transform #3, body 1."},
      {"1\n1 2 3 4 5 6\n0 -2 x\n", "Unable to read constant for linear combination for transform #2, body 1."},
      {"1\n1 2 3 4 5 6\n0 -3 1 4 2\n", "Cannot read sysvar/coefficent pair for transform #2, body id 1."},
      {"1\n1 2 3 4 5 6\n0 -2 1 0 2\n", "Invalid system variable id in linear combination for transform #2, body id 1."},
      {"1\n1 2 3 4 5 6\n-2147483648 1 2 3\n", "Cannot read sysvar/coefficent pair for transform #1, body id 1."},
      {"1\n1 2 3 4 5 6\n0 -2 1 4 nan\n", "Cannot read sysvar/coefficent pair for transform #2, body id 1."},
  };
  // Values are read as whitespace-separated numbers, so several value lines can share one text
  // line: in 0 0 x the x is transform #3. The most negative int as the tx line's first number and
  // a NaN coefficient are both refused as unreadable pairs, and a term id of 0 is invalid.
  for (const Case& c : cases) {
    KaUnlockedMapping m;
    m.addMaterialTextureIndexMap(1, 1);
    // Body 3 reads fine, so only the second declared record fails; the mapping also held a
    // material map beforehand, and everything is cleared.
    EXPECT_FALSE(read(kHead + "6\n2\n3\n1 2 3 4 5 6\n0 0 0 0 0 0\n" + c.records, m)) << c.reason;
    EXPECT_EQ(messages, std::string("Unable to read file. | Unable to read Body Map.  Last successfully read body map "
                                    "was for body 3. | ") +
                            c.reason);
    EXPECT_TRUE(m == KaUnlockedMapping()) << c.reason;
  }
  KaUnlockedMapping m;
  // A million bodies are declared but none written: the first body id cannot be read, and no body
  // came before it.
  EXPECT_FALSE(read(kHead + "6\n1000000\n", m));
  EXPECT_EQ(messages,
            "Unable to read file. | Unable to read Body Map.  Last successfully read body map was for body 0. | "
            "Error reading body id\n");
}

TEST_F(KaUnlockedMappingFileTest, HeaderAndCountFailures) {
  struct Case {
    std::string text;
    const char* messages;
  } cases[] = {
      {"", "Unable to read file. | Invalid datafile. | Unable to validate datafile header. | Error reading file."},
      {"Kem Graphic Model File\nv1.0\n",
       "Unable to read file. | Invalid datafile. | Unable to validate datafile header. | Invalid datafile header id."},
      {"Kem Graphic Mapping File\nvx\n",
       "Unable to read file. | Invalid datafile. | Unable to validate datafile header. | Unable to read datafile "
       "version number."},
      {"Kem Graphic Mapping File\nv2.0\n",
       "Unable to read file. | Invalid datafile. | Unable to validate datafile header. | Unsupported datafile version "
       "2.00.  Application uses version 1.00."},
      {kHead + "x\n", "Error reading number of variables\n"},
      {kHead + "2\n", "Error reading number of bodies\n"},
      {kHead + "0\n2\n" + kRecord + kRecord, "The mapping for body 4 is specified multiple times."},
  };
  // The header must start with the id line and carry a 1.x version; a wrong id, a version that is
  // not a number, or 2.0 fails, with the specific cause last in the chain.
  for (const Case& c : cases) {
    KaUnlockedMapping m;
    EXPECT_FALSE(read(c.text, m)) << c.messages;
    EXPECT_EQ(messages, c.messages);
  }
  KaUnlockedMapping m;
  // Extra text after the id on the first line and a minor version of 7 are accepted, and the final
  // count needs no line end.
  EXPECT_TRUE(read("Kem Graphic Mapping File and more\nv1.7\n0\n0", m));
  EXPECT_EQ(messages, "");
  std::istringstream failed;
  failed.setstate(std::ios::failbit);
  // A stream that has already failed is reported as a file that could not be opened.
  EXPECT_FALSE(readMappingFile(m, failed, false));
  EXPECT_EQ(takeMessages(), "Unable to open file.");
  // The duplicate is discarded, the body maps before it stay.
  EXPECT_FALSE(read(kHead + "0\n2\n" + kRecord + kRecord, m));
  EXPECT_EQ(m.bodyMapCount(), 1);
}

// Keys inside blocks may be lower case (file_name, slider_group), and a slider name of 95
// characters is kept. Sliders reach variable 6 while the file declares 0, so the count rises to 6
// with a warning.
TEST_F(KaUnlockedMappingFileTest, BlocksAfterTheBodyMaps) {
  std::string text = kHead + "0\n0\n" +
                     "MATERIAL_TEXTURE_INDEX_MAPS {\n  2 7\n  3 8\n}\n"
                     "BLEND_EFFECT_MAP {\n  slider_group: face\n  SLIDERS {\n    jaw 4\n    jaw 4\n    "
                     "a_rather_long_slider_name_that_goes_on_well_past_eighty_seven_characters_without_a_single_break "
                     "5\n  }\n  SLIDERS {\n    brow 6\n  }\n}\n"
                     "INCLUDE {\n  file_name: sub.map\n  BODY_ID_OFFSET: 10\n}\n"
                     "INCLUDE {\n  FILE_NAME: other.map\n  BODY_ID_OFFSET: 20\n  SYSTEM_VARIABLE_ID_OFFSET: 30\n}\n";
  KaUnlockedMapping m;
  ASSERT_TRUE(read(text, m)) << messages;
  ASSERT_EQ(m.materialTextureIndexMaps().count(), 2u);
  EXPECT_EQ(m.materialTextureIndexMaps().at(1)->materialId, 3);
  EXPECT_EQ(m.materialTextureIndexMaps().at(1)->sysVarId, 8);
  ASSERT_EQ(m.blendEffectMaps().count(), 2u);
  const KaUnlockedMapping::BlendEffectMap* face = m.blendEffectMaps().at(0);
  EXPECT_EQ(face->sliderGroup, "face");
  // The repeated jaw 4 is kept once, so the two sliders are jaw and the long name.
  ASSERT_EQ(face->sliders.count(), 2);
  EXPECT_EQ(face->sliders[1].name.length(), 95);
  // sliderSysVar finds brow in the group's second SLIDERS block.
  EXPECT_EQ(m.sliderSysVar("face", "brow"), 6);
  ASSERT_EQ(m.includes().count(), 2u);
  EXPECT_EQ(m.includes().at(0)->fileName, "sub.map");
  // An INCLUDE without SYSTEM_VARIABLE_ID_OFFSET holds -1.
  EXPECT_EQ(m.includes().at(0)->sysVarIdOffset, -1);
  EXPECT_EQ(m.includes().at(1)->sysVarIdOffset, 30);
  EXPECT_EQ(m.numSysVars(), 6);
  EXPECT_EQ(messages, "Warning: Mapping file specifies 0 variables, but actually uses 6 variables.");

  std::string out = written(m);
  // Keys are written in upper case, whatever case they were read in.
  EXPECT_NE(out.find("INCLUDE {\n  FILE_NAME: sub.map\n  BODY_ID_OFFSET: 10\n}\n"), std::string::npos) << out;
  EXPECT_NE(out.find("  BODY_ID_OFFSET: 20\n  SYSTEM_VARIABLE_ID_OFFSET: 30\n}\n"), std::string::npos) << out;
  EXPECT_NE(out.find("MATERIAL_TEXTURE_INDEX_MAPS {\n  2 7\n  3 8\n}\n"), std::string::npos) << out;
  EXPECT_NE(out.find("BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 4\n"), std::string::npos) << out;
  KaUnlockedMapping back;
  ASSERT_TRUE(read(out, back)) << messages;
  EXPECT_TRUE(back == m);
  EXPECT_EQ(back.numSysVars(), 6);
}

TEST_F(KaUnlockedMappingFileTest, BlockFailures) {
  struct Case {
    std::string blocks;
    const char* messages;
  } cases[] = {
      {"include {\n  FILE_NAME: a\n}\n", "Unable to read file. | Invalid tag 'include' in mapping file."},
      {"INCLUDE {\n  FILE_NAME: a\n}\nBLEND_EFFECT_MAP {\n}\n", "BLEND_EFFECT_MAP must be specified before IMPORT."},
      {"INCLUDE {\n  FILE_NAME: a\n}\nMATERIAL_TEXTURE_INDEX_MAPS {\n}\n",
       "MATERIAL_TEXTURE_INDEX_MAPS must be specified before IMPORT."},
      {"BLEND_EFFECT_MAP {\n  SLIDERS {\n    jaw 4\n  }\n  SLIDER_GROUP: face\n}\n",
       "Unable to blend effect map. | No SLIDER_GROUP specified in BLEND_EFFECT_MAP section."},
      {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 4\n    jaw 5\n  }\n}\n",
       "Unable to blend effect map. | Slider jaw appears multiple times with different mappings."},
      {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 0\n  }\n}\n",
       "Unable to blend effect map. | Invalid sysvar id '0' specified."},
      {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw\n  }\n}\n",
       "Unable to blend effect map. | Unable to read sysvar id from SLIDERS section."},
      {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP {\n  }\n}\n",
       "Unable to blend effect map. | Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section."},
      {"BLEND_EFFECT_MAP {\n  SLIDER_GROUP: big face\n  SLIDERS {\n  }\n}\n",
       "Unable to blend effect map. | Invalid value for SLIDER_GROUP in BLEND_EFFECT_MAP section. | Slider group "
       "names cannot contain spaces."},
      {"BLEND_EFFECT_MAP {\n  COLOR: red\n}\n",
       "Unable to blend effect map. | Unrecognized key word \"COLOR\" in BLEND_EFFECT_MAP section."},
      {"MATERIAL_TEXTURE_INDEX_MAPS {\n  0 3\n}\n",
       "Unable to read material texture index maps. | Invalid material id '0' specified."},
      {"MATERIAL_TEXTURE_INDEX_MAPS {\n  2 -3\n}\n",
       "Unable to read material texture index maps. | Invalid sysvar id '-3' specified."},
      {"MATERIAL_TEXTURE_INDEX_MAPS {\n  2 three\n}\n",
       "Unable to read material texture index maps. | Material texture index maps must be pairs of a material id "
       "and a sysvar id."},
      {"INCLUDE {\n  BODY_ID_OFFSET: 3\n}\n", "Unable to read include. | No FILE_NAME specified."},
      {"INCLUDE {\n  FILE_NAME: a\n  BODY_ID_OFFSET: 3x\n}\n",
       "Unable to read include. | Invalid value for BODY_ID_OFFSET."},
      {"INCLUDE {\n  FILE_NAME: a\n  system_variable_id_offset: 99999999999\n}\n",
       "Unable to read include. | Invalid value for system_variable_id_offset. | Invalid integer value."},
      {"INCLUDE {\n  FILE: a\n}\n", "Unable to read include. | Unrecognized key word \"FILE\"."},
      {"BLEND_EFFECT_MAP {\n", "Unable to read file."},
      {"4\n", "Unable to read file. | No ':' or '{' following tag '4'."},
  };
  // A block tag must be upper case, and BLEND_EFFECT_MAP and MATERIAL_TEXTURE_INDEX_MAPS may not
  // follow an INCLUDE. SLIDER_GROUP must come before SLIDERS. A repeated slider with a different
  // id, a variable id of 0, and an offset past the int range are all refused.
  for (const Case& c : cases) {
    KaUnlockedMapping m;
    // Every case follows one good record, and a block failure keeps that body map, unlike a bad
    // record.
    EXPECT_FALSE(read(kHead + "9\n1\n" + kRecord + c.blocks, m)) << c.blocks;
    // Only the start of the messages is compared.
    EXPECT_EQ(messages.substr(0, std::string(c.messages).size()), c.messages) << c.blocks;
    EXPECT_EQ(m.bodyMapCount(), 1) << c.blocks;
  }
}

TEST_F(KaUnlockedMappingFileTest, EndStatementEndsTheMapping) {
  // END: stops the reader after the record and leaves the stream at the next line.
  std::istringstream in(kHead + "9\n1\n" + kRecord + "END:\nanything at all\n");
  KaUnlockedMapping m;
  EXPECT_TRUE(readMappingFile(m, in, false));
  EXPECT_EQ(takeMessages(), "");
  std::string rest;
  std::getline(in, rest);
  EXPECT_EQ(rest, "anything at all");
  // A last pair without a line end is a pair like any other.
  KtISStream pairs("2 7\n3 8");
  EXPECT_TRUE(m.readMaterialTextureIndexMaps(pairs));
  EXPECT_EQ(m.materialTextureIndexMaps().count(), 2u);
}

TEST_F(KaUnlockedMappingFileTest, LoadResolvesIncludesUnderOffsets) {
  file("sub.map",
       kHead + "9\n1\n" + kRecord + "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  SLIDERS {\n    jaw 2\n  }\n}\n");
  file("inner.map", kHead + "1\n1\n1\n1 2 3 4 5 6\n1 0 0 0 0 0\n");
  file("middle.map", kHead + "2\n1\n2\n1 2 3 4 5 6\n0 2 0 0 0 0\nINCLUDE {\n  FILE_NAME: " + dir / "inner.map" +
                         "\n  BODY_ID_OFFSET: 5\n}\n");
  // top declares 4 variables. sub.map comes in with body offset 10 and no variable offset, and
  // middle.map with offsets 20 and 50; middle.map itself includes inner.map with body offset 5.
  std::string top =
      file("top.map", kHead + "4\n1\n1\n1 2 3 4 5 6\n0 0 0 0 0 4\nINCLUDE {\n  FILE_NAME: " + dir / "sub.map" +
                          "\n  BODY_ID_OFFSET: 10\n}\nINCLUDE {\n  FILE_NAME: " + dir / "middle.map" +
                          "\n  BODY_ID_OFFSET: 20\n  SYSTEM_VARIABLE_ID_OFFSET: 50\n}\n");
  KaUnlockedMapping m;
  ASSERT_TRUE(m.load(KtStr(top.c_str()), true)) << takeMessages();
  EXPECT_EQ(takeMessages(), "");
  KtArray<int> ids;
  m.bodyIds(ids);
  // sub's body 4 becomes 14, middle's body 2 becomes 22, and inner's body 1 becomes 6 in middle
  // and then 26 in top.
  EXPECT_EQ(joined(ids), "1 14 22 26");
  // With no variable offset, sub's ids move by top's 4 declared variables: 9 becomes 13, and the
  // combination's 3 becomes 7.
  EXPECT_EQ(m.bodyMap(14)->rotationXSysVar(), 13);
  EXPECT_EQ(m.bodyMap(14)->findByCode(3)->combination()->ids()[0], 7);
  // middle's ty id 2 plus offset 50 gives 52. inner's id 1 first moves by middle's 2 declared
  // variables to 3, then by 50 to 53, which also becomes the variable count.
  EXPECT_EQ(m.bodyMap(22)->translationYSysVar(), 52);
  EXPECT_EQ(m.bodyMap(26)->translationXSysVar(), 53);
  EXPECT_EQ(m.includes().count(), 0u);
  // Resolving drops the INCLUDE entries, and sub's blend effect map is not carried over.
  EXPECT_EQ(m.blendEffectMaps().count(), 0u);
  EXPECT_EQ(m.numSysVars(), 53);

  KaUnlockedMapping unresolved;
  ASSERT_TRUE(unresolved.load(KtStr(top.c_str()), false));
  EXPECT_EQ(unresolved.includes().count(), 2u);
  EXPECT_EQ(unresolved.bodyMapCount(), 1);
  // Merging after the load gives the same mapping as resolving during it.
  EXPECT_TRUE(unresolved.mergeIncludes());
  EXPECT_TRUE(unresolved == m);
}

TEST_F(KaUnlockedMappingFileTest, IncludeFailuresLeaveTheMappingAsItWas) {
  // The mapping holds a blend effect map before every failed load.
  KaUnlockedMapping m;
  m.addBlendEffectMap("face", KtArray<KaUnlockedMapping::SliderVar>());
  const KaUnlockedMapping before = m;
  std::string self = dir / "self.map";
  // self.map holds one record and then includes itself; the failed load leaves no body map and no
  // INCLUDE behind.
  file("self.map", kHead + "9\n1\n" + kRecord + "INCLUDE {\n  FILE_NAME: " + self + "\n}\n");
  EXPECT_FALSE(m.load(KtStr(self.c_str()), true));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + self +
                                "'. | Unable to include sub-mapping. | Circular INCLUDE: \"" + self +
                                "\" is already being read.");
  EXPECT_TRUE(m == before);
  EXPECT_EQ(m.bodyMapCount(), 0);
  EXPECT_EQ(m.includes().count(), 0u);

  // A cycle of two files, and a missing file.
  std::string a = dir / "a.map", b = dir / "b.map";
  file("a.map", kHead + "0\n0\nINCLUDE {\n  FILE_NAME: " + b + "\n}\n");
  file("b.map", kHead + "0\n0\nINCLUDE {\n  FILE_NAME: " + a + "\n}\n");
  // a.map and b.map include each other.
  EXPECT_FALSE(m.load(KtStr(a.c_str()), true));
  EXPECT_NE(takeMessages().find("Circular INCLUDE"), std::string::npos);
  EXPECT_TRUE(m == before);
  file("c.map", kHead + "0\n0\nINCLUDE {\n  FILE_NAME: " + dir / "none.map" + "\n}\n");
  EXPECT_FALSE(m.load(KtStr((dir / "c.map").c_str()), true));
  std::string missing = takeMessages();
  // Only the start is compared, since the rest describes the failed open of none.map.
  EXPECT_EQ(missing.rfind("Unable to read file '" + dir / "c.map" + "'. | Unable to include sub-mapping. | ", 0), 0u)
      << missing;
  EXPECT_TRUE(m == before);

  // Overlapping ids in a merge.
  file("d.map", kHead + "9\n1\n" + kRecord + "INCLUDE {\n  FILE_NAME: " + dir / "self.map" +
                    "\n  SYSTEM_VARIABLE_ID_OFFSET: 2\n}\n");
  // self.map is rewritten without its INCLUDE.
  file("self.map", kHead + "9\n1\n" + kRecord);
  // Offset 2 moves self.map's ids 3, 7, 8 and 9 to 5, 9, 10 and 11, and d.map already uses 9.
  EXPECT_FALSE(m.load(KtStr((dir / "d.map").c_str()), true));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + dir / "d.map" +
                                "'. | Unable to include sub-mapping. | The resulting mapping would have overlapping "
                                "system variable ids.");
  EXPECT_TRUE(m == before);

  // A record cut short, and an INCLUDE file name past 4096 characters.
  file("cut.map", kHead + "9\n1\n" + kRecord.substr(0, kRecord.size() / 2));
  // A record cut at half its text fails to read.
  EXPECT_FALSE(m.load(KtStr((dir / "cut.map").c_str()), true));
  takeMessages();
  EXPECT_TRUE(m == before);
  // A name of 4097 characters is one past the limit.
  file("long.map", kHead + "0\n0\nINCLUDE {\n  FILE_NAME: " + std::string(4097, 'n') + "\n}\n");
  EXPECT_FALSE(m.load(KtStr((dir / "long.map").c_str()), true));
  std::string refused = takeMessages();
  EXPECT_NE(refused.find("Unable to read include. | FILE_NAME is longer than 4096 characters."), std::string::npos)
      << refused;
  EXPECT_TRUE(m == before);
}

TEST_F(KaUnlockedMappingFileTest, IncludeChainsEndAtTheDepthLimit) {
  // Each file includes the next one: 40 files, deeper than the guard allows.
  for (int i = 0; i < 40; ++i)
    file("chain" + std::to_string(i) + ".map",
         kHead + "0\n0\nINCLUDE {\n  FILE_NAME: " + dir / ("chain" + std::to_string(i + 1) + ".map") + "\n}\n");
  file("chain40.map", kHead + "0\n0\n");
  KaUnlockedMapping m;
  // chain0 reaches chain40 only through 40 nested INCLUDE blocks, more than the 32 allowed.
  EXPECT_FALSE(m.load(KtStr((dir / "chain0.map").c_str()), true));
  std::string messages = takeMessages();
  EXPECT_NE(messages.find("INCLUDE nested deeper than 32 files"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Unable to include sub-mapping."), std::string::npos);
}

TEST_F(KaUnlockedMappingFileTest, OneLoadReadsAThousandIncludedFiles) {
  // One small file in each INCLUDE block, read from a file and from a stream:
  // neither the loaded file nor the text read counts as an INCLUDE'd file.
  std::string leaf = file("leaf.map", kHead + "0\n0\n");
  std::string block = "INCLUDE {\n  FILE_NAME: " + leaf + "\n}\n";
  // 1000 blocks succeed and 1001 fail, both for load and for the stream read with resolve on.
  for (int count : {1000, 1001}) {
    SCOPED_TRACE(count);
    std::string text = kHead + "0\n0\n";
    for (int i = 0; i < count; ++i) text += block;
    std::string top = file("top.map", text);
    const char* tooMany = "Too many INCLUDE files (more than 1000).";
    KaUnlockedMapping m;
    EXPECT_EQ(m.load(KtStr(top.c_str()), true), count == 1000);
    std::string loaded = takeMessages();
    EXPECT_EQ(loaded.find(tooMany) != std::string::npos, count > 1000) << loaded;
    EXPECT_EQ(read(text, m, true), count == 1000);
    EXPECT_EQ(messages.find(tooMany) != std::string::npos, count > 1000) << messages;
  }
}

TEST_F(KaUnlockedMappingFileTest, IncludeFileNamesKeepTheDataDirectoryAsAVariable) {
  std::string dataDir = KtDataDir().chars();
  KaUnlockedMapping m;
  m.addInclude(KtStr((dataDir + "maps/arm.map").c_str()), 5, 3);
  std::string out = written(m);
  // A file name under the data directory is written with $ and the variable name in place of that
  // directory, and is expanded back on reading.
  std::string expected = "  FILE_NAME: $" + std::string(KtDataDirVarName().chars()) + "/maps/arm.map\n";
  EXPECT_NE(out.find(expected), std::string::npos) << out;
  KaUnlockedMapping back;
  ASSERT_TRUE(read(out, back)) << messages;
  EXPECT_EQ(std::string(back.includes().at(0)->fileName.chars()), dataDir + "maps/arm.map");
}

TEST_F(KaUnlockedMappingFileTest, SaveAndLoad) {
  KaUnlockedMapping m;
  std::istringstream in(kHead + "9\n1\n" + kRecord);
  ASSERT_TRUE(readMappingFile(m, in, false));
  m.addBlendEffectMap("face", KtArray<KaUnlockedMapping::SliderVar>());
  // Both the plain name and the .gz name save and load back equal.
  for (const char* name : {"arm.map", "arm.map.gz"}) {
    std::string path = dir / name;
    ASSERT_TRUE(m.save(path.c_str())) << takeMessages();
    KaUnlockedMapping back;
    ASSERT_TRUE(back.load(KtStr(path.c_str()), true)) << takeMessages();
    EXPECT_TRUE(back == m) << name;
  }
  EXPECT_EQ(readFile(dir / "arm.map"), kHead + "9\n1\n" + kRecord +
                                           "BLEND_EFFECT_MAP {\n  SLIDER_GROUP: face\n  "
                                           "SLIDERS {\n  }\n}\n");
  // The saved file passes the header check.
  EXPECT_TRUE(KaUnlockedMapping::isMappingFile((dir / "arm.map").c_str()));

  std::string path = dir / "full.map";
  // The helper saves onto a full disk; the first message names the file that could not be written.
  std::string reasons = testsupport::saveTwiceOnAFullDisk(path, [&m](const char* name) { return m.save(name); });
  EXPECT_EQ(reasons.substr(0, reasons.find(" | ")), "Unable to write '" + path + "'.");

  KaUnlockedMapping none;
  EXPECT_FALSE(none.load(KtStr((dir / "none.map").c_str()), true));
  std::string missing = takeMessages();
  // The stream says why it could not open the file.
  EXPECT_EQ(missing.substr(0, missing.find(" | ")), "Unable to open \"" + dir / "none.map" + "\".");
  writeFile(dir / "bad.map", "Kem Graphic Mapping File\nv2.0\n");
  EXPECT_FALSE(none.load(KtStr((dir / "bad.map").c_str()), true));
  EXPECT_EQ(takeMessages(), "Unable to read file '" + dir / "bad.map" +
                                "'. | Unable to read file. | Invalid datafile. | Unable to validate datafile "
                                "header. | Unsupported datafile version 2.00.  Application uses version 1.00.");
}

TEST_F(KaUnlockedMappingFileTest, NothingUnreadableIsWritten) {
  // In the case with two of a code, KaTranslation(1, 0) is a ty, so position 0 becomes a second ty
  // and tx is gone.
  struct Case {
    const char* name;
    void (*spoil)(KaUnlockedMapping&);
    const char* reason;
  } cases[] = {
      {"incomplete", [](KaUnlockedMapping& m) { m.bodyMap(4)->deleteTransforms(); },
       "The mapping for body 4 does not hold exactly one transformation of each type."},
      {"two of a code", [](KaUnlockedMapping& m) { m.bodyMap(4)->replaceTransform(0, KaTranslation(1, 0)); },
       "The mapping for body 4 does not hold exactly one transformation of each type."},
      {"twice the body", [](KaUnlockedMapping& m) { m.addBodyMap(new KaUnlockedBodyMap(*m.bodyMap(4))); },
       "The mapping for body 4 is specified multiple times."},
      {"negative id", [](KaUnlockedMapping& m) { m.bodyMap(4)->rotationX()->setSysVarId(-2); },
       "Invalid system variable id -2 for transform #4, body id 4."},
      {"term id 0", [](KaUnlockedMapping& m) { m.bodyMap(4)->findByCode(3)->combination()->setId(0, 0); },
       "Invalid system variable id in linear combination for transform #3, body id 4."},
      {"infinite constant",
       [](KaUnlockedMapping& m) {
         m.bodyMap(4)->findByCode(3)->combination()->setConstant(std::numeric_limits<float>::infinity());
       },
       "The linear combination for transform #3, body id 4 holds a number that is not finite."},
      {"material id", [](KaUnlockedMapping& m) { m.addMaterialTextureIndexMap(0, 1); },
       "Invalid material id '0' specified."},
      {"slider group",
       [](KaUnlockedMapping& m) { m.addBlendEffectMap("big face", KtArray<KaUnlockedMapping::SliderVar>()); },
       "The slider group name 'big face' cannot be written: it must be one word without braces."},
      {"slider name",
       [](KaUnlockedMapping& m) {
         KtArray<KaUnlockedMapping::SliderVar> s(1);
         s[0].name = "#jaw";
         s[0].sysVarId = 1;
         m.addBlendEffectMap("face", s);
       },
       "The slider name '#jaw' cannot be written: it must be one word without braces."},
      {"unset slider",
       [](KaUnlockedMapping& m) {
         KtArray<KaUnlockedMapping::SliderVar> s(1);
         // The slider's id is left unset, and the message shows it as -1.
         s[0].name = "jaw";
         m.addBlendEffectMap("face", s);
       },
       "Invalid sysvar id '-1' specified."},
      {"include name", [](KaUnlockedMapping& m) { m.addInclude("a{b}.map", 0, -1); },
       "The INCLUDE of \"a{b}.map\" holds a line end, a brace, a final backslash or white space at an end, which "
       "cannot be written."},
  };
  std::string path = dir / "kept.map";
  // Each case saves a good mapping first, then spoils it. save must fail with the reason and leave
  // the earlier file byte for byte, and writeMapping must put nothing on the stream.
  for (const Case& c : cases) {
    KaUnlockedMapping m;
    std::istringstream in(kHead + "9\n1\n" + kRecord);
    ASSERT_TRUE(readMappingFile(m, in, false));
    ASSERT_TRUE(m.save(path.c_str()));
    std::string before = readFile(path);
    c.spoil(m);
    EXPECT_FALSE(m.save(path.c_str())) << c.name;
    EXPECT_EQ(takeMessages(), "Unable to write '" + path + "'. | " + c.reason) << c.name;
    EXPECT_EQ(readFile(path), before) << c.name;
    std::ostringstream out;
    EXPECT_FALSE(writeMapping(m, out)) << c.name;
    EXPECT_EQ(out.str(), "") << c.name;
    takeMessages();
  }
}

TEST_F(KaUnlockedMappingFileTest, HeaderChecksThroughStdio) {
  struct Case {
    const char* text;
    bool ok;
    const char* messages;
  } cases[] = {
      {"Kem Graphic Mapping File\nv1.0\n", true, ""},
      {"Kem Graphic Mapping File\nv1.5", true, ""},
      {"Kem Graphic Mapping Fil\nv1.0\n", false,
       "Invalid datafile. | Unable to validate datafile header. | Invalid datafile header id."},
      {"Kem Graphic Mapping File\nv3.0\n", false,
       "Invalid datafile. | Unable to validate datafile header. | Unsupported datafile version 3.00.  Application "
       "uses version 1.00."},
      {"Kem Graphic Mapping File\n", false,
       "Invalid datafile. | Unable to validate datafile header. | Unable to read datafile version number."},
      {"", false, "Invalid datafile. | Unable to validate datafile header. | Unable to read file."},
  };
  // isMappingFile checks the header; a version line without a line end is accepted, and each
  // failure posts its chain of messages.
  for (const Case& c : cases) {
    std::string path = file("h.map", c.text);
    EXPECT_EQ(KaUnlockedMapping::isMappingFile(path.c_str()), c.ok) << c.text;
    EXPECT_EQ(takeMessages(), c.messages) << c.text;
  }
  EXPECT_FALSE(KaUnlockedMapping::isMappingFile((dir / "none.map").c_str()));
  // A file that cannot be opened fails with one message.
  EXPECT_EQ(takeMessages(), "Unable to open file '" + dir / "none.map" + "'.");
  // A FIFO is refused at once, never waited on.
  std::string fifo = dir / "pipe.map";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_FALSE(KaUnlockedMapping::isMappingFile(fifo.c_str()));
  KaUnlockedMapping m;
  // load also refuses the FIFO.
  EXPECT_FALSE(m.load(KtStr(fifo.c_str()), true));
  takeMessages();
}

}  // namespace

}  // namespace ZTCL_TEST_FILE_ID
