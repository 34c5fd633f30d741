// deftables: reads a settings file with its tool, controller and machine definition files and prints the
// tables that were read, so that a user can see what the simulator takes from them.
//
//   deftables [settings file]     (default "morvex.ini"; a missing file gives the default settings)

#include <cstdio>
#include <string>

#include <sys/stat.h>

#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "common/machine_def.h"
#include "common/paths.h"
#include "common/settings.h"
#include "common/tool_profile.h"
#include "common/tool_tables.h"

namespace {

// A status with no case of its own, such as 0, comes out as "-", so an untouched stamp can be told
// from a file that was looked for and not found.
const char* status_text(int status) {
  switch (status) {
    case 1:
      return "read";
    case -1:
      return "not found";
    default:
      return "-";
  }
}

// A type without a case prints as "?", so the tool's row still appears with its raw dimensions.
const char* type_text(int type) {
  switch (type) {
    case kToolPointed:
      return "pointed";
    case kToolBall:
      return "ball";
    case kToolFlat:
      return "flat";
    case kToolBull:
      return "bull nose";
    case kToolTaperBall:
      return "taper ball";
    case kToolVertical:
      return "vertical";
    case kToolOval:
      return "oval";
    case kToolRadius:
      return "radius";
    case kToolScriber:
      return "scriber";
    default:
      return "?";
  }
}

// Prints one holder on one line, in one of two layouts. Kind 2 is a chain in which count lengths
// lie between count + 1 diameters; the other kinds pair each length with one diameter.
void print_holder(const char* label, const ArborRecord& a) {
  static const char* kinds[] = {"ARBOR", "ARBOR2", "ARBOR3"};
  // A kind outside 0 to 2 falls back to entry 0, which keeps the index inside the three names.
  std::printf("  %s %s", label, kinds[a.kind >= 0 && a.kind <= 2 ? a.kind : 0]);
  if (a.kind == 2) {
    std::printf(" %g", a.diameter[0]);
    // Each step adds a length and the diameter at its far end. With diameters 40, 50, 63, lengths
    // 20, 30 and only the second step tapered, the line ends in "40, 20 50, 30 taper 63".
    for (int i = 0; i < a.count; ++i)
      std::printf(", %g%s %g", a.length[i], a.taper[i] ? " taper" : "", a.diameter[i + 1]);
  } else {
    // The comma goes before every pair but the first: "D40 x 20, D50 x 30".
    for (int i = 0; i < a.count; ++i) std::printf("%s D%g x %g", i ? "," : "", a.diameter[i], a.length[i]);
  }
  std::printf("\n");
}

// Prints from the global tables and file stamps, so ttl_read_file must have run before.
void print_tools() {
  const ToolTables& t = g_tool_tables;
  std::printf("Tool file: %s (%s)\n", g_settings.ttl_path.c_str(), status_text(g_def_file_stamps.ttl.status));
  if (!t.default_atl_name.empty()) {
    std::printf("Default holder file: %s (%s)\n", t.default_atl_path.c_str(),
                status_text(g_def_file_stamps.atl.status));
  }
  std::printf("Pockets: %d, largest read %d, current %d\n", t.max_magazine, t.max_pocket, t.cur_pocket);
  // Pocket numbers run up to and including max_magazine, so 20 visits T0 to T20. Only the size of
  // tools bounds the index, so lengths, arbors, shift, pen, limits and optf, which share it, must
  // be at least as long.
  for (int p = 0; p <= t.max_magazine && p < int(t.tools.size()); ++p) {
    const ToolRecord& r = t.tools[p];
    if (!r.defined) continue;
    std::printf("T%d %s \"%s\": D %g R %g E %g F %g bottom %g;%g side %g;%g X3 %g H %g\n", p,
                type_text(r.type), r.name.c_str(), r.diameter, r.corner_r, r.e_width, r.f_height,
                r.bottom_angle, r.bottom_value, r.side_angle, r.side_value, r.x3, r.flute_length);
    const ToolLengthRecord& l = t.lengths[p];
    // Type 0 means that the pocket has no such record; the same test guards LIMIT below.
    if (l.type) {
      std::printf("  LENGTH type %d: %g %g %g %g %g %g\n", l.type, l.l[0], l.l[1], l.l[2], l.l[3], l.l[4],
                  l.l[5]);
    }
    if (t.arbors[p].defined) print_holder("holder", t.arbors[p]);
    std::printf("  SHIFT %g PEN %d\n", t.shift[p], t.pen[p]);
    const ToolLimitRecord& lim = t.limits[p];
    if (lim.type) {
      std::printf("  LIMIT type %d: %g %g %g %g\n", lim.type, lim.limit[0], lim.limit[1], lim.limit[2],
                  lim.limit[3]);
    }
    // Indexed by the feed kind; the table has four names, so kOptFeedKinds must not grow past 4
    // without a new entry here.
    static const char* kinds[] = {"", "V", "U", "D"};
    for (int k = 0; k < kOptFeedKinds; ++k) {
      const OptFeedTable& o = t.optf[p];
      if (!o.defined[k]) continue;
      // Kind 0 has an empty suffix and gets no extra space: "OPT-F 800" against "OPT-F V 800".
      std::printf("  OPT-F%s%s %g", kinds[k][0] ? " " : "", kinds[k], o.feed[k][0]);
      // Feeds outnumber thresholds by one, so they alternate: feeds 800 and 500 with threshold 2
      // print as "800, 2, 500".
      for (int j = 0; j < o.count[k]; ++j) std::printf(", %g, %g", o.threshold[k][j], o.feed[k][j + 1]);
      std::printf("\n");
    }
  }
}

void print_controller() {
  const ControllerDef& c = g_controller;
  std::printf("\nController file: %s (%s)\n", g_settings.ctl_path.c_str(),
              status_text(g_def_file_stamps.ctl.status));
  // The mask keeps the index within the four characters of "?ABC": 1 gives A, 3 gives C, and 0
  // gives the question mark.
  std::printf("Name \"%s\", dialect %d, unit 1/%d, decimal point %d, offset memory %c, initial plane G%d\n",
              c.name.c_str(), c.nc_dialect, c.nc_unit, c.decimal_point, "?ABC"[c.offset_memory_type & 3],
              c.initial_plane);
  std::printf("Axis letters %c%c%c (arc %c%c%c), plane codes %d %d %d\n", c.axis_letter[0], c.axis_letter[1],
              c.axis_letter[2], c.arc_letter[0], c.arc_letter[1], c.arc_letter[2], c.plane_code[0],
              c.plane_code[1], c.plane_code[2]);
  for (int n = 0; n < kOffsetCount; ++n) {
    const ToolOffsetTables& o = g_tool_offsets;
    // A number whose offset and wear are both 0 is left out, so a missing row means zeros; the H
    // rows below follow the same rule.
    if (o.d_offset[n] || o.d_wear[n]) std::printf("D%02d %g, %g\n", n, o.d_offset[n], o.d_wear[n]);
  }
  for (int n = 0; n < kOffsetCount; ++n) {
    const ToolOffsetTables& o = g_tool_offsets;
    if (o.h_offset[n] || o.h_wear[n]) std::printf("H%02d %g, %g\n", n, o.h_offset[n], o.h_wear[n]);
  }
  for (int n = 0; n < kWorkCoordCount; ++n) {
    const double* w = g_work_coords.c[n];
    // Only a row with all three coordinates at zero is skipped; one nonzero axis is enough to
    // print it.
    if (!w[0] && !w[1] && !w[2]) continue;
    if (n == 0) {
      std::printf("EXOFS");
    } else if (n <= 6) {
      // Rows 1 to 6 become G54 to G59, since n + 3 is the last digit: 1 gives 4 and 6 gives 9. Row
      // 0 is EXOFS, and from 7 on the row number itself is printed, as in WK7.
      std::printf("G5%d", n + 3);
    } else {
      std::printf("WK%d", n);
    }
    std::printf(" (%g, %g, %g)\n", w[0], w[1], w[2]);
  }
  for (int k = 0; k < 4; ++k) {
    const RefPoint& r = c.ref_points[k];
    if (r.defined) std::printf("REF-PT%d (%g, %g, %g)\n", k + 1, r.x, r.y, r.z);
  }
  for (const WaitMcode& w : c.wait_mcodes) std::printf("WAIT M%d marker \"%s\"\n", w.mcode, w.marker.c_str());
  for (const ReplacePair& r : c.replace)
    std::printf("REPLACE \"%s\" -> \"%s\"\n", r.pattern.c_str(), r.replacement.c_str());
}

void print_machine() {
  const MachineDef& m = g_machine;
  std::printf("\nMachine file: %s (%s)\n", g_settings.mtl_path.c_str(),
              status_text(g_def_file_stamps.mtl.status));
  std::printf("Name \"%s\", tool change type %d", m.name.c_str(), m.atc_type);
  if (m.t_split) std::printf(" (T split %d,%d)", m.t_split_a, m.t_split_b);
  std::printf(", %g s\n", m.tool_change_time);
  std::printf("Rapid X %g Y %g Z %g, rapid acceleration %g %g %g G\n", m.rapid[0], m.rapid[1], m.rapid[2],
              m.rapid_accel[0], m.rapid_accel[1], m.rapid_accel[2]);
  std::printf("Maximum feedrate X %g Y %g Z %g, acceleration %g %g %g G\n", m.max_feed[0], m.max_feed[1],
              m.max_feed[2], m.accel[0], m.accel[1], m.accel[2]);
  for (int i = 0; i < m.attach_count; ++i) {
    // attach_list holds ids, which index attach, while attach_selected counts positions in the
    // list from 1. With the list 3, 7 and attach_selected 2, the second line reads "Attachment 2
    // (id 7) selected:".
    const AttachmentRecord& a = m.attach[m.attach_list[i]];
    std::printf("Attachment %d (id %d)%s:", i + 1, m.attach_list[i],
                m.attach_selected == i + 1 ? " selected" : "");
    for (int b = 0; b < a.count; ++b) std::printf(" %g x %g", a.width[b], a.height[b]);
    std::printf("\n");
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2 || (argc == 2 && (std::string(argv[1]) == "-h" || std::string(argv[1]) == "--help"))) {
    std::fprintf(stderr, "usage: deftables [settings file]\n");
    return 2;
  }
  // The order matters from here on: the settings give the paths and the work pitch that the
  // definition readers take, and the printing functions read the globals those readers fill.
  paths_init(argv[0]);
  CmdlineOverrides cmd;
  if (argc == 2) cmd.settings_file = argv[1];
  cmd.no_display = true;
  ini_resolve_path(cmd.settings_file);
  ini_read_settings(cmd, 1);
  struct stat st {};
  const bool found = ::stat(g_ini_path.c_str(), &st) == 0;
  std::printf("Settings file: %s (%s)\n", g_ini_path.c_str(), found ? "read" : "not found, defaults");

  // The results of the three reads are not looked at here; each outcome shows in the status
  // printed beside the file's path, and the exit status stays 0.
  mtl_read_file(g_settings.mtl_path);
  ctl_read_file(g_settings.ctl_path);
  TtlReadOptions options;
  options.work_pitch = g_settings.work_pitch_mm;
  ttl_read_file(g_settings.ttl_path, options);

  print_tools();
  print_controller();
  print_machine();
  return 0;
}
