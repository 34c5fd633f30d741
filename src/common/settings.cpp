/*
 * Fills g_settings from the settings file by walking a static table, in which an entry gives a
 * key's section, default, conversion and target. ini_read_settings clears the old values, finds
 * the file, lets the preset hook and then the command line write their values, and reads the table
 * in order, passing over keys the command line has set. Order matters because several rules use
 * members that earlier entries filled, such as directories and check modes. Colour keys write to
 * the current display colours instead, and a no-display run has a few values forced at the end.
 */
#include "common/settings.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "common/paths.h"
#include "common/scan.h"
#include "common/tool_tables.h"
#include "platform/number.h"
#include "platform/profile.h"
#include "platform/regular_file.h"

Settings g_settings;
std::string g_ini_path;
// Called after the reset and before the command line values and the keys, so both of these can
// override what it sets. It may stay null.
void (*g_panel_preset_hook)() = nullptr;

namespace {

constexpr double kRadToDeg = 57.29577951308232;

// True when text begins with word, ignoring ASCII case (the words of a key are compared over their length).
bool starts_with_word(std::string_view text, std::string_view word) {
  // The text may go on after the word, so "NOTHING" matches "NO", and callers must test a longer
  // word before its prefix.
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char a = text[i], b = word[i];
    if (a >= 'a' && a <= 'z') a = char(a - 32);
    if (b >= 'a' && b <= 'z') b = char(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Lives for one pass over the key table. cmd is a reference, so the caller's overrides must
// outlive it.
struct ReadContext {
  const CmdlineOverrides& cmd;
  int processors;
};

// How a key's value becomes its member.
enum class Kind {
  kText,       // the value, cut to the buffer size
  kInt,        // num_atoi
  kFloat,      // num_atof
  kDouble,     // num_atof
  kScanFloat,  // the definition files' number scan
  kWord,       // the first word the value begins with gives its code
  kColor,      // color_parse into the current display colours
  kSaveInt,    // an integer key of [Save]
  kRule,       // the key's own rule
};

// Where the literal default comes from.
enum class Default { kLiteral, kCurrentDir, kExecProgram };

// Keys that the command line can set; such a key is not read when the command line gave its value.
enum class Skip {
  kNone,
  kBox,
  kBasicModel,
  kStart,
  kWorkPitch,
  kMovePitch,
  kOffset,
  kDifference,
  kPlacement
};

// Matching is by prefix and the first hit wins, so "NO_OLD" has to precede "NO" and "BINARY-OPEN"
// has to precede "BINARY" in their lists.
struct WordCode {
  const char* word;
  int code;
};

// A value that no word list uses as a code; -1 would not do, since "MINUS" stands for -1 in
// DIFFERENCE AREA.
constexpr int kKeepPreset = -99999;

// A member of Settings, as an accessor (so that members of nested structs and arrays can be named).
using IntRef = int& (*)(Settings&);
using FloatRef = float& (*)(Settings&);
using DoubleRef = double& (*)(Settings&);
using TextRef = std::string& (*)(Settings&);
using Field = std::variant<std::monostate, IntRef, FloatRef, DoubleRef, TextRef>;
// The captureless lambda converts to the accessor type that fits the member, so the compiler picks
// the float or double overload of real() and rejects a member of the wrong type. Taking a member
// expression lets difference.side and work_margin_mm[0] be named too.
#define M(member)             \
  [](Settings & s) -> auto& { \
    return s.member;          \
  }
using Rule = void (*)(std::string_view value, const ReadContext& ctx);

// read_key takes from field the alternative that kind calls for, and std::get throws when the two
// disagree, so they have to be set together; the helpers below do that. Rule and colour entries
// leave field empty because their targets are written another way.
struct KeyDef {
  const char* section = "";
  const char* key = "";
  const char* def = "";
  Kind kind = Kind::kText;
  Field field;
  std::vector<WordCode> words;  // kWord: tried in this order
  int fallback = kKeepPreset;   // kWord: the code when no word matches (kKeepPreset leaves the preset)
  int size = 256;               // value buffer in bytes
  Skip skip = Skip::kNone;
  Rule rule = nullptr;  // kRule: the conversion; other kinds: applied after the conversion
  Default def_from = Default::kLiteral;
  ColorId color = ColorId::kWork;
};

Settings& S() {
  return g_settings;
}

// --- The rules of single keys ---------------------------------------------------------------------------

void scan_doubles(std::string_view value, double* out, int n) {
  // Brackets need no handling, since the number search steps over them: "(0.0,0.0,1.0)" gives 0,
  // 0, 1. Values missing at the end become 0. n must be at least 1, as out[0] is written in any
  // case.
  int pos = 0;
  parse_double(pos, value, out[0]);
  for (int i = 1; i < n; ++i) parse_next_double(pos, value, out[i]);
}

void rule_sync_display(std::string_view, const ReadContext&) {
  // Relies on SHARE MODE having been read already; without sharing, the block count taken from the
  // file is dropped.
  if (!S().share_mode) S().sync_display_blocks = 0;
}

void rule_dmf_dir(std::string_view, const ReadContext&) {
  S().dmf_dir_as_read = S().dmf_dir;
}

void rule_initial_size(std::string_view value, const ReadContext&) {
  ini_parse_initial_size(value);
}

void rule_initial_size2(std::string_view value, const ReadContext&) {
  ini_parse_initial_size2(value);
}

void set_basic_model(const std::string& name) {
  S().basic_model = name;
  // An empty name is stored but raises no request and leaves the path as it was, which lets BASIC
  // DMF supply a model later. The path is resolved against dmf_dir, so Target_DMFdir has to be
  // read first.
  if (name.empty()) return;
  S().basic_model_request = 1;
  S().basic_model_path = path_resolve_def_file(S().dmf_dir, name);
}

void rule_basic_model(std::string_view value, const ReadContext& ctx) {
  // This key has no skip mark, so the command line name is put in here and still goes through path
  // resolution.
  set_basic_model(ctx.cmd.basic_model.empty() ? std::string(value) : ctx.cmd.basic_model);
}

void rule_basic_dmf(std::string_view value, const ReadContext&) {
  if (S().basic_model.empty()) set_basic_model(std::string(value));
}

void rule_light_vector(std::string_view value, const ReadContext&) {
  double v[3];
  scan_doubles(value, v, 3);
  const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // Written as !(len > 0) so that a NaN length is refused as well as zero.
  if (!(len > 0) || !std::isfinite(len)) return;  // no direction: the light stays on +Z
  Settings& s = S();
  for (int i = 0; i < 3; ++i) s.light_vector[i] = v[i] / len;
  const double h = std::sqrt(s.light_vector[0] * s.light_vector[0] + s.light_vector[1] * s.light_vector[1]);
  if (h != 0) {
    // acos covers 0 to 180 degrees, so a negative y is mirrored into the other half. For (0,-1,1)
    // the unit vector has h = 0.707: acos(0) gives 90, which becomes 270, and asin(0.707) gives a
    // polar angle of 45. The clamps keep rounding from pushing an argument past 1.
    s.light_azimuth_deg = std::acos(std::clamp(s.light_vector[0] / h, -1.0, 1.0)) * kRadToDeg;
    if (s.light_vector[1] < 0) s.light_azimuth_deg = 360.0 - s.light_azimuth_deg;
    s.light_polar_deg = std::asin(std::clamp(h, -1.0, 1.0)) * kRadToDeg;
  } else {
    // A vector along Z has no azimuth, and the division by h above would fail, so both angles are
    // set to 0.
    s.light_azimuth_deg = 0;
    s.light_polar_deg = 0;
  }
}

void rule_optimize_drawing(std::string_view, const ReadContext&) {
  S().optimize_drawing_return = S().optimize_drawing;
}

void rule_optimize_dots(std::string_view, const ReadContext&) {
  // The negated test also catches NaN, which a plain < 1 would let through.
  if (!(S().optimize_dots_px >= 1.0f)) S().optimize_dots_px = 1.0f;
}

void rule_target_area(std::string_view value, const ReadContext&) {
  if (starts_with_word(value, "NO")) {
    S().target_area = 0;
    return;
  }
  S().target_area = 1;
  scan_doubles(value, S().target_area_box, 6);
}

void rule_point(std::string_view value, double* out) {
  scan_doubles(value, out, 3);
}
void rule_control_point(std::string_view v, const ReadContext&) {
  rule_point(v, S().control_point);
}
void rule_specified_point_load(std::string_view v, const ReadContext&) {
  rule_point(v, S().specified_point_load);
}
void rule_specified_point_define(std::string_view v, const ReadContext&) {
  rule_point(v, S().specified_point_define);
}

// "AUTO<cells>" or a pitch; a pitch of 0 or below keeps the preset.
void rule_work_pitch(std::string_view value, const ReadContext&) {
  Settings& s = S();
  if (starts_with_word(value, "AUTO")) {
    // AUTO sets both pitches to 1.0 and records the cell count: "AUTO5000" stores 5000, while a
    // count of 0 or below becomes 20000. The 1.0 has an effect at once, since an AUTO move pitch
    // read afterwards multiplies it.
    s.work_pitch_mm = s.pitch_setting_mm = 1.0;
    s.auto_pitch = 1;
    const int cells = num_atoi(value.substr(4));
    s.auto_pitch_cells = cells > 0 ? cells : 20000;
    return;
  }
  const double p = num_atof(value);
  if (!(p > 0) || !std::isfinite(p)) return;
  s.work_pitch_mm = s.pitch_setting_mm = p;
  s.auto_pitch = 0;
}

// "AUTO<k>" (move pitch = k * work pitch) or a pitch; a pitch below the smallest move pitch keeps the preset.
void rule_move_pitch(std::string_view value, const ReadContext&) {
  Settings& s = S();
  if (starts_with_word(value, "AUTO")) {
    double k = num_atof(value.substr(4));
    if (!(k > 0) || !std::isfinite(k)) k = 1.0;
    s.auto_move_pitch = 1;
    s.auto_move_factor = k;
    // Uses the work pitch as it stands now, so PITCH(WORK) comes first in the table and a command
    // line pitch is already in place. With a work pitch of 2, "AUTO0.5" gives 1.0; a factor that
    // is not positive and finite counts as 1.
    s.move_pitch_mm = k * s.work_pitch_mm;
    return;
  }
  const double p = num_atof(value);
  if (!(p >= kMinMovePitchMm) || !std::isfinite(p)) return;
  s.move_pitch_mm = p;
  s.auto_move_pitch = 0;
}

void rule_interference(std::string_view value, const ReadContext&) {
  Settings& s = S();
  if (starts_with_word(value, "NO")) {
    // The arbor_check set in this rule is a starting value: ARBOR CHECK is read later, and its
    // default "NG" matches none of its words, so this value stays unless that key names a mode.
    s.rapid_check = 0, s.arbor_check = 1;
  } else if (starts_with_word(value, "TOOL")) {
    s.rapid_check = 1, s.arbor_check = 1;
  } else if (starts_with_word(value, "ARBOR")) {
    s.rapid_check = 0, s.arbor_check = 3;
  } else {
    // YES, STOP and unknown words end here with the arbor check at 3; STOP differs by raising
    // rapid_check to 2.
    s.arbor_check = 3;
    s.rapid_check = starts_with_word(value, "STOP") ? 2 : 1;
  }
}

void rule_spindle_check(std::string_view value, const ReadContext&) {
  Settings& s = S();
  if (starts_with_word(value, "NO")) {
    s.spindle_check = 0;
  } else if (starts_with_word(value, "STOP")) {
    s.spindle_check = 2;
  } else {
    s.spindle_check = 1;
  }
  s.spindle_min_rpm = s.spindle_max_rpm = 0;
  // Dropping three characters gets past "YES" and most of "STOP", and the number search steps over
  // what is left. "YES(100,8000)" gives 100 and 8000; a value of three characters or fewer leaves
  // both limits at 0.
  if (value.size() > 3) {
    double range[2];
    scan_doubles(value.substr(3), range, 2);
    s.spindle_min_rpm = range[0];
    s.spindle_max_rpm = range[1];
  }
  // Combines the stop codes of five checks, and the code for stopping differs between them. The
  // other four are read before SPINDLE CHECK, so their values are settled here; moving this key up
  // the table would combine stale ones.
  s.pause_check = s.rapid_check == 2 || s.arbor_check == 4 || s.height_check == 3 || s.chip_check == 3 ||
                  s.spindle_check == 2;
}

void rule_rapid_feedrate(std::string_view value, const ReadContext&) {
  S().rapid_feedrate_mm_min = starts_with_word(value, "NO") ? 1.0e9 : num_atof(value);
}

void clearance(std::string_view value, int& mode, double& mm) {
  // With NO and YES the distance in mm is left at its preset; other text selects mode 2 and
  // replaces the distance.
  if (starts_with_word(value, "NO")) {
    mode = 0;
  } else if (starts_with_word(value, "YES")) {
    mode = 1;
  } else {
    mode = 2;
    mm = num_atof(value);
  }
}
void rule_tool_clearance(std::string_view v, const ReadContext&) {
  clearance(v, S().tool_clearance, S().tool_clearance_mm);
}
void rule_arbor_clearance(std::string_view v, const ReadContext&) {
  clearance(v, S().arbor_clearance, S().arbor_clearance_mm);
}

// A thread count: "NO"/"OFF" 0, "ON"/"YES" the processor count, else the number; 0..kSettingsMaxThreads.
int thread_count(std::string_view value, int processors) {
  int n;
  if (starts_with_word(value, "NO") || starts_with_word(value, "OFF")) {
    n = 0;
  } else if (starts_with_word(value, "ON") || starts_with_word(value, "YES")) {
    // ON gives at least 1 even when the caller passes a processor count of 0.
    n = std::max(processors, 1);
  } else {
    n = num_atoi(value);
  }
  return std::clamp(n, 0, kSettingsMaxThreads);
}

void rule_threadnc(std::string_view value, const ReadContext& ctx) {
  // ON with 8 processors gives 8 bands and 7 workers, if kSettingsMaxThreads allows 8. NO gives 0
  // for both, where the max keeps the worker count from going to -1.
  S().cut_bands = thread_count(value, ctx.processors);
  S().cut_workers = std::max(S().cut_bands - 1, 0);
}

void rule_multi_thread(std::string_view value, const ReadContext& ctx) {
  S().offset_threads = thread_count(value, ctx.processors);
  S().offset_threads_minus_one = std::max(S().offset_threads - 1, 0);
}

void rule_difference_color(std::string_view value, const ReadContext&) {
  DifferenceSettings& d = S().difference;
  // PENKI, which is also the default, begins with PEN and has to be kept out of the pen branch.
  if (starts_with_word(value, "PEN") && !starts_with_word(value, "PENKI")) {
    d.pen_mode = 1;
    const int pen = num_atoi(value.substr(3));
    // "PEN3" selects pen 3; a number outside 1 to 7, as in "PEN9", selects pen 1.
    d.pen = pen >= 1 && pen <= 7 ? pen : 1;
  } else {
    d.pen_mode = 0;
  }
}

void resolve_table(std::string& name, std::string& path, const std::string& dir, std::string_view value,
                   const std::string& given) {
  // A name from the command line takes the place of the key's value but is resolved against the
  // same directory, which comes from the Target_ keys at the top of the table.
  name = given.empty() ? std::string(value) : given;
  path = path_resolve_def_file(dir, name);
}
void rule_tool_table(std::string_view v, const ReadContext& ctx) {
  resolve_table(S().tool_table, S().ttl_path, S().ttl_dir, v, ctx.cmd.tool_file);
}
void rule_controller_table(std::string_view v, const ReadContext& ctx) {
  resolve_table(S().controller_table, S().ctl_path, S().ctl_dir, v, ctx.cmd.controller_file);
}
void rule_machine_table(std::string_view v, const ReadContext& ctx) {
  resolve_table(S().machine_table, S().mtl_path, S().mtl_dir, v, ctx.cmd.machine_file);
}

void rule_max_magazine(std::string_view, const ReadContext&) {
  // The count is clamped before it sizes the tables, so the allocation gets a value from 1 to
  // kSettingsMaxMagazine. It is requested again on each settings read, not just the first.
  S().max_magazine = std::clamp(S().max_magazine, 1, kSettingsMaxMagazine);
  tool_tables_alloc(S().max_magazine);
}

void rule_sync_total(std::string_view value, const ReadContext&) {
  S().sync_total = std::clamp(num_atoi(value), 0, kSyncMaxSlots);
}

// The own slot is SYNC NO - 1; it stays below SYNC TOTAL so that it never meets the control byte.
void rule_sync_no(std::string_view value, const ReadContext&) {
  int slot = std::max(num_atoi(value) - 1, 0);
  // SYNC TOTAL must be read first. With a total of 3, SYNC NO 5 gives slot 4, which is cut to 2; a
  // total of 0 sets no limit of its own, so kSyncMaxSlots applies.
  const int slots = S().sync_total > 0 ? S().sync_total : kSyncMaxSlots;
  S().sync_slot = std::min(slot, slots - 1);
}

// --- The key table ----------------------------------------------------------------------------------------

KeyDef key_def(const char* section, const char* key, const char* def, Kind kind, Field field) {
  KeyDef k;
  k.section = section;
  k.key = key;
  k.def = def;
  k.kind = kind;
  k.field = field;
  return k;
}
KeyDef text(const char* section, const char* key, const char* def, TextRef f, int size = 256) {
  KeyDef k = key_def(section, key, def, Kind::kText, f);
  k.size = size;
  return k;
}
KeyDef dir(const char* section, const char* key, TextRef f) {
  KeyDef k = text(section, key, "", f);
  k.def_from = Default::kCurrentDir;
  return k;
}
KeyDef editor(const char* key, TextRef f) {
  KeyDef k = text("ExecEditor", key, "", f);
  // Falls back to the EXEC_PROGRAM value, so that key stands before the editor keys in the table.
  k.def_from = Default::kExecProgram;
  return k;
}
KeyDef integer(const char* section, const char* key, const char* def, IntRef f) {
  return key_def(section, key, def, Kind::kInt, f);
}
KeyDef real(const char* section, const char* key, const char* def, FloatRef f) {
  return key_def(section, key, def, Kind::kFloat, f);
}
KeyDef real(const char* section, const char* key, const char* def, DoubleRef f) {
  return key_def(section, key, def, Kind::kDouble, f);
}
KeyDef scanned(const char* section, const char* key, const char* def, FloatRef f) {
  return key_def(section, key, def, Kind::kScanFloat, f);
}
KeyDef word(const char* section, const char* key, const char* def, IntRef f, std::vector<WordCode> words,
            int fallback = kKeepPreset) {
  KeyDef k = key_def(section, key, def, Kind::kWord, f);
  k.words = std::move(words);
  k.fallback = fallback;
  return k;
}
KeyDef rule(const char* section, const char* key, const char* def, Rule r, int size = 256) {
  KeyDef k = key_def(section, key, def, Kind::kRule, Field{});
  k.rule = r;
  k.size = size;
  return k;
}
KeyDef color(const char* key, const char* def, ColorId id) {
  KeyDef k = key_def("Define", key, def, Kind::kColor, Field{});
  k.color = id;
  return k;
}
KeyDef save(const char* key, int def, IntRef f) {
  // KeyDef keeps a pointer to its default, so the text must be static. def becomes an index after
  // adding 1 and has to be -1, 0 or 1: -1 picks "-1".
  static const char* const kNumbers[] = {"-1", "0", "1"};
  KeyDef k = key_def("Save", key, kNumbers[def + 1], Kind::kSaveInt, f);
  return k;
}
// Works on a copy and returns it, so it can wrap another helper's entry inside the table. For
// converted kinds the rule runs after the member is set; on a kSaveInt entry it would have no
// effect, because read_key returns early for those.
KeyDef with_rule(KeyDef k, Rule r) {
  k.rule = r;
  return k;
}
KeyDef skipped(KeyDef k, Skip s) {
  k.skip = s;
  return k;
}

const std::vector<WordCode> kOnOne = {{"ON", 1}};
const std::vector<WordCode> kYesOne = {{"YES", 1}};
const std::vector<WordCode> kAppendOne = {{"APPEND", 1}};
const std::vector<WordCode> kControlPointWords = {{"BOX-TOP", 0}, {"CURRENT", 1}, {"SPECIFY", 2}};
// YES is not listed: HEIGHT CHECK and CHIP-W CHECK give the code 2 to values that match none of
// these words.
const std::vector<WordCode> kCheckWords = {{"NO", 0}, {"OUTPUT", 1}, {"STOP", 3}};
// YES is not listed, so it keeps the preset of BASIC AXIS and PROGRESS BAR.
const std::vector<WordCode> kSwitchWords = {{"NO", 0}, {"ON", 1}, {"OFF", 0}};

// Every key, in reading order: [Table] directories, [DMFdata], [NCdata], [OUTPUTdata], [Optimize], [Define]
// up to "IME VERSION", [Table] files, [ExecEditor], [ExecSelf], the rest of [Define], [Mouse], [Save],
// [Sync].
const std::vector<KeyDef>& key_table() {
  // Built on the first call and shared afterwards. Entries are not independent, so keep these
  // orders: directories before the files found in them, SHARE MODE before SYNC DISPLAY, BASIC
  // MODEL before BASIC DMF, PITCH(WORK) before PITCH(MOVE), INTERFERENCE before ARBOR CHECK, the
  // other checks before SPINDLE CHECK, EXEC_PROGRAM before the editors, and SYNC TOTAL before SYNC
  // NO.
  static const std::vector<KeyDef> table = {
      dir("Table", "Target_TTLdir", M(ttl_dir)),
      dir("Table", "Target_CTLdir", M(ctl_dir)),
      dir("Table", "Target_MTLdir", M(mtl_dir)),

      with_rule(dir("DMFdata", "Target_DMFdir", M(dmf_dir)), rule_dmf_dir),
      word("DMFdata", "SAVE_LEVEL", "1", M(save_level), {{"2", 2}, {"3", 3}}),
      word("DMFdata", "DATA_LEVEL", "1", M(data_level), {{"2", 2}, {"3", 3}, {"4", 4}}, 1),
      word("DMFdata", "STL FILTER", "OFF", M(stl_filter), kOnOne),
      word("DMFdata", "BOTTOM FILTER", "OFF", M(bottom_filter), {{"ON", 1}, {"YES", 2}}),
      word("DMFdata", "STL CHECK", "OFF", M(stl_check), kOnOne),
      word("DMFdata", "VALUE TYPE", "REAL", M(value_type_int), {{"INT", 1}}),
      skipped(rule("DMFdata", "INITIAL SIZE", "(0,0,0,100,100,30)", rule_initial_size), Skip::kBox),
      skipped(
          rule("DMFdata", "INITIAL SIZE2", "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)", rule_initial_size2),
          Skip::kBox),
      rule("DMFdata", "BASIC MODEL", "", rule_basic_model, 258),
      skipped(rule("DMFdata", "BASIC DMF", "", rule_basic_dmf, 258), Skip::kBasicModel),
      word("DMFdata", "SHARE MODE", "NO", M(share_mode), kYesOne),
      text("DMFdata", "SHARE NAME", "RORERIRIZ", M(share_name), 36),
      with_rule(integer("DMFdata", "SYNC DISPLAY", "0", M(sync_display_blocks)), rule_sync_display),

      dir("NCdata", "Target_NCdir", M(nc_dir)),

      text("OUTPUTdata", "Target_LOGdir", "", M(log_dir)),
      text("OUTPUTdata", "Target_LENGTHdir", "", M(length_dir)),
      text("OUTPUTdata", "Target_VERIFYdir", "", M(verify_dir)),
      text("OUTPUTdata", "VERIFY SUFFIX", "txt", M(verify_suffix), 10),
      word("OUTPUTdata", "CREATE MODE(LENGTH)", "NEW", M(length_append), kAppendOne),
      word("OUTPUTdata", "CREATE MODE(VERIFY)", "NEW", M(verify_append), kAppendOne),
      word("OUTPUTdata", "NAMING MODE(LENGTH)", "NO", M(length_naming), {{"FIXED", 1}, {"AUTO", 2}}, 0),
      word("OUTPUTdata", "NAMING MODE(VERIFY)", "FIXED", M(verify_naming), {{"AUTO", 2}}),
      word("OUTPUTdata", "MACHINE TYPE", "MC", M(machine_type), {{"LATHE", 2}}),

      word("Optimize", "V-VALUE", "VOLUME", M(v_value_torque), {{"TORQUE", 1}}, 0),
      word("Optimize", "OPT-CUT", "OPTIMIZE", M(opt_cut), {{"NO", 0}, {"ESCAPE", 2}}, 1),
      word("Optimize", "OPT-AIRCUT", "ESCAPE", M(opt_aircut), {{"NO", 0}, {"ESCAPE", 1}, {"MAXOPTF", 2}}, 3),
      word("Optimize", "CUT-DATA", "NO", M(cut_data),
           {{"NO", 0}, {"YES", 1}, {"BINARY-OPEN", 4}, {"BINARY", 3}}, 2),
      word("Optimize", "CUT-DATA NAME MODE", "FIXED", M(cut_data_name_auto), {{"AUTO", 1}}, 0),
      text("Optimize", "CUT-DATA SUFFIX(TXT)", "TXT", M(cut_data_suffix_txt)),
      text("Optimize", "CUT-DATA SUFFIX(BIN)", "BIN", M(cut_data_suffix_bin)),
      word("Optimize", "OPT-NC", "OPEN", M(opt_nc), {{"NO", 0}, {"YES", 1}}, 2),
      word("Optimize", "OPT-NC NAME MODE", "FIXED", M(opt_nc_name_auto), {{"AUTO", 1}}, 0),
      text("Optimize", "OPT-NC SUFFIX", "ONC", M(opt_nc_suffix)),
      scanned("Optimize", "V-APPROACH", "0.1", M(v_approach_mm)),
      scanned("Optimize", "ESCAPE-WIDTH", "0.0", M(escape_width_mm)),
      scanned("Optimize", "ESCAPE-HEIGHT", "3.0", M(escape_height_mm)),
      text("Optimize", "Target_OPT-NCdir", "", M(opt_nc_dir)),
      text("Optimize", "Target_CUT-DATAdir", "", M(cut_data_dir)),
      word("Optimize", "PEAK FILTER", "ON", M(peak_filter), {{"OFF", 0}}, 1),

      rule("Define", "LIGHT VECTOR", "(0.0,0.0,1.0)", rule_light_vector),
      with_rule(word("Define", "OPTIMIZE DRAWING", "YES", M(optimize_drawing), {{"NO_OLD", 1}, {"NO", 0}}),
                rule_optimize_drawing),
      with_rule(scanned("Define", "OPTIMIZE DOTS", "3", M(optimize_dots_px)), rule_optimize_dots),
      word("Define", "MESH MODE", "NO", M(mesh_mode), kYesOne),
      word("Define", "DISPLAY GUIDANCE", "DETAIL", M(display_guidance), {{"NO", 0}, {"YES", 1}}),
      rule("Define", "TARGET AREA", "NO", rule_target_area),
      word("Define", "COLOR MODE", "TOOL-PEN", M(color_mode), {{"TOOL-PEN", 0}}, 1),
      word("Define", "TOOL-TOP COLOR MODE", "SPECIFIED", M(tool_top_color_mode), {{"PEN", 0}}),
      color("WORK COLOR", "(127,127,255)", ColorId::kWork),
      color("PEN1 COLOR", "(0,255,0)", ColorId::kPen1),
      color("PEN2 COLOR", "(255,255,0)", ColorId::kPen2),
      color("PEN3 COLOR", "(192,192,192)", ColorId::kPen3),
      color("PEN4 COLOR", "(191,191,0)", ColorId::kPen4),
      color("PEN5 COLOR", "(191,0,191)", ColorId::kPen5),
      color("PEN6 COLOR", "(0,191,191)", ColorId::kPen6),
      color("PEN7 COLOR", "(255,0,127)", ColorId::kPen7),
      color("UP-CUT COLOR", "(106,181,181)", ColorId::kUpCut),
      color("DOWN-CUT COLOR", "(0,127,255)", ColorId::kDownCut),
      color("VERTICAL-CUT COLOR", "(127,0,255)", ColorId::kVerticalCut),
      color("PENKI COLOR", "(255,127,0)", ColorId::kPaint),
      color("WORK COLOR2", "(255,128,255)", ColorId::kDiscolor),
      color("TOOL-TOP COLOR", "(255,0,128)", ColorId::kToolTop),
      color("TOOL-SIDE COLOR", "(128,128,192)", ColorId::kToolSide),
      color("ARBOR COLOR", "(0,128,0)", ColorId::kArbor),
      color("ATTACHMENT COLOR", "(0,128,128)", ColorId::kAttachment),
      color("TOP-PATH COLOR", "(255,0,0)", ColorId::kTopPath),
      color("CONTROL-PATH COLOR", "(255,128,0)", ColorId::kControlPath),
      color("CUT-PATH COLOR", "(255,0,255)", ColorId::kCutPath),
      color("CONSTRUCTION COLOR", "(255,255,0)", ColorId::kConstruction),
      color("PLUS COLOR", "(255,255,0)", ColorId::kPlus),
      color("MINUS COLOR", "(255,0,0)", ColorId::kMinus),
      color("BACKGROUND", "(255,255,255)", ColorId::kBackground),
      scanned("Define", "WORK MARGIN(X)", "0.0", M(work_margin_mm[0])),
      scanned("Define", "WORK MARGIN(Y)", "0.0", M(work_margin_mm[1])),
      scanned("Define", "WORK MARGIN(Z)", "0.0", M(work_margin_mm[2])),
      skipped(rule("Define", "CONTROL POINT", "(0.0,0.0,0.0)", rule_control_point), Skip::kStart),
      word("Define", "NEW CONTROL POINTD", "BOX-TOP", M(new_control_point_load), kControlPointWords),
      word("Define", "NEW CONTROL POINT", "BOX-TOP", M(new_control_point_define), kControlPointWords),
      rule("Define", "SPECIFIED POINTD", "(0.0,0.0,100.0)", rule_specified_point_load),
      rule("Define", "SPECIFIED POINT", "(0.0,0.0,100.0)", rule_specified_point_define),
      word("Define", "TOOL BASE POINT", "BOTTOM", M(tool_base_point),
           {{"BALL-CENTER", 1}, {"F-CENTER", 2}, {"R-HEIGHT", 3}, {"LENGTH-TOP", 4}, {"ARBOR-TOP", 5}}, 0),
      real("Define", "MINIMUM PITCH(WORK)", "0.001", M(min_work_pitch_mm)),
      skipped(rule("Define", "PITCH(WORK)", "1.0", rule_work_pitch), Skip::kWorkPitch),
      skipped(rule("Define", "PITCH(MOVE)", "1.0", rule_move_pitch), Skip::kMovePitch),
      real("Define", "WELDING(HEIGHT)", "0.5", M(welding_height_mm)),
      real("Define", "WELDING(WIDTH)", "5.0", M(welding_width_mm)),
      integer("Define", "WELDING(PEN)", "0", M(welding_pen)),
      real("Define", "GRINDER(DEPTH)", "1.0", M(grinder_depth_mm)),
      real("Define", "GRINDER(WIDTH)", "3.0", M(grinder_width_mm)),
      integer("Define", "GRINDER(PEN)", "0", M(grinder_pen)),
      real("Define", "PAPER(DEPTH)", "0.1", M(paper_depth_mm)),
      real("Define", "PAPER(WIDTH)", "1.0", M(paper_width_mm)),
      integer("Define", "PAPER(PEN)", "0", M(paper_pen)),
      real("Define", "BRUSH(WIDTH)", "1.0", M(brush_width_mm)),
      real("Define", "HERA(WIDTH)", "1.0", M(hera_width_mm)),
      rule("Define", "INTERFERENCE", "YES", rule_interference),
      word("Define", "LENGTH TYPE", "TYPE1", M(length_type), {{"TYPE2", 2}, {"TYPE3", 3}, {"TYPE4", 4}}, 1),
      word("Define", "ARBOR CHECK", "NG", M(arbor_check),
           {{"NO", 0}, {"OUTPUT", 1}, {"CUT", 2}, {"YES", 3}, {"STOP", 4}}),
      word("Define", "HEIGHT CHECK", "NO", M(height_check), kCheckWords, 2),
      word("Define", "CHIP-W CHECK", "NO", M(chip_check), kCheckWords, 2),
      rule("Define", "SPINDLE CHECK", "NO", rule_spindle_check),
      rule("Define", "RAPID FEEDRATE", "999999999.0", rule_rapid_feedrate),
      rule("Define", "TOOL CLEARANCE", "NO", rule_tool_clearance),
      rule("Define", "ARBOR CLEARANCE", "NO", rule_arbor_clearance),
      word("Define", "PATH(START)", "NO", M(path_start), kYesOne),
      word("Define", "PATH(RESULT)", "YES", M(path_result), kYesOne, 0),
      word("Define", "TOOL DISPLAY", "ON", M(tool_display), {{"OFF", 0}}),
      word("Define", "CONSTRUCTION POINT", "OFF", M(construction_point), kOnOne),
      word("Define", "BOUNDARY BOX", "ON", M(boundary_box), {{"OFF", 0}}),
      word("Define", "BASIC AXIS", "YES", M(basic_axis), kSwitchWords),
      word("Define", "PROGRESS BAR", "YES", M(progress_bar), kSwitchWords),
      text("Define", "PROGRESS NAME", "", M(progress_name), 24),
      word("Define", "UPDATE", "NO", M(update_fit), {{"YES", 1}, {"FULL", 1}}),
      word("Define", "SOUND", "OFF", M(sound), {{"OFF", 0}}),
      word("Define", "IGNORE G00", "NO", M(ignore_g00), kYesOne),
      word("Define", "DIFFERENCE MODE", "TMP", M(difference_always), {{"ALWAYS", 1}, {"TMP", 0}}),
      rule("Define", "threadnc", "NO", rule_threadnc),
      // This is a 64-bit build: "MULTI THREAD" is read in place of "threadno".
      rule("Define", "MULTI THREAD", "YES", rule_multi_thread),
      word("Define", "VOLUME UNIT", "mm3", M(volume_m3), {{"m3", 1}}),
      skipped(real("Define", "OFFSET VALUE", "5.0", M(offset_value_mm)), Skip::kOffset),
      word("Define", "STOP KEY", "CTRL", M(stop_key), {{"SPACE", kRunKeySpace}, {"PAUSE", kRunKeyPause}},
           kRunKeyCtrl),
      word("Define", "ESCAPE KEY", "ESC", M(escape_key), {{"BREAK", kRunKeyBreak}, {"PAUSE", kRunKeyPause}},
           kRunKeyEscape),
      word("Define", "PERSPECTIVE", "ON", M(perspective), {{"OFF", 0}}),
      word("Define", "DISCOLORATION MODE", "OFF", M(discoloration_mode), kOnOne),
      real("Define", "DISCOLORATION UPPER LEVEL", "0.0", M(discoloration_upper_mm)),
      real("Define", "DISCOLORATION LOWER LEVEL", "0.0", M(discoloration_lower_mm)),
      skipped(word("Define", "DIFFERENCE AREA", "PLUS", M(difference.side), {{"MINUS", -1}}),
              Skip::kDifference),
      skipped(real("Define", "DIFFERENCE MARGIN", "0.01", M(difference.margin_mm)), Skip::kDifference),
      skipped(word("Define", "DIFFERENCE DIRECTION", "HEIGHT", M(difference.normal), {{"NORMAL", 1}}),
              Skip::kDifference),
      skipped(rule("Define", "DIFFERENCE COLOR", "PENKI", rule_difference_color), Skip::kDifference),
      skipped(word("Define", "DIFFERENCE KEEP SAME COLOR", "NO", M(difference.within_margin_unmarked),
                   {{"YES", 0}}),
              Skip::kDifference),
      skipped(real("Define", "DIFFERENCE OFFSET", "0.0", M(difference.offset_mm)), Skip::kDifference),
      word("Define", "IME VERSION", "NEW", M(pump_dispatch), {{"OLD", 0}}, 1),

      rule("Table", "TOOL_TABLE", "atc.ttl", rule_tool_table, 258),
      rule("Table", "CONTROLLER_TABLE", "zidid.ctl", rule_controller_table, 258),
      rule("Table", "MACHINE_TABLE", "vozev.mtl", rule_machine_table, 258),

      text("ExecEditor", "EXEC_PROGRAM", "notepad", M(exec_program)),
      text("ExecEditor", "EXEC_OPTION", "%1", M(exec_option)),
      integer("ExecEditor", "EXEC_MACRO_NO", "-1", M(exec_macro_no)),
      text("ExecEditor", "EXEC_MACRO_NAME", "ZODUDIDADU.MAC", M(exec_macro_name)),
      word("ExecEditor", "SELECT OPEN", "NO", M(select_open), kYesOne),
      word("ExecEditor", "CLOSE END", "NO", M(close_end), kYesOne),
      editor("EXEC_TTL_EDITOR", M(ttl_editor)),
      editor("EXEC_CTL_EDITOR", M(ctl_editor)),
      editor("EXEC_MTL_EDITOR", M(mtl_editor)),
      editor("EXEC_INI_EDITOR", M(ini_editor)),
      editor("EXEC_DEF_EDITOR", M(def_editor)),
      editor("EXEC_MON_EDITOR", M(mon_editor)),
      text("ExecSelf", "EXEC_OPTION", "/X2 TOVRA!.NC", M(self_option)),

      real("Define", "ANGLE-A", "315.0", M(angle_a_deg)),
      real("Define", "ANGLE-B", "45.0", M(angle_b_deg)),
      real("Define", "EXPAND RATE", "5.0", M(expand_rate)),
      with_rule(integer("Define", "MAX MAGAZINE", "200", M(max_magazine)), rule_max_magazine),
      integer("Define", "THIN COUNT", "5", M(thin_count)),
      word("Define", "THIN X-EDGE", "ADD", M(thin_x_edge), {{"ADD", 1}}, 0),
      word("Define", "THIN Y-EDGE", "ADD", M(thin_y_edge), {{"ADD", 1}}, 0),

      // The right-button default of the oldest Windows family does not apply: a Linux desktop reports the
      // click, so "RBUTTONCLICK" is the default.
      word("Mouse", "MOVE SWITCH", "RBUTTONCLICK", M(move_switch_down),
           {{"RBUTTONDOWN", 1}, {"RBUTTONCLICK", 0}}),
      word("Mouse", "WHEEL ZOOM", "NO", M(wheel_reverse), {{"REVERSE", 1}}),

      save("DISPLAY", 0, M(save_display)),
      save("WORK COLOR", 0, M(save_work_colors)),
      save("TOOL COLOR", 0, M(save_tool_colors)),
      save("LINE COLOR", 0, M(save_line_colors)),
      save("BACKGROUND", 0, M(save_background)),
      skipped(save("X", -1, M(window_x)), Skip::kPlacement),
      skipped(save("Y", -1, M(window_y)), Skip::kPlacement),
      skipped(save("HEIGHT", -1, M(window_height)), Skip::kPlacement),
      skipped(save("WIDE", -1, M(window_width)), Skip::kPlacement),
      save("SHOW", 1, M(window_show)),
      save("VIEW_P", 0, M(view_palette)),
      save("VIEW_T", 0, M(view_tool_display)),

      word("Sync", "SYNC MODE", "NO", M(sync_mode), {{"SYNC", 1}, {"MAPFILE", 2}}, 0),
      text("Sync", "SHARE NAME", "ZIDEZAVAVI", M(sync_share_name), 36),
      rule("Sync", "SYNC TOTAL", "0", rule_sync_total),
      rule("Sync", "SYNC NO", "0", rule_sync_no),
  };
  return table;
}
#undef M

bool skip_key(Skip skip, const CmdlineOverrides& cmd) {
  switch (skip) {
    case Skip::kNone:
      return false;
    case Skip::kBox:
      return cmd.box_given;
    case Skip::kBasicModel:
      // The model name and the two pitches have no flag of their own: a non-empty name or a pitch
      // above 0 means that the command line gave a value.
      return !cmd.basic_model.empty();
    case Skip::kStart:
      return cmd.start_given;
    case Skip::kWorkPitch:
      return cmd.work_pitch_mm > 0;
    case Skip::kMovePitch:
      return cmd.move_pitch_mm > 0;
    case Skip::kOffset:
      return cmd.offset_given;
    case Skip::kDifference:
      return cmd.difference_given;
    case Skip::kPlacement:
      return cmd.placement_given;
  }
  return false;
}

// The values the command line set, in place of the keys it skips.
void apply_overrides(const CmdlineOverrides& cmd) {
  // Must run before the key table is read, since rules such as an AUTO move pitch use these
  // values. The conditions have to match those in skip_key: a key skipped without a value here
  // would keep its preset, and a value set here without a skip would be overwritten. The model
  // name is the exception, handled by rule_basic_model.
  Settings& s = g_settings;
  if (cmd.box_given) {
    std::copy(cmd.box_min, cmd.box_min + 3, s.initial_box_min);
    std::copy(cmd.box_max, cmd.box_max + 3, s.initial_box_max);
  }
  if (cmd.start_given) std::copy(cmd.control_point, cmd.control_point + 3, s.control_point);
  if (cmd.work_pitch_mm > 0) s.work_pitch_mm = s.pitch_setting_mm = cmd.work_pitch_mm;
  if (cmd.move_pitch_mm > 0) s.move_pitch_mm = cmd.move_pitch_mm;
  if (cmd.offset_given) s.offset_value_mm = cmd.offset_value_mm;
  if (cmd.difference_given) s.difference = cmd.difference;
  if (cmd.placement_given) {
    s.window_x = cmd.x;
    s.window_y = cmd.y;
    s.window_width = cmd.width;
    s.window_height = cmd.height;
  }
}

void read_key(const KeyDef& k, const ProfileFile& file, const ReadContext& ctx) {
  Settings& s = g_settings;
  if (k.kind == Kind::kSaveInt) {
    std::get<IntRef>(k.field)(s) = file.get_int(k.section, k.key, num_atoi(k.def));
    return;
  }
  std::string def = k.def;
  // These two defaults are looked up at this moment because the table is built once, while the
  // directory and the editor program may differ from one read to the next.
  if (k.def_from == Default::kCurrentDir) def = g_app_paths.current_dir;
  if (k.def_from == Default::kExecProgram) def = s.exec_program;
  const std::string value = file.get_string(k.section, k.key, def, k.size);
  switch (k.kind) {
    case Kind::kText:
      std::get<TextRef>(k.field)(s) = value;
      break;
    case Kind::kInt:
      std::get<IntRef>(k.field)(s) = num_atoi(value);
      break;
    case Kind::kFloat:
      std::get<FloatRef>(k.field)(s) = float(num_atof(value));
      break;
    case Kind::kDouble:
      std::get<DoubleRef>(k.field)(s) = num_atof(value);
      break;
    case Kind::kScanFloat: {
      // The scan starts at the first number character, so text or a bracket before the number is
      // skipped, and a value without one gives 0.
      int pos = 0;
      float v = 0;
      parse_float(pos, value, v);
      std::get<FloatRef>(k.field)(s) = v;
      break;
    }
    case Kind::kWord: {
      // "NO" for PATH(RESULT) matches no word and stores that key's fallback 0; "NO" for MESH MODE
      // matches none either, but its fallback keeps the preset.
      int code = k.fallback;
      for (const WordCode& w : k.words) {
        if (starts_with_word(value, w.word)) {
          code = w.code;
          break;
        }
      }
      if (code != kKeepPreset) std::get<IntRef>(k.field)(s) = code;
      break;
    }
    case Kind::kColor:
      // Colours live outside g_settings, so settings_reset does not clear them; a full read
      // assigns them again, since no colour key is ever skipped.
      color_parse(value, color_value(g_display_colors.current, k.color));
      break;
    case Kind::kSaveInt:
    case Kind::kRule:
      break;
  }
  // Runs last so that a rule on a converted key sees the new member value and can correct it, as
  // OPTIMIZE DOTS does with its lower limit of 1.
  if (k.rule) k.rule(value, ctx);
}

}  // namespace

void settings_reset() {
  g_settings = Settings{};
  // The path goes too, so ini_resolve_path has to run before the file is read again.
  g_ini_path.clear();
}

void ini_resolve_path(const std::string& name) {
  const std::string native = path_to_native(name);
  // A name with a separator is taken as it is, without checking that the file exists.
  if (path_has_separator(native)) {
    g_ini_path = native;
    return;
  }
  // The parts are joined without a separator, so current_dir and program_dir must end in one.
  const std::string in_current = path_find_existing(g_app_paths.current_dir + native);
  if (!in_current.empty()) {
    // Being found is not enough in the current directory: the file must also open, or the search
    // goes on to the program directory.
    if (std::FILE* f = file_open_regular(in_current)) {
      std::fclose(f);
      g_ini_path = in_current;
      return;
    }
  }
  const std::string in_program = path_find_existing(g_app_paths.program_dir + native);
  // If nothing is found, the path still names the place in the program directory, so g_ini_path is
  // not left empty.
  g_ini_path = in_program.empty() ? g_app_paths.program_dir + native : in_program;
}

void ini_read_settings(const CmdlineOverrides& cmd, int processor_count) {
  settings_reset();
  ini_resolve_path(cmd.settings_file);
  // The relative name is tried first; the one under program_dir is the fallback and is stored
  // without checking that it exists.
  const std::string help = path_find_existing("HELP/index.htm");
  g_settings.help_path = help.empty() ? g_app_paths.program_dir + "HELP/index.htm" : help;
  if (g_panel_preset_hook) g_panel_preset_hook();
  apply_overrides(cmd);

  ProfileFile file;
  file.load(g_ini_path);
  const ReadContext ctx{cmd, processor_count};
  for (const KeyDef& k : key_table()) {
    if (skip_key(k.skip, cmd)) continue;
    read_key(k, file, ctx);
  }

  // Read after the [Define] colours so that this file can replace them. A bare name is looked for
  // in the current directory, and colors_from_edit runs only when the file was read.
  if (!cmd.colour_file.empty()) {
    const std::string native = path_to_native(cmd.colour_file);
    const std::string path = path_has_separator(native) ? native : g_app_paths.current_dir + native;
    if (color_read_file(path)) colors_from_edit();
  }
  // Set last, so that no key in the file can turn the tool or the result path back on or the
  // progress display off.
  if (cmd.no_display) {
    g_settings.view_tool_display = 0;
    g_settings.tool_display = 0;
    g_settings.path_result = 0;
    g_settings.progress_bar = 1;
  }
}

// Takes three minimum values and then three maximum ones, so "(0,0,0,100,100,30)" gives a minimum
// of 0,0,0 and a maximum of 100,100,30. Values missing from the end stay 0, and without a bracket
// reading starts at the first character.
void ini_parse_initial_size(std::string_view value) {
  double v[6] = {};
  size_t open = value.find('(');
  size_t pos = open == std::string_view::npos ? 0 : open + 1;
  v[0] = num_atof(value.substr(pos));
  for (int i = 1; i < 6; ++i) {
    const size_t comma = value.find(',', pos);
    if (comma == std::string_view::npos) break;
    pos = comma + 1;
    v[i] = num_atof(value.substr(pos));
  }
  std::copy(v, v + 3, g_settings.initial_box_min);
  std::copy(v + 3, v + 6, g_settings.initial_box_max);
}

// Reads a side word and three numbers for each axis, moving one position forward through the text.
// The default "(LEFT,100,0,0,FRONT,200,0,0,BOTTOM,50,0,0)" gives ref -1 on all three axes and the
// values 100,0,0, then 200,0,0, then 50,0,0. The comparison heeds case, so lower-case words are
// not recognised.
void ini_parse_initial_size2(std::string_view value) {
  static const char* const kLetters[3] = {"LRC", "FBC", "BTC"};
  static const char* const kMinus[3] = {"LEFT", "FRONT", "BOTTOM"};
  static const char* const kPlus[3] = {"RIGHT", "BACK", "TOP"};
  InitialPlacement p;
  size_t pos = 0;
  for (int axis = 0; axis < 3; ++axis) {
    // The search begins at the last number read, so letters inside an earlier word, such as the T
    // of FRONT, are already behind it.
    const size_t at = value.find_first_of(kLetters[axis], pos);
    // 0 stays for a word that names neither side, such as one starting with C, and for a missing
    // word.
    p.ref[axis] = 0;
    if (at != std::string_view::npos) {
      pos = at;
      const std::string_view w = value.substr(at);
      if (w.starts_with(kMinus[axis])) p.ref[axis] = -1;
      if (w.starts_with(kPlus[axis])) p.ref[axis] = 1;
    }
    for (int i = 0; i < 3; ++i) {
      const size_t comma = value.find(',', pos);
      if (comma == std::string_view::npos) {
        p.value[axis][i] = 0;
        continue;
      }
      pos = comma + 1;
      p.value[axis][i] = num_atof(value.substr(pos));
    }
  }
  g_settings.initial_placement = p;
}

void color_parse(std::string_view text, ColorRef& out) {
  out = color_scan_value(text);
}

// Looks the key up in g_ini_path at each call, so the path must have been resolved before.
void ini_read_color(const char* key, const char* def, ColorRef& out) {
  color_parse(profile_get_string("Define", key, def, g_ini_path), out);
}
