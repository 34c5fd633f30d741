/*
 * Writes tool files into a temporary folder, reads them with ttl_read_file and checks the tables
 * filled for the pockets: shape, lengths, holder, limits, feeds, pen and shift. A MAGAZINE
 * statement chooses the pocket that the statements after it apply to, and a holder given before
 * the first one is the default for the pockets. The reader also records file stamps and makes one
 * pocket the current tool. The fixture resets these globals before a test, since the reader works
 * on shared state.
 */
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "common/machine_def.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "support/test_support.h"

namespace {

class ToolFile : public ::testing::Test {
 protected:
  // The settings are reset as well because tool_base_point changes the shifts worked out during a
  // read.
  void SetUp() override {
    tool_tables_reset();
    tool_profile_reset();
    machine_reset();
    def_stamps_reset();
    settings_reset();
  }

  // Reads a tool file of the given text; returns its path.
  std::string read(const std::string& text, TtlReadOptions options = {}) {
    const std::string path = dir_.write("tools.ttl", text).string();
    ttl_read_file(path, options);
    return path;
  }

  const ToolRecord& tool(int p) const { return g_tool_tables.tools[p]; }

  test_support::TempDir dir_;
};

}  // namespace

// The tool type follows from the numbers more than from the keyword: BULL with corner radius 0 is
// a flat tool, with a negative radius a pointed one, and T-THROW whose radius is half the diameter
// is a ball. A FLAT tool named KEGAKI becomes a scriber. For a bull tool e_width is the radius
// less the corner, 10 / 2 - 2 = 3.
TEST_F(ToolFile, ShapeStatementsGiveTheirTypes) {
  struct Case {
    const char* statement;
    int type;
    float d, r, e, f;
  } cases[] = {
      {"CUTTER 10,5,0,0,0,0,30", kToolBall, 10, 5, 0, 0},
      {"CUTTER 10,0,0,0,0,0,30", kToolFlat, 10, 0, 0, 0},
      {"CUTTER 10,2,0,0,0,0,30", kToolBull, 10, 2, 0, 0},
      {"CUTTER 10,0,0,0,60,0,30", kToolPointed, 10, 0, 0, 0},
      {"BULL 10,-2,20", kToolPointed, 10, -2, 0, 2},
      {"BULL 10,2,20", kToolBull, 10, 2, 3, 2},
      {"BULL 10,0,20", kToolFlat, 10, 0, 0, 0},
      {"BALL 6,12", kToolBall, 6, 3, 0, 3},
      {"FLAT 8,20", kToolFlat, 8, 0, 0, 0},
      {"FLAT 0.5,10 \"KEGAKI-1\"", kToolScriber, 0.5f, 0, 0, 0},
      {"KEGAKI 0.2,1", kToolScriber, 0.2f, 0, 0, 0},
      {"OVAL 10,3,5,20", kToolOval, 10, 0, 5, 3},
      {"OVALR 10,3,6,1,20", kToolOval, 10, 1, 6, 3},
      {"T-THROW 20,5,2,7,8", kToolBull, 20, 2, 8, 2},
      {"T-THROW 10,5,5,0,0", kToolBall, 10, 5, 0, 5},
      {"RADIUS 20,3,2", kToolRadius, 20, 3, float(10 - 3 - std::sqrt(9.0 - 1.0)), 2},
  };
  for (const auto& c : cases) {
    read(std::string("MAGAZINE 3 ") + c.statement + "\n");
    const ToolRecord& t = tool(3);
    EXPECT_EQ(t.defined, 1) << c.statement;
    EXPECT_EQ(t.type, c.type) << c.statement;
    EXPECT_FLOAT_EQ(t.diameter, c.d) << c.statement;
    EXPECT_FLOAT_EQ(t.corner_r, c.r) << c.statement;
    EXPECT_NEAR(t.e_width, c.e, 1e-6) << c.statement;
    EXPECT_FLOAT_EQ(t.f_height, c.f) << c.statement;
  }
}

// A semicolon adds a second value to the angle before it: 30;2 is the bottom angle with its value,
// 5;14 the side angle with its value, and 20 the flute length.
TEST_F(ToolFile, CutterReadsAngleValuesAfterSemicolons) {
  read("MAGAZINE 1 CUTTER 10,0,0,0,30;2,5;14,20 \"spot\"\n");
  const ToolRecord& t = tool(1);
  EXPECT_FLOAT_EQ(t.bottom_angle, 30);
  EXPECT_FLOAT_EQ(t.bottom_value, 2);
  EXPECT_FLOAT_EQ(t.side_angle, 5);
  EXPECT_FLOAT_EQ(t.flute_length, 20);
  EXPECT_EQ(t.name, "spot");
  // the side value is clamped to at most the diameter at flute height: 2 (5 + (20 - 5 tan 30) tan 5)
  const double deg = M_PI / 180;
  // The bottom cone is 5 * tan 30 = 2.89 high, which leaves 17.11 of the flute for the side angle.
  // The diameter there is about 12.99, so the given 14 is cut to that.
  EXPECT_NEAR(t.side_value, 2 * (5 + (20 - 5 * std::tan(30 * deg)) * std::tan(5 * deg)), 1e-4);
}

TEST_F(ToolFile, TaperBallIsRecognisedFromItsGeometry) {
  read("MAGAZINE 1 TAPERBALL 1,3,20\n");
  const float d = tool(1).diameter;
  EXPECT_EQ(tool(1).type, kToolTaperBall);
  const double s = 3 * M_PI / 180;
  // The first value, 1, is the ball radius. The stored diameter is that of the cone extended down
  // to the tip, 2 * (1 / cos 3 - tan 3), about 1.90, and so smaller than the ball's 2.
  EXPECT_NEAR(d, 2 * (std::cos(s) + std::sin(s) * std::tan(s) - std::tan(s)), 1e-6);
}

TEST_F(ToolFile, DrillDoesNotDependOnAnEarlierSideAngle) {
  // Pocket 2 first gets a side angle of 20 and is then redefined as a drill. Pocket 3 has the same
  // drill without that history, so equal heights show that nothing was carried over.
  read("MAGAZINE 2 CUTTER 10,0,0,0,0,20,30\nMAGAZINE 2 DRILL 8,31,40\nMAGAZINE 3 DRILL 8,31,40\n");
  EXPECT_EQ(tool(2).type, kToolPointed);
  EXPECT_FLOAT_EQ(tool(2).e_width, 4);
  EXPECT_FLOAT_EQ(tool(2).side_angle, 0);
  EXPECT_FLOAT_EQ(tool(2).f_height, tool(3).f_height);
  EXPECT_EQ(tool(2).name, "Drill");
  TtlReadOptions japanese;
  japanese.english = false;
  read("MAGAZINE 2 DRILL 8,31,40\n", japanese);
  EXPECT_EQ(tool(2).name, "ドリル");
}

// The fraction is dropped before the range 0 to 7 applies, so 6.5 gives 6 and is not rounded up to
// 7.
TEST_F(ToolFile, PenIsTruncatedAndLimited) {
  struct Case {
    const char* value;
    int pen;
  } cases[] = {{"9", 7}, {"-1", 0}, {"3.9", 3}, {"6.5", 6}, {"0.5", 0}};
  for (const auto& c : cases) {
    read(std::string("MAGAZINE 1 FLAT 6,15\nPEN ") + c.value + "\n");
    EXPECT_EQ(g_tool_tables.pen[1], c.pen) << c.value;
  }
}

// A percentage is a share of the tool's circular cross-section: for diameter 10, 50% is 50 * 100 *
// pi / 400 = 39.27. LIMIT spreads its one value over all four entries. LIMITS decides value by
// value, so plain numbers and percentages can be mixed.
TEST_F(ToolFile, Limits) {
  read(
      "MAGAZINE 1 FLAT 10,20\nLIMIT 50%\n"
      "MAGAZINE 2 FLAT 10,20\nLIMITP 10,20,30,40\n"
      "MAGAZINE 3 FLAT 10,20\nLIMITS 10,20%,30,40%\n");
  const float area50 = float(50 * 100 * M_PI / 400);
  EXPECT_EQ(g_tool_tables.limits[1].type, 1);
  for (float l : g_tool_tables.limits[1].limit) EXPECT_NEAR(l, 39.27, 0.01);
  EXPECT_NEAR(g_tool_tables.limits[1].limit[0], area50, 1e-4);
  EXPECT_EQ(g_tool_tables.limits[2].type, 11);
  const float plain[4] = {10, 20, 30, 40};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(g_tool_tables.limits[2].limit[i], plain[i]);
  const ToolLimitRecord& l3 = g_tool_tables.limits[3];
  EXPECT_EQ(l3.type, 2);
  EXPECT_FLOAT_EQ(l3.limit[0], 10);
  EXPECT_NEAR(l3.limit[1], 20 * 100 * M_PI / 400, 1e-4);
  EXPECT_FLOAT_EQ(l3.limit[2], 30);
  EXPECT_NEAR(l3.limit[3], 40 * 100 * M_PI / 400, 1e-4);
}

// Feeds and thresholds alternate, starting and ending with a feed, so two thresholds separate
// three feeds and count is 2. With V the values go to row 1, without a letter to row 0; a single
// feed has no threshold and count 0.
TEST_F(ToolFile, OptimisationFeedTable) {
  read("MAGAZINE 1 FLAT 6,15\nOPT-F V 1000,0.5,800,1.0,600\nOPT-F 500\n");
  const OptFeedTable& o = g_tool_tables.optf[1];
  EXPECT_EQ(o.defined[1], 1);
  EXPECT_EQ(o.count[1], 2);
  EXPECT_FLOAT_EQ(o.feed[1][0], 1000);
  EXPECT_FLOAT_EQ(o.feed[1][1], 800);
  EXPECT_FLOAT_EQ(o.feed[1][2], 600);
  EXPECT_FLOAT_EQ(o.threshold[1][0], 0.5f);
  EXPECT_FLOAT_EQ(o.threshold[1][1], 1.0f);
  EXPECT_EQ(o.defined[0], 1);
  EXPECT_EQ(o.count[0], 0);
  EXPECT_FLOAT_EQ(o.feed[0][0], 500);
}

TEST_F(ToolFile, SeveralStatementsOnOneLine) {
  read("MAGAZINE 4\nBALL 10,30 LENGTH 50 SHIFT 1\n");
  EXPECT_EQ(tool(4).type, kToolBall);
  EXPECT_FLOAT_EQ(tool(4).flute_length, 30);
  EXPECT_EQ(g_tool_tables.lengths[4].type, 1);
  EXPECT_FLOAT_EQ(g_tool_tables.lengths[4].l[0], 50);
  EXPECT_FLOAT_EQ(g_tool_tables.shift[4], 1);
}

// The default holder from the first line would be a candidate for pocket 5 once its own ARBOR is
// dropped, so the last check also shows that it is not applied without a length.
TEST_F(ToolFile, SecondMagazineBlockKeepsShapeAndResetsTheRest) {
  read(
      "ARBOR 40,30\n"
      "MAGAZINE 5 BULL 10,1,20 \"first\"\nLENGTH 50\nARBOR 30,20\nSHIFT 2\nPEN 3\nOPT-F 900\nLIMIT 20\n"
      "MAGAZINE 5\n");
  EXPECT_EQ(tool(5).type, kToolBull);
  EXPECT_EQ(tool(5).name, "first");
  EXPECT_EQ(g_tool_tables.lengths[5].type, 0);
  EXPECT_EQ(g_tool_tables.shift[5], 0);
  EXPECT_EQ(g_tool_tables.pen[5], 0);
  EXPECT_EQ(g_tool_tables.optf[5].defined[0], 0);
  EXPECT_EQ(g_tool_tables.limits[5].type, 1);  // the limits are kept as well
  // length type 0 leaves no holder after the read
  EXPECT_EQ(g_tool_tables.arbors[5].defined, 0);
}

TEST_F(ToolFile, DefaultHolderAndLengths) {
  read(
      "ARBOR 40,30,50,20\n"
      "MAGAZINE 1 FLAT 6,15\nLENGTH2 45,12,4,8\n"
      "MAGAZINE 2 FLAT 6,15\nLENGTH3 45,12,4,10,30,9\nARBOR2 20,10,30,0\n"
      "MAGAZINE 3 FLAT 0.2,1 \"KEGAKI\"\nLENGTH 30\n");
  const ToolTables& t = g_tool_tables;
  EXPECT_EQ(t.default_arbor.defined, 1);
  EXPECT_EQ(t.arbors[1].defined, 1);
  EXPECT_EQ(t.arbors[1].kind, 0);
  EXPECT_EQ(t.arbors[1].count, 2);
  EXPECT_FLOAT_EQ(t.arbors[1].diameter[1], 50);
  EXPECT_EQ(t.lengths[1].type, 2);
  // LENGTH2 has four values but shares the six-entry layout of LENGTH3: the fourth goes to the
  // last entry and entries 3 and 4 stay 0.
  const float l2[6] = {45, 12, 4, 0, 0, 8};
  for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(t.lengths[1].l[i], l2[i]) << i;
  EXPECT_EQ(t.lengths[2].type, 3);
  EXPECT_FLOAT_EQ(t.lengths[2].l[4], 30);
  EXPECT_EQ(t.arbors[2].kind, 1);
  EXPECT_EQ(t.arbors[2].count, 2);  // (20,10), (30,0); the list ends at the 0 diameter after a 0 length
  EXPECT_EQ(t.lengths[3].type, 0);  // scriber: no length type, no holder
  EXPECT_FLOAT_EQ(t.lengths[3].l[0], 30);
  EXPECT_EQ(t.arbors[3].defined, 0);
}

TEST_F(ToolFile, Arbor3KeepsTenTriples) {
  // After the starting diameter 10 come eleven triples whose last number is the next diameter, 11
  // to 21. Ten are kept, so diameter has one entry more than count and ends at 20; the 21 is
  // dropped.
  std::string line = "MAGAZINE 1 FLAT 6,15\nLENGTH 40\nARBOR3 10";
  for (int i = 1; i <= 11; ++i) line += ",5,1," + std::to_string(10 + i);
  read(line + "\n");
  const ArborRecord& a = g_tool_tables.arbors[1];
  EXPECT_EQ(a.kind, 2);
  EXPECT_EQ(a.count, 10);
  EXPECT_FLOAT_EQ(a.diameter[0], 10);
  EXPECT_FLOAT_EQ(a.diameter[10], 20);
  EXPECT_EQ(a.taper[9], 1);
}

// Holder names are resolved from the folder of the tool file, not from the working directory. A
// backslash works as separator and case is ignored, so holders\bt30.atl finds Holders/BT30.ATL.
TEST_F(ToolFile, HolderFilesRelativeToTheToolFileFolder) {
  dir_.write("defs/Holders/BT30.ATL", "# holder\r\nARBOR 34,20,42,25\r\n");
  dir_.write("defs/default.atl", "ARBOR2 30,10,40\n");
  const std::string path =
      dir_.write("defs/tools.ttl",
                 "ATL default.atl\nMAGAZINE 1 FLAT 6,15\nLENGTH 40\nATL holders\\bt30.atl\n"
                 "MAGAZINE 2 FLAT 6,15\nLENGTH 40\nATL missing.atl\n"
                 "MAGAZINE 3 FLAT 6,15\nLENGTH 40\n")
          .string();
  ttl_read_file(path, {});
  const ToolTables& t = g_tool_tables;
  EXPECT_EQ(t.default_atl_name, "default.atl");
  EXPECT_EQ(g_def_file_stamps.atl.status, 1);
  EXPECT_GT(g_def_file_stamps.atl.mtime_ns, 0);
  EXPECT_EQ(t.arbors[1].defined, 1);
  EXPECT_EQ(t.arbors[1].count, 2);
  EXPECT_FLOAT_EQ(t.arbors[1].diameter[1], 42);
  EXPECT_EQ(t.arbors[2].defined, 0);  // a missing holder file leaves no holder
  EXPECT_EQ(t.arbors[3].defined, 1);  // the default holder
  EXPECT_EQ(t.arbors[3].kind, 1);
}

// The status must be -1 and not 0, so that a named but absent default holder file can be told from
// none being named.
TEST_F(ToolFile, MissingDefaultHolderFileIsTracked) {
  read("ATL nothere.atl\nMAGAZINE 1 FLAT 6,15\n");
  EXPECT_EQ(g_def_file_stamps.atl.status, -1);
}

// A pocket number outside the table ends the reading just as MAGAZINE 0 does, so pocket 4 after
// MAGAZINE 21 stays undefined. The second read starts from cleared tables, which is why the
// current pocket is 1 and not the 7 of the first.
TEST_F(ToolFile, MagazineAndCurrentPocketBounds) {
  tool_tables_alloc(20);
  read("I 7\nMAGAZINE 2 FLAT 6,15\nMAGAZINE 0\nMAGAZINE 3 FLAT 8,15\n");
  EXPECT_EQ(tool(2).defined, 1);
  EXPECT_EQ(tool(3).defined, 0);  // MAGAZINE 0 ended the reading
  EXPECT_EQ(g_tool_tables.cur_pocket, 7);
  read("I 99\nMAGAZINE 15 FLAT 6,15\nMAGAZINE 21 FLAT 8,15\nMAGAZINE 4 FLAT 8,15\n");
  EXPECT_EQ(g_tool_tables.cur_pocket, 1);  // 99 is outside the 20 pockets: ignored
  EXPECT_EQ(tool(15).defined, 1);
  EXPECT_EQ(g_tool_tables.max_pocket, 15);
  EXPECT_EQ(tool(4).defined, 0);
}

// Names are handled one by one: the Shift-JIS bytes of the first are converted to UTF-8, while the
// second, already UTF-8 in the same file, stays as it is.
TEST_F(ToolFile, CommentsCrLfAndShiftJisNames) {
  read(
      "# MAGAZINE 9 FLAT 1,1\r\nMAGAZINE 1 FLAT 6,15 \"\x83\x74\x83\x89\x83\x62\x83\x67\"\r\nNAME=x PEN 5\r\n"
      "MAGAZINE 2 BALL 4,8 \"D4 ボール\"\r\n");
  EXPECT_EQ(tool(9).defined, 0);
  EXPECT_EQ(tool(1).name, "フラット");
  EXPECT_EQ(g_tool_tables.pen[1], 0);  // "NAME=" ends the line
  EXPECT_EQ(tool(2).name, "D4 ボール");
  EXPECT_FLOAT_EQ(tool(2).flute_length, 8);
}

// A valid file is read first, otherwise the cleared tables would look the same as tables that were
// never filled.
TEST_F(ToolFile, MissingFileGivesStatusMinusOneAndClearedTables) {
  read("MAGAZINE 1 FLAT 6,15\n");
  ASSERT_EQ(g_def_file_stamps.ttl.status, 1);
  ttl_read_file((dir_.path() / "none.ttl").string(), {});
  EXPECT_EQ(g_def_file_stamps.ttl.status, -1);
  EXPECT_EQ(tool(1).defined, 0);
  EXPECT_EQ(g_tool_tables.cur_pocket, 1);
  ttl_read_file(dir_.path().string(), {});  // a folder is no tool file
  EXPECT_EQ(g_def_file_stamps.ttl.status, -1);
}

// The base point chooses what is added to the shift: 1 the ball radius, 2 the height of the
// rounded or conical bottom (5, 2, and 5 * tan 45 = 5), 3 the same without the cone, 4 the length
// 40, and 5 the length plus the holder, 40 + 25 = 65 for the one tool that has a holder.
TEST_F(ToolFile, BasePointShifts) {
  const std::string text =
      "MAGAZINE 1 BALL 10,20\nLENGTH 40\nMAGAZINE 2 BULL 10,2,20\nLENGTH 40\nARBOR 30,25\n"
      "MAGAZINE 3 CUTTER 10,0,0,0,45,0,20\nLENGTH 40\n";
  struct Case {
    int base_point;
    float shift[3];
  } cases[] = {
      {0, {0, 0, 0}}, {1, {5, 0, 0}}, {2, {5, 2, 5}}, {3, {5, 2, 0}}, {4, {40, 40, 40}}, {5, {40, 65, 40}},
  };
  for (const auto& c : cases) {
    // Set before the read, because the shifts are fixed while the file is read.
    g_settings.tool_base_point = c.base_point;
    read(text);
    for (int p = 1; p <= 3; ++p)
      EXPECT_FLOAT_EQ(g_tool_tables.shift[p], c.shift[p - 1]) << c.base_point << " " << p;
  }
}

TEST_F(ToolFile, ReadMakesTheCurrentPocketCurrent) {
  read("I 2\nMAGAZINE 1 FLAT 6,15\nMAGAZINE 2 BALL 4,8\nSHIFT 1.5\nPEN 4\n");
  EXPECT_EQ(g_current_tool.pocket, 2);
  EXPECT_EQ(g_current_tool.tool.type, kToolBall);
  EXPECT_FLOAT_EQ(g_current_tool.shift, 1.5f);
  EXPECT_EQ(g_current_tool.pen_code, 8);
  TtlReadOptions o;
  o.initial_pocket = 1;
  read("I 2\nMAGAZINE 1 FLAT 6,15\nMAGAZINE 2 BALL 4,8\n", o);
  EXPECT_EQ(g_current_tool.pocket, 1);
}

// This reads the real example file, so editing its first ten pockets or its default holder can
// make this test fail. Pocket 10 is left out of the holder check.
TEST_F(ToolFile, ShippedToolFile) {
  const std::string path = (test_support::source_dir() / "examples" / "atc.ttl").string();
  ttl_read_file(path, {});
  ASSERT_EQ(g_def_file_stamps.ttl.status, 1);
  EXPECT_EQ(g_def_file_stamps.atl.status, 1);
  int defined = 0;
  for (int p = 1; p <= 10; ++p) defined += tool(p).defined;
  EXPECT_EQ(defined, 10);
  EXPECT_EQ(tool(1).type, kToolFlat);
  EXPECT_FLOAT_EQ(tool(1).diameter, 6);
  for (int p = 1; p <= 9; ++p) EXPECT_EQ(g_tool_tables.arbors[p].defined, 1) << p;
  EXPECT_EQ(g_tool_tables.arbors[4].kind, 2);
}
