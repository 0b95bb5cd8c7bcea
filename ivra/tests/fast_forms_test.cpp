// The forms the program runs against the plain forms, bit for bit (any NaN
// equal to any NaN: which NaN a sum or product of two NaNs passes on follows
// the compiler's order of its operands, and the output shows every NaN
// alike): the product and the canonical correlations on thousands of
// second-moment matrices of 3 to 12 series, the second moments over sliding
// and jumping windows, and both passes over whole levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "bits.h"
#include "canoncorr.h"
#include "canoncorr_plain.h"
#include "levels.h"
#include "matinv_plain.h"
#include "matmul.h"
#include "matmul_plain.h"
#include "matrix.h"
#include "moments.h"
#include "moments_plain.h"
#include "passes.h"
#include "passes_plain.h"

namespace {

using Matrix = std::vector<float>;

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

using support::SameBits;

// Series data X (n by count, column-major) of one of several kinds: a shared
// part plus noise; an exact linear relation; a series that is zero; a
// constant series; tiny or huge scales; a NaN or an infinity; magnitudes from
// 2^-20 to 2^20 where every second position repeats the one before with some
// series negated, so that large products cancel and the sums show the order
// of their terms.
Matrix Series(int n, int count, int kind, std::mt19937& gen) {
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  Matrix x(static_cast<std::size_t>(n) * count);
  const wv::Mat m{x.data(), n};
  for (int k = 1; k <= count; ++k) {
    const float common = unit(gen);
    for (int a = 1; a <= n; ++a) m(a, k) = 0.6f * common + unit(gen);
  }
  const int r = 1 + static_cast<int>(gen() % n);
  const int s = r % n + 1;
  switch (kind % 8) {
    case 1:  // series r an exact combination of two others
      for (int k = 1; k <= count; ++k) m(r, k) = float(2.0 * m(s, k) - 0.5 * m(s % n + 1, k));
      break;
    case 2:  // series r zero
      for (int k = 1; k <= count; ++k) m(r, k) = 0.0f;
      break;
    case 3:  // series r constant, series s a copy of it
      for (int k = 1; k <= count; ++k) m(r, k) = m(s, k) = 0.75f;
      break;
    case 4:  // tiny
      for (float& v : x) v *= 1e-18f;
      break;
    case 5:  // huge
      for (float& v : x) v *= 1e18f;
      break;
    case 6:  // a NaN or an infinity somewhere
      x[gen() % x.size()] = (gen() % 2) ? kNaN : kInf;
      break;
    case 7:  // wide magnitudes, cancelling in pairs of positions
      for (int k = 1; k <= count; ++k) {
        for (int a = 1; a <= n; ++a) {
          m(a, k) = k % 2 == 0 ? ((gen() % 2) ? -m(a, k - 1) : m(a, k - 1))
                               : std::ldexp(m(a, k), static_cast<int>(gen() % 41) - 20);
        }
      }
      break;
    default:
      break;
  }
  return x;
}

Matrix MomentsOf(const Matrix& x, int n, int count) {
  Matrix c(static_cast<std::size_t>(n) * n);
  ivra::plain::SecondMoments(x.data(), n, 1, count, count, c.data());
  return c;
}

TEST(FastForms, CanonCorrMatchesPlainForm) {
  std::mt19937 gen(31337);
  cc::CanonWork work;  // one for every order, as the program keeps it
  for (int trial = 0; trial < 2000; ++trial) {
    const int n = 3 + trial % 10;
    const int count = n + 1 + static_cast<int>(gen() % 40);
    const int kind = trial / 10 + trial % 3;
    const Matrix cov = MomentsOf(Series(n, count, kind, gen), n, count);
    Matrix wantW(static_cast<std::size_t>(n) * (n - 1), -7.0f), gotW = wantW;
    Matrix wantC(n, -7.0f), gotC = wantC;
    cc::plain::CANONCORR(cov.data(), n, wantW.data(), wantC.data());
    const Matrix kept = cov;
    const float* pc = cov.data();
    float* pw = gotW.data();
    float* pr = gotC.data();
    cc::CANONCORRBatch(1, &pc, n, &pw, &pr, work);
    const std::string where = "trial " + std::to_string(trial) + ", N " + std::to_string(n) +
                              ", kind " + std::to_string(kind % 8);
    EXPECT_TRUE(SameBits(gotW, wantW, "CanWeights, " + where));
    EXPECT_TRUE(SameBits(gotC, wantC, "CanCorr2, " + where));
    EXPECT_TRUE(SameBits(cov, kept, "CovMat, " + where));
  }
}

// Several windows' matrices side by side, of mixed kinds in one batch.
TEST(FastForms, CanonCorrBatchesMatchPlainForm) {
  std::mt19937 gen(4711);
  cc::CanonWork work;
  for (int trial = 0; trial < 200; ++trial) {
    const int n = 3 + trial % 10;
    const int windows = 1 + static_cast<int>(gen() % 9);
    std::vector<Matrix> covs, gotW, gotC, wantW, wantC;
    for (int c = 0; c < windows; ++c) {
      const int count = n + 1 + static_cast<int>(gen() % 40);
      covs.push_back(MomentsOf(Series(n, count, static_cast<int>(gen() % 8), gen), n, count));
      wantW.emplace_back(static_cast<std::size_t>(n) * (n - 1), -7.0f);
      wantC.emplace_back(n, -7.0f);
      cc::plain::CANONCORR(covs.back().data(), n, wantW.back().data(), wantC.back().data());
      gotW.emplace_back(wantW.back().size(), -7.0f);
      gotC.emplace_back(n, -7.0f);
    }
    std::vector<const float*> pc;
    std::vector<float*> pw, pr;
    for (int c = 0; c < windows; ++c) {
      pc.push_back(covs[c].data());
      pw.push_back(gotW[c].data());
      pr.push_back(gotC[c].data());
    }
    cc::CANONCORRBatch(windows, pc.data(), n, pw.data(), pr.data(), work);
    for (int c = 0; c < windows; ++c) {
      const std::string where = "trial " + std::to_string(trial) + ", window " + std::to_string(c);
      EXPECT_TRUE(SameBits(gotW[c], wantW[c], "CanWeights, " + where));
      EXPECT_TRUE(SameBits(gotC[c], wantC[c], "CanCorr2, " + where));
    }
  }
}

TEST(FastForms, MatMulMatchesPlainForm) {
  std::mt19937 gen(5);
  std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
  for (int trial = 0; trial < 3000; ++trial) {
    // Rows up to 40 cover both the widened form (up to 16) and the blocks.
    const int na = 1 + static_cast<int>(gen() % (trial % 4 == 0 ? 40 : 13));
    const int ma = static_cast<int>(gen() % 13);
    const int mb = 1 + static_cast<int>(gen() % 12);
    Matrix a(static_cast<std::size_t>(na) * (ma > 0 ? ma : 1)), b(static_cast<std::size_t>(ma > 0 ? ma : 1) * mb);
    for (float& x : a) x = unit(gen);
    for (float& x : b) x = unit(gen) * ((gen() % 7 == 0) ? 1e30f : 1.0f);
    if (trial % 5 == 0) a[gen() % a.size()] = (gen() % 2) ? kNaN : -kInf;
    if (trial % 7 == 0) b[gen() % b.size()] = 0.0f * b[0] - 0.0f;
    Matrix want(static_cast<std::size_t>(na) * mb, -7.0f), got = want;
    cc::plain::MATMUL(a.data(), na, ma, b.data(), ma, mb, want.data());
    cc::MATMUL(a.data(), na, ma, b.data(), ma, mb, got.data());
    EXPECT_TRUE(SameBits(got, want, "trial " + std::to_string(trial)));
  }
}

// Windows of a level in the program's order, then jumps: back, forward past
// the kept positions, longer and shorter windows, another array, and the
// same array changed after Forget; the sums four at a time with AVX2, where
// the processor has it, and two at a time; with products kept, and with a
// bound on their memory that some or all windows exceed (sums from X).
TEST(FastForms, SecondMomentsOverSlidingAndJumpingWindows) {
  std::mt19937 gen(8);
  for (const wv::Isa isa : {wv::BestIsa(), wv::Isa::kBaseline})
  for (const std::size_t bound : {std::size_t{8} << 20, std::size_t{20000}, std::size_t{0}}) {
    ivra::MomentWork work;
    work.isa = isa;
    work.productBytes = bound;
    SCOPED_TRACE(std::string(wv::HasAvx2(isa) ? "AVX2" : "baseline") + ", bound " + std::to_string(bound));
    for (int n : {1, 2, 3, 6, 7, 12}) {
      Matrix x = Series(n, 300, 7, gen);
      const Matrix y = Series(n, 300, 0, gen);
      struct W {
        const Matrix* data;
        int start, end;
      };
      std::vector<W> windows;
      for (int s = 1; s + 63 <= 200; ++s) windows.push_back({&x, s, s + 63});
      windows.push_back({&x, 10, 73});     // back
      windows.push_back({&x, 150, 170});   // shorter, inside
      windows.push_back({&x, 171, 300});   // longer, past the end
      windows.push_back({&y, 171, 300});   // another array
      windows.push_back({&x, 172, 301 - 1});
      windows.push_back({&x, 50, 49});     // empty
      for (const W& w : windows) {
        Matrix want(static_cast<std::size_t>(n) * n, -7.0f), got = want;
        const int count = w.end - w.start + 1;
        ivra::plain::SecondMoments(w.data->data(), n, w.start, w.end, count > 0 ? count : 1, want.data());
        ivra::SecondMoments(w.data->data(), n, w.start, w.end, count > 0 ? count : 1, got.data(), work);
        EXPECT_TRUE(SameBits(got, want, "N " + std::to_string(n) + ", window " + std::to_string(w.start) +
                                            ".." + std::to_string(w.end)));
      }
      // Changed data: kept products are stale until forgotten.
      for (float& v : x) v = -v * 0.5f;
      work.products.Forget();
      Matrix want(static_cast<std::size_t>(n) * n), got = want;
      ivra::plain::SecondMoments(x.data(), n, 172, 300, 129, want.data());
      ivra::SecondMoments(x.data(), n, 172, 300, 129, got.data(), work);
      EXPECT_TRUE(SameBits(got, want, "N " + std::to_string(n) + " after Forget"));
    }
  }
}

// Both passes over whole levels, window by window as the level loop calls
// them, the canonical variates and then the aggregated coefficients, the fast
// passes batch by batch (levels of 41 to 100 windows: full batches and a
// part-filled last one), on both instruction-set paths.
TEST(FastForms, PassesOverWholeLevelsMatchPlainForm) {
  std::mt19937 gen(2024);
  for (const wv::Isa isa : {wv::BestIsa(), wv::Isa::kBaseline}) {
    ivra::PassWork work;  // one for every trial, as the program keeps it
    work.moments.isa = isa;
    work.svd.isa = isa;
    work.canon.svd.isa = isa;
    for (int trial = 0; trial < 80; ++trial) {
      const int n = 3 + (trial / 8) % 10;
      const int levStart = 33, levRealEnd = 33 + 40 + static_cast<int>(gen() % 60);
      const int levWin = 8 + static_cast<int>(gen() % 30);
      const int total = levRealEnd + 5;
      const Matrix ser = Series(n, total, trial % 8, gen);
      Matrix varWant(static_cast<std::size_t>(n) * total, 0.0f), varGot = varWant;
      Matrix aggWant(total, 0.0f), aggGot = aggWant;
      ivra::plain::PassWork plainWork;
      agg::RealArrays arrays = ivra::StagesTwoAndThree(plainWork.arrays, n);
      for (const agg::RealArray& a : ivra::StagesTwoAndThree(work.arrays, n)) arrays.push_back(a);
      for (const agg::RealArray& a : arrays) a.array->assign(static_cast<std::size_t>(a.count), 0.0f);
      for (int pass = 1; pass <= 2; ++pass) {
        for (int start = levStart;; ++start) {
          agg::Window w{};
          w.j = 1;
          w.LevStart = levStart;
          w.LevEnd = total;
          w.LevRealEnd = levRealEnd;
          w.LevWin = levWin;
          w.WinStart = start;
          w.WinEnd = std::min(start + levWin - 1, levRealEnd);
          w.WinCount = w.WinEnd - w.WinStart + 1;
          w.first = start == levStart;
          if (pass == 1) {
            ivra::plain::CanonicalVariates(w, n, ser.data(), varWant.data(), plainWork);
            ivra::CanonicalVariates(w, n, ser.data(), varGot.data(), work);
          } else {
            ivra::plain::AggregateWindow(w, n, varWant.data(), aggWant.data(), plainWork);
            ivra::AggregateWindow(w, n, varGot.data(), aggGot.data(), work);
          }
          if (w.WinEnd >= levRealEnd) break;
        }
      }
      const std::string where = std::string(wv::HasAvx2(isa) ? "AVX2" : "baseline") + ", trial " +
                                std::to_string(trial) + ", N " + std::to_string(n);
      EXPECT_TRUE(SameBits(varGot, varWant, "CanVar, " + where));
      EXPECT_TRUE(SameBits(aggGot, aggWant, "AggCoef, " + where));
    }
  }
}

}  // namespace
