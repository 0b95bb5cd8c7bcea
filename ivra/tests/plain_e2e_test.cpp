// Ivra against Ivra_plain, the same program on the straightforward passes:
// both binaries run on the same generated cases, and their standard output
// and output files must agree byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "process.h"

namespace {

// One generated run: the series count, the sample count, and the four values that Answers writes
// after the sample count, in the order idiff, lwin, order, lmin.
struct Case {
  const char* name;
  int series, samples, idiff, lwin, order, lmin;
  int constantSeries;  // 1-based; 0: none (a constant stretch has a zero range)
  int constantUpTo;    // the stretch: samples 1..constantUpTo
  int relatedSeries;   // 1-based; 0: none (else the sum of series 1 and 2)
};

// The noise comes from a 32-bit linear congruential step; its top 24 bits scaled by 2^-24 fall in
// [-0.5, 0.5). The state advances even where the constant stretch overrides the value, so the
// samples after the stretch stay the same as they would be without it. Printing with %.6g gives
// both binaries identical text to read.
std::string Sample(const Case& c, int i, int k, unsigned& state) {
  state = state * 1103515245u + 12345u;
  const double noise = double(state >> 8) / double(1u << 24) - 0.5;
  double x = (1.0 + 0.3 * i) * std::sin(k / (17.0 + i)) + 0.5 * std::sin(k / 5.0) + noise;
  if (i == c.constantSeries && k <= c.constantUpTo) x = 2.5;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

// Each series seeds its noise with 977 * i, so the series differ from one another while a second
// call writes the same bytes. The related series is the sum of the printed values of series 1 and
// 2, parsed back and printed again, so the relation holds only to %.6g. It needs at least two
// series.
void WriteCase(const support::TempDir& dir, const Case& c) {
  std::string list;
  std::vector<std::vector<std::string>> values(c.series);
  for (int i = 1; i <= c.series; ++i) {
    unsigned state = 977u * i;
    for (int k = 1; k <= c.samples; ++k) values[i - 1].push_back(Sample(c, i, k, state));
  }
  if (c.relatedSeries > 0) {
    for (int k = 0; k < c.samples; ++k) {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%.6g", std::stod(values[0][k]) + std::stod(values[1][k]));
      values[c.relatedSeries - 1][k] = buf;
    }
  }
  for (int i = 1; i <= c.series; ++i) {
    const std::string name = "s" + std::to_string(i) + ".dat";
    list += name + "\n";
    dir.Write(name, support::Lines(values[i - 1]));
  }
  dir.Write("list", list);
}

// These are the standard-input lines. For three_series they read "1", "300", "0", "128", "4", "5",
// "0", "1 1".
std::string Answers(const Case& c) {
  return "1\n" + std::to_string(c.samples) + "\n" + std::to_string(c.idiff) + "\n" +
         std::to_string(c.lwin) + "\n" + std::to_string(c.order) + "\n" + std::to_string(c.lmin) +
         "\n0\n1 1\n";
}

class SameAsPlain : public ::testing::TestWithParam<Case> {};

// Each binary gets its own directory, so each one writes its own Ivra.dat. The reference run is
// asserted first, so a failing Ivra_plain is reported before any comparison. An empty output file
// would make the byte comparison pass trivially, hence the size check.
TEST_P(SameAsPlain, OutputFileAndTranscriptByteForByte) {
  const Case& c = GetParam();
  support::TempDir fast, plain;
  WriteCase(fast, c);
  WriteCase(plain, c);
  const support::RunResult f = support::Run(IVRA_BIN, fast.path(), Answers(c));
  const support::RunResult p = support::Run(IVRA_PLAIN_BIN, plain.path(), Answers(c));
  ASSERT_TRUE(p.exited && p.status == 0) << p.err;
  ASSERT_TRUE(f.exited && f.status == 0) << f.err;
  EXPECT_EQ(f.out, p.out);
  ASSERT_TRUE(plain.Exists("Ivra.dat"));
  const std::string want = plain.Read("Ivra.dat");
  EXPECT_GT(want.size(), 0u);
  EXPECT_TRUE(fast.Read("Ivra.dat") == want) << "Ivra.dat differs";
}

// constant_series_one_window holds series 3 at 2.5 through all 256 samples with a window of 256,
// so the one window has a zero range. related_series replaces series 4 with the sum of series 1
// and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SameAsPlain,
    ::testing::Values(Case{"three_series", 3, 300, 0, 128, 4, 5, 0, 0, 0},
                      Case{"differences_symlet", 7, 1000, 1, 256, 110, 11, 0, 0, 0},
                      Case{"constant_series_one_window", 4, 256, 0, 256, 2, 3, 3, 256, 0},
                      Case{"constant_stretch", 4, 1000, 0, 64, 4, 5, 2, 400, 0},
                      Case{"twelve_series", 12, 600, 0, 200, 8, 9, 0, 0, 0},
                      Case{"related_series", 5, 2048, 0, 512, 6, 7, 0, 0, 4}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
