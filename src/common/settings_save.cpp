// The settings the program maintains itself, written back to the settings file at exit.
#include "common/settings.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/profile.h"

namespace {

// Forty bytes hold the longest result: three ints of up to 11 characters, two commas, two brackets
// and the terminator make 38.
std::string color_text(ColorRef c) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "(%d,%d,%d)", color_red(c), color_green(c), color_blue(c));
  return buf;
}

// The keys of one exit are set in the file's text and the file is replaced once.
class IniWriter {
 public:
  // A file that exists but cannot be read is never replaced.
  IniWriter() {
    // True when the text was read or when no file is found, so a first run can still write one.
    // The overload taking ec_ reports failure without throwing out of the constructor.
    writable_ = profile_read_text(g_ini_path, text_) || !std::filesystem::exists(g_ini_path, ec_);
  }
  void set(const char* section, const char* key, const std::string& value) {
    profile_set_in_text(text_, section, key, value);
  }
  void set_int(const char* section, const char* key, int value) { set(section, key, std::to_string(value)); }
  void set_color(const char* key, ColorId id) {
    set("Define", key, color_text(color_value(g_display_colors.current, id)));
  }
  // The set calls change only text_, so nothing reaches the disk before this, and they are dropped
  // when writable_ is false.
  void commit() {
    if (writable_) profile_replace_file(g_ini_path, text_);
  }

 private:
  std::string text_;
  std::error_code ec_;
  bool writable_ = false;
};

// axis must be 0 to 2, as it indexes the tables unchecked; a ref other than -1 and 1 gives CENTER.
const char* reference_word(int axis, int ref) {
  static const char* const kMinus[3] = {"LEFT", "FRONT", "BOTTOM"};
  static const char* const kPlus[3] = {"RIGHT", "BACK", "TOP"};
  return ref == -1 ? kMinus[axis] : ref == 1 ? kPlus[axis] : "CENTER";
}

}  // namespace

std::string ini_format_number(double value, int size) {
  if (size <= 0) return {};
  std::string buf(size_t(size) + 1, '\0');
  // The range test keeps the conversion to int defined; infinities, NaN and larger values fall
  // through to %f.
  if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 2147483648.0) {
    std::snprintf(buf.data(), size_t(size), "%d", int(value));
    buf.resize(std::char_traits<char>::length(buf.data()));
    return buf;
  }
  std::snprintf(buf.data(), size_t(size), "%f", value);
  buf.resize(std::char_traits<char>::length(buf.data()));
  // Zeros are stripped only when a point is present, so a number cut off before its point keeps
  // its digits: 100000.5 with size 5 stays 1000.
  if (buf.find('.') != std::string::npos) {
    while (!buf.empty() && buf.back() == '0') buf.pop_back();
  }
  return buf;
}

std::string ini_format_box() {
  const Settings& s = g_settings;
  std::string out = "(";
  for (int i = 0; i < 6; ++i) {
    if (i) out += ",";
    out += ini_format_number(i < 3 ? s.initial_box_min[i] : s.initial_box_max[i - 3]);
  }
  return out + ")";
}

// An axis yields a word and three numbers, twelve fields in all; ref -1 on axis 0 with values 1,
// 2, 3 begins (LEFT,1,2,3.
std::string ini_format_placement() {
  const InitialPlacement& p = g_settings.initial_placement;
  std::string out = "(";
  for (int axis = 0; axis < 3; ++axis) {
    out += reference_word(axis, p.ref[axis]);
    for (int i = 0; i < 3; ++i) out += "," + ini_format_number(p.value[axis][i]);
    out += axis < 2 ? "," : ")";
  }
  return out;
}

// Writes by path at once, outside any IniWriter; a call made between a writer's construction and
// its commit would be overwritten by the older text.
void ini_write_color(const char* key, ColorRef color) {
  profile_write_string("Define", key, color_text(color), g_ini_path);
}

// Each save flag is written whatever its value, but the keys it governs only when it is on, so a
// group switched off keeps what the file already holds.
void ini_save_settings(const WindowPlacement& window) {
  Settings& s = g_settings;
  IniWriter w;
  w.set_int("Save", "DISPLAY", s.save_display);
  // With show equal to 2, both g_settings and the file keep the earlier window position and size.
  if (s.save_display == 1 && window.show != 2) {
    s.window_show = window.show;
    s.window_x = window.left;
    s.window_y = window.top;
    s.window_height = window.bottom - window.top;
    s.window_width = window.right - window.left;
    w.set_int("Save", "SHOW", s.window_show);
    w.set_int("Save", "X", s.window_x);
    w.set_int("Save", "Y", s.window_y);
    w.set_int("Save", "HEIGHT", s.window_height);
    w.set_int("Save", "WIDE", s.window_width);
  }
  w.set_int("Save", "VIEW_P", s.view_palette);
  w.set_int("Save", "VIEW_T", s.view_tool_display);

  w.set_int("Save", "WORK COLOR", s.save_work_colors);
  if (s.save_work_colors == 1) {
    for (ColorId id : {ColorId::kWork, ColorId::kPen1, ColorId::kPen2, ColorId::kPen3, ColorId::kPen4,
                       ColorId::kPen5, ColorId::kPen6, ColorId::kPen7, ColorId::kUpCut, ColorId::kDownCut,
                       ColorId::kVerticalCut, ColorId::kPaint, ColorId::kDiscolor}) {
      // The enum value is the index, so kColorKeys must stay in ColorId order.
      w.set_color(kColorKeys[int(id)].settings_key, id);
    }
  }
  w.set_int("Save", "TOOL COLOR", s.save_tool_colors);
  if (s.save_tool_colors == 1) {
    w.set("Define", "TOOL-TOP COLOR MODE", s.tool_top_color_mode == 1 ? "SPECIFIED" : "PEN COLOR");
    for (ColorId id : {ColorId::kToolTop, ColorId::kToolSide, ColorId::kArbor, ColorId::kAttachment}) {
      w.set_color(kColorKeys[int(id)].settings_key, id);
    }
  }
  w.set_int("Save", "LINE COLOR", s.save_line_colors);
  if (s.save_line_colors != 0) {
    for (ColorId id : {ColorId::kTopPath, ColorId::kControlPath, ColorId::kCutPath, ColorId::kConstruction,
                       ColorId::kPlus, ColorId::kMinus}) {
      w.set_color(kColorKeys[int(id)].settings_key, id);
    }
  }
  w.set_int("Save", "BACKGROUND", s.save_background);
  if (s.save_background == 1) w.set_color("BACKGROUND", ColorId::kBackground);

  w.set("DMFdata", "INITIAL SIZE", ini_format_box());
  w.set("DMFdata", "INITIAL SIZE2", ini_format_placement());
  w.commit();
}
