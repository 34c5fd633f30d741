#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "common/tool_tables.h"

// Optimised NC and cut data of the optimising run: every cutting step is handed over with its load; the
// feed is chosen from the current tool's feed table, air cuts become escapes over the material, and the
// steps are merged back into NC blocks with modal suppression in the controller's number format. The cut
// data records every step as a text line or as a binary delta record (CutDataRecord).

// What the optimiser writes and how (the [Optimize] settings, the controller's number format).
struct OptConfig {
  int unit = 1000;            // "UNIT": increments per mm
  bool decimal_point = true;  // "DECIMAL POINT" YES or NORMAL
  char eor = '%';             // "EOR"; blank: no start and end line
  bool lathe = false;         // "MACHINE TYPE" LATHE: X written doubled
  int opt_nc = 2;             // "OPT-NC": 0 none
  int cut_data = 0;           // "CUT-DATA": 0 none, 1 and 2 text, 3 and 4 binary
  int opt_cut = 1;            // "OPT-CUT": 0 NO, 1 OPTIMIZE, 2 ESCAPE
  int opt_aircut = 1;         // "OPT-AIRCUT": 0 NO, 1 ESCAPE, 2 MAXOPTF, 3 machine maximum
  bool torque = false;        // "V-VALUE" TORQUE: the binary load value is the torque value
  double escape_width_mm = 3.0;
  double escape_height_mm = 3.0;
  double machine_max_feed = 10000;  // the largest "MAXIMUM FEEDRATE" of X, Y and Z
};

// The questions an escape asks of the workpiece, as tool-tip heights in work coordinates (the tool's SHIFT
// taken into account).
struct OptStock {
  // The highest material under the move from a to b (the clearance height of the tool tip), or a value
  // below -1e6 when nothing is under it.
  std::function<double(const double a[3], const double b[3])> clear_z_along;
  // The workpiece top as a tool-tip height.
  std::function<double()> top_z;
};

// One step of the run as the optimiser sees it.
struct OptStep {
  int motion = 1;        // 0 rapid, 1 line, 2 CW arc, 3 CCW arc, 132 NURBS
  bool cut = false;      // material removed or the clearance touched
  int dir_class = -1;    // -1 none, 0 mixed, 1 vertical, 2, 3 the two sides
  double cut_value = 0;  // removed volume per unit of travel
  double torque_value = 0;
  int step = 1;  // within the NC move, 1 for the first
  int nc_line = 0;
  int plane = 17;                           // 17, 18, 19
  double point[3] = {0, 0, 0};              // control point after the step
  double arc_center[3] = {0, 0, 0};         // of an arc motion
  double programmed_feed = 0;               // mm/min
  int pocket = 0;                           // the current tool
  const OptFeedTable* table = nullptr;      // the current tool's feed table
  double feed_low = 50, feed_high = 10000;  // slowest and fastest optimised feeds of the tool
};

// The word "address" + value in the controller's format (value in increments).
std::string opt_format_word(const char* address, long long increments, int unit, bool decimal_point);
// mm to increments, rounded half away from zero; false for a value that is no number or out of range.
bool opt_to_increments(double mm, int unit, long long* out);
// A value truncated into an int32 field: NaN gives 0, values beyond the range the nearest end.
std::int32_t opt_to_int32(double v);

// The table's feed for a direction class and cut value (out_lookup_opt_feed).
double out_lookup_opt_feed(const OptFeedTable& table, int dir_class, double cut_value, double programmed);

// Output file names (bare names when the folders are empty).
std::string out_opt_nc_file_name(bool auto_naming, const std::string& nc_path, const std::string& suffix,
                                 const std::string& folder);
std::string out_cut_data_file_name(bool auto_naming, int cut_data, const std::string& nc_path,
                                   const std::string& suffix_txt, const std::string& suffix_bin,
                                   const std::string& folder);

// The optimiser and its two outputs. The outputs are written to FILEs owned by the caller (or null).
class OptWriter {
 public:
  void begin(const OptConfig& config, const OptStock& stock, std::FILE* nc, std::FILE* cut_data,
             const double start[3], int pocket);
  // One step; returns the selected feed.
  int record_step(const OptStep& s);
  void write_g92(const double p[3]);
  // Writes the pending block (final) and forgets the modal memory; then the words (e.g. "T05M06") of a
  // block with M, S or T words and the end of block.
  void flush_and_reset();
  void write_words(const std::string& words);
  // A tool change in text cut data.
  void cut_data_tool(int pocket);
  // Writes the pending block (final) and the closing lines.
  void end();
  // False once a value could not be written in the controller's format (no number, or beyond its range):
  // the program written then is not the one that was run.
  bool complete() const { return complete_; }

 private:
  enum class Kind { none, cut, air };
  struct Block {
    Kind kind = Kind::none;
    bool normal = true;
    int line = 0, plane = 17, motion = 1;
    int feed = 0;
    double start[3] = {0, 0, 0}, end[3] = {0, 0, 0}, center[3] = {0, 0, 0};
  };
  int select_feed(const OptStep& s, bool normal) const;
  // next_straight: the step that follows goes on along the same straight NC move.
  void flush_block(bool final, bool next_straight = false);
  void write_word(const char* address, double mm);
  void write_xyz_changed(const double p[3], bool x, bool y, bool z);
  void write_arc_center(const Block& b);
  void eob();
  void put(const std::string& text);
  void cut_record(const OptStep& s, int feed);

  OptConfig c_;
  OptStock stock_;
  std::FILE* nc_ = nullptr;
  std::FILE* cd_ = nullptr;
  long long last_[3] = {0, 0, 0};  // last written X, Y, Z in increments (X not doubled)
  // Whether a word of the axis was written: the first block names every axis, so that the program never
  // assumes where the machine stands.
  bool known_[3] = {false, false, false};
  int last_f_ = -1, last_motion_ = -1, last_plane_ = 17;
  int last_normal_ = -1;
  Block b_;
  bool have_block_ = false;
  bool line_open_ = false;  // words written since the last end of block
  bool complete_ = true;
  int prev_block_line_ = -1;  // NC line of the block written before the pending one
  double pending_center_[3] = {0, 0, 0};
  // Binary cut data: the previous record, and the header still to write.
  bool header_pending_ = true;
  std::int16_t prev_pocket_ = 0;
  std::int32_t prev_line_ = 0, prev_feed_ = 0, prev_opt_feed_ = 0;
  std::uint8_t prev_motion_ = 92, prev_kind_ = 255;
  float prev_xyz_[3] = {0, 0, 0}, prev_load_ = 0;
};

// The process-wide outputs of the optimising run (the run controller's calls).
struct OptOutputs {
  OptWriter writer;
  std::string nc_path, cut_data_path;  // the targets
  bool nc_open = false, cut_open = false;
  std::string error;    // why an output was refused or failed (empty: none)
  bool failed = false;  // an output could not be created or written completely (a refusal is no failure)
};
extern OptOutputs g_opt_outputs;

// Opens the outputs for the NC program at nc_path (config from the settings); an output named like the
// input or like the other output is refused with g_opt_outputs.error set. Returns false when nothing is
// written at all.
bool out_open_files(const std::string& nc_path, const OptStock& stock, const double start[3], int pocket);
int out_record_step(const OptStep& s);
void out_write_g92(const double p[3]);
void out_flush_and_reset();
// Closes the outputs (renamed over their targets); false when one could not be written completely.
bool out_close_files();
// Abandons the outputs (the targets stay as they were).
void out_discard_files();
