// Reader of the tool definition file (".TTL") and its holder files (".ATL").

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

#include "common/def_file_io.h"
#include "common/paths.h"
#include "common/scan.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"
#include "platform/number.h"
#include "platform/text_codec.h"

namespace {

constexpr double kDegToRad = 0.0174532925199433;
// The characters at which statements() stops to try a keyword; digits, signs and separators
// between statements are jumped over.
constexpr std::string_view kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz(\n";

int line_len(std::string_view line) {
  return static_cast<int>(line.size());
}

// Holder values by the holder rules, starting at pos (the first value found by parse_float).
void read_holder_values(int kind, int pos, std::string_view line, ArborRecord& rec) {
  rec.count = 0;
  for (auto& v : rec.diameter) v = 0;
  for (auto& v : rec.length) v = 0;
  for (auto& v : rec.taper) v = 0;
  // The values 40, 20, 0, 50, 30, 1, 60 give diameters 40, 50, 60, lengths 20, 30, tapers 0, 1 and
  // a count of 2. The diameters are boundaries, so there is one more of them than steps.
  if (kind == 2) {  // ARBOR3: diameter[0], then (length, taper flag, next diameter) triples
    parse_float(pos, line, rec.diameter[0]);
    for (int i = 0; i < kArborMaxSteps; ++i) {
      float len, taper, next;
      parse_next_float(pos, line, len);
      parse_next_float(pos, line, taper);
      parse_next_float(pos, line, next);
      // Both must be zero to end the list: a step of zero length with a new diameter is a shoulder
      // and is kept.
      if (len == 0 && next == 0) break;
      rec.length[i] = len;
      // Converting a float outside the int range is undefined in C++, so the flag is limited
      // before the cast.
      rec.taper[i] = static_cast<int>(std::clamp(taper, -1e6f, 1e6f));
      rec.diameter[i + 1] = next;
      rec.count = i + 1;
    }
    return;
  }
  // Length of the pair before the current one. For ARBOR2 the values 50, 10, 60, 0, 0 store two
  // pairs: the second has no length, so the zero diameter after it ends the list.
  float prev_len = 1;
  for (int i = 0; i < kArborMaxSteps; ++i) {
    float d, len;
    if (i == 0) {
      parse_float(pos, line, d);
    } else {
      parse_next_float(pos, line, d);
    }
    // ARBOR ends at a zero diameter; ARBOR2 lists boundary diameters and ends at a zero diameter after a
    // pair without length (an empty list ends at once).
    if (d == 0 && (kind == 0 || prev_len == 0 || i == 0)) break;
    parse_next_float(pos, line, len);
    rec.diameter[i] = d;
    rec.length[i] = len;
    rec.count = i + 1;
    prev_len = len;
  }
}

// The holder keyword at pos: kind 0..2 with its advance, or -1.
int holder_keyword(std::string_view line, int pos, int& advance) {
  // The numbered keywords are tried before plain ARBOR, which is a prefix of both. Each advance is
  // the keyword length plus one separator character.
  if (parse_keyword_at(line, pos, "ARBOR3")) {
    advance = 7;
    return 2;
  }
  if (parse_keyword_at(line, pos, "ARBOR2")) {
    advance = 7;
    return 1;
  }
  if (parse_keyword_at(line, pos, "ARBOR")) {
    advance = 6;
    return 0;
  }
  return -1;
}

// The rest of the line after blanks, tabs, "=" and full-width blanks, without its line end and trailing
// blanks.
std::string rest_of_line_name(std::string_view line, int pos) {
  // A position at or past the line end yields an empty name. The carriage return of a DOS line end
  // is trimmed together with the blanks, so it can't end up in a file name.
  parse_skip_blanks_wide(pos, line);
  std::string_view rest = pos < line_len(line) ? line.substr(pos) : std::string_view{};
  const auto nl = rest.find('\n');
  if (nl != std::string_view::npos) rest = rest.substr(0, nl);
  while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t' || rest.back() == '\r'))
    rest.remove_suffix(1);
  return std::string(rest);
}

double tan_deg(double deg) {
  // The exact 1 at 45 degrees keeps rounding noise out of the derived diameters.
  return deg == 45.0 ? 1.0 : std::tan(deg * kDegToRad);
}

// D of a taper ball from its ball radius and side angle.
float taper_ball_diameter(double r, double side_deg) {
  // Equals 2r(1/cos s - tan s), the width at tip height of the side line tangent to the ball. R 5
  // gives 10 at 0 degrees and 4.142 at 45 degrees.
  const double s = side_deg * kDegToRad;
  return float(2.0 * r * (std::cos(s) + std::sin(s) * tan_deg(side_deg) - tan_deg(side_deg)));
}

// The reader's state across the lines of one tool file.
struct TtlReader {
  ToolTables& t = g_tool_tables;
  // Kept by reference, so the options must outlive the reader.
  const TtlReadOptions& opt;
  int pocket = 0;            // the pocket the statements write (after the first MAGAZINE)
  bool in_magazine = false;  // a MAGAZINE line was read
  bool stop = false;         // the reading of the file ends
  std::string folder;        // the tool file's folder

  explicit TtlReader(const TtlReadOptions& o) : opt(o) {}

  // Tells only what has been read so far: a holder or length given before the scriber's shape
  // statement passes this test, and apply_base_point removes it after the last line.
  bool is_scriber() const { return t.tools[pocket].type == kToolScriber; }

  void read_name(int& pos, std::string_view line, std::string& name) {
    std::string raw;
    parse_quoted_name(pos, line, raw);
    name = raw.empty() ? std::string() : text_to_utf8(raw);
  }

  // A shape statement at pos; returns false when none matches. pos ends after the statement's values.
  bool shape_statement(std::string_view line, int& pos) {
    ToolRecord& tr = t.tools[pocket];
    const bool defined = tr.defined;
    // Resets the cutter so that no value of an earlier shape statement survives, but keeps the
    // defined flag that the MAGAZINE line set. Each branch calls it before it parses into tr.
    auto fresh = [&](int type) {
      tr = ToolRecord{};
      tr.defined = defined;
      tr.type = type;
    };
    if (parse_keyword_at(line, pos, "CUTTER")) {
      pos += 6;
      fresh(0);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, tr.e_width);
      parse_next_float(pos, line, tr.f_height);
      parse_next_float(pos, line, tr.bottom_angle);
      // The value after ";" is looked for only with a positive angle; otherwise it stays 0, which
      // also skips the clamp below for the side value.
      if (tr.bottom_angle > 0) parse_semicolon_float(pos, line, tr.bottom_value);
      parse_next_float(pos, line, tr.side_angle);
      if (tr.side_angle > 0) parse_semicolon_float(pos, line, tr.side_value);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      if (tr.side_value > 0) {
        tool_clamp_taper_length(tr.diameter, tr.corner_r, tr.bottom_angle, tr.side_angle, tr.flute_length,
                                tr.side_value);
      }
      // The statement names no shape, so the type is worked out from the numbers. Without angles,
      // D 10 becomes a ball with R 5, a flat with R 0 and a bull nose with R 2. A taper ball must
      // also match the diameter its R and side angle imply to within 0.00001; what fits no case is
      // a pointed cutter.
      const float d = tr.diameter, r = tr.corner_r;
      const bool no_angles = tr.bottom_angle == 0 && tr.side_angle == 0;
      if (2 * r == d && no_angles) {
        tr.type = kToolBall;
      } else if (d > 0 && r == 0 && no_angles) {
        tr.type = kToolFlat;
      } else if (d > 0 && r > 0 && no_angles) {
        tr.type = kToolBull;
      } else if (r > 0 && r == tr.f_height && tr.e_width == 0 && tr.bottom_angle == 0 && tr.side_angle > 0 &&
                 std::fabs(d - taper_ball_diameter(r, tr.side_angle)) < 0.00001) {
        tr.type = kToolTaperBall;
      } else {
        tr.type = kToolPointed;
      }
      return true;
    }
    if (parse_keyword_at(line, pos, "DRILL")) {
      pos += 5;
      fresh(kToolPointed);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.bottom_angle);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      // A drill has no corner radius, so E spans the full half diameter.
      tr.e_width = tr.diameter / 2;
      tr.f_height = 0;  // the side angle is 0 for a drill; never taken from an earlier statement
      if (tr.name.empty()) tr.name = opt.english ? "Drill" : "ドリル";
      return true;
    }
    if (parse_keyword_at(line, pos, "BALL")) {
      pos += 4;
      fresh(kToolBall);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      // For a ball R and F are both half the diameter, and E stays 0: D 10 gives R 5, F 5.
      tr.corner_r = tr.f_height = tr.diameter / 2;
      return true;
    }
    if (parse_keyword_at(line, pos, "FLAT")) {
      pos += 4;
      fresh(kToolFlat);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      // A flat tool whose name starts with KEGAKI, in capitals, counts as a scriber and so loses
      // its length and holder.
      if (tr.name.rfind("KEGAKI", 0) == 0) tr.type = kToolScriber;
      return true;
    }
    if (parse_keyword_at(line, pos, "BULL")) {
      pos += 4;
      fresh(kToolFlat);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      // The sign of R picks the shape. D 20 with R 3 gives a bull nose with E 7 and F 3; R -3
      // gives a pointed type with F 3, E 0 and the negative R kept to mark the concave corner. R 0
      // leaves the flat type set above.
      if (tr.corner_r > 0) {
        tr.type = kToolBull;
        tr.e_width = tr.diameter / 2 - tr.corner_r;
        tr.f_height = tr.corner_r;
      } else if (tr.corner_r < 0) {
        tr.type = kToolPointed;
        tr.f_height = -tr.corner_r;
      }
      return true;
    }
    if (parse_keyword_at(line, pos, "KEGAKI")) {
      pos += 6;
      fresh(kToolScriber);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      return true;
    }
    if (parse_keyword_at(line, pos, "TAPERBALL")) {
      pos += 9;
      fresh(kToolTaperBall);
      // The first value is the ball radius, not a diameter; D is derived from it and the side
      // angle once both are read. The clamp needs that D, so it has to come after.
      parse_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, tr.side_angle);
      if (tr.side_angle > 0) parse_semicolon_float(pos, line, tr.side_value);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      tr.diameter = taper_ball_diameter(tr.corner_r, tr.side_angle);
      if (tr.side_value > 0) {
        tool_clamp_taper_length(tr.diameter, tr.corner_r, 0, tr.side_angle, tr.flute_length, tr.side_value);
      }
      return true;
    }
    if (parse_keyword_at(line, pos, "VERTICAL")) {
      pos += 8;
      fresh(kToolVertical);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.x3);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      return true;
    }
    // Tried before OVAL, which is a prefix of it. Both list F before E, and only this one carries
    // a corner radius.
    if (parse_keyword_at(line, pos, "OVALR")) {
      pos += 5;
      fresh(kToolOval);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.f_height);
      parse_next_float(pos, line, tr.e_width);
      parse_next_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      return true;
    }
    if (parse_keyword_at(line, pos, "OVAL")) {
      pos += 4;
      fresh(kToolOval);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.f_height);
      parse_next_float(pos, line, tr.e_width);
      parse_next_float(pos, line, tr.flute_length);
      read_name(pos, line, tr.name);
      return true;
    }
    if (parse_keyword_at(line, pos, "T-THROW")) {
      pos += 7;
      fresh(kToolFlat);
      // These two values are read only to move pos on to the name.
      float unused;
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.flute_length);
      parse_next_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, unused);
      parse_next_float(pos, line, unused);
      read_name(pos, line, tr.name);
      // The flutes must reach at least to the top of the corner arc, so a shorter H is raised to
      // R.
      if (tr.flute_length < tr.corner_r) tr.flute_length = tr.corner_r;
      tr.e_width = tr.diameter / 2 - tr.corner_r;
      tr.f_height = tr.corner_r;
      // With D 20, R 0 is a flat, R 10 a ball and R 3 a bull nose with E 7.
      tr.type = tr.corner_r == 0 ? kToolFlat : (2 * tr.corner_r == tr.diameter ? kToolBall : kToolBull);
      return true;
    }
    if (parse_keyword_at(line, pos, "RADIUS")) {
      pos += 6;
      fresh(kToolRadius);
      parse_float(pos, line, tr.diameter);
      parse_next_float(pos, line, tr.corner_r);
      parse_next_float(pos, line, tr.f_height);
      read_name(pos, line, tr.name);
      // The statement has no E or H. E comes from D, R and F, and the flute length is taken as R.
      tr.e_width = float(tool_radius_offset(tr.diameter, tr.corner_r, tr.f_height));
      tr.flute_length = tr.corner_r;
      return true;
    }
    return false;
  }

  // Limits after the keyword: one value for all classes, or four values by class; "%" marks percentages.
  void read_limits(std::string_view line, int& pos, ToolLimitRecord& lim) {
    // Percentages are shares of this diameter's circle, so the shape statement must come before
    // the limit. At D 10, 30 percent becomes 23.56 mm^2; while the diameter is still 0 the result
    // is 0.
    const float d = t.tools[pocket].diameter;
    float v;
    parse_float(pos, line, v);
    const std::string_view rest = pos < line_len(line) ? line.substr(pos) : std::string_view{};
    // A comma in the rest of the line is what tells four values from one. With a single value, the
    // percent sign is searched for in that same rest.
    if (rest.find(',') == std::string_view::npos) {
      if (rest.find('%') != std::string_view::npos) tool_percent_of_area(v, d);
      for (auto& l : lim.limit) l = v;
      return;
    }
    for (int c = 0; c < kLimitClasses; ++c) {
      // The value of class 0 was already read above, before the form was known.
      if (c > 0) parse_next_float(pos, line, v);
      const std::string_view here = pos < line_len(line) ? line.substr(pos) : std::string_view{};
      // Percent signs are judged value by value, so a line may mix percentages and mm^2. The last
      // class has no value after it, and its sign is searched for in all that remains.
      const bool percent =
          c < kLimitClasses - 1 ? parse_has_percent(here) == 1 : here.find('%') != std::string_view::npos;
      if (percent) tool_percent_of_area(v, d);
      lim.limit[c] = v;
    }
  }

  void read_optf(std::string_view line, int& pos) {
    // Without a kind letter the table is the default one.
    int kind = 0;
    if (pos < line_len(line)) {
      switch (line[pos]) {
        case 'V':
        case 'v':
          kind = 1;
          break;
        case 'U':
        case 'u':
          kind = 2;
          break;
        case 'D':
        case 'd':
          kind = 3;
          break;
        default:
          break;
      }
    }
    OptFeedTable& o = t.optf[pocket];
    o.defined[kind] = 1;
    o.count[kind] = 0;
    for (auto& f : o.feed[kind]) f = 0;
    for (auto& th : o.threshold[kind]) th = 0;
    // Feeds and thresholds alternate, starting with a feed. The values 500, 10, 300, 20, 200 give
    // feeds 500, 300, 200, thresholds 10, 20 and a count of 2.
    parse_float(pos, line, o.feed[kind][0]);
    for (int j = 0; j < kOptFeedMaxFeeds - 1; ++j) {
      float th, feed;
      parse_next_float(pos, line, th);
      // A zero threshold or feed ends the table. The count rises only once both halves of a pair
      // are in, so a threshold left without a feed is stored but not counted.
      if (th == 0) break;
      o.threshold[kind][j] = th;
      parse_next_float(pos, line, feed);
      if (feed == 0) break;
      o.feed[kind][j + 1] = feed;
      o.count[kind] = j + 1;
    }
  }

  // A holder statement for the pocket (or, before the first MAGAZINE, the default holder).
  void inline_holder(int kind, int advance, std::string_view line, int& pos) {
    ArborRecord& rec = in_magazine ? t.arbors[pocket] : t.default_arbor;
    pos += advance;
    read_holder_values(kind, pos, line, rec);
    rec.kind = kind;
    // A scriber in a pocket gets no holder; its values are still parsed but not marked as defined.
    if (!in_magazine || !is_scriber()) rec.defined = 1;
    pos = line_len(line);  // the holder values run to the line end
  }

  void atl_statement(std::string_view line, int& pos) {
    // The file name takes the rest of the line, so no other statement can follow ATL on it.
    const std::string name = rest_of_line_name(line, pos + 3);
    pos = line_len(line);
    if (!in_magazine) {
      t.default_atl_name = name;
      // Only the default holder file is stamped; the call for a pocket's own file passes null.
      arbor_read_file(name, t.default_arbor, &g_def_file_stamps.atl);
      return;
    }
    ArborRecord& rec = t.arbors[pocket];
    // The record is emptied before the file is opened, so a pocket whose file can't be read ends
    // up with no holder, not with the inherited default.
    arbor_read_file(name, rec, nullptr);
    if (is_scriber()) rec.defined = 0;
  }

  // Any other statement at pos; returns 1 when one matched, 0 when none, -1 when the line ends ("NAME=").
  int other_statement(std::string_view line, int& pos) {
    ToolLengthRecord& len = t.lengths[pocket];
    // Parses one value into each listed slot and zeroes the other slots. The fourth value of
    // LENGTH2 goes to slot 5, the same slot as the sixth of LENGTH3: 60, 8, 20, 12 gives l[0] 60,
    // l[1] 8, l[2] 20, l[5] 12. For a scriber the values are read but the type is not set.
    auto lengths = [&](int type, int advance, std::initializer_list<int> slots) {
      pos += advance;
      for (auto& l : len.l) l = 0;
      bool first = true;
      for (int s : slots) {
        if (first) {
          parse_float(pos, line, len.l[s]);
        } else {
          parse_next_float(pos, line, len.l[s]);
        }
        first = false;
      }
      if (!is_scriber()) len.type = type;
    };
    // Longer keywords come first because each shorter one is a prefix of them; tried the other way
    // round, LENGTH would take the digit of LENGTH2 for part of its value.
    if (parse_keyword_at(line, pos, "LENGTH2A")) return lengths(2, 8, {0, 1, 2, 5}), 1;
    if (parse_keyword_at(line, pos, "LENGTH2")) return lengths(2, 7, {0, 1, 2, 5}), 1;
    if (parse_keyword_at(line, pos, "LENGTH3A")) return lengths(3, 8, {0, 1, 2, 3, 4, 5}), 1;
    if (parse_keyword_at(line, pos, "LENGTH3")) return lengths(3, 7, {0, 1, 2, 3, 4, 5}), 1;
    if (parse_keyword_at(line, pos, "LENGTH")) return lengths(1, 6, {0}), 1;
    int advance = 0;
    const int kind = holder_keyword(line, pos, advance);
    if (kind >= 0) return inline_holder(kind, advance, line, pos), 1;
    if (parse_keyword_at(line, pos, "ATL")) return atl_statement(line, pos), 1;
    if (parse_keyword_at(line, pos, "SHIFT")) {
      pos += 6;
      parse_float(pos, line, t.shift[pocket]);
      return 1;
    }
    if (parse_keyword_at(line, pos, "PEN")) {
      pos += 4;
      float v;
      parse_float(pos, line, v);
      // The range is checked on the truncated double, before the cast to int: 0.9 gives 0, 6.9
      // gives 6 and 12 gives 7.
      const double tv = std::trunc(double(v));
      t.pen[pocket] = tv < 1 ? 0 : (tv > 6 ? 7 : int(tv));
      return 1;
    }
    // LIMITS is tried first, as LIMIT is its prefix. A P directly after the keyword adds 10 to the
    // type, so LIMITSP gives 12.
    const bool limits = parse_keyword_at(line, pos, "LIMITS");
    if (limits || parse_keyword_at(line, pos, "LIMIT")) {
      const int kw = limits ? 6 : 5;
      const bool p = pos + kw < line_len(line) && (line[pos + kw] == 'P' || line[pos + kw] == 'p');
      ToolLimitRecord& lim = t.limits[pocket];
      lim.type = (limits ? 2 : 1) + (p ? 10 : 0);
      pos += kw + (p ? 1 : 0);
      read_limits(line, pos, lim);
      return 1;
    }
    if (parse_keyword_at(line, pos, "OPT-F")) {
      pos += 6;
      read_optf(line, pos);
      return 1;
    }
    // What follows is free text that could contain keywords, so the scan of this line ends here.
    if (parse_keyword_at(line, pos, "NAME=")) return -1;
    return 0;
  }

  // The statements of a line from pos on.
  void statements(std::string_view line, int pos) {
    // At most one shape statement counts per line; after it, words such as BALL are tested only as
    // other statements. A later line of the same pocket may replace the shape.
    bool shape_found = false;
    const int n = line_len(line);
    while (pos < n) {
      int r = 0;
      // When a statement matches, pos already stands behind its values. When none does, one
      // character is skipped and the scan goes on at the next letter, so an unknown word is tried
      // again from each of its letters.
      if (!shape_found && shape_statement(line, pos)) {
        shape_found = true;
        r = 1;
      } else {
        r = other_statement(line, pos);
        if (r < 0) return;
      }
      if (r == 0) ++pos;
      const auto next = line.find_first_of(kLetters, pos < n ? pos : n);
      // The last character, usually the newline, is too short to start a statement, so the scan
      // ends there.
      if (next == std::string_view::npos || int(next) >= n - 1) return;
      pos = int(next);
    }
  }

  void magazine_line(std::string_view line) {
    const int p = num_atoi(line.substr(8));
    // A pocket number outside 1..max_magazine ends the reading of the whole file, not just of this
    // pocket. The check also guards the table accesses below.
    if (p < 1 || p > t.max_magazine) {
      stop = true;
      return;
    }
    in_magazine = true;
    pocket = p;
    if (p > t.max_pocket) t.max_pocket = p;
    t.tools[p].defined = 1;
    t.lengths[p].type = 0;
    // Each pocket starts with a copy of the default holder, so the default must precede the first
    // MAGAZINE line; the pocket's own ARBOR or ATL then overwrites only its copy.
    t.arbors[p] = t.default_arbor.defined ? t.default_arbor : ArborRecord{};
    t.shift[p] = 0;
    t.pen[p] = 0;
    for (int k = 0; k < kOptFeedKinds; ++k) t.optf[p].defined[k] = 0;
    // Index 10 lies past the keyword, one separator and one digit. In "MAGAZINE 12 BALL 10" it is
    // the second digit, which the scan skips on its way to BALL.
    if (line_len(line) > 10) statements(line, 10);
  }

  void line(std::string_view line) {
    if (line.empty()) return;
    if (line[0] == '#') return;
    if (line[0] == 'I') {
      float v;
      int pos = 0;
      parse_float(pos, line, v);
      const double p = std::trunc(double(v));
      if (p >= 0 && p <= t.max_magazine) t.cur_pocket = int(p);
      return;
    }
    if (parse_keyword_at(line, 0, "MAGAZINE")) return magazine_line(line);
    // Before the first MAGAZINE there is no pocket to write to, so only holder statements in the
    // first column are taken, as the default.
    if (!in_magazine) {
      int advance = 0;
      const int kind = holder_keyword(line, 0, advance);
      int pos = 0;
      if (kind >= 0) {
        inline_holder(kind, advance, line, pos);
      } else if (parse_keyword_at(line, 0, "ATL")) {
        atl_statement(line, pos);
      }
      return;
    }
    int pos = 0;
    parse_skip_blanks(pos, line);
    statements(line, pos);
  }
};

// The reference-point shift of every defined pocket by "TOOL BASE POINT".
void apply_base_point() {
  ToolTables& t = g_tool_tables;
  for (int p = 0; p <= t.max_magazine; ++p) {
    ToolRecord& tr = t.tools[p];
    // These two steps depend on each other: a scriber loses its length, and a pocket without a
    // length then loses its holder. They run after the whole file is read, so the order of a
    // pocket's statements doesn't matter.
    if (tr.type == kToolScriber) t.lengths[p].type = 0;
    if (t.lengths[p].type == 0) t.arbors[p].defined = 0;
    if (!tr.defined) continue;  // an undefined pocket has no profile to measure
    // The offset is added to the SHIFT read from the file, so this must run once per read. With
    // SHIFT 2, a ball of R 5 ends at 7 in case 1.
    switch (g_settings.tool_base_point) {
      case 1:
        if (tr.type == kToolBall || tr.type == kToolTaperBall) t.shift[p] += tr.corner_r;
        break;
      case 2:
        // The corner centre exists only in the derived profile, so the pocket is made current for
        // a moment. Pitch 0 keeps the clearance out, and the caller selects the real current
        // pocket afterwards.
        tool_select(p, 0, 0.0);
        t.shift[p] += float(g_tool_profile.corner_centre_height);
        break;
      case 3:
        if (tr.bottom_angle == 0) t.shift[p] += tr.corner_r;
        break;
      case 4:
        t.shift[p] += t.lengths[p].l[0];
        break;
      case 5:
        tool_select(p, 0, 0.0);
        // The top is L0 plus all step lengths: L0 60 with steps of 20 and 30 adds 110.
        t.shift[p] += float(g_tool_profile.holder_top);
        break;
      default:
        break;
    }
  }
}

}  // namespace

bool arbor_read_file(const std::string& name, ArborRecord& record, DefFileStamp* stamp) {
  // Cleared before the file is opened, so every early return leaves an undefined holder. kind
  // keeps its old value until a holder line is found.
  record.defined = 0;
  record.count = 0;
  for (auto& v : record.diameter) v = 0;
  for (auto& v : record.length) v = 0;
  for (auto& v : record.taper) v = 0;
  // Relative names are resolved against ttl_path, which ttl_read_file therefore sets before it
  // reads any line.
  const std::string path = def_resolve_relative(name, path_dir_part(g_tool_tables.ttl_path));
  if (stamp) {
    g_tool_tables.default_atl_path = path;
    def_stamp_take(path, *stamp);
  }
  std::FILE* f = def_open_read(path);
  if (stamp) stamp->status = f ? 1 : -1;
  if (!f) return false;
  std::string line;
  bool first = true;
  while (read_text_line(f, line)) {
    std::string_view l = line;
    if (first) def_skip_bom(l);
    first = false;
    if (l.empty() || l[0] == '#') continue;
    int advance = 0;
    const int kind = holder_keyword(l, 0, advance);
    // Lines before the first holder statement are skipped, and nothing after it is read.
    if (kind < 0) continue;
    read_holder_values(kind, advance, l, record);
    record.kind = kind;
    record.defined = 1;
    break;
  }
  std::fclose(f);
  // True means only that the file opened; whether it held a holder is told by record.defined.
  return true;
}

void ttl_read_file(const std::string& path, const TtlReadOptions& options) {
  ToolTables& t = g_tool_tables;
  if (t.tools.empty()) tool_tables_alloc(200);
  // The tables are cleared before the file is opened, so a missing file leaves no old tools
  // behind. The clear hook follows at once and sees the empty tables.
  tool_tables_clear();
  if (g_ttl_clear_hook) g_ttl_clear_hook();
  g_def_file_stamps.atl.status = 0;
  t.max_pocket = 11;
  t.cur_pocket = 1;
  t.ttl_path = path;
  t.default_atl_name.clear();
  t.default_atl_path.clear();

  DefFileStamp& stamp = g_def_file_stamps.ttl;
  def_stamp_take(path, stamp);
  std::FILE* f = def_open_read(path);
  if (!f) {
    stamp.status = -1;
    // This path selects no tool and does not call the read hook; only the clear hook has run.
    return;
  }
  stamp.status = 1;
  t.default_arbor = ArborRecord{};

  TtlReader reader(options);
  std::string line;
  bool first = true;
  // stop is tested first, so no further line is read after a bad pocket number.
  while (!reader.stop && read_text_line(f, line)) {
    std::string_view l = line;
    if (first) def_skip_bom(l);
    first = false;
    reader.line(l);
  }
  std::fclose(f);
  // Needs the final shapes, lengths and holders, and may change the current tool, so it stands
  // between the last line and the selection below.
  apply_base_point();

  if (tool_pocket_valid(options.initial_pocket) && options.initial_pocket > 0)
    t.cur_pocket = options.initial_pocket;
  // The first selection rebuilds the display from the profile without clearance; the second,
  // without a redraw, leaves the profile widened for the workpiece pitch.
  tool_select(t.cur_pocket, 1, 0.0);
  tool_select(t.cur_pocket, 0, options.work_pitch);
  t.pocket0_runtime = 0;
  // Called last, when the tables, the current pocket and its profile are all in place.
  if (g_ttl_read_hook) g_ttl_read_hook();
}
