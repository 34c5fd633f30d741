/*
 * Exercises reading and writing of INI-style settings, first on text in memory and then on files
 * in a temporary folder. Reads go through a ProfileFile loaded from text, or through the
 * profile_get functions with a path, and fall back to the caller's default. Writes are checked
 * against the complete resulting text, because an edit may touch one value only and must keep
 * comments, line ends, byte order mark and file mode.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

// Holds the awkward cases on purpose: blanks around a key, a key repeated in other case, a quoted
// value, an empty value, a line without "=" and a second [define] section.
const char* const kSample =
    "; settings of the shop floor PC\n"
    "[Define]\n"
    "  Pitch(Work) = AUTO50000  \n"
    "LIGHT VECTOR=\"(0,-1,1)\"\n"
    "EMPTY=\n"
    "PITCH(WORK)=2.0\n"
    "no equals sign here\n"
    "\n"
    "[Save]\n"
    "X=-20\n"
    "Y=abc\n"
    "WIDE=+640px\n"
    "[define]\n"
    "MESH MODE=YES\n";

TEST(ProfileRead, ClassicLookupRules) {
  ProfileFile f;
  f.load_text(kSample);
  struct Case {
    const char* section;
    const char* key;
    const char* def;
    // Counts bytes including room for a terminating zero, so 5 leaves four characters of
    // AUTO50000.
    int size;
    const char* expected;
  } cases[] = {
      {"DEFINE", "pitch(work)", "1.0", 256, "AUTO50000"},  // case, blanks, first match wins
      {"Define", "LIGHT VECTOR", "", 256, "(0,-1,1)"},     // enclosing quotes removed
      {"Define", "EMPTY", "x", 256, ""},                   // present but empty is not missing
      {"Define", "MISSING", "(0.0,0.0,1.0)", 256, "(0.0,0.0,1.0)"},
      {"Nowhere", "X", "dflt", 256, "dflt"},
      {"Define", "PITCH(WORK)", "", 5, "AUTO"},     // cut to the buffer size
      {"Define", "MISSING", "TOOL-PEN", 4, "TOO"},  // the default too
      {"Define", "MESH MODE", "NO", 256, "NO"},     // only the first [Define] counts
      {"Define", "no equals sign here", "d", 256, "d"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(f.get_string(c.section, c.key, c.def, c.size), c.expected) << c.section << "/" << c.key;
  }
}

TEST(ProfileRead, SignedIntegers) {
  ProfileFile f;
  f.load_text(kSample);
  EXPECT_EQ(f.get_int("Save", "X", 5), -20);
  // The key exists, so the default of 5 is not used, and a value without digits reads as 0.
  EXPECT_EQ(f.get_int("Save", "Y", 5), 0);
  // A leading plus is accepted and reading stops at the first character that is not a digit.
  EXPECT_EQ(f.get_int("Save", "WIDE", 5), 640);
  EXPECT_EQ(f.get_int("Save", "HEIGHT", -1), -1);
}

TEST(ProfileRead, WindowsLineEndsAndByteOrderMarkReadTheSame) {
  std::string crlf = "\xEF\xBB\xBF";
  // Rebuilds the same sample with each line feed turned into a carriage return and line feed,
  // behind a UTF-8 byte order mark.
  for (const char* p = kSample; *p; ++p) crlf += *p == '\n' ? std::string("\r\n") : std::string(1, *p);
  ProfileFile lf, win;
  lf.load_text(kSample);
  win.load_text(crlf);
  // The first key follows the mark, a comment and the section line, so a mark or carriage return
  // left in the text would show up in a lookup or a value.
  for (const char* key : {"PITCH(WORK)", "LIGHT VECTOR", "EMPTY"}) {
    EXPECT_EQ(win.get_string("Define", key, "-"), lf.get_string("Define", key, "-")) << key;
  }
  EXPECT_EQ(win.get_int("Save", "X", 0), -20);
}

TEST(ProfileRead, ShiftJisValuesComeOutAsUtf8AndAreCutAtCharacters) {
  ProfileFile sjis, utf8;
  sjis.load_text("[Table]\nTarget_TTLdir=D:\\\x8D\x48\x8B\xEF\n");  // the folder name in Shift-JIS
  EXPECT_EQ(sjis.get_string("Table", "Target_TTLdir", ""), "D:\\\xE5\xB7\xA5\xE5\x85\xB7");
  utf8.load_text("[Table]\nName=\xE5\xB7\xA5\xE5\x85\xB7\n");
  // Six bytes leave room for five. The first character takes three and the second would need all
  // of six, so it is dropped whole instead of being split.
  EXPECT_EQ(utf8.get_string("Table", "Name", "", 6), "\xE5\xB7\xA5");
}

TEST(ProfileRead, MissingFileGivesDefaults) {
  test_support::TempDir dir;
  const std::string path = (dir.path() / "absent.ini").string();
  // A file that cannot be found is no error for a reader, which just gets its default.
  EXPECT_EQ(profile_get_string("Table", "TOOL_TABLE", "atc.ttl", path), "atc.ttl");
  EXPECT_EQ(profile_get_int("Save", "SHOW", 1, path), 1);
}

TEST(ProfileWrite, ChangesOneValueAndKeepsEveryOtherByte) {
  struct Case {
    const char* before;
    const char* section;
    const char* key;
    const char* value;
    // The whole text expected afterwards, so a change outside the edited value fails the case too.
    const char* after;
  } cases[] = {
      // in place: key as written, blanks around "=", line end and the rest stay
      {"; c\r\n[Save]\r\nDISPLAY = 0\r\nx=5\r\n[Other]\r\nX=9\r\n", "save", "X", "120",
       "; c\r\n[Save]\r\nDISPLAY = 0\r\nx=120\r\n[Other]\r\nX=9\r\n"},
      {"[A]\nK=\"old\"   \n", "A", "k", "new", "[A]\nK=new\n"},
      // missing key: after the last entry of its section, before blank and comment lines
      {"[A]\nP=1\n\n; next\n[B]\nQ=2\n", "A", "NEW", "v", "[A]\nP=1\nNEW=v\n\n; next\n[B]\nQ=2\n"},
      {"[A]\r\nP=1\r\n[B]\r\n", "B", "Q", "2", "[A]\r\nP=1\r\n[B]\r\nQ=2\r\n"},
      {"[A]\nP=1", "A", "Q", "2", "[A]\nP=1\nQ=2\n"},
      // missing section: at the end of the file
      {"[A]\nP=1", "Save", "SHOW", "3", "[A]\nP=1\n[Save]\nSHOW=3\n"},
      {"", "Save", "SHOW", "3", "[Save]\nSHOW=3\n"},
      // a line break in the value cannot add lines
      {"[A]\nP=1\n", "A", "P", "2\n[Evil]\nX=1", "[A]\nP=2\n"},
      // only the first key of the first section is changed
      {"[A]\nP=1\nP=2\n[a]\nP=3\n", "A", "P", "9", "[A]\nP=9\nP=2\n[a]\nP=3\n"},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    // The text is edited in place, hence the copy of the before text for each case.
    ASSERT_TRUE(profile_set_in_text(text, c.section, c.key, c.value)) << c.before;
    EXPECT_EQ(text, c.after) << c.before;
  }
}

TEST(ProfileWrite, RefusesKeysThatWouldBreakTheFile) {
  std::string text = "[A]\nP=1\n";
  EXPECT_FALSE(profile_set_in_text(text, "A", "", "v"));
  // With "=" in the key, the line K=V=v would read back as key K with the value V=v.
  EXPECT_FALSE(profile_set_in_text(text, "A", "K=V", "v"));
  // A closing bracket would end the section name early when the file is read again.
  EXPECT_FALSE(profile_set_in_text(text, "A]", "K", "v"));
  EXPECT_FALSE(profile_set_in_text(text, "A", "K\nL", "v"));
  // A refusal must leave the text untouched, so one comparison after the four calls is enough.
  EXPECT_EQ(text, "[A]\nP=1\n");
}

TEST(ProfileWrite, ReplacesTheFileAndKeepsItsMode) {
  test_support::TempDir dir;
  // The mark, the carriage returns and the unknown key are there to be lost by a writer that
  // rebuilds the file from parsed entries.
  const std::string original =
      "\xEF\xBB\xBF; Kommentar\r\n[DMFdata]\r\nINITIAL SIZE=(0,0,0,100,100,30)\r\nUNKNOWN KEY=keep me\r\n";
  const std::filesystem::path path = dir.write("morvex.ini", original);
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(profile_write_string("DMFdata", "INITIAL SIZE", "(1,2,3,4,5,6)", path.string()));
  EXPECT_EQ(test_support::read_file(path),
            "\xEF\xBB\xBF; Kommentar\r\n[DMFdata]\r\nINITIAL SIZE=(1,2,3,4,5,6)\r\nUNKNOWN KEY=keep me\r\n");
  struct stat st;
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  // The mask strips the file type bits and keeps the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  EXPECT_EQ(profile_get_string("dmfdata", "initial size", "", path.string()), "(1,2,3,4,5,6)");
  // nothing but the file itself is left in the folder
  int files = 0;
  for (auto& e : std::filesystem::directory_iterator(dir.path())) (void)e, ++files;
  // A leftover temporary file would raise this count.
  EXPECT_EQ(files, 1);
}

TEST(ProfileWrite, CreatesAMissingFileAndFollowsASymbolicLink) {
  test_support::TempDir dir;
  const std::string fresh = (dir.path() / "new.ini").string();
  ASSERT_TRUE(profile_write_string("Save", "DISPLAY", "1", fresh));
  EXPECT_EQ(test_support::read_file(fresh), "[Save]\nDISPLAY=1\n");

  const std::filesystem::path target = dir.write("real.ini", "[Save]\nDISPLAY=0\n");
  const std::filesystem::path link = dir.path() / "link.ini";
  // Renaming a new file onto the link's own path would replace the link and leave real.ini with
  // its old text. The checks below catch both.
  std::filesystem::create_symlink(target, link);
  ASSERT_TRUE(profile_write_string("Save", "DISPLAY", "1", link.string()));
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(test_support::read_file(target), "[Save]\nDISPLAY=1\n");
}

TEST(ProfileWrite, UnwritableFolderFailsAndLeavesTheFile) {
  // Root is not held back by folder permissions, so the write would succeed.
  if (::geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  test_support::TempDir dir;
  const std::filesystem::path path = dir.write("morvex.ini", "[Save]\nDISPLAY=0\n");
  ::chmod(dir.path().c_str(), 0500);
  // The file's own mode is unchanged and only the folder is read-only, so this must fail because
  // no entry can be added or replaced there. Folder write permission is given back afterwards,
  // since removing entries needs it as well.
  EXPECT_FALSE(profile_write_string("Save", "DISPLAY", "1", path.string()));
  ::chmod(dir.path().c_str(), 0700);
  EXPECT_EQ(test_support::read_file(path), "[Save]\nDISPLAY=0\n");
}

}  // namespace
