/*
 * Draws on small images through ImageCanvas and compares the result with a picture made of text,
 * so a failure shows which pixels differ. Rectangles and polygons use pixel edges as coordinates,
 * with right and bottom excluded, and lines leave out their end point. The canvas draws into the
 * caller's QImage, which is why the tests inspect the image and not the canvas. Only the text test
 * needs a GUI application, which it creates on demand.
 */
#include "platform/qt/canvas.h"

#include <string>

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kRed = 0xffff0000;

// The image as text, one row per line: '#' for red, '.' for anything else.
std::string picture(const QImage& image) {
  std::string s;
  for (int y = 0; y < image.height(); ++y) {
    // The match is exact, so a blended or slightly different red shows as a dot.
    for (int x = 0; x < image.width(); ++x) s += image.pixel(x, y) == kRed ? '#' : '.';
    s += '\n';
  }
  return s;
}

void ensure_gui_app() {
  static int argc = 1;
  static char name[] = "canvas_test";
  static char* argv[] = {name, nullptr};
  // QGuiApplication keeps references to argc and argv, so they are static and live as long as it
  // does. An instance that already exists is used as it is, since only one may exist.
  static QGuiApplication* app = QGuiApplication::instance() ? nullptr : new QGuiApplication(argc, argv);
  (void)app;
}

TEST(ImageCanvas, PolygonCoversPixelsWhoseCentreIsInside) {
  QImage image = canvas_make_image(8, 7, kWhite);
  ImageCanvas canvas(image);
  const CanvasPoint square[] = {{2, 1}, {6, 1}, {6, 4}, {2, 4}};
  const CanvasPoint triangle[] = {{0, 5}, {4, 5}, {0, 7}};
  const CanvasPoint points[] = {square[0],   square[1],   square[2],  square[3],
                                triangle[0], triangle[1], triangle[2]};
  const int counts[] = {4, 3};
  // The points lie in one flat array and counts tells where each polygon ends: four, then three.
  // In row 5 the slanted edge is at x = 3 at the pixel centres' height of 5.5, so the centres 0.5,
  // 1.5 and 2.5 are inside. In row 6 it is at x = 1 and one pixel remains.
  canvas.fill_polygons(points, counts, 2, kRed);
  EXPECT_EQ(picture(image),
            "........\n"
            "..####..\n"
            "..####..\n"
            "..####..\n"
            "........\n"
            "###.....\n"
            "#.......\n");
}

TEST(ImageCanvas, OddEvenFillPerPolygon) {
  QImage image = canvas_make_image(7, 7, kWhite);
  ImageCanvas canvas(image);
  // One outline that runs around twice over its middle leaves a hole there (odd-even), while two equal
  // polygons of one batch are each filled on their own and do not cancel.
  const CanvasPoint ring[] = {{0, 0}, {7, 0}, {7, 3}, {0, 3}, {0, 1}, {5, 1}, {5, 2}, {2, 2}, {2, 1}, {0, 1}};
  const int ring_count = 10;
  // In the middle row the outline is crossed at x = 0, 2, 5 and 7, so columns 0-1 and 5-6 are
  // filled and 2-4 stay open.
  canvas.fill_polygons(ring, &ring_count, 1, kRed);
  const CanvasPoint twice[] = {{1, 4}, {4, 4}, {4, 6}, {1, 6}, {1, 4}, {4, 4}, {4, 6}, {1, 6}};
  const int counts[] = {4, 4};
  // Taken together, the two equal outlines would double each crossing and nothing would be drawn.
  canvas.fill_polygons(twice, counts, 2, kRed);
  EXPECT_EQ(picture(image),
            "#######\n"
            "##...##\n"
            "#######\n"
            ".......\n"
            ".###...\n"
            ".###...\n"
            ".......\n");
}

TEST(ImageCanvas, LinesOmitTheirLastPixelAndKeepTheDashPhase) {
  QImage image = canvas_make_image(14, 4, kWhite);
  ImageCanvas canvas(image);
  canvas.line({0, 0}, {5, 0}, {kRed, PenStyle::kSolid, 1});
  canvas.line({3, 3}, {3, 3}, {kRed, PenStyle::kSolid, 1});  // no length, nothing drawn
  // The bend at x = 4 falls into a gap. The pattern of three on and three off runs on through it,
  // while a restart would colour pixel 4.
  const CanvasPoint dotted[] = {{0, 1}, {4, 1}, {14, 1}};
  canvas.polyline(dotted, 3, {kRed, PenStyle::kDot, 1});
  canvas.line({0, 2}, {14, 2}, {kRed, PenStyle::kDashDot, 1});
  EXPECT_EQ(picture(image),
            "#####.........\n"
            "###...###...##\n"
            "#########.....\n"
            "..............\n");
}

TEST(ImageCanvas, ClipLimitsEveryOperation) {
  QImage image = canvas_make_image(6, 4, kWhite);
  ImageCanvas canvas(image);
  // The limits are left, top, right and bottom, so columns 1-3 and rows 1-2 can be drawn.
  canvas.set_clip({1, 1, 4, 3});
  canvas.fill_rect({0, 0, 6, 4}, kRed);
  canvas.line({0, 0}, {6, 0}, {kRed, PenStyle::kSolid, 1});
  canvas.clear_clip();
  // Row 3 lay outside the clip, so this line shows that clearing takes effect.
  canvas.line({0, 3}, {3, 3}, {kRed, PenStyle::kSolid, 1});
  EXPECT_EQ(picture(image),
            "......\n"
            ".###..\n"
            ".###..\n"
            "###...\n");
}

TEST(ImageCanvas, FarAwayCoordinatesNeitherHangNorWrap) {
  QImage image = canvas_make_image(10, 3, kWhite);
  ImageCanvas canvas(image);
  // The length of 4000000000 does not fit a signed 32-bit integer, and stepping from the far end
  // would take about two thousand million steps before the image is reached.
  canvas.line({-2000000000, 1}, {2000000000, 1}, {kRed, PenStyle::kSolid, 1});
  const CanvasPoint huge[] = {
      {-2000000000, -2000000000}, {2000000000, -2000000000}, {2000000000, 1}, {-2000000000, 1}};
  const int huge_count = 4;
  // The lower edge is at y = 1, so of the visible rows this fills only row 0. Row 1 comes from the
  // line.
  canvas.fill_polygons(huge, &huge_count, 1, kRed);
  EXPECT_EQ(picture(image),
            "##########\n"
            "##########\n"
            "..........\n");
}

TEST(ImageCanvas, RectangleOutlineStaysInsideAndCopyIsClipped) {
  QImage image = canvas_make_image(6, 5, kWhite);
  ImageCanvas canvas(image);
  canvas.rectangle({1, 0, 5, 4}, {kRed, PenStyle::kSolid, 1});
  EXPECT_EQ(picture(image),
            ".####.\n"
            ".#..#.\n"
            ".#..#.\n"
            ".####.\n"
            "......\n");
  QImage target = canvas_make_image(4, 3, kWhite);
  ImageCanvas copy(target);
  // The shift by -1 puts source column 1 at target column 0. Source column 0 and all that lies
  // beyond 4 x 3 pixels is cut off.
  copy.copy_from(image, {0, 0, 6, 5}, {-1, 0});
  EXPECT_EQ(picture(target),
            "####\n"
            "#..#\n"
            "#..#\n");
}

TEST(ImageCanvas, OtherImageFormatsAreConvertedBeforeDrawing) {
  QImage image(5, 2, QImage::Format_RGB888);
  image.fill(Qt::white);
  ImageCanvas canvas(image);
  canvas.fill_rect({1, 0, 3, 2}, kRed);
  // The caller's own image changes its format, not a private copy.
  EXPECT_EQ(image.format(), QImage::Format_RGB32);
  EXPECT_EQ(picture(image),
            ".##..\n"
            ".##..\n");
}

TEST(ImageCanvas, StatusCellPlacesTabbedTextAndDrawsItsBorder) {
  ensure_gui_app();
  const CanvasRect cell{0, 0, 120, 15};
  // The number of leading tabs selects the placement: none is left, one is centred, two is
  // right-aligned.
  for (const char* text : {"AB", "\tAB", "\t\tAB"}) {
    QImage image = canvas_make_image(cell.right, cell.bottom, kWhite);
    ImageCanvas canvas(image);
    canvas.status_cell(cell, text, CellBorder::kSunken);
    EXPECT_EQ(image.pixel(0, 0), image.pixel(5, 0));     // top edge one colour
    EXPECT_NE(image.pixel(0, 0), image.pixel(119, 14));  // sunken: light bottom-right
    EXPECT_EQ(image.pixel(119, 14), 0xffffffffu);
    // Starts as an empty range, so a cell without dark pixels leaves right below left and fails
    // the assertion below.
    int left = cell.right, right = -1;
    for (int y = 1; y < 14; ++y)
      for (int x = 1; x < 119; ++x)
        if (qGray(image.pixel(x, y)) < 100) left = std::min(left, x), right = std::max(right, x);
    ASSERT_GE(right, left) << text;
    const std::string t = text;
    if (t == "AB") {
      EXPECT_LT(left, 8);
    } else if (t == "\tAB") {
      // The middle of a 120-pixel cell is 60. The tolerance allows for glyphs that do not fill
      // their width evenly.
      EXPECT_NEAR((left + right) / 2.0, 60.0, 3.0);
    } else {
      EXPECT_GT(right, 110);
    }
  }
}

}  // namespace
