/*
 * Checks the way from a command template to a running program: split into arguments, fill in the
 * placeholders, find the executable, start it. Splitting comes before substitution, so blanks in a
 * file name cannot create extra arguments. PATH and the current folder belong to the whole
 * process, so the test that changes them puts them back.
 */
#include "platform/launch.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

#include "support/test_support.h"

using Args = std::vector<std::string>;

TEST(Launch, SplitsATemplateAtBlanksAndKeepsQuotedBlanks) {
  const struct {
    const char* text;
    Args args;
  } cases[] = {
      {"", {}},
      {"  -n%2   %1 ", {"-n%2", "%1"}},
      {"\"%1\" -l\t%2", {"%1", "-l", "%2"}},
      {"--file=\"a b\" \"\"", {"--file=a b", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(launch_split_arguments(c.text), c.args) << c.text;
}

TEST(Launch, SubstitutesEachArgumentInOnePass) {
  // The inserted path itself contains %2, which must stay as it is; a second pass would turn it
  // into 12. A lone % at the end is kept too.
  EXPECT_EQ(launch_substitute({"+%2", "%1", "x%1y%2%"}, "/tmp/my %2 dir/a.nc", "12"),
            (Args{"+12", "/tmp/my %2 dir/a.nc", "x/tmp/my %2 dir/a.ncy12%"}));
}

TEST(Launch, FindsProgramsOnPathOnlyAndNeverInTheCurrentFolder) {
  EXPECT_EQ(launch_find_program("sh").empty(), false);
  EXPECT_EQ(launch_find_program("no-such-program-here"), "");
  test_support::TempDir dir;
  const auto script = dir.write("tool", "#!/bin/sh\n");
  ::chmod(script.c_str(), 0700);
  EXPECT_EQ(launch_find_program(script.string()), script.string());
  const auto plain = dir.write("plain", "#!/bin/sh\n");
  EXPECT_EQ(launch_find_program(plain.string()), "") << "not executable";
  EXPECT_EQ(launch_find_program(dir.path().string()), "") << "a folder";
  // An empty or relative PATH entry would name the current folder: a program planted there is not found.
  const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
  const auto old_cwd = std::filesystem::current_path();
  // The executable "tool" now lies in the current folder, so an empty or "." entry that was
  // honoured would find it.
  std::filesystem::current_path(dir.path());
  ::setenv("PATH", ":.:bin", 1);
  EXPECT_EQ(launch_find_program("tool"), "");
  ::setenv("PATH", old_path.c_str(), 1);
  std::filesystem::current_path(old_cwd);
}

TEST(Launch, StartsFromAnArgumentVectorWithoutAShell) {
  test_support::TempDir dir;
  const auto fifo = dir.path() / "args";
  // Opening a FIFO for writing waits for a reader, so the started program and the test meet
  // without polling.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // The recorder writes one argument per line into the FIFO.
  const std::string recorder = "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$0\"";
  std::string error;
  // With sh -c the first argument after the script is $0, here the FIFO path; the ones after it
  // are the recorded arguments.
  ASSERT_TRUE(launch_start({"sh", "-c", recorder, fifo.string(), "a b", "$(id)", "'q'"}, &error)) << error;
  std::string got;
  ASSERT_TRUE(test_support::read_fifo(fifo, got))
      << "the started program did not write and close the FIFO: " << got;
  EXPECT_EQ(got, "a b\n$(id)\n'q'\n");
}

TEST(Launch, ReportsWhatCouldNotBeStarted) {
  test_support::TempDir dir;
  // The literal is split because \x7fE would be read as one hex escape; 11 is the byte 7f plus ten
  // characters.
  const auto garbage = dir.write("garbage", std::string("\x7f"
                                                        "ELF broken",
                                                        11));
  ::chmod(garbage.c_str(), 0700);
  // The last case passes the lookup, being an executable file, and fails only when the system
  // tries to run it. That late failure must reach the caller as well.
  for (const Args& argv : {Args{}, Args{""}, Args{"no-such-program-here"}, Args{garbage.string()}}) {
    std::string error;
    EXPECT_FALSE(launch_start(argv, &error)) << (argv.empty() ? "" : argv[0]);
    EXPECT_FALSE(error.empty());
  }
  std::string error;
  EXPECT_FALSE(launch_open_default("", &error));
}
