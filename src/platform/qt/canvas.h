#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QFont>
#include <QImage>
#include <QRgb>

// A small 2-D drawing surface with fixed pixel conventions, so that every picture comes out the same on any
// machine: no antialiasing, polygons filled by the odd-even rule, each polygon of a batch filled on its own,
// pixels filled when their centre lies inside (left and top edges included, right and bottom excluded),
// lines drawn without their last pixel, rectangles and ellipses inside (left, top) .. (right - 1, bottom -
// 1), device pixel ratio 1. Colours are 0xffRRGGBB.

struct CanvasPoint {
  int x;
  int y;
  bool operator==(const CanvasPoint&) const = default;
};

// Left and top inclusive, right and bottom exclusive.
struct CanvasRect {
  int left;
  int top;
  int right;
  int bottom;
  bool empty() const { return right <= left || bottom <= top; }
  bool operator==(const CanvasRect&) const = default;
};

// The common part of two rectangles ({0, 0, 0, 0} when they do not overlap), and the smallest rectangle that
// holds both (an empty one adds nothing).
CanvasRect canvas_intersect(const CanvasRect& a, const CanvasRect& b);
CanvasRect canvas_unite(const CanvasRect& a, const CanvasRect& b);

enum class PenStyle {
  kNull,     // draws nothing
  kSolid,    // every pixel
  kDot,      // 3 pixels on, 3 off
  kDashDot,  // 9 on, 6 off, 3 on, 6 off
};

// A line style; a width above 1 always draws solid (square brush of width x width pixels per step).
struct CanvasPen {
  QRgb color = 0xff000000;
  PenStyle style = PenStyle::kSolid;
  int width = 1;
  bool operator==(const CanvasPen&) const = default;
};

// Border of a status cell: sunken (the default pane look), raised (a pop-out button) or none.
enum class CellBorder { kSunken, kRaised, kNone };

// The polygon filler over the raw pixels of an RGB32 image, limited to clip (which must lie inside the
// image). Several threads may fill at once into disjoint clip rectangles of one image.
struct PixelSpanFiller {
  uchar* bits = nullptr;
  qsizetype stride = 0;
  CanvasRect clip{0, 0, 0, 0};
  // Fills one polygon (odd-even rule, pixel centres inside).
  void fill_polygon(const CanvasPoint* points, int count, QRgb color) const;
};

// The drawing operations. Implementations: ImageCanvas (pixels of a QImage), RecordingCanvas (tests).
class Canvas {
 public:
  virtual ~Canvas() = default;
  virtual int width() const = 0;
  virtual int height() const = 0;

  // Limits every following operation to r (intersected with the surface); clear_clip removes the limit.
  virtual void set_clip(const CanvasRect& r) = 0;
  virtual void clear_clip() = 0;

  virtual void fill_rect(const CanvasRect& r, QRgb color) = 0;
  // Fills polygon_count polygons, counts[i] points each, taken one after the other from points.
  virtual void fill_polygons(const CanvasPoint* points, const int* counts, int polygon_count, QRgb color) = 0;
  // A line from a towards b; b itself is not drawn.
  virtual void line(CanvasPoint a, CanvasPoint b, const CanvasPen& pen) = 0;
  // Connected lines; the dash pattern runs on across the joints; the very last point is not drawn.
  virtual void polyline(const CanvasPoint* points, int count, const CanvasPen& pen) = 0;
  // The outline of r with the pen.
  virtual void rectangle(const CanvasRect& r, const CanvasPen& pen) = 0;
  // The outline of the ellipse inscribed in r.
  virtual void ellipse(const CanvasRect& r, const CanvasPen& pen) = 0;
  // The part of that ellipse from the ray towards start counterclockwise (as seen on screen) to the ray
  // towards end; equal rays give the whole ellipse.
  virtual void arc(const CanvasRect& r, CanvasPoint start, CanvasPoint end, const CanvasPen& pen) = 0;
  // A status pane: border, face colour, and the text, whose tab-separated parts are placed left, centred and
  // right ("\tA" centres A, "\t\tA" right-aligns it).
  virtual void status_cell(const CanvasRect& r, std::string_view utf8_text, CellBorder border) = 0;
  // Text (UTF-8) with its top-left corner at (x, y), drawn over what is there.
  virtual void text(int x, int y, std::string_view utf8_text, QRgb color) = 0;
  // Copies the src_rect part of src (RGB32 or ARGB32) to dst on this surface.
  virtual void copy_from(const QImage& src, const CanvasRect& src_rect, CanvasPoint dst) = 0;
  // When the surface is raw pixels: the filler of its current clip rectangle, and true; else false.
  virtual bool pixel_filler(PixelSpanFiller*) { return false; }
};

// Draws into a QImage held by the caller (the image must outlive the canvas); an image of another format than
// RGB32 or ARGB32 is converted to RGB32 first. Text is drawn only while a QGuiApplication exists.
class ImageCanvas : public Canvas {
 public:
  explicit ImageCanvas(QImage& image);
  int width() const override { return image_.width(); }
  int height() const override { return image_.height(); }
  void set_clip(const CanvasRect& r) override;
  void clear_clip() override;
  void fill_rect(const CanvasRect& r, QRgb color) override;
  void fill_polygons(const CanvasPoint* points, const int* counts, int polygon_count, QRgb color) override;
  void line(CanvasPoint a, CanvasPoint b, const CanvasPen& pen) override;
  void polyline(const CanvasPoint* points, int count, const CanvasPen& pen) override;
  void rectangle(const CanvasRect& r, const CanvasPen& pen) override;
  void ellipse(const CanvasRect& r, const CanvasPen& pen) override;
  void arc(const CanvasRect& r, CanvasPoint start, CanvasPoint end, const CanvasPen& pen) override;
  void status_cell(const CanvasRect& r, std::string_view utf8_text, CellBorder border) override;
  void text(int x, int y, std::string_view utf8_text, QRgb color) override;
  void copy_from(const QImage& src, const CanvasRect& src_rect, CanvasPoint dst) override;
  bool pixel_filler(PixelSpanFiller* out) override;

  // The font of text and status cells.
  void set_font(const QFont& font) { font_ = font; }
  const CanvasRect& clip() const { return clip_; }

 private:
  void plot(int x, int y, QRgb color);
  // Draws a to b without b, continuing the dash pattern at phase (updated).
  void line_segment(CanvasPoint a, CanvasPoint b, const CanvasPen& pen, int& phase);
  void draw_curve(const CanvasRect& r, double start_deg, double span_deg, const CanvasPen& pen);

  QImage& image_;
  CanvasRect clip_;
  QFont font_;
};

// One recorded operation of a RecordingCanvas.
struct CanvasOp {
  enum Kind {
    kSetClip,
    kClearClip,
    kFillRect,
    kFillPolygons,
    kLine,
    kPolyline,
    kRectangle,
    kEllipse,
    kArc,
    kStatusCell,
    kText,
    kCopy
  };
  Kind kind = kFillRect;
  QRgb color = 0;                   // fill or text colour
  CanvasPen pen;                    // line operations
  CanvasRect rect{0, 0, 0, 0};      // clip, fill, rectangle, ellipse, arc, cell, copy source
  std::vector<CanvasPoint> points;  // polygons, lines (arc: start, end; copy and text: destination)
  std::vector<int> counts;          // points per polygon
  std::string text;
  CellBorder border = CellBorder::kSunken;
};

// Records every operation instead of drawing (for tests of what is drawn, in which order and colour).
class RecordingCanvas : public Canvas {
 public:
  RecordingCanvas(int width, int height) : width_(width), height_(height) {}
  int width() const override { return width_; }
  int height() const override { return height_; }
  void set_clip(const CanvasRect& r) override;
  void clear_clip() override;
  void fill_rect(const CanvasRect& r, QRgb color) override;
  void fill_polygons(const CanvasPoint* points, const int* counts, int polygon_count, QRgb color) override;
  void line(CanvasPoint a, CanvasPoint b, const CanvasPen& pen) override;
  void polyline(const CanvasPoint* points, int count, const CanvasPen& pen) override;
  void rectangle(const CanvasRect& r, const CanvasPen& pen) override;
  void ellipse(const CanvasRect& r, const CanvasPen& pen) override;
  void arc(const CanvasRect& r, CanvasPoint start, CanvasPoint end, const CanvasPen& pen) override;
  void status_cell(const CanvasRect& r, std::string_view utf8_text, CellBorder border) override;
  void text(int x, int y, std::string_view utf8_text, QRgb color) override;
  void copy_from(const QImage& src, const CanvasRect& src_rect, CanvasPoint dst) override;

  std::vector<CanvasOp> ops;

 private:
  int width_;
  int height_;
};

// A new RGB32 image of the size filled with the colour, device pixel ratio 1.
QImage canvas_make_image(int width, int height, QRgb fill);
