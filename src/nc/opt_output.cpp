/*
 * Writes an optimized NC program and a cut data log from the steps of a simulated program. begin()
 * resets the writer, record_step() picks a feed for each step, logs it and merges it into the
 * collected block b_, and flush_block() writes that block as NC words once a step no longer fits
 * it; end() writes the last one. Two memories keep the output short: last_ and known_ hold the NC
 * words already written, and the prev_ fields hold the last binary record. Coordinates that cannot
 * be written clear complete_ instead of stopping the run.
 */
#include "nc/opt_output.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>

#include "common/controller_def.h"
#include "common/number_text.h"
#include "common/language.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "workpiece/staged_file.h"
#include "workpiece/work_grid.h"

OptOutputs g_opt_outputs;

namespace {

// Increments beyond this are no coordinate a controller takes (and would not fit its words).
constexpr double kMaxIncrements = 1e15;

// Writes the lowest byte first, so the 32-bit value 258 goes out as 02 01 00 00. The width comes
// from T, so changing the type of a variable passed here changes the file format.
template <typename T>
void put_le(std::FILE* f, T v) {
  unsigned char b[sizeof(T)];
  std::uint64_t u = 0;
  std::memcpy(&u, &v, sizeof(T));
  for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<unsigned char>(u >> (8 * i));
  std::fwrite(b, 1, sizeof(T), f);
}

std::string file_title_with_suffix(const std::string& nc_path, const std::string& suffix) {
  std::string name = path_file_name(nc_path, true);
  // Only the text after the last dot is replaced: A.B.NC with the suffix OPT becomes A.B.OPT.
  const auto dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + "." + suffix;
}

}  // namespace

// Rounds halves away from zero, so both directions behave alike: with unit 1000, 0.0625 mm gives
// 63 and -0.0625 mm gives -63. On failure out stays untouched.
bool opt_to_increments(double mm, int unit, long long* out) {
  const double v = mm * unit;
  if (!std::isfinite(v) || std::abs(v) > kMaxIncrements) return false;
  *out = static_cast<long long>(v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5));
  return true;
}

// The limits are tested before the cast because converting a double outside the range is
// undefined. Within the range the fraction is cut off.
std::int32_t opt_to_int32(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}

std::string opt_format_word(const char* address, long long v, int unit, bool decimal_point) {
  if (!decimal_point) return text_printf("%s%lld", address, v);
  if (v == 0) return text_printf("%s0.0", address);
  int decimals = unit == 1000 ? 3 : unit == 100 ? 2 : 4;
  // Drops trailing zeros but keeps one decimal, which keeps the point in the word: with unit 1000,
  // 1500 becomes 1.5 and 2000 becomes 2.0.
  for (long long t = v; t % 10 == 0 && decimals > 1; t /= 10) --decimals;
  return text_printf("%s%.*f", address, decimals, static_cast<double>(v) / unit);
}

double out_lookup_opt_feed(const OptFeedTable& t, int dir_class, double cut_value, double programmed) {
  int kind = dir_class >= 0 && dir_class < kOptFeedKinds ? dir_class : 0;
  if (!t.defined[kind]) kind = 0;
  if (t.defined[kind] != 1) return programmed;
  // A table of n thresholds has n + 1 feeds, the last for values above none of them, so n must
  // stay one below the array size.
  const int n = std::clamp(t.count[kind], 0, kOptFeedMaxFeeds - 1);
  if (n == 0) return t.feed[kind][0];
  // The first threshold below the value wins, so the order of the table matters. With thresholds
  // 5, 2 and feeds 100, 200, 300, a value of 3 gives 200 and a value of 2 gives 300.
  for (int i = 0; i < n; ++i)
    if (t.threshold[kind][i] < cut_value) return t.feed[kind][i];
  return t.feed[kind][n];
}

std::string out_opt_nc_file_name(bool auto_naming, const std::string& nc_path, const std::string& suffix,
                                 const std::string& folder) {
  const std::string name = auto_naming ? file_title_with_suffix(nc_path, suffix) : "OPTNC.NC";
  return path_join(folder, name);
}

std::string out_cut_data_file_name(bool auto_naming, int cut_data, const std::string& nc_path,
                                   const std::string& suffix_txt, const std::string& suffix_bin,
                                   const std::string& folder) {
  const bool binary = cut_data >= 3;
  const std::string name = auto_naming ? file_title_with_suffix(nc_path, binary ? suffix_bin : suffix_txt)
                                       : (binary ? "CUTDATA.BIN" : "CUTDATA.TXT");
  return path_join(folder, name);
}

// Has to come before any other call, since it wipes all state of an earlier run. The start point
// becomes both the start of the first block and the base of the first binary record. end() writes
// to the two files but does not close them; either may be null, which turns that output off.
void OptWriter::begin(const OptConfig& config, const OptStock& stock, std::FILE* nc, std::FILE* cut_data,
                      const double start[3], int pocket) {
  *this = OptWriter{};
  c_ = config;
  stock_ = stock;
  nc_ = nc;
  cd_ = cut_data;
  std::copy(start, start + 3, b_.start);
  std::copy(start, start + 3, b_.end);
  for (int a = 0; a < 3; ++a) prev_xyz_[a] = static_cast<float>(start[a]);
  prev_pocket_ = static_cast<std::int16_t>(std::clamp(pocket, -32768, 32767));
  // A blank as the eor character means that no such line is written.
  const std::string eor = c_.eor != ' ' ? std::string(1, c_.eor) + "\n" : std::string();
  if (nc_) put(eor);
  if (cd_ && c_.cut_data < 3) std::fputs(eor.c_str(), cd_);
}

void OptWriter::put(const std::string& text) {
  if (!nc_ || text.empty()) return;
  std::fputs(text.c_str(), nc_);
  // Remembers whether the line has words on it, which is how eob() avoids empty lines.
  line_open_ = text.back() != '\n';
}

// Ends the block; a block with no word is not written.
void OptWriter::eob() {
  if (line_open_) put("\n");
}

// A value out of range leaves the word out and marks the output incomplete.
void OptWriter::write_word(const char* address, double mm) {
  long long v = 0;
  if (opt_to_increments(mm, c_.unit, &v))
    put(opt_format_word(address, v, c_.unit, c_.decimal_point));
  else
    complete_ = false;
}

void OptWriter::write_xyz_changed(const double p[3], bool x, bool y, bool z) {
  static const char* kAddress[3] = {"X", "Y", "Z"};
  const bool want[3] = {x, y, z};
  for (int a = 0; a < 3; ++a) {
    long long v = 0;
    if (!want[a]) continue;
    if (!opt_to_increments(p[a], c_.unit, &v)) {
      complete_ = false;
      continue;
    }
    // Compared in increments rather than in millimetres, so a change too small to show in the word
    // writes nothing: with unit 1000, 1.0001 and 1.0003 are both 1000.
    if (known_[a] && v == last_[a]) continue;
    last_[a] = v;
    known_[a] = true;
    // On a lathe X is written as a diameter, while last_ keeps the undoubled value. write_g92()
    // stores it the same way, so the comparison above holds.
    const double written = (a == 0 && c_.lathe) ? 2.0 * p[a] : p[a];
    write_word(kAddress[a], written);
  }
}

void OptWriter::write_arc_center(const Block& b) {
  static const int kAxes[3][2] = {{0, 1}, {2, 0}, {1, 2}};
  static const char* kWord[3] = {"I", "J", "K"};
  const int p = b.plane == 18 ? 1 : b.plane == 19 ? 2 : 0;
  for (int k = 0; k < 2; ++k) {
    const int a = kAxes[p][k];
    long long v = 0;
    if (!opt_to_increments(b.center[a] - b.start[a], c_.unit, &v))
      complete_ = false;
    else if (v != 0)
      put(opt_format_word(kWord[a], v, c_.unit, c_.decimal_point));
  }
}

// Looks at b_ as the block before this step, so record_step() must call it before it changes b_.
int OptWriter::select_feed(const OptStep& s, bool normal) const {
  const bool feed_motion = s.motion != 0;
  double f;
  if (!normal) {
    if (!feed_motion) {
      f = s.programmed_feed;
    } else if (c_.opt_aircut == 2) {
      f = s.feed_high;
    } else if (c_.opt_aircut == 3) {
      f = c_.machine_max_feed;
    } else {
      f = s.programmed_feed;
    }
  } else if (!feed_motion && c_.opt_cut == 0) {
    f = s.feed_low;
  } else if (c_.opt_cut != 1) {
    // With opt_cut 1, the first normal step after an escape gets the low feed; the step after it
    // finds a normal block and goes to the table.
    f = s.programmed_feed;
  } else if (have_block_ && !b_.normal) {
    f = s.feed_low;
  } else {
    f = s.table ? out_lookup_opt_feed(*s.table, s.dir_class, s.cut_value, s.programmed_feed)
                : s.programmed_feed;
  }
  return opt_to_int32(f);
}

void OptWriter::flush_block(bool final, bool next_straight) {
  Block& b = b_;
  if (!have_block_ || !nc_) {
    // The start follows the end even when nothing is written, so the next block begins at the
    // right point.
    std::copy(b.end, b.end + 3, b.start);
    return;
  }
  eob();
  const bool moved_xy = b.end[0] != b.start[0] || b.end[1] != b.start[1];
  const double top = stock_.top_z ? stock_.top_z() : 0.0;
  if (b.normal) {
    const bool return_to_work = last_motion_ == 0 && ((b.kind == Kind::cut && c_.opt_aircut == 1) ||
                                                      (b.kind == Kind::air && c_.opt_cut == 2));
    if (return_to_work) {
      // Back from an escape: over the start in X and Y at the escape height, a rapid to 2 mm above the
      // start and the feed plunge. Whenever Z differs the plunge is written (also without a move in X and
      // Y), so that the next feed move never runs diagonally down from the escape height.
      write_xyz_changed(b.start, true, true, false);
      eob();
      long long z = 0;
      const bool z_ok = opt_to_increments(b.start[2], c_.unit, &z);
      if (!z_ok) complete_ = false;
      // Skipped when the written Z already equals the start in increments, as no plunge is needed
      // then.
      if (z_ok && (!known_[2] || z != last_[2])) {
        const double above[3] = {b.start[0], b.start[1], b.start[2] + 2.0};
        write_xyz_changed(above, false, false, true);
        eob();
        put("G01");
        last_motion_ = 1;
        write_xyz_changed(b.start, false, false, true);
        // The plunge carries the block's feed; noting it here keeps the cutting move below from
        // repeating the F word.
        if (b.feed != last_f_) {
          put(text_printf("F%d", b.feed));
          last_f_ = b.feed;
        }
        eob();
      }
    }
    // A rapid within a normal block is written as G01, so that it runs at the chosen feed.
    const int motion = b.motion == 0 ? 1 : b.motion;
    if ((b.normal ? 1 : 0) != last_normal_ || motion != last_motion_ || b.feed != last_f_) {
      // The plane word must stand before the arc it applies to, and is written only when the plane
      // changes.
      if ((motion == 2 || motion == 3) && b.plane != last_plane_) {
        put(text_printf("G%d", b.plane));
        last_plane_ = b.plane;
      }
      if (motion != last_motion_) put(text_printf("G%02d", motion));
    }
    last_motion_ = motion;
    write_xyz_changed(b.end, true, true, true);
    if (motion == 2 || motion == 3) write_arc_center(b);
    if (b.feed != last_f_) {
      put(text_printf("F%d", b.feed));
      last_f_ = b.feed;
    }
    eob();
    last_normal_ = 1;
  } else if (!final || (moved_xy && b.end[2] <= top)) {
    // Also an escape that ends the move low in the material goes over at the safe height: down first would
    // send the rapid through the material.
    const double w = c_.escape_width_mm;
    // Left out only where the next cut goes on along the same straight move: before another move or on an
    // arc the tool would otherwise take a shortcut across the hop.
    const bool short_hop = next_straight && b.line == prev_block_line_ &&
                           std::abs(b.end[0] - b.start[0]) <= w && std::abs(b.end[1] - b.start[1]) <= w;
    // No words are written, but last_ still holds the last written position, so the next block
    // writes every axis that differs from it. Each axis is tested alone: with a width of 5 mm, a
    // hop of 4 in X and 4 in Y is left out.
    if (short_hop) {
      std::copy(b.end, b.end + 3, b.start);
      prev_block_line_ = b.line;
      return;
    }
    if (last_motion_ != 0) put("G00");
    last_motion_ = 0;
    const double last_z = static_cast<double>(last_[2]) / c_.unit;
    // The lift is needed only while the last written Z is unknown or not above the stock top.
    if (!known_[2] || last_z <= top) {
      double safe = b.end[2];
      if (moved_xy) {
        const double h = stock_.clear_z_along ? stock_.clear_z_along(b.start, b.end) : -1e9;
        // Without a usable height from the stock, the higher end of the move counts: from Z -5 to
        // Z -3 with an escape height of 10, the safe height is 7.
        safe = (h > -1e6 ? h : std::max(b.start[2], b.end[2])) + c_.escape_height_mm;
      }
      const double p[3] = {b.start[0], b.start[1], safe};
      write_xyz_changed(p, false, false, true);
      eob();
    }
    // X and Y travel at the safe height, and Z goes to the end only in a block of its own; joining
    // the two would make the rapid diagonal.
    write_xyz_changed(b.end, true, true, false);
    eob();
    write_xyz_changed(b.end, false, false, true);
    eob();
    last_normal_ = 0;
  } else {
    // A last escape that ends above the stock, or moves in Z alone, goes to its end height first
    // and then over in X and Y.
    if (last_motion_ != 0) put("G00");
    last_motion_ = 0;
    write_xyz_changed(b.end, false, false, true);
    eob();
    write_xyz_changed(b.end, true, true, false);
    eob();
    last_normal_ = 0;
  }
  prev_block_line_ = b.line;
  std::copy(b.end, b.end + 3, b.start);
}

// Returns the feed chosen for the step. A step with a point that is not finite is neither logged
// nor merged, and returns its programmed feed.
int OptWriter::record_step(const OptStep& s) {
  for (double v : s.point)
    if (!std::isfinite(v)) return opt_to_int32(s.programmed_feed);
  // Normal steps are written as feed moves, the others as escapes in rapid: cutting steps when
  // opt_cut is 2, air steps when opt_aircut is 1.
  const bool normal = s.cut ? c_.opt_cut != 2 : c_.opt_aircut != 1;
  const int feed = select_feed(s, normal);
  // Logged for each step, while the NC output below merges steps.
  if (cd_) cut_record(s, feed);
  if (nc_) {
    const int motion = s.motion == 132 ? 1 : s.motion;
    const Kind kind = s.cut ? Kind::cut : Kind::air;
    const bool arc = motion == 2 || motion == 3;
    if (!have_block_) {
      // A normal block ends at the first step of a motion, at a new arc plane or at a new feed:
      // within one motion, feeds 200, 200, 150 give one block of two steps and another of one.
      // Escape steps merge across lines until a normal step follows.
      have_block_ = true;
    } else if (b_.normal != normal ||
               (normal && (s.step == 1 || (arc && s.plane != b_.plane) || feed != b_.feed))) {
      flush_block(false, s.nc_line == b_.line && s.step > 1 && (s.motion == 0 || s.motion == 1));
    } else {
      b_.kind = kind;
      std::copy(s.point, s.point + 3, b_.end);
      if (arc) std::copy(s.arc_center, s.arc_center + 3, b_.center);
      return feed;
    }
    // The start is not set here, because flush_block(), begin() or write_g92() has already left it
    // at the end of the move before.
    b_.kind = kind;
    b_.normal = normal;
    b_.line = s.nc_line;
    b_.plane = s.plane;
    b_.motion = motion;
    b_.feed = feed;
    if (arc) std::copy(s.arc_center, s.arc_center + 3, b_.center);
    std::copy(s.point, s.point + 3, b_.end);
  }
  return feed;
}

void OptWriter::cut_record(const OptStep& s, int feed) {
  if (c_.cut_data < 3) {
    const std::string head = s.motion == 132 ? text_printf("N%d(%04d)NURBSX%fY%fZ%f", s.nc_line, s.step,
                                                           s.point[0], s.point[1], s.point[2])
                                             : text_printf("N%d(%04d)G%02dX%fY%fZ%f", s.nc_line, s.step,
                                                           s.motion, s.point[0], s.point[1], s.point[2]);
    static const char kKind[4] = {'A', 'V', 'U', 'D'};
    std::string tail = s.dir_class >= 0 && s.dir_class <= 3
                           ? text_printf("F%d(%c%fF%d)\n", opt_to_int32(s.programmed_feed),
                                         kKind[s.dir_class], s.cut_value, feed)
                           : std::string("(N)\n");
    std::fputs((head + tail).c_str(), cd_);
    return;
  }
  // The binary stream opens with the base position as three floats, against which the first record
  // is compared. Writing it this late lets write_g92() still move the base.
  if (header_pending_) {
    header_pending_ = false;
    for (float v : prev_xyz_) put_le<float>(cd_, v);
  }
  const auto pocket = static_cast<std::int16_t>(std::clamp(s.pocket, -32768, 32767));
  const std::int32_t line = s.nc_line;
  const auto motion = static_cast<std::uint8_t>(s.motion >= 0 && s.motion <= 255 ? s.motion : 255);
  // Compared as floats, the precision that is stored, so a difference lost in the file does not
  // set a flag.
  float xyz[3];
  for (int a = 0; a < 3; ++a) xyz[a] = static_cast<float>(s.point[a]);
  const std::int32_t prog = opt_to_int32(s.programmed_feed);
  // Direction class -1 (nothing cut) is stored as 255 explicitly.
  const std::uint8_t kind =
      s.dir_class >= 0 && s.dir_class <= 3 ? static_cast<std::uint8_t>(s.dir_class) : 255;
  const double load_d = c_.torque ? s.torque_value : s.cut_value;
  // A NaN would differ from itself and be written in every record, so a load that is not finite
  // becomes 0.
  const float load = std::isfinite(load_d) ? static_cast<float>(load_d) : 0.0f;
  // The flag bits name the fields that follow; a field equal to the one in the previous record is
  // left out. If only X and the chosen feed change, f1 is 8 and f2 is 2, and the record takes 2 +
  // 4 + 4 = 10 bytes.
  std::uint8_t f1 = 0, f2 = 0;
  if (pocket != prev_pocket_) f1 |= 1;
  if (line != prev_line_) f1 |= 2;
  if (motion != prev_motion_) f1 |= 4;
  if (xyz[0] != prev_xyz_[0]) f1 |= 8;
  if (xyz[1] != prev_xyz_[1]) f1 |= 16;
  if (xyz[2] != prev_xyz_[2]) f1 |= 32;
  if (prog != prev_feed_) f1 |= 64;
  if (kind != prev_kind_) f1 |= 128;
  if (load != prev_load_) f2 |= 1;
  if (feed != prev_opt_feed_) f2 |= 2;
  put_le(cd_, f1);
  put_le(cd_, f2);
  // The fields carry no tags, so their order must stay that of the flag bits, f1 first and then
  // f2.
  if (f1 & 1) put_le(cd_, pocket);
  if (f1 & 2) put_le(cd_, line);
  if (f1 & 4) put_le(cd_, motion);
  for (int a = 0; a < 3; ++a)
    if (f1 & (8 << a)) put_le<float>(cd_, xyz[a]);
  if (f1 & 64) put_le(cd_, prog);
  if (f1 & 128) put_le(cd_, kind);
  if (f2 & 1) put_le<float>(cd_, load);
  if (f2 & 2) put_le(cd_, static_cast<std::int32_t>(feed));
  prev_pocket_ = pocket;
  prev_line_ = line;
  prev_motion_ = motion;
  std::copy(xyz, xyz + 3, prev_xyz_);
  prev_feed_ = prog;
  prev_kind_ = kind;
  prev_load_ = load;
  prev_opt_feed_ = feed;
}

// Sets a new position without a move. It overwrites both ends of the collected block, so a pending
// block has to be flushed first.
void OptWriter::write_g92(const double p[3]) {
  if (nc_) {
    put("G92");
    const double x = c_.lathe ? 2.0 * p[0] : p[0];
    write_word("X", x);
    write_word("Y", p[1]);
    write_word("Z", p[2]);
    eob();
    // All three words were written whatever last_ held, so it takes over the new position. An axis
    // out of range becomes unknown, and its next word is written in any case.
    for (int a = 0; a < 3; ++a) {
      long long v = 0;
      known_[a] = opt_to_increments(p[a], c_.unit, &v);
      if (known_[a]) last_[a] = v;
    }
  }
  if (cd_ && c_.cut_data < 3) {
    std::fputs(text_printf("G92X%fY%fZ%f\n", p[0], p[1], p[2]).c_str(), cd_);
  } else if (cd_ && header_pending_) {
    // Once records are written the base stays: every later record is a delta against the record before
    // it, so that a reader gets the same points back.
    for (int a = 0; a < 3; ++a) prev_xyz_[a] = static_cast<float>(p[a]);
  }
  std::copy(p, p + 3, b_.start);
  std::copy(p, p + 3, b_.end);
}

// Writes the pending block and forgets the feed and motion, so the next block states both again.
// The known axis positions and the plane are kept.
void OptWriter::flush_and_reset() {
  flush_block(true);
  have_block_ = false;
  b_.kind = Kind::none;
  last_f_ = -1;
  last_motion_ = -1;
  last_normal_ = -1;
}

// Goes straight to the file, ahead of a block still being collected; the caller flushes first
// where the order matters.
void OptWriter::write_words(const std::string& words) {
  put(words);
  eob();
}

void OptWriter::cut_data_tool(int pocket) {
  // Only the text form needs this line, as binary records carry the pocket themselves.
  if (cd_ && c_.cut_data < 3) std::fputs(text_printf("T%02d\n", pocket).c_str(), cd_);
}

void OptWriter::end() {
  // Must run before the closing eor line, or the last collected move would follow it.
  flush_block(true);
  have_block_ = false;
  // Binary cut data without a record still gets its header: a reader finds a complete, empty stream.
  if (cd_ && c_.cut_data >= 3 && header_pending_) {
    header_pending_ = false;
    for (float v : prev_xyz_) put_le<float>(cd_, v);
  }
  const std::string eor = c_.eor != ' ' ? std::string(1, c_.eor) + "\n" : std::string();
  put(eor);
  if (cd_ && c_.cut_data < 3) std::fputs(eor.c_str(), cd_);
}
