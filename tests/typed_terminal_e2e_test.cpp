// Both programs on a terminal: standard input and standard output on one
// pseudo-terminal, each answer typed only once the program waits for it, and
// the raw bytes the terminal shows compared with runs of an independent
// implementation (the program's output and the echo of the typing).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string kData = std::string(TEST_DATA_DIR) + "/";

struct TypedRun {
  const char* name;     // the expected bytes: typed-terminal/<name>.tty
  const char* binary;
  bool withInput;       // the run's folder holds the small-daub4 input
  std::vector<std::string> answers;
};

// A failing case names its run.
void PrintTo(const TypedRun& r, std::ostream* os) { *os << r.name; }

class TypedTerminal : public ::testing::TestWithParam<TypedRun> {};

TEST_P(TypedTerminal, ShowsTheBytesOfTheReferenceRun) {
  const TypedRun& c = GetParam();
  support::TempDir dir;
  if (c.withInput) support::CopyFiles(kData + "reference/small-daub4/input", dir.path());
  const support::RunResult r = support::RunTyped(c.binary, dir.path(), c.answers);
  ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, support::ReadFile(kData + "typed-terminal/" + c.name + ".tty"));
}

// Every record that starts with a blank begins a new line, so an empty line
// stands above the banner and after every typed answer; refused answers (abc,
// order 5) ask again; the Enter wait of a stop takes one typed line.
INSTANTIATE_TEST_SUITE_P(
    Runs, TypedTerminal,
    ::testing::Values(
        TypedRun{"ivra", IVRA_BIN, true, {"1", "abc", "200", "0", "100", "5", "4", "5", "0", "1 1"}},
        TypedRun{"kelto", KELTO_BIN, true, {"1", "200", "0", "100", "4", "5", "0", "1 1"}},
        TypedRun{"ivra-no-list", IVRA_BIN, false, {"some text"}}),
    [](const ::testing::TestParamInfo<TypedRun>& info) {
      std::string name = info.param.name;
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

}  // namespace
