/*
 * Collects a NURBS block from several NC lines into g_nurbs_curve and later cuts that curve into
 * step points. Reading goes through the shared interpreter state: axis words update the programmed
 * position, and the last point becomes the block's end. The stepping works on whatever curve the
 * last read left behind, and an emptied curve yields no points.
 */
#include "nc/nurbs_block.h"

#include <cmath>
#include <string>
#include <vector>

#include "common/controller_def.h"
#include "nc/block_parser.h"
#include "nc/line_input.h"
#include "nc/nc_state.h"
#include "nc/nc_words.h"
#include "nc/transforms.h"

NurbsCurve g_nurbs_curve;

namespace {

// Upper bound of the lines one block may take: beyond it the block is cut short (a program without its
// knots never reads past its end anyway; this only bounds the time on a runaway file).
constexpr int kMaxBlockLines = kNurbsMaxKnots + kNurbsMaxPoints + 16;

double coord_value(const char* b, const char* e) {
  const double v = nc_parse_value(b, e);
  // With nc_unit 1000, "1500" is 1.5 while "1500." is 1500; decimal mode 3 takes both as 1500.
  if (g_nc_state.decimal_mode == 3 || nc_has_point(b, e)) return v;
  return v / static_cast<double>(g_controller.nc_unit);
}

// An axis word of a control point, with the rules of an ordinary axis word.
double axis_value(int axis, const char* b, const char* e) {
  NcState& s = g_nc_state;
  if (s.g49_pending == 1) s.g49_pending = 2;
  s.axis_word_seen = 1;
  double v = coord_value(b, e);
  if (g_controller.axis_minus[axis]) v = -v;
  double end = (s.incremental && !s.g92_block) ? s.last_prog[axis] + v : v;
  // Stored before scaling, because the next incremental word adds to the programmed value and
  // would otherwise be scaled twice.
  s.last_prog[axis] = end;
  if (s.scale_active && !s.g92_block) nc_scale_value(axis, &end);
  s.motion.axis_moved[axis] = 1;
  return end;
}

double feed_value(const char* b, const char* e) {
  double f = nc_parse_value(b, e);
  const int mode = g_controller.feedrate_mode;
  if (mode != 0) {
    int chars = 0;
    for (const char* q = b; q < e; ++q)
      if (*q != ' ' && *q != '\t') ++chars;
    // Short F words can be numbers in the feed table: in mode 2, F3 reads entry 3 but F12 stays
    // 12. Mode 1 looks up every F word, and a number outside the table gives feed 0.
    if (mode == 1 || (mode == 2 && chars == 1) || (mode == 3 && chars >= 1 && chars <= 2)) {
      const int n = nc_parse_int(b, e);
      f = (n >= 0 && n < kOffsetCount) ? g_controller.feed_table[n] : 0.0;
    }
  }
  return f;
}

int axis_of(char upper) {
  for (int a = 0; a < 3; ++a)
    if (nc_upper(g_controller.axis_letter[a]) == upper) return a;
  return -1;
}

}  // namespace

void nc_read_nurbs_block(char knot_letter, const char* at) {
  NcState& s = g_nc_state;
  NcMotion& m = s.motion;
  NurbsCurve& c = g_nurbs_curve;
  c.clear();
  s.block_moved = 1;
  const char knot = nc_upper(knot_letter);
  // Starts from the block end so far, and keeps its values from line to line, so an axis that a
  // line leaves out stays where it was.
  double point[3] = {m.block_end[0], m.block_end[1], m.block_end[2]};
  bool points_open = true;
  bool overflow = false;
  int knots_wanted = 0;
  long knots_read = 0;
  // The first line from the given position (copied: reading the next line replaces the line buffer).
  std::string text = at;
  for (int lines = 0; lines < kMaxBlockLines; ++lines) {
    const char* b = text.data();
    const char* e = b + text.size();
    for (const char* nl = b; nl < e; ++nl)
      if (*nl == '\n') {
        e = nl;
        break;
      }
    bool gave = false;
    double w = 1.0;
    for (const char* p = b; p < e;) {
      const char ch = nc_upper(*p);
      if (!nc_is_letter(*p)) {
        ++p;
        continue;
      }
      const char* we = nc_word_end(p + 1, e);
      const int axis = axis_of(ch);
      // Tested before the axis letters, so the knot letter is never taken for an axis. Knots
      // beyond the limit are still counted, which lets the reading reach its stop.
      if (ch == knot) {
        ++knots_read;
        if (c.knot_count() < kNurbsMaxKnots)
          c.knots.push_back(coord_value(p + 1, we));
        else
          overflow = true;
      } else if (axis >= 0) {
        point[axis] = axis_value(axis, p + 1, we);
        gave = true;
      } else if (ch == 'R') {
        w = coord_value(p + 1, we);
        gave = true;
      } else if (lines == 0 && ch == 'P') {
        c.order = nc_parse_int(p + 1, we);
      } else if (lines == 0 && ch == 'F') {
        s.feed = s.modal_feed = feed_value(p + 1, we);
      }
      p = we > p + 1 ? we : p + 1;
    }
    if (points_open) {
      if (gave) {
        if (c.count() < kNurbsMaxPoints) {
          c.x.push_back(point[0]);
          c.y.push_back(point[1]);
          c.z.push_back(point[2]);
          c.w.push_back(w);
        } else {
          overflow = true;
        }
      } else {
        points_open = false;
        knots_wanted = c.count() + c.order;
      }
    }
    if (!points_open && knots_read >= knots_wanted) break;
    if (!nc_read_line()) break;
    text = s.in.line;
  }
  // Set for a rejected curve too, since the straight move that replaces it needs this end.
  for (int a = 0; a < 3; ++a) m.block_end[a] = point[a];
  if (overflow || !nurbs_valid(c)) {
    nc_warn(overflow ? "NURBS block beyond 1000 points or 1010 knots: straight move to its last point"
                     : "NURBS block forms no curve: straight move to its last point");
    c.clear();
    s.modal_motion = kNcLine;
  }
}

int nurbs_step_points(double pitch, std::vector<double>& out) {
  const NurbsCurve& c = g_nurbs_curve;
  // Earlier contents of out are dropped, also when there is no curve.
  out.clear();
  if (!(pitch > 0) || !nurbs_valid(c)) return 0;
  const int first = c.order - 1, last = c.knot_count() - c.order - 1;
  long total = 0;
  for (int s = first; s <= last; ++s)
    if (c.knots[s] != c.knots[s + 1]) total += nurbs_span_segments(nurbs_span_length(c, s), pitch);
  // The first pass only counts. A total of 2500000 stretches the pitch by ceil(2.5) = 3, and the
  // segments are then worked out anew for each span.
  if (total > kNurbsMaxStepPoints) pitch *= std::ceil(static_cast<double>(total) / kNurbsMaxStepPoints);
  const NcState& st = g_nc_state;
  const int la =
      g_controller.axis_index[2] >= 0 && g_controller.axis_index[2] < 3 ? g_controller.axis_index[2] : 2;
  for (int s = first; s <= last; ++s) {
    const double u0 = c.knots[s], u1 = c.knots[s + 1];
    if (u0 == u1) continue;
    const int m = nurbs_span_segments(nurbs_span_length(c, s), pitch);
    // Starts at 1 because a span's first point is the end of the span before it. The last step
    // uses u1 itself, so no rounding shifts the end.
    for (int j = 1; j <= m; ++j) {
      double p[3];
      if (!nurbs_point(c, s, j == m ? u1 : u0 + j * (u1 - u0) / m, p)) continue;
      // Added before the transforms, so they act on the point with its length offset.
      if (st.length_sign != 0) p[la] += st.length_value;
      xf_apply_to_point(p);
      out.insert(out.end(), p, p + 3);
    }
  }
  return static_cast<int>(out.size() / 3);
}
