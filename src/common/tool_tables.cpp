#include "common/tool_tables.h"

ToolTables g_tool_tables;
void (*g_ttl_read_hook)() = nullptr;

void tool_tables_alloc(int max_magazine) {
  if (max_magazine < 1) max_magazine = 1;
  ToolTables& t = g_tool_tables;
  size_t n = size_t(max_magazine) + 1;
  t.max_magazine = max_magazine;
  t.tools.assign(n, ToolRecord{});
  t.lengths.assign(n, ToolLengthRecord{});
  t.arbors.assign(n, ArborRecord{});
  t.optf.assign(n, OptFeedTable{});
  t.limits.assign(n, ToolLimitRecord{});
  t.shift.assign(n, 0.0f);
  t.pen.assign(n, 0);
  t.used.assign(n, 0);
}

void tool_tables_free() {
  ToolTables& t = g_tool_tables;
  t.tools.clear();
  t.lengths.clear();
  t.arbors.clear();
  t.optf.clear();
  t.limits.clear();
  t.shift.clear();
  t.pen.clear();
  t.used.clear();
  t.max_magazine = 0;
}

void tool_tables_clear() {
  ToolTables& t = g_tool_tables;
  for (size_t p = 0; p < t.tools.size(); ++p) {
    t.tools[p] = ToolRecord{};
    t.lengths[p].type = 0;
    t.arbors[p] = ArborRecord{};
    t.limits[p] = ToolLimitRecord{};
    t.shift[p] = 0;
    t.pen[p] = 0;
    for (int k = 0; k < kOptFeedKinds; ++k) t.optf[p].defined[k] = 0;
  }
}

void tool_tables_reset() {
  g_tool_tables = ToolTables{};
  tool_tables_alloc(200);
}
