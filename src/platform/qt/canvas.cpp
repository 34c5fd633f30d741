/*
 * Draws shapes, text and image blocks into a 32-bit QImage, or records the same calls as a list of
 * operations. ImageCanvas sets pixels itself for fills, lines and copies, and uses QPainter for
 * curves and text. Its drawing is limited by one clip rectangle, which is kept inside the image so
 * that the row loops need no further bounds checks. Rectangles leave out their right and bottom
 * edge, and lines leave out their end point, so adjoining shapes do not paint a pixel twice.
 * RecordingCanvas neither draws nor clips; it appends copies of the arguments in call order.
 */
#include "platform/qt/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QPen>

CanvasRect canvas_intersect(const CanvasRect& a, const CanvasRect& b) {
  CanvasRect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
  // Every empty result becomes the same zero rectangle, so no inverted edges reach the callers.
  if (r.empty()) r = {0, 0, 0, 0};
  return r;
}

CanvasRect canvas_unite(const CanvasRect& a, const CanvasRect& b) {
  // An empty rectangle adds nothing, so its coordinates cannot stretch the result and a union can
  // start from an empty one.
  if (a.empty()) return b;
  if (b.empty()) return a;
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
          std::max(a.bottom, b.bottom)};
}

namespace {

constexpr QRgb kFaceColor = 0xfff0f0f0;
constexpr QRgb kShadowColor = 0xffa0a0a0;
constexpr QRgb kLightColor = 0xffffffff;
constexpr QRgb kTextColor = 0xff000000;

// The phase counts pixels along the line. Dots are 3 on and 3 off; dash-dot repeats every 24: 9
// on, 6 off, 3 on, 6 off. The dash lists in to_qpen hold the same lengths, so curves match lines.
bool pattern_on(PenStyle style, int phase) {
  switch (style) {
    case PenStyle::kNull:
      return false;
    case PenStyle::kSolid:
      return true;
    case PenStyle::kDot:
      return phase % 6 < 3;
    case PenStyle::kDashDot: {
      int p = phase % 24;
      return p < 9 || (p >= 15 && p < 18);
    }
  }
  return true;
}

// One polygon edge that crosses at least one pixel-centre row.
struct Edge {
  int y_first;  // first row whose centre lies on the edge's span
  int y_end;    // row after the last one
  double x0, y0, slope;
  // Each row is computed from the edge's top point instead of by adding up slopes, so rounding
  // errors do not grow and a start row moved by the clip needs no correction. From (0, 0) with
  // slope 2, row 3 gives 3.5 * 2 = 7.
  double x_at(int row) const { return x0 + (row + 0.5 - y0) * slope; }
};

// First pixel whose centre is at or right of x, limited to [lo, hi].
inline int span_start(double x, int lo, int hi) {
  const double v = x - 0.5;
  // The limits are tested before the conversion to int, so a huge x cannot overflow it. The
  // negated form also sends a NaN to lo.
  if (!(v > lo)) return lo;
  if (!(v < hi)) return hi;
  // x = 2.3 gives v = 1.8 and pixel 2, whose centre 2.5 is the first one right of x; x = 2.5 gives
  // exactly 2.
  const int i = static_cast<int>(v);
  return i < v ? i + 1 : i;
}

QPen to_qpen(const CanvasPen& pen) {
  QPen q{QColor::fromRgb(pen.color)};
  q.setCosmetic(true);
  q.setWidth(std::max(1, pen.width));
  q.setCapStyle(Qt::FlatCap);
  // Qt measures dashes in pen widths, so these numbers are pixels only for a width of 1. Wider
  // pens stay solid here, as in line_segment. A null style is not handled; draw_curve returns
  // before it gets here.
  if (pen.width <= 1 && pen.style == PenStyle::kDot) q.setDashPattern({3, 3});
  if (pen.width <= 1 && pen.style == PenStyle::kDashDot) q.setDashPattern({9, 6, 3, 6});
  return q;
}

}  // namespace

QImage canvas_make_image(int width, int height, QRgb fill) {
  QImage image(std::max(width, 0), std::max(height, 0), QImage::Format_RGB32);
  image.setDevicePixelRatio(1.0);
  image.fill(fill);
  return image;
}

ImageCanvas::ImageCanvas(QImage& image) : image_(image) {
  // The pixel writers expect 32 bits per pixel; any other image is converted once here.
  if (image_.format() != QImage::Format_RGB32 && image_.format() != QImage::Format_ARGB32 && !image_.isNull())
    image_ = image_.convertToFormat(QImage::Format_RGB32);
  // With a ratio of 1, QPainter's coordinates are the same pixels that the direct writers address.
  image_.setDevicePixelRatio(1.0);
  clear_clip();
  font_.setPixelSize(12);
}

void ImageCanvas::set_clip(const CanvasRect& r) {
  // The new clip replaces the old one instead of narrowing it. Cutting it to the image is what
  // keeps the direct row writes in bounds.
  clip_ = canvas_intersect(r, {0, 0, image_.width(), image_.height()});
}

void ImageCanvas::clear_clip() {
  clip_ = {0, 0, image_.width(), image_.height()};
}

inline void ImageCanvas::plot(int x, int y, QRgb color) {
  if (x < clip_.left || x >= clip_.right || y < clip_.top || y >= clip_.bottom) return;
  reinterpret_cast<QRgb*>(image_.scanLine(y))[x] = color;
}

void ImageCanvas::fill_rect(const CanvasRect& r, QRgb color) {
  CanvasRect c = canvas_intersect(r, clip_);
  if (c.empty()) return;
  for (int y = c.top; y < c.bottom; ++y) {
    QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
    std::fill(row + c.left, row + c.right, color);
  }
}

void ImageCanvas::fill_polygons(const CanvasPoint* points, const int* counts, int polygon_count, QRgb color) {
  if (clip_.empty()) return;
  PixelSpanFiller filler;
  // The filler is fetched once for all the polygons, whose points lie one after another in a
  // single array.
  pixel_filler(&filler);
  for (int i = 0; i < polygon_count; ++i) {
    if (counts[i] > 0) filler.fill_polygon(points, counts[i], color);
    // A negative count is taken as 0, so the pointer never steps backwards.
    points += std::max(counts[i], 0);
  }
}

bool ImageCanvas::pixel_filler(PixelSpanFiller* out) {
  // bits() first gives the image its own copy of any shared pixels. The pointer stays good only
  // while the image keeps that buffer, so a filler should not be held across changes to the image.
  out->bits = image_.bits();
  out->stride = image_.bytesPerLine();
  out->clip = clip_;
  return true;
}

// Fills by scan lines with the even-odd rule: for each pixel row it collects the x positions where
// edges cross the row's centre, sorts them and fills between pairs. Where outlines overlap
// themselves twice, a hole remains.
void PixelSpanFiller::fill_polygon(const CanvasPoint* p, int count, QRgb color) const {
  if (count < 3 || clip.empty() || !bits) return;
  // Small polygons (the facets) keep their edges on the stack; long outlines (the side walls) use the heap.
  constexpr int kSmall = 8;
  Edge small_edges[kSmall];
  std::vector<Edge> big_edges;
  Edge* edges = small_edges;
  if (count > kSmall) {
    big_edges.resize(count);
    edges = big_edges.data();
  }
  int n = 0;
  // Both bounds start at the opposite end of the clip, so the first edge kept sets them and rows
  // without edges are not visited.
  int row_min = clip.bottom, row_end = clip.top;
  for (int i = 0; i < count; ++i) {
    CanvasPoint a = p[i], b = p[i + 1 < count ? i + 1 : 0];
    // A horizontal edge passes through no row centre; its two neighbours supply the crossings.
    if (a.y == b.y) continue;
    // Edges run from top to bottom, with the lower end left out. A corner shared by edges over
    // rows 0 to 4 and 4 to 9 thus counts once: row 3 belongs to the first and row 4 to the second.
    if (a.y > b.y) std::swap(a, b);
    // Rows whose centre y + 0.5 lies in [a.y, b.y).
    Edge e{a.y, b.y, static_cast<double>(a.x), static_cast<double>(a.y),
           (static_cast<double>(b.x) - a.x) / (static_cast<double>(b.y) - a.y)};
    e.y_first = std::max(e.y_first, clip.top);
    e.y_end = std::min(e.y_end, clip.bottom);
    if (e.y_first >= e.y_end) continue;
    row_min = std::min(row_min, e.y_first);
    row_end = std::max(row_end, e.y_end);
    edges[n++] = e;
  }
  if (n < 2) return;
  double small_xs[kSmall];
  std::vector<double> big_xs;
  double* xs = small_xs;
  // A row can cross each kept edge at most once, so n places are enough.
  if (n > kSmall) {
    big_xs.resize(n);
    xs = big_xs.data();
  }
  for (int y = row_min; y < row_end; ++y) {
    int k = 0;
    for (int i = 0; i < n; ++i) {
      const Edge& e = edges[i];
      if (y >= e.y_first && y < e.y_end) xs[k++] = e.x_at(y);
    }
    if (k < 2) continue;
    if (k <= kSmall) {
      for (int i = 1; i < k; ++i)
        for (int j = i; j > 0 && xs[j - 1] > xs[j]; --j) std::swap(xs[j - 1], xs[j]);
    } else {
      std::sort(xs, xs + k);
    }
    QRgb* row = reinterpret_cast<QRgb*>(bits + y * stride);
    // Crossings at 1, 4, 6 and 9 fill pixels 1 to 3 and 6 to 8. The end pixel is left out, so
    // polygons sharing an edge meet without a gap or an overlap.
    for (int i = 0; i + 1 < k; i += 2) {
      const int x0 = span_start(xs[i], clip.left, clip.right);
      const int x1 = span_start(xs[i + 1], clip.left, clip.right);
      if (x0 < x1) std::fill(row + x0, row + x1, color);
    }
  }
}

// Cuts the segment a-b to the rectangle r (Liang-Barsky); false when nothing of it lies inside.
static bool clip_segment(CanvasPoint& a, CanvasPoint& b, const CanvasRect& r) {
  double x0 = a.x, y0 = a.y, dx = static_cast<double>(b.x) - a.x, dy = static_cast<double>(b.y) - a.y;
  double t0 = 0.0, t1 = 1.0;
  // For each side, p is the speed towards it and q the distance to it, so q / p is the fraction of
  // the segment at which it crosses. From (0, 0) to (100, 0) with columns 10 to 50 inside, the
  // left side gives -10 / -100 = 0.1 and the right side 50 / 100 = 0.5.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - r.left, r.right - 1 - x0, y0 - r.top, r.bottom - 1 - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0.0) {
      // A segment parallel to a side never crosses it: it is either wholly outside or not limited
      // by that side.
      if (q[i] < 0.0) return false;
      continue;
    }
    double t = q[i] / p[i];
    // A negative p means entering, which can only raise t0; a positive p means leaving, which can
    // only lower t1. If the two pass each other, nothing is left.
    if (p[i] < 0.0) {
      if (t > t1) return false;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return false;
      t1 = std::min(t1, t);
    }
  }
  CanvasPoint na{static_cast<int>(std::lround(x0 + t0 * dx)), static_cast<int>(std::lround(y0 + t0 * dy))};
  CanvasPoint nb{static_cast<int>(std::lround(x0 + t1 * dx)), static_cast<int>(std::lround(y0 + t1 * dy))};
  // The far end was not drawn before the cut; keep it one step beyond the rectangle so that stays so.
  if (t1 < 1.0) nb = {nb.x + (b.x > a.x) - (b.x < a.x), nb.y + (b.y > a.y) - (b.y < a.y)};
  a = na;
  b = nb;
  return true;
}

// Walks from a to b but does not draw b. The phase belongs to the caller and is carried on, so a
// pattern can run through several segments.
void ImageCanvas::line_segment(CanvasPoint a, CanvasPoint b, const CanvasPen& pen, int& phase) {
  if (pen.style == PenStyle::kNull) return;
  // A segment reaching far beyond the surface is cut to it first, so that it is never walked for long.
  constexpr int kFar = 1 << 15;
  auto far = [&](CanvasPoint p) {
    return p.x < -kFar || p.y < -kFar || p.x > image_.width() + kFar || p.y > image_.height() + kFar;
  };
  if (far(a) || far(b)) {
    // The margin is wider than the pen, so a thick line running just outside the clip still paints
    // the part that reaches in.
    const int m = std::max(1, pen.width) + 2;
    if (!clip_segment(a, b, {clip_.left - m, clip_.top - m, clip_.right + m, clip_.bottom + m})) return;
  }
  const int w = std::max(1, pen.width);
  // Patterns apply to one-pixel pens only; wider pens draw solid whatever their style.
  const bool solid = w > 1 || pen.style == PenStyle::kSolid;
  long long x = a.x, y = a.y;
  // 64-bit values keep the difference of two far apart int coordinates from overflowing. dy is
  // held negative, as the error term below expects.
  const long long dx = std::llabs(static_cast<long long>(b.x) - a.x);
  const long long dy = -std::llabs(static_cast<long long>(b.y) - a.y);
  const int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  long long err = dx + dy;
  // Lines far outside the surface are not walked pixel by pixel beyond a sane length.
  const long long limit = std::max(dx, -dy);
  // Bresenham's walk with one pixel per step of the longer axis. From (0, 0) to (4, 2) err starts
  // at 4 - 2 = 2 and the pixels are (0, 0), (1, 1), (2, 1) and (3, 2); the end point (4, 2) is
  // left out.
  for (long long step = 0; step < limit; ++step) {
    if (solid || pattern_on(pen.style, phase)) {
      if (w == 1) {
        if (x >= clip_.left && x < clip_.right && y >= clip_.top && y < clip_.bottom)
          reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(y)))[x] = pen.color;
      } else {
        // A wide pen stamps a w by w square at each step: w = 3 covers x - 1 to x + 1, w = 2
        // covers x - 1 and x.
        long long x0 = x - w / 2, y0 = y - w / 2;
        for (long long yy = y0; yy < y0 + w; ++yy)
          for (long long xx = x0; xx < x0 + w; ++xx)
            if (xx >= clip_.left && xx < clip_.right && yy >= clip_.top && yy < clip_.bottom)
              reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(yy)))[xx] = pen.color;
      }
    }
    // The phase also advances over gaps and clipped pixels, so moving the clip does not shift the
    // pattern.
    ++phase;
    // Both tests use this one value taken before err changes, which allows a diagonal step in x
    // and y together.
    long long e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
}

void ImageCanvas::line(CanvasPoint a, CanvasPoint b, const CanvasPen& pen) {
  int phase = 0;
  line_segment(a, b, pen, phase);
}

void ImageCanvas::polyline(const CanvasPoint* points, int count, const CanvasPen& pen) {
  // One phase serves all segments, so the pattern goes round corners unbroken. Each corner is
  // drawn by the segment that starts there, and the last point stays undrawn.
  int phase = 0;
  for (int i = 0; i + 1 < count; ++i) line_segment(points[i], points[i + 1], pen, phase);
}

void ImageCanvas::rectangle(const CanvasRect& r, const CanvasPen& pen) {
  if (r.empty() || pen.style == PenStyle::kNull) return;
  // The corners lie on the last pixels inside the rectangle. Returning to the first point closes
  // the outline, and every corner is the start of a segment, so none is missed.
  const CanvasPoint pts[5] = {{r.left, r.top},
                              {r.right - 1, r.top},
                              {r.right - 1, r.bottom - 1},
                              {r.left, r.bottom - 1},
                              {r.left, r.top}};
  if (r.right - r.left == 1 || r.bottom - r.top == 1) {
    // A one-pixel-wide outline is its filled area.
    fill_rect(r, pen.color);
    return;
  }
  polyline(pts, 5, pen);
}

void ImageCanvas::draw_curve(const CanvasRect& r, double start_deg, double span_deg, const CanvasPen& pen) {
  if (r.empty() || pen.style == PenStyle::kNull || clip_.empty()) return;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setClipRect(QRect(clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top));
  painter.setPen(to_qpen(pen));
  painter.setBrush(Qt::NoBrush);
  // Without antialiasing Qt's outline covers one pixel more than the width given, so a rectangle
  // from 0 to 10 passes 9 and covers pixels 0 to 9.
  QRect box(r.left, r.top, r.right - r.left - 1, r.bottom - r.top - 1);
  if (span_deg >= 360.0) {
    painter.drawEllipse(box);
  } else {
    // Qt takes angles in sixteenths of a degree, counter-clockwise from the right: 90 degrees is
    // 1440.
    painter.drawArc(box, static_cast<int>(std::lround(start_deg * 16)),
                    static_cast<int>(std::lround(span_deg * 16)));
  }
}

void ImageCanvas::ellipse(const CanvasRect& r, const CanvasPen& pen) {
  draw_curve(r, 0, 360, pen);
}

void ImageCanvas::arc(const CanvasRect& r, CanvasPoint start, CanvasPoint end, const CanvasPen& pen) {
  const double cx = (r.left + r.right) / 2.0, cy = (r.top + r.bottom) / 2.0;
  constexpr double kDeg = 57.29577951308232;
  // The y difference is reversed because rows grow downwards: a start point straight above the
  // centre gives 90 degrees.
  double a0 = std::atan2(cy - start.y, start.x - cx) * kDeg;
  double a1 = std::atan2(cy - end.y, end.x - cx) * kDeg;
  // The sweep is counter-clockwise. From 90 to 0 degrees it is (0 - 90 + 720) mod 360 = 270; the
  // 720 keeps the sum positive. Equal directions give 0, which is then taken as the full ellipse.
  double span = std::fmod(a1 - a0 + 720.0, 360.0);
  if (span == 0.0) span = 360.0;
  draw_curve(r, a0, span, pen);
}

void ImageCanvas::status_cell(const CanvasRect& r, std::string_view utf8_text, CellBorder border) {
  if (r.empty()) return;
  fill_rect(r, kFaceColor);
  if (border != CellBorder::kNone) {
    const QRgb top_left = border == CellBorder::kSunken ? kShadowColor : kLightColor;
    const QRgb bottom_right = border == CellBorder::kSunken ? kLightColor : kShadowColor;
    fill_rect({r.left, r.top, r.right, r.top + 1}, top_left);
    fill_rect({r.left, r.top, r.left + 1, r.bottom}, top_left);
    fill_rect({r.left, r.bottom - 1, r.right, r.bottom}, bottom_right);
    // This strip starts one row down, so the top right corner keeps the top colour. The bottom
    // left corner has the bottom colour, since that strip was painted over the left one.
    fill_rect({r.right - 1, r.top + 1, r.right, r.bottom}, bottom_right);
  }
  // Parts: before the first tab left, after one tab centred, after two tabs right-aligned.
  std::string_view parts[3];
  int part = 0;
  size_t begin = 0;
  // The loop runs one position past the text so that the last part is closed too. Only two tabs
  // split: "a\tb\tc\td" gives "a", "b" and "c\td".
  for (size_t i = 0; i <= utf8_text.size(); ++i) {
    if (i == utf8_text.size() || (utf8_text[i] == '\t' && part < 2)) {
      parts[part] = utf8_text.substr(begin, i - begin);
      if (i == utf8_text.size()) break;
      ++part;
      begin = i + 1;
    }
  }
  // Text needs the fonts of a GUI application; without one (a tool, a test) the cell stays without text.
  if (clip_.empty() || !QGuiApplication::instance()) return;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  // Text is also kept one pixel away from the edges, so long text cannot paint over the border.
  CanvasRect c =
      canvas_intersect(canvas_intersect(r, clip_), {r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  if (c.empty()) return;
  painter.setClipRect(QRect(c.left, c.top, c.right - c.left, c.bottom - c.top));
  painter.setFont(font_);
  painter.setPen(QColor::fromRgb(kTextColor));
  QRect inner(r.left + 3, r.top + 1, r.right - r.left - 6, r.bottom - r.top - 2);
  const Qt::Alignment align[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
  for (int i = 0; i < 3; ++i) {
    if (parts[i].empty()) continue;
    painter.drawText(inner, align[i] | Qt::AlignVCenter | Qt::TextSingleLine,
                     QString::fromUtf8(parts[i].data(), static_cast<qsizetype>(parts[i].size())));
  }
}

void ImageCanvas::text(int x, int y, std::string_view utf8_text, QRgb color) {
  if (clip_.empty() || utf8_text.empty() || !QGuiApplication::instance()) return;
  QPainter painter(&image_);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  painter.setClipRect(QRect(clip_.left, clip_.top, clip_.right - clip_.left, clip_.bottom - clip_.top));
  painter.setFont(font_);
  painter.setPen(QColor::fromRgb(color));
  QFontMetrics fm(font_);
  // y is the top of the text, while drawText expects the baseline, so the font's ascent is added.
  painter.drawText(QPoint(x, y + fm.ascent()),
                   QString::fromUtf8(utf8_text.data(), static_cast<qsizetype>(utf8_text.size())));
}

void ImageCanvas::copy_from(const QImage& src, const CanvasRect& src_rect, CanvasPoint dst) {
  const QImage* source = &src;
  // Declared outside the branch because source may point to it until the copy is done.
  QImage converted;
  if (src.format() != QImage::Format_RGB32 && src.format() != QImage::Format_ARGB32) {
    converted = src.convertToFormat(QImage::Format_RGB32);
    source = &converted;
  }
  CanvasRect s = canvas_intersect(src_rect, {0, 0, source->width(), source->height()});
  if (s.empty()) return;
  // Destination rectangle of the clipped source, clipped again to this surface.
  const int ox = dst.x - src_rect.left, oy = dst.y - src_rect.top;
  // The offsets come from the uncut rectangles, so the pixels left after clipping land where they
  // would have anyway. With a source corner of (10, 10) and dst (50, 20) they are 40 and 10, and
  // surface row 25 reads source row 15.
  CanvasRect d = canvas_intersect({s.left + ox, s.top + oy, s.right + ox, s.bottom + oy}, clip_);
  if (d.empty()) return;
  for (int y = d.top; y < d.bottom; ++y) {
    const QRgb* from = reinterpret_cast<const QRgb*>(source->constScanLine(y - oy)) + (d.left - ox);
    QRgb* to = reinterpret_cast<QRgb*>(image_.scanLine(y)) + d.left;
    // Pixels are copied without blending and made opaque: 0x00123456 arrives as 0xff123456.
    for (int x = 0; x < d.right - d.left; ++x) to[x] = from[x] | 0xff000000u;
  }
}

// ---- RecordingCanvas ----

static CanvasOp make_op(CanvasOp::Kind kind) {
  // Fields that a kind of operation does not use keep the defaults of CanvasOp.
  CanvasOp op;
  op.kind = kind;
  return op;
}

void RecordingCanvas::set_clip(const CanvasRect& r) {
  CanvasOp op = make_op(CanvasOp::kSetClip);
  // The rectangle is stored as given, not cut to any surface, because a recording has no size of
  // its own.
  op.rect = r;
  ops.push_back(std::move(op));
}

void RecordingCanvas::clear_clip() {
  ops.push_back(make_op(CanvasOp::kClearClip));
}

void RecordingCanvas::fill_rect(const CanvasRect& r, QRgb color) {
  CanvasOp op = make_op(CanvasOp::kFillRect);
  op.rect = r;
  op.color = color;
  ops.push_back(std::move(op));
}

void RecordingCanvas::fill_polygons(const CanvasPoint* points, const int* counts, int polygon_count,
                                    QRgb color) {
  CanvasOp op = make_op(CanvasOp::kFillPolygons);
  op.color = color;
  int total = 0;
  for (int i = 0; i < polygon_count; ++i) {
    // Counts are kept as given, negative ones included, but those add no points. ImageCanvas steps
    // through its points by the same rule, so the stored arrays fit its fill_polygons.
    op.counts.push_back(counts[i]);
    total += std::max(counts[i], 0);
  }
  // The points are copied, so the caller's array may go away after the call.
  op.points.assign(points, points + total);
  ops.push_back(std::move(op));
}

void RecordingCanvas::line(CanvasPoint a, CanvasPoint b, const CanvasPen& pen) {
  CanvasOp op = make_op(CanvasOp::kLine);
  op.pen = pen;
  op.points = {a, b};
  ops.push_back(std::move(op));
}

void RecordingCanvas::polyline(const CanvasPoint* points, int count, const CanvasPen& pen) {
  CanvasOp op = make_op(CanvasOp::kPolyline);
  op.pen = pen;
  op.points.assign(points, points + std::max(count, 0));
  ops.push_back(std::move(op));
}

void RecordingCanvas::rectangle(const CanvasRect& r, const CanvasPen& pen) {
  CanvasOp op = make_op(CanvasOp::kRectangle);
  op.rect = r;
  op.pen = pen;
  ops.push_back(std::move(op));
}

void RecordingCanvas::ellipse(const CanvasRect& r, const CanvasPen& pen) {
  CanvasOp op = make_op(CanvasOp::kEllipse);
  op.rect = r;
  op.pen = pen;
  ops.push_back(std::move(op));
}

void RecordingCanvas::arc(const CanvasRect& r, CanvasPoint start, CanvasPoint end, const CanvasPen& pen) {
  CanvasOp op = make_op(CanvasOp::kArc);
  op.rect = r;
  op.pen = pen;
  // The start comes first; swapping the two would describe the other part of the ellipse.
  op.points = {start, end};
  ops.push_back(std::move(op));
}

void RecordingCanvas::status_cell(const CanvasRect& r, std::string_view utf8_text, CellBorder border) {
  CanvasOp op = make_op(CanvasOp::kStatusCell);
  op.rect = r;
  op.text = std::string(utf8_text);
  op.border = border;
  ops.push_back(std::move(op));
}

void RecordingCanvas::text(int x, int y, std::string_view utf8_text, QRgb color) {
  CanvasOp op = make_op(CanvasOp::kText);
  op.points = {{x, y}};
  op.text = std::string(utf8_text);
  op.color = color;
  ops.push_back(std::move(op));
}

// The image is not recorded, only the source rectangle and the destination point, so the pixels
// cannot be restored from the list.
void RecordingCanvas::copy_from(const QImage&, const CanvasRect& src_rect, CanvasPoint dst) {
  CanvasOp op = make_op(CanvasOp::kCopy);
  op.rect = src_rect;
  op.points = {dst};
  ops.push_back(std::move(op));
}
