/*
 * Shows the requests as modal Qt dialogs over g_main_window and turns their results back into the
 * answer codes and plain RGB values of UiServices. File dialogs and, when a runner is set, the
 * print dialog go through replaceable functions instead. A cancelled colour or print request
 * returns false; print_image also returns false for a job that could not start, after reporting
 * the reason in its own message box.
 */
#include "shell/window/ui_services.h"

#include <QColorDialog>
#include <QImage>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

#include "common/language.h"
#include "shell/window/main_window.h"
#include "shell/window/view_print.h"

int QtUiServices::message_box(const std::string& text, const std::string& caption, int buttons,
                              bool topmost) {
  QMessageBox box(QMessageBox::NoIcon, QString::fromStdString(caption), QString::fromStdString(text),
                  QMessageBox::NoButton, g_main_window);
  switch (buttons) {
    case kButtonsOkCancel:
      box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
      break;
    case kButtonsYesNo:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
      break;
    case kButtonsYesNoCancel:
      box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
      break;
    default:
      box.setStandardButtons(QMessageBox::Ok);
  }
  if (topmost) box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (box.exec()) {
    case QMessageBox::Ok:
      return kAnswerOk;
    case QMessageBox::Yes:
      return kAnswerYes;
    case QMessageBox::No:
      return kAnswerNo;
    // Results other than Ok, Yes and No end here. A Yes/No caller gets No, since it offered no
    // Cancel.
    default:
      return buttons == kButtonsYesNo ? kAnswerNo : kAnswerCancel;
  }
}

bool QtUiServices::file_dialog(const FileDialogSpec& spec, FileDialogResult* result) {
  return g_file_dialog_runner && g_file_dialog_runner(spec, result);
}

bool QtUiServices::choose_colour(std::uint32_t* rgb, std::uint32_t custom[16]) {
  for (int i = 0; i < 16 && custom; ++i) QColorDialog::setCustomColor(i, QColor::fromRgb(custom[i]));
  const QColor chosen = QColorDialog::getColor(QColor::fromRgb(*rgb), g_main_window);
  // Read back before the validity test, so the caller's custom colours follow the chooser even
  // when it was cancelled. rgb() carries alpha in the top byte: 0xFF123456 is stored as 0x123456.
  for (int i = 0; i < 16 && custom; ++i) custom[i] = QColorDialog::customColor(i).rgb() & 0xFFFFFFu;
  if (!chosen.isValid()) return false;
  *rgb = chosen.rgb() & 0xFFFFFFu;
  return true;
}

bool QtUiServices::print_image(const QImage& image, const std::string& document_name) {
  QPrinter& printer = view_print_setup();
  printer.setDocName(QString::fromStdString(document_name));
  if (g_print_dialog_runner) {
    if (!g_print_dialog_runner(printer)) return false;
  } else {
    QPrintDialog dialog(&printer, g_main_window);
    if (dialog.exec() != QDialog::Accepted) return false;
  }
  std::string error;
  if (view_print_on(printer, image, &error)) return true;
  message_box((g_english ? "The print job could not be started: " : "印刷を開始できません: ") + error,
              "Error", kButtonsOk, true);
  return false;
}
