// The steps of the singular value decomposition that its plain form
// (rsvd_plain.cpp) and the square form the programs run (rsvd_square*.cpp)
// make alike, written once. Both forms include this header and nothing of
// each other. Not for files built with wider instructions: an inline
// function compiled there could be linked into baseline code (those include
// rsvd_constants.h only).
//
//   routine         argument  in/out  shape / meaning
//   SetUp           n         in      order of the bidiagonal form
//                   colnrm    in      n: its diagonal
//                   rownrm    in      n: its superdiagonal, rownrm(k+1) of row k; rownrm(1) = 0
//                   s         out     n: the working diagonal, colnrm
//                   offdiag   out     n: the working superdiagonal, rownrm
//                   u         out     urows by nu: unit columns (nu = 0: not touched)
//                   v         out     n by nv: unit columns (nv = 0: not touched)
//                   returns           EPS = RELTOL times the largest colnrm(k) + rownrm(k)
//   Sort            n, s      in/out  n: sorted into descending order (step 4)
//                   exchange  in      called with (j, k) for each exchange of s(j) and s(k)
//   SwapColumns     x         in/out  rows by at least max(c1, c2): columns c1 and c2 exchanged
//   BackTransformV  a         in      n by n: row k, columns k+1..n, the row reflector of step k
//                   rownrm    in      n: the norms of the row reflectors (0: none)
//                   v         in/out  n by nv: the rotated unit columns in, V out
//   Cancel          s         in/out  n: the working diagonal
//                   offdiag   in/out  n: the working superdiagonal; offdiag(l..k) cancelled against
//                                     row l-1 (s(l-1) is negligible)
//                   eps       in      the tolerance
//                   root      in      the square root of the form
//                   rotate    in      called with (l-1, i, cs, sn) for each rotation made, in order
//   SweepStart      x, y, w   in      S(L), S(K-1), S(K) of a sweep over L..K
//                   g, h      in      OFFDIAG(K-1), OFFDIAG(K)
//                   root      in      as above
//                   returns           the first F of the sweep, from its shift
//   FillNaN         as SetUp  out     s, the nu columns of u and the nv columns of v all NaN
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "matrix.h"
#include "rsvd_constants.h"

namespace wv::svd {

// sgn(x) = x/|x|, +1 for 0.
inline double Sgn(double x) { return x == 0.0 ? 1.0 : x / std::fabs(x); }

// -x when `negate`, else x, without a branch: in the fast form the outcome
// follows the data, and a mispredicted branch would throw away the work of
// the other decompositions in flight.
template <class T>
inline T NegatedIf(bool negate, T x) {
  using Bits = std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>;
  Bits b;
  std::memcpy(&b, &x, sizeof b);
  b ^= Bits(negate) << (8 * sizeof(T) - 1);
  std::memcpy(&x, &b, sizeof b);
  return x;
}

inline void SetUnitColumns(const Mat& x, int rows, int cols) {
  for (int j = 1; j <= cols; ++j) {
    for (int i = 1; i <= rows; ++i) x(i, j) = 0.0f;
    x(j, j) = 1.0f;
  }
}

inline float SetUp(int n, const Vec& colnrm, const Vec& rownrm, const Vec& s, const Vec& offdiag,
                   const Mat& u, int urows, int nu, const Mat& v, int nv) {
  double largest = 0.0;
  for (int k = 1; k <= n; ++k) {
    s(k) = colnrm(k);
    offdiag(k) = rownrm(k);
    const double sum = double(colnrm(k)) + double(rownrm(k));
    if (sum > largest) largest = sum;  // a NaN sum never wins
  }
  const float eps = float(double(kRelTol) * largest);
  SetUnitColumns(u, urows, nu);
  SetUnitColumns(v, n, nv);
  return eps;
}

// Step 4, a selection without a branch on the comparisons (which value wins
// follows the data): the largest of S(k..n) is exchanged into S(k), the
// lowest index winning among equal values and a NaN counting as larger than
// anything; exchange(j, k) exchanges what else goes with S(j) and S(k).
template <class Exchange>
inline void Sort(int n, const Vec& s, Exchange exchange) {
  for (int k = 1; k <= n; ++k) {
    float largest = -1.0f;
    int jmax = k;
    for (int i = k; i <= n; ++i) {
      const float value = s(i);
      const bool larger = !(value <= largest);
      largest = larger ? value : largest;
      jmax = larger ? i : jmax;
    }
    if (jmax == k) continue;
    s(jmax) = s(k);
    s(k) = largest;
    exchange(jmax, k);
  }
}

template <class Root, class Rotate>
inline void Cancel(const Vec& s, const Vec& offdiag, int l, int k, float eps, Root root, Rotate rotate) {
  double cs = 0.0;
  double sn = 1.0;
  for (int i = l; i <= k; ++i) {
    const float f = float(sn * double(offdiag(i)));
    offdiag(i) = float(cs * double(offdiag(i)));
    if (std::fabs(f) <= eps) break;
    const float g = s(i);
    const double h = root(double(f) * double(f) + double(g) * double(g));
    s(i) = float(h);
    cs = double(g) / h;
    sn = -double(f) / h;
    rotate(l - 1, i, cs, sn);
  }
}

template <class Root>
inline float SweepStart(float x, float y, float w, float g, float h, Root root) {
  const double xd = x, yd = y, wd = w, gd = g, hd = h;
  const float f = float(((gd - hd) * (gd + hd) + (yd - wd) * (yd + wd)) / ((hd * 2.0) * yd));
  const double shift = NegatedIf(f < 0.0f, root(double(f) * double(f) + 1.0));
  return float(((xd - wd) * (xd + wd) + (yd / (double(f) + shift) - hd) * hd) / xd);
}

inline void SwapColumns(const Mat& x, int rows, int c1, int c2) {
  for (int i = 1; i <= rows; ++i) {
    const float t = x(i, c1);
    x(i, c1) = x(i, c2);
    x(i, c2) = t;
  }
}

inline void BackTransformV(int n, const Mat& a, const Vec& rownrm, const Mat& v, int nv) {
  for (int k = n - 1; k >= 1; --k) {
    if (rownrm(k + 1) == 0.0f) continue;
    const double t = -Sgn(a(k, k + 1));
    for (int j = 1; j <= nv; ++j) v(k + 1, j) = float(t * double(v(k + 1, j)));
    const double h = double(rownrm(k + 1)) * std::fabs(double(a(k, k + 1)));
    for (int j = 1; j <= nv; ++j) {
      double d = 0.0;
      for (int c = k + 1; c <= n; ++c) d += double(a(k, c)) * double(v(c, j));
      const double f = d / h;
      for (int c = k + 1; c <= n; ++c) v(c, j) = float(double(v(c, j)) - f * double(a(k, c)));
    }
  }
}

inline void FillNaN(int n, const Vec& s, const Mat& u, int urows, int nu, const Mat& v, int nv) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int k = 1; k <= n; ++k) s(k) = nan;
  for (int j = 1; j <= nu; ++j) {
    for (int i = 1; i <= urows; ++i) u(i, j) = nan;
  }
  for (int j = 1; j <= nv; ++j) {
    for (int i = 1; i <= n; ++i) v(i, j) = nan;
  }
}

}  // namespace wv::svd
