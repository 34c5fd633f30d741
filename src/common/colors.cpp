/*
 * Keeps the table of display colours and moves values between their defaults, the current set and
 * the edit copy. One table, kColorKeys, supplies both the defaults and the scheme-file keys, and
 * color_value turns a ColorId into the member that stores it. A scheme file is read line by line
 * into the edit copy only; it reaches the current set when colors_from_edit is called. The shared
 * state is g_display_colors.
 */
#include "common/colors.h"

#include <cmath>
#include <cstdio>

#include "common/scan.h"
#include "platform/regular_file.h"

// The rows must stay in the order of ColorId, because color_read_file uses the id's number as the
// index into this table. A row out of place would match one colour's key and store the value under
// another.
const ColorKey kColorKeys[kColorCount] = {
    {ColorId::kWork, "WORK COLOR", "WORK COLOR", color_rgb(127, 127, 255)},
    {ColorId::kPen1, "PEN1 COLOR", "PEN1 COLOR", color_rgb(0, 255, 0)},
    {ColorId::kPen2, "PEN2 COLOR", "PEN2 COLOR", color_rgb(255, 255, 0)},
    {ColorId::kPen3, "PEN3 COLOR", "PEN3 COLOR", color_rgb(192, 192, 192)},
    {ColorId::kPen4, "PEN4 COLOR", "PEN4 COLOR", color_rgb(191, 191, 0)},
    {ColorId::kPen5, "PEN5 COLOR", "PEN5 COLOR", color_rgb(191, 0, 191)},
    {ColorId::kPen6, "PEN6 COLOR", "PEN6 COLOR", color_rgb(0, 191, 191)},
    {ColorId::kPen7, "PEN7 COLOR", "PEN7 COLOR", color_rgb(255, 0, 127)},
    {ColorId::kUpCut, "UP-CUT COLOR", "UP-CUT COLOR", color_rgb(106, 181, 181)},
    {ColorId::kDownCut, "DOWN-CUT COLOR", "DOWN-CUT COLOR", color_rgb(0, 127, 255)},
    {ColorId::kVerticalCut, "VERTICAL-CUT COLOR", "VERTICAL-CUT COLOR", color_rgb(127, 0, 255)},
    {ColorId::kPaint, "PENKI COLOR", "PENKI COLOR", color_rgb(255, 127, 0)},
    {ColorId::kDiscolor, "WORK COLOR2", "WORK COLOR2", color_rgb(255, 128, 255)},
    {ColorId::kToolTop, "TOOL-TOP COLOR", "TOOL-TOP COLOR", color_rgb(255, 0, 128)},
    {ColorId::kToolSide, "TOOL-SIDE COLOR", "TOOL-SIDE COLOR", color_rgb(128, 128, 192)},
    {ColorId::kArbor, "ARBOR COLOR", "ARBOR COLOR", color_rgb(0, 128, 0)},
    {ColorId::kAttachment, "ATTACHMENT COLOR", "ATTACHMENT COLOR", color_rgb(0, 128, 128)},
    {ColorId::kTopPath, "TOP-PATH COLOR", "TOP-PATH COLOR", color_rgb(255, 0, 0)},
    {ColorId::kControlPath, "CONTROL-PATH COLOR", "CONTROL-PATH COLOR", color_rgb(255, 128, 0)},
    {ColorId::kCutPath, "CUT-PATH COLOR", "CUT-PATH COLOR", color_rgb(255, 0, 255)},
    {ColorId::kConstruction, "CONSTRUCTION COLOR", "CONSTRUCTION COLOR", color_rgb(255, 255, 0)},
    {ColorId::kPlus, "PLUS COLOR", "PLUS COLOR", color_rgb(255, 255, 0)},
    {ColorId::kMinus, "MINUS COLOR", "MINUS COLOR", color_rgb(255, 0, 0)},
    {ColorId::kBackground, "BACKGROUND", "BACKGROUND COLOR", color_rgb(255, 255, 255)},
};

namespace {

DisplayColorSet default_colors() {
  DisplayColorSet set{};
  for (const ColorKey& k : kColorKeys) color_value(set.current, k.id) = k.default_value;
  set.edit = set.current;
  return set;
}

// Scheme-file keys in the order they are tested: a key is tested before any key that is its prefix.
constexpr ColorId kSchemeOrder[kColorCount] = {
    ColorId::kDiscolor,    ColorId::kWork,         ColorId::kUpCut,   ColorId::kDownCut,
    ColorId::kVerticalCut, ColorId::kPaint,        ColorId::kToolTop, ColorId::kToolSide,
    ColorId::kArbor,       ColorId::kAttachment,   ColorId::kTopPath, ColorId::kCutPath,
    ColorId::kControlPath, ColorId::kConstruction, ColorId::kPlus,    ColorId::kMinus,
    ColorId::kBackground,  ColorId::kPen7,         ColorId::kPen6,    ColorId::kPen5,
    ColorId::kPen4,        ColorId::kPen3,         ColorId::kPen2,    ColorId::kPen1,
};

// The range is tested before the cast, since converting a double that does not fit an int is
// undefined. Fractions are cut, not rounded: 127.9 gives 127.
int clamp_channel(double v) {
  if (!(v > 0.0)) return 0;  // also NaN
  if (v >= 255.0) return 255;
  return static_cast<int>(v);
}

// The word must be passed in upper case, because only the text is folded. Blanks and line ends are
// trimmed first, so " white\n" equals "WHITE", while "WHITE 1" fails on its length.
bool equals_word(std::string_view text, std::string_view word) {
  size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\n' || text[e - 1] == '\r'))
    --e;
  if (e - b != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    char c = text[b + i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != word[i]) return false;
  }
  return true;
}

}  // namespace

DisplayColorSet g_display_colors = default_colors();

ColorRef& color_value(ColorValues& v, ColorId id) {
  switch (id) {
    case ColorId::kWork:
      return v.work_pens[0];
    case ColorId::kPen1:
      return v.work_pens[1];
    case ColorId::kPen2:
      return v.work_pens[2];
    case ColorId::kPen3:
      return v.work_pens[3];
    case ColorId::kPen4:
      return v.work_pens[4];
    case ColorId::kPen5:
      return v.work_pens[5];
    case ColorId::kPen6:
      return v.work_pens[6];
    case ColorId::kPen7:
      return v.work_pens[7];
    case ColorId::kUpCut:
      return v.up_cut;
    case ColorId::kDownCut:
      return v.down_cut;
    case ColorId::kVerticalCut:
      return v.vertical_cut;
    case ColorId::kPaint:
      return v.paint;
    case ColorId::kDiscolor:
      return v.discolor;
    case ColorId::kToolTop:
      return v.tool_top;
    case ColorId::kToolSide:
      return v.tool_side;
    case ColorId::kArbor:
      return v.arbor;
    case ColorId::kAttachment:
      return v.attachment;
    case ColorId::kTopPath:
      return v.top_path;
    case ColorId::kControlPath:
      return v.control_path;
    case ColorId::kCutPath:
      return v.cut_path;
    case ColorId::kConstruction:
      return v.construction;
    case ColorId::kPlus:
      return v.plus;
    case ColorId::kMinus:
      return v.minus;
    case ColorId::kBackground:
      return v.background;
  }
  // Reached only for a value that is no enumerator. The switch has no default label, so compilers
  // can warn when a new ColorId lacks a case.
  return v.background;
}

ColorRef color_value(const ColorValues& v, ColorId id) {
  // The cast selects the overload above; without it this function would call itself for ever.
  // Nothing is written through the reference, which is used only to copy the value out.
  return color_value(const_cast<ColorValues&>(v), id);
}

void colors_reset() {
  g_display_colors = default_colors();
}

void colors_to_edit() {
  g_display_colors.edit = g_display_colors.current;
}

void colors_from_edit() {
  g_display_colors.current = g_display_colors.edit;
}

ColorRef color_scan_value(std::string_view text) {
  if (equals_word(text, "BLACK")) return color_rgb(0, 0, 0);
  if (equals_word(text, "WHITE")) return color_rgb(255, 255, 255);
  int pos = 0;
  double r = 0, g = 0, b = 0;
  parse_double(pos, text, r);
  parse_next_double(pos, text, g);
  parse_next_double(pos, text, b);
  // Each channel is clamped before packing, as color_rgb would otherwise keep only the low 8 bits:
  // "300,-5,12.9" becomes 255, 0, 12, packed as 255 + 12 * 65536 = 786687.
  return color_rgb(clamp_channel(r), clamp_channel(g), clamp_channel(b));
}

int color_read_file(const std::string& path) {
  std::FILE* f = file_open_regular(path);
  if (!f) return 0;
  // Done only once the file is open, so a failed open leaves pending edits alone. Colours the file
  // does not name then hold their current values, not those of an earlier edit.
  colors_to_edit();
  std::string line;
  while (read_text_line(f, line)) {
    // Lines are at most 255 characters; the rest of a longer line is not a colour line of its own.
    if (line.size() > 255) line.resize(255);
    for (ColorId id : kSchemeOrder) {
      const char* key = kColorKeys[static_cast<int>(id)].scheme_key;
      if (parse_keyword_at(line, 0, key)) {
        // The value text starts right behind the key, so digits in the key itself, as in "PEN1
        // COLOR", are not scanned as red.
        color_value(g_display_colors.edit, id) =
            color_scan_value(std::string_view(line).substr(std::string_view(key).size()));
        // The first key that matches ends the search. Without this, a "WORK COLOR2" line would go
        // on to match "WORK COLOR" and set the work colour from text beginning with the "2".
        break;
      }
    }
  }
  std::fclose(f);
  return 1;
}
