/*
 * Feeds command lines, as one string or as an argument vector, through cmdline_parse and
 * cmdline_take, and checks the request that lands in the global g_batch. A second global,
 * g_no_display, is checked beside it because some options set it even when the request itself is
 * dropped. Tests that expect an NC program to be accepted first write it to a temporary folder,
 * since a name that does not exist ends the parse. Later tests cover lines that are refused, where
 * the reason and the refused text are kept and no batch stays pending.
 */
#include "shell/batch/cmdline.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

using test_support::TempDir;

namespace {

// The result is a reference to g_batch itself, not a copy. The next call changes what an earlier
// reference shows, so a test has to finish with one result before it parses again.
const BatchRequest& parse(const std::string& text) {
  cmdline_take(cmdline_parse(text));
  return g_batch;
}

}  // namespace

TEST(Cmdline, FirstFileArgumentWinsButOptionsAlwaysSet) {
  // Of two bare tool files the first is kept. In the next line b.ttl is set by /T and the bare
  // a.ttl after it does not replace it.
  EXPECT_EQ(parse("a.ttl b.ttl").tool_file, "a.ttl");
  EXPECT_EQ(parse("/T b.ttl a.ttl").tool_file, "b.ttl");
  // The number after the comma is the pocket, and a name without an extension gets .TTL. The next
  // check reads g_batch from this same parse.
  EXPECT_EQ(parse("/T tools,7").initial_pocket, 7);
  EXPECT_EQ(g_batch.tool_file, "tools.TTL");
  EXPECT_EQ(parse("-Iother").settings_file, "other.INI");
}

TEST(Cmdline, WorkpieceNamesAndOutputKinds) {
  // An extension is added only where there is none: part becomes part.DMF, while part.stl stays as
  // typed.
  EXPECT_EQ(parse("/D part").work_file, "part.DMF");
  EXPECT_EQ(parse("/D part.stl").work_file, "part.stl");
  // The extension, in either case, picks the output kind, and letters after the comma refine it:
  // for .stl, b is binary, b2 is big-endian binary and nothing is text. A name without an
  // extension becomes a work file with .DMF added. The suffix after the comma must not end up in
  // the name.
  struct Case {
    const char* text;
    const char* name;
    int kind;
  } cases[] = {{"/O out.stl,b2", "out.stl", kOutputStlBinaryBigEndian},
               {"/O out.stl,b", "out.stl", kOutputStlBinary},
               {"/O out.STL", "out.STL", kOutputStlText},
               {"/O a.wrl,z", "a.wrl", kOutputVrmlElevation},
               {"/O a.wrl", "a.wrl", kOutputVrmlFaces},
               {"/O res", "res.DMF", kOutputWorkFile},
               {"/O res.dmfz", "res.dmfz", kOutputWorkFile}};
  for (const auto& c : cases) {
    // An output alone needs exactly one of workpiece and NC program to be kept.
    const auto& b = parse(std::string("/D w.dmf ") + c.text);
    EXPECT_EQ(b.output_file, c.name) << c.text;
    EXPECT_EQ(b.output_kind, c.kind) << c.text;
    EXPECT_EQ(g_no_display, 1) << c.text;
  }
}

TEST(Cmdline, BoxRotationAndPress) {
  // The first three numbers are the maximum corner and the last three the minimum, so box_max[0]
  // is 100 and box_min[2] is -5. A box stands in for a named workpiece, which leaves work_file
  // empty.
  const auto& b = parse("/D(100,50,30,0,0,-5)");
  EXPECT_EQ(b.box_given, 1);
  EXPECT_EQ(b.box_max[0], 100);
  EXPECT_EQ(b.box_min[2], -5);
  EXPECT_TRUE(b.work_file.empty());

  // The axis letter becomes a zero-based index (Z is 2), then come the two centre coordinates and
  // the angle in degrees. The sine of 90 degrees is computed, hence the tolerance.
  const auto& r = parse("/DZ(10,20,90) w");
  EXPECT_EQ(r.load_rotation.axis, 2);
  EXPECT_EQ(r.load_rotation.centre[0], 10);
  EXPECT_EQ(r.load_rotation.centre[1], 20);
  EXPECT_NEAR(r.load_rotation.sine, 1.0, 1e-12);
  EXPECT_EQ(r.work_file, "w.DMF");

  // Y gives direction 2, a different numbering from the rotation axis above, where 2 is Z. The
  // digits 1, 0, 1 fill keep_paint, keep_pen and keep_cut_direction in that order.
  const auto& p = parse("/DPY101 w.dmf");
  EXPECT_EQ(p.press.direction, 2);
  EXPECT_EQ(p.press.keep_paint, 1);
  EXPECT_EQ(p.press.keep_pen, 0);
  EXPECT_EQ(p.press.keep_cut_direction, 1);
  EXPECT_EQ(p.work_file, "w.dmf");
}

TEST(Cmdline, OperationWinsAndRunsAlone) {
  TempDir dir;
  const std::string prog = dir.write("prog.nc", "G0X0\n").string();
  // The offset pushes out the /X4 run although the program exists: run_mode falls to none and
  // nc_requested to 0. The batch stays pending because both a workpiece and an output are given.
  const auto& b = parse("/X4 " + prog + " /XOZ 1.5 /D w.dmf /O o.dmf");
  EXPECT_EQ(b.offset_kind, 11);
  EXPECT_FLOAT_EQ(b.offset_value, 1.5f);
  EXPECT_EQ(b.run_mode, BatchRunMode::none);
  EXPECT_EQ(b.nc_requested, 0);
  EXPECT_EQ(b.batch_pending, 1);

  // With neither workpiece nor output the operation is dropped and nothing is pending, yet
  // g_no_display stays 1.
  const auto& alone = parse("/XOZ 1.5");
  EXPECT_EQ(alone.offset_kind, 0);
  EXPECT_EQ(g_no_display, 1);
  EXPECT_EQ(alone.batch_pending, 0);
}

TEST(Cmdline, RunModesAndSuffixes) {
  TempDir dir;
  const std::string prog = dir.write("prog.nc", "G0X0\n").string();
  // The digit picks the mode and the letters after it may come in either order. f sets fast, and s
  // sets the slot, 1 when no digit follows it. n depends on the mode: it sets keep_results for 3
  // and 4, but keep_lists for 5 and 6.
  struct Case {
    const char* opt;
    BatchRunMode mode;
    int fast, slot, keep_results, keep_lists, exit_switch, no_display;
  } cases[] = {
      {"/X2", BatchRunMode::real, 0, 0, 0, 0, 0, 0},
      {"/X3fn", BatchRunMode::skip, 1, 0, 1, 0, 0, 0},
      {"/X4s2n", BatchRunMode::result, 0, 2, 1, 0, 0, 0},
      {"/X4ns", BatchRunMode::result, 0, 1, 1, 0, 0, 0},
      {"/X5nf", BatchRunMode::logged, 1, 0, 0, 1, 1, 0},
      {"/X6", BatchRunMode::logged_hidden, 0, 0, 0, 0, 1, 1},
      {"-x6n", BatchRunMode::logged_hidden, 0, 0, 0, 1, 1, 1},
      {"/X7", BatchRunMode::logged_optimize, 0, 0, 0, 0, 1, 1},
      {"/X 4f", BatchRunMode::result, 1, 0, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    // An existing program goes with each option, because a run mode with no program name at all is
    // reset to none, as the /X6 check after the loop shows.
    const auto& b = parse(std::string(c.opt) + " " + prog);
    EXPECT_EQ(b.run_mode, c.mode) << c.opt;
    EXPECT_EQ(b.fast, c.fast) << c.opt;
    EXPECT_EQ(b.sim_slot, c.slot) << c.opt;
    EXPECT_EQ(b.keep_results_closed, c.keep_results) << c.opt;
    EXPECT_EQ(b.keep_lists_closed, c.keep_lists) << c.opt;
    EXPECT_EQ(b.exit_code_switch, c.exit_switch) << c.opt;
    EXPECT_EQ(g_no_display, c.no_display) << c.opt;
  }
  EXPECT_EQ(parse("/X6").run_mode, BatchRunMode::none);
  EXPECT_EQ(g_no_display, 1);
  EXPECT_EQ(parse("/X4 /V5 " + prog).report_mode, 1);
  // No blank is needed between options in a string: the second slash starts a new one.
  const auto& packed = parse("/X2/V " + prog);
  EXPECT_EQ(packed.run_mode, BatchRunMode::real);
  EXPECT_EQ(packed.report_mode, 1);
}

TEST(Cmdline, BatchJobOfTheNightlyRun) {
  TempDir dir;
  const std::string prog = dir.write("line.nc", "M30\n").string();
  const auto& b = parse("-X6 -P(1,0.3) -D stock.dmf " + prog + " -O out.dmf");
  EXPECT_EQ(b.run_mode, BatchRunMode::logged_hidden);
  EXPECT_EQ(b.work_pitch, 1.0);
  // An exact match with the double 0.3 holds only while the pitch is read and stored in double
  // precision; passing it through a float would break it.
  EXPECT_EQ(b.move_pitch, 0.3);
  EXPECT_EQ(b.work_file, "stock.dmf");
  EXPECT_EQ(b.nc_path, prog);
  EXPECT_EQ(b.output_file, "out.dmf");
  EXPECT_EQ(b.output_kind, kOutputWorkFile);
  EXPECT_EQ(b.batch_pending, 1);
}

TEST(Cmdline, NcNamesWithBlanksAndMissingPrograms) {
  TempDir dir;
  const std::string prog = dir.write("my prog.nc", "M30\n").string();
  const std::string unquoted = dir.path().string() + "/my prog.nc";
  // The blank in the unquoted name does not cut it short: nc_path is the full path of the existing
  // file.
  EXPECT_EQ(parse("/X2 " + unquoted).nc_path, prog);
  cmdline_take(cmdline_parse(std::vector<std::string>{"/X2", prog}));
  EXPECT_EQ(g_batch.nc_path, prog);

  // A name that was given but not found keeps the run mode and nc_requested, and only nc_path is
  // empty. That differs from giving no name, where the mode is dropped.
  const auto& missing = parse("/X6 nothere.nc /O x.dmf");
  EXPECT_EQ(missing.nc_requested, 1);
  EXPECT_TRUE(missing.nc_path.empty());
  EXPECT_EQ(missing.run_mode, BatchRunMode::logged_hidden);
  // Parsing ended at the missing name: the output after it was never read.
  EXPECT_EQ(missing.output_kind, kOutputNone);
}

TEST(Cmdline, DifferenceAndSmallOptions) {
  // The minus sign goes into side as -1, so margin holds the plain size 0.05. The 3 becomes the
  // pen and the number after the comma the offset.
  const auto& d = parse("/XD-0.05N3K,0.2 /D w.dmf /O o.dmf");
  EXPECT_EQ(d.difference_requested, 1);
  EXPECT_EQ(d.difference.side, -1);
  EXPECT_DOUBLE_EQ(d.difference.margin, 0.05);
  EXPECT_EQ(d.difference.direction, 1);
  EXPECT_EQ(d.difference.pen_mode, 1);
  EXPECT_EQ(d.difference.pen, 3);
  EXPECT_EQ(d.difference.keep_same, 1);
  EXPECT_DOUBLE_EQ(d.difference.offset, 0.2);
  // The 9 is not taken over as a pen number; pen ends as 1.
  EXPECT_EQ(parse("/XD0.1H9 /D w.dmf /O o.dmf").difference.pen, 1);

  // Width is the third number of the placement. The x after /G2 does not disturb the 2 in front of
  // it.
  const auto& p = parse("/(10,20,800,600) /F14 /G2x /S(1,2,3)");
  EXPECT_EQ(p.placement_given, 1);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.status_font_height, 14);
  EXPECT_EQ(p.ideal_processor, 2);
  EXPECT_EQ(p.control_point[2], 3);

  // One bad value rejects the pair: in the second case the work pitch of 1 is usable, but the tiny
  // move pitch leaves work_pitch at 0 as well.
  for (const char* pitch : {"/P(0,1)", "-P(1,1e-9)"}) {
    EXPECT_EQ(parse(pitch).pitch_rejected, 1) << pitch;
    EXPECT_EQ(g_batch.work_pitch, 0) << pitch;
  }
  EXPECT_EQ(parse("/XR3 /D w.dmf /O o.dmf").rotate_kind, 3);
  EXPECT_EQ(parse("/XPAc /D w.dmf /O o.dmf").pen_removal, 8);
}

TEST(Cmdline, RootPathsAreFilesNotOptions) {
  TempDir dir;
  const std::string prog = dir.write("p.nc", "M30\n").string();
  // The test means something only if the path starts with a slash, the character that also
  // introduces an option.
  ASSERT_EQ(prog.front(), '/');
  const auto& b = parse("/X2 " + prog);
  EXPECT_EQ(b.nc_path, prog);
  EXPECT_EQ(b.run_mode, BatchRunMode::real);
  // A settings file under an existing root folder that does not exist yet is still a path.
  EXPECT_EQ(parse("/tmp/none-4711/x.ini").settings_file, "/tmp/none-4711/x.ini");
}

TEST(Cmdline, AnArgumentIsNeverSplitIntoOptions) {
  // One file argument that looks like a quoted command line stays one workpiece name.
  const std::string hostile = "x y\" -O other.dmf -D \"stock.dmf";
  cmdline_take(cmdline_parse(std::vector<std::string>{"-X6", hostile, "p.nc"}));
  // Splitting at the quotes would turn the inner -O into an output, so an empty output shows that
  // the argument stayed whole.
  EXPECT_EQ(g_batch.output_kind, kOutputNone);
  EXPECT_TRUE(g_batch.output_file.empty());
  EXPECT_EQ(g_batch.work_file, hostile);
  // As an option's value it is one name too.
  cmdline_take(cmdline_parse(std::vector<std::string>{"-D", "w.dmf", "-O", hostile + ".dmf"}));
  EXPECT_EQ(g_batch.output_file, hostile + ".dmf");
  EXPECT_EQ(g_batch.work_file, "w.dmf");
}

TEST(Cmdline, MissingNcProgramKeepsOnlyItsOwnName) {
  const auto& b = parse("/X6 nothere.nc /D w.dmf /O x.dmf");
  EXPECT_TRUE(b.nc_path.empty());
  // The name ends at nothere.nc and does not take in the /D and /O arguments that follow.
  EXPECT_EQ(b.nc_missing_name, "nothere.nc");
}

TEST(Cmdline, BadValuesAreRefused) {
  // What refused holds depends on the reason: the path for a folder, the axis letter for a
  // reversed box, option and value for a bad number, and nothing for a missing output. In the
  // first box case Z has maximum -5 below minimum 0, so the text is "Z".
  struct Case {
    std::vector<std::string> args;
    CmdlineRefusal refusal;
    const char* refused;
  } cases[] = {
      {{"-D", "w.dmf", "-O"}, CmdlineRefusal::output_missing, ""},
      {{"-D", "w.dmf", "-O", "-X6"}, CmdlineRefusal::output_missing, ""},
      {{"-D", "w.dmf", "-O", "/tmp"}, CmdlineRefusal::output_folder, "/tmp"},
      {{"-D", "w.dmf", "-O", "out/"}, CmdlineRefusal::output_folder, "out/"},
      {{"-D(10,10,-5,0,0,0)", "-O", "o.dmf"}, CmdlineRefusal::box_reversed, "Z"},
      {{"-D(-1,10,5,0,0,0)", "-O", "o.dmf"}, CmdlineRefusal::box_reversed, "X"},
      {{"-XOZ", "NaN", "-D", "w.dmf", "-O", "7.dmf"}, CmdlineRefusal::not_a_number, "-XOZ NaN"},
      {{"-S(nan,1,2)"}, CmdlineRefusal::not_a_number, "-S(nan,1,2)"},
      {{"-D", "w.dmf", "-O", "o.dmf"}, CmdlineRefusal::none, ""},
      {{"-XOZ", "-1.5", "-D", "w.dmf", "-O", "o.dmf"}, CmdlineRefusal::none, ""},
  };
  for (const auto& c : cases) {
    cmdline_take(cmdline_parse(c.args));
    EXPECT_EQ(g_batch.refusal, c.refusal) << c.args[0] << " " << c.args.back();
    EXPECT_EQ(g_batch.refused_text, c.refused) << c.args.back();
    // The two accepted rows are not checked for a pending batch here; only a refusal must leave
    // none.
    if (c.refusal != CmdlineRefusal::none) {
      EXPECT_EQ(g_batch.batch_pending, 0) << c.args.back();
    }
  }
  // A NaN is not read on into the next argument.
  cmdline_take(cmdline_parse(std::vector<std::string>{"-XOZ", "NaN", "-D", "w.dmf", "-O", "7.dmf"}));
  // The output name 7.dmf begins with a digit, so a search for the number in later arguments could
  // pick up a 7 instead of leaving 0.
  EXPECT_EQ(g_batch.offset_value, 0.0f);
  cmdline_take(cmdline_parse(std::vector<std::string>{"-XOZ", "-1.5", "-D", "w.dmf", "-O", "o.dmf"}));
  // A value may begin with a dash: -1.5 is read as the offset and not as an option.
  EXPECT_FLOAT_EQ(g_batch.offset_value, -1.5f);
}

TEST(Cmdline, ManyMissingNamesEndTheParseAtTheFirst) {
  std::vector<std::string> args{"-X6"};
  // All of these names are missing, but the parse stops at none-0 and keeps neither a later name
  // nor a joined one.
  for (int i = 0; i < 10000; ++i) args.push_back("none-" + std::to_string(i));
  cmdline_take(cmdline_parse(args));
  EXPECT_EQ(g_batch.nc_missing_name, "none-0");
  EXPECT_EQ(g_batch.nc_requested, 1);
}
