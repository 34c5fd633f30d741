#pragma once

#include <string>

// The exit status of a batch run and the log entries of its failed steps.

// What failed; the value is the process exit status (see README "Batch use").
enum class BatchFailure : int {
  command_line = 1,  // an option was refused, or the run needs a window and there is no display
  load = 2,          // a workpiece, model or NC program could not be loaded
  output = 3,        // the requested output file could not be written
  operation = 4,     // the requested workpiece operation failed
};

// A batch step failed: the first failure fixes the exit status, and one log entry "<file> - <reason>" is
// written to "morvex.log" (the log is opened for it in the log folder when no run holds it open; the entry is
// the reason alone when file is empty). Without a display the same line also goes to standard error, since no
// message box shows it.
void batch_failed(BatchFailure kind, const std::string& file, const std::string& reason);

// The same for a failure whose log entry the caller has written itself.
void batch_mark_failed(BatchFailure kind);

// The exit status the failures so far ask for: 0 when nothing failed.
int batch_exit_status();

// Forgets the failures (tests).
void batch_status_reset();
