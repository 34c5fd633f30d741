#pragma once

#include <functional>
#include <string>

// Messages and Yes/No questions of the shell's commands. Interactive runs show topmost message boxes (the
// window installs them); runs without display write a log line instead and answer questions "No".
//
// Every message and question hook of the program (these, the run's, the work-file host's, the long
// loops' question) takes (text, caption): the text shown inside the box first, then its window title.

struct UiNotify {
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<bool(const std::string& text, const std::string& caption)> ask_yes_no;
};
extern UiNotify g_ui_notify;

// Shows text in a box titled caption (or logs "caption: text" in a run without display).
void ui_message(const std::string& text, const std::string& caption);

// Asks the Yes/No question text in a box titled caption; false without display or without a window.
bool ui_ask(const std::string& text, const std::string& caption);

// The text in the interface language.
const char* ui_text(const char* english, const char* japanese);
