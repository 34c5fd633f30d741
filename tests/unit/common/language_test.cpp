/*
 * Checks how the message file is found, opened and read as captions with levels, as plain text
 * lines and as view labels. The fixture points both search folders at fresh temporary directories,
 * so a test decides which morvex.mes exists before it calls lang_open_message_file. Reads then
 * continue from where the previous one stopped. The language state, the folder settings and the
 * working directory are process-wide, so the fixture resets or restores them around each test.
 */
#include "common/language.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/paths.h"
#include "support/test_support.h"

namespace {

// Runs with the current folder and the program folder in two fresh temporary folders.
class MessageFileTest : public ::testing::Test {
 protected:
  // The old values are saved before anything is replaced, because TearDown can put back only what
  // was stored here.
  void SetUp() override {
    saved_cwd_ = std::filesystem::current_path();
    saved_paths_ = g_app_paths;
    std::filesystem::current_path(cwd_.path());
    g_app_paths.current_dir = cwd_.path().string() + "/";
    g_app_paths.program_dir = program_.path().string() + "/";
    lang_reset();
  }
  // The working directory must move away before the TempDir members are destroyed, which happens
  // after TearDown when the fixture object is deleted.
  void TearDown() override {
    lang_reset();
    std::filesystem::current_path(saved_cwd_);
    g_app_paths = saved_paths_;
  }
  // Opens a message file with this content in the current folder.
  void open(const std::string& content) {
    // A failed ASSERT in this helper returns only from the helper, so the calling test would still
    // run on.
    cwd_.write("morvex.mes", content);
    lang_open_message_file();
    ASSERT_TRUE(lang_message_file_open());
  }
  // Level 0 means that no caption is left and ends the loop.
  std::vector<std::pair<int, std::string>> all_captions() {
    std::vector<std::pair<int, std::string>> out;
    std::string caption;
    while (int level = lang_read_caption(&caption)) out.emplace_back(level, caption);
    return out;
  }

  test_support::TempDir cwd_, program_;
  std::filesystem::path saved_cwd_;
  AppPaths saved_paths_;
};

TEST_F(MessageFileTest, NoFileKeepsJapanese) {
  lang_open_message_file();
  EXPECT_EQ(g_english, 0);
  EXPECT_FALSE(lang_message_file_open());
  EXPECT_EQ(lang_view_label(1), "初期(&R)");
}

TEST_F(MessageFileTest, ProgramFolderFileSwitchesToEnglishAndTheCurrentFolderWins) {
  program_.write("morvex.mes", "[FromProgram]\n");
  lang_open_message_file();
  EXPECT_EQ(g_english, 1);
  std::string caption;
  ASSERT_EQ(lang_read_caption(&caption), 1);
  EXPECT_EQ(caption, "FromProgram");

  // Both files exist from here on, so the second open shows which folder has precedence.
  lang_reset();
  cwd_.write("morvex.mes", "[FromCurrent]\n");
  lang_open_message_file();
  ASSERT_EQ(lang_read_caption(&caption), 1);
  EXPECT_EQ(caption, "FromCurrent");
}

TEST_F(MessageFileTest, CaptionLevelsCommentsAndBlankLines) {
  // A bracketed line gives level 1, one leading blank level 2 and two blanks level 3. The carriage
  // return after "Open..." must not end up in the caption.
  open("# comment\n[File]\n\n Open...\r\n# between\n  Recent\nplain text is skipped\n");
  const std::vector<std::pair<int, std::string>> expected = {{1, "File"}, {2, "Open..."}, {3, "Recent"}};
  EXPECT_EQ(all_captions(), expected);
  std::string caption = "kept";
  // At the end of the file the reader returns 0 and leaves the caller's string untouched.
  EXPECT_EQ(lang_read_caption(&caption), 0);
  EXPECT_EQ(caption, "kept");
}

TEST_F(MessageFileTest, MissingBracketOrLineEndLosesNoCharacter) {
  // The first line lacks its closing bracket and the last its line end, so cutting off a final
  // character blindly would lose the "e" or the "t".
  open("[File\n[Edit]");
  const std::vector<std::pair<int, std::string>> expected = {{1, "File"}, {1, "Edit"}};
  EXPECT_EQ(all_captions(), expected);
}

TEST_F(MessageFileTest, TextLinesSkipCommentsAndEmptyLinesButKeepBlanksAndBrackets) {
  // The leading blank and the brackets, which the caption reader turns into levels, are plain text
  // here.
  open("#c\n\n first\n[second]\n");
  std::string line;
  ASSERT_TRUE(lang_read_text_line(&line));
  EXPECT_EQ(line, " first");
  ASSERT_TRUE(lang_read_text_line(&line));
  EXPECT_EQ(line, "[second]");
  EXPECT_FALSE(lang_read_text_line(&line));
  EXPECT_EQ(line, "[second]");
}

TEST_F(MessageFileTest, ViewLabelsTakeFourCharactersAndKeepTheirSuffixes) {
  // Title, then twenty labels; "In" is padded, "Zoomed" cut, a Japanese label counts by characters.
  std::string content = "Commands\r\nInit\nFull\nZoomed\nIn\n";
  content += "拡大表示\n";
  // Five label lines are already there, so L6 to L20 bring the count to exactly twenty.
  for (int i = 6; i <= 20; ++i) content += "L" + std::to_string(i) + "\n";
  open(content);
  lang_read_view_labels();
  EXPECT_EQ(lang_view_label(0), "Commands");
  EXPECT_EQ(lang_view_label(1), "Init(&R)");
  EXPECT_EQ(lang_view_label(3), "Zoom(&Z)");
  EXPECT_EQ(lang_view_label(4), "In  (&W)");
  // These four characters take twelve bytes in UTF-8, so cutting after four bytes would split the
  // second one.
  EXPECT_EQ(lang_view_label(5), "拡大表示(&S)");
  EXPECT_EQ(lang_view_label(20), "L20 (&B)");
}

TEST_F(MessageFileTest, ShortFileLeavesTheRemainingLabels) {
  // Two lines supply only the title and label 1; label 2 keeps its Japanese default.
  open("Menu2\nInit\n");
  lang_read_view_labels();
  EXPECT_EQ(lang_view_label(1), "Init(&R)");
  EXPECT_EQ(lang_view_label(2), "最大(&F)");
}

TEST_F(MessageFileTest, EnglishToolParameterLabelsReplaceOnlyTheirSlots) {
  // Slot 17 must still hold its Japanese text afterwards, although slot 18 next to it is replaced.
  lang_apply_tool_param_labels();
  EXPECT_EQ(g_tool_param_labels[0], "Dia ");
  EXPECT_EQ(g_tool_param_labels[18], " Du ");
  EXPECT_EQ(g_tool_param_labels[8], "TopR");
  EXPECT_EQ(g_tool_param_labels[17], "内高");
}

}  // namespace
