/*
 * Moves numbers between dialog fields and doubles; the three readers share a cut to 24 characters
 * and differ in what they accept and how they report a field without a number.
 */
#include "shell/dialogs/dialog_numbers.h"

#include <cstdio>

#include "common/number_text.h"
#include "platform/number.h"

void dlg_set_real(DialogItems& items, int item, const char* format, double value) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  items.set_text(item, buf);
}

double dlg_get_real(const DialogItems& items, int item) {
  const std::string t = items.text(item).substr(0, 24);
  return num_atof(t);
}

double dlg_get_real_expr(const DialogItems& items, int item) {
  const std::string t = items.text(item).substr(0, 24);
  double v = 0;
  eval_simple_expr(t, &v);
  return v;
}

bool dlg_read_number(const DialogItems& items, int item, double* out) {
  const std::string t = items.text(item).substr(0, 24);
  int used = 0;
  num_atof(t, &used);
  // The plain read only tests for a leading number; the value itself comes from the expression
  // reader.
  if (used <= 0) return false;
  eval_simple_expr(t, out);
  return true;
}
