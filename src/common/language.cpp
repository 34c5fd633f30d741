/*
 * Chooses the interface language by whether a message file can be opened, and holds the label
 * texts in both languages. The Japanese labels are in place before main; lang_open_message_file
 * then sets the flag and leaves the file open. The caption and label readers share that one file
 * position, so each call goes on where the last one stopped and the calls must follow the order of
 * the file.
 */
#include "common/language.h"

#include <cstdio>

#include "common/paths.h"
#include "common/scan.h"
#include "platform/regular_file.h"
#include "platform/text_codec.h"

int g_english = 0;
std::string g_message_file_path;
std::string g_view_labels[kViewLabelCount];
std::string g_tool_param_labels[kToolParamLabelCount];

namespace {

std::FILE* g_message_file = nullptr;

// Text part and accelerator suffix of the default view labels.
struct DefaultLabel {
  const char* text;
  const char* suffix;
};
constexpr DefaultLabel kDefaultViewLabels[kViewLabelCount] = {
    {"メニュー", ""}, {"初期", "(&R)"}, {"最大", "(&F)"}, {"ｽﾞｰﾑ", "(&Z)"}, {"拡大", "(&W)"},
    {"縮小", "(&S)"}, {"第１", "(&1)"}, {"第２", "(&2)"}, {"第３", "(&3)"}, {"第４", "(&4)"},
    {"-15 ", "(&5)"}, {"+15 ", "(&6)"}, {"後ろ", "(&7)"}, {" XZ ", "(&8)"}, {" YZ ", "(&9)"},
    {" XY ", "(&0)"}, {"上側", "(&U)"}, {"下側", "(&D)"}, {"描画", "(&P)"}, {"戻す", "(&C)"},
    {"保存", "(&B)"}};
std::string g_view_label_text[kViewLabelCount];

constexpr const char* kDefaultToolParamLabels[kToolParamLabelCount] = {
    "直径", "角Ｒ", "Ｅ幅", "Ｆ高", "底角", "側角", "有効", "突出", "TopR", "Cp-w",
    "首下", "Tp-L", "Ｓ径", "ARad", "BRad", "Aang", "Bang", "内高", "上径"};
// English replacements; null keeps the default in both languages.
constexpr const char* kEnglishToolParamLabels[kToolParamLabelCount] = {
    "Dia ", "C-r ", "E-w ", "F-h ",  "BotA",  "SidA",  " H  ",  "Len ",  nullptr, nullptr,
    " Lu ", " Lt ", " Ds ", nullptr, nullptr, nullptr, nullptr, nullptr, " Du "};

void strip_line_end(std::string& line) {
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
}

// Reads the next raw line as UTF-8 without its line end; false at the end of the file.
bool next_line(std::string* line) {
  // With no file open every reader behaves as at the end of the file.
  if (!g_message_file) return false;
  std::string raw;
  if (!read_text_line(g_message_file, raw)) return false;
  strip_line_end(raw);
  *line = text_to_utf8(raw);
  return true;
}

// The first n characters of a UTF-8 text (a character is a lead byte with its continuation bytes).
std::string first_chars(const std::string& s, int n) {
  size_t i = 0;
  int count = 0;
  while (i < s.size() && count < n) {
    // The first byte is taken whatever it is, so a stray continuation byte cannot stall the loop.
    // For n = 4, "初期" ends with i = 6 and count = 2, and two blanks are added.
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    ++count;
  }
  std::string out = s.substr(0, i);
  for (; count < n; ++count) out += ' ';
  return out;
}

void set_view_label(int slot, const std::string& text) {
  g_view_label_text[slot] = text;
  g_view_labels[slot] = text + kDefaultViewLabels[slot].suffix;
}

void default_labels() {
  for (int i = 0; i < kViewLabelCount; ++i) set_view_label(i, kDefaultViewLabels[i].text);
  for (int i = 0; i < kToolParamLabelCount; ++i) g_tool_param_labels[i] = kDefaultToolParamLabels[i];
}

// Fills the labels during static initialization. It must stay below the label arrays, because
// objects of one source file are constructed in the order of their definitions.
struct LabelInit {
  LabelInit() { default_labels(); }
} g_label_init;

}  // namespace

void lang_open_message_file() {
  // Starting from a closed file, an empty path and flag 0 makes a repeated call leak nothing and a
  // failed search end in Japanese.
  lang_close_message_file();
  g_message_file_path.clear();
  g_english = 0;
  for (const std::string& candidate :
       {path_absolute("morvex.mes"), path_join(g_app_paths.program_dir, "morvex.mes")}) {
    const std::string found = path_find_existing(candidate);
    if (found.empty()) continue;
    g_message_file = file_open_regular(found);
    // A file that is found but cannot be opened does not end the search; the program folder still
    // gets its turn.
    if (!g_message_file) continue;
    g_message_file_path = found;
    g_english = 1;
    return;
  }
}

bool lang_message_file_open() {
  return g_message_file != nullptr;
}

void lang_close_message_file() {
  if (g_message_file) std::fclose(g_message_file);
  g_message_file = nullptr;
}

bool lang_read_text_line(std::string* line) {
  std::string raw;
  while (next_line(&raw)) {
    // An empty line is one that began with its line end.
    if (raw.empty() || raw[0] == '#') continue;
    *line = raw;
    return true;
  }
  return false;
}

int lang_read_caption(std::string* caption) {
  std::string raw;
  while (next_line(&raw)) {
    if (raw.empty()) continue;
    if (raw[0] == '[') {
      std::string text = raw.substr(1);
      if (!text.empty() && text.back() == ']') text.pop_back();
      *caption = text;
      return 1;
    }
    if (raw[0] != ' ') continue;
    // Two blanks are tested before one is assumed: "  Open" gives "Open" at level 3, " Open" gives
    // it at level 2. Further blanks stay in the caption, and a line of one blank is an empty level
    // 2 caption.
    if (raw.size() > 1 && raw[1] == ' ') {
      *caption = raw.substr(2);
      return 3;
    }
    *caption = raw.substr(1);
    return 2;
  }
  return 0;
}

void lang_read_view_labels() {
  std::string line;
  if (!lang_read_text_line(&line)) return;
  set_view_label(0, line);
  for (int slot = 1; slot < kViewLabelCount; ++slot) {
    // When the file ends early, the remaining slots keep the labels they had.
    if (!lang_read_text_line(&line)) return;
    set_view_label(slot, first_chars(line, 4));
  }
}

// Slots whose English entry is null are left alone, so they keep the default text. default_labels
// brings the Japanese texts back.
void lang_apply_tool_param_labels() {
  for (int i = 0; i < kToolParamLabelCount; ++i)
    if (kEnglishToolParamLabels[i]) g_tool_param_labels[i] = kEnglishToolParamLabels[i];
}

std::string lang_view_label(int slot) {
  return slot >= 0 && slot < kViewLabelCount ? g_view_labels[slot] : std::string();
}

void lang_reset() {
  lang_close_message_file();
  g_message_file_path.clear();
  g_english = 0;
  default_labels();
}
