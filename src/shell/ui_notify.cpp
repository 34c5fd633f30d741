/*
 * Sends messages and Yes/No questions to the callbacks in g_ui_notify, or turns them into one text
 * line for the log, or for stderr when no log is open.
 */
#include "shell/ui_notify.h"

#include <cstdio>

#include "common/language.h"
#include "common/log.h"
#include "shell/cmdline.h"

UiNotify g_ui_notify;

void ui_message(const std::string& text, const std::string& caption) {
  if (!g_no_display && g_ui_notify.message) {
    g_ui_notify.message(text, caption);
    return;
  }
  const std::string line = caption.empty() ? text : caption + ": " + text;
  if (g_log_file) {
    log_write(line + "\n");
  } else {
    std::fprintf(stderr, "morvex: %s\n", line.c_str());
  }
}

// Without display the question is logged with its answer; with display but no callback it returns
// false and leaves no trace.
bool ui_ask(const std::string& text, const std::string& caption) {
  if (g_no_display || !g_ui_notify.ask_yes_no) {
    if (g_no_display) {
      const std::string line = (caption.empty() ? text : caption + ": " + text) + " -> No";
      if (g_log_file) {
        log_write(line + "\n");
      } else {
        std::fprintf(stderr, "morvex: %s\n", line.c_str());
      }
    }
    return false;
  }
  return g_ui_notify.ask_yes_no(text, caption);
}

const char* ui_text(const char* english, const char* japanese) {
  return g_english ? english : japanese;
}
