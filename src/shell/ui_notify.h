#pragma once

#include <functional>
#include <string>

// Messages and Yes/No questions of the shell's commands. Interactive runs show topmost message boxes (the
// window installs them); runs without display write a log line instead and answer questions "No".

struct UiNotify {
  std::function<void(const std::string& text, const std::string& caption)> message;
  std::function<bool(const std::string& text, const std::string& caption)> ask_yes_no;
};
extern UiNotify g_ui_notify;

// Shows a message (or logs it in a run without display).
void ui_message(const std::string& text, const std::string& caption);

// Asks a Yes/No question; false without display or without a window.
bool ui_ask(const std::string& text, const std::string& caption);

// The text in the interface language.
const char* ui_text(const char* english, const char* japanese);
