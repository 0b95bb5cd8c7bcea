// Each program against its plain form, the same main routine on the plain
// forms of every step: both binaries run on the same generated cases, some at
// the limits of the aggregation, and their standard output and output files
// must agree byte for byte.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "process.h"

namespace {

// ---------------------------------------------------------------------------
// Ivra and Ivra_plain.

struct Case {
  // Only the name is read back: PrintTo and the test-name generator use it, so a failing case
  // names itself.
  const char* name;
  // samples, idiff, lwin, order and lmin are typed as answers 2 to 6 by Answers; series is the
  // number of files WriteCase makes.
  int series, samples, idiff, lwin, order, lmin;
  int constantSeries;  // 1-based; 0: none (a constant stretch has a zero range)
  int constantUpTo;    // the stretch: samples 1..constantUpTo
  int relatedSeries;   // 1-based; 0: none (else the sum of series 1 and 2)
};

// Each call advances `state` by one step of a linear congruential generator. Its top 24 bits
// divided by 2^24 give a value in [0, 1), and subtracting 0.5 makes noise in [-0.5, 0.5). The text
// is printed with %.6g, so both binaries parse the same characters.
std::string Sample(const Case& c, int i, int k, unsigned& state) {
  state = state * 1103515245u + 12345u;
  const double noise = double(state >> 8) / double(1u << 24) - 0.5;
  double x = (1.0 + 0.3 * i) * std::sin(k / (17.0 + i)) + 0.5 * std::sin(k / 5.0) + noise;
  if (i == c.constantSeries && k <= c.constantUpTo) x = 2.5;
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.6g", x);
  return buf;
}

// This is called once per directory with the same case. Series i always starts from state 977·i,
// so the fast and plain directories receive identical files.
void WriteCase(const support::TempDir& dir, const Case& c) {
  std::string list;
  std::vector<std::vector<std::string>> values(c.series);
  for (int i = 1; i <= c.series; ++i) {
    unsigned state = 977u * i;
    for (int k = 1; k <= c.samples; ++k) values[i - 1].push_back(Sample(c, i, k, state));
  }
  // The sum is taken of the %.6g texts already stored for series 1 and 2, so it matches the values
  // those files hold, not the unrounded samples.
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

// For three_series this gives "1\n300\n0\n128\n4\n5\n0\n1 1\n": a fixed first answer, samples,
// idiff, lwin, order, lmin, then the fixed answers "0" and "1 1".
std::string Answers(const Case& c) {
  return "1\n" + std::to_string(c.samples) + "\n" + std::to_string(c.idiff) + "\n" +
         std::to_string(c.lwin) + "\n" + std::to_string(c.order) + "\n" + std::to_string(c.lmin) +
         "\n0\n1 1\n";
}

// A failing case names itself.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class IvraSameAsPlain : public ::testing::TestWithParam<Case> {};

TEST_P(IvraSameAsPlain, OutputFileAndTranscriptByteForByte) {
  const Case& c = GetParam();
  support::TempDir fast, plain;
  WriteCase(fast, c);
  WriteCase(plain, c);
  const support::RunResult f = support::Run(IVRA_BIN, fast.path(), Answers(c));
  const support::RunResult p = support::Run(IVRA_PLAIN_BIN, plain.path(), Answers(c));
  // The plain run is checked first, so a failure of the plain binary reports its own standard
  // error.
  ASSERT_TRUE(p.exited && p.status == 0) << p.err;
  ASSERT_TRUE(f.exited && f.status == 0) << f.err;
  EXPECT_EQ(f.out, p.out);
  ASSERT_TRUE(plain.Exists("Ivra.dat"));
  const std::string want = plain.Read("Ivra.dat");
  // An empty Ivra.dat from both binaries would also compare equal, so the plain output must have
  // content.
  EXPECT_GT(want.size(), 0u);
  EXPECT_TRUE(fast.Read("Ivra.dat") == want) << "Ivra.dat differs";
}

// constant_series_one_window makes series 3 constant for all 256 samples under a single 256-sample
// window. related_series replaces series 4 with the sum of series 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, IvraSameAsPlain,
    ::testing::Values(Case{"three_series", 3, 300, 0, 128, 4, 5, 0, 0, 0},
                      Case{"differences_symlet", 7, 1000, 1, 256, 110, 11, 0, 0, 0},
                      Case{"constant_series_one_window", 4, 256, 0, 256, 2, 3, 3, 256, 0},
                      Case{"constant_stretch", 4, 1000, 0, 64, 4, 5, 2, 400, 0},
                      Case{"twelve_series", 12, 600, 0, 200, 8, 9, 0, 0, 0},
                      Case{"related_series", 5, 2048, 0, 512, 6, 7, 0, 0, 4}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Kelto and Kelto_plain.

struct Outputs {
  std::string out, dat;
};

// The run gets a 600-second time-out. A missing Kelto.dat yields an empty `dat`, which the test
// rejects for the plain run.
Outputs RunIn(const char* binary, const support::TempDir& dir, const std::string& answers) {
  const support::RunResult r = support::Run(binary, dir.path(), answers, {600});
  EXPECT_TRUE(r.exited) << binary << ": signal " << r.signal << (r.timedOut ? " (timed out)" : "");
  EXPECT_EQ(r.status, 0) << binary;
  EXPECT_EQ(r.err, "") << binary;
  return {r.out, dir.Exists("Kelto.dat") ? dir.Read("Kelto.dat") : std::string()};
}

// Series sharing a component, with noise and, where asked, spikes; `special`
// series are replaced by a constant (a zero range in the normalisation).
void WriteSeries(const support::TempDir& dir, int count, int length, unsigned seed, bool spikes,
                 const std::vector<int>& constant = {}) {
  // All series draw from one generator in turn. A flat series still draws its noise before being
  // overwritten with 2.5, so the other series stay the same whichever series are made constant.
  std::mt19937 gen(seed);
  std::normal_distribution<double> nd(0.0, 1.0);
  std::string list;
  for (int s = 1; s <= count; ++s) {
    char name[32];
    // Names are s01.dat to s70.dat, listed in series order.
    std::snprintf(name, sizeof name, "s%02d.dat", s);
    list += std::string(name) + "\n";
    bool flat = false;
    for (int c : constant) flat |= (c == s);
    std::string text;
    for (int k = 0; k < length; ++k) {
      double v = (1.0 + 0.1 * s) * std::sin(0.05 * k) + 0.3 * std::sin(0.31 * k + s) +
                 0.2 * nd(gen);
      // A spike falls where (k·7 + s·13) is a multiple of 97, for example s=1, k=12 gives
      // 84+13=97. Each spike takes an extra draw from the generator.
      if (spikes && (k * 7 + s * 13) % 97 == 0) v += 40.0 * nd(gen);
      if (flat) v = 2.5;
      char line[48];
      std::snprintf(line, sizeof line, "%.6g\n", v);
      text += line;
    }
    dir.Write(name, text);
  }
  dir.Write("list", list);
}

struct Generated {
  const char* name;
  int series, length;
  bool spikes;
  std::vector<int> constant;
  // For eight_differences_symlet the answers are Nstart 3, Leng 1100, Idiff 1, Lwin 200, order
  // 110, Lmin 11, Tini 2000.25 and "1 12".
  std::string answers;  // Nstart, Leng, Idiff, Lwin, order, Lmin, Tini, Tscale dT
};

void PrintTo(const Generated& g, std::ostream* os) { *os << g.name; }

class KeltoSameAsPlain : public ::testing::TestWithParam<Generated> {};

TEST_P(KeltoSameAsPlain, FastAndPlainWriteTheSameBytes) {
  const Generated& g = GetParam();
  support::TempDir fastDir, plainDir;
  // The seed, 17 plus the series count, is the same for both directories, so their files match.
  WriteSeries(fastDir, g.series, g.length, 17u + unsigned(g.series), g.spikes, g.constant);
  WriteSeries(plainDir, g.series, g.length, 17u + unsigned(g.series), g.spikes, g.constant);
  const Outputs plain = RunIn(KELTO_PLAIN_BIN, plainDir, g.answers);
  const Outputs fast = RunIn(KELTO_BIN, fastDir, g.answers);
  // An empty plain output would make the byte comparison below pass trivially.
  ASSERT_FALSE(plain.dat.empty());
  EXPECT_EQ(plain.out, fast.out);
  EXPECT_EQ(plain.dat, fast.dat);
}

// window_is_whole_record sets Lwin equal to the 512-sample record. seventy_series runs 70 series
// of 64 samples under one 64-sample window.
INSTANTIATE_TEST_SUITE_P(
    Runs, KeltoSameAsPlain,
    ::testing::Values(
        Generated{"three_series_haar", 3, 700, false, {}, "1\n700\n0\n128\n2\n3\n0\n1 1\n"},
        Generated{"five_spiky_daub8", 5, 1500, true, {}, "1\n1500\n0\n256\n8\n9\n0\n1 1\n"},
        Generated{"eight_differences_symlet", 8, 1200, true, {},
                  "3\n1100\n1\n200\n110\n11\n2000.25\n1 12\n"},
        Generated{"twelve_daub20", 12, 600, false, {}, "1\n600\n0\n160\n20\n21\n0\n2 1\n"},
        Generated{"window_is_whole_record", 6, 512, true, {}, "1\n512\n0\n512\n4\n5\n0\n1 1\n"},
        Generated{"constant_series", 4, 400, false, {2}, "1\n400\n0\n100\n6\n7\n0\n1 1\n"},
        Generated{"seventy_series", 70, 64, true, {}, "1\n64\n0\n64\n2\n3\n0\n1 1\n"}),
    [](const ::testing::TestParamInfo<Generated>& info) { return std::string(info.param.name); });

}  // namespace
