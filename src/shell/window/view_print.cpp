/*
 * Turns the 3-D view into one picture and sends it to the printer or to a PNG file.
 * view_print_picture offers a full-detail redraw, copies the view with its overlays and stamps the
 * screen's resolution on the copy; both commands start from it and stop when it is null.
 * view_print_on reads that resolution back so that the picture keeps its physical size on paper
 * where the page allows. The detail step has to come before the copy, because it repaints the back
 * buffer that is copied.
 */
#include "shell/window/view_print.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "display/view_picture.h"
#include "nc/nc_state.h"
#include "common/language.h"
#include "common/settings.h"
#include "display/display_grid.h"
#include "display/png_capture.h"
#include "display/view_setup.h"
#include "shell/actions/work_file_commands.h"
#include "shell/dialogs/file_dialogs.h"
#include "shell/window/main_window.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "workpiece/work_grid.h"

bool (*g_print_dialog_runner)(QPrinter& printer) = nullptr;

namespace {

constexpr double kInchPerMetre = 0.0254;

void wait_cursor(bool on) {
  if (g_work_file_host.wait_cursor) g_work_file_host.wait_cursor(on);
}

// The back buffer at display step 1 without the mesh, when the last render thinned the grid and the user
// agrees; the display step and visible range are set up as before afterwards.
void full_detail_question() {
  if (!g_main_window || g_work_grid.work_state == 0) return;
  if (g_drawn_state.step <= 1 || g_drawn_state.mesh) return;
  if (!ui_ask(ui_text("Detail Display?", "精度を上げても良いですか？"), "MORVEX2000")) return;
  wait_cursor(true);
  // The mesh option is off just for this repaint and is restored before the display step and
  // visible range are set up again. No repaint follows here, so the detailed picture stays in the
  // back buffer for the copy.
  const int mesh = g_render_options.mesh;
  g_render_options.mesh = 0;
  view_set_display_step(0);
  view_project_grid();
  g_view_state.redraw_full = 1;
  g_main_window->repaint_view();
  g_render_options.mesh = mesh;
  view_set_display_step(1);
  view_visible_range();
  wait_cursor(false);
}

}  // namespace

QSize view_print_size(QSize view, double screen_dpi_x, double screen_dpi_y, double printer_dpi_x,
                      double printer_dpi_y, QSize page) {
  // A resolution of 0 or less gives a scale of 1. An 800 x 600 view at 96 dpi on a 600 dpi printer
  // is scaled by 6.25 to 5000 x 3750.
  const double sx = screen_dpi_x > 0 ? printer_dpi_x / screen_dpi_x : 1.0;
  const double sy = screen_dpi_y > 0 ? printer_dpi_y / screen_dpi_y : 1.0;
  QSize size(static_cast<int>(view.width() * sx), static_cast<int>(view.height() * sy));
  // An empty page size skips the shrinking. 5000 x 3750 on a 4000 x 3200 page becomes 4000 x 3000.
  if (page.width() > 0 && page.height() > 0 && (size.width() > page.width() || size.height() > page.height()))
    size = size.scaled(page, Qt::KeepAspectRatio);
  return size;
}

QPrinter& view_print_setup() {
  static std::unique_ptr<QPrinter> printer;
  if (!printer) {
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageOrientation(QPageLayout::Landscape);
  }
  return *printer;
}

bool view_print_on(QPrinter& printer, const QImage& image, std::string* error, QRect* drawn) {
  printer.setDocName("MORVEX2000");
  QPainter painter;
  // On failure *drawn stays untouched, and the error text is the printer's name when it has one.
  if (!painter.begin(&printer)) {
    if (error)
      *error = printer.printerName().isEmpty() ? "the print job could not be started"
                                               : printer.printerName().toStdString();
    return false;
  }
  // Whole dots per inch: dots per metre are stored as whole numbers (96 dpi is kept as 3780).
  const double screen_x =
      image.dotsPerMeterX() > 0 ? std::round(image.dotsPerMeterX() * kInchPerMetre) : 96.0;
  // 3780 dots per metre times 0.0254 is 96.012, which rounds back to 96. An image without a
  // resolution counts as 96 dpi.
  const double screen_y =
      image.dotsPerMeterY() > 0 ? std::round(image.dotsPerMeterY() * kInchPerMetre) : 96.0;
  const QRect page = painter.viewport();
  const QSize size = view_print_size(image.size(), screen_x, screen_y, printer.logicalDpiX(),
                                     printer.logicalDpiY(), page.size());
  const QRect target(page.topLeft(), size);
  // A printer that makes the copies itself gets one page; otherwise each copy is a page.
  const int pages = printer.supportsMultipleCopies() ? 1 : std::max(1, printer.copyCount());
  for (int p = 0; p < pages; ++p) {
    // The page break comes before the second and later copies, so no blank page follows the last
    // one.
    if (p > 0) printer.newPage();
    painter.drawImage(target, image);
  }
  painter.end();
  if (drawn) *drawn = target;
  return true;
}

QImage view_print_picture() {
  if (!g_main_window) return {};
  full_detail_question();
  const QRect r = g_main_window->view_rect();
  QImage picture = view_picture_with_overlays(g_main_window->back_buffer(), r, g_nc_state.control_point);
  const int dpm_x = static_cast<int>(std::lround(g_main_window->logicalDpiX() / kInchPerMetre));
  const int dpm_y = static_cast<int>(std::lround(g_main_window->logicalDpiY() / kInchPerMetre));
  picture.setDotsPerMeterX(dpm_x);
  picture.setDotsPerMeterY(dpm_y);
  return picture;
}

void view_print_command() {
  const QImage picture = view_print_picture();
  if (picture.isNull()) return;
  ui_services().print_image(picture, "MORVEX2000");
}

void view_save_image_command() {
  if (!g_main_window) return;
  g_view_state.redraw_full = 0;
  const QImage picture = view_print_picture();
  if (picture.isNull()) return;
  std::string folder = g_settings.dmf_dir, path = g_work_file.image_name;
  // The dialog works on copies of the folder and path, so a cancel leaves the settings and the
  // remembered image name as they were.
  if (!dlg_save_file(kSaveDialogImage, g_english != 0, &folder, &path)) return;
  g_settings.dmf_dir = folder;
  g_work_file.image_name = path;
  wait_cursor(true);
  std::string error;
  const bool ok = view_save_png(path, picture, 0, 0, picture.width(), picture.height(), &error);
  wait_cursor(false);
  if (!ok) ui_message(ui_text("The image could not be saved: ", "画像を保存できません: ") + error, path);
}
