// Kernels of the principal direction's climb: the mean absolute projection
// of the window's columns on a direction, and the signed column sums of its
// gradient. Vectors run independent sums side by side; the single-precision
// running sum of a criterion adds its terms one by one in the order of
// positions. Included into the namespace of one instruction set.
#pragma once

#include "klanes_prims.h"

namespace {

// The mean absolute projections of C windows at once: criterion c on y[c]
// of the columns of xr[c]. Each is the single-precision running sum of its
// window, term after term in the order of positions; the C sums are
// independent chains of roundings, interleaved so that they overlap. With
// sign not null (C = 1), sign[k] = -1 where the projection is negative, else
// +1.
template <bool kExact, int C>
KL_NOINLINE void Criteria(const double* const* xr, int ldr, int n, int M,
                          const double* const* y, const PerN& dn, double* sign, float* F) {
  float f[C];
  KL_UNROLL
  for (int c = 0; c < C; ++c) f[c] = 0.0f;
  int k = 0;
  for (; k + W <= n; k += W) {
    V t[C];
    KL_UNROLL
    for (int c = 0; c < C; ++c) {
      V p = Splat(0.0);
      for (int i = 0; i < M; ++i) p += Splat(y[c][i]) * Load(xr[c] + i * ldr + k);
      t[c] = Per<kExact>(Abs(p), dn);
      if (C == 1 && sign) Store(sign + k, Select(p < Splat(0.0), Splat(-1.0), Splat(1.0)));
    }
    for (int q = 0; q < W; ++q)
      KL_UNROLL
      for (int c = 0; c < C; ++c) f[c] = float(double(f[c]) + t[c][q]);
  }
  for (; k < n; ++k) {
    KL_UNROLL
    for (int c = 0; c < C; ++c) {
      double p = 0.0;
      for (int i = 0; i < M; ++i) p += y[c][i] * xr[c][i * ldr + k];
      if (C == 1 && sign) sign[k] = (p < 0.0) ? -1.0 : 1.0;
      const double a = __builtin_fabs(p);
      f[c] = float(double(f[c]) + (kExact ? a * dn.inv[0] : a / dn.dn[0]));
    }
  }
  KL_UNROLL
  for (int c = 0; c < C; ++c) F[c] = f[c];
}

template <bool kExact>
void CriteriaAll(int count, const double* const* xr, int ldr, int n, int M,
                 const double* const* y, const PerN& dn, float* F) {
  int c = 0;
  for (; c + 4 <= count; c += 4) Criteria<kExact, 4>(xr + c, ldr, n, M, y + c, dn, nullptr, F + c);
  switch (count - c) {
    case 3: Criteria<kExact, 3>(xr + c, ldr, n, M, y + c, dn, nullptr, F + c); break;
    case 2: Criteria<kExact, 2>(xr + c, ldr, n, M, y + c, dn, nullptr, F + c); break;
    case 1: Criteria<kExact, 1>(xr + c, ldr, n, M, y + c, dn, nullptr, F + c); break;
    default: break;
  }
}

}  // namespace

// Mean absolute projection on y (M doubles) of the n columns of xr, whose
// channel i is the row xr[i*ldr ..], as a single-precision running sum over
// the positions in order. With sign not null, sign[k] = -1 where the
// projection is negative, else +1.
float ProjectionCriterion(const double* xr, int ldr, int n, int M, const double* y, double dn,
                          double* sign) {
  const PerN per(dn);
  float f;
  if (per.exact)
    Criteria<true, 1>(&xr, ldr, n, M, &y, per, sign, &f);
  else
    Criteria<false, 1>(&xr, ldr, n, M, &y, per, sign, &f);
  return f;
}

// The same for `count` windows at once, without signs: F[c] for the columns
// of xr[c] on y[c].
void ProjectionCriteria(int count, const double* const* xr, int ldr, int n, int M,
                        const double* const* y, double dn, float* F) {
  const PerN per(dn);
  if (per.exact)
    CriteriaAll<true>(count, xr, ldr, n, M, y, per, F);
  else
    CriteriaAll<false>(count, xr, ldr, n, M, y, per, F);
}

// grad[c] = sum over the n positions of sign[k] * xr[c*ldr + k] for c < M,
// each in double from 0 in the order of positions; four channels' sums run
// side by side.
void SignedSums(const double* xr, int ldr, int M, int n, const double* sign, double* grad) {
  int c = 0;
  for (; c + 4 <= M; c += 4) {
    const double* r = xr + long(c) * ldr;
    double a0 = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
    for (int k = 0; k < n; ++k) {
      const double s = sign[k];
      a0 += s * r[k];
      a1 += s * r[ldr + k];
      a2 += s * r[2L * ldr + k];
      a3 += s * r[3L * ldr + k];
    }
    grad[c] = a0, grad[c + 1] = a1, grad[c + 2] = a2, grad[c + 3] = a3;
  }
  for (; c < M; ++c) {
    double a = 0.0;
    for (int k = 0; k < n; ++k) a += sign[k] * xr[long(c) * ldr + k];
    grad[c] = a;
  }
}
