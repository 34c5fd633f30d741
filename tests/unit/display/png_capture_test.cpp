/*
 * Writes small images as PNG and checks the results both as raw bytes and through Qt's own
 * decoder. Each test works in its own temporary folder, so counting the regular files there shows
 * whether a save left a partial file behind.
 */
#include "display/png_capture.h"

#include <vector>

#include <gtest/gtest.h>

#include "platform/qt/canvas.h"
#include "support/test_support.h"

namespace {

// PNG stores integers with the highest byte first. The casts keep a byte of 0x80 or more from
// being sign-extended over the higher ones. The caller must make sure that at + 3 is inside the
// string.
unsigned be32(const std::string& s, size_t at) {
  return (static_cast<unsigned char>(s[at]) << 24) | (static_cast<unsigned char>(s[at + 1]) << 16) |
         (static_cast<unsigned char>(s[at + 2]) << 8) | static_cast<unsigned char>(s[at + 3]);
}

TEST(PngCapture, HeaderAndPixelsMatchTheImage) {
  test_support::TempDir dir;
  QImage image = canvas_make_image(7, 5, qRgb(255, 255, 255));
  image.setPixel(1, 1, qRgb(255, 0, 0));
  image.setPixel(6, 4, qRgb(10, 20, 30));
  const std::string path = (dir.path() / "view.png").string();
  ASSERT_TRUE(view_save_png(path, image, 0, 0, 7, 5));
  const std::string bytes = test_support::read_file(path);
  // The signature takes 8 bytes and the IHDR chunk 25 (length, type, 13 data bytes, checksum), so
  // this size covers the fixed offsets read below.
  ASSERT_GT(bytes.size(), 33u);
  EXPECT_EQ(bytes.substr(1, 3), "PNG");
  EXPECT_EQ(bytes.substr(12, 4), "IHDR");
  EXPECT_EQ(be32(bytes, 16), 7u);
  EXPECT_EQ(be32(bytes, 20), 5u);
  EXPECT_EQ(bytes[24], 8);  // bit depth
  EXPECT_EQ(bytes[25], 2);  // colour type RGB
  EXPECT_EQ(bytes[28], 0);  // no interlacing
  QImage back(QString::fromStdString(path));
  ASSERT_EQ(back.size(), image.size());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(back.pixel(x, y), image.pixel(x, y)) << x << "," << y;
  // Only the finished image is left in the folder.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

TEST(PngCapture, OnePixelAndOffsetRectangle) {
  test_support::TempDir dir;
  QImage image = canvas_make_image(4, 4, qRgb(0, 0, 255));
  image.setPixel(2, 3, qRgb(255, 0, 0));
  const std::string path = (dir.path() / "one.png").string();
  // The red source pixel (2, 3) must become (0, 0) of the file; with the offset ignored the result
  // would be blue.
  ASSERT_TRUE(view_save_png(path, image, 2, 3, 1, 1));
  QImage back(QString::fromStdString(path));
  ASSERT_EQ(back.size(), QSize(1, 1));
  EXPECT_EQ(back.pixel(0, 0), qRgb(255, 0, 0));
}

TEST(PngCapture, FailuresAreReportedAndLeaveTheOldFile) {
  test_support::TempDir dir;
  const auto old_path = dir.write("keep.png", "old contents");
  std::string error;
  // libpng refuses the width: the save fails, nothing aborts, the old file stays.
  const int too_wide = 1000001;
  // The width is one more than libpng's default limit. The row still has its full three bytes per
  // pixel, so a writer that accepted the width would read inside the buffer.
  std::vector<unsigned char> row(static_cast<size_t>(too_wide) * 3, 0);
  const unsigned char* rows[] = {row.data()};
  EXPECT_FALSE(image_write_png(old_path.string(), rows, too_wide, 1, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(test_support::read_file(old_path), "old contents");
  // A folder that does not exist, and an empty image.
  EXPECT_FALSE(image_write_png((dir.path() / "no" / "such.png").string(), rows, 1, 1, &error));
  EXPECT_FALSE(image_write_png((dir.path() / "empty.png").string(), rows, 0, 1, &error));
  // The one file left is keep.png, so none of the three failed saves leaves a partial file.
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
  EXPECT_EQ(files, 1);
}

}  // namespace
