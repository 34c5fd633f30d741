/*
 * Keeps the exit status in one variable, set before any logging so that a log that cannot be
 * opened still leaves the failure recorded.
 */
#include "shell/batch/batch_status.h"

#include <cstdio>

#include "common/log.h"
#include "common/settings.h"
#include "shell/batch/cmdline.h"

namespace {

int g_exit_status = 0;

}  // namespace

void batch_mark_failed(BatchFailure kind) {
  // Zero means unset: load (2) followed by output (3) stays 2.
  if (g_exit_status == 0) g_exit_status = static_cast<int>(kind);
}

void batch_failed(BatchFailure kind, const std::string& file, const std::string& reason) {
  batch_mark_failed(kind);
  const std::string line = file.empty() ? reason : file + " - " + reason;
  // Taken before log_open, so that a log already held open stays open afterwards.
  const bool was_open = g_log_file != nullptr;
  if (was_open || log_open(g_settings.log_dir)) log_write(line + "\n");
  if (!was_open) log_close();
  if (g_no_display) std::fprintf(stderr, "morvex: %s\n", line.c_str());
}

int batch_exit_status() {
  return g_exit_status;
}

void batch_status_reset() {
  g_exit_status = 0;
}
