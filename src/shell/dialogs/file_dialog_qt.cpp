/*
 * Shows a file dialog description in Qt's own dialog and translates the choice back, including
 * between the description's 1-based filter index and Qt's filter strings.
 */
#include "shell/dialogs/file_dialog_qt.h"

#include <QApplication>
#include <QFileDialog>

QStringList file_dialog_qt_filters(const FileDialogSpec& spec) {
  QStringList out;
  for (const auto& f : spec.filters) {
    QString label = QString::fromStdString(f.label);
    // A label that already ends in its parenthesised pattern keeps only the text before it.
    const qsizetype open = label.lastIndexOf('(');
    // The pattern is added again below in Qt's form: "MODEL(*.DMF;*.STL)" is cut to "MODEL" and
    // becomes "MODEL(*.DMF *.STL)". A label that starts with its parenthesis is kept whole, so
    // that it does not end up empty.
    if (open > 0 && label.endsWith(')')) label = label.left(open);
    QStringList patterns;
    for (const QString& p : QString::fromStdString(f.pattern).split(';', Qt::SkipEmptyParts))
      patterns << (p == "*.*" ? QStringLiteral("*") : p.trimmed());
    // An empty pattern would leave empty parentheses, so it lists all files instead.
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    out << label + "(" + patterns.join(' ') + ")";
  }
  return out;
}

bool file_dialog_run_qt(const FileDialogSpec& spec, FileDialogResult* result) {
  QFileDialog dlg(QApplication::activeWindow(), QString::fromStdString(spec.title),
                  QString::fromStdString(spec.folder));
  dlg.setOption(QFileDialog::DontUseNativeDialog, true);
  dlg.setAcceptMode(spec.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dlg.setFileMode(spec.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = file_dialog_qt_filters(spec);
  dlg.setNameFilters(filters);
  // An index outside the list leaves Qt's initial filter selected.
  if (spec.filter_index >= 1 && spec.filter_index <= filters.size())
    dlg.selectNameFilter(filters[spec.filter_index - 1]);
  if (!spec.file_name.empty()) dlg.selectFile(QString::fromStdString(spec.file_name));
  if (!spec.ok_label.empty()) dlg.setLabelText(QFileDialog::Accept, QString::fromStdString(spec.ok_label));
  dlg.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return false;
  result->path = dlg.selectedFiles().front().toStdString();
  // indexOf gives -1 for a filter it does not find, which becomes 0, outside the 1-based range;
  // the caller can detect that.
  result->filter_index = static_cast<int>(filters.indexOf(dlg.selectedNameFilter())) + 1;
  return true;
}
