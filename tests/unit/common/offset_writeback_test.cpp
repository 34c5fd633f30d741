/*
 * Checks how changed tool and work offsets are written back into the controller file they came
 * from. A test loads a text, edits the global tables, calls a writer and compares the file: a
 * matching line is rewritten in place, an entry with only zeros loses its line, a new entry is
 * usually appended, and other lines are copied as they stand. The writers take no path but use
 * g_controller.path, so a file has to be loaded first. The new content goes through a ".new" file,
 * and the previous one is kept as ".bak".
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "common/controller_def.h"
#include "common/def_stamp.h"
#include "common/offset_writeback.h"
#include "support/test_support.h"

namespace fs = std::filesystem;

namespace {

class OffsetWriteBack : public ::testing::Test {
 protected:
  void SetUp() override {
    controller_reset();
    def_stamps_reset();
  }

  // Writes the controller file and reads it.
  void load(const std::string& text) {
    path_ = dir_.write("m.ctl", text);
    ctl_read_file(path_.string());
  }

  std::string text() const { return test_support::read_file(path_); }
  // The suffix follows the full name, as in "m.ctl.bak", and does not replace the extension.
  bool exists(const char* suffix) const { return fs::exists(path_.string() + suffix); }

  test_support::TempDir dir_;
  fs::path path_;
};

}  // namespace

TEST_F(OffsetWriteBack, ChangedTablesReadBackTheSame) {
  // Mixes CRLF and LF line ends and puts comments between the entries, so that a writer which
  // normalises or reorders lines is noticed.
  const std::string original =
      "# offsets\r\nTOOL OFFSET MEMORY=C\nMEMORY D05= 3.0\n# between\nMEMORY H07= 10,0.5\nMEMORY G54= "
      "(1,2,3)\n"
      "MEMORY EXOFS= 0,0,-5\n# end\n";
  load(original);
  g_tool_offsets.d_offset[5] = 4.5f;
  g_tool_offsets.d_wear[5] = 0.02f;
  g_tool_offsets.h_offset[7] = 120.25f;
  g_tool_offsets.h_wear[7] = 0;
  g_work_coords.c[2][0] = 10;
  // Copies are needed because controller_reset below clears the global tables.
  const ToolOffsetTables offsets = g_tool_offsets;
  const WorkCoordTable coords = g_work_coords;

  ASSERT_EQ(ctl_write_tool_offsets(0), kWriteBackOk);
  // Has to be checked before the next write, which replaces the backup.
  EXPECT_EQ(test_support::read_file(path_.string() + ".bak"), original);
  ASSERT_EQ(ctl_write_tool_offsets(1), kWriteBackOk);
  ASSERT_EQ(ctl_write_work_offsets(), kWriteBackOk);
  EXPECT_FALSE(exists(".new"));
  // The stamp must follow the program's own write, or that write would look like a change from
  // outside.
  EXPECT_FALSE(def_stamp_changed(path_.string(), g_def_file_stamps.ctl));

  const std::string written = text();
  EXPECT_EQ(written.rfind("# offsets\r\n", 0), 0u);
  EXPECT_NE(written.find("\n# between\n"), std::string::npos);
  EXPECT_NE(written.find("MEMORY EXOFS= 0,0,-5\n"), std::string::npos);

  // Without this reset, the comparison could pass on values still in memory rather than on those
  // read from the file.
  controller_reset();
  ctl_read_file(path_.string());
  for (int n = 0; n < kOffsetCount; ++n) {
    EXPECT_FLOAT_EQ(g_tool_offsets.d_offset[n], offsets.d_offset[n]) << n;
    EXPECT_FLOAT_EQ(g_tool_offsets.d_wear[n], offsets.d_wear[n]) << n;
    EXPECT_FLOAT_EQ(g_tool_offsets.h_offset[n], offsets.h_offset[n]) << n;
    EXPECT_FLOAT_EQ(g_tool_offsets.h_wear[n], offsets.h_wear[n]) << n;
  }
  for (int n = 0; n < kWorkCoordCount; ++n) {
    for (int a = 0; a < 3; ++a) EXPECT_DOUBLE_EQ(g_work_coords.c[n][a], coords.c[n][a]) << n;
  }
}

TEST_F(OffsetWriteBack, ToolOffsetLines) {
  // Kind 0 writes the D table and kind 1 the H table; lines of the other kind are copied. Memory
  // type A writes the offset alone, B and C add the wear. Numbers have at least two digits: 3
  // gives D03, 120 gives D120. An entry is dropped only if offset and wear are both zero, so a
  // wear of 0.1 alone keeps D09.
  struct Case {
    const char* what;
    const char* memory_type;
    const char* file;
    int kind, number;
    float offset, wear;
    const char* expected;
  } cases[] = {
      {"rewritten in place", "B", "# a\nMEMORY D05= 3.0\n# b\n", 0, 5, 4.5f, 0.02f,
       "# a\nMEMORY D05= 4.500000,0.020000\n# b\n"},
      {"zero dropped", "A", "MEMORY D07= 2.5\n# x\n", 0, 7, 0, 0, "# x\n"},
      {"wear alone kept", "C", "MEMORY D09= 1.0\n", 0, 9, 0, 0.1f, "MEMORY D09= 0.000000,0.100000\n"},
      {"appended", "A", "# x\n", 0, 120, 8, 0, "# x\nMEMORY D120= 8.000000\n"},
      {"newline before appended entries", "A", "# no line end", 0, 3, 1, 0,
       "# no line end\nMEMORY D03= 1.000000\n"},
      {"H leaves D lines", "A", "MEMORY D05= 3.0\nMEMORY H05= 1\n", 1, 5, 2, 0,
       "MEMORY D05= 3.0\nMEMORY H05= 2.000000\n"},
      {"D leaves H lines", "A", "MEMORY H05= 1\nMEMORY D05= 1\n", 0, 5, 0, 0, "MEMORY H05= 1\n"},
      {"indented and bare lines copied", "A", "  MEMORY D05=1.0\nD05=1.0\n", 0, 5, 2, 0,
       "  MEMORY D05=1.0\nD05=1.0\nMEMORY D05= 2.000000\n"},
      {"numbers outside the table copied", "A", "MEMORY D1000= 1\n", 0, 1, 0, 0, "MEMORY D1000= 1\n"},
  };
  for (const auto& c : cases) {
    load(std::string("TOOL OFFSET MEMORY=") + c.memory_type + "\n" + c.file);
    // Clears what load() has read, so the case's number is the only entry with values.
    g_tool_offsets = ToolOffsetTables{};
    float* off = c.kind == 0 ? g_tool_offsets.d_offset : g_tool_offsets.h_offset;
    float* wear = c.kind == 0 ? g_tool_offsets.d_wear : g_tool_offsets.h_wear;
    off[c.number] = c.offset;
    wear[c.number] = c.wear;
    ASSERT_EQ(ctl_write_tool_offsets(c.kind), kWriteBackOk) << c.what;
    EXPECT_EQ(text(), std::string("TOOL OFFSET MEMORY=") + c.memory_type + "\n" + c.expected) << c.what;
  }
}

TEST_F(OffsetWriteBack, WorkOffsetLines) {
  struct Case {
    // The name is chosen only when a line is appended: entry 2 becomes G55, or WK2 if the product
    // is OSP. An existing line keeps its own name, so G54 stays G54 under OSP. Entry 7 lies beyond
    // the G names and becomes WK7.
    const char* what;
    const char* head;
    const char* file;
    int entry;
    double x, y, z;
    const char* expected;
  } cases[] = {
      {"FANUC appends G55", "", "# w\n", 2, 10, 0, 0, "# w\nMEMORY G55= (10.000000,0.000000,0.000000)\n"},
      {"OSP appends WK2", "PRODUCT=OSP\n", "# w\n", 2, 10, 0, 0,
       "# w\nMEMORY WK2= (10.000000,0.000000,0.000000)\n"},
      {"G54 stays G54 in OSP", "PRODUCT=OSP\n", "MEMORY G54= (0,0,0)\n", 1, 1, 2, 3,
       "MEMORY G54= (1.000000,2.000000,3.000000)\n"},
      {"extended entry", "", "", 7, 1, 2, 3, "MEMORY WK7= (1.000000,2.000000,3.000000)\n"},
      {"zero dropped, others copied", "", "MEMORY WK9= (1,1,1)\nMEMORY D01= 3\nMEMORY REF-PT1= 1,2,3\n", 9, 0,
       0, 0, "MEMORY D01= 3\nMEMORY REF-PT1= 1,2,3\n"},
  };
  for (const auto& c : cases) {
    load(std::string(c.head) + c.file);
    // Clears the loaded coordinates too; in the last case entry 9 is then all zeros, and its WK9
    // line goes.
    g_work_coords = WorkCoordTable{};
    g_work_coords.c[c.entry][0] = c.x;
    g_work_coords.c[c.entry][1] = c.y;
    g_work_coords.c[c.entry][2] = c.z;
    ASSERT_EQ(ctl_write_work_offsets(), kWriteBackOk) << c.what;
    EXPECT_EQ(text(), std::string(c.head) + c.expected) << c.what;
  }
}

TEST_F(OffsetWriteBack, ExternalOffsetIsNeverAppendedButRewritten) {
  load("MEMORY WK0= (1,1,1)\n");
  g_work_coords.c[0][2] = -7;
  g_work_coords.c[0][0] = g_work_coords.c[0][1] = 0;
  ASSERT_EQ(ctl_write_work_offsets(), kWriteBackOk);
  EXPECT_EQ(text(), "MEMORY WK0= (0.000000,0.000000,-7.000000)\n");
  // With no line for entry 0, the value 5 set below is not stored, yet the call still reports
  // success.
  load("# none\n");
  g_work_coords.c[0][0] = 5;
  ASSERT_EQ(ctl_write_work_offsets(), kWriteBackOk);
  EXPECT_EQ(text(), "# none\n");
}

TEST_F(OffsetWriteBack, FailuresLeaveTheControllerFileAlone) {
  const std::string original = "MEMORY D01= 1\n";
  load(original);
  g_tool_offsets.d_offset[1] = 2;

  // A directory of this name makes opening the file for writing fail. It must go before the next
  // step, which needs the new file to succeed.
  fs::create_directory(path_.string() + ".new");  // the new file cannot be created
  EXPECT_EQ(ctl_write_tool_offsets(0), kWriteBackWriteFailed);
  EXPECT_EQ(text(), original);
  fs::remove(path_.string() + ".new");

  // The subfolder makes the directory non-empty, so it can be neither overwritten by a file nor
  // removed by a simple delete. The ".new" file is already written by then and has to be cleaned
  // up.
  fs::create_directories(path_.string() + ".bak/x");  // the backup cannot be made
  EXPECT_EQ(ctl_write_tool_offsets(0), kWriteBackWriteFailed);
  EXPECT_EQ(text(), original);
  EXPECT_FALSE(exists(".new"));
  fs::remove_all(path_.string() + ".bak");

  // The file names no memory type, and the line comes out with offset and wear.
  ASSERT_EQ(ctl_write_tool_offsets(0), kWriteBackOk);
  EXPECT_EQ(text(), "MEMORY D01= 2.000000,0.000000\n");
  EXPECT_EQ(test_support::read_file(path_.string() + ".bak"), original);
  // The backup holds the file as it was just before this write, so it now equals the result of the
  // previous one.
  ASSERT_EQ(ctl_write_tool_offsets(0), kWriteBackOk);  // an older backup is replaced
  EXPECT_EQ(test_support::read_file(path_.string() + ".bak"), "MEMORY D01= 2.000000,0.000000\n");

  // Redirects the writer to a path where no file exists; it must not create one there.
  g_controller.path = (dir_.path() / "gone.ctl").string();
  EXPECT_EQ(ctl_write_tool_offsets(0), kWriteBackNoFile);
  EXPECT_FALSE(fs::exists(g_controller.path + ".new"));
}
