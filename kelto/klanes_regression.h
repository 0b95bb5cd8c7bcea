// Kernels of the regression descents: the criterion at probe points, the
// criterion with the sign gradient, and the fitted values, one lane per
// channel of the window (its regression on the other channels). Every lane
// computes exactly what the scalar code computes for its channel: the same
// operations on the same operands in the same order, rounding to float where
// the scalar code stores; nothing is reassociated, fused or replaced by a
// reciprocal. Included into the namespace of one instruction set.
#pragma once

#include "klanes_prims.h"

namespace {

// Fitted values of the W lanes from lane0 at K consecutive positions (rows
// xk, xk + ld, ...), for P coefficient sets D + p*dstride (m rows of ld
// lanes), each summed in double from 0 in the order of the regressors.
// Regressor l of the lane of channel c (0-based) is channel l+1, except in
// lane l+1, where channel 0 takes the place of the lane's own channel: only
// the regressors l in [lane0-1, lane0+W-1) have such a lane in this group.
// The K positions are independent sums, formed side by side so that their
// chains of additions overlap.
template <int K, int P>
KL_INLINE void Fitted(const double* xk, int ld, int m, int lane0, const double* D, int dstride,
                      V (&acc)[K][P]) {
  KL_UNROLL
  for (int q = 0; q < K; ++q)
    KL_UNROLL
    for (int p = 0; p < P; ++p) acc[q][p] = Splat(0.0);
  const int s0 = lane0 - 1 > 0 ? lane0 - 1 : 0;
  const int s1 = lane0 + W - 1 < m ? lane0 + W - 1 : m;
  int l = 0;
  for (; l < s0; ++l) {
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V v = Splat(xk[q * ld + l + 1]);
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[q][p] += Load(D + p * dstride + l * ld + lane0) * v;
    }
  }
  for (; l < s1; ++l) {
    const IV mask = LaneMask(l + 1 - lane0);
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V v = Select(mask, Splat(xk[q * ld]), Splat(xk[q * ld + l + 1]));
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[q][p] += Load(D + p * dstride + l * ld + lane0) * v;
    }
  }
  for (; l < m; ++l) {
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V v = Splat(xk[q * ld + l + 1]);
      KL_UNROLL
      for (int p = 0; p < P; ++p) acc[q][p] += Load(D + p * dstride + l * ld + lane0) * v;
    }
  }
}

// K positions from row k of the probe sums of G lane groups from group g0:
// each term is added to the single-precision running sum in the order of
// positions.
template <int K, int G, int P>
KL_INLINE void ProbeStep(const double* xt, int ld, int m, int g0, const double* D, V vdn, int k,
                         V (&f)[G][P]) {
  const double* xk = xt + k * ld;
  KL_UNROLL
  for (int g = 0; g < G; ++g) {
    const int lane0 = W * (g0 + g);
    V acc[K][P];
    Fitted<K, P>(xk, ld, m, lane0, D, m * ld, acc);
    KL_UNROLL
    for (int q = 0; q < K; ++q) {
      const V y = Load(xk + q * ld + lane0);
      KL_UNROLL
      for (int p = 0; p < P; ++p) f[g][p] = ToFloat(f[g][p] + Abs(y - acc[q][p]) / vdn);
    }
  }
}

// Mean absolute residuals of P coefficient sets for G lane groups from group
// g0, as single-precision running sums.
template <int G, int P>
KL_INLINE void ProbeChunk(const double* xt, int ld, int n, int m, int g0, const double* D,
                          double dn, float* F) {
  V f[G][P];
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) f[g][p] = Splat(0.0);
  const V vdn = Splat(dn);
  int k = 0;
  for (; k + 2 <= n; k += 2) ProbeStep<2, G, P>(xt, ld, m, g0, D, vdn, k, f);
  if (k < n) ProbeStep<1, G, P>(xt, ld, m, g0, D, vdn, k, f);
  KL_UNROLL
  for (int g = 0; g < G; ++g)
    KL_UNROLL
    for (int p = 0; p < P; ++p) StoreF(F + p * ld + W * (g0 + g), f[g][p]);
}

// K consecutive positions from k.
template <int K>
struct Positions {
  static constexpr int value = K;
  int k;
};

template <int P>
void ProbeAll(const double* xt, int ld, int n, int m, const unsigned char* active,
              const double* D, double dn, float* F) {
  const int groups = ld / W;
  int g = 0;
  while (g < groups) {
    if (!GroupActive(active, g)) {
      ++g;
      continue;
    }
    if (g + 1 < groups && GroupActive(active, g + 1)) {
      ProbeChunk<2, P>(xt, ld, n, m, g, D, dn, F);
      g += 2;
    } else {
      ProbeChunk<1, P>(xt, ld, n, m, g, D, dn, F);
      g += 1;
    }
  }
}

}  // namespace

// Criterion of the regression descent at P (1 or 2) coefficient sets per
// lane. xt: n rows of ld doubles (channel c of position k at xt[k*ld + c]);
// D: P sets of m rows of ld lanes, D[(p*m + l)*ld + q]; F: P rows of ld.
// Groups of lanes none of whose flags in `active` (ld flags) is set are
// skipped; their results are left as they were.
void RegressionProbe(const double* xt, int ld, int n, int m, int P, const unsigned char* active,
                     const double* D, double dn, float* F) {
  if (P == 2)
    ProbeAll<2>(xt, ld, n, m, active, D, dn, F);
  else
    ProbeAll<1>(xt, ld, n, m, active, D, dn, F);
}

// At the current coefficients E (m rows of ld lanes): the double mean absolute
// residual F and the sign gradient SG (m rows of ld), with xdn = xt / dn.
// sg holds 4*m doubles of work.
void RegressionGradient(const double* xt, const double* xdn, int ld, int n, int m,
                        const unsigned char* active, const double* E, double dn, double* F,
                        double* SG, double* sg) {
  const int groups = ld / W;
  const V vdn = Splat(dn);
  for (int g = 0; g < groups; ++g) {
    if (!GroupActive(active, g)) continue;
    const int lane0 = W * g;
    V f = Splat(0.0);
    for (int l = 0; l < m; ++l) Store(sg + W * l, Splat(0.0));
    const int s0 = lane0 - 1 > 0 ? lane0 - 1 : 0;
    const int s1 = lane0 + W - 1 < m ? lane0 + W - 1 : m;
    // Two positions at a time, their terms subtracted in the order of
    // positions; each term s * x / n is formed as s * (x / n), the same value.
    auto step = [&](auto kk) {
      constexpr int K = decltype(kk)::value;
      const int k = kk.k;
      const double* xk = xt + k * ld;
      const double* dk = xdn + k * ld;
      V acc[K][1];
      Fitted<K, 1>(xk, ld, m, lane0, E, 0, acc);
      V s[K];
      KL_UNROLL
      for (int q = 0; q < K; ++q) {
        const V r = Load(xk + q * ld + lane0) - acc[q][0];
        f += Abs(r) / vdn;
        s[q] = Select(r < Splat(0.0), Splat(-1.0), Splat(1.0));
      }
      int l = 0;
      for (; l < s0; ++l) {
        V a = Load(sg + W * l);
        KL_UNROLL
        for (int q = 0; q < K; ++q) a = a - s[q] * Splat(dk[q * ld + l + 1]);
        Store(sg + W * l, a);
      }
      for (; l < s1; ++l) {
        const IV mask = LaneMask(l + 1 - lane0);
        V a = Load(sg + W * l);
        KL_UNROLL
        for (int q = 0; q < K; ++q)
          a = a - s[q] * Select(mask, Splat(dk[q * ld]), Splat(dk[q * ld + l + 1]));
        Store(sg + W * l, a);
      }
      for (; l < m; ++l) {
        V a = Load(sg + W * l);
        KL_UNROLL
        for (int q = 0; q < K; ++q) a = a - s[q] * Splat(dk[q * ld + l + 1]);
        Store(sg + W * l, a);
      }
    };
    int k = 0;
    for (; k + 2 <= n; k += 2) step(Positions<2>{k});
    if (k < n) step(Positions<1>{k});
    Store(F + lane0, f);
    for (int l = 0; l < m; ++l) Store(SG + l * ld + lane0, Load(sg + W * l));
  }
}

// Fitted values at E for every lane: fit[k*ld + q], rounded to float.
void RegressionFit(const double* xt, int ld, int n, int m, const double* E, float* fit) {
  const int groups = ld / W;
  for (int k = 0; k < n; ++k) {
    const double* xk = xt + k * ld;
    for (int g = 0; g < groups; ++g) {
      const int lane0 = W * g;
      V acc[1][1];
      Fitted<1, 1>(xk, ld, m, lane0, E, 0, acc);
      StoreF(fit + k * ld + lane0, acc[0][0]);
    }
  }
}

