#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "nc/check_stats.h"

// The cutting report: a text made from the template "verify_form.def", whose "$" tokens stand for values of
// the last data check of the NC program; without a template a short fixed text.

// Everything the tokens print, gathered once.
struct ReportContext {
  const NcCheckStats* stats = nullptr;
  bool english = true;
  bool fanuc = true;
  std::string nc_path, ttl_name, ctl_name, mtl_name;
  const double (*work_coords)[3] = nullptr;  // 201 entries: 0 external, 1..6 G54..G59, 7..200 extended
  int max_magazine = 200;
  double rapid_feedrate = 999999999.0;
  double machine_rapid[3] = {0, 0, 0};
  std::uint64_t nc_size = 0;
  double volume = 0;              // the removed volume, mm^3
  int axis_order[3] = {0, 1, 2};  // the machine's X, Y, Z as stored axes
};

// " hh:mm:ss" of the seconds (hours of 100 and more take as many digits as they need).
std::string report_hms(double seconds);
// The indices first..last whose flag is 1 as "%02d" separated by ","; "None" when there is none.
std::string report_code_list(const std::uint8_t* flags, int first, int last);

// The report text of a template: every line expanded, its text copied as data.
std::string report_expand(std::string_view template_text, const ReportContext& ctx);
// The fixed text written without a template.
std::string report_fixed_text(const ReportContext& ctx);

// The report's file name by the [OUTPUTdata] naming mode for the program at nc_path.
std::string report_file_name(int naming_mode, const std::string& nc_path, const std::string& suffix,
                             const std::string& folder);

// Writes the report of the last data check (out_verify_report): appended or replaced as the settings
// say, staged through a temporary file; unless no_open is set, or without display, opens it in the
// desktop's default program. False when it could not be written (reported as write protect).
bool out_verify_report(bool no_open);

// The report command: the data check of the selected program, then the report; an NC alarm of the check
// is shown (or logged) and no report is written. False only when the report could not be written.
bool report_command(bool no_open);
