#pragma once

#include <QStringList>

#include "shell/dialogs/file_dialogs.h"

// The Qt runner of the file dialogs: Qt's own file dialog (never the desktop's native one, so that it looks
// and behaves the same everywhere and can be driven in tests), modal and on top.
bool file_dialog_run_qt(const FileDialogSpec& spec, FileDialogResult* result);

// The name filters the Qt dialog is given: each label with its patterns in parentheses, separated by blanks;
// "*.*" becomes "*" so that names without an extension (NC programs such as "O1234") are listed too.
QStringList file_dialog_qt_filters(const FileDialogSpec& spec);
