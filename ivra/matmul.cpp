// Matrix products as the programs run them: every element the sum of the
// plain form (matmul_plain.cpp) over ascending l, summed from 0 in double and
// rounded once, with the independent sums of a column going two rows at a
// time and the small matrices of the canonical correlations widened once.
#include "matmul.h"

#include <algorithm>

#include "lanes.h"
#include "matmul_plain.h"
#include "matrix.h"

namespace cc {

namespace {


// Products with few rows: A widened to double once, in pairs of rows (an odd
// last row paired with zero), and each column of AB summed in registers.
constexpr int kMaxPairs = 8;
constexpr int kWideSize = 2048;  // doubles of widened A on the stack

// The sums of P pairs of rows of a column of AB, each pair rounded and stored
// together; an odd last row alone.
template <int P>
inline void StoreColumn(const wv::lanes::D2* acc, int Na, float* out) {
#pragma GCC unroll 8
  for (int q = 0; q < P; ++q) {
    if (2 * q + 2 <= Na) {
      wv::lanes::Narrow(out + 2 * q, acc[q]);
    } else {
      out[2 * q] = float(acc[q][0]);
    }
  }
}

// MA > 0: Ma is MA, known when compiled, so that the sum's terms unroll.
template <int P, int MA = 0>
void ColumnsOfProduct(const wv::lanes::D2* wide, int Na, int Ma, const wv::Mat& b, int Mb,
                      const wv::Mat& ab) {
  if (MA > 0) Ma = MA;
  for (int j = 1; j <= Mb; ++j) {
    wv::lanes::D2 acc[P];
#pragma GCC unroll 8
    for (int q = 0; q < P; ++q) acc[q] = wv::lanes::Splat(0.0);
    const wv::lanes::D2* col = wide;
#pragma GCC unroll 8
    for (int l = 1; l <= Ma; ++l, col += P) {
      const wv::lanes::D2 blj = wv::lanes::Splat(double(b(l, j)));
#pragma GCC unroll 8
      for (int q = 0; q < P; ++q) acc[q] = acc[q] + col[q] * blj;
    }
    StoreColumn<P>(acc, Na, &ab(1, j));
  }
}

// A product with one column of B: A's columns widened as they are used.
template <int P>
void OneColumnOfProduct(const wv::Mat& a, int Na, int Ma, const wv::Mat& b, const wv::Mat& ab) {
  const int pairs = Na / 2;
  wv::lanes::D2 acc[P];
#pragma GCC unroll 8
  for (int q = 0; q < P; ++q) acc[q] = wv::lanes::Splat(0.0);
  for (int l = 1; l <= Ma; ++l) {
    const wv::lanes::D2 bl = wv::lanes::Splat(double(b(l, 1)));
    const float* const al = &a(1, l);
#pragma GCC unroll 8
    for (int q = 0; q < P; ++q) {
      const wv::lanes::D2 col = q < pairs ? wv::lanes::Widen(al + 2 * q) : wv::lanes::D2{double(al[2 * q]), 0.0};
      acc[q] = acc[q] + col * bl;
    }
  }
  StoreColumn<P>(acc, Na, &ab(1, 1));
}

void OneColumnOfProduct(const wv::Mat& a, int Na, int Ma, const wv::Mat& b, const wv::Mat& ab) {
  switch ((Na + 1) / 2) {
    case 1: OneColumnOfProduct<1>(a, Na, Ma, b, ab); break;
    case 2: OneColumnOfProduct<2>(a, Na, Ma, b, ab); break;
    case 3: OneColumnOfProduct<3>(a, Na, Ma, b, ab); break;
    case 4: OneColumnOfProduct<4>(a, Na, Ma, b, ab); break;
    case 5: OneColumnOfProduct<5>(a, Na, Ma, b, ab); break;
    case 6: OneColumnOfProduct<6>(a, Na, Ma, b, ab); break;
    case 7: OneColumnOfProduct<7>(a, Na, Ma, b, ab); break;
    default: OneColumnOfProduct<kMaxPairs>(a, Na, Ma, b, ab); break;
  }
}

void Product(const wv::Mat& a, int Na, int Ma, const wv::Mat& b, int Mb, const wv::Mat& ab) {
  const int P = (Na + 1) / 2;
  wv::lanes::D2 wide[kWideSize / 2];
  const int pairs = Na / 2;  // whole pairs; an odd last row is paired with zero
  for (int l = 1; l <= Ma; ++l) {
    wv::lanes::D2* const col = wide + (l - 1) * P;
    const float* const al = &a(1, l);
    for (int q = 0; q < pairs; ++q) col[q] = wv::lanes::Widen(al + 2 * q);
    if (pairs < P) col[pairs] = wv::lanes::D2{double(al[2 * pairs]), 0.0};
  }
  switch (P) {
    case 1: ColumnsOfProduct<1>(wide, Na, Ma, b, Mb, ab); break;
    case 2: ColumnsOfProduct<2>(wide, Na, Ma, b, Mb, ab); break;
    case 3:
      // Order 5 or 6 products of the programs' usual series counts.
      if (Ma == 5) {
        ColumnsOfProduct<3, 5>(wide, Na, Ma, b, Mb, ab);
      } else if (Ma == 6) {
        ColumnsOfProduct<3, 6>(wide, Na, Ma, b, Mb, ab);
      } else if (Ma == 1) {
        ColumnsOfProduct<3, 1>(wide, Na, Ma, b, Mb, ab);
      } else {
        ColumnsOfProduct<3>(wide, Na, Ma, b, Mb, ab);
      }
      break;
    case 4: ColumnsOfProduct<4>(wide, Na, Ma, b, Mb, ab); break;
    case 5: ColumnsOfProduct<5>(wide, Na, Ma, b, Mb, ab); break;
    case 6: ColumnsOfProduct<6>(wide, Na, Ma, b, Mb, ab); break;
    case 7: ColumnsOfProduct<7>(wide, Na, Ma, b, Mb, ab); break;
    default: ColumnsOfProduct<kMaxPairs>(wide, Na, Ma, b, Mb, ab); break;
  }
}

}  // namespace

void MATMUL(const float* A, int Na, int Ma, const float* B, int Nb, int Mb, float* AB) {
  if (Ma != Nb) {
    plain::MATMUL(A, Na, Ma, B, Nb, Mb, AB);  // its guard stops the program
    return;
  }
  // The views only read A and B; the casts do not let anything write them.
  const wv::Mat a{const_cast<float*>(A), Na};
  const wv::Mat b{const_cast<float*>(B), Nb};
  const wv::Mat ab{AB, Na};
  if (Na <= 0 || Mb <= 0) return;
  // A widened once pays where its columns serve several columns of B; a
  // single column widens them as it goes.
  if (Mb == 1 && Na <= 2 * kMaxPairs) {
    OneColumnOfProduct(a, Na, Ma, b, ab);
    return;
  }
  if (Na <= 2 * kMaxPairs && (Na + 1) / 2 * 2 * std::max(Ma, 1) <= kWideSize) {
    Product(a, Na, Ma, b, Mb, ab);
    return;
  }
  // Each AB(i,j) is its own sum over ascending l; a block of rows of one
  // column of AB is summed together, term by term.
  constexpr int kBlock = 64;
  double sums[kBlock];
  for (int i0 = 1; i0 <= Na; i0 += kBlock) {
    const int rows = std::min(kBlock, Na - i0 + 1);
    for (int j = 1; j <= Mb; ++j) {
      for (int e = 0; e < rows; ++e) sums[e] = 0.0;
      for (int l = 1; l <= Ma; ++l) wv::lanes::AddColumnTimes(sums, &a(i0, l), rows, double(b(l, j)));
      for (int e = 0; e < rows; ++e) ab(i0 + e, j) = float(sums[e]);
    }
  }
}

}  // namespace cc
