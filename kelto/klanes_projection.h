// Kernels of the principal direction's climb: the mean absolute projection
// of the window's columns on a direction, and the signed column sums of its
// gradient. Vectors run independent sums side by side; the single-precision
// running sum of a criterion adds its terms one by one in the order of
// positions. Included into the namespace of one instruction set.
#pragma once

#include "klanes_prims.h"

// Mean absolute projection on y (M doubles) of the n columns of xr, whose
// channel i is the row xr[i*ldr ..], as a single-precision running sum over
// the positions in order. With sign not null, sign[k] = -1 where the
// projection is negative, else +1.
float ProjectionCriterion(const double* xr, int ldr, int n, int M, const double* y, double dn,
                          double* sign) {
  const V vdn = Splat(dn);
  float f = 0.0f;
  int k = 0;
  for (; k + W <= n; k += W) {
    V p = Splat(0.0);
    for (int i = 0; i < M; ++i) p += Splat(y[i]) * Load(xr + i * ldr + k);
    const V t = Abs(p) / vdn;
    if (sign) Store(sign + k, Select(p < Splat(0.0), Splat(-1.0), Splat(1.0)));
    for (int q = 0; q < W; ++q) f = float(double(f) + t[q]);
  }
  for (; k < n; ++k) {
    double p = 0.0;
    for (int i = 0; i < M; ++i) p += y[i] * xr[i * ldr + k];
    if (sign) sign[k] = (p < 0.0) ? -1.0 : 1.0;
    f = float(double(f) + __builtin_fabs(p) / dn);
  }
  return f;
}

// grad[c] = sum over the n rows of sign[k] * xc[k*ld + c], in double from 0.
void SignedColumnSums(const double* xc, int ld, int n, const double* sign, double* grad) {
  const int groups = ld / W;
  for (int g0 = 0; g0 < groups; g0 += 4) {
    const int gc = (groups - g0) >= 4 ? 4 : groups - g0;
    V acc[4] = {Splat(0.0), Splat(0.0), Splat(0.0), Splat(0.0)};
    for (int k = 0; k < n; ++k) {
      const V s = Splat(sign[k]);
      for (int g = 0; g < gc; ++g) acc[g] += s * Load(xc + k * ld + W * (g0 + g));
    }
    for (int g = 0; g < gc; ++g) Store(grad + W * (g0 + g), acc[g]);
  }
}
