// Canonical correlation of each series with all the others of a window.
//
// For series k the window's second-moment matrix is split into the block of k
// (S11), the block of the other series (S22) and the cross moments (S12, S21);
// the leading singular pair of M = S22^(-1/2) S21 S11^(-1) S12 S22^(-1/2)
// gives the squared correlation and, mapped back through S22^(-1/2), the
// weights. Every intermediate matrix is stored in single precision: the output
// depends on exactly where the products are rounded.
//
// This is the form the program runs: the same steps as canoncorr_plain.cpp,
// with the same sums in the same order and the same rounding points, but in
// work storage the caller keeps, with the blocks read straight from the
// exchanged positions, the decompositions computing only the vectors that are
// read, and independent sums going two at a time.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "canoncorr.h"
#include "matmul.h"
#include "matrix.h"
#include "runtime.h"
#include "work.h"

namespace cc {

namespace {

// Series standing at position j+1 once series 1 and series k have changed
// places (j = 1..N-1).
int Other(int k, int j) { return j + 1 == k ? 1 : j + 1; }

bool AllFinite(const float* x, int count) {
  for (int e = 0; e < count; ++e) {
    if (!std::isfinite(x[e])) return false;
  }
  return true;
}

}  // namespace

namespace {

// The decompositions of `count` N by N blocks stored one after the other in
// `a`, side by side (RSVDSquareBatch).
void Decompose(int count, int N, wv::SvdParts parts, float* a, float* s, float* u, CanonWork& work) {
  const std::size_t size = static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
  work.a.resize(static_cast<std::size_t>(count));
  work.vals.resize(static_cast<std::size_t>(count));
  work.vecs.resize(static_cast<std::size_t>(count));
  for (int c = 0; c < count; ++c) {
    work.a[c] = a + c * size;
    work.vals[c] = s + c * static_cast<std::size_t>(N);
    work.vecs[c] = u + c * size;
  }
  wv::RSVDSquareBatch(count, N, parts, work.a.data(), work.vals.data(), work.vecs.data(), nullptr,
                      work.svd);
}

// MATSQR of `count` N by N blocks of A into the blocks of R, the
// decompositions side by side.
void SymmetricRoots(int count, int N, const float* A, float* R, CanonWork& work) {
  const std::size_t size = static_cast<std::size_t>(N) * static_cast<std::size_t>(N);
  float* const w = wv::Grow(work.w, std::size_t(count * N) * std::size_t(N));
  float* const sv = wv::Grow(work.sv, std::size_t(count) * std::size_t(N));
  float* const su = wv::Grow(work.su, std::size_t(count * N) * std::size_t(N));
  float* const t = wv::Grow(work.st, std::size_t(N) * std::size_t(N));
  float* const ut = wv::Grow(work.sut, std::size_t(N) * std::size_t(N));
  std::copy(A, A + count * size, w);

  Decompose(count, N, wv::SvdParts::kU, w, sv, su, work);

  for (int c = 0; c < count; ++c) {
    float* const s = sv + c * static_cast<std::size_t>(N);
    float* const u = su + c * size;
    const wv::Mat W{w + c * size, N};
    const wv::Mat U{u, N};
    const wv::Mat T{t, N};
    const wv::Mat UT{ut, N};
    for (int j = 1; j <= N; ++j) s[j - 1] = float(rt::CheckedSqrt(double(s[j - 1])));  // the roots
    if (AllFinite(u, N * N) && AllFinite(s, N)) {
      // U diag(roots): in the sum over l every term but l = j is a finite
      // value times +0, which leaves the sum (started from +0) as it is.
      for (int j = 1; j <= N; ++j) {
        const double root = s[j - 1];
        for (int i = 1; i <= N; ++i) T(i, j) = float(0.0 + double(U(i, j)) * root);
      }
    } else {
      for (int j = 1; j <= N; ++j) {
        for (int i = 1; i <= N; ++i) W(i, j) = 0.0f;
        W(j, j) = s[j - 1];
      }
      MATMUL(u, N, N, &W(1, 1), N, N, t);
    }
    // Only the left vectors are used, so the root is symmetric whatever A is.
    for (int i = 1; i <= N; ++i) {
      for (int j = 1; j <= N; ++j) UT(i, j) = U(j, i);
    }
    MATMUL(t, N, N, ut, N, N, R + c * size);
  }
}

}  // namespace

// The N series of every matrix are independent problems, `count` * N of
// them; each step runs for all of them before the next, so that their
// inversions and decompositions go side by side. Every problem's own
// arithmetic is that of the plain form.
void CANONCORRBatch(int count, const float* const* CovMat, int N, float* const* CanWeights,
                    float* const* CanCorr2, CanonWork& work) {
  const int m = N - 1;
  if (m <= 0 || count <= 0) return;
  const int problems = count * N;
  const std::size_t mm2 = static_cast<std::size_t>(m) * static_cast<std::size_t>(m);
  float* const s22inv = wv::Grow(work.s22inv, std::size_t(problems * m) * std::size_t(m));
  float* const s22isq = wv::Grow(work.s22isq, std::size_t(problems * m) * std::size_t(m));
  float* const s12 = wv::Grow(work.s12, std::size_t(1) * std::size_t(m));
  float* const s21 = wv::Grow(work.s21, std::size_t(m) * std::size_t(1));
  float* const t1 = wv::Grow(work.t1, std::size_t(m) * std::size_t(1));
  float* const t2 = wv::Grow(work.t2, std::size_t(m) * std::size_t(1));
  float* const t3 = wv::Grow(work.t3, std::size_t(m) * std::size_t(m));
  float* const mm = wv::Grow(work.mm, std::size_t(problems * m) * std::size_t(m));
  float* const s = wv::Grow(work.s, std::size_t(problems) * std::size_t(m));
  float* const u = wv::Grow(work.u, std::size_t(problems * m) * std::size_t(m));

  // The blocks of the matrix with series 1 and series k exchanged are read in
  // place: position 1 is series k, position j+1 series Other(k, j). Each S22
  // is inverted where it is stored.
  work.a.resize(static_cast<std::size_t>(problems));
  for (int c = 0; c < count; ++c) {
    const wv::Mat cov{const_cast<float*>(CovMat[c]), N};  // read only
    for (int k = 1; k <= N; ++k) {
      const int q = c * N + k - 1;
      const wv::Mat S22{s22inv + q * mm2, m};
      for (int j = 1; j <= m; ++j) {
        for (int i = 1; i <= m; ++i) S22(i, j) = cov(Other(k, i), Other(k, j));
      }
      work.a[q] = &S22(1, 1);
    }
  }
  wv::MATRINVBatch(problems, m, work.a.data(), work.inv);
  SymmetricRoots(problems, m, s22inv, s22isq, work);

  for (int c = 0; c < count; ++c) {
    const wv::Mat cov{const_cast<float*>(CovMat[c]), N};
    for (int k = 1; k <= N; ++k) {
      const int q = c * N + k - 1;
      float s11inv = float(1.0 / double(cov(k, k)));
      for (int j = 1; j <= m; ++j) s12[j - 1] = cov(k, Other(k, j));
      for (int i = 1; i <= m; ++i) s21[i - 1] = cov(Other(k, i), k);
      const float* const root = s22isq + q * mm2;
      MATMUL(root, m, m, s21, m, 1, t1);
      MATMUL(t1, m, 1, &s11inv, 1, 1, t2);
      MATMUL(t2, m, 1, s12, 1, m, t3);
      MATMUL(t3, m, m, root, m, m, mm + q * mm2);
    }
  }
  Decompose(problems, m, wv::SvdParts::kFirstColumnOfU, mm, s, u, work);

  for (int c = 0; c < count; ++c) {
    const wv::Mat weights{CanWeights[c], N};
    const wv::Vec corr2{CanCorr2[c]};
    for (int k = 1; k <= N; ++k) {
      const int q = c * N + k - 1;
      corr2(k) = s[q * static_cast<std::size_t>(m)];
      // S22^(-1/2) times the first left vector: a product's sums.
      MATMUL(s22isq + q * mm2, m, m, u + q * mm2, m, 1, t1);
      for (int i = 1; i <= m; ++i) weights(k, i) = t1[i - 1];
      // Unit Euclidean length, from the stored weights.
      double sumsq = 0.0;
      for (int i = 1; i <= m; ++i) sumsq += double(weights(k, i)) * double(weights(k, i));
      const double len = rt::CheckedSqrt(sumsq);
      for (int i = 1; i <= m; ++i) weights(k, i) = float(double(weights(k, i)) / len);
    }
  }
}

}  // namespace cc
