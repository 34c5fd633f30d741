/*
 * Feeds short program texts to the line reader and checks which lines become moves and which end
 * in a warning, an alarm or the end of the run. Many tests set fields of g_controller, run a text
 * with trace and compare the text lines it returns, often cut down by targets to the end points of
 * real moves. Others call the reader, the look-ahead buffer or the stop check directly and look
 * into g_nc_state.in. Both structures are global, so SetUp is called again between runs, and
 * settings must follow SetUp and precede the run.
 */
#include "nc/line_input.h"

#include <sys/stat.h>

#include "nc_fixture.h"

namespace {

using LineInputTest = NcTest;
using Lines = std::vector<std::string>;

// After a match is replaced, the next character is copied untested, so a match that follows
// directly is missed. In ABAB the first AB becomes X, the A is copied and the B left over matches
// nothing: XAB. In ABCAB the C is the copied one, so the second AB is found: XCX. The abab case
// shows that the search ignores case.
TEST_F(LineInputTest, ReplacementsSkipTheCharacterAfterAReplacedSpan) {
  g_controller.replace = {{"AB", "X"}};
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"ABAB\n", "XAB\n"}, {"ABCAB\n", "XCX\n"}, {"abab\n", "Xab\n"}, {"CD\n", "CD\n"}};
  for (const Case& c : cases) {
    std::string line = c.in;
    nc_apply_replace_macros(line);
    EXPECT_EQ(line, c.out) << c.in;
  }
  g_controller.replace = {{"#", std::string(300, 'N')}};
  std::string line(100, '#');
  nc_apply_replace_macros(line);
  // Each pair of marks gives 300 letters and one copied mark, so 50 pairs make 15000 + 50 = 15050
  // characters from a line of 100.
  EXPECT_EQ(line.size(), 100u * 300u / 2u + 50u);
}

TEST_F(LineInputTest, ReplacedLinesAreRun) {
  g_controller.replace = {{"DRILL", "G81"}};
  set_start(0, 0, 10);
  auto t = targets(trace("G99 DRILL X1 Z-1 R1 F100\n"));
  // The cycle gives four moves: over X1, down to R1, the feed to Z-1 and the retract. Index 2 is
  // the feed.
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(t[2], "LINE 1.0000,0.0000,-1.0000");
}

TEST_F(LineInputTest, CodeCheckReportsColumnAndCharacter) {
  g_controller.code_check = 1;
  // Digits pass although the list does not name them. Columns count from 1, so the unlisted A is
  // at 12.
  g_controller.check_chars = "GXYZF.-";
  auto lines = trace("G01X1.0Y2.0A5\n");
  EXPECT_EQ(lines, (Lines{"ALARM line=1 alarm=4 column=12 char=A"}));
  SetUp();
  g_controller.code_check = 1;
  g_controller.check_chars = "GXYZF.-";
  // The second point within one number raises alarm 5 instead of 4, although the point itself is a
  // listed character.
  lines = trace("X1.0.5\n");
  EXPECT_EQ(lines, (Lines{"ALARM line=1 alarm=5 column=5"}));
  SetUp();
  g_controller.code_check = 1;
  g_controller.check_chars = "GXYZF.-()";
  // The length of 8 keeps the zero byte, at which a plain C string would end. The byte is reported
  // as the text \x00 in column 8.
  lines = trace(std::string("G01X1.0\0", 8) + "\n");
  EXPECT_EQ(lines, (Lines{"ALARM line=1 alarm=4 column=8 char=\\x00"}));
  SetUp();
  g_controller.code_check = 1;
  g_controller.check_chars = "GXYZF.-()";
  // The blanks, small letters, colon and # are not listed, but text between parentheses is exempt
  // from the check.
  lines = trace("G01X1.0F100(any text: a#b)\n");
  EXPECT_EQ(targets(lines), (Lines{"LINE 1.0000,0.0000,0.0000"}));
}

TEST_F(LineInputTest, OptionalBlockSkipBySwitch) {
  // A slash with a number answers to the switch of that number; a bare slash answers to switch 0
  // or 1, but not to 2. A slash at the end of the block does not skip it.
  struct Case {
    int on;  // switch turned on, -1 none
    const char* line;
    bool runs;
  } cases[] = {{-1, "/2G01X10.F100\n", true}, {2, "/2G01X10.F100\n", false}, {3, "/2G01X10.F100\n", true},
               {1, "/G01X10.F100\n", false},  {0, "/G01X10.F100\n", false},  {2, "/G01X10.F100\n", true},
               {1, "/1G01X10.F100\n", false}, {1, "G01X10.F100/\n", true}};
  for (const Case& c : cases) {
    SetUp();
    if (c.on >= 0) {
      g_controller.block_skip[c.on] = 1;
      // The test sets this flag along with the single switch, as the two are separate fields.
      g_controller.block_skip_any = 1;
    }
    EXPECT_EQ(targets(trace(c.line)).size(), c.runs ? 1u : 0u) << c.line << " switch " << c.on;
  }
}

TEST_F(LineInputTest, StartCodeFramesTheProgram) {
  g_controller.eor = '%';
  auto lines = trace("G01 X5. F100\n%\nG01 X1. F100\n%\nG01 X2.\n");
  EXPECT_EQ(targets(lines), (Lines{"LINE 1.0000,0.0000,0.0000"}));
  EXPECT_EQ(lines.back(), "END line=4");
  SetUp();
  g_controller.eor = '%';
  // With no % in the text no move is made: the alarm on the last line is the whole output.
  lines = trace("G01 X5. F100\nG01 X1.\n");
  EXPECT_EQ(lines, (Lines{"ALARM line=2 alarm=3"}));
}

// The end of the program leaves its last line in the buffer: the status line shows it after the run.
TEST_F(LineInputTest, TheLastLineStaysInTheBufferAtTheEnd) {
  // The three runs end at the end of the file, at a last line without a line end, which the buffer
  // holds with one added, and at the second %, where the X2 line must not replace it.
  struct Case {
    char eor;
    const char* program;
    const char* last;
  } cases[] = {{' ', "G01 X1. F100\nM30\n%\n", "%\n"},
               {' ', "G01 X1. F100\nM30", "M30\n"},
               {'%', "%\nG01 X1. F100\n%\nG01 X2.\n", "%\n"}};
  for (const Case& c : cases) {
    SetUp();
    g_controller.eor = c.eor;
    trace(c.program);
    EXPECT_EQ(g_nc_state.in.end_state, 2) << c.program;
    EXPECT_EQ(g_nc_state.in.line, c.last) << c.program;
  }
}

TEST_F(LineInputTest, BytesLineEndsAndLongLines) {
  std::string program = "\xEF\xBB\xBFG01 X1. F100\r\nG01 X2.\r\n";
  // Y4 stands behind 5000 characters of comment, so it shows in the target only if the long line
  // is read whole.
  program += "G01 X3. (" + std::string(5000, 'c') + ") Y4.\n";
  // The count of 15 covers the text with its zero byte and line end. The three odd bytes must not
  // cut the line short, or Y6 would be lost.
  program += std::string("G01 X5.\0\x80\xFF Y6.\n", 15);
  program += "G01 X7.";
  auto t = targets(trace(program));
  EXPECT_EQ(t, (Lines{"LINE 1.0000,0.0000,0.0000", "LINE 2.0000,0.0000,0.0000", "LINE 3.0000,4.0000,0.0000",
                      "LINE 5.0000,6.0000,0.0000", "LINE 7.0000,6.0000,0.0000"}));
}

TEST_F(LineInputTest, MemorySubprogramRunsFromTheProgramItself) {
  g_controller.run_type_memory = 1;
  auto lines = trace("O0001\nG01 X1. F100\nM98 P1234\nG01 X3.\nM30\nO1234\nG01 X2.\nM99\n");
  EXPECT_EQ(targets(lines),
            (Lines{"LINE 1.0000,0.0000,0.0000", "LINE 2.0000,0.0000,0.0000", "LINE 3.0000,0.0000,0.0000"}));
  EXPECT_TRUE(contains(lines, "LINE line=7 gen=0 moved=1 from=1.0000"));
  // The call and the return belong to their own lines.
  EXPECT_TRUE(contains(lines, "LINE line=3 gen=0 moved=0 from=1.0000"));
  EXPECT_TRUE(contains(lines, "LINE line=8 gen=0 moved=0 from=2.0000"));
  SetUp();
  g_controller.run_type_memory = 1;
  // No O77 exists in this program, so the call is dropped with a warning.
  lines = trace("G01 X1. F100\nM98 P77\nG01 X3.\nM30\n");
  EXPECT_TRUE(contains(lines, "WARN line=2 M98 P77 ignored"));
  SetUp();
  lines = trace("G01 X1. F100\nM98 P1234\nM30\n");
  EXPECT_TRUE(contains(lines, "WARN line=2 M98 P1234 ignored"));
}

TEST_F(LineInputTest, ProgramEndCodesEndOnlyARunFromMemory) {
  // Without run_type_memory M30 is passed over and X2 is still reached.
  EXPECT_EQ(targets(trace("G01 X1. F100\nM30\nG01 X2.\n")).size(), 2u);
  SetUp();
  g_controller.run_type_memory = 1;
  auto lines = trace("G01 X1. F100\nM30\nG01 X2.\n");
  EXPECT_EQ(targets(lines).size(), 1u);
  EXPECT_EQ(lines.back(), "END line=2");
}

TEST_F(LineInputTest, MemoryIndexIsRebuiltOnlyWhenTheFileChanges) {
  g_controller.run_type_memory = 1;
  trace("M30\nO1\nM99\n");
  ASSERT_EQ(g_nc_state.in.index.number, (std::vector<int>{1}));
  g_nc_state.in.index.number[0] = 5;  // a marker that survives only when the index is kept
  // Opens the file that trace left behind, unchanged since. A rebuilt index would hold 1 again in
  // place of the marker.
  ASSERT_TRUE(nc_open_program((dir_.path() / "prog.nc").string()));
  EXPECT_EQ(g_nc_state.in.index.number, (std::vector<int>{5}));
  // The new text must drop the marker 5 and list both O numbers in program order.
  trace("M30\nO1\nM99\nO22\nG01 X1.\nM99\n");
  EXPECT_EQ(g_nc_state.in.index.number, (std::vector<int>{1, 22}));
}

TEST_F(LineInputTest, NumberedSubprogramFilesAreFoundInTheProgramFolder) {
  dir_.write("O0012", "G01 X12. F100\nM99\n");
  auto t = targets(trace("M198 P12\nG01 X1. F100\n"));
  EXPECT_EQ(t, (Lines{"LINE 12.0000,0.0000,0.0000", "LINE 1.0000,0.0000,0.0000"}));
  // SetUp leaves the folder's files in place, so O0012 is still there: the name without leading
  // zeros is preferred. This file has no M99, and its end closes the call.
  dir_.write("O12", "G01 X7. F100\n");
  SetUp();
  t = targets(trace("M198 P12\n"));
  EXPECT_EQ(t, (Lines{"LINE 7.0000,0.0000,0.0000"}));
  SetUp();
  // A small o in the file name is accepted too.
  dir_.write("o55", "G01 X5. F100\n");
  t = targets(trace("M198 P55\n"));
  EXPECT_EQ(t, (Lines{"LINE 5.0000,0.0000,0.0000"}));
  SetUp();
  // A missing file does not stop the run: the second line is still read and gives its own warning.
  auto lines = trace("M198 P99\nM98 <none.nc>\n");
  EXPECT_TRUE(contains(lines, "WARN line=1 subprogram file not found"));
  EXPECT_TRUE(contains(lines, "WARN line=2 subprogram file not found"));
}

TEST_F(LineInputTest, OnlyRegularFilesAreRead) {
  // A pipe would block the run, a device would never end: both are refused like a missing file.
  const auto pipe = dir_.path() / "PIPE.NC";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  for (const std::string& name : {pipe.string(), std::string("/dev/zero"), dir_.path().string()}) {
    SCOPED_TRACE(name);
    auto lines = trace("M98 <" + name + ">\nG01 X1. F100\n");
    EXPECT_TRUE(contains(lines, "WARN line=1 subprogram file not found"));
    EXPECT_EQ(targets(lines), (Lines{"LINE 1.0000,0.0000,0.0000"}));
    // The same names are refused as the main program, not just as subprograms.
    EXPECT_FALSE(nc_open_program(name));
  }
}

TEST_F(LineInputTest, NamedSubprogramsNestAtMostFourLevels) {
  // The file calls itself and moves X by 1 at each level. Four levels reach X4, the fifth call is
  // refused with a warning, and the run returns through all levels to the G90 line, making five
  // targets.
  dir_.write("R.NC", "G91 G01 X1. F100\nM98 <R.NC>\n");
  auto lines = trace("M98 <R.NC>\nG90 G01 Y1.\n");
  auto t = targets(lines);
  ASSERT_EQ(t.size(), 5u);
  EXPECT_EQ(t[3], "LINE 4.0000,0.0000,0.0000");
  EXPECT_EQ(t[4], "LINE 4.0000,1.0000,0.0000");
  EXPECT_TRUE(contains(lines, "fifth level"));
}

TEST_F(LineInputTest, LookAheadBufferServesItsLinesThenKeepsTheLast) {
  g_controller.pre_read = 10;
  const char* texts[] = {"M00\n", "M05\n", "M03\n"};
  for (int i = 0; i < 3; ++i) {
    // The append call takes no arguments: it stores the line and number held in g_nc_state.in, so
    // both are set before each call.
    g_nc_state.in.line = texts[i];
    g_nc_state.in.nc_line = i + 1;
    nc_preread_append_line();
  }
  PreReadBuffer& b = g_nc_state.in.preread;
  b.active = 1;
  g_nc_state.in.stop_mode = 1;
  EXPECT_EQ(nc_check_stop(), 1);  // the line at the cursor (M00) decides, not the line buffer (M03)
  nc_preread_advance();
  nc_preread_advance();
  EXPECT_EQ(b.cursor, 2);
  // Stepping past the last entry drops the lines before it, keeps M03 with its number and switches
  // the buffer off with the cursor at 0. One more step must leave it off.
  nc_preread_advance();
  EXPECT_EQ(b.lines, (Lines{"M03\n"}));
  EXPECT_EQ(b.line_numbers, (std::vector<int>{3}));
  EXPECT_EQ(b.active, 0);
  EXPECT_EQ(b.cursor, 0);
  nc_preread_advance();
  EXPECT_EQ(b.active, 0);
}

TEST_F(LineInputTest, StopDecisionsByMode) {
  // Mode 1 stops at M00 or M0, mode 2 at M01 or M1, and mode 3 at a plain G01 line. M00M03 stops
  // in neither of the first two, so a code run together with another does not count.
  struct Case {
    int mode;
    const char* line;
    int stops;
  } cases[] = {{1, "M00\n", 1}, {1, "M0\n", 1},     {1, "M01\n", 0},    {2, "M01\n", 1}, {2, "M1\n", 1},
               {2, "M03\n", 0}, {1, "M00M03\n", 0}, {2, "M00M03\n", 0}, {0, "M00\n", 0}, {3, "G01\n", 1}};
  for (const Case& c : cases) {
    g_nc_state.in.stop_mode = c.mode;
    EXPECT_EQ(nc_check_stop_option(c.line), c.stops) << c.mode << " " << c.line;
  }
  g_nc_state.in.stop_mode = 4;
  // The text is sought anywhere in the line, so T1 also matches within T12.
  g_controller.stop_texts = {"T1"};
  EXPECT_EQ(nc_check_stop_option("N5 T12 M06\n"), 1);
  EXPECT_EQ(nc_check_stop_option("N5 T2 M06\n"), 0);
  g_nc_state.in.stop_mode = 0;
  // A request stops the run even in mode 0 and is used up by the check that answers it.
  g_nc_state.in.stop_request = 1;
  EXPECT_EQ(nc_check_stop_option("G01\n"), 1);
  EXPECT_EQ(g_nc_state.in.stop_request, 0);
}

}  // namespace

namespace {

// Opens the program with the interpreter reset, as a run starts it.
void open_program(const std::string& path) {
  // A failed open leaves this helper before the reset, but not the calling test, because
  // ASSERT_TRUE returns from the current function.
  ASSERT_TRUE(nc_open_program(path));
  nc_reset_state();
}

}  // namespace

TEST_F(LineInputTest, PlainMoveLinesAreToldFromTheRestAndLeftToBeRead) {
  struct Case {
    const char* line;
    bool plain;
  } cases[] = {{"X75.", true},
               {"N12 G01 X-1.5 Y+2 Z.5 F300", true},
               {"G3X1.Y2.I-3.J0.", true},
               {"\tG0002 X1 R2.\r", true},
               {"G01 Z-6. F300", true},
               {"F300", false},           // no axis word: no motion
               {"", false},               // blank
               {"G04 X1.", false},        // a dwell
               {"G01.5 X1.", false},      // no G0 to G3
               {"G17 X1.", false},        // a plane
               {"X1. M08", false},        // an M word
               {"X1. (COMMENT)", false},  // a comment
               {"x1.", false},            // small letters
               {"X1.2.3", false},         // a second point
               {"X", false},              // no number
               {"X-", false},             // a sign alone
               {"X1 ;", false},           // an end-of-block mark
               {"/X1.", false},           // optional block skip
               {"%", false},              // start and end code
               {"T1 X1.", false}};        // a tool word
  for (const Case& c : cases) {
    SetUp();
    const std::string path = dir_.write("prog.nc", std::string("G90\n") + c.line + "\nX9.\n").string();
    open_program(path);
    // G90 is read first because nothing counts as plain before the first line. The tested line is
    // then the next one, with X9. behind it.
    ASSERT_EQ(nc_read_line(), 1);
    EXPECT_EQ(nc_next_line_plain(), c.plain) << c.line;
    // The question must not consume the line: this read has to deliver it unchanged, apart from a
    // carriage return at its end.
    ASSERT_EQ(nc_read_line(), 1);
    std::string line = c.line;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    EXPECT_EQ(g_nc_state.in.line, line + "\n") << "the line is read as before";
  }
  // Before the first line (a byte-order mark may start it) and at the end nothing is plain.
  SetUp();
  open_program(dir_.write("prog.nc", "X1.\n").string());
  EXPECT_FALSE(nc_next_line_plain());
  ASSERT_EQ(nc_read_line(), 1);
  EXPECT_FALSE(nc_next_line_plain());
}

TEST_F(LineInputTest, AReadMarkPutsThePlainReadBackOrLaysItOverTheRunsChanges) {
  const std::string path =
      dir_.write("prog.nc", "G90 G01 X1. Y1. F100\nX5. Y2. F250\nG02 X7. Y4. R2.\n").string();
  open_program(path);
  NcState& nc = g_nc_state;
  nc_next_motion();
  NcReadMark before, after;
  nc_read_mark(before);
  nc_next_motion();  // X5. Y2. F250
  ASSERT_EQ(nc.motion.block_end[0], 5.0);
  nc_read_mark(after);
  // With false the interpreter's values go back to the first block, but the place in the file
  // stays behind the second.
  nc_read_restore(before, false);
  EXPECT_EQ(nc.motion.block_end[0], 1.0);
  EXPECT_EQ(nc.modal_feed, 100.0);
  EXPECT_EQ(nc.in.nc_line, 1);
  EXPECT_EQ(nc.in.line, "G90 G01 X1. Y1. F100\n");
  // The run moves the control point meanwhile; taking the read up keeps that and has the read's changes.
  nc.control_point[0] = 42.0;
  // Lays what changed between the two marks over the present state. The read between them did not
  // touch control_point, so the 42 set above survives.
  nc_read_redo(before, after);
  EXPECT_EQ(nc.motion.block_end[0], 5.0);
  EXPECT_EQ(nc.motion.block_end[1], 2.0);
  EXPECT_EQ(nc.modal_feed, 250.0);
  EXPECT_EQ(nc.in.nc_line, 2);
  EXPECT_EQ(nc.in.line, "X5. Y2. F250\n");
  EXPECT_EQ(nc.control_point[0], 42.0);
  nc_next_motion();
  EXPECT_EQ(nc.motion.type, kNcArcCw) << "the read goes on after the block taken up";
  // Put back with the read position, the interpreter reads the block again.
  nc_read_restore(before, true);
  nc_next_motion();
  EXPECT_EQ(nc.motion.block_end[0], 5.0);
  EXPECT_EQ(nc.in.nc_line, 2);
}
