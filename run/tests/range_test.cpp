// The O(Leng) sliding range against the window scan, bit for bit, on data made
// to catch a wrong window edge or a wrong extreme: repeated values, zeros of
// both signs, infinities, long monotone runs and every window length.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "bits.h"
#include "sliding_range.h"
#include "sliding_range_plain.h"

namespace {

using support::SameBits;

std::vector<float> MakeSeries(std::mt19937& gen, int Leng, int kind) {
  const float inf = std::numeric_limits<float>::infinity();
  const float pool[] = {0.0f, -0.0f, 1.0f, -1.0f, 2.5f, 3e38f, -3e38f, 1e-45f, inf, -inf, 7.0f};
  std::uniform_int_distribution<int> pick(0, 10);
  std::normal_distribution<float> normal(0.0f, 1.0f);
  std::vector<float> x(static_cast<std::size_t>(Leng));
  for (int k = 0; k < Leng; ++k) {
    switch (kind) {
      case 0: x[k] = normal(gen); break;
      case 1: x[k] = pool[pick(gen) % 4]; break;        // zeros and ones: many ties
      case 2: x[k] = pool[pick(gen)]; break;            // extremes and infinities
      case 3: x[k] = float(k % 17) - float(k % 5); break;  // saw teeth
      default: x[k] = float(Leng - k); break;           // monotone: the queue empties
    }
  }
  return x;
}

// With the queues for every window length (scanLwin 0), and as the programs
// run it (short windows scanned); one work storage for every series, as the
// normalisation phase keeps it.
TEST(SlidingRange, FastFormEqualsTheWindowScan) {
  std::mt19937 gen(20261210);
  for (const int scanLwin : {0, agg::RangeWork{}.scanLwin})
  for (int Leng : {1, 2, 3, 7, 64, 129, 300}) {
    agg::RangeWork queues;
    queues.scanLwin = scanLwin;
    for (int kind = 0; kind <= 4; ++kind) {
      const std::vector<float> work = MakeSeries(gen, Leng, kind);
      for (int Lwin = 1; Lwin <= Leng; Lwin += (Leng > 70 ? 13 : 1)) {
        std::vector<float> plain(work.size() + 4, 5.0f), fast(work.size() + 4, 5.0f);
        agg::plain::DivideBySlidingRange(Leng, Lwin, plain.data(), work.data());
        agg::DivideBySlidingRange(Leng, Lwin, fast.data(), work.data(), queues);
        for (std::size_t k = 0; k < plain.size(); ++k) {
          ASSERT_TRUE(SameBits(plain[k], fast[k]))
              << "scanLwin " << scanLwin << ", Leng " << Leng << " Lwin " << Lwin << " kind " << kind << " k " << k + 1
              << ": " << plain[k] << " vs " << fast[k];
        }
      }
    }
  }
}

TEST(SlidingRange, NaNDataTakeTheScanWhoseResultDependsOnWhereTheNaNStands) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The scan starts each window at its first value: a NaN there makes the
  // range NaN, a NaN further in is passed over. A NaN anywhere but at the
  // first position of the first window is what a queue of extremes would get
  // wrong.
  struct Case {
    std::vector<float> work;
    int Lwin;
  };
  const Case cases[] = {
      {{nan, 1.0f, 3.0f, 2.0f, 6.0f}, 2},
      {{1.0f, nan, 3.0f, 2.0f, 6.0f}, 3},
      {{1.0f, 2.0f, 3.0f, nan, 6.0f, 0.5f}, 2},
      {{4.0f, 1.0f, 2.0f, 3.0f, nan}, 4},
  };
  agg::RangeWork queues;
  queues.scanLwin = 0;
  for (const Case& c : cases) {
    const int Leng = static_cast<int>(c.work.size());
    std::vector<float> plain(c.work.size()), fast(c.work.size());
    agg::plain::DivideBySlidingRange(Leng, c.Lwin, plain.data(), c.work.data());
    agg::DivideBySlidingRange(Leng, c.Lwin, fast.data(), c.work.data(), queues);
    for (int k = 0; k < Leng; ++k)
      EXPECT_TRUE(SameBits(plain[k], fast[k])) << "Lwin " << c.Lwin << " k " << k + 1;
  }
  // 1, NaN, 3, 2, 6 with Lwin 3: the windows (1, NaN, 3), (NaN, 3, 2), (3, 2, 6).
  std::vector<float> fast(5);
  agg::DivideBySlidingRange(5, 3, fast.data(), cases[1].work.data(), queues);
  EXPECT_EQ(fast[0], 1.0f / 2.0f);
  EXPECT_TRUE(std::isnan(fast[3]));
  EXPECT_EQ(fast[4], 6.0f / 4.0f);
}

}  // namespace
