/*
 * Drives the interpreter one motion at a time and turns what it leaves in the global state
 * g_nc_state into text lines for a callback. Each pass of the run loop asks for the next motion,
 * passes on new warnings, transforms and prints a delivered motion, and then tests for an alarm
 * and for the program's end. The formatter only reads its arguments, while the run loop also
 * writes the control point and, at an end without a start code, the alarm.
 */
#include "nc/nc_trace.h"

#include <cstdio>

#include "nc/line_input.h"
#include "nc/motion_generator.h"
#include "nc/transforms.h"

namespace {

const char* type_name(int type) {
  switch (type) {
    case kNcRapid:
      return "RAPID";
    case kNcLine:
      return "LINE";
    case kNcArcCw:
      return "CW";
    case kNcArcCcw:
      return "CCW";
    case kNcNurbs:
      return "NURBS";
    default:
      return "TYPE";
  }
}

// Fixed four decimals, with negative zero written as zero.
void put(std::string& out, double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.4f", v);
  // A value such as -0.00001 prints as "-0.0000"; when only zeros and the point follow the sign,
  // it is dropped, so equal positions give equal text.
  if (buf[0] == '-') {
    bool zero = true;
    for (const char* p = buf + 1; *p; ++p)
      if (*p != '0' && *p != '.') zero = false;
    if (zero) {
      out += buf + 1;
      return;
    }
  }
  out += buf;
}

void put3(std::string& out, const char* key, const double* p) {
  out += ' ';
  out += key;
  out += '=';
  put(out, p[0]);
  out += ',';
  put(out, p[1]);
  out += ',';
  put(out, p[2]);
}

}  // namespace

std::string nc_trace_format_motion(const NcMotion& m, int alarm) {
  std::string out = type_name(m.type);
  if (m.type != kNcRapid && m.type != kNcLine && m.type != kNcArcCw && m.type != kNcArcCcw &&
      m.type != kNcNurbs)
    out += std::to_string(m.type);
  out += " line=" + std::to_string(m.line);
  out += " gen=" + std::to_string(m.generated);
  out += " moved=" + std::to_string(m.moved);
  put3(out, "from", m.move_start);
  put3(out, "to", m.move_end);
  if (m.type == kNcArcCw || m.type == kNcArcCcw) {
    put3(out, "center", m.move_center);
    out += " sweep=";
    put(out, m.arc.sweep);
  }
  out += " feed=";
  put(out, m.feed);
  out += " alarm=" + std::to_string(alarm);
  return out;
}

int nc_trace_run(const std::function<void(const std::string& line)>& out, long max_calls) {
  NcState& s = g_nc_state;
  // Starts at the present count, so warnings raised before this run are not repeated.
  size_t warned = s.warnings.size();
  int lines = 0;
  auto flush_warnings = [&]() {
    for (; warned < s.warnings.size(); ++warned)
      out("WARN line=" + std::to_string(s.warnings[warned].line) + " " + s.warnings[warned].text);
  };
  for (long call = 0; call < max_calls; ++call) {
    nc_next_motion();
    flush_warnings();
    NcMotion& m = s.motion;
    if (m.delivered && s.started && !m.start_code_only) {
      xf_apply_to_motion();
      // Taken after the transforms, so the control point is the transformed end that the trace
      // line shows.
      for (int a = 0; a < 3; ++a) s.control_point[a] = m.move_end[a];
      out(nc_trace_format_motion(m, s.alarm));
      ++lines;
    }
    // Tested after the motion is printed, so a motion delivered by the same call still comes out
    // ahead of its alarm.
    if (s.alarm > 0) {
      // The line that raised the alarm: under radius compensation the motion above is an element before it.
      std::string a = "ALARM line=" + std::to_string(nc_level_line()) + " alarm=" + std::to_string(s.alarm);
      if (s.alarm == kNcAlarmBadChar || s.alarm == kNcAlarmDoublePoint) {
        a += " column=" + std::to_string(s.in.alarm_column);
        if (s.alarm == kNcAlarmBadChar) {
          unsigned char c = static_cast<unsigned char>(s.in.alarm_char);
          char buf[8];
          // Blanks and control or non-ASCII bytes are written in hexadecimal, a tab as \x09, so
          // the line stays readable.
          if (c > 32 && c < 127)
            std::snprintf(buf, sizeof buf, "%c", c);
          else
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
          a += std::string(" char=") + buf;
        }
      }
      out(a);
      return lines;
    }
    if (s.in.end_state == 2) {
      if (!s.started) {
        s.alarm = kNcAlarmNoStartCode;
        out("ALARM line=" + std::to_string(s.in.nc_line) + " alarm=3");
        return lines;
      }
      out("END line=" + std::to_string(s.in.nc_line));
      return lines;
    }
  }
  out("STOP calls=" + std::to_string(max_calls));
  return lines;
}
