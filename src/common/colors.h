#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// The 24 user-settable display colours, each held as the current value (drawn with) and an edit copy (changed
// by the colour dialog and the colour-scheme reader, then applied in one step).

// A colour as red + 256 * green + 65536 * blue.
using ColorRef = std::uint32_t;

constexpr ColorRef color_rgb(int r, int g, int b) {
  return static_cast<ColorRef>(r & 255) | (static_cast<ColorRef>(g & 255) << 8) |
         (static_cast<ColorRef>(b & 255) << 16);
}
constexpr int color_red(ColorRef c) {
  return static_cast<int>(c & 255);
}
constexpr int color_green(ColorRef c) {
  return static_cast<int>((c >> 8) & 255);
}
constexpr int color_blue(ColorRef c) {
  return static_cast<int>((c >> 16) & 255);
}

// One value per display colour; work_pens[0] is the work colour, work_pens[1..7] pens 1 to 7.
struct ColorValues {
  ColorRef work_pens[8];
  ColorRef up_cut;
  ColorRef down_cut;
  ColorRef vertical_cut;
  ColorRef paint;
  ColorRef discolor;
  ColorRef tool_top;
  ColorRef tool_side;
  ColorRef arbor;
  ColorRef attachment;
  ColorRef top_path;
  ColorRef control_path;
  ColorRef cut_path;
  ColorRef construction;
  ColorRef plus;
  ColorRef minus;
  ColorRef background;
};

// The current colours and their edit copies.
struct DisplayColorSet {
  ColorValues current;
  ColorValues edit;
};
extern DisplayColorSet g_display_colors;

// Which colour a key names, in the order of the settings file.
enum class ColorId {
  kWork,
  kPen1,
  kPen2,
  kPen3,
  kPen4,
  kPen5,
  kPen6,
  kPen7,
  kUpCut,
  kDownCut,
  kVerticalCut,
  kPaint,
  kDiscolor,
  kToolTop,
  kToolSide,
  kArbor,
  kAttachment,
  kTopPath,
  kControlPath,
  kCutPath,
  kConstruction,
  kPlus,
  kMinus,
  kBackground,
};
constexpr int kColorCount = 24;

// One display colour: its settings-file key, its scheme-file key and its default (the settings file's).
struct ColorKey {
  ColorId id;
  const char* settings_key;
  const char* scheme_key;
  ColorRef default_value;
};

// The 24 colours in settings-file order ("WORK COLOR" first, "BACKGROUND" last).
extern const ColorKey kColorKeys[kColorCount];

// The member of a value set that holds the colour.
ColorRef& color_value(ColorValues& values, ColorId id);
ColorRef color_value(const ColorValues& values, ColorId id);

// Both the current colours and the edit copies become the defaults.
void colors_reset();

// Copies all current colours into their edit copies.
void colors_to_edit();

// Copies all edit copies into the current colours (no drawing object is rebuilt).
void colors_from_edit();

// Scans "r,g,b" (the first number anywhere in text, the next two each after a ","; missing numbers read as
// 0), each truncated and clamped to 0..255. The whole values "BLACK" and "WHITE" (any case, blanks and the
// line end around them ignored) give black and white.
ColorRef color_scan_value(std::string_view text);

// Reads a colour-scheme file (".CTC") into the edit copies: 0 when the file cannot be opened (nothing
// changes); otherwise the current colours are copied into the edit copies, each colour the file names is set
// there (a later line wins) and 1 is returned. The current colours are never touched.
int color_read_file(const std::string& path);
