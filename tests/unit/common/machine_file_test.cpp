/*
 * Feeds short machine definition texts to mtl_read_file and checks what arrives in the global
 * g_machine and in the file stamp. Reading does not start from an empty record: a name or feed
 * rate from an earlier file survives a later one that does not mention it. The fixture therefore
 * resets both globals before each test, while reads within a test build on each other.
 */
#include <string>

#include <gtest/gtest.h>

#include "common/def_stamp.h"
#include "common/machine_def.h"
#include "support/test_support.h"

namespace {

class MachineFile : public ::testing::Test {
 protected:
  void SetUp() override {
    machine_reset();
    def_stamps_reset();
  }

  void read(const std::string& text) { mtl_read_file(dir_.write("m.mtl", text).string()); }

  test_support::TempDir dir_;
};

}  // namespace

TEST_F(MachineFile, ToolChangeType) {
  struct Case {
    const char* line;
    int type, split, a, b;
  } cases[] = {{"ATC TYPE=DIRECT T2,3\n", 1, 4, 2, 3},
               {"ATC TYPE=DIRECT\n", 1, 0, 0, 0},
               {"ATC TYPE=WAIT2\n", 3, 0, 0, 0},
               {"ATC TYPE WAIT\n", 2, 0, 0, 0}};
  // g_machine is not reset between the cases, so the second line, which has no T part, must itself
  // clear the split values 4, 2 and 3 left by the first. The last case shows that a blank can
  // stand in place of the equals sign.
  for (const auto& c : cases) {
    read(c.line);
    EXPECT_EQ(g_machine.atc_type, c.type) << c.line;
    EXPECT_EQ(g_machine.t_split, c.split) << c.line;
    EXPECT_EQ(g_machine.t_split_a, c.a) << c.line;
    EXPECT_EQ(g_machine.t_split_b, c.b) << c.line;
  }
}

TEST_F(MachineFile, RatesByAxis) {
  // A rate without an axis applies to X, Y and Z (indexes 0 to 2); the later (Z) line then
  // replaces index 2 only. No line gives a rapid rate for X, so rapid[0] shows the default of
  // 10000.
  read(
      "MAXIMUM FEEDRATE 5000\nMAXIMUM FEEDRATE(Z) 2000\nRAPID(Y)=30000\nRAPID ACCELERATION(Z)=0.7\n"
      "MAXIMUM ACCELERATION(X)=0.4\nACCELERATION(Y)=0.2\nTOOL CHANGE TIME=3.5\n");
  EXPECT_FLOAT_EQ(g_machine.max_feed[0], 5000);
  EXPECT_FLOAT_EQ(g_machine.max_feed[1], 5000);
  EXPECT_FLOAT_EQ(g_machine.max_feed[2], 2000);
  EXPECT_FLOAT_EQ(g_machine.rapid[1], 30000);
  EXPECT_FLOAT_EQ(g_machine.rapid[0], 10000);
  EXPECT_FLOAT_EQ(g_machine.rapid_accel[2], 0.7f);
  EXPECT_FLOAT_EQ(g_machine.accel[0], 0.4f);
  EXPECT_FLOAT_EQ(g_machine.accel[1], 0.2f);
  EXPECT_FLOAT_EQ(g_machine.tool_change_time, 3.5f);
}

TEST_F(MachineFile, Attachments) {
  // The sizes are width and height pairs: 100,50 and 80,30 make a count of 2, and the closing 0
  // adds no pair. INI ATTACHMENT1 names a position in the list counted from one, not an id, so it
  // selects id 3.
  read("ATTACHMENT 3 SQUARE 100,50,80,30,0\nATTACHMENT 12 SQUARE 10,10\nINI ATTACHMENT1\n");
  EXPECT_EQ(g_machine.attach_count, 1);  // id 12 lies outside the table: not listed
  EXPECT_EQ(g_machine.attach_list[0], 3);
  const AttachmentRecord& a = g_machine.attach[3];
  EXPECT_EQ(a.defined, 1);
  EXPECT_EQ(a.count, 2);
  EXPECT_FLOAT_EQ(a.width[1], 80);
  EXPECT_FLOAT_EQ(a.height[1], 30);
  EXPECT_EQ(machine_selected_attachment(), &g_machine.attach[3]);
  read("ATTACHMENT 3 SQUARE 100,50\nINI ATTACHMENT7\n");
  EXPECT_EQ(machine_selected_attachment(), nullptr);  // position 7 is not in the list
}

TEST_F(MachineFile, EleventhAttachmentEndsTheReading) {
  std::string text;
  // Ids 0 to 10 make eleven lines for a list that takes ten. The NAME line after them must have no
  // effect.
  for (int i = 0; i <= 10; ++i) text += "ATTACHMENT " + std::to_string(i) + " SQUARE 10,10\n";
  read(text + "NAME=late\n");
  EXPECT_EQ(g_machine.attach_count, 10);
  EXPECT_EQ(g_machine.name, "");
}

TEST_F(MachineFile, NameIsKeptAndMissingFileKeepsValues) {
  // The escaped bytes are Shift_JIS; the name is stored converted.
  read("NAME=VM-3 \x8B\x40\x8A\x42\nMAXIMUM FEEDRATE=6000\n");
  EXPECT_EQ(g_machine.name, "VM-3 機械");
  read("ATC TYPE=WAIT\n");
  EXPECT_EQ(g_machine.name, "VM-3 機械");
  // A missing file is recorded as status -1 in the stamp, and the feed rate read earlier stays.
  mtl_read_file((dir_.path() / "none.mtl").string());
  EXPECT_EQ(g_def_file_stamps.mtl.status, -1);
  EXPECT_FLOAT_EQ(g_machine.max_feed[0], 6000);
  EXPECT_EQ(g_machine.atc_type, 1);
}

TEST_F(MachineFile, ShippedMachineFile) {
  mtl_read_file((test_support::source_dir() / "examples" / "vozev.mtl").string());
  // Stops here if the file was not read, since the checks below would then only see reset values.
  ASSERT_EQ(g_def_file_stamps.mtl.status, 1);
  EXPECT_FALSE(g_machine.name.empty());
  EXPECT_FLOAT_EQ(g_machine.max_feed[2], 8000);
}
