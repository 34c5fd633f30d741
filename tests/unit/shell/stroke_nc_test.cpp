/*
 * The first tests turn a list of picked stroke points into NC program text and compare it with the
 * exact words expected. Points and control position are given in plain units and come out
 * multiplied by 1000, so 10 becomes X10000. The write test goes through the global point list,
 * controller and NC state instead of passing them in. The last test covers a separate lookup that
 * fetches one numbered line from a main or a sub program file.
 */
#include "shell/actions/stroke_nc.h"

#include <string>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "display/stroke_points.h"
#include "nc/nc_state.h"
#include "shell/actions/nc_line_search.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"

namespace {

// The fourth value of each row is the joined flag: nonzero means the stroke goes on to the next
// point, zero ends it there.
StrokePointList points(std::initializer_list<std::array<float, 4>> list) {
  StrokePointList t;
  for (const auto& p : list) {
    t.points[t.count][0] = p[0];
    t.points[t.count][1] = p[1];
    t.points[t.count][2] = p[2];
    t.joined[t.count] = static_cast<std::uint8_t>(p[3]);
    ++t.count;
  }
  return t;
}

// A blank eor leaves out the % lines at both ends of the program.
StrokeNcInput input(double cx, double cy, double cz, char eor = '%') {
  StrokeNcInput in;
  in.unit = 1000;
  in.eor = eor;
  in.control_point[0] = cx;
  in.control_point[1] = cy;
  in.control_point[2] = cz;
  return in;
}

TEST(StrokeNc, OnePointRetracesFromTheControlPoint) {
  std::string text;
  ASSERT_TRUE(stroke_nc_text(points({{10, 20, -1, 0}}), input(0, 0, 50), &text));
  // The approach stops 5 above the point, here -1 + 5 = 4, before the G01 feed down to -1; the
  // retract returns to the control point's Z of 50.
  EXPECT_EQ(text, "%\nG92X0Y0Z50000\nG00X10000Y20000\nZ4000\nG01X10000Y20000Z-1000\nG00Z50000\nX0Y0\n%\n");
  // The control point's X and Y are the start position of the program and its end.
  ASSERT_TRUE(stroke_nc_text(points({{10, 20, -1, 0}}), input(-5.5, 7, 50, ' '), &text));
  EXPECT_EQ(text,
            "G92X-5500Y7000Z50000\nG00X10000Y20000\nZ4000\nG01X10000Y20000Z-1000\nG00Z50000\nX-5500Y7000\n");
}

TEST(StrokeNc, StrokesJoinOrRetractAndTruncate) {
  std::string text;
  ASSERT_TRUE(
      stroke_nc_text(points({{1, 1, 0, 1}, {2, 1, -0.0004f, 0}, {5, 5, 0, 0}}), input(0, 0, 30, ' '), &text));
  // Point 1 is joined to point 2, so the tool feeds straight across without a lift. Point 2 ends
  // its stroke, hence the retract to 30 before point 3. Its Z of -0.0004 scales to -0.4 and is
  // written as Z0.
  EXPECT_EQ(text,
            "G92X0Y0Z30000\nG00X1000Y1000\nZ5000\nG01X1000Y1000Z0\nX2000Y1000Z0\n"
            "G00Z30000\nX5000Y5000\nZ5000\nG01X5000Y5000Z0\nG00Z30000\nX0Y0\n");
}

TEST(StrokeNc, RetractStaysAboveTheStrokesAndTheStock) {
  std::string text;
  StrokeNcInput in = input(0, 0, 2, ' ');
  in.stock_top = 10.0;
  ASSERT_TRUE(stroke_nc_text(points({{0, 0, 12, 0}, {3, 0, 1, 0}}), in, &text));
  // The control point's Z of 2 is too low to travel at, so the height comes from the highest
  // stroke point: 12 + 5 = 17.
  EXPECT_NE(text.find("G00Z17000\nX3000Y0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("G00Z17000\nX0Y0\n"), std::string::npos) << text;
  // A point beyond the controller's words is refused, nothing is written.
  EXPECT_FALSE(stroke_nc_text(points({{1e7f, 0, 0, 0}}), input(0, 0, 50), &text));
  // The string still held the previous program, so this also shows that a refusal clears it.
  EXPECT_TRUE(text.empty());
}

TEST(StrokeNc, WriteReportsWhatHappened) {
  test_support::TempDir dir;
  g_controller = ControllerDef{};
  g_nc_state.control_point[2] = 50.0;
  stroke_points_clear();
  const std::string path = (dir.path() / "strokes.nc").string();
  EXPECT_EQ(out_write_stroke_nc(path.c_str()), StrokeNcResult::no_points);
  g_track_points = points({{10, 20, -1, 0}});
  EXPECT_EQ(out_write_stroke_nc((dir.path() / "no" / "such" / "x.nc").string().c_str()),
            StrokeNcResult::write_failed);
  // The failed write left the point list intact, so the same points can be written now.
  ASSERT_EQ(out_write_stroke_nc(path.c_str()), StrokeNcResult::written);
  EXPECT_NE(test_support::read_file(path).find("G92X0Y0Z50000\n"), std::string::npos);
  stroke_points_clear();
  // The NC state is global; the height is put back so that later tests start from 0.
  g_nc_state.control_point[2] = 0.0;
}

TEST(NcLineSearch, ReadsWholeLinesOfTheRightFile) {
  test_support::TempDir dir;
  const std::string long_line(5000, 'X');
  const auto main = dir.write("main.nc", "G00X0\r\n" + long_line + "\r\nG01Z-1");
  const auto sub = dir.write("sub.nc", "O100\nG02X1\n");
  // A positive number counts lines from 1 in the main file, and a negative one does the same in
  // the sub file.
  NcLineHit hit = nc_line_search(main.string(), sub.string(), 2);
  EXPECT_TRUE(hit.found);
  EXPECT_EQ(hit.text, long_line);
  // The first line takes 7 bytes: five characters plus CR and LF. Line ends count in the offset
  // but are left out of the text.
  EXPECT_EQ(hit.offset, 7);
  // The last line has no line end and must still be found.
  EXPECT_EQ(nc_line_search(main.string(), sub.string(), 3).text, "G01Z-1");
  EXPECT_EQ(nc_line_search(main.string(), sub.string(), -2).text, "G02X1");
  hit = nc_line_search(main.string(), sub.string(), 9);
  EXPECT_FALSE(hit.found);
  EXPECT_EQ(hit.text, "not found");
  EXPECT_EQ(nc_line_search(main.string(), "", -1).text, "not found");
}

}  // namespace
