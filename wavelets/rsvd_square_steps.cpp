// The steps of the square decomposition of one matrix, which the batch
// driver (rsvd_square.cpp) runs across the decompositions of a batch. They
// make RSVD's reflections, sign changes, rotations and exchanges in RSVD's
// order with RSVD's rounding points; what they leave out (V, or the
// back-transformation of columns of U nobody reads) never feeds back into S
// or into the columns delivered. Loops over independent elements run two
// elements at a time (lanes.h): each lane makes its element's own
// operations, so the bits are those of one element at a time.
//
// No errno for square roots: their arguments are never negative.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC optimize("no-math-errno")
#endif

#include <cmath>
#include <cstddef>
#include <limits>

#include "lanes.h"
#include "matrix.h"
#include "rsvd_square.h"
#include "rsvd_steps.h"

namespace wv::square {
namespace {

using svd::kMaxSweeps;
using svd::kNormTol;

// sgn(x) = x/|x|, +1 for 0. For finite x the quotient is exactly +1 or -1, so
// only infinities and NaN, whose quotient is a NaN, are divided.
double Sgn(double x) {
  if (x == 0.0) return 1.0;
  if (std::fabs(x) <= std::numeric_limits<double>::max()) return std::copysign(1.0, x);
  return x / std::fabs(x);
}

// The quotients (a/c, b/c), formed together.
void DividePair(double a, double b, double c, double& qa, double& qb) {
  const lanes::D2 q = lanes::D2{a, b} / lanes::Splat(c);
  qa = q[0];
  qb = q[1];
}

// Reflector updates x_j = x_j - (d_j/h) y of the columns x_j, j = 0..count-1,
// `stride` floats apart, each d_j the dot product of y with x_j over `len`
// elements in ascending order. With FLIP, the first element of every column
// is first made float(t * x_j(0)), as a store before the update would make
// it; the value stays in a register, since a float stored alone and read
// back in a pair would wait for the store to reach the cache. The columns are
// independent; they go in pairs so that their quotients are formed together.
// LEN > 0: len is LEN, known when compiled, so that the loops over the
// elements unroll.
template <int LEN, bool FLIP>
void ReflectColumnsOf(float* x, std::ptrdiff_t stride, int count, const float* y, int len, double h,
                      double t) {
  if (LEN > 0) len = LEN;
  // x(0) - f y(0), x(1) - f y(1), ... with x(0) = first; the rest in pairs
  // from element 2 on, the pairs of the unflipped update.
  auto update = [&](float* xj, double first, double f) {
    if (len >= 2) {
      lanes::Narrow(xj, lanes::D2{first, double(xj[1])} - lanes::Splat(f) * lanes::Widen(y));
      lanes::SubtractMultiple<(LEN > 2 ? LEN - 2 : 0)>(xj + 2, y + 2, len - 2, f);
    } else {
      xj[0] = float(first - f * double(y[0]));
    }
  };
  int j = 0;
  for (; j + 2 <= count; j += 2) {
    float* const x0 = x + j * stride;
    float* const x1 = x0 + stride;
    const double a0 = FLIP ? double(float(t * double(x0[0]))) : double(x0[0]);
    const double a1 = FLIP ? double(float(t * double(x1[0]))) : double(x1[0]);
    double d0 = 0.0 + double(y[0]) * a0;
    double d1 = 0.0 + double(y[0]) * a1;
#pragma GCC unroll 8
    for (int e = 1; e < len; ++e) {
      d0 += double(y[e]) * double(x0[e]);
      d1 += double(y[e]) * double(x1[e]);
    }
    double f0, f1;
    DividePair(d0, d1, h, f0, f1);
    if (FLIP) {
      update(x0, a0, f0);
      update(x1, a1, f1);
    } else {
      lanes::SubtractMultiple<LEN>(x0, y, len, f0);
      lanes::SubtractMultiple<LEN>(x1, y, len, f1);
    }
  }
  if (j < count) {
    float* const x0 = x + j * stride;
    const double a0 = FLIP ? double(float(t * double(x0[0]))) : double(x0[0]);
    double d = 0.0 + double(y[0]) * a0;
#pragma GCC unroll 8
    for (int e = 1; e < len; ++e) d += double(y[e]) * double(x0[e]);
    if (FLIP) {
      update(x0, a0, d / h);
    } else {
      lanes::SubtractMultiple<LEN>(x0, y, len, d / h);
    }
  }
}

template <bool FLIP>
void ReflectColumns(float* x, std::ptrdiff_t stride, int count, const float* y, int len, double h,
                    double t) {
  switch (len) {
    case 1: ReflectColumnsOf<1, FLIP>(x, stride, count, y, len, h, t); break;
    case 2: ReflectColumnsOf<2, FLIP>(x, stride, count, y, len, h, t); break;
    case 3: ReflectColumnsOf<3, FLIP>(x, stride, count, y, len, h, t); break;
    case 4: ReflectColumnsOf<4, FLIP>(x, stride, count, y, len, h, t); break;
    case 5: ReflectColumnsOf<5, FLIP>(x, stride, count, y, len, h, t); break;
    case 6: ReflectColumnsOf<6, FLIP>(x, stride, count, y, len, h, t); break;
    default: ReflectColumnsOf<0, FLIP>(x, stride, count, y, len, h, t); break;
  }
}

// Every argument is a sum of squares (or one plus a square): never negative,
// so the root needs no check.
double Root(double x) { return std::sqrt(x); }

void RotateU(const Square& p, int first, int second, double cs, double sn) {
  p.rotations->push_back(RsvdWork::Rotation{first, second, cs, sn});
}

// Step 1, column step k.
void ColumnStep(const Square& p, int k) {
  const int n = p.n;
  const Mat& a = p.a;
  float* const ck = &a(k, k);  // column k from row k on
  const int len = n - k + 1;
  double z = 0.0;
  for (int e = 0; e < len; ++e) z += double(ck[e]) * double(ck[e]);
  p.colnrm(k) = 0.0f;
  if (z <= double(kNormTol)) return;  // (a NaN counts as larger)
  const double r = Root(z);
  p.colnrm(k) = float(r);
  const double old = ck[0];
  ck[0] = float(Sgn(old) * (r + std::fabs(old)));
  if (k == n) return;
  const double h = r * (r + std::fabs(old));
  ReflectColumns<false>(&a(k, k + 1), a.ld, n - k, ck, len, h, 1.0);
  const double t = -Sgn(ck[0]);
  for (int j = k + 1; j <= n; ++j) a(k, j) = float(t * double(a(k, j)));
}

// Step 1, row step k (k < n).
void RowStep(const Square& p, int k) {
  const int n = p.n;
  const Mat& a = p.a;
  double z = 0.0;
  for (int j = k + 1; j <= n; ++j) z += double(a(k, j)) * double(a(k, j));
  p.rownrm(k + 1) = 0.0f;
  if (z <= double(kNormTol)) return;
  const double r = Root(z);
  p.rownrm(k + 1) = float(r);
  const double old = a(k, k + 1);
  a(k, k + 1) = float(Sgn(old) * (r + std::fabs(old)));
  const double h = r * (r + std::fabs(old));
  // The dot products of rows k+1..n with row k are separate sums, each over
  // ascending columns; no row's update touches another row's sum.
  const int rows = n - k;
  double* const f = p.sums;
  for (int e = 0; e < rows; ++e) f[e] = 0.0;
  for (int j = k + 1; j <= n; ++j) lanes::AddTimesColumn(f, double(a(k, j)), &a(k + 1, j), rows);
  lanes::DivideAll(f, rows, h);
  for (int j = k + 1; j <= n; ++j) lanes::SubtractFactorsTimes(&a(k + 1, j), f, rows, double(a(k, j)));
  const double t = -Sgn(a(k, k + 1));
  float* const next = &a(k + 1, k + 1);
  for (int e = 0; e < rows; ++e) next[e] = float(t * double(next[e]));
}

void Cancel(const Square& p, int l, int k, float eps) {
  svd::Cancel(p.s, p.offdiag, l, k, eps, Root,
              [&](int y, int z, double cs, double sn) { RotateU(p, y, z, cs, sn); });
}

// f and h hold stored (float) values.
void Givens(double f, double h, double z, double& cs, double& sn) {
  if (z == 0.0) {
    cs = 1.0;
    sn = 0.0;
  } else {
    DividePair(f, h, z, cs, sn);
  }
}

// Split test, cancellation and convergence test for the current k; starts
// the next sweep (its shift) when S(k) has not converged.
void TestOrStartSweep(Diagonalisation& d) {
  const Square& p = *d.p;
  // A value that has converged is followed at once by the test of the next:
  // a test involves no root or quotient unless it cancels, and a step of its
  // own for each would only add to the loop over the decompositions.
  int k = d.k;
  int l = 1;
  for (;;) {
    // The split test runs from L = K down and stops at the first L with a
    // negligible OFFDIAG(L) (tested first) or S(L-1); OFFDIAG(1) is 0. That
    // is the largest such L, found here without a branch on each test.
    l = 1;
    bool cancel = false;
    for (int m = 2; m <= k; ++m) {
      const bool off = std::fabs(p.offdiag(m)) <= d.eps;
      const bool diag = std::fabs(p.s(m - 1)) <= d.eps;
      const bool hit = off | diag;  // both tests made: no branch on either
      l = hit ? m : l;
      cancel = hit ? !off : cancel;
    }
    if (cancel) Cancel(p, l, k, d.eps);
    if (l != k) break;
    const float sk = p.s(k);
    const bool negative = sk < 0.0f;
    p.s(k) = svd::NegatedIf(negative, sk);
    if (p.wantV && negative) {
      for (int j = 1; j <= p.n; ++j) p.v(j, k) = -p.v(j, k);
    }
    d.k = --k;
    d.sweeps = 0;
    if (k == 0) return;
  }
  if (d.sweeps == kMaxSweeps) {
    d.failed = true;
    return;
  }
  const float x = p.s(l);
  d.f = svd::SweepStart(x, p.s(k - 1), p.s(k), p.offdiag(k - 1), p.offdiag(k), Root);
  d.x = x;
  d.cs = 1.0;
  d.sn = 1.0;
  d.l = l;
  d.i = l + 1;
}

using lanes::Stored;

// Rotation i of the sweep in progress; the last one closes the sweep. The
// quantities of a rotation come in pairs, (h, g), (f, g), (h, y), (f, x), each
// pair formed in the two lanes of one register. A difference a - b is formed
// as a + (-b), the same value; only the sign of a NaN may differ, as it does
// wherever a compiler swaps the operands of a sum or product, and no result
// but a NaN depends on it.
void Rotation(Diagonalisation& d) {
  using lanes::D2;
  using lanes::Splat;
  const Square& p = *d.p;
  const int i = d.i;
  const double x = d.x;
  const double g0 = p.offdiag(i);
  const double y0 = p.s(i);
  // H = SN*G, then G = CS*G.
  const D2 hg = Stored(D2{d.sn, d.cs} * Splat(g0));
  double f = d.f;
  double h = hg[0];
  double g = hg[1];
  double z = Root(f * f + h * h);
  p.offdiag(i - 1) = float(z);
  double cs, sn;
  Givens(f, h, z, cs, sn);
  // F = X*CS + G*SN, G = G*CS - X*SN; then H = Y*SN, Y = Y*CS.
  const D2 fg = Stored(D2{x, g} * Splat(cs) + D2{g, -x} * Splat(sn));
  const D2 hy = Stored(Splat(y0) * D2{sn, cs});
  if (p.wantV) lanes::Rotate(&p.v(1, i - 1), &p.v(1, i), p.n, cs, sn);
  f = fg[0];
  g = fg[1];
  h = hy[0];
  const double y = hy[1];
  z = Root(f * f + h * h);
  p.s(i - 1) = float(z);
  Givens(f, h, z, cs, sn);
  // F = CS*G + SN*Y, X = CS*Y - SN*G.
  const D2 fx = Stored(Splat(cs) * D2{g, y} + Splat(sn) * D2{y, -g});
  d.f = fx[0];
  d.x = fx[1];
  d.cs = cs;
  d.sn = sn;
  RotateU(p, i - 1, i, cs, sn);
  if (i < d.k) {
    d.i = i + 1;
    return;
  }
  p.offdiag(d.l) = 0.0f;
  p.offdiag(d.k) = float(d.f);
  p.s(d.k) = float(d.x);
  d.i = 0;
  ++d.sweeps;
}

// Step 2.
float SetUp(const Square& p) {
  return svd::SetUp(p.n, p.colnrm, p.rownrm, p.s, p.offdiag, p.u, p.n, p.n, p.v, p.wantV ? p.n : 0);
}

void Sort(const Square& p) {
  svd::Sort(p.n, p.s, [&](int jmax, int k) {
    if (p.wantV) svd::SwapColumns(p.v, p.n, jmax, k);
    svd::SwapColumns(p.u, p.n, jmax, k);
  });
}

// Step 5 for U, reflector k. Each column of U is back-transformed on its own,
// so a caller that reads only the first column gets it without the others.
void BackTransformU(const Square& p, int k) {
  if (p.colnrm(k) == 0.0f) return;
  const int n = p.n;
  const float* const ck = &p.a(k, k);
  const int len = n - k + 1;
  const int ucols = p.allOfU ? n : 1;
  const double t = -Sgn(ck[0]);  // row k of U changes sign first
  const double h = double(p.colnrm(k)) * std::fabs(double(ck[0]));
  ReflectColumns<true>(&p.u(k, 1), p.u.ld, ucols, ck, len, h, t);
}

}  // namespace

// Step 1 for the decompositions in `live`, step by step in turn so that the
// chains of different decompositions overlap; each one's own steps keep
// their order.
void Bidiagonalise(const Square* p, const int* live, int count) {
  if (count == 0) return;
  const int n = p[live[0]].n;
  for (int c = 0; c < count; ++c) p[live[c]].rownrm(1) = 0.0f;  // no row step belongs to it
  for (int k = 1; k <= n; ++k) {
    for (int c = 0; c < count; ++c) ColumnStep(p[live[c]], k);
    if (k == n) break;
    for (int c = 0; c < count; ++c) RowStep(p[live[c]], k);
  }
}

// Steps 2 and 3 for all of `count` decompositions, step 3 a step of each in
// turn; afterwards each one has either converged or failed.
void Diagonalise(Diagonalisation* d, int count) {
  int active[kBatch];
  int left = 0;
  for (int c = 0; c < count; ++c) {
    if (d[c].failed) continue;
    d[c].eps = SetUp(*d[c].p);
    if (d[c].k > 0) active[left++] = c;
  }
  while (left > 0) {
    int kept = 0;
    for (int a = 0; a < left; ++a) {
      Diagonalisation& one = d[active[a]];
      if (one.i != 0) {
        Rotation(one);
      } else {
        TestOrStartSweep(one);
      }
      if (one.k > 0 && !one.failed) active[kept++] = active[a];
    }
    left = kept;
  }
}

void SortAndBackTransform(const Square* p, const int* live, int count) {
  if (count == 0) return;
  const int n = p[live[0]].n;
  for (int c = 0; c < count; ++c) Sort(p[live[c]]);
  for (int k = n; k >= 1; --k) {
    for (int c = 0; c < count; ++c) BackTransformU(p[live[c]], k);
  }
  for (int c = 0; c < count; ++c) {
    const Square& q = p[live[c]];
    if (q.wantV && n >= 2) svd::BackTransformV(n, q.a, q.rownrm, q.v, n);
  }
}

void FillNaN(const Square& p) { svd::FillNaN(p.n, p.s, p.u, p.n, p.n, p.v, p.wantV ? p.n : 0); }

}  // namespace wv::square
