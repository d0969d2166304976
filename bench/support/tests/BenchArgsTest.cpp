/*
 * Tests BenchArgs against argv built from plain strings. The death tests check exit code 2 and the
 * stderr text: the program name, the problem and then the usage as it is.
 */
#include "bench/support/BenchArgs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using benchsupport::BenchArgs;

// Keeps the strings a BenchArgs is made from alive as argv.
struct Argv {
  explicit Argv(std::vector<std::string> args) : strings(std::move(args)) {
    // The pointers point into strings, so this Argv must stay alive and unmoved while they are
    // read. BenchArgs copies them into its own strings when it is made. There is no null pointer
    // at the end, because only Count() entries are read.
    for (std::string& s : strings) pointers.push_back(s.data());
  }
  int Count() const { return static_cast<int>(pointers.size()); }
  char** Get() { return pointers.data(); }

  std::vector<std::string> strings;
  std::vector<char*> pointers;
};

// The usage ends in a newline, as BenchArgs expects.
BenchArgs Make(Argv& argv) { return BenchArgs("some_bench", "usage: some_bench [--n N]\n", argv.Count(), argv.Get()); }

TEST(BenchArgsTest, ReadsOptionsAndTheirValuesInTurn) {
  Argv argv({"some_bench", "--n", "12", "--name", "x y", "--flag"});
  BenchArgs args = Make(argv);
  ASSERT_TRUE(args.Next());
  // The reference is taken before IntValue moves the cursor over "12".
  const std::string& option = args.Current();
  EXPECT_EQ(args.IntValue(0), 12);
  // The option's name outlives the step over its value.
  EXPECT_EQ(option, "--n");
  ASSERT_TRUE(args.Next());
  EXPECT_EQ(args.Current(), "--name");
  EXPECT_EQ(args.Value(), "x y");
  ASSERT_TRUE(args.Next());
  EXPECT_EQ(args.Current(), "--flag");
  EXPECT_FALSE(args.Next());
  // A second call past the end is still false, and Rest there is empty instead of reaching beyond
  // the arguments.
  EXPECT_FALSE(args.Next());
  EXPECT_TRUE(args.Rest().empty());
}

TEST(BenchArgsTest, RestIsWhatFollowsTheCurrentArgument) {
  Argv argv({"some_bench", "--n", "1", "--", "cmd", "--", "base"});
  BenchArgs args = Make(argv);
  // Stops with the cursor on the first "--", at index 3, so Rest begins with "cmd".
  while (args.Next() && args.Current() != "--") {
  }
  EXPECT_EQ(args.Rest(), (std::vector<std::string>{"cmd", "--", "base"}));
  EXPECT_FALSE(args.Next());
}

// Skips to the first "--" and reads what follows it in groups.
std::vector<std::vector<std::string>> GroupsAfterOptions(std::vector<std::string> words) {
  // After the skipping loop the cursor sits on this "--", so exactly `words` are left for
  // RestInGroups.
  words.insert(words.begin(), {"some_bench", "--n", "1", "--"});
  Argv argv(std::move(words));
  BenchArgs args = Make(argv);
  while (args.Next() && args.Current() != "--") {
  }
  return args.RestInGroups("--");
}

TEST(BenchArgsTest, RestInGroupsCutsAtEachSeparator) {
  using Groups = std::vector<std::vector<std::string>>;
  struct Case {
    std::vector<std::string> words;
    Groups groups;
  };
  const Case cases[] = {
      {{}, {}},
      {{"cmd"}, {{"cmd"}}},
      {{"cmd", "-x", "1"}, {{"cmd", "-x", "1"}}},
      {{"cmd", "--", "base"}, {{"cmd"}, {"base"}}},
      {{"cmd", "a", "--", "base", "b", "--", "other", "c", "d"}, {{"cmd", "a"}, {"base", "b"}, {"other", "c", "d"}}},
      // Only the exact separator cuts: other dashes are the programs' own.
      {{"cmd", "---", "-", "--x"}, {{"cmd", "---", "-", "--x"}}},
  };
  // The words are printed so that a failure shows which case it was.
  for (const Case& c : cases) EXPECT_EQ(GroupsAfterOptions(c.words), c.groups) << testing::PrintToString(c.words);
}

TEST(BenchArgsDeathTest, AnEmptyGroupEndsTheProgramWithTheUsage) {
  const std::vector<std::string> cases[] = {
      {"--"}, {"--", "cmd"}, {"cmd", "--"}, {"cmd", "--", "--", "base"}, {"cmd", "--", "base", "--"}};
  for (const std::vector<std::string>& words : cases) {
    // EXPECT_EXIT runs the call in a child process, and the ^ makes the text start the output.
    EXPECT_EXIT(GroupsAfterOptions(words), testing::ExitedWithCode(2),
                "^some_bench: nothing before, between or after --\nusage: some_bench")
        << testing::PrintToString(words);
  }
}

TEST(BenchArgsTest, WholeNumbersAtTheLeastGiven) {
  struct Case {
    const char* text;
    int least;
    int value;
  };
  // least may be negative: "-3" passes with least -5.
  const Case cases[] = {{"0", 0, 0}, {"1", 1, 1}, {"1000", 1000, 1000}, {"30000", 1, 30000}, {"-3", -5, -3}};
  for (const Case& c : cases) {
    Argv argv({"some_bench", "--n", c.text});
    BenchArgs args = Make(argv);
    ASSERT_TRUE(args.Next());
    EXPECT_EQ(args.IntValue(c.least), c.value) << c.text;
  }
}

TEST(BenchArgsDeathTest, AnythingElseEndsTheProgramWithTheUsage) {
  struct Case {
    const char* text;
    int least;
  };
  // "0" and "999" fall below their least, "" and "x" are no number, "12ms", " 12" and "1.5" have
  // text around the number, "99999999999" is too big for an int, and "-1" is below 0.
  const Case cases[] = {{"0", 1}, {"999", 1000}, {"", 0}, {"12ms", 0}, {" 12", 0}, {"1.5", 0},
                        {"x", 0}, {"99999999999", 0}, {"-1", 0}};
  for (const Case& c : cases) {
    Argv argv({"some_bench", "--n", c.text});
    BenchArgs args = Make(argv);
    ASSERT_TRUE(args.Next());
    // The brackets are escaped because the expected text is a regular expression. The $ checks
    // that nothing follows the usage.
    const std::string expected = "^some_bench: --n wants a whole number of at least " + std::to_string(c.least) +
                                 ", not '" + c.text + "'\nusage: some_bench \\[--n N\\]\n$";
    EXPECT_EXIT(args.IntValue(c.least), testing::ExitedWithCode(2), expected) << "'" << c.text << "'";
  }
}

TEST(BenchArgsDeathTest, AnOptionWithoutItsValueEndsTheProgram) {
  Argv argv({"some_bench", "--n"});
  BenchArgs args = Make(argv);
  ASSERT_TRUE(args.Next());
  EXPECT_EXIT(args.Value(), testing::ExitedWithCode(2), "^some_bench: --n wants a value\nusage: some_bench");
  // The first call ran in a child process, so the cursor here is still on "--n".
  EXPECT_EXIT(args.IntValue(0), testing::ExitedWithCode(2), "^some_bench: --n wants a value\n");
}

}  // namespace
