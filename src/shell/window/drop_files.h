#pragma once

#include <functional>
#include <string>
#include <vector>

// Files dropped on the main window: sorted by extension and handed, one of each kind, to the commands the
// menu uses, in the order machine, controller, tool file, colour scheme, workpiece (with Ctrl the basic
// model), NC program, so that the definitions are in force before the workpiece and the program.

// Set just before a definition-file command is sent for a drop (the command takes the stored name instead of
// asking); cleared after every send, whatever the command did.
extern int g_drop_pending;

// What the drop needs besides the commands; unset entries are skipped.
struct DropHost {
  std::function<void()> redraw;                 // reprojection and full redraw (after a colour scheme)
  std::function<void(const char* name)> sound;  // "workset" after a colour scheme
};
extern DropHost g_drop_host;

// The dropped name as the passes see it: a ".lnk" shortcut (a symbolic link here) is replaced by its target;
// false when it cannot be resolved (the file is skipped).
bool drop_resolve_name(const std::string& name, std::string* out);

// Handles one drop of names (full paths, any length) with Ctrl held or not.
void drop_files_handle(const std::vector<std::string>& names, bool ctrl);
