/*
 * Picks which implementation answers a command's request for a message, dialog or program start,
 * and supplies the log and scripted ones. ui_services() decides at each call, so a change of the
 * installed services or of the display flag takes effect at the next request. The log versions
 * write the request down and return without waiting; the scripted ones store it, then answer from
 * preset values. The desktop's two launch methods only forward to the platform layer.
 */
#include "shell/window/ui_services.h"

#include "common/log.h"
#include "platform/launch.h"
#include "shell/batch/cmdline.h"

namespace {

// Borrowed pointers: nothing here deletes them, so the object must outlive its use or be replaced
// first.
UiServices* g_installed = nullptr;
UiServices* g_desktop = nullptr;

// Both question kinds with a No button end in the last branch: kButtonsYesNo (4) and
// kButtonsYesNoCancel (3) give kAnswerNo (7), not Cancel.
int no_answer(int buttons) {
  return buttons == kButtonsOk ? kAnswerOk : buttons == kButtonsOkCancel ? kAnswerCancel : kAnswerNo;
}

}  // namespace

UiServices& ui_services() {
  static LogUiServices log_services;
  // Tested before g_no_display, so installed services also win in a run without display.
  if (g_installed) return *g_installed;
  if (g_no_display || !g_desktop) return log_services;
  return *g_desktop;
}

void ui_services_set(UiServices* services) {
  g_installed = services;
}

void ui_services_set_desktop(UiServices* services) {
  g_desktop = services;
}

int LogUiServices::message_box(const std::string& text, const std::string& caption, int buttons, bool) {
  log_write(caption + ": " + text + "\n");
  return no_answer(buttons);
}

int FakeUiServices::message_box(const std::string& text, const std::string& caption, int buttons,
                                bool topmost) {
  messages.push_back({text, caption, buttons, topmost});
  if (answers.empty()) return no_answer(buttons);
  // The queued value goes back unchecked: it may be a button the box did not offer.
  const int a = answers.front();
  answers.pop_front();
  return a;
}

bool FakeUiServices::file_dialog(const FileDialogSpec& spec, FileDialogResult* result) {
  file_dialogs.push_back(spec);
  if (chosen_files.empty()) return false;
  result->path = chosen_files.front();
  result->filter_index = spec.filter_index;
  chosen_files.pop_front();
  return true;
}

bool FakeUiServices::choose_colour(std::uint32_t* rgb, std::uint32_t*) {
  ++colour_requests;
  if (chosen_colours.empty()) return false;
  *rgb = chosen_colours.front();
  chosen_colours.pop_front();
  return true;
}

bool FakeUiServices::print_image(const QImage&, const std::string&) {
  ++print_requests;
  return print_accepts;
}

bool LogUiServices::open_default(const std::string& target, std::string*) {
  log_write("not opened without a display: " + target + "\n");
  return true;
}

bool LogUiServices::start_program(const std::vector<std::string>& argv, std::string*) {
  std::string line = "not started without a display:";
  for (const std::string& a : argv) line += " \"" + a + "\"";
  log_write(line + "\n");
  return true;
}

bool QtUiServices::open_default(const std::string& target, std::string* error) {
  return launch_open_default(target, error);
}

bool QtUiServices::start_program(const std::vector<std::string>& argv, std::string* error) {
  return launch_start(argv, error);
}

bool FakeUiServices::open_default(const std::string& target, std::string* error) {
  opened.push_back(target);
  if (!launch_accepts && error) *error = "refused";
  return launch_accepts;
}

bool FakeUiServices::start_program(const std::vector<std::string>& argv, std::string* error) {
  started.push_back(argv);
  if (!launch_accepts && error) *error = "refused";
  return launch_accepts;
}
