/*
 * Reads a machine definition file line by line into g_machine. mtl_read_file resets part of the
 * record, opens the file and hands each line to read_line, which picks the field by the keyword at
 * the line's start; unknown lines are skipped. Attachments are stored by id and listed in file
 * order, and the selection is a position in that list which machine_selected_attachment resolves
 * afterwards.
 */
#include "common/machine_def.h"

#include <cstdio>
#include <string_view>

#include "common/def_file_io.h"
#include "common/def_stamp.h"
#include "common/scan.h"
#include "common/tool_profile.h"
#include "platform/number.h"
#include "platform/text_codec.h"

MachineDef g_machine;
void (*g_mtl_name_hook)(const std::string& name) = nullptr;

namespace {

int len_of(std::string_view s) {
  return static_cast<int>(s.size());
}

// Axis keys "<key>(X)", "(Y)", "(Z)": the axis index, or -1.
int axis_key(std::string_view line, std::string_view key) {
  // The axis form must follow the key directly, so "RAPID ACCELERATION(X)" is no match for the key
  // "RAPID", whose next character would have to be "(".
  static constexpr std::string_view kForms[3] = {"(X)", "(Y)", "(Z)"};
  if (!parse_keyword_at(line, 0, key)) return -1;
  for (int a = 0; a < 3; ++a) {
    if (parse_keyword_at(line, len_of(key), kForms[a])) return a;
  }
  return -1;
}

// The scanned number after the keyword and one separator character.
float value_after(std::string_view line, int keyword_len) {
  int pos = keyword_len + 1;
  float v;
  parse_float(pos, line, v);
  return v;
}

void read_atc_type(MachineDef& m, std::string_view line) {
  int pos = 8;
  parse_skip_blanks(pos, line);
  if (parse_keyword_at(line, pos, "DIRECT")) {
    m.atc_type = 1;
    // Six letters and one separator are skipped: in "ATC TYPE DIRECT T2,3" pos is 9 and t is 16,
    // the "T".
    const int t = pos + 7;
    if (t < len_of(line) && (line[t] == 'T' || line[t] == 't')) {
      m.t_split = 4;
      m.t_split_a = num_atoi(line.substr(t + 1));
      const auto comma = line.find(',', t);
      float b = 0;
      if (comma != std::string_view::npos) {
        int bp = int(comma);
        parse_float(bp, line, b);
        m.t_split_b = num_atoi(line.substr(bp));
      } else {
        m.t_split_b = 0;
      }
    }
  } else if (parse_keyword_at(line, pos, "WAIT2")) {
    // WAIT2 is tested before WAIT because it begins with the same letters.
    m.atc_type = 3;
  } else if (parse_keyword_at(line, pos, "WAIT")) {
    m.atc_type = 2;
  }
}

// "ATTACHMENT <id> SQUARE (width, height)...": false when the list is full (the reading ends).
bool read_attachment(MachineDef& m, std::string_view line) {
  if (m.attach_count >= kAttachMaxList) return false;
  int used = 0;
  const int id = num_atoi(line.substr(std::min<size_t>(11, line.size())), &used);
  if (id < 0 || id > kAttachMaxId) return true;  // an id outside the table is not listed
  // The id is listed even when no "SQUARE" follows; its record then keeps what an earlier line or
  // file put there. An id given twice takes two positions but shares one record.
  m.attach_list[m.attach_count++] = id;
  int pos = 11 + used;
  parse_skip_blanks(pos, line);
  if (!parse_keyword_at(line, pos, "SQUARE")) return true;
  AttachmentRecord& a = m.attach[id];
  // Clearing first keeps boxes of an earlier, longer definition from surviving.
  a = AttachmentRecord{};
  a.defined = 1;
  a.type = 0;
  pos += 6;
  for (int i = 0; i < kAttachMaxBoxes; ++i) {
    float w, h;
    if (i == 0) {
      parse_float(pos, line, w);
    } else {
      parse_next_float(pos, line, w);
    }
    // A zero width ends the boxes, so count covers only those before it.
    if (w == 0) break;
    parse_next_float(pos, line, h);
    a.width[i] = w;
    a.height[i] = h;
    a.count = i + 1;
  }
  return true;
}

// One line; false ends the reading of the file.
bool read_line(MachineDef& m, std::string_view line) {
  auto at = [&](std::string_view key) { return parse_keyword_at(line, 0, key); };
  int axis;
  if (at("NAME")) {
    int pos = 4;
    parse_skip_blanks(pos, line);
    std::string_view rest = pos < len_of(line) ? line.substr(pos) : std::string_view{};
    const auto nl = rest.find('\n');
    if (nl != std::string_view::npos) rest = rest.substr(0, nl);
    m.name = text_to_utf8(rest);
  } else if (at("ATC TYPE")) {
    read_atc_type(m, line);
  } else if (at("TOOL CHANGE TIME")) {
    m.tool_change_time = value_after(line, 16);
  } else if ((axis = axis_key(line, "RAPID")) >= 0) {
    m.rapid[axis] = value_after(line, 8);
  } else if ((axis = axis_key(line, "RAPID ACCELERATION")) >= 0) {
    m.rapid_accel[axis] = value_after(line, 21);
  } else if ((axis = axis_key(line, "MAXIMUM FEEDRATE")) >= 0) {
    m.max_feed[axis] = value_after(line, 19);
  } else if (at("MAXIMUM FEEDRATE")) {
    // Reached only when no axis form follows the keyword, so one value serves all three axes. The
    // axis test has to come first, since this keyword also begins those lines.
    const float v = value_after(line, 16);
    for (float& f : m.max_feed) f = v;
  } else if ((axis = axis_key(line, "ACCELERATION")) >= 0) {
    m.accel[axis] = value_after(line, 15);
  } else if ((axis = axis_key(line, "MAXIMUM ACCELERATION")) >= 0) {
    m.accel[axis] = value_after(line, 23);
  } else if (at("INI")) {
    int pos = 3;
    parse_skip_blanks(pos, line);
    if (parse_keyword_at(line, pos, "ATTACHMENT")) {
      // The number is not compared with attach_count here, so this line may stand before the
      // "ATTACHMENT" lines it refers to.
      const int n = num_atoi(line.substr(std::min<size_t>(pos + 10, line.size())));
      // Only a position of the list (1 to 10) or 0 (none) is taken.
      if (n >= 0 && n <= kAttachMaxList) m.attach_selected = n;
    }
  } else if (at("ATTACHMENT")) {
    return read_attachment(m, line);
  }
  return true;
}

}  // namespace

void machine_reset() {
  g_machine = MachineDef{};
}

void mtl_read_file(const std::string& path) {
  MachineDef& m = g_machine;
  // These fields change even when the file cannot be opened. Name, rates and attachment records
  // stay until a line replaces them.
  m.atc_type = 1;
  m.t_split = m.t_split_a = m.t_split_b = 0;
  m.path = path;
  DefFileStamp& stamp = g_def_file_stamps.mtl;
  def_stamp_take(path, stamp);
  std::FILE* f = def_open_read(path);
  if (!f) {
    stamp.status = -1;
    return;
  }
  stamp.status = 1;
  g_current_tool.attachment.defined = 0;
  m.attach_count = 0;
  m.attach_selected = 0;
  std::string line;
  bool first = true;
  while (read_text_line(f, line)) {
    std::string_view l = line;
    if (first) def_skip_bom(l);
    first = false;
    if (!read_line(m, l)) break;
  }
  std::fclose(f);
  if (g_mtl_name_hook) g_mtl_name_hook(m.name);
}

const AttachmentRecord* machine_selected_attachment() {
  const MachineDef& m = g_machine;
  // Positions count from 1: selection 2 reads attach_list[1], and selection 3 with two ids listed
  // gives null. The returned record may still have defined 0, and later reads can change it.
  if (m.attach_selected < 1 || m.attach_selected > m.attach_count) return nullptr;
  const int id = m.attach_list[m.attach_selected - 1];
  return &m.attach[id];
}
