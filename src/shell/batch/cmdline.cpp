#include "shell/batch/cmdline.h"

#include <cmath>
#include <filesystem>
#include <system_error>

#include <strings.h>

#include "common/paths.h"
#include "common/settings.h"
#include "platform/number.h"
#include "shell/window/ui_notify.h"
#include "shell/actions/work_define.h"

BatchRequest g_batch;
int g_no_display = 0;
CmdlinePluginHooks g_cmdline_plugins;

namespace {

constexpr double kDegToRad = 0.0174532925199433;

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
char up(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool ends_with_nocase(const std::string& name, const char* ext) {
  const size_t n = std::char_traits<char>::length(ext);
  return name.size() >= n && ::strcasecmp(name.c_str() + name.size() - n, ext) == 0;
}

std::string with_extension(std::string name, const char* ext) {
  if (!ends_with_nocase(name, ext)) name += ext;
  return name;
}

// The longest name a file argument may grow to while an unquoted NC name is extended word by word.
constexpr std::size_t kLongestPath = 4096;
constexpr std::size_t kLongestFileName = 255;

bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A token that starts with "/" is a path when it names something that exists or when its first component is
// an existing folder of the root ("/home/..."); otherwise it is an option ("/X2/V"). "-" always starts one.
bool is_option_text(const std::string& token) {
  if (token.empty() || (token[0] != '/' && token[0] != '-')) return false;
  if (token[0] == '-') return true;
  const std::string head = token.substr(0, token.find_first_of(" \t"));
  if (!path_find_existing(head).empty()) return false;
  const auto slash = head.find('/', 1);
  const std::string first = head.substr(1, slash == std::string::npos ? std::string::npos : slash - 1);
  std::error_code ec;
  return first.empty() || !std::filesystem::is_directory("/" + first, ec);
}

// One pass over the argument vector. Each element is one file argument, taken whole, or a run of options;
// an option whose element ends before its value takes the value from the next element. `e_` is the element,
// `i_` the cursor in it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, BatchRequest& request) : b(request), args_(args) { enter(0); }

  void run() {
    while (!stop_ && e_ < args_.size()) {
      while (i_ < n_ && is_blank(s()[i_])) ++i_;
      if (i_ >= n_) {
        enter(e_ + 1);
        continue;
      }
      const char c = s()[i_];
      if ((c == '/' || c == '-') && is_option_text(s().substr(i_))) {
        option_element_ = e_;
        ++i_;
        option();
      } else {
        file_argument();
      }
    }
  }

 private:
  BatchRequest& b;

  const std::string& s() const { return args_[e_]; }
  char at(int k) const { return e_ < args_.size() && k >= 0 && k < n_ ? s()[k] : '\0'; }

  void enter(std::size_t element) {
    e_ = element;
    i_ = 0;
    n_ = e_ < args_.size() ? static_cast<int>(args_[e_].size()) : 0;
  }

  bool rest_is_blank() const {
    for (int k = i_; k < n_; ++k)
      if (!is_blank(s()[k])) return false;
    return true;
  }

  // When nothing but blanks is left of the element, moves to the next one; false at the end of the vector.
  bool value_element() {
    if (!rest_is_blank()) return true;
    if (e_ + 1 >= args_.size()) {
      i_ = n_;
      return false;
    }
    enter(e_ + 1);
    return true;
  }

  // Whether the next element may hold an option's number: anything but an option, or a negative number.
  bool next_may_hold_number() const {
    if (e_ + 1 >= args_.size()) return false;
    const std::string& next = args_[e_ + 1];
    if (!is_option_text(next)) return true;
    return next.size() > 1 && next[0] == '-' && ((next[1] >= '0' && next[1] <= '9') || next[1] == '.');
  }

  void refuse(CmdlineRefusal why, std::string text) {
    if (b.refusal == CmdlineRefusal::none) {
      b.refusal = why;
      b.refused_text = std::move(text);
    }
  }

  // The first number at or after the cursor, in this element or, when it ends here, in the next; the cursor
  // moves behind it. Other characters before it are skipped, but a letter ("NaN", "inf") is no number: the
  // option is refused. A number that is missing (the list goes on with "," or ")", or nothing follows) reads
  // 0.
  double number() {
    if (rest_is_blank()) {
      if (!next_may_hold_number()) {
        i_ = n_;
        return 0.0;
      }
      enter(e_ + 1);
    }
    int k = i_;
    for (; k < n_; ++k) {
      const char c = s()[k];
      if ((c >= '0' && c <= '9') || c == '-' || c == '.') break;
      if (c == ',' || c == ')') {
        i_ = k;
        return 0.0;
      }
      if (is_letter(c)) {
        refuse(CmdlineRefusal::not_a_number,
               option_element_ == e_ ? s() : args_[option_element_] + " " + s());
        i_ = n_;
        return 0.0;
      }
    }
    if (k >= n_) {
      i_ = n_;
      return 0.0;
    }
    const int len = num_span(std::string_view(s()).substr(k));
    const double v = num_atof(std::string_view(s()).substr(k, len ? len : 1));
    i_ = k + (len ? len : 1);
    return v;
  }

  // The number after the next "," of this element (or of the next one when it starts with ","); 0 with the
  // cursor unchanged when there is none.
  double next_number() {
    auto comma = s().find(',', i_);
    if (comma == std::string::npos) {
      if (!rest_is_blank() || e_ + 1 >= args_.size() || args_[e_ + 1].empty() || args_[e_ + 1][0] != ',')
        return 0.0;
      enter(e_ + 1);
      comma = 0;
    }
    i_ = static_cast<int>(comma) + 1;
    return number();
  }

  // Reads a parenthesised list of count numbers: the first after "(" (or the cursor), the others after ",".
  void number_list(double* out, int count) {
    if (at(i_) == '(') ++i_;
    for (int k = 0; k < count; ++k) out[k] = k == 0 ? number() : next_number();
    int k = i_;
    while (k < n_ && is_blank(s()[k])) ++k;
    if (at(k) == ')') i_ = k + 1;
  }

  // Options that end with a number end the parse when no blank follows them.
  void end_unless_blank() {
    if (i_ < n_ && !is_blank(s()[i_])) stop_ = true;
  }

  // An option's name: the rest of this element up to one of the stop characters, or, when the element ends
  // here, the next element (up to a stop character). Taken as it stands: quotes and blanks are part of it.
  std::string name(const char* stops = "") {
    while (i_ < n_ && is_blank(s()[i_])) ++i_;
    if (!value_element()) return {};
    const int start = i_;
    while (i_ < n_ && !std::char_traits<char>::find(stops, std::char_traits<char>::length(stops), s()[i_]))
      ++i_;
    return s().substr(start, i_ - start);
  }

  // A workpiece name: ".DMF" appended unless it names a DMF, DMFZ, STL or a loader plug-in's file.
  std::string work_file_name() {
    std::string out = name();
    const bool known = ends_with_nocase(out, ".DMF") || ends_with_nocase(out, ".DMFZ") ||
                       ends_with_nocase(out, ".STL") ||
                       (g_cmdline_plugins.loader_extension && g_cmdline_plugins.loader_extension(out));
    if (!known && !out.empty()) out += ".DMF";
    return out;
  }

  void option() {
    const char c = up(at(i_));
    switch (c) {
      case 'I':
        if (up(at(i_ + 1)) == 'C' && is_blank(at(i_ + 2))) {
          i_ += 2;
          b.colour_file = with_extension(name(), ".CTC");
          b.colour_given = 1;
        } else {
          ++i_;
          b.settings_file = with_extension(name(), ".INI");
          b.settings_given = 1;
        }
        break;
      case 'T':
        ++i_;
        b.tool_file = with_extension(name(","), ".TTL");
        b.tool_given = 1;
        if (at(i_) == ',') {
          ++i_;
          const double pocket = number();
          b.initial_pocket = pocket > 0 && pocket < 1e6 ? static_cast<int>(pocket) : 0;
        }
        break;
      case 'C':
        ++i_;
        b.controller_file = with_extension(name(), ".CTL");
        b.controller_given = 1;
        break;
      case 'M':
        ++i_;
        b.machine_file = with_extension(name(), ".MTL");
        b.machine_given = 1;
        break;
      case 'K':
        ++i_;
        b.basic_model_file = work_file_name();
        break;
      case 'D':
        workpiece_option();
        break;
      case 'O':
        ++i_;
        output_option();
        break;
      case '(': {
        double v[4];
        number_list(v, 4);
        b.placement_given = 1;
        b.x = static_cast<int>(v[0]);
        b.y = static_cast<int>(v[1]);
        b.width = static_cast<int>(v[2]);
        b.height = static_cast<int>(v[3]);
        break;
      }
      case 'P': {
        ++i_;
        double v[2];
        number_list(v, 2);
        if (v[0] > 0 && v[1] >= kMinMovePitchMm && std::isfinite(v[0]) && std::isfinite(v[1])) {
          b.work_pitch = v[0];
          b.move_pitch = v[1];
        } else {
          b.pitch_rejected = 1;
        }
        break;
      }
      case 'S':
        ++i_;
        number_list(b.control_point, 3);
        b.start_given = 1;
        break;
      case 'F': {
        ++i_;
        const double h = number();
        b.status_font_height = h >= 1 && h <= 500 ? static_cast<int>(h) : 0;
        end_unless_blank();
        break;
      }
      case 'G':
        ++i_;
        if (at(i_) >= '0' && at(i_) <= '9') {
          b.ideal_processor = at(i_) - '0';
          i_ += 2;
          if (i_ > n_) i_ = n_;
        }
        break;
      case 'V':
        ++i_;
        b.report_mode = 1;
        if (at(i_) == '5' || at(i_) == '6') {
          b.report_mode = at(i_) - '0';
          ++i_;
        } else if (up(at(i_)) == 'A') {
          b.report_after_run = 1;
          ++i_;
        }
        break;
      case 'X':
        ++i_;
        while (i_ < n_ && is_blank(s()[i_])) ++i_;
        if (i_ >= n_ && e_ + 1 < args_.size() && !is_option_text(args_[e_ + 1])) enter(e_ + 1);
        x_option();
        break;
      default:
        // An unknown option letter is skipped; the text after it is read as the next token.
        if (i_ < n_) ++i_;
        break;
    }
  }

  void workpiece_option() {
    const char n1 = up(at(i_ + 1));
    if (n1 == '(') {
      ++i_;
      double v[6];
      number_list(v, 6);
      for (int k = 0; k < 3; ++k) {
        b.box_max[k] = v[k];
        b.box_min[k] = v[k + 3];
      }
      for (int k = 0; k < 3; ++k)
        if (b.box_max[k] < b.box_min[k]) refuse(CmdlineRefusal::box_reversed, std::string(1, "XYZ"[k]));
      b.work_file.clear();
      b.box_given = 1;
      b.work_requested = 1;
    } else if (n1 == 'X' || n1 == 'Y' || n1 == 'Z') {
      i_ += 2;
      auto& r = b.load_rotation;
      r.axis = n1 - 'X';
      if (at(i_) == '(') {
        double v[3];
        number_list(v, 3);
        const int across[3][2] = {{1, 2}, {0, 2}, {0, 1}};
        r.centre[across[r.axis][0]] = v[0];
        r.centre[across[r.axis][1]] = v[1];
        r.angle_deg = v[2];
        r.sine = std::sin(v[2] * kDegToRad);
        r.cosine = std::cos(v[2] * kDegToRad);
      }
      r.on = 1;
      b.work_file = work_file_name();
      b.work_requested = 1;
    } else if (n1 == 'P' && (up(at(i_ + 2)) == 'X' || up(at(i_ + 2)) == 'Y')) {
      auto& p = b.press;
      p.direction = up(at(i_ + 2)) == 'X' ? 1 : 2;
      i_ += 3;
      if (!is_blank(at(i_)) && i_ + 3 <= n_) {
        p.keep_paint = at(i_) == '1';
        p.keep_pen = at(i_ + 1) == '1';
        p.keep_cut_direction = at(i_ + 2) == '1';
        i_ += 3;
      }
      p.on = 1;
      b.work_file = work_file_name();
      b.work_requested = 1;
    } else {
      ++i_;
      b.work_file = work_file_name();
      b.work_requested = 1;
    }
  }

  // The output file. Without a name, or with the name of a folder, the output is refused: nothing would be
  // written but a hidden ".DMF".
  void output_option() {
    if (rest_is_blank() && (e_ + 1 >= args_.size() || is_option_text(args_[e_ + 1]))) {
      i_ = n_;
      return refuse(CmdlineRefusal::output_missing, "");
    }
    std::string out = name(",");
    std::error_code ec;
    if (out.empty() || out.back() == '/' || std::filesystem::is_directory(path_to_native(out), ec)) {
      i_ = n_;
      return refuse(CmdlineRefusal::output_folder, out);
    }
    std::string suffix;
    if (at(i_) == ',') {
      ++i_;
      while (i_ < n_ && !is_blank(s()[i_])) suffix.push_back(static_cast<char>(up(s()[i_++])));
    }
    int kind;
    if (ends_with_nocase(out, ".STL")) {
      kind = suffix == "B2" ? kOutputStlBinaryBigEndian : suffix == "B" ? kOutputStlBinary : kOutputStlText;
    } else if (ends_with_nocase(out, ".WRL")) {
      kind = suffix == "Z" ? kOutputVrmlElevation : kOutputVrmlFaces;
    } else if (const int slot = g_cmdline_plugins.saver_slot ? g_cmdline_plugins.saver_slot(out) : 0;
               slot > 0) {
      kind = kOutputSaverSlot1 + slot - 1;
    } else {
      kind = kOutputWorkFile;
      if (!ends_with_nocase(out, ".DMF") && !ends_with_nocase(out, ".DMFZ")) out += ".DMF";
    }
    b.output_file = out;
    b.output_kind = kind;
  }

  // Tries the suffix combinations in order; the first that matches is consumed.
  const char* suffix(std::initializer_list<const char*> options) {
    for (const char* opt : options) {
      const int len = static_cast<int>(std::char_traits<char>::length(opt));
      bool match = i_ + len <= n_;
      for (int k = 0; match && k < len; ++k) {
        if (opt[k] == ' ') {
          match = is_blank(at(i_ + k)) || i_ + k == n_;
        } else {
          match = up(at(i_ + k)) == up(opt[k]);
        }
      }
      if (!match && len > 0 && opt[len - 1] == ' ' && i_ + len - 1 == n_) {
        // "s followed by a blank" also matches at the end of the text.
        match = true;
        for (int k = 0; k < len - 1; ++k) match = match && up(at(i_ + k)) == up(opt[k]);
      }
      if (match) {
        i_ += opt[len - 1] == ' ' ? len - 1 : len;
        return opt;
      }
    }
    return nullptr;
  }

  void run_mode(BatchRunMode mode) {
    b.run_mode = mode;
    const std::string_view s = [&]() -> std::string_view {
      switch (mode) {
        case BatchRunMode::skip: {
          const char* m = suffix({"fn", "nf", "f", "n"});
          return m ? m : "";
        }
        case BatchRunMode::result: {
          const char* m = suffix({"fn", "nf", "ns1", "s1n", "ns2", "s2n", "ns3", "s3n", "ns", "sn", "s1",
                                  "s2", "s3", "s ", "f", "n"});
          return m ? m : "";
        }
        case BatchRunMode::logged: {
          const char* m = suffix({"fn", "nf", "f", "s1", "s2", "s3", "s ", "n"});
          return m ? m : "";
        }
        case BatchRunMode::logged_hidden: {
          const char* m = suffix({"f", "s1", "s2", "s3", "s ", "n"});
          return m ? m : "";
        }
        default:
          return "";
      }
    }();
    const bool f = s.find('f') != std::string_view::npos;
    const bool n = s.find('n') != std::string_view::npos;
    int slot = 0;
    if (s.find('s') != std::string_view::npos) {
      slot = 1;
      for (char ch : s) {
        if (ch >= '1' && ch <= '3') slot = ch - '0';
      }
    }
    b.fast = f ? 1 : b.fast;
    if (slot) b.sim_slot = slot;
    if (n && (mode == BatchRunMode::skip || mode == BatchRunMode::result)) b.keep_results_closed = 1;
    if (n && (mode == BatchRunMode::logged || mode == BatchRunMode::logged_hidden)) b.keep_lists_closed = 1;
    if (batch_run_logs(mode)) b.exit_code_switch = 1;
    if (mode == BatchRunMode::logged_hidden || mode == BatchRunMode::logged_optimize) b.no_display = 1;
  }

  void x_option() {
    const char d = up(at(i_));
    if (d >= '0' && d <= '7') {
      ++i_;
      run_mode(static_cast<BatchRunMode>(d - '0'));
      return;
    }
    switch (d) {
      case 'O': {
        ++i_;
        const char k = up(at(i_));
        int base = k == 'N' ? 1 : k == 'Z' ? 11 : k == 'H' ? 21 : 0;
        if (base == 0) return skip_token();
        ++i_;
        int kind = base;
        if (at(i_) == '2') {
          kind = base + 1;
          ++i_;
        } else if (at(i_) == '3' && base != 11) {
          kind = base + 2;
          ++i_;
        }
        b.offset_kind = kind;
        b.offset_value = static_cast<float>(number());
        b.no_display = 1;
        end_unless_blank();
        return;
      }
      case 'A': {
        ++i_;
        const char k = up(at(i_));
        if (k == 'H' || k == 'L') ++i_;
        b.merge_file = work_file_name();
        b.merge_mode = k == 'H' ? 1 : k == 'L' ? -1 : 0;
        b.no_display = 1;
        return;
      }
      case 'M': {
        const char k = up(at(i_ + 1));
        if (k == 'S' || k == 'O') {
          i_ += 2;
          number_list(b.move_vector, 3);
          b.move_mode = k == 'S' ? 1 : 2;
          b.no_display = 1;
          return;
        }
        // /XMVMOD is an option only while a modifier plug-in is loaded; otherwise it is an unknown /XM form.
        if (k == 'V' && up(at(i_ + 2)) == 'M' && up(at(i_ + 3)) == 'O' && up(at(i_ + 4)) == 'D' &&
            modifier_loaded()) {
          i_ += 5;
          int library = 0;
          if (at(i_) >= '1' && at(i_) <= '3') library = at(i_++) - '0';
          const int slot = g_cmdline_plugins.modifier_slot ? g_cmdline_plugins.modifier_slot(library) : 0;
          if (slot >= 1 && slot <= 3) {
            b.modifier_item = slot;
            b.no_display = 1;
          }
          return;
        }
        return skip_token();
      }
      case 'R': {
        const char k = at(i_ + 1);
        if (k >= '1' && k <= '5') {
          b.rotate_kind = k - '0';
          b.no_display = 1;
          i_ += 2;
          return;
        }
        return skip_token();
      }
      case 'P': {
        const char k = up(at(i_ + 1));
        if (k == 'P' || k == 'C') {
          b.paint_kind = k == 'P' ? 1 : 2;
          i_ += 2;
          b.no_display = 1;
          end_unless_blank();
          return;
        }
        if (((k >= '1' && k <= '7') || k == 'A') && up(at(i_ + 2)) == 'C') {
          b.pen_removal = k == 'A' ? 8 : k - '0';
          i_ += 3;
          b.no_display = 1;
          end_unless_blank();
          return;
        }
        return skip_token();
      }
      case 'D':
        ++i_;
        difference_option();
        return;
      default:
        return skip_token();
    }
  }

  void difference_option() {
    DifferenceRequest& d = b.difference;
    d = DifferenceRequest{};
    if (at(i_) == '+' || at(i_) == '-') d.side = at(i_++) == '-' ? -1 : 1;
    d.margin = number();
    if (up(at(i_)) == 'H' || up(at(i_)) == 'N') d.direction = up(at(i_++)) == 'N' ? 1 : 0;
    if (up(at(i_)) == 'P') {
      ++i_;
      d.pen_mode = 0;
    } else if (at(i_) >= '0' && at(i_) <= '9') {
      int pen = at(i_++) - '0';
      if (at(i_) >= '0' && at(i_) <= '9') pen = pen * 10 + (at(i_++) - '0');
      d.pen_mode = 1;
      d.pen = pen >= 1 && pen <= 7 ? pen : 1;
    }
    if (up(at(i_)) == 'K') {
      ++i_;
      d.keep_same = 1;
    }
    if (at(i_) == ',') {
      ++i_;
      d.offset = number();
    }
    b.difference_requested = 1;
    b.no_display = 1;
    end_unless_blank();
  }

  // Whether any workpiece-modifier plug-in library was accepted.
  static bool modifier_loaded() {
    if (!g_cmdline_plugins.modifier_slot) return false;
    for (int library = 0; library <= 3; ++library)
      if (g_cmdline_plugins.modifier_slot(library) != 0) return true;
    return false;
  }

  void skip_token() {
    while (i_ < n_ && !is_blank(s()[i_])) ++i_;
  }

  // The rest of the element is one file argument, taken whole.
  void file_argument() {
    const bool whole = i_ == 0;
    std::string arg = s().substr(i_);
    i_ = n_;
    classify(arg, whole, 0);
  }

  void classify(const std::string& arg, bool whole, int depth) {
    if (ends_with_nocase(arg, ".INI")) {
      if (!b.settings_given) b.settings_file = arg, b.settings_given = 1;
    } else if (ends_with_nocase(arg, ".CTC")) {
      if (!b.colour_given) b.colour_file = arg, b.colour_given = 1;
    } else if (ends_with_nocase(arg, ".TTL")) {
      if (!b.tool_given) b.tool_file = arg, b.tool_given = 1;
    } else if (ends_with_nocase(arg, ".CTL")) {
      if (!b.controller_given) b.controller_file = arg, b.controller_given = 1;
    } else if (ends_with_nocase(arg, ".MTL")) {
      if (!b.machine_given) b.machine_file = arg, b.machine_given = 1;
    } else if (ends_with_nocase(arg, ".DMF") || ends_with_nocase(arg, ".DMFZ") ||
               ends_with_nocase(arg, ".STL") ||
               (g_cmdline_plugins.loader_extension && g_cmdline_plugins.loader_extension(arg))) {
      if (!b.work_requested) b.work_file = arg, b.work_requested = 1;
    } else if (ends_with_nocase(arg, ".lnk")) {
      // A shortcut is followed once (a symbolic link here); one that cannot be resolved is dropped.
      std::error_code ec;
      const auto target = std::filesystem::read_symlink(path_to_native(arg), ec);
      if (!ec && depth == 0) classify(target.string(), false, depth + 1);
    } else {
      nc_program(arg, whole);
    }
  }

  // The NC program. A name that does not exist may be one with blanks split into several elements: it is
  // extended by the following file elements, one at a time, while it can still name a file. A name that is
  // not found ends the parse; the name as given is kept for the message.
  void nc_program(const std::string& arg, bool whole) {
    b.nc_requested = 1;
    std::string candidate = arg;
    std::size_t last = e_;
    for (;;) {
      const std::string found = path_find_existing(candidate);
      if (!found.empty()) {
        b.nc_path = found;
        if (last != e_) enter(last);
        i_ = n_;
        return;
      }
      if (!whole || last + 1 >= args_.size() || is_option_text(args_[last + 1])) break;
      const std::string& next = args_[last + 1];
      const auto slash = candidate.rfind('/');
      const std::size_t tail = candidate.size() - (slash == std::string::npos ? 0 : slash + 1);
      if (candidate.size() + 1 + next.size() > kLongestPath ||
          (next.find('/') == std::string::npos && tail + 1 + next.size() > kLongestFileName))
        break;
      candidate += ' ' + next;
      ++last;
    }
    b.nc_path.clear();
    b.nc_missing_name = arg;
    stop_ = true;
  }

  const std::vector<std::string>& args_;
  std::size_t e_ = 0;
  std::size_t option_element_ = 0;  // where the option being read began
  int n_ = 0;
  int i_ = 0;
  bool stop_ = false;
};

void validate(BatchRequest& b) {
  if (!b.nc_requested) b.run_mode = BatchRunMode::none;
  int* ops[] = {&b.offset_kind, &b.merge_mode,  &b.move_mode,     &b.rotate_kind,
                &b.paint_kind,  &b.pen_removal, &b.modifier_item, &b.difference_requested};
  bool any_op = false;
  for (int* op : ops) {
    if (*op == 0) continue;
    if (!b.work_requested || b.output_kind == kOutputNone) {
      *op = 0;
    } else {
      any_op = true;
    }
    b.nc_requested = 0;
    b.run_mode = BatchRunMode::none;
  }
  if (!any_op) {
    if (b.run_mode == BatchRunMode::select || b.run_mode == BatchRunMode::define_work) {
      b.output_kind = kOutputNone;
      b.output_file.clear();
    } else if (b.run_mode == BatchRunMode::none && b.output_kind != kOutputNone) {
      const bool nc = b.nc_requested != 0;
      const bool work = b.work_requested != 0;
      if (nc != work) {
        b.no_display = 1;
      } else {
        b.output_kind = kOutputNone;
        b.output_file.clear();
      }
    }
  }
  if (batch_run_beyond_select(b.run_mode)) {
    if (b.report_mode == 5 || b.report_mode == 6) b.report_mode = 1;
  } else if (b.report_mode == 6) {
    b.no_display = 1;
  }
  b.batch_pending =
      (b.work_requested || b.nc_requested || any_op) && b.refusal == CmdlineRefusal::none ? 1 : 0;
}

}  // namespace

std::vector<std::string> cmdline_split(const std::string& text) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < text.size()) {
    if (is_blank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '"') {
      const auto close = text.find('"', i + 1);
      const std::size_t end = close == std::string::npos ? text.size() : close;
      args.push_back(text.substr(i + 1, end - i - 1));
      i = end + 1;
      continue;
    }
    const std::size_t start = i;
    while (i < text.size() && !is_blank(text[i])) ++i;
    args.push_back(text.substr(start, i - start));
  }
  return args;
}

std::string cmdline_refusal_text(const BatchRequest& r) {
  switch (r.refusal) {
    case CmdlineRefusal::none:
      return {};
    case CmdlineRefusal::output_missing:
      return ui_text("-O: the output file name is missing.", "-O: 出力ファイル名がありません。");
    case CmdlineRefusal::output_folder:
      return "-O " + r.refused_text +
             ui_text(": this names a folder, not an output file.",
                     ": フォルダです。出力ファイルではありません。");
    case CmdlineRefusal::box_reversed:
      return work_box_reversed_text(r.refused_text == "X" ? 0 : r.refused_text == "Y" ? 1 : 2);
    case CmdlineRefusal::not_a_number:
      return r.refused_text + ui_text(": not a number.", ": 数値ではありません。");
  }
  return {};
}

void cmdline_reset() {
  g_batch = BatchRequest{};
  g_no_display = 0;
}

BatchRequest cmdline_parse(const std::vector<std::string>& args) {
  BatchRequest request;
  Parser parser(args, request);
  parser.run();
  validate(request);
  return request;
}

BatchRequest cmdline_parse(const std::string& text) {
  return cmdline_parse(cmdline_split(text));
}

void cmdline_take(const BatchRequest& request) {
  g_batch = request;
  g_no_display = request.no_display;
}
