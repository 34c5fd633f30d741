/*
 * Passes messages and yes/no questions to the callbacks in g_ui_notify, with a text line as the
 * fallback when there is no display.
 */
#include "shell/window/ui_notify.h"

#include <cstdio>

#include "common/language.h"
#include "common/log.h"
#include "shell/batch/cmdline.h"

UiNotify g_ui_notify;

namespace {

// A message without a window: an entry of the open log, else a line on standard error.
void write_line(const std::string& text, const std::string& caption, const char* tail) {
  // Caption "Save", text "Replace?" and tail " -> No" give "Save: Replace? -> No"; an empty
  // caption drops the colon too.
  const std::string line = (caption.empty() ? text : caption + ": " + text) + tail;
  if (g_log_file) {
    log_write(line + "\n");
  } else {
    std::fprintf(stderr, "morvex: %s\n", line.c_str());
  }
}

}  // namespace

void ui_message(const std::string& text, const std::string& caption) {
  if (!g_no_display && g_ui_notify.message) {
    g_ui_notify.message(text, caption);
    return;
  }
  write_line(text, caption, "");
}

bool ui_ask(const std::string& text, const std::string& caption) {
  // Nobody can answer without a display, so the question is recorded together with the No that
  // callers get.
  if (g_no_display) {
    write_line(text, caption, " -> No");
    return false;
  }
  return g_ui_notify.ask_yes_no && g_ui_notify.ask_yes_no(text, caption);
}

const char* ui_text(const char* english, const char* japanese) {
  return g_english ? english : japanese;
}
