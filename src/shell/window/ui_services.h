#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "shell/dialogs/file_dialogs.h"

class QImage;

// What commands ask of the desktop: message boxes, questions, file dialogs, the colour chooser and
// printing. The Qt services show them; in no-display runs the log takes the messages and every question
// is answered No (nothing is chosen, nothing printed); tests install FakeUiServices.

enum MessageButtons : int {
  kButtonsOk = 0,
  kButtonsOkCancel = 1,
  kButtonsYesNo = 4,
  kButtonsYesNoCancel = 3
};
enum MessageAnswer : int { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class UiServices {
 public:
  virtual ~UiServices() = default;
  // A message box with caption and text; returns the button pressed.
  virtual int message_box(const std::string& text, const std::string& caption, int buttons, bool topmost) = 0;
  // A Yes/No question; true for Yes.
  bool ask_yes_no(const std::string& text, const std::string& caption) {
    return message_box(text, caption, kButtonsYesNo, true) == kAnswerYes;
  }
  // An open or save dialog (spec.save); false when cancelled.
  virtual bool file_dialog(const FileDialogSpec& spec, FileDialogResult* result) = 0;
  // The colour chooser on rgb (0xRRGGBB) with the sixteen custom colours; false when cancelled.
  virtual bool choose_colour(std::uint32_t* rgb, std::uint32_t custom[16]) = 0;
  // Prints the image as one page scaled to the printer (print dialog first); false when cancelled.
  virtual bool print_image(const QImage& image, const std::string& document_name) = 0;
  // Opens a file or URL in the desktop's default program. false with the reason in *error (when given)
  // when it could not be started.
  virtual bool open_default(const std::string& target, std::string* error) = 0;
  // Starts a program from an argument vector (argv[0] as given or found on PATH), never through a shell;
  // false with the reason in *error (when given).
  virtual bool start_program(const std::vector<std::string>& argv, std::string* error) = 0;
};

// The services in use: the installed ones, else the log services in no-display runs or without desktop
// services, else the desktop's.
UiServices& ui_services();
// Installs services (tests); null returns to the defaults.
void ui_services_set(UiServices* services);
// The desktop's services (the Qt ones), installed by the window's side at start-up.
void ui_services_set_desktop(UiServices* services);

// No-display services: each message is a log line ("caption: text"), questions answer No (Cancel), dialogs
// choose nothing, and nothing is opened or started: a log line names what was asked (and true is returned:
// nothing failed).
class LogUiServices : public UiServices {
 public:
  int message_box(const std::string& text, const std::string& caption, int buttons, bool topmost) override;
  bool file_dialog(const FileDialogSpec&, FileDialogResult*) override { return false; }
  bool choose_colour(std::uint32_t*, std::uint32_t*) override { return false; }
  bool print_image(const QImage&, const std::string&) override { return false; }
  bool open_default(const std::string& target, std::string* error) override;
  bool start_program(const std::vector<std::string>& argv, std::string* error) override;
};

// The desktop's dialogs.
class QtUiServices : public UiServices {
 public:
  int message_box(const std::string& text, const std::string& caption, int buttons, bool topmost) override;
  bool file_dialog(const FileDialogSpec& spec, FileDialogResult* result) override;
  bool choose_colour(std::uint32_t* rgb, std::uint32_t custom[16]) override;
  bool print_image(const QImage& image, const std::string& document_name) override;
  bool open_default(const std::string& target, std::string* error) override;
  bool start_program(const std::vector<std::string>& argv, std::string* error) override;
};

// Scripted services for tests: records every request and answers from the queues (empty queue: No,
// Cancel, nothing chosen).
class FakeUiServices : public UiServices {
 public:
  struct Message {
    std::string text, caption;
    int buttons = 0;
    bool topmost = false;
  };
  std::vector<Message> messages;
  std::vector<FileDialogSpec> file_dialogs;
  int colour_requests = 0, print_requests = 0;
  std::deque<int> answers;               // message_box results
  std::deque<std::string> chosen_files;  // file_dialog paths
  std::deque<std::uint32_t> chosen_colours;
  bool print_accepts = false;
  std::vector<std::string> opened;                // open_default targets
  std::vector<std::vector<std::string>> started;  // start_program argument vectors
  bool launch_accepts = true;                     // what open_default and start_program return

  int message_box(const std::string& text, const std::string& caption, int buttons, bool topmost) override;
  bool file_dialog(const FileDialogSpec& spec, FileDialogResult* result) override;
  bool choose_colour(std::uint32_t* rgb, std::uint32_t custom[16]) override;
  bool print_image(const QImage& image, const std::string& document_name) override;
  bool open_default(const std::string& target, std::string* error) override;
  bool start_program(const std::vector<std::string>& argv, std::string* error) override;
};
