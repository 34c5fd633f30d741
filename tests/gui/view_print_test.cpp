/*
 * Checks printing and saving of the view picture from size arithmetic up to the finished file. A
 * print job goes through a hook that replaces the print dialog and sends the page to a PDF, which
 * is then read back. The printer setup is one shared object, so what the hook sets is still in
 * force when the same test draws on it directly. Dialog hook, UI services and message handler are
 * globals that the tests put back to null.
 */
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QtTest>

#include "common/language.h"
#include "shell/actions/work_file_commands.h"
#include "shell/app/program_state.h"
#include "shell/batch/cmdline.h"
#include "shell/window/main_window.h"
#include "shell/window/ui_notify.h"
#include "shell/window/ui_services.h"
#include "shell/window/view_print.h"
#include "support/test_support.h"
#include "workpiece/work_grid.h"

namespace {

// An 800 x 500 picture at 96 dots per inch: a frame, a diagonal and a filled disc.
QImage view_picture() {
  QImage image(800, 500, QImage::Format_RGB32);
  image.fill(QColor(40, 60, 120));
  QPainter p(&image);
  p.setPen(QPen(Qt::yellow, 6));
  p.drawRect(3, 3, 793, 493);
  p.drawLine(0, 0, 799, 499);
  p.setBrush(QColor(200, 90, 40));
  p.drawEllipse(QPoint(400, 250), 150, 150);
  p.end();
  // The setter takes whole dots per metre: 96 / 0.0254 = 3779.5, rounded up to 3780.
  image.setDotsPerMeterX(3780);  // 96 dpi
  image.setDotsPerMeterY(3780);
  return image;
}

std::string pdf_out() {
  const char* keep = std::getenv("MORVEX_KEEP_PRINT");  // a path to look at the PDF by hand
  return keep ? keep : (std::filesystem::temp_directory_path() / "morvex_view_print_test.pdf").string();
}

// Stands in for the user's choices in the print dialog; returning true means the dialog was
// accepted. The 600 dpi set here is what makes an 800 pixel picture at 96 dpi 5000 wide.
bool (*g_to_pdf)(QPrinter&) = [](QPrinter& printer) {
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(pdf_out()));
  printer.setResolution(600);
  return true;
};

}  // namespace

class ViewPrintTest : public QObject {
  Q_OBJECT

 private slots:
  void thePictureIsScaledByPrinterOverScreenResolutionAndFitsThePage() {
    // 800 * 600 / 96 = 5000 and 500 * 600 / 96 = 3125, both within the page, so no shrinking.
    QCOMPARE(view_print_size(QSize(800, 500), 96, 96, 600, 600, QSize(7000, 4900)), QSize(5000, 3125));
    // Larger than the page: shrunk with its aspect kept.
    QCOMPARE(view_print_size(QSize(1600, 500), 96, 96, 600, 600, QSize(7000, 4900)), QSize(7000, 2187));
    // The height limits here: 5000 x 5000 does not fit 4900, so both sides drop to 4900.
    QCOMPARE(view_print_size(QSize(800, 800), 96, 96, 600, 600, QSize(7000, 4900)), QSize(4900, 4900));
  }

  void theFirstPrintIsLandscapeToAPdfFileFiveThousandPixelsWideAndLaterChoicesStay() {
    QPrinter& setup = view_print_setup();
    QCOMPARE(setup.pageLayout().orientation(), QPageLayout::Landscape);
    g_print_dialog_runner = g_to_pdf;
    // A PDF left by an earlier run would otherwise satisfy the check below even if nothing was
    // printed.
    std::filesystem::remove(pdf_out());
    QtUiServices desktop;
    QVERIFY(desktop.print_image(view_picture(), "MORVEX2000"));
    const std::string pdf = test_support::read_file(pdf_out());
    QVERIFY(pdf.rfind("%PDF", 0) == 0);
    QCOMPARE(setup.docName(), QString("MORVEX2000"));

    QRect drawn;
    std::string error;
    // Reuses the printer as the hook left it, still on PDF at 600 dpi, and gets back the rectangle
    // really drawn.
    QVERIFY(view_print_on(setup, view_picture(), &error, &drawn));
    QCOMPARE(drawn.width(), 5000);
    QCOMPARE(drawn.height(), 3125);

    setup.setPageOrientation(QPageLayout::Portrait);
    // Same address, so a second call hands out the same printer and does not reset the orientation
    // to landscape.
    QCOMPARE(&view_print_setup(), &setup);
    QCOMPARE(view_print_setup().pageLayout().orientation(), QPageLayout::Portrait);
    view_print_setup().setPageOrientation(QPageLayout::Landscape);
    g_print_dialog_runner = nullptr;
  }

  void aJobThatCannotStartIsReportedNotTakenForAPrint() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // The folder does not exist, so the PDF cannot be opened and the job fails at its start.
    printer.setOutputFileName("/nonexistent-folder/x.pdf");
    std::string error;
    QVERIFY(!view_print_on(printer, view_picture(), &error));
    QVERIFY(!error.empty());
  }

  void aFailedImageSaveIsReportedWithItsPath() {
    reset_program_state();
    cmdline_reset();
    g_english = 1;
    MainWindow w(false, 0);
    w.resize(640, 480);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    g_work_grid.work_state = 0;
    FakeUiServices ui;
    ui.chosen_files = {"/nonexistent-folder/view.png"};
    // The fake answers the file prompt with the bad path. It is a local object, so the global
    // pointer must be cleared before the test returns.
    ui_services_set(&ui);
    std::vector<std::pair<std::string, std::string>> shown;
    g_ui_notify.message = [&shown](const std::string& text, const std::string& caption) {
      shown.emplace_back(text, caption);
    };
    view_save_image_command();
    ui_services_set(nullptr);
    g_ui_notify.message = nullptr;
    QCOMPARE(shown.size(), size_t{1});
    QCOMPARE(shown[0].second, std::string("/nonexistent-folder/view.png"));
    QVERIFY(shown[0].first.find("could not be saved") != std::string::npos);
    // The chosen name is kept even though the save failed.
    QCOMPARE(g_work_file.image_name, std::string("/nonexistent-folder/view.png"));
  }
};

QTEST_MAIN(ViewPrintTest)
#include "view_print_test.moc"
