/*
 * Compares stock heights with model heights and records the outcome as marks in the cell
 * attributes of g_work_grid. diff_mark_cells also fills flags, which paint_dilate_marked can then
 * take as the sources of a spread, while paint_dilate_pen finds its sources in the marks
 * themselves. The measuring functions leave the grid unchanged: both end in measure, one with the
 * model in memory, the other with a file first checked against the grid.
 */
#include "workpiece/work_difference.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"
#include "workpiece/work_offset.h"

namespace {

// Pen 3 becomes 6, and so would the paint pen 99, which must therefore be told apart before the
// code is used.
std::uint8_t pen_code(int pen) {
  return static_cast<std::uint8_t>((pen & 7) << 1);
}

// Puts a pen (or the paint bit for kDifferencePaintPen) on a cell.
void put_pen(std::uint8_t& attr, int pen) {
  if (pen == kDifferencePaintPen)
    attr = static_cast<std::uint8_t>(attr | kCellPaint);
  else
    attr = static_cast<std::uint8_t>((attr & kCellKeepOnMark) | pen_code(pen));
}

bool grid_ready() {
  const WorkGrid& g = g_work_grid;
  return g.z != nullptr && g.attr != nullptr && g.cells > 0;
}

// The search of the measure over the model heights model (nx * ny, row by row).
int measure(const float* model, bool uniform_model, std::int32_t ix, std::int32_t iy, DiffMeasure* out) {
  const WorkGrid& g = g_work_grid;
  if (!grid_ready() || ix < 0 || iy < 0 || ix >= g.nx || iy >= g.ny) return kDiffNoPick;
  const double s = g.z[g.index(ix, iy)];
  const double m = model[uniform_model ? 0 : g.index(ix, iy)];
  if (s <= kNoMaterial || m <= kNoMaterial) return kDiffNoModelValue;
  DiffMeasure r;
  const double p = g.pitch;
  r.model_point[0] = r.nearest_point[0] = ix * p;
  r.model_point[1] = r.nearest_point[1] = iy * p;
  r.model_point[2] = r.nearest_point[2] = m;
  r.gap = s - m;
  const double size = std::fabs(r.gap);
  if (g.work_state == 1 || uniform_model) {
    r.distance = r.gap;
  } else if (size <= p) {
    // Other columns are at least one pitch away, so none can be nearer than a gap of up to one
    // pitch.
    if (size < 1e-6) r.gap = 0.0;
    r.distance = r.gap;
  } else {
    double best = size;
    // Columns beyond n steps are farther away than the gap itself. With s = 10, m = 7.5 and pitch
    // 1, size is 2.5 and n is 3.
    const std::int64_t n = static_cast<std::int64_t>(std::ceil(size / p));
    const std::int64_t x0 = std::max<std::int64_t>(0, ix - n), x1 = std::min<std::int64_t>(g.nx1, ix + n);
    const std::int64_t y0 = std::max<std::int64_t>(0, iy - n), y1 = std::min<std::int64_t>(g.ny1, iy + n);
    for (std::int64_t y = y0; y <= y1; ++y)
      for (std::int64_t x = x0; x <= x1; ++x) {
        const double h = model[x + y * g.nx];
        if (h <= kNoMaterial) continue;
        const double dx = double(x - ix), dy = double(y - iy);
        const double dh = p * std::sqrt(dx * dx + dy * dy);
        // When the model at the other column lies across height s, it passes s on the way there,
        // and only the sideways distance counts. For s = 10, m = 7.5 and pitch 1, a neighbour one
        // step away at h = 12 gives 1; at h = 8 it gives sqrt(4 + 1), about 2.24.
        const bool across = (h > s && r.gap >= 0) || (h <= s && r.gap < 0);
        const double c = across ? dh : std::sqrt((s - h) * (s - h) + dh * dh);
        if (c < best) {
          best = c;
          r.nearest_point[0] = double(x) * p;
          r.nearest_point[1] = double(y) * p;
          r.nearest_point[2] = across ? s : h;
        }
      }
    r.distance = r.gap < 0 ? -best : best;
  }
  *out = r;
  return kDiffMeasured;
}

// The spread from the source cells (source(k) true) over radius.
template <typename Source>
void dilate(int pen, double radius, Source source) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready() || !(radius > 0.0)) return;
  std::vector<std::uint8_t> from;
  try {
    // Sources are picked from this snapshot; reading the live attributes would let fresh marks
    // spread again within the same pass.
    from.assign(g.attr, g.attr + g.cells);
  } catch (const std::bad_alloc&) {
    return;
  }
  const double p = g.pitch, r2 = radius * radius;
  // A radius beyond the grid reaches no further than the grid's far side.
  const double reach = std::min(radius / p, double(std::max(g.nx, g.ny)));
  // Whole steps suffice: radius 2.5 at pitch 1 gives n = 2. A radius below the pitch still gives
  // 1, and the distance test below drops the neighbours.
  const std::int64_t n = std::max<std::int64_t>(1, static_cast<std::int64_t>(reach));
  bool changed = false;
  for (std::int64_t iy = 0; iy < g.ny; ++iy)
    for (std::int64_t ix = 0; ix < g.nx; ++ix) {
      const std::int64_t k = ix + iy * g.nx;
      if (!source(from[static_cast<std::size_t>(k)], k)) continue;
      const double h = g.z[k];
      const std::int64_t x0 = std::max<std::int64_t>(0, ix - n), x1 = std::min<std::int64_t>(g.nx1, ix + n);
      const std::int64_t y0 = std::max<std::int64_t>(0, iy - n), y1 = std::min<std::int64_t>(g.ny1, iy + n);
      for (std::int64_t y = y0; y <= y1; ++y)
        for (std::int64_t x = x0; x <= x1; ++x) {
          const double across = p * p * double((x - ix) * (x - ix) + (y - iy) * (y - iy));
          if (across > r2) continue;
          const double dz = double(g.z[x + y * g.nx]) - h;
          // At radius 2.5 and pitch 1, a cell 2 columns and 1 row away has across = 5, so its
          // height may differ by sqrt(1.25) at most, about 1.12.
          if (across + dz * dz > r2) continue;
          put_pen(g.attr[x + y * g.nx], pen);
          changed = true;
        }
    }
  if (changed) g.marks_state = 2;
}

}  // namespace

void cell_mark(std::uint8_t& attr, const DifferenceSettings& d) {
  put_pen(attr, d.pen_mode ? d.pen : kDifferencePaintPen);
  g_work_grid.marks_state = 2;
  g_work_grid.work_state = 2;
}

void cell_unmark(std::uint8_t& attr, const DifferenceSettings& d) {
  if (!d.pen_mode)
    attr = static_cast<std::uint8_t>(attr & ~kCellPaint);
  else if ((attr & kCellPenMask) == pen_code(d.pen))
    attr = static_cast<std::uint8_t>(attr & ~kCellPenMask);
}

int diff_mark_cells(const DifferenceSettings& d, std::vector<std::int32_t>* flags) {
  WorkGrid& g = g_work_grid;
  if (!grid_ready() || g.basic_z == nullptr) return -1;
  const double t = d.margin_mm;
  const bool plus = d.side >= 0;
  std::vector<float> offset_model;
  try {
    flags->assign(static_cast<std::size_t>(g.cells), 0);
    if (d.normal) offset_model.assign(g.basic_z, g.basic_z + g.cells);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  // The copy is moved by the margin towards the chosen side, so the test below compares with it
  // directly and adds no margin.
  if (d.normal &&
      work_offset_grid_copy(offset_model.data(), plus ? t : -t, g_offset_params.shape == 1 ? 1 : 3) != 1)
    return -1;
  int marked = 0;
  for (std::int32_t k = 0; k < g.cells; ++k) {
    const float m = g.basic_z[k];
    // Without a model value the flag stays 0 and an existing mark is left alone.
    if (m == kNoMaterial) continue;
    const double s = g.z[k];
    bool differs;
    if (d.normal) {
      const double o = offset_model[static_cast<std::size_t>(k)];
      differs = plus ? s > o : s < o;
    } else {
      // With model 5 and margin 0.1, the plus side marks a surface at 5.2 and the minus side one
      // at 4.8.
      differs = plus ? s - m > t : m - s > t;
    }
    if (differs) {
      cell_mark(g.attr[k], d);
      (*flags)[static_cast<std::size_t>(k)] = 1;
      ++marked;
    } else if (d.within_margin_unmarked) {
      // Also reached by cells beyond the margin on the other side: with plus, a cell 3 mm below
      // the model loses its mark.
      cell_unmark(g.attr[k], d);
    }
  }
  return marked;
}

int diff_measure_memory(std::int32_t ix, std::int32_t iy, DiffMeasure* out) {
  if (g_work_grid.basic_z == nullptr) return kDiffNoPick;
  return measure(g_work_grid.basic_z, false, ix, iy, out);
}

int diff_measure_at_cell(const std::string& model_path, std::int32_t ix, std::int32_t iy, DiffMeasure* out) {
  const WorkGrid& g = g_work_grid;
  if (!grid_ready() || ix < 0 || iy < 0 || ix >= g.nx || iy >= g.ny) return kDiffNoPick;
  const int fit = dmf_check_compatible(model_path);
  // A misfit is returned before any heights are read, since the buffer below is sized by the grid
  // and not by the file.
  if (fit != 0) return fit;
  DmfFile f;
  if (dmf_file_read(model_path, &f) != DmfStatus::ok) return kDiffNoPick;
  std::vector<float> model;
  double pitch = 0;
  try {
    model.resize(static_cast<std::size_t>(g.cells));
  } catch (const std::bad_alloc&) {
    return kDiffNoPick;
  }
  if (!dmf_read_heights(f, &pitch, model.data())) return kDiffNoPick;
  return measure(model.data(), f.header.uniform != 0, ix, iy, out);
}

void paint_dilate_pen(int pen, double radius) {
  const std::uint8_t code = pen_code(pen);
  dilate(pen, radius, [pen, code](std::uint8_t a, std::int64_t) {
    return pen == kDifferencePaintPen ? (a & kCellPaint) != 0 : (a & kCellPenMask) == code;
  });
}

void paint_dilate_marked(int pen, double radius, const std::vector<std::int32_t>& flags) {
  // Flags are indexed by cell number, so a list made for a grid of another size cannot be used.
  if (flags.size() != static_cast<std::size_t>(g_work_grid.cells)) return;
  dilate(pen, radius,
         [&flags](std::uint8_t, std::int64_t k) { return flags[static_cast<std::size_t>(k)] != 0; });
}
