#pragma once

// Writing the control's memories back into the controller definition file. Only the memory lines of one
// kind are edited; every other line is copied unchanged; zero values are dropped, values missing from the
// file are appended. The new file is written in full under the name + ".new", the old one is kept as the name
// +
// ".bak", and the new stamp is recorded so that the definition watch does not read the file again. The
// controller file exists at every moment; on any failure it is left untouched and no ".new" file remains.

// Result codes of the rewrites.
inline constexpr int kWriteBackOk = 1;
inline constexpr int kWriteBackNoFile = 0;        // the controller file could not be read
inline constexpr int kWriteBackWriteFailed = -2;  // writing or replacing failed ("Write protect")

// Rewrites the "MEMORY D" lines (kind 0) or the "MEMORY H" lines (kind 1) of the controller file last read
// (g_controller.path) from g_tool_offsets.
int ctl_write_tool_offsets(int kind);

// Rewrites the "MEMORY WK" and "MEMORY G5" lines of the controller file from g_work_coords.
int ctl_write_work_offsets();
