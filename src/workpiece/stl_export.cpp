/*
 * Turns the height grid into a closed mesh and writes it as STL or VRML. work_export_mesh writes
 * the header, then lets one MeshWriter add the top surface, the walls with the bottom, and the
 * closing text. The writer carries the state of the whole export: the triangle count, whether
 * every write worked, and whether an abort was seen. In STL the surfaces go through
 * stl_write_quad; in VRML the points are listed once and the faces refer to them by index.
 */
#include "workpiece/stl_export.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>
#include <vector>

#include "workpiece/file_replace.h"
#include "workpiece/long_loop.h"
#include "workpiece/work_grid.h"

namespace {

std::uint32_t swap32(std::uint32_t v) {
  return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

// The shifts put the lowest byte first whatever the host's byte order, and swapping beforehand
// reverses that: 0x01020304 goes out as 04 03 02 01, or as 01 02 03 04 for big-endian.
bool put_u32(std::FILE* f, std::uint32_t v, bool big_endian) {
  if (big_endian) v = swap32(v);
  std::uint8_t b[4];
  for (int i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
  return file_write_all(f, b, 4);
}

bool put_f32(std::FILE* f, float x, bool big_endian) {
  std::uint32_t u;
  std::memcpy(&u, &x, 4);
  return put_u32(f, u, big_endian);
}

// The file name of a path, for the binary header.
std::string file_title(const std::string& path) {
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

struct MeshWriter {
  int kind;
  std::FILE* f;
  std::uint32_t count = 0;
  // Once false it stays false: each write is combined with the earlier result, so the failure is
  // still known at the end although writing goes on.
  bool ok = true;
  bool aborted = false;  // the abort was raised: the rest is not written

  // Looks at the abort request between rows; true when the writing goes on.
  bool next_row() {
    if (!aborted && work_abort_requested()) aborted = true;
    return !aborted;
  }
  const WorkGrid& g = g_work_grid;
  float max_x = 0, max_y = 0, bottom = 0;

  float z(int j, int i) const {
    return g.z[static_cast<std::size_t>(j) + static_cast<std::size_t>(i) * g.nx];
  }
  float x(int j) const { return static_cast<float>(j * g.pitch + g.work_min[0]); }
  float y(int i) const { return static_cast<float>(i * g.pitch + g.work_min[1]); }
  int index(int j, int i) const { return j + g.nx * i; }

  void quad(float x0, float y0, float z0, float x1, float y1, float z1, float x2, float y2, float z2,
            float x3, float y3, float z3) {
    const float c[12] = {x0, y0, z0, x1, y1, z1, x2, y2, z2, x3, y3, z3};
    ok = stl_write_quad(kind, f, c, &count) && ok;
  }
  void text(const char* s) { ok = std::fputs(s, f) >= 0 && ok; }
  template <class... A>
  void print(const char* fmt, A... a) {
    ok = std::fprintf(f, fmt, a...) >= 0 && ok;
  }

  // One edge of the grid: heights at n points; emit(s, i) for every wall rectangle from point s to point i.
  template <class Height, class Emit>
  void wall(int n, Height h, Emit emit) {
    int s = 0;
    for (int i = 1; i < n; ++i) {
      // A run of equal heights becomes one rectangle, and each change of height gets its own.
      // Heights 5 5 5 7 7 give the pairs 0-2, 2-3 and 3-4. The test for the last point stands
      // before h(i + 1), which would otherwise be read past the edge.
      if (h(s) != h(i) || i == n - 1 || h(i) != h(i + 1)) {
        emit(s, i);
        s = i;
      }
    }
  }

  void top_surface(std::vector<std::uint8_t>& mask) {
    const int nx = g.nx, ny = g.ny;
    for (int i = 0; i + 1 < ny && next_row(); ++i) {
      for (int j = 0; j + 1 < nx; ++j) {
        // The mask holds one mark per cell, kept at the cell's lowest X and Y point; a marked cell
        // already belongs to a rectangle written earlier.
        if (mask[static_cast<std::size_t>(index(j, i))]) continue;
        const float a = z(j, i), b = z(j + 1, i), c = z(j, i + 1), d = z(j + 1, i + 1);
        int k = j + 1, l = i + 1;
        auto free_cell = [&](int col) { return !mask[static_cast<std::size_t>(index(col, i))]; };
        // A level cell grows along X and then along Y. A cell that slopes only along Y grows along
        // X, and one that slopes only along X grows along Y. Any other cell stays single.
        if (a == b && a == c && a == d) {
          while (k < nx - 1 && free_cell(k) && z(k + 1, i) == a && z(k + 1, i + 1) == a) ++k;
          while (l < ny - 1) {
            bool level = true;
            // Growing along Y needs no look at the mask: rectangles are begun in row order, so one
            // that covers a cell further down would also cover the cell of that column in row i.
            for (int col = j; col <= k && level; ++col) level = z(col, l + 1) == a;
            if (!level) break;
            ++l;
          }
        } else if (a == b && c == d) {
          while (k < nx - 1 && free_cell(k) && z(k + 1, i) == a && z(k + 1, i + 1) == c) ++k;
        } else if (a == c && b == d) {
          while (l < ny - 1 && z(j, l + 1) == a && z(j + 1, l + 1) == b) ++l;
        }
        for (int r = i; r < l; ++r)
          for (int col = j; col < k; ++col) mask[static_cast<std::size_t>(index(col, r))] = 1;
        // Read again, because k and l may have moved away from the first cell.
        const float a2 = z(j, i), b2 = z(k, i), c2 = z(j, l), d2 = z(k, l);
        if (kind == kExportVrmlFaces) {
          const int p = index(j, i), q = index(k, i), r = index(k, l), s = index(j, l);
          // With two opposite edges level the four corners lie in one plane and make one face.
          // Otherwise the face is split along the diagonal q-s, the same one stl_write_quad uses.
          if ((a2 == b2 && c2 == d2) || (a2 == c2 && b2 == d2)) {
            print("  %d %d %d %d -1,\n", p, q, r, s);
          } else {
            print("  %d %d %d -1,\n", p, q, s);
            print("  %d %d %d -1,\n", r, s, q);
          }
        } else {
          quad(x(j), y(i), a2, x(k), y(i), b2, x(j), y(l), c2, x(k), y(l), d2);
        }
      }
    }
  }

  // Each wall rectangle is passed as top, bottom, top, bottom, and the far and left walls swap s
  // and i, so that the normals computed from the corners point outwards. Where the top lies on the
  // bottom the triangles have no area and stl_write_quad drops them.
  void stl_walls() {
    const int nx = g.nx, ny = g.ny;
    const float b = bottom, x0 = x(0), y0 = y(0);
    wall(
        nx, [&](int p) { return z(p, 0); },
        [&](int s, int i) { quad(x(s), y0, z(s, 0), x(s), y0, b, x(i), y0, z(i, 0), x(i), y0, b); });
    wall(
        ny, [&](int p) { return z(nx - 1, p); },
        [&](int s, int i) {
          quad(max_x, y(s), z(nx - 1, s), max_x, y(s), b, max_x, y(i), z(nx - 1, i), max_x, y(i), b);
        });
    wall(
        nx, [&](int p) { return z(p, ny - 1); },
        [&](int s, int i) {
          quad(x(i), max_y, z(i, ny - 1), x(i), max_y, b, x(s), max_y, z(s, ny - 1), x(s), max_y, b);
        });
    wall(
        ny, [&](int p) { return z(0, p); },
        [&](int s, int i) { quad(x0, y(i), z(0, i), x0, y(i), b, x0, y(s), z(0, s), x0, y(s), b); });
    quad(x0, y0, b, x0, max_y, b, max_x, y0, b, max_x, max_y, b);
  }

  void vrml_walls() {
    // Points n to n + 3 are the bottom corners that work_export_mesh lists after the grid points.
    // Each wall is one face: the points of a grid edge, then the two corners below it. With nx = 3
    // and ny = 2 the first wall is 2, 1, 0, 6, 7.
    const int nx = g.nx, ny = g.ny, n = nx * ny;
    for (int c = nx - 1; c >= 0; --c) print("%d,\n", index(c, 0));
    print("%d %d -1,\n", n, n + 1);
    for (int r = ny - 1; r >= 0; --r) print("%d,\n", r * nx + nx - 1);
    print("%d %d -1,\n", n + 1, n + 3);
    for (int c = 0; c < nx; ++c) print("%d,\n", index(c, ny - 1));
    print("%d %d -1,\n", n + 3, n + 2);
    for (int r = 0; r < ny; ++r) print("%d,\n", r * nx);
    print("%d %d -1,\n", n + 2, n);
    print("%d %d %d %d -1\n", n, n + 2, n + 3, n + 1);
  }
};

}  // namespace

bool stl_write_quad(int kind, std::FILE* file, const float c[12], std::uint32_t* count) {
  const float* p[4] = {c, c + 3, c + 6, c + 9};
  const float* tris[2][3] = {{p[0], p[1], p[2]}, {p[3], p[2], p[1]}};
  bool ok = true;
  for (const auto& t : tris) {
    const float u[3] = {t[1][0] - t[0][0], t[1][1] - t[0][1], t[1][2] - t[0][2]};
    const float v[3] = {t[2][0] - t[0][0], t[2][1] - t[0][1], t[2][2] - t[0][2]};
    float n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const float len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    // Skipped before the division and before the count, so the count matches the triangles really
    // written.
    if (len == 0.0f) continue;
    for (float& k : n) k /= len;
    if (kind == kExportStlAscii) {
      ok = std::fprintf(file, "  facet normal %f %f %f\n    outer loop\n", n[0], n[1], n[2]) >= 0 && ok;
      for (const float* q : t)
        ok = std::fprintf(file, "      vertex %f %f %f\n", q[0], q[1], q[2]) >= 0 && ok;
      ok = std::fputs("    endloop\n  endfacet\n", file) >= 0 && ok;
    } else {
      const bool be = kind == kExportStlBinaryBigEndian;
      for (float k : n) ok = put_f32(file, k, be) && ok;
      for (const float* q : t)
        for (int k = 0; k < 3; ++k) ok = put_f32(file, q[k], be) && ok;
      // The two bytes close the record of a binary STL triangle: 12 floats and these make 50
      // bytes.
      ok = file_write_all(file, "\0\0", 2) && ok;
    }
    ++*count;
  }
  return ok;
}

int work_export_mesh(int kind, const std::string& path, const std::uint8_t rgb[3]) {
  const WorkGrid& g = g_work_grid;
  if (!g.z || g.cells <= 0 || kind < kExportStlAscii || kind > kExportVrmlFaces) return 0;
  // Allocated before the replacement starts, so running out of memory here never touches a file.
  std::vector<std::uint8_t> mask;
  try {
    mask.assign(static_cast<std::size_t>(g.cells), 0);
  } catch (const std::exception&) {
    return -9;
  }
  return file_replace_with(path, [&](std::FILE* f) {
    MeshWriter w{kind, f};
    w.max_x = static_cast<float>(g.work_max[0]);
    w.max_y = static_cast<float>(g.work_max[1]);
    w.bottom = static_cast<float>(g.work_min[2]);
    const bool binary = kind == kExportStlBinary || kind == kExportStlBinaryBigEndian;
    if (kind == kExportStlAscii) {
      w.text("solid\n");
    } else if (binary) {
      std::string header(80, ' ');
      const std::string title = file_title(path);
      // As many characters are replaced as are put in, so the header stays exactly 80 bytes long.
      header.replace(0, std::min<std::size_t>(80, title.size()), title.substr(0, 80));
      w.ok = file_write_all(f, header.data(), 80) && put_u32(f, 0, false);
    } else {
      w.text("#VRML V2.0 utf8\nShape {\n appearance Appearance {\n  material Material {\n");
      w.print("   diffuseColor %f %f %f\n", rgb[0] / 255.0, rgb[1] / 255.0, rgb[2] / 255.0);
      w.text("  }\n }\n  geometry IndexedFaceSet {\n    coord Coordinate {\n      point [\n");
      // X runs fastest, as in index(), so the face indices written later hit the right points.
      for (int i = 0; i < g.ny && w.next_row(); ++i)
        for (int j = 0; j < g.nx; ++j)
          w.print("        %f %f %f,\n", static_cast<double>(w.x(j)), static_cast<double>(w.y(i)),
                  static_cast<double>(w.z(j, i)));
      const double x0 = w.x(0), y0 = w.y(0), b = w.bottom, mx = w.max_x, my = w.max_y;
      w.print("        %f %f %f,\n", x0, y0, b);
      w.print("        %f %f %f,\n", mx, y0, b);
      w.print("        %f %f %f,\n", x0, my, b);
      w.print("        %f %f %f\n", mx, my, b);
      w.text("      ]\n    }\n    coordIndex [\n");
    }
    w.top_surface(mask);
    if (kind == kExportVrmlFaces) {
      w.vrml_walls();
      w.text("    ]\n  }\n}\n");
    } else {
      w.stl_walls();
    }
    if (kind == kExportStlAscii) {
      w.text("endsolid\n");
    } else if (binary) {
      // The count is known only now, so it replaces the 0 written behind the 80-byte header. w.ok
      // stands last so that an earlier failure is kept.
      w.ok =
          std::fseek(f, 80, SEEK_SET) == 0 && put_u32(f, w.count, kind == kExportStlBinaryBigEndian) && w.ok;
    }
    if (w.aborted) return kFileWriteAborted;
    return w.ok ? 1 : file_write_error_code(errno);
  });
}
