/*
 * Renders small height grids off screen and compares single pixels or whole pictures with what is
 * expected. A test usually fills the shared grid with make_grid, sets the view, renders, and then
 * lets at() turn a grid position and height into the pixel to look at. That lookup belongs to the
 * view in force, so it comes after set_view. Further tests go through the paint path with its
 * hook, through saved files, and through a canvas that records operations instead of pixels.
 */
#include "display/render.h"

#include <QCoreApplication>

#include "display/png_capture.h"
#include "workpiece/dmf.h"
#include "display_fixture.h"
#include "support/test_support.h"

namespace {

using RenderTest = DisplayFixture;

// The top byte is alpha, so this is opaque white and equals qRgb(255, 255, 255) in a full pixel
// comparison.
constexpr QRgb kWhite = 0xffffffff;

TEST_F(RenderTest, UncutBlockInTheDefaultView) {
  make_grid(101, 81, 1.0, [](int, int) { return 30.0f; });
  set_view(315, 45);
  const QImage image = render();
  // At pitch 1.0 the indices equal millimetres, and the sides are sampled at half the height of
  // 30. A side has 40 percent of the top colour with fractions dropped: 127 gives 50 and 255 gives
  // 102.
  EXPECT_EQ(image.pixel(at(50, 40, 30)), qRgb(127, 127, 255));  // top
  EXPECT_EQ(image.pixel(at(50, 0, 15)), qRgb(50, 50, 102));     // front side (row 0)
  EXPECT_EQ(image.pixel(at(100, 40, 15)), qRgb(50, 50, 102));   // right side (last column)
  EXPECT_EQ(image.pixel(5, 5), kWhite);
  EXPECT_EQ(image.pixel(kWidth - 5, kHeight - 5), kWhite);
}

TEST_F(RenderTest, PlanViewShowsTheTopWhite) {
  make_grid(101, 81, 1.0, [](int, int) { return 30.0f; });
  set_view(315, 0);
  const QImage image = render();
  const QPoint c = at(50, 40, 30);
  EXPECT_EQ(image.pixel(c), kWhite);
  // The same picture comes out of the shaded surface of a cut grid.
  g_work_grid.work_state = 2;
  // The grid is projected again after the state change, so the render does not rest on the uncut
  // block's projection. The point c stays valid because heights and view are unchanged.
  view_project_grid();
  EXPECT_EQ(render().pixel(c), kWhite);
}

TEST_F(RenderTest, RampsShadeByTheirSlope) {
  struct Case {
    float sign;
    // Both ramps slope 45 degrees, 1 in height per column, and differ only in direction. At column
    // 20 the surface is at 30 or 70, and both shades are darker than the flat top.
    QRgb expected;
  } cases[] = {{-1.0f, qRgb(105, 105, 212)}, {1.0f, qRgb(102, 102, 206)}};
  for (const Case& c : cases) {
    make_grid(41, 41, 1.0, [&](int ix, int) { return 50.0f + c.sign * ix; });
    set_view(315, 45);
    const QImage image = render();
    EXPECT_EQ(image.pixel(at(20, 20, 50.0 + c.sign * 20)), c.expected) << c.sign;
  }
}

TEST_F(RenderTest, SlotFloorCutByPenOneIsGreen) {
  // Rows 20 to 40 form a slot 5 deep. The two checks use row 30 on its floor and row 50 on the
  // untouched top, so the pen colour must stay inside the slot.
  make_grid(61, 61, 1.0, [](int, int iy) { return iy >= 20 && iy <= 40 ? 25.0f : 30.0f; });
  WorkGrid& g = g_work_grid;
  for (int iy = 20; iy <= 40; ++iy)
    for (int ix = 0; ix < 61; ++ix) g.attr[g.index(ix, iy)] = 2;  // pen 1
  g.marks_state = 2;
  set_view(315, 45);
  const QImage image = render();
  EXPECT_EQ(image.pixel(at(30, 30, 25)), qRgb(0, 255, 0));
  EXPECT_EQ(image.pixel(at(30, 50, 30)), qRgb(127, 127, 255));
}

TEST_F(RenderTest, ColourSchemeChangesTopAndSides) {
  test_support::TempDir dir;
  const auto path = dir.write("brown.ctc", "WORK COLOR (200,100,50)\n");
  ASSERT_EQ(color_read_file(path.string()), 1);
  colors_apply();
  make_grid(101, 81, 1.0, [](int, int) { return 30.0f; });
  set_view(315, 45);
  const QImage image = render();
  EXPECT_EQ(image.pixel(at(50, 40, 30)), qRgb(200, 100, 50));
  // Sides follow the new colour by the same 40 percent: 200, 100, 50 becomes 80, 40, 20.
  EXPECT_EQ(image.pixel(at(50, 0, 15)), qRgb(80, 40, 20));
  EXPECT_EQ(image.pixel(at(100, 40, 15)), qRgb(80, 40, 20));
}

TEST_F(RenderTest, NothingToDrawGivesTheBackground) {
  const QImage image = render();
  EXPECT_EQ(image.pixel(10, 10), kWhite);
  EXPECT_EQ(image.pixel(kWidth - 1, kHeight - 1), kWhite);
}

TEST_F(RenderTest, SavedPictureEqualsTheBackBuffer) {
  make_grid(41, 41, 1.0, [](int ix, int iy) { return 20.0f + 0.2f * ix - 0.1f * iy; });
  set_view(30, 60);
  const QImage image = render();
  test_support::TempDir dir;
  const std::string path = (dir.path() / "view.png").string();
  ASSERT_TRUE(view_save_png(path, image, 0, 0, kWidth, kHeight));
  QImage back(QString::fromStdString(path));
  ASSERT_EQ(back.size(), QSize(kWidth, kHeight));
  // QImage equality also compares the pixel format, and a decoded PNG may come back in another
  // one, so it is converted first.
  EXPECT_EQ(back.convertToFormat(QImage::Format_RGB32), image);
}

}  // namespace

namespace {

// Kept at namespace scope so that the hook lambda can count without capturing anything.
int g_hook_calls = 0;

TEST_F(RenderTest, PaintCopiesTheViewAndPostsTheFirstPaintHook) {
  static int argc = 1;
  static char name[] = "render_test";
  static char* argv[] = {name, nullptr};
  // Posted events need an application object. Qt keeps using argc and argv for the object's whole
  // life, which is why they are static.
  if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
  make_grid(41, 41, 1.0, [](int, int) { return 10.0f; });
  view_set_rect(20, 10, kWidth, kHeight);
  set_view(315, 45);
  g_first_paint_hook = [] { ++g_hook_calls; };
  // The two fill colours differ from each other and from the expected ones, so a pixel left
  // unpainted can be recognised.
  QImage back = canvas_make_image(kWidth, kHeight, qRgb(9, 9, 9));
  QImage surface = canvas_make_image(kWidth, kHeight, qRgb(7, 7, 7));
  ImageCanvas window(surface);
  view_paint(back, window, true);
  EXPECT_EQ(g_hook_calls, 0);                     // not from inside the paint
  EXPECT_EQ(surface.pixel(5, 5), qRgb(7, 7, 7));  // outside the view rectangle
  EXPECT_EQ(surface.pixel(at(20, 20, 10)), qRgb(127, 127, 255));
  EXPECT_EQ(surface.pixel(kWidth - 2, kHeight - 2), qRgb(255, 255, 255));
  // The hook was only queued by the paint; it runs once events are processed.
  QCoreApplication::processEvents();
  EXPECT_EQ(g_hook_calls, 1);
  view_paint(back, window, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(g_hook_calls, 1);
  // The hook is global, so it is cleared to keep later paints in this process from calling it.
  g_first_paint_hook = nullptr;
}

}  // namespace

namespace {

TEST_F(RenderTest, LoadedWorkpieceFileLooksLikeTheGridItWasSavedFrom) {
  // Heights change along both axes, from 10 up to 28 at column 60 where iy % 7 is 6, so swapped or
  // shifted rows would alter the picture.
  make_grid(61, 41, 0.5, [](int ix, int iy) { return 10.0f + 0.05f * ix * (iy % 7); });
  g_work_grid.attr[g_work_grid.index(30, 20)] = 4;
  set_view(120, 35);
  const QImage before = render();
  test_support::TempDir dir;
  const std::string path = (dir.path() / "part.dmf").string();
  ASSERT_EQ(dmf_write(path, 2), 1);  // heights and attribute bytes
  // Emptying the grid ensures that the second picture comes from the file and not from heights
  // still in memory.
  work_grid_reset();
  DmfFile file;
  ASSERT_EQ(dmf_file_read(path, &file), DmfStatus::ok);
  ASSERT_EQ(dmf_load_into_grid(file), DmfStatus::ok);
  g_work_grid.allocated = 1;
  set_view(120, 35);
  EXPECT_EQ(render(), before);
}

}  // namespace

namespace {

TEST_F(RenderTest, MeshModeDrawsGridLinesInTheWorkColour) {
  make_grid(11, 11, 1.0, [](int ix, int) { return 5.0f + 0.5f * ix; });
  g_render_options.mesh = 1;
  set_view(315, 45);
  // Recording the operations allows an exact count of lines; the separate render further down
  // supplies the pixels.
  RecordingCanvas canvas(kWidth, kHeight);
  view_render(canvas);
  int lines = 0;
  for (const CanvasOp& op : canvas.ops) {
    EXPECT_NE(op.kind, CanvasOp::kFillPolygons);
    if (op.kind == CanvasOp::kPolyline || op.kind == CanvasOp::kLine) {
      EXPECT_EQ(op.pen.color, qRgb(127, 127, 255));
      ++lines;
    }
  }
  // 11 rows, 11 columns, the bottom outline and the four corner edges.
  EXPECT_EQ(lines, 11 + 11 + 1 + 4);
  const QImage image = render();
  // At column 5 the height is 5 + 0.5 * 5 = 7.5.
  EXPECT_EQ(image.pixel(at(5, 0, 7.5)), qRgb(127, 127, 255));  // on the row-0 line
  EXPECT_EQ(image.pixel(5, 5), qRgb(255, 255, 255));
}

}  // namespace
