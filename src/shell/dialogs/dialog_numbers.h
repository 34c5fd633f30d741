#pragma once

#include "shell/dialogs/dialog_items.h"

// Numbers in dialog fields.

// Sets the field to the value formatted with the printf format (C locale), e.g. "%8.3f".
void dlg_set_real(DialogItems& items, int item, const char* format, double value);

// The field's number: at most its first 24 characters, read decimal-only (0 when it holds none).
double dlg_get_real(const DialogItems& items, int item);

// The same, with one operator allowed ("10-3" reads 7; see eval_simple_expr).
double dlg_get_real_expr(const DialogItems& items, int item);

// The field's number or one-operator expression as dlg_get_real_expr reads it; false (out unchanged) when
// the field does not start with a number (blanks aside), so that no text ever reads as 0 by accident.
bool dlg_read_number(const DialogItems& items, int item, double* out);
