#pragma once

#include <string>

#include "nc/nc_state.h"

// Block parser: turns one NC line into changes of the modal state and the programmed geometry of the current
// block (start, end, arc centre, radii, sweep, feed) in g_nc_state. Dialects by the controller's "PRODUCT":
// the FANUC family (every product but "OSP" and "HEIDENHAIN"; "SIEMENS" differs in its T word), "OSP" and
// "HEIDENHAIN". Unknown letters and codes are ignored; alarms 1 and 2 are set and parsing goes on.

// Prepares the letter table from the controller's axis letters (called by the interpreter reset).
void nc_parser_prepare();

// Parses the line (ending in "\n") into g_nc_state.
void nc_parse_block(const std::string& line);

// Reads and parses lines until one moves (end differs from start, or an arc), or input ends.
void nc_skip_to_motion();

// First pocket (1 to the magazine size) whose tool name equals the text (ASCII case-insensitive); 0 when
// none.
int nc_find_tool_by_name(const char* name, int length);

// Skips blanks and tabs after at; returns the position when the next character is expected, else null.
const char* nc_skip_blanks_expect(const char* at, char expected);

// G51 scaling of one coordinate of internal axis when its "SCALE EFFECT" is on.
void nc_scale_value(int axis, double* value);

// Selects the plane from the programmed plane code (17, 18, 19): the effective signed code and axis triple.
void nc_select_plane();

// Recomputes the arc data of the current motion (radius vectors, radii, sweep, length) from its start, end
// and centre, the way the parser does for I/J/K arcs; alarm 1 on a radius mismatch.
void nc_arc_from_center(NcMotion& m, int type, bool full_circle_when_closed);

// Length in least input increments, rounded half away from zero.
long nc_round_to_increment(double length);
