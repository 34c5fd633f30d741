// envelope_check: compares a cut workpiece with the exact lower envelope of a ball swept along the straight
// moves of an NC program, found by its own means (a golden-section search along each move), not by the
// cutting engine's formulas.
//
// Usage: envelope_check FILE.dmf PROGRAM.nc RADIUS [TOP]
// The program: absolute G00/G01 moves in X, Y, Z (other words are ignored; arcs, G91 and coordinate systems
// are refused). The ball's tip follows the programmed points; the path starts where all three axes were
// first given. TOP (default 0) is the stock's top: cells that no move reaches stay there.
// A cell is "below" when it lies more than 2e-4 under the envelope of a ball of radius RADIUS + 1e-7 (so
// that cells exactly at the ball's radius from the path count as ties), "above" when it lies more than 1e-3
// over the envelope of a ball of radius RADIUS - 1e-7. Prints the counts and the worst deviations; exit
// status 0 when no cell is below or above, 1 when some are, 2 for bad arguments or input.

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "workpiece/dmf.h"
#include "workpiece/work_grid.h"

namespace {

struct Segment {
  double a[3], b[3];
};

// Reads the straight moves of the program; false with a message for what it cannot follow.
bool read_program(const char* path, std::vector<Segment>& out) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "envelope_check: %s cannot be read\n", path);
    return false;
  }
  double p[3] = {0, 0, 0};
  bool known[3] = {false, false, false};
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    const std::size_t paren = line.find('(');
    if (paren != std::string::npos) line.resize(paren);
    double q[3] = {p[0], p[1], p[2]};
    bool moved = false;
    for (std::size_t i = 0; i < line.size();) {
      const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(line[i])));
      if (!std::isalpha(static_cast<unsigned char>(c))) {
        ++i;
        continue;
      }
      // The value: sign, digits and point only, so that "G0X1." is never read as a hexadecimal number and
      // "X1E5" not as an exponent.
      std::size_t next = i + 1;
      if (next < line.size() && (line[next] == '+' || line[next] == '-')) ++next;
      while (next < line.size() &&
             (std::isdigit(static_cast<unsigned char>(line[next])) || line[next] == '.'))
        ++next;
      const std::string text = line.substr(i + 1, next - i - 1);
      const double v = std::strtod(text.c_str(), nullptr);
      if (text.find_first_of("0123456789") == std::string::npos) {
        ++i;
        continue;
      }
      if (c == 'G' &&
          (v == 2 || v == 3 || v == 91 || v == 18 || v == 19 || (v >= 54 && v <= 59) || v == 92)) {
        std::fprintf(stderr, "envelope_check: %s(%d): G%g is not followed\n", path, number, v);
        return false;
      }
      const int axis = c == 'X' ? 0 : c == 'Y' ? 1 : c == 'Z' ? 2 : -1;
      if (axis >= 0) {
        q[axis] = v;
        known[axis] = true;
        moved = true;
      }
      i = next;
    }
    if (!moved) continue;
    if (known[0] && known[1] && known[2] && (q[0] != p[0] || q[1] != p[1] || q[2] != p[2])) {
      // The first move after all axes are known starts at its own start; before that there is no path.
      static bool started = false;
      if (started) out.push_back({{p[0], p[1], p[2]}, {q[0], q[1], q[2]}});
      started = true;
    }
    std::copy(q, q + 3, p);
  }
  return true;
}

// The lowest point over (x, y) of a ball of radius r whose tip moves along s: the minimum over t of the
// centre height minus the half chord, a convex function of t on the part of [0, 1] where the ball reaches
// (x, y). Infinity when it never does.
double lowest(const Segment& s, double r, double x, double y) {
  const double dx = s.b[0] - s.a[0], dy = s.b[1] - s.a[1];
  const double px = x - s.a[0], py = y - s.a[1];
  // d(t)^2 = |p - t d|^2 = A t^2 - 2 B t + C <= r^2.
  const double A = dx * dx + dy * dy, B = px * dx + py * dy, C = px * px + py * py - r * r;
  double t0 = 0.0, t1 = 1.0;
  if (A < 1e-18) {
    if (C > 0) return INFINITY;
  } else {
    const double disc = B * B - A * C;
    if (disc < 0) return INFINITY;
    const double root = std::sqrt(disc);
    t0 = std::max(t0, (B - root) / A);
    t1 = std::min(t1, (B + root) / A);
    if (t0 > t1) return INFINITY;
  }
  auto f = [&](double t) {
    const double ex = px - t * dx, ey = py - t * dy;
    const double h2 = std::max(0.0, r * r - ex * ex - ey * ey);
    return s.a[2] + t * (s.b[2] - s.a[2]) + r - std::sqrt(h2);
  };
  const double g = 0.6180339887498949;
  double lo = t0, hi = t1;
  double m1 = hi - g * (hi - lo), m2 = lo + g * (hi - lo);
  double f1 = f(m1), f2 = f(m2);
  for (int i = 0; i < 80 && hi - lo > 1e-13; ++i) {
    if (f1 < f2) {
      hi = m2;
      m2 = m1;
      f2 = f1;
      m1 = hi - g * (hi - lo);
      f1 = f(m1);
    } else {
      lo = m1;
      m1 = m2;
      f1 = f2;
      m2 = lo + g * (hi - lo);
      f2 = f(m2);
    }
  }
  return std::min({f1, f2, f(t0), f(t1)});
}

// The envelope of balls of radius r over the grid, at most top.
std::vector<double> envelope(const std::vector<Segment>& path, double r, double top, const WorkGrid& g) {
  std::vector<double> env(static_cast<std::size_t>(g.nx) * g.ny, top);
  for (const Segment& s : path) {
    if (std::min(s.a[2], s.b[2]) > top) continue;
    const double x0 = std::min(s.a[0], s.b[0]) - r - g.work_min[0],
                 x1 = std::max(s.a[0], s.b[0]) + r - g.work_min[0];
    const double y0 = std::min(s.a[1], s.b[1]) - r - g.work_min[1],
                 y1 = std::max(s.a[1], s.b[1]) + r - g.work_min[1];
    const int i0 = std::max(0, static_cast<int>(std::ceil(x0 / g.pitch)));
    const int i1 = std::min(g.nx - 1, static_cast<int>(std::floor(std::min(x1 / g.pitch, 1e9))));
    const int j0 = std::max(0, static_cast<int>(std::ceil(y0 / g.pitch)));
    const int j1 = std::min(g.ny - 1, static_cast<int>(std::floor(std::min(y1 / g.pitch, 1e9))));
    for (int j = j0; j <= j1; ++j) {
      for (int i = i0; i <= i1; ++i) {
        const double v = lowest(s, r, g.work_min[0] + i * g.pitch, g.work_min[1] + j * g.pitch);
        double& e = env[static_cast<std::size_t>(j) * g.nx + i];
        if (v < e) e = v;
      }
    }
  }
  return env;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: envelope_check FILE.dmf PROGRAM.nc RADIUS [TOP]\n");
    return 2;
  }
  const double radius = std::atof(argv[3]);
  const double top = argc == 5 ? std::atof(argv[4]) : 0.0;
  if (!(radius > 0)) {
    std::fprintf(stderr, "envelope_check: the radius must be above 0\n");
    return 2;
  }
  DmfFile file;
  if (dmf_file_read(argv[1], &file) != DmfStatus::ok || dmf_load_into_grid(file) != DmfStatus::ok) {
    std::fprintf(stderr, "envelope_check: %s cannot be read\n", argv[1]);
    return 2;
  }
  std::vector<Segment> path;
  if (!read_program(argv[2], path)) return 2;
  const WorkGrid& g = g_work_grid;
  const std::vector<double> loose = envelope(path, radius + 1e-7, top, g);
  const std::vector<double> strict = envelope(path, radius - 1e-7, top, g);
  long long below = 0, above = 0;
  double worst_below = -INFINITY, worst_above = -INFINITY;
  for (int j = 0; j < g.ny; ++j) {
    for (int i = 0; i < g.nx; ++i) {
      const std::size_t k = static_cast<std::size_t>(j) * g.nx + i;
      const double h = g.z[g.index(i, j)];
      const double under = loose[k] - h, over = h - strict[k];
      if (under > 2e-4) ++below;
      if (over > 1e-3) ++above;
      worst_below = std::max(worst_below, under);
      worst_above = std::max(worst_above, over);
    }
  }
  std::printf("cells %lld moves %zu below %lld (worst %.6f) above %lld (worst %.6f)\n",
              static_cast<long long>(g.nx) * g.ny, path.size(), below, worst_below, above, worst_above);
  return below == 0 && above == 0 ? 0 : 1;
}
