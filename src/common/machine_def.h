#pragma once

#include <string>

// The machine tool around the control, read from the machine definition file (".MTL"): name, tool change,
// rapid rates, accelerations, maximum feedrates, and rectangular attachments above the holder.

inline constexpr int kAttachMaxList = 10;  // attachments listed per file
inline constexpr int kAttachMaxId = 10;    // attachment ids 0..10
inline constexpr int kAttachMaxBoxes = 5;  // boxes per attachment

// A machine attachment: boxes stacked above the holder.
struct AttachmentRecord {
  int defined = 0;        // 1 when defined (by "SQUARE")
  int type = 0;           // 0 "SQUARE"
  int count = 0;          // boxes, 0 to 5
  float width[6] = {};    // box widths, mm
  float height[10] = {};  // box heights, mm
};

struct MachineDef {
  std::string name;                                 // "NAME" (kept when a file has none)
  int atc_type = 1;                                 // "ATC TYPE": 1 DIRECT, 2 WAIT, 3 WAIT2
  int t_split = 0;                                  // 4 when the T word is split as "DIRECT T<a>,<b>", else 0
  int t_split_a = 0;                                //   a
  int t_split_b = 0;                                //   b
  float tool_change_time = 1.0f;                    // "TOOL CHANGE TIME", seconds
  float rapid[3] = {10000.0f, 10000.0f, 10000.0f};  // "RAPID(X/Y/Z)", mm/min
  float rapid_accel[3] = {0.1f, 0.1f, 0.1f};        // "RAPID ACCELERATION(X/Y/Z)", G
  float max_feed[3] = {10000.0f, 10000.0f, 10000.0f};  // "MAXIMUM FEEDRATE(X/Y/Z)", mm/min
  float accel[3] = {0.3f, 0.3f, 0.3f};                 // "ACCELERATION(X/Y/Z)", G
  int attach_list[kAttachMaxList] = {};                // attachment ids in file order (list positions 1..10)
  int attach_count = 0;                                // ids listed
  int attach_selected = 0;                             // "INI ATTACHMENT" list position, 0 none
  AttachmentRecord attach[kAttachMaxId + 1];           // records by id (kept)
  std::string path;                                    // the machine file last read
};
extern MachineDef g_machine;

// Back to the initial values; for tests.
void machine_reset();

// Reads the machine file at path into g_machine (its stamp into g_def_file_stamps.mtl). A missing file gives
// status -1 and keeps the earlier values.
void mtl_read_file(const std::string& path);

// The selected attachment's record, or null when none is listed and selected.
const AttachmentRecord* machine_selected_attachment();

// Installed by the plug-in host: called with the machine name after every successful read.
extern void (*g_mtl_name_hook)(const std::string& name);
