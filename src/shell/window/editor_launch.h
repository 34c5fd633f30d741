#pragma once

#include <string>

// Opens a file with a configured editor ([ExecEditor] "EXEC_*_EDITOR", else "EXEC_PROGRAM"): the editor's own
// arguments are split first and the file is the last argument; never through a shell. A failure to start is
// shown with the editor's name.
void open_with_editor(const std::string& editor, const std::string& file);
