#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/def_stamp.h"

// The tool magazine read from the tool definition file (".TTL") and its holder files (".ATL"): one entry per
// pocket 0 to MAX MAGAZINE. Pocket 0 holds a tool defined at run time; the file fills pockets 1 and up.
// Lengths are millimetres, angles degrees.

// Shape types of ToolRecord::type.
enum ToolType : int {
  kToolPointed = 0,  // pointed or generic cutter, drill
  kToolBall = 1,
  kToolFlat = 2,
  kToolBull = 3,  // bull nose (corner radius)
  kToolTaperBall = 4,
  kToolVertical = 5,
  kToolOval = 6,
  kToolRadius = 9,
  kToolScriber = 99,
};

inline constexpr int kArborMaxSteps = 10;    // holder steps per ArborRecord
inline constexpr int kOptFeedKinds = 4;      // OPT-F tables: 0 default, 1 "V", 2 "U", 3 "D"
inline constexpr int kOptFeedMaxFeeds = 20;  // feeds per OPT-F table
inline constexpr int kLimitClasses = 4;  // cut-direction classes: 0 mixed, 1 vertical, 2 up-cut, 3 down-cut

// The cutter of a pocket.
struct ToolRecord {
  int defined = 0;         // 1 once a "MAGAZINE" line named the pocket
  int type = 0;            // ToolType
  float diameter = 0;      // D, mm
  float corner_r = 0;      // R, mm; negative: concave corner of a "BULL" statement
  float e_width = 0;       // E, mm
  float f_height = 0;      // F, mm
  float bottom_angle = 0;  // bottom angle, degrees
  float bottom_value = 0;  // diameter of the flat tip of a pointed cutter (value after ";"), mm
  float side_angle = 0;    // taper angle of the side, degrees
  float side_value = 0;    // diameter at the top of the taper (value after ";"), mm
  float x3 = 0;            // extra value of the vertical tool, mm
  float flute_length = 0;  // H, effective (flute) length, mm
  float corner_r2 = 0;     // second radius of a T-throw tool from a plug-in, mm
  float aux[2] = {};       // auxiliary values of a T-throw tool from a plug-in
  std::string name;        // UTF-8 (decoded from UTF-8 or else Shift-JIS); empty when none
};

// Stick-out and neck of a pocket.
struct ToolLengthRecord {
  int type = 0;     // 0 none, 1 "LENGTH", 2 "LENGTH2", 3 "LENGTH3" (12, 13 from plug-in tools)
  float l[6] = {};  // L0 to L5 in statement order, mm (L3, L4 of LENGTH3: degrees)
};

// A tool holder.
struct ArborRecord {
  int defined = 0;                          // 1 when the pocket has a holder
  int kind = 0;                             // 0 "ARBOR", 1 "ARBOR2", 2 "ARBOR3"
  int count = 0;                            // number of steps, 0 to 10
  float diameter[kArborMaxSteps + 1] = {};  // step diameters, mm ("ARBOR3": count + 1 of them)
  float length[kArborMaxSteps] = {};        // step lengths, mm
  int taper[kArborMaxSteps] = {};           // "ARBOR3": 1 when step i is a taper to diameter[i + 1]
};

// Cutting-load limits of a pocket (checked by the limit reports).
struct ToolLimitRecord {
  int type = 0;  // 0 none, 1 "LIMIT", 2 "LIMITS", 11 "LIMIT" with "P", 12 "LIMITS" with "P"
  float limit[kLimitClasses] = {};  // by cut-direction class (percentages already turned into mm^2)
};

// Feed optimisation tables of a pocket.
struct OptFeedTable {
  int defined[kOptFeedKinds] = {};                            // per kind: 1 when given
  int count[kOptFeedKinds] = {};                              // per kind: complete (threshold, feed) pairs
  float feed[kOptFeedKinds][kOptFeedMaxFeeds] = {};           // feeds, mm/min; feed[k][0] the first
  float threshold[kOptFeedKinds][kOptFeedMaxFeeds - 1] = {};  // removal thresholds between the feeds
};

// The process-wide tool tables.
struct ToolTables {
  int max_magazine = 0;                   // largest pocket ("MAX MAGAZINE"); the tables hold max_magazine + 1
  std::vector<ToolRecord> tools;          // cutter per pocket
  std::vector<ToolLengthRecord> lengths;  // stick-out and neck per pocket
  std::vector<ArborRecord> arbors;        // holder per pocket
  std::vector<OptFeedTable> optf;         // feed optimisation per pocket
  std::vector<ToolLimitRecord> limits;    // load limits per pocket
  std::vector<float> shift;               // SHIFT per pocket, mm, subtracted from the tool Z
  std::vector<int> pen;                   // PEN per pocket, 0 to 7
  std::vector<uint8_t> used;              // 1 when the NC check found the pocket used

  ArborRecord default_arbor;     // holder given before the first "MAGAZINE"
  std::string default_atl_name;  // holder file of that default ("ATL" before the first "MAGAZINE")
  std::string default_atl_path;  // resolved path of that holder file (for the definition watch)
  std::string ttl_path;          // the tool file last read
  int max_pocket = 11;           // largest pocket number read, at least 11
  int cur_pocket = 1;            // the current pocket
  int pocket0_runtime = 0;       // 1 when pocket 0 holds a tool defined at run time
};
extern ToolTables g_tool_tables;

// Allocates every table for pockets 0 to max_magazine (at least 1), all cleared.
void tool_tables_alloc(int max_magazine);

// Frees the tables (names too).
void tool_tables_free();

// Clears every pocket as a read does (shape, length type, holder, limits, SHIFT, PEN, OPT-F flags).
void tool_tables_clear();

// True when pocket lies within 0..max_magazine.
inline bool tool_pocket_valid(int pocket) {
  return pocket >= 0 && pocket <= g_tool_tables.max_magazine && pocket < (int)g_tool_tables.tools.size();
}

// True when pocket is valid and holds a defined tool.
inline bool tool_pocket_defined(int pocket) {
  return tool_pocket_valid(pocket) && g_tool_tables.tools[pocket].defined;
}

// Back to the initial state: tables of the default size 200, cleared; for tests.
void tool_tables_reset();

// What the tool file reader needs besides the settings ("TOOL BASE POINT" comes from g_settings).
struct TtlReadOptions {
  bool english = true;     // English interface: default drill name "Drill" (else the Japanese one)
  int initial_pocket = 0;  // pocket named by the command line, 0 none
  double work_pitch = 0;   // workpiece pitch for the second selection of the current pocket, mm
};

// Reads the tool file at path into g_tool_tables (its stamp into g_def_file_stamps.ttl, the default holder
// file's into .atl), then makes the current pocket current. A missing file gives status -1 and cleared
// tables.
void ttl_read_file(const std::string& path, const TtlReadOptions& options);

// Reads the holder file name (relative to the tool file's folder unless it holds a separator) into record.
// When stamp is given (the default holder) its time and status are taken. Returns false when it cannot be
// read.
bool arbor_read_file(const std::string& name, ArborRecord& record, DefFileStamp* stamp);

// Clamps the side value of a taper (diameter at its top) between the corner-end diameter and the diameter at
// flute height H.
void tool_clamp_taper_length(float d, float r, float bottom_angle, float side_angle, float h,
                             float& side_value);

// Radius offset of a radius tool: D / 2 - R - f.
double tool_radius_offset(float d, float r, float f);

// Turns a percentage into that share of the circular area of a tool of diameter d (mm^2).
void tool_percent_of_area(float& value, float d);

// Installed by higher layers: called at the end of every tool-file read, after the current pocket was made
// current (the tool display model, the tool dialog's scroll state).
extern void (*g_ttl_read_hook)();

// Installed by higher layers: called when a tool-file read has cleared the tables, also when the file does
// not open (the contact record then names no tool).
extern void (*g_ttl_clear_hook)();
