// Every program, fast and plain, on the reference runs made by an independent
// implementation (tests/data/reference): standard output and output file byte
// for byte.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "process.h"

namespace {

struct Program {
  const char* name;    // of the binary
  const char* binary;
  const char* stdoutName;  // the reference's file of standard output
  const char* outputName;  // the output file
};

const Program kPrograms[] = {
    {"Ivra", IVRA_BIN, "ivra.stdout", "Ivra.dat"},
    {"Ivra_plain", IVRA_PLAIN_BIN, "ivra.stdout", "Ivra.dat"},
    {"Kelto", KELTO_BIN, "kelto.stdout", "Kelto.dat"},
    {"Kelto_plain", KELTO_PLAIN_BIN, "kelto.stdout", "Kelto.dat"},
};

// A failing case names its program.
void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

const char* const kRuns[] = {"small-daub4", "symlet-diff", "haar-spikes"};

class ReferenceRun : public ::testing::TestWithParam<std::tuple<Program, const char*>> {};

TEST_P(ReferenceRun, StandardOutputAndOutputFileByteForByte) {
  const auto& [program, run] = GetParam();
  const std::string ref = std::string(TEST_DATA_DIR) + "/reference/" + run + "/";
  support::TempDir dir;
  support::CopyFiles(ref + "input", dir.path());
  const support::RunResult r = support::Run(program.binary, dir.path(), support::ReadFile(ref + "answers.txt"));
  ASSERT_TRUE(r.exited) << "signal " << r.signal << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, support::ReadFile(ref + program.stdoutName));
  ASSERT_TRUE(dir.Exists(program.outputName));
  EXPECT_EQ(dir.Read(program.outputName), support::ReadFile(ref + program.outputName));
}

INSTANTIATE_TEST_SUITE_P(Runs, ReferenceRun,
                         ::testing::Combine(::testing::ValuesIn(kPrograms), ::testing::ValuesIn(kRuns)),
                         [](const ::testing::TestParamInfo<ReferenceRun::ParamType>& info) {
                           std::string name = std::string(std::get<0>(info.param).name) + "_" +
                                              std::get<1>(info.param);
                           for (char& ch : name) ch = ch == '-' ? '_' : ch;
                           return name;
                         });

}  // namespace
