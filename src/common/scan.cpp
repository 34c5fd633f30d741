/*
 * Reads numbers, names and keywords from a text line through a position that the caller keeps
 * between calls. The float and double readers share two templates: one reads the number at or
 * after the position, the other first steps to the next comma. A successful read leaves the
 * position on the number's first character, so repeating it gives the same value, and a list is
 * walked by one plain read followed by comma reads.
 */
#include "common/scan.h"

#include "platform/number.h"

namespace {

// The newline is included so that a search which meets no number before the line's end stops there
// and reads as 0.
constexpr std::string_view kNumberStart = "1234567890-.\n";

int find_number_start(int pos, std::string_view line) {
  if (pos < 0) pos = 0;
  for (int i = pos; i < static_cast<int>(line.size()); ++i) {
    if (kNumberStart.find(line[i]) != std::string_view::npos) return i;
  }
  return -1;
}

template <typename T>
void parse_number(int& pos, std::string_view line, T& out) {
  const int at = find_number_start(pos, line);
  if (at < 0) {
    out = 0;
    return;
  }
  pos = at;
  out = line[at] == '\n' ? T(0) : static_cast<T>(num_atof(line.substr(at)));
}

template <typename T>
void parse_next_number(int& pos, std::string_view line, T& out) {
  // The number search after the comma is not bounded by the next comma: in "1,,3" the second value
  // reads as 3, and a third finds no comma and reads as 0.
  const auto comma = line.find(',', pos < 0 ? 0 : pos);
  if (comma == std::string_view::npos) {
    out = 0;
    return;
  }
  pos = static_cast<int>(comma);
  parse_number(pos, line, out);
}

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sjis_lead(unsigned char c) {
  return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

}  // namespace

void parse_skip_blanks(int& pos, std::string_view line) {
  while (pos < static_cast<int>(line.size()) && (line[pos] == ' ' || line[pos] == '=')) ++pos;
}

void parse_skip_blanks_wide(int& pos, std::string_view line) {
  const int n = static_cast<int>(line.size());
  while (pos < n) {
    const unsigned char c = static_cast<unsigned char>(line[pos]);
    if (c == ' ' || c == '\t' || c == '=') {
      ++pos;
    } else if (c == 0x81 && pos + 1 < n && static_cast<unsigned char>(line[pos + 1]) == 0x40) {
      pos += 2;
    } else if (c == 0xE3 && pos + 2 < n && static_cast<unsigned char>(line[pos + 1]) == 0x80 &&
               static_cast<unsigned char>(line[pos + 2]) == 0x80) {
      pos += 3;
    } else {
      break;
    }
  }
}

void parse_float(int& pos, std::string_view line, float& out) {
  parse_number(pos, line, out);
}
void parse_double(int& pos, std::string_view line, double& out) {
  parse_number(pos, line, out);
}
void parse_next_float(int& pos, std::string_view line, float& out) {
  parse_next_number(pos, line, out);
}
void parse_next_double(int& pos, std::string_view line, double& out) {
  parse_next_number(pos, line, out);
}

void parse_semicolon_float(int& pos, std::string_view line, float& out) {
  out = 0;
  const int from = pos < 0 ? 0 : pos;
  const auto semi = line.find(';', from);
  if (semi == std::string_view::npos) return;
  const int at = find_number_start(static_cast<int>(semi) + 1, line);
  if (at < 0) return;
  // A comma before the number means that it belongs to a later value: from position 0, "5;2,7"
  // gives 2, while "5,1;2" gives 0 and leaves pos alone.
  if (line.substr(from, at - from).find(',') != std::string_view::npos) return;
  pos = at;
  out = line[at] == '\n' ? 0.0f : static_cast<float>(num_atof(line.substr(at)));
}

bool parse_quoted_name(int& pos, std::string_view line, std::string& name) {
  name.clear();
  const int from = pos < 0 ? 0 : pos;
  const auto open = line.find('"', from);
  if (open != std::string_view::npos) {
    const auto close = line.find('"', open + 1);
    if (close != std::string_view::npos) {
      name = std::string(line.substr(open + 1, close - open - 1));
      pos = static_cast<int>(close);
      return true;
    }
  }
  const auto blank = line.find_first_of(" \t", from);
  pos = blank == std::string_view::npos ? static_cast<int>(line.size()) : static_cast<int>(blank);
  return false;
}

int parse_has_percent(std::string_view text) {
  const auto comma = text.find(',');
  if (comma == std::string_view::npos) return 0;
  return text.substr(0, comma).find('%') != std::string_view::npos ? 1 : 0;
}

int text_rfind_char_mb(std::string_view text, char byte) {
  int found = -1;
  for (int i = 0; i < static_cast<int>(text.size()); ++i) {
    if (text[i] == byte) found = i;
    // The second byte of a Shift-JIS pair can equal an ASCII character such as a backslash. The
    // scan runs forwards because, seen from the end, such a byte can't be told from a single one.
    if (sjis_lead(static_cast<unsigned char>(text[i])) && i + 1 < static_cast<int>(text.size())) ++i;
  }
  return found;
}

bool parse_keyword_at(std::string_view line, int pos, std::string_view keyword) {
  if (pos < 0 || pos + keyword.size() > line.size()) return false;
  for (size_t i = 0; i < keyword.size(); ++i) {
    if (lower(line[pos + i]) != lower(keyword[i])) return false;
  }
  return true;
}

bool read_text_line(std::FILE* file, std::string& line) {
  line.clear();
  int c;
  while ((c = getc_unlocked(file)) != EOF) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      line.push_back('\n');
      return true;
    }
    line.push_back(static_cast<char>(c));
  }
  // A last line without a newline is returned without one. An empty line in the middle comes back
  // as "\n", so it is not mistaken for the end of the file.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return !line.empty();
}
