#pragma once

#include <string>

#include <QRect>
#include <QSize>

class QImage;
class QPrinter;

// Printing and saving the 3-D view (commands 32815 and 32889).

// The picture's size on the page in printer pixels: the view's size scaled by printer dpi / screen dpi
// (truncated), shrunk to fit the page with its aspect kept when it is larger.
QSize view_print_size(QSize view, double screen_dpi_x, double screen_dpi_y, double printer_dpi_x,
                      double printer_dpi_y, QSize page);

// The printer set-up of the run, made at the first print: the default printer, landscape. Later prints reuse
// it, so the user's last choices (printer, orientation, copies) stay.
QPrinter& view_print_setup();

// Prints the image as one page at the page's upper-left corner, sized by view_print_size from the image's
// own dots per inch (the screen's). The copies are printed once each: by the printer when it makes copies
// itself, else page by page. false with the reason in *error when the job could not start; *drawn (when
// given) gets the picture's rectangle in printer pixels.
bool view_print_on(QPrinter& printer, const QImage& image, std::string* error, QRect* drawn = nullptr);

// The print dialog over the set-up; true to print. Replaced by tests; unset: Qt's print dialog.
extern bool (*g_print_dialog_runner)(QPrinter& printer);

// The view rectangle of the back buffer at full detail (the detail question first, when the last render
// was thinned), the tool and the axis icon drawn, with the screen's dots per inch.
QImage view_print_picture();

// Command 32815: the picture to the printer, through the print dialog.
void view_print_command();

// Command 32889: the picture as a PNG file, through the image save dialog; a failed save is reported with
// the path.
void view_save_image_command();
