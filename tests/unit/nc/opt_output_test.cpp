#include "nc/opt_output.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "common/settings.h"
#include "workpiece/staged_file.h"

namespace {

TEST(OptOutput, WordsFollowTheControllerFormat) {
  struct Case {
    long long v;
    int unit;
    bool point;
    const char* text;
  } cases[] = {
      {12500, 1000, true, "X12.5"},   {12005, 1000, true, "X12.005"},   {0, 1000, true, "X0.0"},
      {12500, 1000, false, "X12500"}, {-100000, 1000, true, "X-100.0"}, {2, 2000, true, "X0.0010"},
      {1250, 100, true, "X12.5"},     {7, 10000, true, "X0.0007"},
  };
  for (const Case& c : cases) EXPECT_EQ(opt_format_word("X", c.v, c.unit, c.point), c.text) << c.v;
}

TEST(OptOutput, IncrementsRoundHalfAwayAndRefuseNoNumbers) {
  long long v = 0;
  ASSERT_TRUE(opt_to_increments(0.0005, 1000, &v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(opt_to_increments(-0.0005, 1000, &v));
  EXPECT_EQ(v, -1);
  EXPECT_FALSE(opt_to_increments(std::nan(""), 1000, &v));
  EXPECT_FALSE(opt_to_increments(1e300, 1000, &v));
  EXPECT_EQ(opt_to_int32(std::nan("")), 0);
  EXPECT_EQ(opt_to_int32(1e12), 2147483647);
  EXPECT_EQ(opt_to_int32(-1e12), -2147483647 - 1);
  EXPECT_EQ(opt_to_int32(350.9), 350);
}

TEST(OptOutput, FeedTableLookup) {
  OptFeedTable t;
  t.defined[0] = 1;
  t.count[0] = 2;
  t.feed[0][0] = 300;
  t.feed[0][1] = 400;
  t.feed[0][2] = 500;
  t.threshold[0][0] = 20;
  t.threshold[0][1] = 10;
  EXPECT_EQ(out_lookup_opt_feed(t, 0, 25, 100), 300);
  EXPECT_EQ(out_lookup_opt_feed(t, 0, 15, 100), 400);
  EXPECT_EQ(out_lookup_opt_feed(t, 0, 5, 100), 500);
  EXPECT_EQ(out_lookup_opt_feed(t, 0, 0, 100), 500);   // an air step
  EXPECT_EQ(out_lookup_opt_feed(t, 2, 25, 100), 300);  // an undefined kind uses the default kind
  EXPECT_EQ(out_lookup_opt_feed(t, -1, 25, 100), 300);
  OptFeedTable none;
  EXPECT_EQ(out_lookup_opt_feed(none, 0, 25, 100), 100);
}

// Runs the writer over the steps and returns the optimised NC text.
struct OptRun {
  OptConfig c;
  OptStock stock;
  OptFeedTable table;
  std::FILE* nc = std::tmpfile();
  std::FILE* cd = nullptr;
  OptWriter w;
  OptRun() {
    table.defined[0] = 1;
    table.count[0] = 2;
    table.feed[0][0] = 300;
    table.feed[0][1] = 400;
    table.feed[0][2] = 500;
    table.threshold[0][0] = 20;
    table.threshold[0][1] = 10;
    stock.top_z = [] { return 0.0; };
    stock.clear_z_along = [](const double*, const double*) { return 1.0; };
  }
  ~OptRun() {
    std::fclose(nc);
    if (cd) std::fclose(cd);
  }
  void begin(const double start[3]) { w.begin(c, stock, nc, cd, start, 1); }
  OptStep step(int line, int n, double x, double y, double z, bool cut, double value, int motion = 1) {
    OptStep s;
    s.motion = motion;
    s.cut = cut;
    s.dir_class = cut ? 0 : -1;
    s.cut_value = value;
    s.step = n;
    s.nc_line = line;
    s.point[0] = x, s.point[1] = y, s.point[2] = z;
    s.programmed_feed = 100;
    s.pocket = 1;
    s.table = &table;
    s.feed_low = 300;
    s.feed_high = 500;
    return s;
  }
  std::string text() {
    w.end();
    std::fflush(nc);
    std::rewind(nc);
    std::string out;
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, nc)) > 0) out.append(buf, n);
    return out;
  }
};

TEST(OptOutput, StepsOfOneFeedMergeIntoOneBlockAndAFeedChangeStartsOne) {
  OptRun r;
  const double start[3] = {0, 0, -1};
  r.begin(start);
  r.w.record_step(r.step(2, 1, 1, 0, -1, true, 25));  // 300
  r.w.record_step(r.step(2, 2, 2, 0, -1, true, 25));  // 300: same block
  r.w.record_step(r.step(2, 3, 3, 0, -1, true, 15));  // 400: a new block
  r.w.record_step(r.step(3, 1, 3, 5, -1, true, 15));  // a new NC move: a new block, same F
  EXPECT_EQ(r.text(), "%\nG01X2.0Y0.0Z-1.0F300\nX3.0F400\nY5.0\n%\n");
}

TEST(OptOutput, LongAirCutBecomesARapidAtTheSafeHeightAndReturnsWithAPlunge) {
  OptRun r;
  const double start[3] = {0, 0, -1};
  r.begin(start);
  r.w.record_step(r.step(2, 1, 1, 0, -1, true, 25));
  // An air cut of 20 mm at the cutting depth, longer than the escape width.
  r.w.record_step(r.step(3, 1, 11, 0, -1, false, 0));
  r.w.record_step(r.step(3, 2, 21, 0, -1, false, 0));
  r.w.record_step(r.step(4, 1, 22, 0, -1, true, 25));
  // Safe height: material 1.0 + escape height 3.0; back over the start at that height, down with a rapid
  // to 2 mm above and the feed plunge. No Z word is needed: the escape came down to the start Z.
  EXPECT_EQ(r.text(), "%\nG01X1.0Y0.0Z-1.0F300\nG00Z4.0\nX21.0\nZ-1.0\nG01X22.0\n%\n");
}

// A short air hop is left out only inside a straight move, where the next cut goes on along it; at the end
// of a move the corner is kept, or the next move would run diagonally across.
TEST(OptOutput, AShortAirHopIsLeftOutOnlyInsideAStraightMove) {
  struct Case {
    int next_line, next_step;
    double next_x, next_y;
    const char* expected;
  };
  const Case cases[] = {
      {2, 3, 12, 0, "%\nG01X9.0Y0.0Z-1.0F300\nX12.0\n%\n"},
      {3, 1, 10, 5, "%\nG01X9.0Y0.0Z-1.0F300\nG00Z4.0\nX10.0\nZ-1.0\nG01Y5.0\n%\n"},
  };
  for (const Case& c : cases) {
    OptRun r;
    const double start[3] = {0, 0, -1};
    r.begin(start);
    r.w.record_step(r.step(2, 1, 9, 0, -1, true, 25));
    r.w.record_step(r.step(2, 2, 10, 0, -1, false, 0));  // 1 mm of air: within the escape width
    r.w.record_step(r.step(c.next_line, c.next_step, c.next_x, c.next_y, -1, true, 25));
    EXPECT_EQ(r.text(), c.expected) << "next line " << c.next_line;
  }
}

// An escape ended by M words rises first when it ends above the workpiece; one that ends low in the material
// (an approach into an open pocket) still goes over at the safe height, or the rapid would go through the
// material. After the words the modal memory is gone: the next cut names its motion and feed again.
TEST(OptOutput, AnEscapeEndedByMWordsGoesOverClearOfTheMaterialAndTheWordsFollow) {
  struct Case {
    double end_z;
    const char* expected;
  };
  const Case cases[] = {
      {10, "%\nG01X1.0Y0.0Z-1.0F300\nG00Z10.0\nX40.0\nT02M06\nG01Z9.5F300\n%\n"},
      {-0.5, "%\nG01X1.0Y0.0Z-1.0F300\nG00Z4.0\nX40.0\nZ-0.5\nT02M06\nG01Z-1.0F300\n%\n"},
  };
  for (const Case& c : cases) {
    OptRun r;
    const double start[3] = {0, 0, -1};
    r.begin(start);
    r.w.record_step(r.step(2, 1, 1, 0, -1, true, 25));
    r.w.record_step(r.step(3, 1, 1, 0, 10, false, 0));
    r.w.record_step(r.step(3, 2, 40, 0, 10, false, 0));
    r.w.record_step(r.step(4, 1, 40, 0, c.end_z, false, 0));
    r.w.flush_and_reset();
    r.w.write_words("T02M06");
    r.w.record_step(r.step(5, 1, 40, 0, c.end_z - 0.5, true, 25));
    EXPECT_EQ(r.text(), c.expected) << "escape ending at Z" << c.end_z;
  }
}

TEST(OptOutput, LatheDoublesXAndNoDecimalPointWritesIncrements) {
  OptRun r;
  r.c.lathe = true;
  r.c.decimal_point = false;
  r.c.eor = ' ';
  const double start[3] = {0, 0, 0};
  r.begin(start);
  r.w.record_step(r.step(1, 1, 12.5, 0, 0, true, 25));
  EXPECT_EQ(r.text(), "G01X25000Y0Z0F300\n");
}

TEST(OptOutput, BinaryCutDataWritesChangedFieldsLittleEndian) {
  OptRun r;
  r.c.cut_data = 3;
  r.cd = std::tmpfile();
  const double start[3] = {1, 2, 3};
  r.begin(start);
  r.w.record_step(r.step(7, 1, 1, 2, 2.5f, true, 25));
  r.w.record_step(r.step(7, 2, 1, 2, 2.5f, true, 25));  // nothing changed
  r.w.end();
  std::fflush(r.cd);
  std::rewind(r.cd);
  unsigned char b[64];
  const std::size_t n = std::fread(b, 1, sizeof b, r.cd);
  // Header 12, record 1: flags 2 + line 4 + motion 1 + Z 4 + feed 4 + kind 1 + load 4 + optimised feed 4,
  // record 2: the two flag bytes.
  ASSERT_EQ(n, 12u + 2 + 4 + 1 + 4 + 4 + 1 + 4 + 4 + 2);
  EXPECT_EQ(b[12], 2 | 4 | 32 | 64 | 128);
  EXPECT_EQ(b[13], 1 | 2);
  EXPECT_EQ(b[14], 7);  // line 7, low byte first
  EXPECT_EQ(b[15] | b[16] | b[17], 0);
  EXPECT_EQ(b[18], 1);  // motion
  EXPECT_EQ(b[n - 2], 0);
  EXPECT_EQ(b[n - 1], 0);
}

// After a G92 the records stay deltas against the record before them, so a reader gets the points back.
TEST(OptOutput, BinaryCutDataAfterAG92StillReadsBack) {
  OptRun r;
  r.c.cut_data = 3;
  r.cd = std::tmpfile();
  const double start[3] = {0, 0, 0};
  r.begin(start);
  r.w.record_step(r.step(1, 1, 1, 2, 3, true, 25));
  const double g92[3] = {0, 0, 0};
  r.w.write_g92(g92);
  r.w.record_step(r.step(2, 1, 0, 0, 0, true, 25));
  r.w.end();
  std::fflush(r.cd);
  std::rewind(r.cd);
  unsigned char b[128];
  const std::size_t n = std::fread(b, 1, sizeof b, r.cd);
  // Header 12; record 1: flags, line, motion, X, Y, Z, feed, kind, load, optimised feed = 2+4+1+12+4+1+4+4.
  const std::size_t second = 12 + 32;
  ASSERT_GT(n, second + 1);
  EXPECT_EQ(b[second] & (8 | 16 | 32), 8 | 16 | 32);
}

TEST(OptOutput, BinaryCutDataWithoutStepsIsAHeader) {
  OptRun r;
  r.c.cut_data = 3;
  r.cd = std::tmpfile();
  const double start[3] = {1, 2, 3};
  r.begin(start);
  r.w.end();
  std::fflush(r.cd);
  EXPECT_EQ(std::ftell(r.cd), 12);
}

TEST(OptOutput, TextCutDataLines) {
  OptRun r;
  r.c.cut_data = 1;
  r.c.eor = ' ';
  r.cd = std::tmpfile();
  const double start[3] = {0, 0, 0};
  r.begin(start);
  r.w.record_step(r.step(7, 3, 1, 2, 3, true, 25));
  r.w.record_step(r.step(8, 1, 1, 2, 3, false, 0, 0));
  r.w.end();
  std::fflush(r.cd);
  std::rewind(r.cd);
  char buf[512] = {};
  std::fread(buf, 1, sizeof buf - 1, r.cd);
  EXPECT_STREQ(buf,
               "N7(0003)G01X1.000000Y2.000000Z3.000000F100(A25.000000F300)\n"
               "N8(0001)G00X1.000000Y2.000000Z3.000000(N)\n");
}

TEST(OptOutput, FileNames) {
  EXPECT_EQ(out_opt_nc_file_name(false, "/a/p.nc", "ONC", ""), "OPTNC.NC");
  EXPECT_EQ(out_opt_nc_file_name(true, "/a.b/p.nc", "ONC", "/out"), "/out/p.ONC");
  EXPECT_EQ(out_opt_nc_file_name(true, "/a.b/prog", "ONC", ""), "prog.ONC");
  EXPECT_EQ(out_cut_data_file_name(false, 3, "/a/p.nc", "TXT", "BIN", ""), "CUTDATA.BIN");
  EXPECT_EQ(out_cut_data_file_name(false, 2, "/a/p.nc", "TXT", "BIN", ""), "CUTDATA.TXT");
}

// An output named like the program, or both outputs in one file, is refused; the program stays as it was.
TEST(OptOutput, OutputsThatWouldOverwriteTheProgramAreRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("morvex-opt-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string nc = (dir / "OPTNC.NC").string();
  { std::ofstream(nc) << "G01X1.F100\n"; }
  g_settings = Settings{};
  g_settings.nc_dir = dir.string();
  g_settings.opt_nc = 1;
  g_settings.cut_data = 1;
  g_settings.cut_data_name_auto = 1;
  g_settings.cut_data_suffix_txt = "NC";  // the program's own name once more
  const double start[3] = {0, 0, 0};
  EXPECT_FALSE(out_open_files(nc, OptStock{}, start, 1));
  EXPECT_NE(g_opt_outputs.error.find("OPTNC.NC"), std::string::npos);
  EXPECT_TRUE(out_close_files());
  std::ifstream in(nc);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "G01X1.F100\n");
  // Two outputs in one file: the cut data gives way.
  g_settings.cut_data_name_auto = 1;
  g_settings.opt_nc_name_auto = 1;
  g_settings.cut_data_suffix_txt = "ONC";
  const std::string other = (dir / "P.TXT").string();
  EXPECT_TRUE(out_open_files(other, OptStock{}, start, 1));
  EXPECT_TRUE(g_opt_outputs.nc_open);
  EXPECT_FALSE(g_opt_outputs.cut_open);
  EXPECT_TRUE(out_close_files());
  EXPECT_TRUE(fs::exists(dir / "P.ONC"));
  fs::remove_all(dir);
  g_settings = Settings{};
}

// A value the controller's words cannot hold (here a safe height of 1e13 mm) would drop a word and leave a
// rapid at the cutting depth: the optimised program is not written at all, and the close says so.
TEST(OptOutput, AProgramWithAValueItCannotWriteIsNotWritten) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("morvex-opt-range-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  g_settings = Settings{};
  g_settings.nc_dir = dir.string();
  g_settings.opt_nc = 1;
  g_settings.escape_height_mm = 1e13f;
  OptStock stock;
  stock.top_z = [] { return 0.0; };
  stock.clear_z_along = [](const double*, const double*) { return 0.0; };
  const double start[3] = {0, 0, -1};
  ASSERT_TRUE(out_open_files((dir / "p.nc").string(), stock, start, 1));
  auto step = [](int line, double x, bool cut) {
    OptStep s;
    s.cut = cut;
    s.dir_class = cut ? 0 : -1;
    s.nc_line = line;
    s.point[0] = x, s.point[2] = -1;
    s.programmed_feed = 100;
    return s;
  };
  out_record_step(step(2, 1, true));
  out_record_step(step(3, 21, false));  // an air cut far longer than the escape width
  out_record_step(step(4, 22, true));
  EXPECT_FALSE(out_close_files());
  EXPECT_FALSE(fs::exists(dir / "OPTNC.NC"));
  EXPECT_NE(g_opt_outputs.error.find("OPTNC.NC"), std::string::npos);
  g_opt_outputs.error.clear();
  fs::remove_all(dir);
  g_settings = Settings{};
}

TEST(StagedFile, AnAbandonedOutputLeavesTheTargetAndSameFileComparesFiles) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("morvex-staged-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "a.txt").string();
  { std::ofstream(target) << "old"; }
  {
    StagedFile f;
    ASSERT_TRUE(f.open(target, true));
    std::fputs("+new", f.file());
  }  // destroyed without commit
  std::ifstream in(target);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "old");
  StagedFile g;
  ASSERT_TRUE(g.open(target, true));
  std::fputs("+new", g.file());
  ASSERT_TRUE(g.commit());
  std::ifstream in2(target);
  in2 >> s;
  EXPECT_EQ(s, "old+new");
  fs::create_hard_link(target, dir / "b.txt");
  EXPECT_TRUE(same_output_file(target, (dir / "b.txt").string()));
  EXPECT_TRUE(same_output_file(target, (dir / "." / "a.txt").string()));
  EXPECT_FALSE(same_output_file(target, (dir / "c.txt").string()));
  fs::remove_all(dir);
}

// Appending to a file that is there but cannot be read would replace it with the new text alone: refused.
TEST(StagedFile, AppendingToAFileThatCannotBeReadIsRefused) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads everything";
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("morvex-staged-ro-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string target = (dir / "verify.txt").string();
  { std::ofstream(target) << "old"; }
  fs::permissions(target, fs::perms::owner_write);
  StagedFile f;
  EXPECT_FALSE(f.open(target, true));
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
  std::ifstream in(target);
  std::string s;
  in >> s;
  EXPECT_EQ(s, "old");
  fs::remove_all(dir);
}

}  // namespace
